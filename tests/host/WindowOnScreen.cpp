/*
 * Reads a window's pixels and clicks into it through an X connection of its own, apart from the
 * one JUCE uses. The constructor redirects the window into off-screen storage, which picture()
 * later copies from, while click() walks down the window tree and sends synthetic button events.
 * Without a display or a native window, both do nothing.
 */
#include "WindowOnScreen.h"

// After every JUCE header: Xlib's names clash with JUCE's.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

namespace
{
::Display* xDisplay (void* display)
{
    return static_cast<::Display*> (display);
}

::Window xWindowOf (juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

void sendButton (::Display* display, ::Window target, int type, int x, int y, unsigned int state)
{
    XEvent event {};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = target;
    event.xbutton.root = DefaultRootWindow (display);
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.same_screen = True;
    event.xbutton.button = Button1;
    event.xbutton.state = state;
    event.xbutton.time = CurrentTime;
    XSendEvent (display, target, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
}
} // namespace

WindowOnScreen::WindowOnScreen (juce::Component& topLevelWindow)
    : window (topLevelWindow)
    , display (XOpenDisplay (nullptr))
{
    // Kept off-screen, so that the tests that share the display cannot cover the pixels.
    if (display != nullptr && xWindowOf (window) != 0)
    {
        XCompositeRedirectWindow (xDisplay (display), xWindowOf (window), CompositeRedirectAutomatic);
        // Waits until the server has handled the redirect, since requests on JUCE's own connection
        // are not ordered against this one.
        XSync (xDisplay (display), False);
    }
}

WindowOnScreen::~WindowOnScreen()
{
    // The redirect belongs to this connection and ends with it.
    if (display != nullptr)
        XCloseDisplay (xDisplay (display));
}

std::vector<std::uint8_t> WindowOnScreen::picture (juce::Rectangle<int> areaInWindow) const
{
    const auto id = xWindowOf (window);
    if (display == nullptr || id == 0)
        return {};

    auto* d = xDisplay (display);
    // Named afresh for each picture, because a resized window gets new storage and an old name
    // keeps the old contents.
    const auto contents = XCompositeNameWindowPixmap (d, id);
    auto* image = XGetImage (d, contents, areaInWindow.getX(), areaInWindow.getY(),
                             (unsigned int) areaInWindow.getWidth(), (unsigned int) areaInWindow.getHeight(),
                             AllPlanes, ZPixmap);
    // Frees only this name; the window keeps its storage, and the image is already a copy.
    XFreePixmap (d, contents);

    if (image == nullptr)
        return {};

    const auto* bytes = reinterpret_cast<const std::uint8_t*> (image->data);
    // Whole rows, including any padding at their ends.
    std::vector<std::uint8_t> pixels (bytes, bytes + image->bytes_per_line * image->height);
    XDestroyImage (image);
    return pixels;
}

void WindowOnScreen::click (juce::Point<int> positionInWindow) const
{
    const auto id = xWindowOf (window);
    if (display == nullptr || id == 0)
        return;

    auto* d = xDisplay (display);
    auto target = id;
    auto x = positionInWindow.x, y = positionInWindow.y;

    // Down to the innermost window under the point, in its own coordinates.
    for (;;)
    {
        ::Window child = 0, unused = 0;
        int childX = 0, childY = 0;
        // Source and target are the same, so only the child under the point matters here.
        XTranslateCoordinates (d, target, target, x, y, &childX, &childY, &child);
        if (child == 0)
            break;

        // With a borderless child at (10, 30), the point (50, 40) becomes (40, 10).
        XTranslateCoordinates (d, target, child, x, y, &childX, &childY, &unused);
        target = child;
        x = childX;
        y = childY;
    }

    sendButton (d, target, ButtonPress, x, y, 0);
    // The state is that just before the event, so button 1 counts as held only here.
    sendButton (d, target, ButtonRelease, x, y, Button1Mask);
    XFlush (d);
}
