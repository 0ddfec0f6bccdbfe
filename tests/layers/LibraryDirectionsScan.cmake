# cmake -DQ8M_ROOT=<tree> -P LibraryDirectionsScan.cmake
# The libraries beside the engine depend downwards only: nothing in engine/, plugin/parameters/
# or services/ includes a header of the processor (plugin/) or the editor (editor/), and nothing
# in plugin/ includes a header of the editor. An include counts by the file it names, whether
# it is written by bare name, by path from the tree's root or by a path relative to the
# including file. Prints one line per include against the directions and fails; fails too when
# there is nothing to scan.
cmake_minimum_required(VERSION 3.16)

if(NOT IS_DIRECTORY "${Q8M_ROOT}")
    message(FATAL_ERROR "library directions: no tree at '${Q8M_ROOT}'")
endif()

# The area of a path below the root, and the areas a source of each area must not include.
function(q8m_area_of out path)
    if(path MATCHES "^editor/")
        set(area editor)
    elseif(path MATCHES "^plugin/parameters/")
        set(area parameters)
    elseif(path MATCHES "^plugin/")
        set(area processor)
    elseif(path MATCHES "^(engine|services)/")
        set(area ${CMAKE_MATCH_1})
    else()
        set(area other)
    endif()
    set(${out} ${area} PARENT_SCOPE)
endfunction()

set(q8m_refused_from_engine processor editor)
set(q8m_refused_from_parameters processor editor)
set(q8m_refused_from_services processor editor)
set(q8m_refused_from_processor editor)

set(q8m_area_name_processor "the processor")
set(q8m_area_name_editor "the editor")

file(GLOB_RECURSE q8m_headers LIST_DIRECTORIES false RELATIVE "${Q8M_ROOT}"
    "${Q8M_ROOT}/engine/*.h" "${Q8M_ROOT}/plugin/*.h" "${Q8M_ROOT}/services/*.h" "${Q8M_ROOT}/editor/*.h")
file(GLOB_RECURSE q8m_sources LIST_DIRECTORIES false RELATIVE "${Q8M_ROOT}"
    "${Q8M_ROOT}/engine/*.h" "${Q8M_ROOT}/engine/*.cpp" "${Q8M_ROOT}/plugin/*.h" "${Q8M_ROOT}/plugin/*.cpp"
    "${Q8M_ROOT}/services/*.h" "${Q8M_ROOT}/services/*.cpp")
if(NOT q8m_sources)
    message(FATAL_ERROR "library directions: no source below '${Q8M_ROOT}'")
endif()

# The headers of each file name, so that a bare name finds its candidates at once.
foreach(header ${q8m_headers})
    get_filename_component(name "${header}" NAME)
    list(APPEND "q8m_named_${name}" "${header}")
endforeach()

# The headers an include of text from a file in folder may name: the one beside the file
# (relative path or bare name), else every header whose path ends with the text.
function(q8m_included_headers out folder text)
    get_filename_component(beside "${Q8M_ROOT}/${folder}/${text}" ABSOLUTE)
    if(EXISTS "${beside}" AND NOT IS_DIRECTORY "${beside}")
        file(RELATIVE_PATH beside "${Q8M_ROOT}" "${beside}")
        set(${out} "${beside}" PARENT_SCOPE)
        return()
    endif()
    get_filename_component(name "${text}" NAME)
    string(LENGTH "/${text}" suffix_length)
    set(found)
    foreach(header ${q8m_named_${name}})
        string(LENGTH "/${header}" length)
        math(EXPR start "${length} - ${suffix_length}")
        if(start GREATER_EQUAL 0)
            string(SUBSTRING "/${header}" ${start} -1 ending)
            if(ending STREQUAL "/${text}")
                list(APPEND found "${header}")
            endif()
        endif()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

set(q8m_refusals 0)
set(q8m_includes 0)
foreach(source ${q8m_sources})
    q8m_area_of(area "${source}")
    set(refused ${q8m_refused_from_${area}})
    get_filename_component(folder "${source}" DIRECTORY)
    file(STRINGS "${Q8M_ROOT}/${source}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
        if(NOT line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
            continue()
        endif()
        set(text "${CMAKE_MATCH_1}")
        math(EXPR q8m_includes "${q8m_includes} + 1")
        q8m_included_headers(headers "${folder}" "${text}")
        # A name held by an allowed area as well is that area's header.
        set(against)
        foreach(header ${headers})
            q8m_area_of(target "${header}")
            if(NOT target IN_LIST refused)
                set(against)
                break()
            endif()
            set(against ${target})
        endforeach()
        if(against)
            message(NOTICE "${source}: includes \"${text}\", a header of ${q8m_area_name_${against}}")
            math(EXPR q8m_refusals "${q8m_refusals} + 1")
        endif()
    endforeach()
endforeach()

if(q8m_refusals GREATER 0)
    message(FATAL_ERROR "library directions: ${q8m_refusals} includes against the directions")
endif()
list(LENGTH q8m_sources q8m_source_count)
message(STATUS "library directions: ${q8m_includes} includes in ${q8m_source_count} files checked")
