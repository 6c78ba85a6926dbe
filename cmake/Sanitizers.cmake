# ThreadSanitizer for the whole tree: every object, JUCE included, must be built with it.
if(GLIMBERRY_TSAN)
    add_compile_options(-fsanitize=thread -g -O1)
    add_link_options(-fsanitize=thread)
endif()

# AddressSanitizer and UndefinedBehaviorSanitizer for the whole tree, for the robustness tests.
if(GLIMBERRY_ASAN)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -g -O1)
    add_link_options(-fsanitize=address,undefined)
endif()
