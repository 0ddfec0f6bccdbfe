# cmake -DWORK_FOLDER=<folder> -P ScanIncludesCheck.cmake
# Shows that ScanIncludes.cmake sees what it must: a clean source passes, and an include of a
# forbidden header by name, by a path naming its folder and by a relative path each fail.
cmake_minimum_required(VERSION 3.22)
set(scan "${CMAKE_CURRENT_LIST_DIR}/ScanIncludes.cmake")
file(REMOVE_RECURSE "${WORK_FOLDER}")
file(WRITE "${WORK_FOLDER}/plugin/Processor.h" "#pragma once\n")
file(WRITE "${WORK_FOLDER}/editor/Panel.h" "#pragma once\n")

# case name | source text | expected to pass
set(cases
    "clean|#include \"Own.h\"\n#include <juce_core/juce_core.h>\n|1"
    "by_name|#include \"Processor.h\"\n|0"
    "by_editor_name|#  include <Panel.h>\n|0"
    "by_path|#include \"plugin/Other.h\"\n|0"
    "relative|#include \"../x/y.h\"\n|0")
foreach(row ${cases})
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 name)
    list(GET fields 1 text)
    list(GET fields 2 passes)
    set(folder "${WORK_FOLDER}/${name}")
    file(WRITE "${folder}/Own.h" "#pragma once\n")
    file(WRITE "${folder}/Source.cpp" "${text}")
    execute_process(COMMAND ${CMAKE_COMMAND} -DSCAN_FOLDER=${folder}
                            "-DFORBIDDEN_FOLDERS=${WORK_FOLDER}/plugin;${WORK_FOLDER}/editor" -P ${scan}
                    RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    if(passes AND NOT result EQUAL 0)
        message(FATAL_ERROR "scan check: the clean case ${name} failed")
    elseif(NOT passes AND result EQUAL 0)
        message(FATAL_ERROR "scan check: the forbidden include of case ${name} passed")
    endif()
endforeach()
message(STATUS "scan check: every case as expected")
