# The one place that configures JUCE for every target of the project.

# Settings for every JUCE target. Debian's JUCE has no bundled FLAC, Ogg Vorbis or curl, and the
# project needs none of them.
set(QUORVASTINE_JUCE_DEFINITIONS
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_XSHM=1
    JUCE_MODAL_LOOPS_PERMITTED=0)

set(QUORVASTINE_JUCE_MODULES
    juce_core
    juce_events
    juce_data_structures
    juce_audio_basics
    juce_audio_devices
    juce_audio_formats
    juce_audio_processors
    juce_audio_utils
    juce_dsp
    juce_graphics
    juce_gui_basics
    juce_gui_extra)

# Compiles the JUCE modules once into a static library. Consumers see the module headers and
# definitions, but not the module sources, so linking the library never compiles JUCE again.
# Extra arguments are further compile definitions (the host side adds JUCE_PLUGINHOST_VST3=1).
function(quorvastine_add_juce_library name)
    add_library(${name} STATIC)
    foreach(module IN LISTS QUORVASTINE_JUCE_MODULES)
        target_link_libraries(${name} PRIVATE juce::${module})
        target_include_directories(${name} INTERFACE
            $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions(${name} INTERFACE
            $<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>)
    endforeach()
    target_compile_definitions(${name} PUBLIC ${QUORVASTINE_JUCE_DEFINITIONS} ${ARGN})
    target_link_libraries(${name} PUBLIC juce::juce_recommended_config_flags)
    target_compile_features(${name} PUBLIC cxx_std_17)
    # JUCE's image codecs use the system libpng and libjpeg on Linux. Linking them through the
    # library puts them after it on the link line, where the linker still needs them.
    if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        target_link_libraries(${name} INTERFACE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()
endfunction()

# Warnings for the project's own code.
function(quorvastine_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wno-unused-parameter)
    endif()
endfunction()
