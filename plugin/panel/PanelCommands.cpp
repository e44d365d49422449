/*
 * Turns a command id from the panel into a command typed for the host. FindPanelCommand looks the
 * id up in a fixed table, and RunPanelCommand follows the entry's action letter, which decides
 * what happens to the panel and which checks come before the typing. For actions that may hide the
 * panel, a PanelBackAtIdle object spans the whole act and arranges the panel's return.
 */
#include "PanelCommands.h"

#include <optional>

#include "Refusal.h"

#include "MainDialog.h"
#include "PanelBackAtIdle.h"

#include "ModuleResources.h"
#include "razod60.h"

namespace {

const char kSunriseMessage[] = "开始时间小于当地的日出时间,请重新设置开始时间!";

// Ids have to stay unique, since the lookup stops at the first match. Commands may repeat: 32911
// and 32924 both type TamberCone, and a change to one such entry does not reach the other.
const PanelCommand kCommands[] = {
    // 参数
    {32831, 'H', "bfx"},
    {32908, 'T', "SetMPointDis"},
    {32838, 'T', "jzg"},
    {32932, 'T', "kdNameJzw"},
    {32836, 'T', "bzch"},
    {32904, 'T', "WINDEFINE"},
    {32935, 'T', "kdEditWin"},
    // 分析
    {32933, 'T', "Zdfx"},
    {32839, 'S', "yyfx"},
    {32917, 'T', "kdMSR"},
    {382, 'T', "SubtractShadow"},
    {32840, 'T', "spfx"},
    {32843, 'C', "chfx"},
    {32841, 'T', "mlfx"},
    {32842, 'T', "mpfx"},
    {32893, 'T', "lmareapt"},
    {32886, 'T', "LOCMAPLINE"},
    {32887, 'T', "PARTMAPLINE"},
    {32844, 'T', "newtimeline"},
    {32873, 'T', "dsx"},
    {32868, 'T', "lmdsx"},
    {32928, 'T', "kdWinCompare"},
    {32898, 'T', "TAMBERCMDPTCOMPARE"},
    {32897, 'T', "TAMBERCMDLINECOMPARE"},
    {32846, 'T', "jzwwzfx"},
    {32845, 'T', "jzwgdfx"},
    {32914, 'T', "calvolume"},
    {32872, 'C', "ShadeLine"},
    {32907, 'E', "kdemluator"},
    {32911, 'T', "TamberCone"},
    // 工具
    {32832, 'T', "ysb"},
    {32905, 'T', "STARTFONT"},
    {32847, 'H', "spbz"},
    {32869, 'T', "DimMapLine"},
    {32906, 'T', "mlfxn"},
    {32884, 'T', "ABNROOFDIM"},
    {32835, 'T', "bzjzwg"},
    {32896, 'T', "kdDimJzw"},
    {32849, 'H', "psshow"},
    {32850, 'H', "ssshow"},
    {32851, 'H', "pmshow"},
    {32852, 'H', "smshow"},
    {32858, 'H', "reshow"},
    {32855, 'H', "startclear"},
    {32909, 'T', "kdClear"},
    {32865, 'T', "tcgl"},
    {32854, 'H', "tk"},
    {32877, 'T', "fstk"},
    {32876, 'T', "flbj"},
    {32903, 'T', "CHANGETEXTHIGH"},
    {32853, 'U', "kd3dnk"},
    {32927, 'T', "lmzk"},
    {32910, 'T', "MODIALLWDHIGH"},
    {32848, 'P', "hrzb"},
    {32890, 'T', "InsertColor"},
    {32889, 'T', "InsertMemo"},
    {32867, 'T', "tamberreport"},
    {32891, 'T', "DISPHISTORY"},
    // Toolbar buttons of their own.
    {32924, 'T', "TamberCone"},
    {32921, 'E', "kdemluator"},
    // Drop-down items.
    {32936, 'T', "kdMSR"},
    {32929, 'T', "SubtractShadow"},
    {32923, 'T', "mpfx"},
    {32938, 'T', "jzwwzfx"},
    {32939, 'T', "calvolume"},
    {32945, 'T', "kdClear"},
    {32919, 'T', "PARTMAPLINE"},
    {32920, 'T', "dsx"},
    {32942, 'T', "kdWinCompare"},
    {32943, 'T', "TAMBERCMDPTCOMPARE"},
    // Roof submenu.
    {106, 'H', "drawroofrelative"},
    {107, 'H', "defroofrelative"},
    {112, 'H', "drawwall"},
    {104, 'H', "DrawSimpleRoof"},
    {105, 'H', "DefSimpleRoof"},
    // Reached only when the id comes to the panel otherwise.
    {32834, 'T', "xgjzwg"},
    {32837, 'M', "wdg"},
    {32871, 'C', "Overshadow"},
    {32878, 'T', "OVSDCOM"},
    {32881, 'T', "REGIONTOHATCH"},
    {32882, 'T', "DIVMAPLINE"},
    {32883, 'T', "DYNAMIC"},
    {32912, 'T', "spml"},
    {32922, 'T', "calvolume"},
    {108, 'H', "drawwallrelative"},
    {110, 'H', "drawroof"},
    {111, 'H', "defroof"},
    {109, 'T', "ModiWDPtHigh"},
};

// Adds the newline that the table leaves out, so "spfx" goes out as "spfx\n" and is entered at
// once.
void Type(const char* command) { SendMsgToAutoCAD(CString(command) + "\n"); }

}  // namespace

