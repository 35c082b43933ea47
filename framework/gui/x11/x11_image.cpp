#include "framework/gui/x11/x11_image.h"

#include <X11/Xutil.h>
#include <dlfcn.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "framework/gui/x11/x11_error_trap.h"

namespace tovik::gui {
namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// An 8-bit channel scaled into a mask of any width and position.
unsigned long Channel(std::uint32_t value8, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const unsigned long max = mask >> shift;
  return ((value8 * max + 127) / 255) << shift;
}

// The MIT-SHM calls of libXext, found at run time; all null when the library is missing.
struct ShmCalls {
  Bool (*query)(Display*) = nullptr;
  int (*eventBase)(Display*) = nullptr;
  XImage* (*create)(Display*, Visual*, unsigned, int, char*, XShmSegmentInfo*, unsigned,
                    unsigned) = nullptr;
  Bool (*attach)(Display*, XShmSegmentInfo*) = nullptr;
  Bool (*detach)(Display*, XShmSegmentInfo*) = nullptr;
  Bool (*put)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned,
              Bool) = nullptr;
  bool complete() const { return query && eventBase && create && attach && detach && put; }
};

const ShmCalls& Shm() {
  static const ShmCalls calls = [] {
    ShmCalls c;
    void* lib = dlopen("libXext.so.6", RTLD_NOW | RTLD_LOCAL);  // kept for the process's life
    if (lib == nullptr) return c;
    c.query = reinterpret_cast<decltype(c.query)>(dlsym(lib, "XShmQueryExtension"));
    c.eventBase = reinterpret_cast<decltype(c.eventBase)>(dlsym(lib, "XShmGetEventBase"));
    c.create = reinterpret_cast<decltype(c.create)>(dlsym(lib, "XShmCreateImage"));
    c.attach = reinterpret_cast<decltype(c.attach)>(dlsym(lib, "XShmAttach"));
    c.detach = reinterpret_cast<decltype(c.detach)>(dlsym(lib, "XShmDetach"));
    c.put = reinterpret_cast<decltype(c.put)>(dlsym(lib, "XShmPutImage"));
    return c;
  }();
  return calls;
}

}  // namespace

unsigned long PixelForMasks(std::uint32_t argb, unsigned long red, unsigned long green,
                            unsigned long blue) {
  return Channel((argb >> 16) & 0xff, red) | Channel((argb >> 8) & 0xff, green) |
         Channel(argb & 0xff, blue);
}

void X11ImageUploader::Configure(Display* display, Visual* visual, int depth) {
  display_ = display;
  visual_ = visual;
  depth_ = depth;
  // What bits per pixel the server uses for this depth decides whether our words fit as they are.
  int bitsPerPixel = 0;
  int count = 0;
  if (XPixmapFormatValues* formats = XListPixmapFormats(display, &count)) {
    for (int i = 0; i < count; ++i)
      if (formats[i].depth == depth) bitsPerPixel = formats[i].bits_per_pixel;
    XFree(formats);
  }
  const bool argbMasks = visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 &&
                         visual->blue_mask == 0xff;
  const bool nativeOrder = (ImageByteOrder(display) == LSBFirst) == kLittleEndian;
  if (argbMasks && bitsPerPixel == 32 && nativeOrder && depth == 24)
    path_ = Path::Direct;
  else if (argbMasks && bitsPerPixel == 32 && nativeOrder && depth == 32)
    path_ = Path::Opaque;
  else
    path_ = Path::Masks;
  Release(true);
  const ShmCalls& shm = Shm();
  shmUsable_ = path_ != Path::Masks && shm.complete() && shm.query(display);
  if (shmUsable_) shmCompletion_ = shm.eventBase(display) + ShmCompletion;
}

