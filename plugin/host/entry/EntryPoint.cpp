/*
 * Answers the host's messages through acrxEntryPoint for as long as the plug-in is loaded. Loading
 * registers the command table, the document reactor, the feature bodies and a reserve of memory
 * for quitting. Each drawing loaded gets the Lisp functions, and their calls come back as a code
 * that picks a table row. Pre-quit enters the reserve; quit and unload both run UnloadApp, which
 * takes the plug-in down in a set order. Because both can arrive, shared flags and pointers keep a
 * second pass from storing or deleting twice.
 */
#include "EntryPoint.h"

#include <dlfcn.h>
#include <kdfiles.h>
#include <kdroom.h>

#include <new>
#include <optional>

#include "acdocman.h"
#include "acedads.h"
#include "rxregsvc.h"

#include "AnalysesEntries.h"
#include "ComparisonEntries.h"
#include "DocEvents.h"
#include "DocReactor.h"
#include "DrawingCleanup.h"
#include "DrawingFrame.h"
#include "HostMenu.h"
#include "InferenceEntries.h"
#include "IsochroneEntries.h"
#include "LayerTools.h"
#include "LogEntries.h"
#include "MainDialog.h"
#include "ModelEntries.h"
#include "ModelessRegistry.h"
#include "ModuleResources.h"
#include "PanelBackAtIdle.h"
#include "PanelEntries.h"
#include "EnvelopeDlg.h"
#include "EnvelopeGLView.h"
#include "PlotFile.h"
#include "PlotRatioDlg.h"
#include "PositionInferenceDlg.h"
#include "ToolHooks.h"
#include "kdfirstfailure.h"
#include "ParameterChecks.h"
#include "PresentationEntries.h"
#include "ReportWord.h"
#include "SingleIsochrone.h"
#include "TextTools.h"
#include "UnitsAndPaths.h"
#include "WindowEntries.h"
#include "WorkFiles.h"

namespace {
// Transparent commands may start while another command runs; the pick-set flag lets a command use
// objects selected beforehand.
const int kPick = ACRX_CMD_TRANSPARENT | ACRX_CMD_USEPICKSET;  // 3
const int kTransparent = ACRX_CMD_TRANSPARENT;                 // 1

// Library load and unload: attach the module's resources with the module's
// own handle (the base address of the loaded file).
struct ModuleAttachment {
  // Runs while the library is being loaded, because g_moduleAttachment is a namespace-scope
  // object, and so before the host sends its first message.
  ModuleAttachment() {
    Dl_info info = {};
    HINSTANCE module = nullptr;
    // Any address inside this library would do, as dladdr looks up the file that holds it. It
    // answers 0 when it finds none, and Attach then gets a null handle.
    if (dladdr(reinterpret_cast<void*>(&acrxEntryPoint), &info) != 0)
      module = static_cast<HINSTANCE>(info.dli_fbase);
    g_pModuleResources->Attach(module);
  }
  ~ModuleAttachment() {
    // The check keeps resources that are not attached at this point from being detached.
    if (g_pModuleResources->m_bAttached) g_pModuleResources->Detach();
  }
};
const ModuleAttachment g_moduleAttachment;

// Quit and unload both come: what the unload stores is stored once a load.
bool g_bStoreAtUnload = false;

// Room for the quit, secured at load: what the closing of the drawings and
// the unload store (the panel's and the windows' settings, the registry's
// values) is written whole and their windows close even when memory ran short
// before and stays short. Entered from the pre-quit message (or the unload)
// to the unload's end.
constexpr std::size_t kUnloadRoom = 4 << 20;
std::optional<kdroom::LibraryRoom> g_unloadRoom;
// Built from the address of the room in g_unloadRoom, so it is declared after it and has to be
// reset before it.
std::optional<kdroom::LibraryRoom::Inside> g_inUnloadRoom;

void EnterUnloadRoom() {
  // Called at pre-quit and again by UnloadApp: the second call must not enter anew, and when no
  // room was secured at load nothing happens.
  if (g_unloadRoom && !g_inUnloadRoom) g_inUnloadRoom.emplace(&*g_unloadRoom);
}
}  // namespace

