# cmake -DQ8M_FIXTURE=<clean tree> -DQ8M_WORK=<folder> -DQ8M_SCAN=<scan script>
#       -DQ8M_PLANT_FILE=<path in the tree> -DQ8M_PLANT_INCLUDE=<include line> -P PlantedInclude.cmake
# Copies the clean fixture tree, plants one file with one include, and passes when the scan
# refuses that include by naming the planted file; fails when the scan accepts the tree.
cmake_minimum_required(VERSION 3.16)

file(REMOVE_RECURSE "${Q8M_WORK}")
file(COPY "${Q8M_FIXTURE}/" DESTINATION "${Q8M_WORK}")
file(WRITE "${Q8M_WORK}/${Q8M_PLANT_FILE}" "#pragma once\n\n${Q8M_PLANT_INCLUDE}\n")

execute_process(COMMAND "${CMAKE_COMMAND}" -DQ8M_ROOT=${Q8M_WORK} -P "${Q8M_SCAN}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
message(STATUS "${output}")
if(result EQUAL 0)
    message(FATAL_ERROR "planted include accepted: ${Q8M_PLANT_FILE}: ${Q8M_PLANT_INCLUDE}")
endif()
string(FIND "${output}" "${Q8M_PLANT_FILE}: includes" at)
if(at LESS 0)
    message(FATAL_ERROR "the scan failed without naming ${Q8M_PLANT_FILE}")
endif()
message(STATUS "planted include refused")
