#pragma once

// A console test program is no JUCEApplication, so JUCE installs no X error handler and
// Xlib's default one exits on the first protocol error (Xvfb answers some atoms with BadAtom).
void installQuietXErrorHandler();
