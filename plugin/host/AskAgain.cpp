#include "AskAgain.h"

#include "acedads.h"
#include "kdhostext.h"

void AskAgain(const char* line) {
  if (line != nullptr) acutPrintf("\n%s", line);
  kdhostAnswerRefused();
}
