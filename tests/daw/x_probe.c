/* What the DAW test needs to see of an X server, with nothing but Xlib:
 *
 *   x_probe tree                     every window, one a line, parents before children:
 *                                    id parent x y width height viewable name
 *                                    (x and y on the screen; ids in hex; name may be empty)
 *   x_probe capture X Y W H FILE     the screen's pixels in that rectangle as a binary PPM
 *   x_probe close WINDOW             asks a top-level window to close, as a window manager
 *                                    does for its close button (WM_DELETE_WINDOW)
 *
 * Exit status 0 on success, 1 with a one-line message on standard error otherwise. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int fail(const char* message) {
  fprintf(stderr, "x_probe: %s\n", message);
  return 1;
}

/* A window that goes away while it is listed is skipped, not fatal. */
static int ignoreErrors(Display* d, XErrorEvent* e) {
  (void)d, (void)e;
  return 0;
}

static void listWindow(Display* d, Window root, Window w, Window parent) {
  XWindowAttributes a;
  if (XGetWindowAttributes(d, w, &a)) {
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d, w, root, 0, 0, &x, &y, &child);
    char* name = NULL;
    XFetchName(d, w, &name);
    for (char* c = name; c && *c; ++c)
      if ((unsigned char)*c < 0x20) *c = '?'; /* one window, one line */
    printf("0x%lx 0x%lx %d %d %d %d %d %s\n", (unsigned long)w, (unsigned long)parent, x, y,
           a.width, a.height, a.map_state == IsViewable, name ? name : "");
    if (name) XFree(name);
  }
  Window r, p, *children = NULL;
  unsigned count = 0;
  if (!XQueryTree(d, w, &r, &p, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) listWindow(d, root, children[i], w);
  if (children) XFree(children);
}

static int capture(Display* d, Window root, int x, int y, int w, int h, const char* path) {
  XImage* image = XGetImage(d, root, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
  if (image == NULL) return fail("cannot read that rectangle of the screen");
  /* Written beside the target and renamed, so a reader never sees half a file. */
  size_t length = strlen(path);
  char* temp = malloc(length + 5);
  unsigned char* row = malloc((size_t)w * 3);
  FILE* f = NULL;
  int ok = temp != NULL && row != NULL;
  if (ok) {
    memcpy(temp, path, length);
    memcpy(temp + length, ".tmp", 5);
    f = fopen(temp, "wb");
    ok = f != NULL;
  }
  if (ok) {
    fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int r = 0; r < h && ok; ++r) {
      for (int c = 0; c < w; ++c) {
        unsigned long pixel = XGetPixel(image, c, r);
        row[3 * c] = (unsigned char)((pixel & image->red_mask) >> 16);
        row[3 * c + 1] = (unsigned char)((pixel & image->green_mask) >> 8);
        row[3 * c + 2] = (unsigned char)(pixel & image->blue_mask);
      }
      ok = fwrite(row, 3, (size_t)w, f) == (size_t)w;
    }
    ok = (fclose(f) == 0) && ok;
    if (ok) ok = rename(temp, path) == 0;
    if (!ok) remove(temp);
  }
  XDestroyImage(image);
  free(row);
  free(temp);
  return ok ? 0 : fail("cannot write the capture");
}

static int closeWindow(Display* d, Window w) {
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
  e.xclient.data.l[1] = CurrentTime;
  if (!XSendEvent(d, w, False, NoEventMask, &e)) return fail("cannot send to that window");
  XSync(d, False);
  return 0;
}

int main(int argc, char** argv) {
  int isTree = argc == 2 && strcmp(argv[1], "tree") == 0;
  int isCapture = argc == 7 && strcmp(argv[1], "capture") == 0;
  int isClose = argc == 3 && strcmp(argv[1], "close") == 0;
  if (!isTree && !isCapture && !isClose)
    return fail("usage: x_probe tree | x_probe capture X Y W H FILE | x_probe close WINDOW");
  Display* d = XOpenDisplay(NULL);
  if (d == NULL) return fail("cannot open the display");
  Window root = DefaultRootWindow(d);
  int status = 0;
  if (isClose) {
    status = closeWindow(d, (Window)strtoul(argv[2], NULL, 0));
  } else if (isTree) {
    XSetErrorHandler(ignoreErrors);
    XGrabServer(d); /* one consistent picture of the tree */
    listWindow(d, root, root, None);
    XUngrabServer(d);
  } else {
    XWindowAttributes a;
    XGetWindowAttributes(d, root, &a);
    if (a.depth != 24 || a.visual->red_mask != 0xff0000 || a.visual->blue_mask != 0xff) {
      status = fail("the screen is not 24-bit RGB");
    } else {
      int x = atoi(argv[2]), y = atoi(argv[3]), w = atoi(argv[4]), h = atoi(argv[5]);
      if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > a.width || y + h > a.height)
        status = fail("the rectangle is not inside the screen");
      else
        status = capture(d, root, x, y, w, h, argv[6]);
    }
  }
  XCloseDisplay(d);
  return status;
}
