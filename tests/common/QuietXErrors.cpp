// Kept apart from every JUCE source: Xlib's names clash with JUCE's.
#include "QuietXErrors.h"

#include <X11/Xlib.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*) { return 0; }
} // namespace

void installQuietXErrorHandler() { XSetErrorHandler (ignoreXError); }
