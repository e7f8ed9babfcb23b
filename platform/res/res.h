// The resource loader: binds compiled bundles to instances and hands out strings, images,
// dialog templates and menu templates. Instance 0 names the platform's own bundle (system
// cursors IDC_*, system icons IDI_*). Used by gdi (LoadBitmap/LoadIcon/LoadCursor), the
// dialog and menu modules (templates) and the programs' start-up (binding).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/bytes.h"
#include "base/error.h"
#include "platform/res/format/format.h"
#include "win16/res.h"

namespace res {

// Made by the code corv-rcc generates: registers a linked-in bundle under a module name.
struct BundleRegistration {
  BundleRegistration(const char* module, base::ConstBytes bytes);
};

// Binds validated bundle bytes (which must outlive the binding) to an instance.
[[nodiscard]] base::ErrorOr<void> bindBundle(w16::HINSTANCE instance, base::ConstBytes bytes);
// Binds the bundle registered under `module` (case-insensitive).
[[nodiscard]] base::ErrorOr<void> bindModule(w16::HINSTANCE instance, const char* module);
// An instance of its own bound to these bundle bytes (a module's linked-in bundle), made on
// first use and kept for the process: the platform's own dialogs and programs use it. Null
// when the bytes are not a valid bundle.
w16::HINSTANCE bundleInstance(base::ConstBytes bundle);
void unbindBundle(w16::HINSTANCE instance);

// The bundle of an instance (0: the platform's own), or null when none is bound.
const BundleView* bundleOf(w16::HINSTANCE instance);
// The bytes of a resource; a missing one is reported to the missing-resource handler.
const base::ConstBytes* findResource(w16::HINSTANCE instance, ResType type, w16::ResName name);

std::optional<ImageData> loadImage(w16::HINSTANCE instance, ResType type, w16::ResName name);
std::optional<DialogTemplate> loadDialogTemplate(w16::HINSTANCE instance, w16::ResName name);
std::optional<MenuTemplate> loadMenuTemplate(w16::HINSTANCE instance, w16::ResName name);

// Tests install a handler that fails the test naming the resource (ground rule: a missing
// resource is loud in tests). Null removes it. Returns the previous handler.
using MissingHandler = std::function<void(const std::string& what)>;
MissingHandler setMissingResourceHandler(MissingHandler handler);

// The platform's bundle bytes (generated from platform/res/system/system.rc).
base::ConstBytes platformBundle();

}  // namespace res