const PanelCommand* FindPanelCommand(UINT id) {
  for (const PanelCommand& c : kCommands)
    if (c.id == id) return &c;
  // An unknown id is not an error: RunPanelCommand returns without doing anything.
  return nullptr;
}

const PanelCommand* PanelCommands(int* count) {
  *count = (int)(sizeof kCommands / sizeof kCommands[0]);
  return kCommands;
}

void Ctamberdlg::RunPanelCommand(UINT id) {
  const PanelCommand* c = FindPanelCommand(id);
  if (c == nullptr) return;
  // The items that hide the panel for what they type get it back at its end.
  std::optional<PanelBackAtIdle> back;
  // The object has to exist before the switch, because its constructor notes whether the panel is
  // visible and its destructor compares at return. For id 32850 the panel is visible here and
  // hidden by case 'H', so the destructor asks for the idle call. A refused 'S' that leaves the
  // panel visible asks for nothing.
  if (c->action == 'H' || c->action == 'M' || c->action == 'C' || c->action == 'S') back.emplace();
  switch (c->action) {
    case 'H': {
      ResourceScope resources;
      ShowWindow(SW_HIDE);
      m_bMouseInside = 0;
      Type(c->command);
      break;
    }
    case 'M': {
      ResourceScope resources;
      ShowWindow(SW_MINIMIZE);
      m_bMouseInside = 0;
      Type(c->command);
      break;
    }
    case 'P': {
      ResourceScope resources;
      Type(c->command);
      break;
    }
    case 'C':
      // This path does not go through Type, so the newline is added here.
      CheckAndSend(CString(c->command) + "\n");
      break;
    case 'S':
      if (StartBeforeSunrise()) {
        TellRefusal(kSunriseMessage, {});
        return;
      }
      CheckAndSend(CString(c->command) + "\n");
      break;
    case 'E':
      // Both cancels go out before the sunrise check, so a refused start has already made them.
      CancelCommandLine();
      CancelCommandLine();
      if (StartBeforeSunrise()) {
        TellRefusal(kSunriseMessage, {});
        return;
      }
      Type(c->command);
      break;
    case 'U':
      // DWGUNIT is set before the command is typed, so that the command finds the panel's current
      // unit scale.
      PutSym("DWGUNIT", m_nUnitScale);
      Type(c->command);
      break;
    // 'T' has no case of its own and lands here, as would any letter the switch does not list.
    default:
      Type(c->command);
      break;
  }
}
