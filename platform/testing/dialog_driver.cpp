// The dialog answerers and DialogDriver of the test facade.
#include "platform/testing/dialog_driver.h"

#include <gtest/gtest.h>

#include "platform/res/format/format.h"
#include "platform/testing/harness.h"

using namespace w16;

namespace plat::testing {

namespace {

bool isClass(HWND h, const char* name) {
  char cls[16];
  GetClassName(h, cls, sizeof cls);
  return res::upperName(cls) == res::upperName(name);
}

// The list of a combo box: its child (simple), or its popup list, opened first.
HWND comboList(HWND combo) {
  if (HWND child = GetDlgItem(combo, kComboListId)) return child;
  SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
  HWND found;
  for (HWND h = GetWindow(GetDesktopWindow(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (isClass(h, "ComboLBox") && IsWindowVisible(h)) found = h;
  return found;
}

}  // namespace

HWND DialogDriver::item(int id) const {
  HWND h = GetDlgItem(dialog_, id);
  if (!h) ADD_FAILURE() << "dialog " << template_name() << " has no control " << id;
  return h;
}

std::string DialogDriver::caption() const {
  char text[256];
  GetWindowText(dialog_, text, sizeof text);
  return text;
}

std::string DialogDriver::template_name() const {
  return w16x::DialogTemplateName(dialog_);
}

std::string DialogDriver::text(int id) const {
  HWND h = item(id);
  if (!h) return {};
  std::string out(size_t(GetWindowTextLength(h)) + 1, '\0');
  out.resize(size_t(GetWindowText(h, out.data(), int(out.size()))));
  return out;
}

void DialogDriver::set_text(int id, const std::string& text) {
  HWND h = item(id);
  if (!h) return;
  if (isClass(h, "COMBOBOX") && GetDlgItem(h, kComboEditId)) h = GetDlgItem(h, kComboEditId);  // its edit
  if (!isClass(h, "EDIT")) {
    SetWindowText(h, text.c_str());
    return;
  }
  SetFocus(h);
  SendMessage(h, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  SendMessage(h, EM_REPLACESEL, 0, lparam_from(text.c_str()));
}

void DialogDriver::click(int id) {
  HWND h = item(id);
  if (!h) return;
  if (!IsWindowVisible(h)) ADD_FAILURE() << "control " << id << " of " << template_name() << " is hidden";
  RECT rc;
  GetClientRect(h, &rc);
  harness_.click(h, POINT{int16_t(rc.right / 2), int16_t(rc.bottom / 2)});
}

void DialogDriver::check(int id, bool on) {
  HWND h = item(id);
  if (h && (SendMessage(h, BM_GETCHECK, 0, 0) != 0) != on) click(id);
}

void DialogDriver::select(int id, int index) {
  HWND h = item(id);
  if (!h) return;
  if (isClass(h, "COMBOBOX")) {  // a click on the item in its list, opened as the user would
    if (index < 0 || index >= SendMessage(h, CB_GETCOUNT, 0, 0)) {
      ADD_FAILURE() << "combo box " << id << " of " << template_name() << " has no item " << index;
      return;
    }
    h = comboList(h);
    if (!h) {
      ADD_FAILURE() << "combo box " << id << " of " << template_name() << " shows no list";
      return;
    }
  }
  if (index < 0 || index >= SendMessage(h, LB_GETCOUNT, 0, 0)) {
    ADD_FAILURE() << "list " << id << " of " << template_name() << " has no item " << index;
    return;
  }
  RECT rc;
  SendMessage(h, LB_GETITEMRECT, WPARAM(index), lparam_from(&rc));
  RECT client;
  GetClientRect(h, &client);
  if (rc.top < 0 || rc.bottom > client.bottom) {
    SendMessage(h, LB_SETTOPINDEX, WPARAM(index), 0);
    SendMessage(h, LB_GETITEMRECT, WPARAM(index), lparam_from(&rc));
  }
  harness_.click(h, POINT{int16_t((rc.left + rc.right) / 2), int16_t((rc.top + rc.bottom) / 2)});
}

void DialogDriver::select(int id, const std::string& text) {
  HWND h = item(id);
  if (!h) return;
  UINT find = isClass(h, "COMBOBOX") ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT;
  LRESULT index = SendMessage(h, find, WPARAM(0xFFFF), lparam_from(text.c_str()));
  if (index == LB_ERR) {
    ADD_FAILURE() << "list " << id << " of " << template_name() << " has no item \"" << text << "\"";
    return;
  }
  select(id, int(index));
}

std::vector<std::string> DialogDriver::items(int id) const {
  std::vector<std::string> out;
  HWND h = item(id);
  if (!h) return out;
  bool combo = isClass(h, "COMBOBOX");
  int n = int(SendMessage(h, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    std::string s(size_t(SendMessage(h, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, WPARAM(i), 0)) + 1, '\0');
    s.resize(size_t(SendMessage(h, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(i), lparam_from(s.data()))));
    out.push_back(s);
  }
  return out;
}

void DialogDriver::pump() {
  MSG m;
  while (PeekMessage(&m, HWND(), 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(int16_t(m.wParam));
      return;
    }
    if (!IsWindow(dialog_) || !IsDialogMessage(dialog_, &m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
}

void DialogDriver::key(int vk) {
  harness_.key_down(vk);
  harness_.key_up(vk);
  pump();
}

void DialogDriver::press_tab(bool shift) {
  if (shift) harness_.key_down(VK_SHIFT);
  harness_.key_down(VK_TAB);
  harness_.key_up(VK_TAB);
  if (shift) harness_.key_up(VK_SHIFT);
  pump();
}

void DialogAnswerers::onDialog(const std::string& name, DialogFn fn, Answer uses) {
  dialogs_.push_back(Entry{res::upperName(name), std::move(fn), uses});
}

void DialogAnswerers::onMessageBox(MessageBoxFn fn, Answer uses) {
  box_ = std::move(fn);
  boxUses_ = uses;
}

bool DialogAnswerers::idle(uint16_t dialog, const std::string& templateName, backend::ModalKind kind) {
  HWND hwnd(dialog);
  if (kind == backend::ModalKind::PopupMenu) return harness_.popup_menu_idle(hwnd);
  if (kind == backend::ModalKind::MessageBox && box_) {
    std::string text, caption;
    UINT flags = 0;
    w16x::MessageBoxInfo(hwnd, &text, &caption, &flags);
    MessageBoxFn fn = box_;
    if (boxUses_ == Answer::Once) box_ = nullptr;
    int id = fn(text, caption, flags);
    HWND button = GetDlgItem(hwnd, id);
    if (button && IsWindowVisible(button)) {
      DialogDriver(harness_, hwnd).click(id);
    } else {
      ADD_FAILURE() << "the message box \"" << text << "\" has no button " << id;
      EndDialog(hwnd, id);
    }
    return true;
  }
  std::string name = res::upperName(templateName);
  for (size_t i = 0; i < dialogs_.size(); ++i) {
    if (dialogs_[i].name != name) continue;
    DialogFn fn = dialogs_[i].fn;
    if (dialogs_[i].uses == Answer::Once) dialogs_.erase(dialogs_.begin() + long(i));
    DialogDriver driver(harness_, hwnd);
    fn(driver);
    return true;
  }
  return false;
}

// ---- the harness's dialog methods ---------------------------------------------------

void Harness::on_dialog(const std::string& name, std::function<void(DialogDriver&)> fn, Answer uses) {
  answerers_->onDialog(name, std::move(fn), uses);
}

void Harness::on_message_box(DialogAnswerers::MessageBoxFn fn, Answer uses) {
  answerers_->onMessageBox(std::move(fn), uses);
}

DialogDriver Harness::driver(HWND dialog) {
  return DialogDriver(*this, dialog);
}

void Harness::installDialogs() {
  answerers_ = std::make_unique<DialogAnswerers>(*this);
  backend::Backend b = backend::current();
  b.modalIdle = answerers_.get();
  backend::install(b);
  w16x::InstallDialogClasses();
  w16x::SetModalStallHandler([](const std::string& name, const std::string& caption) {
    ADD_FAILURE() << "the modal dialog " << (name.empty() ? "(no template)" : name) << " \"" << caption
                  << "\" waits with no answerer, no input and no timer; it ends with IDCANCEL";
  });
}

}  // namespace plat::testing
