// shell::ObjectServices implemented by the object records, the object window and the
// object event context.
#include "menus/object_services.h"

#include <span>
#include <string>

#include "menus/desktop_item.h"
#include "menus/menu_window.h"
#include "menus/object_events.h"
#include "menus/object_records.h"
#include "menus/objwindow.h"
#include "shell/services.h"

namespace corvane::menus {

namespace {

class ObjectLayerServices final : public shell::ObjectServices {
 public:
  // The shell's stores are the system's own: they need no user rights.
  int SetObjectComponents(uint8_t* header, const char* source, const uint8_t* token) override {
    if (!header) return 0;
    const ObjectHeader head = ObjectHeader::FromBytes(std::span<const uint8_t>(header, objfmt::kHeaderSize));
    std::span<const uint8_t> image;  // a token's length is its own length word
    if (token) image = std::span<const uint8_t>(token, GetWord(std::span<const uint8_t>(token, 3), 1));
    return SetSystemObjectComponents(head, source, image);
  }
  w16::WNDPROC OBJECTCLASSPROC() override { return menus::OBJECTCLASSPROC; }
  int CreateObjectWindow(const char* id, uint16_t entryIndex) override {
    return id ? menus::CreateObjectWindow(id, entryIndex) : 0;
  }
  int RunObjectAction(w16::HWND window, const char* id, uint16_t style, int pressed) override {
    return id ? menus::RunObjectAction(window, id, style, pressed) : 0;
  }
  int GetDesktopItem(const char* id, shell::DesktopEntry& entry, w16::LOGFONT& font) override {
    return id ? menus::GetDesktopItem(id, entry, font) : 0;
  }
  int CreateMenuWindow(const char* id, uint16_t entryIndex) override {
    return id ? menus::CreateMenuWindow(id, entryIndex) : 0;
  }
  int GetObjectEventNumber() override { return ObjectEventNumber(CurrentObjectEvent().code); }
  const char* GetDropData() override {
    dropData_ = CurrentObjectEvent().dropText;
    return dropData_.c_str();
  }

 private:
  std::string dropData_;  // GETDROPDATA's answer, until the next call
};

}  // namespace

void InstallObjectServices() {
  static ObjectLayerServices services;
  shell::services().objects = &services;
}

}  // namespace corvane::menus
