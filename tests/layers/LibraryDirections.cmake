# The libraries beside the engine depend downwards only (see LibraryDirectionsScan.cmake). The
# scan runs over the tree and over a small clean fixture tree, which must pass; each planted
# row adds one include against the directions to a copy of that fixture, which must be refused.
set(q8m_directions_scan ${CMAKE_CURRENT_LIST_DIR}/LibraryDirectionsScan.cmake)
set(q8m_directions_fixture ${CMAKE_CURRENT_LIST_DIR}/directions)
set(q8m_directions_checked "library directions: [1-9][0-9]* includes in [1-9][0-9]* files checked")

foreach(tree tree fixture)
    if(tree STREQUAL "tree")
        set(root ${PROJECT_SOURCE_DIR})
    else()
        set(root ${q8m_directions_fixture})
    endif()
    add_test(NAME q8m_library_directions_${tree}
             COMMAND ${CMAKE_COMMAND} -DQ8M_ROOT=${root} -P ${q8m_directions_scan})
    set_tests_properties(q8m_library_directions_${tree} PROPERTIES PASS_REGULAR_EXPRESSION "${q8m_directions_checked}")
endforeach()

# name|planted file|include line
set(q8m_planted_rows
    "engine_processor_name|engine/low/cPlanted.h|#include \"Processor.h\""
    "engine_editor_path|engine/high/cPlanted.cpp|#include <editor/Window.h>"
    "services_processor_path|services/Planted.cpp|#include \"plugin/Processor.h\""
    "parameters_processor_relative|plugin/parameters/Planted.h|#include \"../Processor.h\""
    "parameters_editor_name|plugin/parameters/Planted.cpp|#include \"Window.h\""
    "processor_editor_name|plugin/Planted.cpp|#include \"Window.h\""
    "processor_editor_relative|plugin/processor/Planted.h|#include \"../../editor/Window.h\"")
foreach(row ${q8m_planted_rows})
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 name)
    list(GET fields 1 file)
    list(GET fields 2 include)
    add_test(NAME q8m_library_directions_refuse_${name}
             COMMAND ${CMAKE_COMMAND} -DQ8M_FIXTURE=${q8m_directions_fixture}
                     -DQ8M_WORK=${CMAKE_CURRENT_BINARY_DIR}/directions_${name} -DQ8M_SCAN=${q8m_directions_scan}
                     -DQ8M_PLANT_FILE=${file} "-DQ8M_PLANT_INCLUDE=${include}"
                     -P ${CMAKE_CURRENT_LIST_DIR}/PlantedInclude.cmake)
endforeach()
