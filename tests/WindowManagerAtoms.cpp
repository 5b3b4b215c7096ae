#include <X11/Xlib.h>

#include <initializer_list>

// A bare X server has no window manager, so the window-manager atoms that the framework only looks
// up (WM_PROTOCOLS, WM_STATE, ...) do not exist, and using them fails. They are made here, before
// the framework opens the display, on a connection that stays open for the whole run: the server
// forgets its atoms when its last client goes.
void makeWindowManagerAtoms()
{
    static Display* const display = []
    {
        auto* d = XOpenDisplay(nullptr);
        if (d != nullptr)
        {
            for (const char* name :
                 {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                  "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                  "_NET_WM_STATE_HIDDEN", "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS", "_NET_FRAME_EXTENTS",
                  "_NET_WORKAREA"})
                XInternAtom(d, name, False);
            XSync(d, False);
        }
        return d;
    }();
    (void)display;
}
