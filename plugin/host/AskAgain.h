// A prompt of the plug-in that refuses the answer just given and asks again.
#pragma once

#include "adsdef.h"

// Tells the line (on a line of its own; nothing for null) and counts the
// answer as refused with the host, as the host counts those its own prompts
// refuse: a script whose answer is asked again ends with the refused lines'
// status. Call it at every point that asks again.
void AskAgain(const char* line = nullptr);

// A pick that took nothing its prompt asks for: told, and counted as
// refused as AskAgain counts it.
void AskPickAgain();

// Whether the host's pick (acedEntSel) answered rc for a pick of nothing
// (RTERROR with ERRNO 7; Enter gives ERRNO 52).
bool PickedNothing(int rc);

class CKDEntsel;

// The picker's pick with its prompt and filters, asked again until it ends:
// 1 an entity its filters take, 2 a keyword, 0 input ended (Enter, Esc). A
// pick of what its filters refuse is told and asked again, and so is a pick
// of nothing, unless the prompt offers an empty pick to end (emptyEnds:
// "空选退出"), which answers -1.
int PickAskingAgain(CKDEntsel& pick, bool emptyEnds = false);
// The same with the prompt and filters given (as CKDEntsel::KDEntsel takes them).
int PickAskingAgain(CKDEntsel& pick, const char* prompt, const char* types = "*",
                    const char* layers = "*", const char* app = "", const char* keywords = "");

// The host's pick (acedEntSel) asked again after a pick of nothing (told):
// RTNORM, RTKWORD, or what ended it (RTERROR for Enter, RTCAN). The input
// flags and keywords are set for every asking.
int EntSelAskingAgain(const char* prompt, ads_name ent, ads_point pt, int flags = 0,
                      const char* keywords = nullptr);
