// Answering and driving dialogs in tests: the ModalIdle answerers that modal loops call
// at their first idle moment (per template name, or for message boxes), and DialogDriver,
// which reads and drives a dialog's controls by id through real input where it matters.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/backend/api/backend.h"
#include "win16/dialogs.h"

namespace plat::testing {

class Harness;

enum class Answer { Once, Always };

class DialogDriver {
 public:
  DialogDriver(Harness& harness, w16::HWND dialog) : harness_(harness), dialog_(dialog) {}
  w16::HWND hwnd() const { return dialog_; }
  w16::HWND item(int id) const;  // fails the test when the id names no control
  std::string caption() const;
  std::string template_name() const;
  std::string text(int id) const;
  void set_text(int id,
                const std::string& text);  // an edit (or a combo's): its whole text replaced as typing would
  void click(int id);                      // a mouse click in the middle of the control
  void check(int id, bool on);             // clicks a check box or radio button when it differs
  void select(int id, int index);  // clicks a list item (scrolled into view first; a combo's list opened)
  void select(int id, const std::string& text);  // the item of that text, ignoring case
  std::vector<std::string> items(int id) const;
  void press_enter() { key(w16::VK_RETURN); }
  void press_escape() { key(w16::VK_ESCAPE); }
  void press_tab(bool shift = false);
  void end(int result) { w16::EndDialog(dialog_, result); }
  // Dispatches what is queued through IsDialogMessage, as a dialog's loop would.
  void pump();

 private:
  void key(int vk);
  Harness& harness_;
  w16::HWND dialog_;
};

// The ModalIdle of the harness: runs the registered answerer of a modal loop. A message
// box without a message-box answerer goes to the answerer of its template, "MSGBOX".
class DialogAnswerers : public backend::ModalIdle {
 public:
  using DialogFn = std::function<void(DialogDriver&)>;
  using MessageBoxFn =
      std::function<int(const std::string& text, const std::string& caption, w16::UINT flags)>;
  explicit DialogAnswerers(Harness& harness) : harness_(harness) {}
  void onDialog(const std::string& name, DialogFn fn, Answer uses);
  void onMessageBox(MessageBoxFn fn, Answer uses);
  bool idle(uint16_t dialog, const std::string& templateName, backend::ModalKind kind) override;

 private:
  struct Entry {
    std::string name;  // upper case
    DialogFn fn;
    Answer uses;
  };
  Harness& harness_;
  std::vector<Entry> dialogs_;
  MessageBoxFn box_;
  Answer boxUses_ = Answer::Always;
};

}  // namespace plat::testing