bool X11ImageUploader::SharedImage(int width, int height) {
  if (!shmUsable_) return false;
  if (shmImage_ != nullptr && shmImage_->width == width && shmImage_->height == height) return true;
  Release(true);
  const ShmCalls& shm = Shm();
  shm_ = {};
  XImage* image = shm.create(display_, visual_, unsigned(depth_), ZPixmap, nullptr, &shm_,
                             unsigned(width), unsigned(height));
  if (image == nullptr) {
    shmUsable_ = false;
    return false;
  }
  const std::size_t bytes = std::size_t(image->bytes_per_line) * std::size_t(height);
  shm_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  void* address = shm_.shmid >= 0 ? shmat(shm_.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
  bool attached = false;
  if (address != reinterpret_cast<void*>(-1)) {
    shm_.shmaddr = image->data = static_cast<char*>(address);
    shm_.readOnly = False;
    // A server on another machine (or one that may not see our segment) refuses the attach
    // with an error: trapped here, after a round trip, and the plain requests take over.
    X11ErrorTrap trap(display_);
    XShmSegmentInfo named = shm_;
    if (std::exchange(spoilAttach_, false)) named.shmid = -1;
    attached = shm.attach(display_, &named) && (XSync(display_, False), trap.errors() == 0);
    shm_.shmseg = named.shmseg;
  }
  // Marked for removal at once: it goes when both sides have let go, even if we crash.
  if (shm_.shmid >= 0) shmctl(shm_.shmid, IPC_RMID, nullptr);
  if (!attached) {
    if (address != reinterpret_cast<void*>(-1)) shmdt(address);
    image->data = nullptr;
    XDestroyImage(image);
    shm_ = {};
    shmUsable_ = false;
    return false;
  }
  shmImage_ = image;
  return true;
}

void X11ImageUploader::AwaitSharedPuts() {
  XEvent done;
  // Normally long read by the next frame; else one round trip makes sure.
  while (shmInFlight_ > 0 && XCheckTypedEvent(display_, shmCompletion_, &done)) --shmInFlight_;
  if (shmInFlight_ > 0) {
    XSync(display_, False);
    while (shmInFlight_ > 0 && XCheckTypedEvent(display_, shmCompletion_, &done)) --shmInFlight_;
  }
  shmInFlight_ = 0;  // after the round trip every put has been read, whoever took the events
  inFlight_.clear();
}

bool X11ImageUploader::TakeCompletion(const XEvent& event) {
  if (shmCompletion_ == 0 || event.type != shmCompletion_) return false;
  if (shmInFlight_ > 0 && --shmInFlight_ == 0) inFlight_.clear();
  return true;
}

void X11ImageUploader::Release(bool serverAlive) {
  if (shmImage_ == nullptr) return;
  if (serverAlive && display_ != nullptr) {
    X11ErrorTrap trap(display_);
    Shm().detach(display_, &shm_);
    XSync(display_, False);  // the server lets go before our memory does
  }
  shmdt(shm_.shmaddr);
  shmImage_->data = nullptr;
  XDestroyImage(shmImage_);
  shmImage_ = nullptr;
  shmInFlight_ = 0;
  inFlight_.clear();
  shm_ = {};
}

void X11ImageUploader::Put(Drawable target, GC gc, const unsigned char* pixels, int width,
                           int height, int stride, PixelRect r) {
  if (display_ == nullptr || pixels == nullptr) return;
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.x + r.w, width), y1 = std::min(r.y + r.h, height);
  if (x1 <= x0 || y1 <= y0) return;
  const int w = x1 - x0, h = y1 - y0;

  if (SharedImage(width, height)) {
    // A frame's rectangles do not overlap: only rows the server may not have read yet wait.
    const PixelRect rect{x0, y0, w, h};
    const auto overlaps = [&](const PixelRect& o) {
      return o.x < rect.x + rect.w && rect.x < o.x + o.w && o.y < rect.y + rect.h && rect.y < o.y + o.h;
    };
    if (std::any_of(inFlight_.begin(), inFlight_.end(), overlaps)) AwaitSharedPuts();
    for (int y = y0; y < y1; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(pixels + std::size_t(y) * stride);
      auto* out = reinterpret_cast<std::uint32_t*>(shmImage_->data +
                                                   std::size_t(y) * std::size_t(shmImage_->bytes_per_line));
      if (path_ == Path::Direct) {
        std::memcpy(out + x0, row + x0, std::size_t(w) * 4);
      } else {
        for (int x = x0; x < x1; ++x) out[x] = row[x] | 0xff000000u;  // opaque, as below
      }
    }
    Shm().put(display_, target, gc, shmImage_, x0, y0, x0, y0, unsigned(w), unsigned(h), True);
    ++shmInFlight_;
    inFlight_.push_back(rect);
    return;
  }

  if (path_ == Path::Direct) {
    // The frame itself, no copy: XPutImage reads the rectangle out of it.
    XImage* image = XCreateImage(display_, visual_, depth_, ZPixmap, 0,
                                 reinterpret_cast<char*>(const_cast<unsigned char*>(pixels)),
                                 width, height, 32, stride);
    if (image == nullptr) return;
    XPutImage(display_, target, gc, image, x0, y0, x0, y0, w, h);
    image->data = nullptr;  // not ours to free
    XDestroyImage(image);
    return;
  }

  scratch_.resize(std::size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(pixels + std::size_t(y0 + y) * stride);
    std::uint32_t* out = scratch_.data() + std::size_t(y) * w;
    if (path_ == Path::Opaque) {
      // Premultiplied colour over black is the colour itself, with full alpha: compositors show
      // the editor opaque whatever the canvas left in the alpha channel.
      for (int x = 0; x < w; ++x) out[x] = row[x0 + x] | 0xff000000u;
    }
  }
  XImage* image = XCreateImage(display_, visual_, depth_, ZPixmap, 0,
                               reinterpret_cast<char*>(scratch_.data()), w, h, 32, 0);
  if (image == nullptr) return;
  if (path_ == Path::Masks) {
    // Any other TrueColor layout (16-bit, BGR, other byte order): the slow, general way.
    for (int y = 0; y < h; ++y) {
      const auto* row =
          reinterpret_cast<const std::uint32_t*>(pixels + std::size_t(y0 + y) * stride);
      for (int x = 0; x < w; ++x)
        XPutPixel(image, x, y,
                  PixelForMasks(row[x0 + x], visual_->red_mask, visual_->green_mask,
                                visual_->blue_mask));
    }
  }
  XPutImage(display_, target, gc, image, 0, 0, x0, y0, w, h);
  image->data = nullptr;
  XDestroyImage(image);
}

}  // namespace tovik::gui
