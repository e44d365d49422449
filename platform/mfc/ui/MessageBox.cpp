// Message boxes: printed, answered from the script.
#include "WndImpl.h"

#include "headless.h"

#include <cstdlib>

namespace {

struct Button {
  int id;
  const char* name;
};
const Button kNames[] = {{IDOK, "OK"},       {IDCANCEL, "Cancel"}, {IDABORT, "Abort"}, {IDRETRY, "Retry"},
                         {IDIGNORE, "Ignore"}, {IDYES, "Yes"},       {IDNO, "No"}};

const char* NameOf(int id) {
  for (auto& b : kNames)
    if (b.id == id) return b.name;
  return "?";
}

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

int ParseAnswer(const std::string& s) {
  std::string l = kdui::Lower(s);
  while (!l.empty() && (l.back() == ' ' || l.back() == '\r')) l.pop_back();
  for (auto& b : kNames)
    if (l == kdui::Lower(b.name) || l == "id" + kdui::Lower(b.name)) return b.id;
  char* end = nullptr;
  long v = strtol(l.c_str(), &end, 10);
  if (end && *end == 0 && !l.empty()) return (int)v;
  return 0;
}

}  // namespace

int MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  std::vector<int> buttons = ButtonsOf(type);
  size_t def = (type & MB_DEFMASK) >> 8;
  if (def >= buttons.size()) def = 0;
  int answer = buttons[def];
  std::string given;
  std::string note;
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
  if (out.empty() || out.back() != '\n') out += "\n";
  out += "buttons:";
  for (int b : buttons) {
    out += " ";
    out += NameOf(b);
  }
  out += " -> ";
  out += NameOf(answer);
  out += note;
  headless::OutLine(out);
  return answer;
}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT nIDHelp) {
  return AfxGetApp()->DoMessageBox(lpszText, nType, nIDHelp);
}
int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString s;
  s.LoadString(nIDPrompt);
  return AfxMessageBox(s, nType, nIDHelp == (UINT)-1 ? nIDPrompt : nIDHelp);
}
