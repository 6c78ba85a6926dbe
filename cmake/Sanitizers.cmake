# ThreadSanitizer for the whole tree: every object, JUCE included, must be built with it.
if(GLIMBERRY_TSAN)
    add_compile_options(-fsanitize=thread -g -O1)
    add_link_options(-fsanitize=thread)
endif()

# AddressSanitizer and UndefinedBehaviorSanitizer for the whole tree, for the robustness tests.
# GCC's "undefined" leaves out float-to-integer conversions out of range, which NaN gives.
if(GLIMBERRY_ASAN)
    add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined,float-cast-overflow -g -O1)
    add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()
