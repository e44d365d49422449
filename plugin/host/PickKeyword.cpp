/*
 * Puts a keyword question or a selection to the user and reduces the host's result codes to a
 * letter or a yes or no.
 */
#include "PickKeyword.h"

#include <cctype>

#include "acedads.h"
#include "acutads.h"
#include "razod60.h"

char AskPickKeyword(const char* keywords, const char* prompt) {
  acedInitGet(0, keywords);
  char word[64] = "";
  const int rc = acedGetKword(prompt, word);
  if (rc == RTNONE) return 'A';
  if (rc != RTNORM || word[0] == 0) return 0;
  return (char)toupper((unsigned char)word[0]);
}

bool PickIds(const char* prompt, resbuf* filter, AcDbObjectIdArray& ids) {
  ArxDbgSelSet set;
  const ArxDbgSelSet::SelSetStatus status = set.userSelect(prompt, nullptr, filter);
  // Freed before the status is looked at, so every return path releases it.
  acutRelRb(filter);
  ids.setLogicalLength(0);
  if (status == ArxDbgSelSet::kCanceled || status == ArxDbgSelSet::kRejected) return false;
  // Any other status returns true with ids empty.
  if (status == ArxDbgSelSet::kSelected) set.asArray(ids);
  return true;
}
