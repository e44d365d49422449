// Message boxes: printed, answered from the script.
#include "WndImpl.h"

#include "headless.h"

#include <cstdlib>

namespace {

// The buttons as the system's Chinese Windows labels them, and their script names.
struct Button {
  int id;
  const char* name;
  const char* label;
  const char* shortLabel;
};
const Button kNames[] = {{IDOK, "OK", "确定", "确定"},          {IDCANCEL, "Cancel", "取消", "取消"},
                         {IDABORT, "Abort", "终止(A)", "终止"},   {IDRETRY, "Retry", "重试(R)", "重试"},
                         {IDIGNORE, "Ignore", "忽略(I)", "忽略"}, {IDYES, "Yes", "是(Y)", "是"},
                         {IDNO, "No", "否(N)", "否"}};

// Ids that come from ButtonsOf are all in the table, so "?" only guards against an id added there
// and not here.
const char* LabelOf(int id) {
  for (auto& b : kNames)
    if (b.id == id) return b.label;
  return "?";
}

// The order matters: MessageBox uses the default-button bits as an index into this list. MB_OK and
// unlisted types get a lone OK.
std::vector<int> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
  }
  return {IDOK};
}

// Returns 0 when nothing matches; no button has that id, so the caller takes it as a wrong answer.
int ParseAnswer(const std::string& s) {
  std::string l = kdui::Lower(s);
  while (!l.empty() && (l.back() == ' ' || l.back() == '\r')) l.pop_back();
  for (auto& b : kNames)
    if (l == kdui::Lower(b.name) || l == "id" + kdui::Lower(b.name) || l == b.label || l == b.shortLabel) return b.id;
  // A bare button id works too: "6" is IDYES. The number must fill the whole string, so "6x" gives
  // 0.
  char* end = nullptr;
  long v = strtol(l.c_str(), &end, 10);
  if (end && *end == 0 && !l.empty()) return (int)v;
  return 0;
}

// DoDlg compares this count before and after a closing action to notice that the window told
// something and stayed open.
int g_tellingBoxes = 0;

}  // namespace

int kdui::TellingBoxesShown() { return g_tellingBoxes; }

int MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  std::vector<int> buttons = ButtonsOf(type);
  // A single button leaves nothing to choose, so the box only tells.
  if (buttons.size() == 1) ++g_tellingBoxes;
  // MB_DEFBUTTON2 is 0x100, which shifts down to index 1: with MB_YESNO the default is then IDNO.
  size_t def = (type & MB_DEFMASK) >> 8;
  // MB_DEFBUTTON3 on a two-button box gives index 2, past the end, so the first button is used.
  if (def >= buttons.size()) def = 0;
  int answer = buttons[def];
  std::string given;
  std::string note;
  // Without a scripted answer the default stands. An answer naming a button this box lacks also
  // keeps the default, and the note says so in the output.
  if (headless::TakeAnswer(headless::Answer::MessageBox, given)) {
    int a = ParseAnswer(given);
    bool ok = false;
    for (int b : buttons) ok = ok || b == a;
    if (ok)
      answer = a;
    else
      note = " (answer \"" + given + "\" is not a button of this box)";
  }
  std::string out = "[";
  out += caption ? caption : "Error";
  out += "] ";
  out += text ? text : "";
  if (out.back() != '\n') out += "\n";
  for (int b : buttons) {
    out += "[";
    out += LabelOf(b);
    out += "] ";
  }
  out += "-> ";
  out += LabelOf(answer);
  out += note;
  headless::OutLine(out);
  if ((type & MB_ICONMASK) == MB_ICONHAND) {
    std::string box = std::string("[") + (caption ? caption : "Error") + "] " + (text ? text : "");
    headless::NoteFailureBox(box);
  }
  return answer;
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT nIDHelp) {
  return AfxGetApp()->DoMessageBox(lpszText, nType, nIDHelp);
}
int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString s;
  s.LoadString(nIDPrompt);
  // A help id of -1 means none was given, so the prompt's own id serves.
  return AfxMessageBox(s, nType, nIDHelp == (UINT)-1 ? nIDPrompt : nIDHelp);
}

namespace {
// Exceptions report their errors in the application's message box; without an
// icon of the caller's, with the error icon (a failure box).
int ReportBox(LPCSTR text, UINT type) {
  // MB_ICONSTOP has the same value as MB_ICONHAND, the icon MessageBox tests for when noting a
  // failure.
  if ((type & MB_ICONMASK) == 0) type |= MB_ICONSTOP;
  return AfxMessageBox(text, type);
}
// The comma expression makes the registration run as part of this variable's initialization; the
// value itself carries nothing.
const bool g_errorReportBox = (AfxSetErrorReportBox(ReportBox), true);
}  // namespace
