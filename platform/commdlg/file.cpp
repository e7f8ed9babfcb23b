// The open and save dialogs over the DOS view: the drives of the drive map, the directories
// and the files of the current one that match the filter. A chosen name passes the checks the
// flags ask for (path and file must exist, overwrite prompt) before it is returned as an
// upper-case DOS path; Cancel leaves the caller's buffer as it was.
#include <algorithm>
#include <cstring>

#include "dosapi/dos.h"
#include "platform/commdlg/commdlg_internal.h"
#include "platform/commdlg/ids.h"
#include "win16/controls.h"
#include "win16/user.h"

using namespace w16;
using commdlg::internal::lower;
using commdlg::internal::upper;

namespace {

constexpr int kMaxAnswers = 8;  // answers an answerer may give before the dialog counts as cancelled

struct FileDialog {
  OPENFILENAME* ofn = nullptr;
  bool save = false;
  std::string directory;  // "C:\WORK" or "C:\"
  std::vector<std::pair<std::string, std::string>> filters;
  std::string pattern;  // one or more patterns joined by ';'
  std::string chosen;   // the accepted DOS path
};

std::vector<std::pair<std::string, std::string>> parseFilters(LPCSTR filter) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (filter && *filter) {
    std::string description = filter;
    filter += description.size() + 1;
    if (!*filter) break;
    std::string pattern = filter;
    filter += pattern.size() + 1;
    pairs.emplace_back(description, pattern);
  }
  return pairs;
}

std::string currentDirectoryOf(int drive) {  // drive 0 = A
  auto dir = dos::currentDirectory(drive + 1);
  std::string root = std::string(1, char('A' + drive)) + ":\\";
  return dir && !dir->empty() ? root + *dir : root;
}

std::string join(const std::string& directory, const std::string& name) {
  return directory.back() == '\\' ? directory + name : directory + "\\" + name;
}

bool isAbsolute(const std::string& name) {
  return name.size() >= 2 && (name[1] == ':' || name[0] == '\\' || name[0] == '/');
}

bool hasWildcard(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}

