# JUCE's modules, compiled once into one static library that the plug-ins and the tests share.
# Only the plug-in client (which needs each plug-in's identity) is compiled per plug-in.

add_library(ko_juce STATIC)

target_link_libraries(ko_juce
    PRIVATE
        juce::juce_audio_processors
    PUBLIC
        juce::juce_recommended_config_flags)

# Debian's JUCE decodes images with the system's libpng and libjpeg.
if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries(ko_juce PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()

# On Windows they come cross-built from a private prefix (cmake/KoWindows.cmake).
if(WIN32)
    include("${CMAKE_CURRENT_LIST_DIR}/KoWindows.cmake")
    ko_windows_setup_juce(ko_juce)
endif()

# What the plug-ins do not use stays out: no FLAC, Ogg, curl or web view, no VST2 id reuse.
# The VST3 host is compiled in for the host tests; the plug-in wrapper then includes the
# SDK headers only, so the SDK is not defined twice.
target_compile_definitions(ko_juce
    PUBLIC
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_CURL=0
        JUCE_WEB_BROWSER=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
    INTERFACE
        $<TARGET_PROPERTY:ko_juce,COMPILE_DEFINITIONS>)

target_include_directories(ko_juce
    INTERFACE
        $<TARGET_PROPERTY:ko_juce,INCLUDE_DIRECTORIES>)

set_target_properties(ko_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
