#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include "QuietXErrors.h"

// Every finding is reported, each time it happens, so the tests can count them; the symboliser
// names the functions, and every frame names its module, so the bundle's frames are told from
// the host's.
extern "C" const char* __rtsan_default_options();

const char* __rtsan_default_options()
{
    return "halt_on_error=false:suppress_equal_stacks=false:print_stats_on_exit=false"
           ":external_symbolizer_path=" GLIMBERRY_LLVM_SYMBOLIZER ":stack_trace_format=\"    #%n %p %F %M\"";
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    installQuietXErrorHandler();
    return RUN_ALL_TESTS();
}
