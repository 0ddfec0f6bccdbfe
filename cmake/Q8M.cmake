# Shared build helpers.

# The warnings of every target of ours: JUCE's recommended set. They are errors in CI (CI=true
# in the environment when the build is configured), not for people building it themselves.
add_library(q8m_warnings INTERFACE)
target_link_libraries(q8m_warnings INTERFACE juce::juce_recommended_warning_flags)
if("$ENV{CI}" STREQUAL "true")
    target_compile_options(q8m_warnings INTERFACE -Werror)
endif()

# juce_core compiled once for programs that use the engine without the plug-in.
add_library(q8m_juce_core STATIC)
target_link_libraries(q8m_juce_core PRIVATE juce::juce_core)
target_compile_definitions(q8m_juce_core
    PUBLIC JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 JUCE_STANDALONE_APPLICATION=0
           JUCE_USE_CURL=0 JUCE_WEB_BROWSER=0)
target_include_directories(q8m_juce_core SYSTEM
    INTERFACE $<TARGET_PROPERTY:juce::juce_core,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(q8m_juce_core
    INTERFACE $<TARGET_PROPERTY:juce::juce_core,INTERFACE_COMPILE_DEFINITIONS>)
set_target_properties(q8m_juce_core PROPERTIES CXX_VISIBILITY_PRESET hidden)

# q8m_add_sources(target folder): every .cpp below folder, picked up on reconfigure.
function(q8m_glob_sources out folder)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${folder}/*.cpp")
    set(${out} ${found} PARENT_SCOPE)
endfunction()
