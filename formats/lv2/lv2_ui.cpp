// The LV2 UI (ui:X11UI): Tovik's own CLAP editor, embedded in the host's window. With
// instance-access it is the editor of the very plug-in the DSP side runs; without, of a plug-in
// of its own that never processes, kept in step with the host's ports, whose editor says in its
// plot that no spectrum comes in this host.
#include <cstring>
#include <memory>
#include <new>

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include "formats/common/param_event.h"
#include "formats/lv2/idle_loop.h"
#include "formats/lv2/lv2_instance.h"
#include "formats/lv2/port_layout.h"
#include "formats/lv2/ui_window.h"
#include "plugin/live_audio_extension.h"
#include "plugin/param_table.h"

namespace tovik::lv2 {
namespace {

struct Lv2Ui {
  std::unique_ptr<ClapInstance> own;  // without instance-access only
  ClapInstance* instance = nullptr;   // the DSP side's, or own
  const clap_plugin_t* plugin = nullptr;
  IdleLoop loop;
  const clap_plugin_gui_t* gui = nullptr;
  bool guiCreated = false;
  LV2UI_Write_Function write = nullptr;
  LV2UI_Controller controller = nullptr;
  const LV2UI_Resize* hostResize = nullptr;
  const LV2UI_Touch* touch = nullptr;
  Param table[kNumParams];  // CLAP event values to the plain values of the ports
  std::uint32_t pendingWidth = 0;
  std::uint32_t pendingHeight = 0;
};

Lv2Ui* self(LV2UI_Handle handle) { return static_cast<Lv2Ui*>(handle); }

// The editor asks for a size: the host's window follows through ui:resize, and the editor
// takes the size at the next idle call (not from inside its own request).
bool requestResize(void* context, std::uint32_t width, std::uint32_t height) {
  Lv2Ui& ui = *static_cast<Lv2Ui*>(context);
  if (ui.hostResize == nullptr) return false;
  ui.pendingWidth = width;
  ui.pendingHeight = height;
  ui.hostResize->ui_resize(ui.hostResize->handle, static_cast<int>(width),
                           static_cast<int>(height));
  return true;
}

const void* feature(const LV2_Feature* const* features, const char* uri) {
  for (int i = 0; features && features[i]; ++i)
    if (std::strcmp(features[i]->URI, uri) == 0) return features[i]->data;
  return nullptr;
}

void cleanup(LV2UI_Handle handle) {
  Lv2Ui* ui = self(handle);
  if (ui->guiCreated) ui->gui->destroy(ui->plugin);
  if (ui->instance) ui->instance->setUiHooks(UiHooks{});
  delete ui;
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
  const Variant* variant = nullptr;
  for (const Variant& v : kVariants)
    if (std::strcmp(pluginUri, v.uri) == 0) variant = &v;
  void* parent = const_cast<void*>(feature(features, LV2_UI__parent));
  if (variant == nullptr || parent == nullptr || widget == nullptr) return nullptr;

  auto* ui = new (std::nothrow) Lv2Ui;
  if (ui == nullptr) return nullptr;
  initTovikParams(ui->table);
  ui->write = write;
  ui->controller = controller;
  ui->hostResize = static_cast<const LV2UI_Resize*>(feature(features, LV2_UI__resize));
  ui->touch = static_cast<const LV2UI_Touch*>(feature(features, LV2_UI__touch));
  if (auto* dsp = static_cast<Lv2Instance*>(
          const_cast<void*>(feature(features, LV2_INSTANCE_ACCESS_URI)))) {
    ui->instance = &dsp->clap;
  } else {
    ui->own.reset(new (std::nothrow) ClapInstance);
    if (!ui->own || !ui->own->create(bundlePath, variant->channels)) {
      cleanup(ui);
      return nullptr;
    }
    ui->instance = ui->own.get();
    const auto* live = static_cast<const LiveAudioExtension*>(
        ui->own->plugin()->get_extension(ui->own->plugin(), kLiveAudioExtensionId));
    if (live) live->setLiveAudio(live->context, false);
  }
  ui->plugin = ui->instance->plugin();
  Edit stale;
  while (ui->instance->edits().pop(stale)) {
  }
  ui->instance->setUiHooks(UiHooks{ui, requestResize});

  ui->gui = static_cast<const clap_plugin_gui_t*>(
      ui->plugin->get_extension(ui->plugin, CLAP_EXT_GUI));
  const clap_window_t window{CLAP_WINDOW_API_X11, {.x11 = reinterpret_cast<clap_xwnd>(parent)}};
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ui->guiCreated = ui->gui && ui->gui->create(ui->plugin, CLAP_WINDOW_API_X11, false);
  // Embedded, the editor opens with set_parent (a show after it has nothing left to do).
  if (!ui->guiCreated || !ui->gui->set_parent(ui->plugin, &window) ||
      !ui->gui->get_size(ui->plugin, &width, &height)) {
    cleanup(ui);
    return nullptr;
  }
  const unsigned long child = editorWindowIn(window.x11);
  if (child == 0) {
    cleanup(ui);
    return nullptr;
  }
  *widget = reinterpret_cast<LV2UI_Widget>(child);
  if (ui->hostResize)
    ui->hostResize->ui_resize(ui->hostResize->handle, static_cast<int>(width),
                              static_cast<int>(height));
  return ui;
}

// A flush of the UI's own plug-in (which never processes) with one value from the host; what
// the editor changed comes out into the edit queue.
void flush(Lv2Ui& ui, const clap_event_param_value_t& event) {
  const auto* params =
      static_cast<const clap_plugin_params_t*>(ui.plugin->get_extension(ui.plugin, CLAP_EXT_PARAMS));
  if (params == nullptr) return;
  struct List {
    static uint32_t size(const clap_input_events_t*) { return 1; }
    static const clap_event_header_t* get(const clap_input_events_t* l, uint32_t) {
      return static_cast<const clap_event_header_t*>(l->ctx);
    }
  };
  const clap_input_events_t in{const_cast<clap_event_header_t*>(&event.header), List::size,
                               List::get};
  params->flush(ui.plugin, &in, ui.instance->edits().sink());
}

// A host change of a control port. The plug-in the DSP side runs hears of it in its next run
// and tells its editor itself; a plug-in of the UI's own is told here.
void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
               const void* buffer) {
  Lv2Ui& ui = *self(handle);
  if (!ui.own || format != 0 || size != sizeof(float) || port >= kNumParams) return;
  const float plain = *static_cast<const float*>(buffer);
  flush(ui, formats::paramValueEvent(port, ui.table[port].toHost(ui.table[port].constrain(plain))));
}

// The host's idle call is the plug-in's main loop: its timers, its deferred work, its flush,
// and the edits it made, written to the host's ports.
int idle(LV2UI_Handle handle) {
  Lv2Ui& ui = *self(handle);
  if (ui.pendingWidth != 0) {
    ui.gui->set_size(ui.plugin, ui.pendingWidth, ui.pendingHeight);
    ui.pendingWidth = ui.pendingHeight = 0;
  }
  ui.loop.runOnce(ui.instance->inProcess());
  ui.instance->pump();
  Edit edit;
  while (ui.instance->edits().pop(edit)) {
    if (edit.param >= kNumParams) continue;
    if (edit.kind == Edit::kValue) {
      const float plain = static_cast<float>(ui.table[edit.param].fromHost(edit.hostValue));
      ui.write(ui.controller, edit.param, sizeof plain, 0, &plain);
    } else if (ui.touch) {
      ui.touch->touch(ui.touch->handle, edit.param, edit.kind == Edit::kBegin);
    }
  }
  return 0;
}

// The host resizes the window it gave us.
int hostResized(LV2UI_Feature_Handle handle, int width, int height) {
  Lv2Ui& ui = *self(handle);
  if (width <= 0 || height <= 0) return 1;
  auto w = static_cast<std::uint32_t>(width);
  auto h = static_cast<std::uint32_t>(height);
  ui.gui->adjust_size(ui.plugin, &w, &h);
  return ui.gui->set_size(ui.plugin, w, h) ? 0 : 1;
}

const LV2UI_Idle_Interface kIdle{idle};
const LV2UI_Resize kResize{nullptr, hostResized};

const void* extensionData(const char* uri) {
  if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdle;
  if (std::strcmp(uri, LV2_UI__resize) == 0) return &kResize;
  return nullptr;
}

const LV2UI_Descriptor kUi{kUiUri, instantiate, cleanup, portEvent, extensionData};

}  // namespace
}  // namespace tovik::lv2

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  return index == 0 ? &tovik::lv2::kUi : nullptr;
}