// The same group name adds the commands and removes them all at once at unload.
const char* const kCommandGroup = "KDTAMBER";

// Each name serves as both global and local command name. kCommandCount has to match the rows: one
// too many does not compile, and a missing one would be zero-filled and registered with a null
// name. The last three rows start YYFX2 under further names.
const CommandRecord g_CommandTable[kCommandCount] = {
    {"RZ", kPick, RZ},
    {"TCGL", kPick, TCGL},
    {"LAYOFFSEL", kPick, LAYOFFSEL},
    {"LAYOFFSELOUT", kPick, LAYOFFSELOUT},
    {"LAYLOCKSEL", kPick, LAYLOCKSEL},
    {"LAYFSEL", kPick, LAYFSEL},
    {"LAYFSELOUT", kPick, LAYFSELOUT},
    {"LAYLOCKSELOUT", kPick, LAYLOCKSELOUT},
    {"XGJZWG", kPick, XGJZWG},
    {"BZJZWG", kPick, BZJZWG},
    {"DYJZWG", kPick, DYJZWG},
    {"YYFX", kPick, YYFX},
    {"LMDSX", kPick, LMDSX},
    {"TAMBERREPORT", kTransparent, TAMBERREPORT},
    {"TAMBERBASEDATA", kPick, TAMBERBASEDATA},
    {"WINDIM", kPick, WINDIM},
    {"CMDMAPLINE", kPick, CMDMAPLINE},
    {"LAYWINDOWBTNDEF", kPick, LAYWINDOWBTNDEF},
    {"LAYWINDOWBTNLAY", kPick, LAYWINDOWBTNLAY},
    {"DIMMAPLINE", kPick, DIMMAPLINE},
    {"SHADELINE", kPick, SHADELINE},
    {"WINANAVDRAW", kPick, WINANAVDRAW},
    {"REGIONTOHATCH", kPick, REGIONTOHATCH},
    {"DIVMAPLINE", kPick, DIVMAPLINE},
    {"DYNAMIC", kPick, DYNAMIC},
    {"ABNROOFDIM", kPick, ABNROOFDIM},
    {"LOCMAPLINE", kPick, LOCMAPLINE},
    {"PARTMAPLINE", kPick, PARTMAPLINE},
    {"NEWTIMELINE", kPick, NEWTIMELINE},
    {"INSERTCOLOR", kPick, INSERTCOLOR},
    {"INSERTMEMO", kPick, INSERTMEMO},
    {"DISPHISTORY", kPick, DISPHISTORY},
    {"LOGDLGFILLCHECKLIST", kPick, LOGDLGFILLCHECKLIST},
    {"LOGDLGANSWERCHECKLIST", kPick, LOGDLGANSWERCHECKLIST},
    {"LOGDLGINSERTPARA", kPick, LOGDLGINSERTPARA},
    {"LOGDLGDELITEM", kPick, LOGDLGDELITEM},
    {"SHOWOPERATEVIEW", kPick, SHOWOPERATEVIEW},
    {"SAVEWINDOWASSAYLOG", kPick, SAVEWINDOWASSAYLOG},
    {"LMAREAPT", kPick, LMAREAPT},
    {"BZJZWN", kPick, BZJZWN},
    {"TAMBERCMDLINECOMPARE", kPick, TAMBERCMDLINECOMPARE},
    {"DEFINEMLAYPARABUILD", kPick, DEFINEMLAYPARABUILD},
    {"TAMBERCMDLINECOMPAREANALYZE", kPick, TAMBERCMDLINECOMPAREANALYZE},
    {"MLSPDLGDRAWTABLE", kPick, MLSPDLGDRAWTABLE},
    {"INSERTCMPPT", kPick, INSERTCMPPT},
    {"TAMBERCMDPTCOMPAREANALYZE", kPick, TAMBERCMDPTCOMPAREANALYZE},
    {"TAMBERCMDPTCOMPARE", kPick, TAMBERCMDPTCOMPARE},
    {"MPTDLGDRAWTABLE", kPick, MPTDLGDRAWTABLE},
    {"CHANGETEXTHIGH", kPick, CHANGETEXTHIGH},
    {"DEFINEWIN", kPick, DEFINEWIN},
    {"WINDEFINE", kPick, WINDEFINE},
    {"STARTFONT", kPick, STARTFONT},
    {"CLEARSCR", kPick, CLEARSCR},
    {"STARTCLEAR", kPick, STARTCLEAR},
    {"SETMPOINTDIS", kPick, SETMPOINTDIS},
    {"MODIWDPTHIGH", kPick, MODIWDPTHIGH},
    {"MODIALLWDHIGH", kPick, MODIALLWDHIGH},
    {"YYFX2", kPick, YYFX2},
    {"LOCMAPLINE2", kPick, YYFX2},
    {"PARTMAPLINE2", kPick, YYFX2},
    {"NEWTIMELINE2", kPick, YYFX2},
};

