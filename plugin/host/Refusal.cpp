#include "Refusal.h"

#include "acedads.h"
#include "kdhostext.h"

void TellRefusal(const char* text) {
  kdhostAnswerRefused();
  if (text != nullptr) acutPrintf("\n%s", text);
}

void TellRefusal(const char* text, const RefusalBox& box) {
  kdhostAnswerRefused();
  if (box.caption != nullptr) ::MessageBox(NULL, text, box.caption, box.type);
  else AfxMessageBox(text, box.type);
}
