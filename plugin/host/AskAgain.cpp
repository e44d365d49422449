/*
 * Wraps the plug-in's pick and the host's pick in loops that tell a refused answer and ask again.
 * Every refusal passes through AskAgain, and so through TellRefusal.
 */
#include "AskAgain.h"

#include "Refusal.h"
#include "acedads.h"
#include "adscodes.h"
#include "razod60.h"

void AskAgain(const char* line) { TellRefusal(line); }

bool PickedNothing(int rc) { return rc == RTERROR && GetSysVar("ERRNO") == 7; }

void AskPickAgain() { AskAgain("未选中指定实体，请重选!"); }

int PickAskingAgain(CKDEntsel& pick, bool emptyEnds) {
  for (;;) {
    const int rc = pick.KDEntsel();
    // -1 stands for a refused entity as well as an empty pick; m_bMissed tells them apart.
    if (rc != -1 || (emptyEnds && pick.m_bMissed)) return rc;
    AskPickAgain();
  }
}

int PickAskingAgain(CKDEntsel& pick, const char* prompt, const char* types, const char* layers,
                    const char* app, const char* keywords) {
  pick.m_strPrompt = prompt;
  pick.m_strType = types;
  pick.m_strLayer = layers;
  pick.m_strApp = app;
  pick.m_strKeyword = keywords;
  return PickAskingAgain(pick);
}

int EntSelAskingAgain(const char* prompt, ads_name ent, ads_point pt, int flags, const char* keywords) {
  for (;;) {
    // acedInitGet holds only for the next input call, so it is repeated on each pass.
    if (flags != 0 || keywords != nullptr) acedInitGet(flags, keywords);
    const int rc = acedEntSel(prompt, ent, pt);
    if (!PickedNothing(rc)) return rc;
    AskPickAgain();
  }
}
