/*
 * Opens a connection of its own and creates a 1×1 window so that this connection can be recognised
 * among the server's clients. It then sums the resources of every other client by type name, and
 * finally destroys its window; the connection closes when the unique_ptr releases it.
 */
#include "x_resources.h"

#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

#include <memory>
#include <stdexcept>

namespace tovik::e2e {

long XResourceCount::total() const {
  long sum = 0;
  for (const auto& [type, count] : byType) sum += count;
  return sum;
}

XResourceCount countXResources() {
  std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
  if (!display) throw std::runtime_error("no X display to count resources on");
  int event = 0, error = 0;
  if (!XResQueryExtension(display.get(), &event, &error))
    throw std::runtime_error("the X server has no X-Resource extension");
  const XID self = XCreateSimpleWindow(display.get(), DefaultRootWindow(display.get()), 0, 0, 1, 1, 0, 0, 0);
  // XSync makes sure the server has created the window before clients are queried.
  XSync(display.get(), False);

  int count = 0;
  XResClient* clients = nullptr;
  XResourceCount out;
  if (!XResQueryClients(display.get(), &count, &clients)) throw std::runtime_error("XResQueryClients failed");
  for (int i = 0; i < count; ++i) {
    // An XID belongs to a client when clearing its mask bits leaves that client's base. This skips
    // the connection made here, so its own window is not counted.
    if ((self & ~clients[i].resource_mask) == clients[i].resource_base) continue;  // our own
    ++out.clients;
    int types = 0;
    XResType* resources = nullptr;
    // A client whose resources cannot be queried is still counted in clients but adds no
    // resources.
    if (!XResQueryClientResources(display.get(), clients[i].resource_base, &types, &resources)) continue;
    for (int t = 0; t < types; ++t) {
      char* name = XGetAtomName(display.get(), resources[t].resource_type);
      // Types are atoms; unnamed ones are summed under "?".
      out.byType[name != nullptr ? name : "?"] += resources[t].count;
      if (name != nullptr) XFree(name);
    }
    XFree(resources);
  }
  XFree(clients);
  XDestroyWindow(display.get(), self);
  return out;
}

}  // namespace tovik::e2e
