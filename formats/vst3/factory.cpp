// The module's plug-in factory (versions 1 to 3): Tovik's component and its controller, named
// from the CLAP plug-in's own descriptor.
#include <cstdio>
#include <new>
#include <cstring>

#include "formats/vst3/class_ids.h"
#include "formats/vst3/com.h"
#include "formats/vst3/component.h"
#include "formats/vst3/controller.h"
#include "formats/vst3/factory.h"
#include "formats/vst3/text16.h"
#include "tovik_version.h"
#include "travesty/factory.h"

extern "C" const clap_plugin_entry_t clap_entry;

namespace tovik::vst3 {
namespace {

constexpr char kSdkVersion[] = "VST 3.7";
constexpr char kSubcategories[] = "Fx|Distortion";

// The descriptor of the one CLAP plug-in; the module's entry is initialised while it is used.
const clap_plugin_descriptor_t* descriptor() {
  // The factory is asked for on each call; without one, or without a descriptor at index 0, every
  // info call reports invalid arguments.
  const auto* factory = static_cast<const clap_plugin_factory_t*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
  return factory ? factory->get_plugin_descriptor(factory, 0) : nullptr;
}

template <std::size_t N>
void copyText(char (&out)[N], const char* text) {
  // snprintf with "%s" cuts the text to N - 1 characters and always ends it with a null; a null
  // text becomes empty.
  std::snprintf(out, N, "%s", text ? text : "");
}

// Index 0 is the component and 1 the controller; any other index fails, and so does the class-info
// call that uses it.
bool classBasics(int32_t index, v3_tuid classId, int32_t& cardinality, char (&category)[32]) {
  if (index != 0 && index != 1) return false;
  std::memcpy(classId, index == 0 ? kComponentClassId : kControllerClassId, sizeof(v3_tuid));
  cardinality = 0x7FFFFFFF;  // many instances
  copyText(category, index == 0 ? "Audio Module Class" : "Component Controller Class");
  return true;
}

v3_result factoryInfo(void*, v3_factory_info* info) {
  const clap_plugin_descriptor_t* d = descriptor();
  if (info == nullptr || d == nullptr) return V3_INVALID_ARG;
  *info = v3_factory_info{};
  copyText(info->vendor, d->vendor);
  copyText(info->url, d->url);
  info->flags = 0x10;  // strings are UTF-16 where the ABI has a choice
  return V3_OK;
}

// Each info struct is zeroed before it is filled, so fields left unset read as zero.
v3_result classInfo(void*, int32_t index, v3_class_info* info) {
  const clap_plugin_descriptor_t* d = descriptor();
  if (info == nullptr || d == nullptr) return V3_INVALID_ARG;
  *info = v3_class_info{};
  if (!classBasics(index, info->class_id, info->cardinality, info->category)) return V3_INVALID_ARG;
  copyText(info->name, d->name);
  return V3_OK;
}

v3_result classInfo2(void*, int32_t index, v3_class_info_2* info) {
  const clap_plugin_descriptor_t* d = descriptor();
  if (info == nullptr || d == nullptr) return V3_INVALID_ARG;
  *info = v3_class_info_2{};
  if (!classBasics(index, info->class_id, info->cardinality, info->category)) return V3_INVALID_ARG;
  copyText(info->name, d->name);
  copyText(info->sub_categories, kSubcategories);
  copyText(info->vendor, d->vendor);
  copyText(info->version, kVersionText);
  copyText(info->sdk_version, kSdkVersion);
  return V3_OK;
}

// The third version carries UTF-16 names of 64 units, while the subcategories stay 8-bit.
v3_result classInfo3(void*, int32_t index, v3_class_info_3* info) {
  const clap_plugin_descriptor_t* d = descriptor();
  if (info == nullptr || d == nullptr) return V3_INVALID_ARG;
  *info = v3_class_info_3{};
  if (!classBasics(index, info->class_id, info->cardinality, info->category)) return V3_INVALID_ARG;
  toUtf16(d->name, info->name, 64);
  copyText(info->sub_categories, kSubcategories);
  toUtf16(d->vendor, info->vendor, 64);
  toUtf16(kVersionText, info->version, 64);
  toUtf16(kSdkVersion, info->sdk_version, 64);
  return V3_OK;
}

// A null object means the nothrow allocation failed, reported as out of memory.
template <class T>
v3_result hand(T* object, const v3_tuid iid, void** instance) {
  if (object == nullptr) return V3_NOMEM;
  const v3_result result = object->query(iid, instance);
  object->unref();  // the caller's reference is the one query added
  return result;
}

// The out pointer is cleared first, so every failure leaves null there; an unknown class id gives
// V3_NO_INTERFACE.
v3_result createInstance(void*, const v3_tuid classId, const v3_tuid iid, void** instance) {
  if (instance == nullptr) return V3_INVALID_ARG;
  *instance = nullptr;
  if (classId == nullptr || iid == nullptr) return V3_INVALID_ARG;
  if (v3_tuid_match(classId, kComponentClassId)) return hand(new (std::nothrow) Component(), iid, instance);
  if (v3_tuid_match(classId, kControllerClassId)) return hand(new (std::nothrow) Controller(), iid, instance);
  return V3_NO_INTERFACE;
}

// The factory lives as long as the module: its references are not counted.
struct Factory {
  Slot slot;
  v3_result query(const v3_tuid iid, void** obj) {
    if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_factory_iid) ||
        v3_tuid_match(iid, v3_plugin_factory_2_iid) || v3_tuid_match(iid, v3_plugin_factory_3_iid)) {
      *obj = &slot;
      return V3_OK;
    }
    return noInterface(obj);
  }
  uint32_t ref() { return 1; }
  uint32_t unref() { return 1; }
};

// The factory reports two classes, and the factory-3 host-context call accepts and ignores its
// context.
const v3_plugin_factory_cpp kTable = {
    unknownOf<Factory>(),
    {factoryInfo, [](void*) -> int32_t { return 2; }, classInfo, createInstance},
    {classInfo2},
    {classInfo3, [](void*, v3_funknown**) -> v3_result { return V3_OK; }}};

// The slot points to the table and to gFactory itself, so the table's calls find this object's
// query, ref and unref.
Factory gFactory{{&kTable, &gFactory}};

}  // namespace

// The slot's address is the pointer the host uses as the factory interface.
void* pluginFactory() { return &gFactory.slot; }

}  // namespace tovik::vst3
