// The common dialogs' shared parts: their resource bundle bound to an instance of their
// own, the test answerers, the extended error and the modal run.
#include <cctype>

#include "platform/commdlg/commdlg_internal.h"
#include "platform/res/res.h"
#include "win16/user.h"

base::ConstBytes commdlgBundle();  // the generated bundle of the templates

namespace commdlg {

namespace {

struct Shared {
  Answerers answerers;
  w16::DWORD error = 0;
};

Shared& shared() {
  static Shared s;
  return s;
}

}  // namespace

void setAnswerers(Answerers answerers) {
  shared().answerers = std::move(answerers);
}

namespace internal {

w16::HINSTANCE instance() {
  return res::bundleInstance(commdlgBundle());
}

const Answerers& answerers() {
  return shared().answerers;
}

void setError(w16::DWORD error) {
  shared().error = error;
}

int runDialog(const char* templateName, w16::HWND owner, w16::DLGPROC proc, void* state) {
  w16::HINSTANCE inst = instance();
  if (!inst) return -1;
  return w16::DialogBoxParam(inst, templateName, owner, proc, w16::LPARAM(state));
}

void keepState(w16::HWND dialog, w16::LPARAM lParam) {
  w16::SetProp(dialog, "CommdlgState", uintptr_t(lParam));
}

std::string lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace internal
}  // namespace commdlg

namespace w16 {

DWORD CommDlgExtendedError() {
  return commdlg::shared().error;
}

}  // namespace w16
