# JUCE 7.0.5's VST3 wrapper copies each bus's channel mapping (a std::vector) on every block:
# an allocation and a free on the audio thread. Later JUCE takes it by reference. The wrapper
# includes the header by its module path, so the same header with that one line taking a
# reference, written into the build tree and searched first, mends it for the wrapper alone.
function(glimberry_mend_vst3_channel_mapping wrapper_target)
    set(header "juce_audio_processors/format_types/juce_VST3Common.h")
    set(original "${JUCE_MODULES_DIR}/${header}")
    set(copying_line "const auto mapping = map[busIndex];")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")

    file(READ "${original}" source)
    string(FIND "${source}" "${copying_line}" position)
    if(position EQUAL -1)
        message(STATUS "JUCE's VST3 wrapper takes its channel mappings by reference: nothing to mend")
        return()
    endif()

    string(REPLACE "${copying_line}" "const auto& mapping = map[busIndex];" mended "${source}")
    set(mended_dir "${CMAKE_CURRENT_BINARY_DIR}/vst3-channel-mapping")
    set(mended_header "${mended_dir}/${header}")
    if(EXISTS "${mended_header}")
        file(READ "${mended_header}" previous)
    endif()
    if(NOT "${previous}" STREQUAL "${mended}")
        file(WRITE "${mended_header}" "${mended}")
    endif()
    target_include_directories(${wrapper_target} BEFORE PRIVATE "${mended_dir}")
endfunction()
