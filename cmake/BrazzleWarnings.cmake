# The warnings that the project's own code compiles with, in every target: JUCE's
# recommended set, and -Wall -Wextra whichever compiler that set was chosen for.
# The plug-in's shared code passes them on to the tests, tools, benchmarks and fuzzers
# that link it; the tools that load the built plug-ins take them from brazzle_plugin_host.
# brazzle_hosting compiles nothing but the framework's modules and goes without them.
add_library(brazzle_warnings INTERFACE)
target_link_libraries(brazzle_warnings INTERFACE juce::juce_recommended_warning_flags)
target_compile_options(brazzle_warnings INTERFACE -Wall -Wextra)

# JUCE's module sources compile into the plug-in's targets beside ours, with the same
# flags. GCC 12 reports the iterator that JUCE's ListenerList links into a list while it
# calls the listeners as a dangling pointer, though the iterator unlinks itself before
# the call returns; in the framework's own sources that is all GCC finds.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    file(GLOB brazzle_juce_module_sources "${JUCE_MODULES_DIR}/*/*.cpp")
    set_source_files_properties(${brazzle_juce_module_sources} PROPERTIES COMPILE_OPTIONS -Wno-dangling-pointer)
endif()
