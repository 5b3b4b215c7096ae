// Linked into every test that opens windows. On a bare X server (Xvfb without a window manager)
// the window-manager atoms do not exist until some client creates them, and the framework puts
// WM_PROTOCOLS on each new window without checking for that, which the server refuses. Creating
// the atoms first, on a connection kept open for the whole run so that the server keeps them,
// lets windows open there as they do on a desktop.
#include <X11/Xlib.h>

#include <initializer_list>

namespace
{
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return;
        for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                 "WM_STATE", "WM_CHANGE_STATE"})
            XInternAtom(display, name, False);
        XSync(display, False);
    }
    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    Display* display = nullptr;
} windowManagerAtoms;
} // namespace
