#include "AskAgain.h"

#include "Refusal.h"

void AskAgain(const char* line) { TellRefusal(line); }