std::string fileNameOf(const std::string& path) {
  size_t slash = path.find_last_of("\\:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Checks a typed or chosen name: the full upper-case DOS path, or nothing after the user
// was told why (or said not to overwrite).
std::optional<std::string> acceptName(FileDialog& d, HWND owner, std::string name) {
  const char* title = d.ofn->lpstrTitle ? d.ofn->lpstrTitle : d.save ? "Save As" : "Open";
  std::string full = isAbsolute(name) ? name : join(d.directory, name);
  if (d.ofn->lpstrDefExt && *d.ofn->lpstrDefExt && fileNameOf(full).find('.') == std::string::npos)
    full += std::string(".") + d.ofn->lpstrDefExt;
  auto resolved = dos::resolvePath(full);
  if (!resolved) {
    bool missingPath =
        resolved.error() == dos::DosError::PathNotFound || resolved.error() == dos::DosError::InvalidDrive;
    std::string text = upper(name) + (missingPath && (d.ofn->Flags & OFN_PATHMUSTEXIST)
                                          ? "\nPath does not exist.\nCheck the path and try again."
                                          : "\nThe file name is not valid.");
    MessageBox(owner, text.c_str(), title, MB_OK | MB_ICONEXCLAMATION);
    return std::nullopt;
  }
  if (!resolved->device.empty()) {
    MessageBox(owner, (upper(name) + "\nThis name is reserved for a device.").c_str(), title,
               MB_OK | MB_ICONEXCLAMATION);
    return std::nullopt;
  }
  if (!d.save && (d.ofn->Flags & OFN_FILEMUSTEXIST) && !resolved->exists) {
    std::string text =
        fileNameOf(resolved->dosPath) + "\nFile not found.\nCheck the file name and try again.";
    MessageBox(owner, text.c_str(), title, MB_OK | MB_ICONEXCLAMATION);
    return std::nullopt;
  }
  if (d.save && (d.ofn->Flags & OFN_OVERWRITEPROMPT) && resolved->exists) {
    std::string text = resolved->dosPath + " already exists.\nDo you want to replace it?";
    if (MessageBox(owner, text.c_str(), title, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return std::nullopt;
  }
  return resolved->dosPath;
}

// Hands the accepted path to the caller's structure; FALSE when the buffer is too small.
BOOL finish(FileDialog& d) {
  OPENFILENAME* ofn = d.ofn;
  const std::string& path = d.chosen;
  if (!ofn->lpstrFile || ofn->nMaxFile < path.size() + 1) {
    if (ofn->lpstrFile && ofn->nMaxFile >= 2) {  // the size needed, as the old dialogs reported it
      ofn->lpstrFile[0] = char((path.size() + 1) & 0xFF);
      ofn->lpstrFile[1] = char((path.size() + 1) >> 8);
    }
    commdlg::internal::setError(FNERR_BUFFERTOOSMALL);
    return FALSE;
  }
  std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
  size_t nameAt = path.find_last_of('\\') + 1;
  ofn->nFileOffset = UINT(nameAt);
  size_t dot = path.find('.', nameAt);
  ofn->nFileExtension = dot == std::string::npos ? 0 : UINT(dot + 1);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    std::string name = path.substr(nameAt);
    size_t n = std::min<size_t>(name.size(), ofn->nMaxFileTitle - 1);
    std::memcpy(ofn->lpstrFileTitle, name.data(), n);
    ofn->lpstrFileTitle[n] = 0;
  }
  if (!(ofn->Flags & OFN_NOCHANGEDIR)) {
    std::string directory = path.substr(0, nameAt > 3 ? nameAt - 1 : nameAt);
    dos::selectDrive(directory[0] - 'A');
    (void)dos::changeDirectory(directory);
  }
  commdlg::internal::setError(0);
  return TRUE;
}

// ---- the dialog ----------------------------------------------------------------------

void fillLists(HWND dlg, FileDialog& d) {
  SetDlgItemText(dlg, ID_FILE_DIR, lower(d.directory).c_str());
  SendDlgItemMessage(dlg, ID_FILE_DIRS, LB_RESETCONTENT, 0, 0);
  SendDlgItemMessage(dlg, ID_FILE_LIST, LB_RESETCONTENT, 0, 0);
  if (d.directory.size() > 3) SendDlgItemMessage(dlg, ID_FILE_DIRS, LB_ADDSTRING, 0, LPARAM(".."));
  for (auto e = dos::findFirst(join(d.directory, "*.*"), 0x10); e; e = dos::findNext())
    if ((e->attributes & 0x10) && e->name != "." && e->name != "..")
      SendDlgItemMessage(dlg, ID_FILE_DIRS, LB_ADDSTRING, 0, LPARAM(lower(e->name).c_str()));
  std::string patterns = d.pattern;
  for (size_t start = 0; start <= patterns.size();) {
    size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    std::string one = patterns.substr(start, end - start);
    start = end + 1;
    if (one.empty()) continue;
    for (auto e = dos::findFirst(join(d.directory, one), 0x01); e; e = dos::findNext()) {
      std::string name = lower(e->name);
      if (SendDlgItemMessage(dlg, ID_FILE_LIST, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name.c_str())) < 0)
        SendDlgItemMessage(dlg, ID_FILE_LIST, LB_ADDSTRING, 0, LPARAM(name.c_str()));
    }
  }
}

void fillDrives(HWND dlg, const FileDialog& d) {
  SendDlgItemMessage(dlg, ID_FILE_DRIVES, CB_RESETCONTENT, 0, 0);
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!dos::isDriveMapped(letter)) continue;
    std::string text = std::string(1, char(letter + 32)) + ":";
    if (auto info = dos::driveInfo(letter); info && !info->label.empty())
      text += " [" + lower(info->label) + "]";
    auto index = SendDlgItemMessage(dlg, ID_FILE_DRIVES, CB_ADDSTRING, 0, LPARAM(text.c_str()));
    SendDlgItemMessage(dlg, ID_FILE_DRIVES, CB_SETITEMDATA, WPARAM(index), LPARAM(letter));
    if (letter == d.directory[0]) SendDlgItemMessage(dlg, ID_FILE_DRIVES, CB_SETCURSEL, WPARAM(index), 0);
  }
}