// A row's place gives its function code, the first row having code 1. Rows may move only because
// defining, undefining and invoking all count from this table. kLispFunctionCount has to match the
// rows, since a missing one would leave a null name and function. Both numbers are 0 in every row,
// so none is handed to acedRegFunc and the calls arrive through kInvkSubrMsg.
const LispFunctionRecord g_LispFunctionTable[kLispFunctionCount] = {
    {"return_tamberdlg_jzwhigh", return_tamberdlg_jzwhigh, 0, 0},  // 1
    {"getpath", getpath, 0, 0},
    {"typtbpx", typtbpx, 0, 0},
    {"kdenthilight", kdenthilight, 0, 0},
    {"kdvisib", kdvisib, 0, 0},
    {"c:ads_dyjzwwdhigh", c_ads_dyjzwwdhigh, 0, 0},
    {"return_tamberdlg_northang", return_tamberdlg_northang, 0, 0},
    {"c:bfx", c_bfx, 0, 0},
    {"confirmtamberstart", confirmtamberstart, 0, 0},
    {"c:ysb", c_ysb, 0, 0},  // 10
    {"c:jzg", c_jzg, 0, 0},
    {"c:spfx", c_spfx, 0, 0},
    {"c:mpfx", c_mpfx, 0, 0},
    {"c:psshow", c_psshow, 0, 0},
    {"c:pmshow", c_pmshow, 0, 0},
    {"c:ssshow", c_ssshow, 0, 0},
    {"c:smshow", c_smshow, 0, 0},
    {"c:spbz", c_spbz, 0, 0},
    {"c:yylk", c_yylk, 0, 0},
    {"c:tk", c_tk, 0, 0},  // 20
    {"c:tmqc", c_tmqc, 0, 0},
    {"c:winfx", c_winfx, 0, 0},
    {"c:reshow", c_reshow, 0, 0},
    {"checktamberpara", checktamberpara, 0, 0},
    {"c:wdg", c_wdg, 0, 0},
    {"getunit", getunit, 0, 0},
    {"c:gjzg", c_gjzg, 0, 0},
    {"tambertest", tambertest, 0, 0},
    {"modientelv", modientelv, 0, 0},
    {"c:hrzb", c_hrzb, 0, 0},  // 30
    {"ptanalyse", ptanalyse, 0, 0},
    {"lineanalyse", lineanalyse, 0, 0},
    {"mapline", mapline, 0, 0},
    {"c:mlfx", c_mlfx, 0, 0},
    {"c:dsx", c_dsx, 0, 0},
    {"c:jzwgdfx", c_jzwgdfx, 0, 0},
    {"c:jzwwzfx", c_jzwwzfx, 0, 0},
    {"winanalyse", winanalyse, 0, 0},
    {"c:chfx", c_chfx, 0, 0},
    {"c:bzch", c_bzch, 0, 0},  // 40
    {"c:dywy", c_dywy, 0, 0},
    {"winmodi_drawtable", winmodi_drawtable, 0, 0},
    {"winmodi_selwin", winmodi_selwin, 0, 0},
    {"winmodi_modiwin", winmodi_modiwin, 0, 0},
    {"setmlayparasel", setmlayparasel, 0, 0},
    {"setmptparasel", setmptparasel, 0, 0},
    {"definebuildhigh", definebuildhigh, 0, 0},
    {"markselbuilds", markselbuilds, 0, 0},
    {"getstandtxthight", getstandtxthight, 0, 0},
    {"settextstyle", settextstyle, 0, 0},  // 50
    {"taketk", taketk, 0, 0},
    {"setlayeronoff", setlayeronoff, 0, 0},
    {"kdTamberMaketext", kdTamberMaketext, 0, 0},
    {"GetTamberSca", GetTamberSca, 0, 0},
    {"c:DeployWindow", c_DeployWindow, 0, 0},
    {"c:defroof", c_defroof, 0, 0},
    {"c:drawroof", c_drawroof, 0, 0},
    {"c:drawwall", c_drawwall, 0, 0},
    {"c:drawwallrelative", c_drawwallrelative, 0, 0},
    {"c:drawroofrelative", c_drawroofrelative, 0, 0},  // 60
    {"c:defroofrelative", c_defroofrelative, 0, 0},
    {"c:DrawSimpleRoof", c_DrawSimpleRoof, 0, 0},
    {"c:DefSimpleRoof", c_DefSimpleRoof, 0, 0},
    {"c:TamberCone", c_TamberCone, 0, 0},
    {"c:InsertMlPt", c_InsertMlPt, 0, 0},
    {"c:DefPlot", c_DefPlot, 0, 0},
    {"c:CalVolume", c_CalVolume, 0, 0},
    {"c:kdMSR", c_kdMSR, 0, 0},
    {"c:TamberWinZoom", c_TamberWinZoom, 0, 0},
    {"c:kdDim", c_kdDim, 0, 0},  // 70
    {"c:kdClear", c_kdClear, 0, 0},
    {"c:DrawGeneText", c_DrawGeneText, 0, 0},
    {"c:DrawPlot", c_DrawPlot, 0, 0},
    {"c:DrawGeneTable", c_DrawGeneTable, 0, 0},
    {"c:lmzk", c_lmzk, 0, 0},
    {"c:kdDrawVolTable", c_kdDrawVolTable, 0, 0},
    {"c:kdWinCompare", c_kdWinCompare, 0, 0},
    {"c:kdSelEnt", c_kdSelEnt, 0, 0},
    {"c:WincompareTable", c_WincompareTable, 0, 0},
    {"c:kdDelAllLogItem", c_kdDelAllLogItem, 0, 0},  // 80
    {"c:kdGeneSelEnt", c_kdGeneSelEnt, 0, 0},
    {"c:kdDrawDgx", c_kdDrawDgx, 0, 0},
    {"c:kdDrawDgy", c_kdDrawDgy, 0, 0},
    {"c:kdgdtl", c_kdgdtl, 0, 0},
    {"c:wztsSelect", c_wztsSelect, 0, 0},
    {"c:wztsOutput", c_wztsOutput, 0, 0},
    {"gdtsBldgH", gdtsBldgH, 0, 0},
    {"gdtsSelEnt", gdtsSelEnt, 0, 0},
    {"logHeightAssay", logHeightAssay, 0, 0},
    {"save_wzts_log", save_wzts_log, 0, 0},  // 90
    {"c:insert_tk", c_insert_tk, 0, 0},
    {"c:kdEmluator", c_kdEmluator, 0, 0},
    {"c:kdNameJzw", c_kdNameJzw, 0, 0},
    {"c:kdDimJzw", c_kdDimJzw, 0, 0},
    {"c:kdDimJzw", c_kdDimJzw, 0, 0},  // 95: redefines 94; calls arrive with 95
    {"c:SubtractShadow", c_SubtractShadow, 0, 0},
    {"c:Zdfx", c_Zdfx, 0, 0},
    {"c:ZdfxSelBldg", c_ZdfxSelBldg, 0, 0},
    {"c:ZdfxDynamicAnaSel", c_ZdfxDynamicAnaSel, 0, 0},
    {"c:ZdfxDrawtable", c_ZdfxDrawtable, 0, 0},  // 100
    {"c:kdEditWin", c_kdEditWin, 0, 0},
    {"c:kdEditWinDlg_SelWin", c_kdEditWinDlg_SelWin, 0, 0},
    {"c:kdEditWinDlg_ReNameWin", c_kdEditWinDlg_ReNameWin, 0, 0},
    {"c:tamberAreaAnalyse", c_tamberAreaAnalyse, 0, 0},
    {"c:kdInputRenderModel", c_kdInputRenderModel, 0, 0},
    {"c:kdSelectRenderModel", c_kdSelectRenderModel, 0, 0},
    {"c:kdShowDgxStepByStep", c_kdShowDgxStepByStep, 0, 0},
    {"c:kdMSR2", c_kdMSR2, 0, 0},
    {"c:SubtractShadow2", c_kdMSR2, 0, 0},
    {"c:mlfxn", c_mlfxn, 0, 0},  // 110
};

