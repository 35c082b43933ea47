/* Closes a top-level window the way a window manager's close button does: waits (bounded)
   until a window of that name is shown, prints its size, and sends it WM_DELETE_WINDOW.
   usage: close_window NAME SECONDS    exit status 0: sent; 1: no such window in time. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Monotonic time, so a change of the wall clock cannot move the deadline. */
static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

/* Only the root's direct children are examined. The name must match exactly and the window must be
   viewable. The result is 0 when nothing matches or XQueryTree fails. */
static Window find(Display* display, const char* name) {
    Window root = 0, parent = 0, *children = NULL, found = 0;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* title = NULL;
        XWindowAttributes a;
        /* XFetchName can succeed and still leave title null; a fetched title is freed whether or
           not it matched. */
        if (XFetchName(display, children[i], &title) && title != NULL) {
            if (strcmp(title, name) == 0 && XGetWindowAttributes(display, children[i], &a) &&
                a.map_state == IsViewable)
                found = children[i];
            XFree(title);
        }
    }
    if (children != NULL) XFree(children);
    return found;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: close_window NAME SECONDS\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "close_window: cannot open the display\n");
        return 2;
    }
    /* A SECONDS of 2.5 sets the deadline 2.5 s ahead; at one poll every 50 ms that is about 50
       tries. */
    const double deadline = now() + atof(argv[2]);
    Window window = 0;
    while ((window = find(display, argv[1])) == 0) {
        if (now() > deadline) {
            fprintf(stderr, "close_window: no window '%s' within %s s\n", argv[1], argv[2]);
            return 1;
        }
        struct timespec pause = {0, 50 * 1000 * 1000};
        nanosleep(&pause, NULL);
    }
    XWindowAttributes a;
    XGetWindowAttributes(display, window, &a);
    printf("%d x %d\n", a.width, a.height);
    XEvent e;
    memset(&e, 0, sizeof e);
    /* WM_PROTOCOLS layout: data.l[0] holds the protocol atom and data.l[1] a timestamp. */
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    /* With an empty event mask, the X server delivers the event to the client that created the
       window. */
    XSendEvent(display, window, False, NoEventMask, &e);
    /* Waits until the server has handled the request, so the event is not lost when the display
       closes. */
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
