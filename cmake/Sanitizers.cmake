# ThreadSanitizer for the whole tree: every object, JUCE included, must be built with it.
if(GLIMBERRY_TSAN)
    add_compile_options(-fsanitize=thread -g -O1)
    add_link_options(-fsanitize=thread)
endif()