void AddCommand(const char* group, const char* globalName, const char* localName, int flags,
                AcRxFunctionPtr function) {
  // The nulls and the -1 stand for addCommand's optional arguments: no UI context, no function
  // code, no resource handle and no command pointer handed back.
  acedRegCmds->addCommand(group, globalName, localName, flags, function, nullptr, -1, nullptr,
                          nullptr);
}

namespace {
// What processes that no longer run (killed ones) left: their working and
// writers' files in the install folder and its work folder, and the writers'
// files beside the registry file. Files beside a drawing go when it is opened,
// and those beside any other file when it is written again.
void RemoveFilesOfEndedProcesses() {
  const CString install = GetInstallPath();
  // With no install folder recorded, both folder cleanups are skipped rather than given an empty
  // path.
  if (!install.IsEmpty()) {
    RemoveStaleWorkingFiles(install);
    RemoveEndedReportWork(install);
  }
  // Outside the check, because the registry file is cleaned up whether or not an install folder is
  // known.
  KdRemoveEndedBeside(RegGetStorageFile());
}
}  // namespace

// Runs at kInitAppMsg. RZ is called last, when the commands, reactor, hooks and feature bodies are
// in place. A load that follows UnloadApp makes the reactor and the room anew, because UnloadApp
// clears both and they are made here only when absent.
void RegisterCommands() {
  for (const CommandRecord& c : g_CommandTable)
    AddCommand(kCommandGroup, c.name, c.name, c.flags, c.function);
  // One reactor for the life of the application, registered by itself.
  if (g_pDocReactor == nullptr) g_pDocReactor = new CDocReactor(true);
  GiveOpenDocumentsTheirMonitors();
  RegisterPanelToolHooks();
  RegisterAnalysesBodies();
  RegisterModelBodies();
  RegisterLogBodies();
  RegisterIsochroneBodies();
  RegisterWindowBodies();
  RegisterPositionInference();
  RegisterPlotRatio();
  RemoveFilesOfEndedProcesses();
  RegisterEnvelopeGLView();
  // Arms the save in UnloadApp, which clears the flag again on its first pass.
  g_bStoreAtUnload = true;
  if (!g_unloadRoom) {
    try {
      // kUnloadRoom is 4 << 20 = 4194304. When this throws, the optional stays empty, loading goes
      // on and EnterUnloadRoom later does nothing.
      g_unloadRoom.emplace(kUnloadRoom, false);
    } catch (const std::bad_alloc&) {  // the unload then has only what is left
    }
  }
  RZ();
}

