/*
 * Opens its own short connection to the display, sends the window one client message and returns
 * whether Xlib could send it.
 */
#include "support/x11_close.h"

#include <X11/Xlib.h>

namespace test_support {

bool SendCloseRequest(const std::string& display, unsigned long window) {
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) return false;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  // Format 32 means the payload is read as longs, hence data.l.
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  const Status ok = XSendEvent(dpy, window, False, NoEventMask, &ev);
  XFlush(dpy);
  XCloseDisplay(dpy);
  return ok != 0;
}

}  // namespace test_support
