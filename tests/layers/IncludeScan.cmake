# cmake -DQ8M_ROOT=<tree> -P IncludeScan.cmake
# Refuses, in the tree's engine/ sources, an include by path instead of by bare name: the layers'
# include folders decide what a header may see, and a path ("../9-core/cSynth.h") would go around
# them. (Which libraries may include which is LibraryDirectionsScan.cmake's.) Prints one line per
# refusal and fails; fails too when it finds no engine source to scan.
cmake_minimum_required(VERSION 3.16)

if(NOT IS_DIRECTORY "${Q8M_ROOT}")
    message(FATAL_ERROR "include scan: no tree at '${Q8M_ROOT}'")
endif()

file(GLOB_RECURSE engine_files LIST_DIRECTORIES false "${Q8M_ROOT}/engine/*.h" "${Q8M_ROOT}/engine/*.cpp")
if(NOT engine_files)
    message(FATAL_ERROR "include scan: no engine sources below '${Q8M_ROOT}/engine'")
endif()

set(refusals 0)
foreach(file ${engine_files})
    file(RELATIVE_PATH where "${Q8M_ROOT}" "${file}")
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
        if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]*[/\\\\][^\"]*)\"")
            message(NOTICE "${where}: include by path \"${CMAKE_MATCH_1}\"")
            math(EXPR refusals "${refusals} + 1")
        endif()
    endforeach()
endforeach()

list(LENGTH engine_files engine_count)
if(refusals GREATER 0)
    message(FATAL_ERROR "include scan: ${refusals} includes refused")
endif()
message(STATUS "include scan: ${engine_count} engine files, no include by path")