// Reached from kPreQuitMsg and again from UnloadApp, so the restore has to bear running twice in
// one quit. The call in UnloadApp covers an unload that no pre-quit message came before.
void OnPreQuit() { RestoreHostMenuConfig(); }

// Runs for kUnloadAppMsg and for kQuitMsg, so any step added here has to tolerate a second pass in
// which its objects are already gone.
void UnloadApp() {
  // Nothing of the plug-in may outlive it: worker threads first (they post
  // to their windows), then the panel with its own sub-windows, then every
  // modeless window still open. Every step runs even when one before it ran
  // short of memory; the first failure is thrown on after the last.
  KdFirstFailure steps;
  // Entered ahead of the first step so that the whole teardown can draw on the room; after a
  // pre-quit message it is entered already.
  EnterUnloadRoom();
  // Commands go first, so that none can be started while the things they use are being taken down.
  steps.Run([] { acedRegCmds->removeGroup(kCommandGroup); });
  steps.Run([] { StopWorkerThreads(); });
  steps.Run([] {
    // The flag is false on a second pass, and also when RegisterCommands did not get as far as
    // setting it.
    if (g_bStoreAtUnload) SaveIsochroneDefault();
  });
  // Stands outside the step, so that a save that failed is not tried again on a second pass.
  g_bStoreAtUnload = false;
  steps.Run([] { DropPanelBackAtIdle(); });
  steps.Run([] { DestroyMainDialog(); });
  steps.Run([] { DestroyModelessWindows(); });
  steps.Run([] {
    // Detach comes before the delete, while the object is still whole. The null afterwards makes a
    // second pass skip this and lets a later load create a new reactor.
    if (g_pDocReactor != nullptr) {
      g_pDocReactor->Detach();
      delete g_pDocReactor;
      g_pDocReactor = nullptr;
    }
  });
  steps.Run([] { RemoveTipMonitors(); });
  steps.Run([] { OnPreQuit(); });
  // The Inside object goes first, as it was built from the room that the next line destroys. On a
  // second pass both optionals are empty and the resets do nothing.
  g_inUnloadRoom.reset();
  g_unloadRoom.reset();
  // Comes last because it may throw: any earlier, it would skip the steps or the two resets above.
  steps.Rethrow();
}

