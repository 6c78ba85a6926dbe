# Debian's JUCE package config breaks when it is loaded twice, so an embedding
# project that already found it keeps its own.
if(NOT TARGET juce::juce_core)
    find_package(JUCE CONFIG REQUIRED)
endif()

find_package(PkgConfig REQUIRED)

# Settings every target that compiles JUCE modules shares.
add_library(glimberry_juce_settings INTERFACE)
target_compile_definitions(glimberry_juce_settings INTERFACE
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    # Lets the tests pump the message loop; the plug-in itself never runs a modal loop.
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
target_link_libraries(glimberry_juce_settings INTERFACE
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # Debian builds JUCE against the system codecs and image libraries but does not link them.
    pkg_check_modules(GLIMBERRY_CODECS REQUIRED IMPORTED_TARGET
        flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)
    # Without FFTW the convolution falls back to JUCE's own, much slower FFT.
    pkg_check_modules(GLIMBERRY_FFTW REQUIRED IMPORTED_TARGET fftw3f)
    # FFTW's planner lock lives in its threads library, which has no pkg-config file of its own
    # but sits beside the main one (Debian's libfftw3-dev; Homebrew's fftw on macOS, should the
    # shim ever be used there instead of Accelerate).
    find_library(GLIMBERRY_FFTW_THREADS NAMES fftw3f_threads HINTS ${GLIMBERRY_FFTW_LIBRARY_DIRS} REQUIRED)
    target_compile_definitions(glimberry_juce_settings INTERFACE JUCE_DSP_USE_STATIC_FFTW=1)
    # JUCE's FFTW calls go through a shim that never allocates while executing.
    foreach(fftw_function IN ITEMS plan_dft_1d plan_dft_r2c_1d plan_dft_c2r_1d destroy_plan
                                   execute_dft execute_dft_r2c execute_dft_c2r)
        target_compile_definitions(glimberry_juce_settings INTERFACE
            fftwf_${fftw_function}=glimberry_fftwf_${fftw_function})
    endforeach()
    target_sources(glimberry_juce_settings INTERFACE "${CMAKE_CURRENT_LIST_DIR}/fftw/RealtimeFftw.cpp")
    target_link_libraries(glimberry_juce_settings INTERFACE
        PkgConfig::GLIMBERRY_CODECS "${GLIMBERRY_FFTW_THREADS}" PkgConfig::GLIMBERRY_FFTW)
endif()
