#pragma once
// Copies a rectangle of premultiplied ARGB32 pixels (the canvas's frame) into an X drawable of
// any TrueColor visual: 24-bit as it is, 32-bit ARGB made opaque, other layouts by their masks.
// Through shared memory (MIT-SHM) where the server offers it and can attach our segment (not a
// remote one); with plain image requests otherwise. libXext is looked up at run time, so the
// plug-in needs no more than libX11 to load.

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <vector>

namespace tovik::gui {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
};

class X11ImageUploader {
 public:
  // The window's visual and depth.
  void Configure(Display* display, Visual* visual, int depth);

  ~X11ImageUploader() { Release(false); }

  // pixels: width x height, stride bytes per row. r is clipped to the image.
  void Put(Drawable target, GC gc, const unsigned char* pixels, int width, int height, int stride,
           PixelRect r);
  // Before the display closes: the shared segment detached (told to the server unless the
  // connection is gone).
  void Release(bool serverAlive);
  bool UsesSharedMemory() const { return shmImage_ != nullptr; }
  // True for the server's word that it has read one of our shared puts (taken off the queue by
  // whoever reads the connection's events): a later put need not ask.
  bool TakeCompletion(const XEvent& event);
  // The next attach names a segment that does not exist, so that the server refuses it as it
  // refuses a segment it cannot reach (a remote client's). For tests of the fallback.
  void SpoilNextAttach() { spoilAttach_ = true; }

 private:
  enum class Path { Direct, Opaque, Masks };

  // A shared image of the frame's size, attached; false when shared memory cannot be used.
  bool SharedImage(int width, int height);
  // The server has read every shared put sent: our next rows may overwrite any of them.
  void AwaitSharedPuts();

  Display* display_ = nullptr;
  Visual* visual_ = nullptr;
  int depth_ = 24;
  Path path_ = Path::Masks;
  std::vector<std::uint32_t> scratch_;
  bool shmUsable_ = false;  // the server offers MIT-SHM and no attach failed
  int shmCompletion_ = 0;   // the completion event's type
  XShmSegmentInfo shm_{};
  XImage* shmImage_ = nullptr;
  int shmInFlight_ = 0;               // shared puts whose completion has not come back
  std::vector<PixelRect> inFlight_;  // and their rectangles
  bool spoilAttach_ = false;
};

// ARGB32 (premultiplied) to a pixel value by the visual's channel masks. Exposed for tests.
unsigned long PixelForMasks(std::uint32_t argb, unsigned long red, unsigned long green,
                            unsigned long blue);

}  // namespace tovik::gui