// Runs for each drawing loaded, as every document has its own Lisp environment. Row index 0 gets
// code 1. The first acedDefun that fails ends the loop: rows before it stay defined, rows after it
// are not defined.
int DefLispFunctions() {
  for (int i = 0; i < kLispFunctionCount; ++i) {
    const LispFunctionRecord& f = g_LispFunctionTable[i];
    if (acedDefun(f.name, i + 1) != RTNORM) return RTERROR;
    if (f.registerFlag) acedRegFunc(f.function, i + 1);
  }
  return RTNORM;
}

// Mirrors DefLispFunctions with the same names and the same i + 1 codes. The results of acedUndef
// are not looked at, so a name that was not defined does not stop the rest.
int UndefLispFunctions() {
  for (int i = 0; i < kLispFunctionCount; ++i) acedUndef(g_LispFunctionTable[i].name, i + 1);
  return RTNORM;
}

void InvokeLispFunction() {
  // Set before the function runs, so that one with no value of its own to return gives Lisp
  // nothing.
  acedRetVoid();
  int code = acedGetFunCode();
  // Codes start at 1 and the table at 0: code 95 runs index 94, the second "c:kdDimJzw" row. The
  // range check also drops a negative error code from acedGetFunCode.
  if (code >= 1 && code <= kLispFunctionCount) g_LispFunctionTable[code - 1].function();
}

// Messages without a case of their own are passed over, and each message is answered with kRetOK.
// The package argument is used only for kInitAppMsg, where it identifies this application to the
// dynamic linker.
extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode message, void* package) {
  switch (message) {
    case AcRx::kInitAppMsg:
      // An application stays locked in memory by default; the unlock allows the host to unload it.
      acrxDynamicLinker->unlockApplication(package);
      // Declares that the module can work with several drawings open at once.
      acrxDynamicLinker->registerAppMDIAware(package);
      RegisterCommands();
      break;
    case AcRx::kUnloadAppMsg:
    case AcRx::kQuitMsg:
      UnloadApp();
      break;
    case AcRx::kLoadDwgMsg:
      DefLispFunctions();
      if (acDocManager != nullptr && acDocManager->curDocument() != nullptr) {
        const char* drawing = acDocManager->curDocument()->fileName();
        // A null or empty name gives no file to look beside, so the cleanup is skipped.
        if (drawing != nullptr && *drawing != '\0') RemoveEndedBesideFile(drawing);
      }
      break;
    case AcRx::kUnloadDwgMsg:
      UndefLispFunctions();
      break;
    case AcRx::kInvkSubrMsg:
      InvokeLispFunction();
      break;
    case AcRx::kPreQuitMsg:
      // Entered here and not only in UnloadApp, so that what is stored while the drawings close
      // can draw on the room too.
      EnterUnloadRoom();
      OnPreQuit();
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}

// Exported with C linkage so that the host can find it by name and learn which API version the
// module was built for.
extern "C" int acrxGetApiVersion() { return ACRX_API_VERSION; }
