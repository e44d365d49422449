#include "PickKeyword.h"

#include <cctype>

#include "acedads.h"

char AskPickKeyword(const char* keywords, const char* prompt) {
  acedInitGet(0, keywords);
  char word[64] = "";
  const int rc = acedGetKword(prompt, word);
  if (rc == RTNONE) return 'A';
  if (rc != RTNORM || word[0] == 0) return 0;
  return (char)toupper((unsigned char)word[0]);
}
