// The resource loader: bundle registry, instance bindings, lookups by name or id (names
// ignore case; "#123" is id 123), decoded templates and images, and LoadString.
#include <cstring>
#include <map>
#include <memory>

#include "base/handles.h"
#include "platform/res/res.h"

namespace res {
namespace {

struct Registry {
  std::map<std::string, base::ConstBytes> modules;        // upper-case module name -> bytes
  std::map<uint16_t, std::unique_ptr<BundleView>> bound;  // instance -> bundle
  std::unique_ptr<BundleView> platform;
  MissingHandler missing;
};
Registry& registry() {
  static Registry r;
  return r;
}

// "#123" and integer names are ids.
bool nameToId(const w16::ResName& name, uint16_t& id) {
  if (name.isId()) {
    id = name.id;
    return true;
  }
  if (name.text[0] != '#' || name.text[1] == 0) return false;
  unsigned long v = 0;
  for (const char* p = name.text + 1; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + unsigned(*p - '0');
    if (v > 0xFFFF) return false;
  }
  id = uint16_t(v);
  return true;
}

std::string describe(w16::HINSTANCE instance, ResType type, const w16::ResName& name) {
  std::string n = name.isId() ? "#" + std::to_string(name.id) : std::string(name.text ? name.text : "(null)");
  return std::string(resTypeName(type)) + " " + n + " of instance " + std::to_string(instance.value);
}

void reportMissing(const std::string& what) {
  if (registry().missing) registry().missing(what);
}

}  // namespace

BundleRegistration::BundleRegistration(const char* module, base::ConstBytes bytes) {
  registry().modules[upperName(module)] = bytes;
}

base::ErrorOr<void> bindBundle(w16::HINSTANCE instance, base::ConstBytes bytes) {
  auto view = BundleView::open(bytes);
  if (!view) return view.error();
  registry().bound[instance.value] = std::make_unique<BundleView>(std::move(view.value()));
  return {};
}

base::ErrorOr<void> bindModule(w16::HINSTANCE instance, const char* module) {
  auto it = registry().modules.find(upperName(module ? module : ""));
  if (it == registry().modules.end())
    return base::makeError(
        1, std::string("No resource bundle is linked for module ") + (module ? module : "") + ".");
  return bindBundle(instance, it->second);
}

w16::HINSTANCE bundleInstance(base::ConstBytes bundle) {
  static std::map<const std::byte*, uint16_t> instances;
  if (auto it = instances.find(bundle.data()); it != instances.end()) return w16::HINSTANCE(it->second);
  static int marker;
  uint16_t value = base::handleAllocate(base::HandleKind::Instance, &marker);
  if (!value) return w16::HINSTANCE();
  if (!bindBundle(w16::HINSTANCE(value), bundle).ok()) {
    base::handleFree(value);
    return w16::HINSTANCE();
  }
  instances[bundle.data()] = value;
  return w16::HINSTANCE(value);
}

void unbindBundle(w16::HINSTANCE instance) {
  registry().bound.erase(instance.value);
}

const BundleView* bundleOf(w16::HINSTANCE instance) {
  Registry& r = registry();
  auto it = r.bound.find(instance.value);
  if (it != r.bound.end()) return it->second.get();
  if (instance.value != 0) return nullptr;
  if (!r.platform) {
    auto view = BundleView::open(platformBundle());
    if (!view) return nullptr;
    r.platform = std::make_unique<BundleView>(std::move(view.value()));
  }
  return r.platform.get();
}

const base::ConstBytes* findResource(w16::HINSTANCE instance, ResType type, w16::ResName name) {
  const BundleView* bundle = bundleOf(instance);
  const base::ConstBytes* found = nullptr;
  uint16_t id = 0;
  if (bundle && (name.isId() || name.text)) {
    if (nameToId(name, id))
      found = bundle->find(type, id);
    else
      found = bundle->find(type, std::string(name.text));
  }
  if (!found) reportMissing(describe(instance, type, name));
  return found;
}

std::optional<ImageData> loadImage(w16::HINSTANCE instance, ResType type, w16::ResName name) {
  const base::ConstBytes* bytes = findResource(instance, type, name);
  if (!bytes) return std::nullopt;
  auto image = decodeImage(*bytes);
  if (!image || image->kind != type) {
    reportMissing(describe(instance, type, name) + " (damaged)");
    return std::nullopt;
  }
  return std::move(image.value());
}

namespace {
template <class T>
std::optional<T> loadDecoded(w16::HINSTANCE instance, ResType type, w16::ResName name,
                             base::ErrorOr<T> (*decode)(base::ConstBytes)) {
  const base::ConstBytes* bytes = findResource(instance, type, name);
  if (!bytes) return std::nullopt;
  auto item = decode(*bytes);
  if (!item) {
    reportMissing(describe(instance, type, name) + " (damaged)");
    return std::nullopt;
  }
  return std::move(item.value());
}
}  // namespace

std::optional<DialogTemplate> loadDialogTemplate(w16::HINSTANCE instance, w16::ResName name) {
  return loadDecoded(instance, ResType::Dialog, name, decodeDialog);
}

std::optional<MenuTemplate> loadMenuTemplate(w16::HINSTANCE instance, w16::ResName name) {
  return loadDecoded(instance, ResType::Menu, name, decodeMenu);
}

MissingHandler setMissingResourceHandler(MissingHandler handler) {
  MissingHandler old = std::move(registry().missing);
  registry().missing = std::move(handler);
  return old;
}

}  // namespace res

namespace w16 {

int LoadString(HINSTANCE instance, UINT id, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  const base::ConstBytes* bytes = res::findResource(instance, res::ResType::String, MAKEINTRESOURCE(id));
  if (!bytes) return 0;
  int n = int(std::min<size_t>(bytes->size(), size_t(size - 1)));
  if (n > 0) std::memcpy(buffer, bytes->data(), size_t(n));
  buffer[n] = 0;
  return n;
}

}  // namespace w16