std::string itemText(HWND dlg, int id, UINT getText) {
  auto index = SendDlgItemMessage(dlg, id, id == ID_FILE_TYPES ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
  if (index < 0) return "";
  char text[128] = {};
  SendDlgItemMessage(dlg, id, getText, WPARAM(index), LPARAM(text));
  return text;
}

// Enter or OK with the edit's text: a pattern filters, a directory is entered, a name is
// checked and, when accepted, ends the dialog.
void commit(HWND dlg, FileDialog& d) {
  char buffer[dos::kMaxPath + 1] = {};
  GetDlgItemText(dlg, ID_FILE_NAME, buffer, sizeof buffer);
  std::string text = buffer;
  if (text.empty()) return;
  if (hasWildcard(text)) {
    std::string name = fileNameOf(text);
    if (name.size() < text.size()) {
      auto dir = dos::resolvePath(text.substr(0, text.size() - name.size()));
      if (dir && dir->isDirectory) d.directory = dir->dosPath;
    }
    d.pattern = name;
    SetDlgItemText(dlg, ID_FILE_NAME, lower(name).c_str());
    fillLists(dlg, d);
    return;
  }
  auto resolved = dos::resolvePath(isAbsolute(text) ? text : join(d.directory, text));
  if (resolved && resolved->exists && resolved->isDirectory) {
    d.directory = resolved->dosPath;
    SetDlgItemText(dlg, ID_FILE_NAME, lower(d.pattern).c_str());
    fillLists(dlg, d);
    return;
  }
  if (auto path = acceptName(d, dlg, text)) {
    d.chosen = *path;
    EndDialog(dlg, 1);
  }
}

BOOL fileDialogProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    commdlg::internal::keepState(dlg, lParam);
    auto* d = reinterpret_cast<FileDialog*>(lParam);
    const char* title = d->ofn->lpstrTitle ? d->ofn->lpstrTitle : d->save ? "Save As" : "Open";
    SetWindowText(dlg, title);
    if (d->ofn->Flags & OFN_HIDEREADONLY) ShowWindow(GetDlgItem(dlg, ID_FILE_READONLY), SW_HIDE);
    for (const auto& [description, pattern] : d->filters)
      SendDlgItemMessage(dlg, ID_FILE_TYPES, CB_ADDSTRING, 0, LPARAM(description.c_str()));
    if (!d->filters.empty())
      SendDlgItemMessage(dlg, ID_FILE_TYPES, CB_SETCURSEL,
                         WPARAM(d->ofn->nFilterIndex ? d->ofn->nFilterIndex - 1 : 0), 0);
    fillDrives(dlg, *d);
    std::string initial = d->ofn->lpstrFile && *d->ofn->lpstrFile ? d->ofn->lpstrFile : d->pattern;
    SetDlgItemText(dlg, ID_FILE_NAME, lower(initial).c_str());
    fillLists(dlg, *d);
    return TRUE;
  }
  auto* d = commdlg::internal::stateOf<FileDialog>(dlg);
  if (!d) return FALSE;
  if (msg == WM_DESTROY) {
    RemoveProp(dlg, "CommdlgState");
    return FALSE;
  }
  if (msg != WM_COMMAND) return FALSE;
  int id = LOWORD(wParam);
  WORD code = HIWORD(lParam);
  switch (id) {
    case IDOK:
      commit(dlg, *d);
      return TRUE;
    case IDCANCEL:
      EndDialog(dlg, 0);
      return TRUE;
    case ID_FILE_LIST:
      if (code == LBN_SELCHANGE || code == LBN_DBLCLK)
        SetDlgItemText(dlg, ID_FILE_NAME, itemText(dlg, ID_FILE_LIST, LB_GETTEXT).c_str());
      if (code == LBN_DBLCLK) commit(dlg, *d);
      return TRUE;
    case ID_FILE_DIRS:
      if (code == LBN_DBLCLK) {
        std::string name = itemText(dlg, ID_FILE_DIRS, LB_GETTEXT);
        if (name == "..") {
          size_t slash = d->directory.find_last_of('\\');
          d->directory = slash <= 2 ? d->directory.substr(0, 3) : d->directory.substr(0, slash);
        } else if (!name.empty()) {
          d->directory = upper(join(d->directory, name));
        }
        fillLists(dlg, *d);
      }
      return TRUE;
    case ID_FILE_TYPES:
      if (code == CBN_SELCHANGE) {
        auto index = SendDlgItemMessage(dlg, ID_FILE_TYPES, CB_GETCURSEL, 0, 0);
        if (index >= 0 && size_t(index) < d->filters.size()) {
          d->pattern = d->filters[size_t(index)].second;
          d->ofn->nFilterIndex = DWORD(index + 1);
          SetDlgItemText(dlg, ID_FILE_NAME, lower(d->pattern).c_str());
          fillLists(dlg, *d);
        }
      }
      return TRUE;
    case ID_FILE_DRIVES:
      if (code == CBN_SELCHANGE) {
        auto index = SendDlgItemMessage(dlg, ID_FILE_DRIVES, CB_GETCURSEL, 0, 0);
        char letter = char(SendDlgItemMessage(dlg, ID_FILE_DRIVES, CB_GETITEMDATA, WPARAM(index), 0));
        if (letter >= 'A' && letter <= 'Z') {
          d->directory = currentDirectoryOf(letter - 'A');
          fillLists(dlg, *d);
        }
      }
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL runFileDialog(OPENFILENAME* ofn, bool save) {
  if (!ofn || ofn->lStructSize < sizeof(OPENFILENAME)) {
    commdlg::internal::setError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  FileDialog d;
  d.ofn = ofn;
  d.save = save;
  d.filters = parseFilters(ofn->lpstrFilter);
  d.directory = currentDirectoryOf(dos::currentDrive());
  if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
    auto dir = dos::resolvePath(ofn->lpstrInitialDir);
    if (dir && dir->exists && dir->isDirectory) d.directory = dir->dosPath;
  }
  size_t filterIndex = ofn->nFilterIndex ? ofn->nFilterIndex - 1 : 0;
  d.pattern = filterIndex < d.filters.size() ? d.filters[filterIndex].second : "*.*";

  if (const auto& answer = commdlg::internal::answerers().openFile) {
    commdlg::OpenFileRequest request;
    request.save = save;
    request.title = ofn->lpstrTitle ? ofn->lpstrTitle : save ? "Save As" : "Open";
    request.initialDirectory = d.directory;
    request.file = ofn->lpstrFile ? ofn->lpstrFile : "";
    request.filters = d.filters;
    request.filterIndex = int(filterIndex + 1);
    request.flags = ofn->Flags;
    for (int attempt = 0; attempt < kMaxAnswers; ++attempt) {
      std::optional<std::string> name = answer(request);
      if (!name) break;
      if (auto path = acceptName(d, ofn->hwndOwner, *name)) {
        d.chosen = *path;
        return finish(d);
      }
    }
    commdlg::internal::setError(0);
    return FALSE;
  }
  int result = commdlg::internal::runDialog("COMMDLG_FILE", ofn->hwndOwner, fileDialogProc, &d);
  if (result < 0) {
    commdlg::internal::setError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if (result == 0) {
    commdlg::internal::setError(0);
    return FALSE;
  }
  return finish(d);
}

}  // namespace

namespace w16 {

BOOL GetOpenFileName(OPENFILENAME* ofn) {
  return runFileDialog(ofn, false);
}

BOOL GetSaveFileName(OPENFILENAME* ofn) {
  return runFileDialog(ofn, true);
}

}  // namespace w16
