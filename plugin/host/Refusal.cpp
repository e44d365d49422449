#include "Refusal.h"
#include "Failure.h"

#include "acedads.h"
#include "kdhostext.h"

namespace {

// A text on a line of its own: a line break it starts with is that line's.
void PrintLine(const char* text) {
  if (text == nullptr) return;
  if (text[0] == '\n') ++text;
  acutPrintf("\n%s", text);
}

}  // namespace

void TellRefusal(const char* text) {
  kdhostAnswerRefused();
  PrintLine(text);
}

void TellRefusal(const char* text, const RefusalBox& box) {
  kdhostAnswerRefused();
  if (box.caption != nullptr) ::MessageBox(NULL, text, box.caption, box.type);
  else AfxMessageBox(text, box.type);
}

void TellNothingSelected(bool cancelled, const char* text) {
  if (cancelled)
    PrintLine(text);
  else
    TellRefusal(text);
}

void TellFailure(const char* text) {
  if (text == nullptr) return;
  kdhostFailureTold(text);
  acutPrintf("%s", text);
}
