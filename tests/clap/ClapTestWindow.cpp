/*
 * Opens its own X connection, maps a plain top-level window on it and reports the size and map
 * state of the windows found inside. The connection lasts from constructor to destructor; when it
 * cannot be opened, display stays null, and resize and children may be called only after isOpen
 * has said yes. Each change ends in XSync, so the server has handled it before the caller goes on.
 */
#include "ClapTestWindow.h"

#include <X11/Xlib.h>

#include <iostream>

namespace q8m_test
{
namespace
{
// As hosts do, the process reports X errors instead of letting Xlib end it (JUCE, inside a
// plug-in, asks a bare server without window manager for properties it does not have).
int reportError(Display* display, XErrorEvent* error)
{
    static int reported = 0;
    // The count is shared by all displays of the process: three errors are printed, later ones
    // dropped.
    if (++reported > 3)
        return 0;
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof(text));
    std::cerr << "X error: " << text << " (request " << static_cast<int>(error->request_code) << ")\n";
    return 0;
}

Display* xDisplay(void* display)
{
    return static_cast<Display*>(display);
}
} // namespace

ClapTestWindow::ClapTestWindow(uint32_t width, uint32_t height) : display(XOpenDisplay(nullptr))
{
    XSetErrorHandler(reportError);
    if (display == nullptr)
        return;
    Display* x = xDisplay(display);
    window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, width, height, 0, 0, 0);
    XMapWindow(x, window);
    XSync(x, False);
}

ClapTestWindow::~ClapTestWindow()
{
    if (display == nullptr)
        return;
    XDestroyWindow(xDisplay(display), window);
    XCloseDisplay(xDisplay(display));
}

void ClapTestWindow::resize(uint32_t width, uint32_t height)
{
    XResizeWindow(xDisplay(display), window, width, height);
    XSync(xDisplay(display), False);
}

std::vector<ClapTestWindow::Child> ClapTestWindow::children() const
{
    std::vector<Child> found;
    Display* x = xDisplay(display);
    XSync(x, False);
    Window root = 0;
    Window parent = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x, window, &root, &parent, &list, &count) == 0)
        return found;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes(x, list[i], &attributes);
        // IsViewable also needs mapped ancestors, so a mapped child of an unmapped window is not
        // viewable.
        found.push_back({ attributes.map_state == IsViewable, static_cast<uint32_t>(attributes.width),
                          static_cast<uint32_t>(attributes.height) });
    }
    // XQueryTree allocates the list and leaves it null for a childless window.
    if (list != nullptr)
        XFree(list);
    return found;
}
} // namespace q8m_test
