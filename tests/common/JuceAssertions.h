#pragma once

// A JUCE assertion is a fault: from these calls on, the first one ends the program at once with a
// failure that names its file and line, so no test passes and no benchmark or tool reports past it.

// The assertions of the JUCE this program is built with, which it logs (JUCE_LOG_ASSERTIONS).
void stopOnJuceAssertions();

// Also those that another copy of JUCE in the process, a loaded plug-in's, prints to standard error.
void stopOnJuceAssertionsPrinted();
