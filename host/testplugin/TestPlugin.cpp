// A small application for the cadhost test: a command group with one
// command, and a LISP function per drawing.
#include "aced.h"
#include "dbents.h"
#include "dbmain.h"
#include "dbsymtb.h"

#include <afxdlgs.h>
#include <afxwin.h>

namespace {

void DrawLine() {
  ads_point a, b;
  if (acedGetPoint(nullptr, "\n起点: ", a) != RTNORM) return;
  if (acedGetPoint(a, "\n终点: ", b) != RTNORM) return;
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  auto* line = new AcDbLine(AcGePoint3d(a[0], a[1], a[2]), AcGePoint3d(b[0], b[1], b[2]));
  line->setDatabaseDefaults(db);
  AcDbBlockTableRecord* ms = nullptr;
  acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite);
  ms->appendAcDbEntity(line);
  ms->close();
  line->close();
  acutPrintf("\n已画线。");
}

int Greet() {
  resbuf* args = acedGetArgs();
  acutPrintf("\n你好 %s", args && args->restype == RTSTR ? args->resval.rstring : "?");
  acedRetT();
  return RTNORM;
}

// A failure box (the error icon), a warning box, and a save dialog whose
// answer is printed.
void FailureBox() { ::MessageBox(NULL, "写入失败", "测试", MB_OK | MB_ICONSTOP); }
void WarningBox() { ::MessageBox(NULL, "请注意", "测试", MB_OK | MB_ICONEXCLAMATION); }
void SaveDialog() {
  CFileDialog dlg(FALSE, "txt", NULL, OFN_OVERWRITEPROMPT, "文本文件(*.txt)|*.txt||");
  if (dlg.DoModal() == IDOK)
    acutPrintf("\n保存到 %s", (const char*)dlg.GetPathName());
  else
    acutPrintf("\n未保存");
}

// A selection that takes lines only; prints how many it holds.
void SelectLines() {
  resbuf* filter = acutBuildList(RTDXF0, "LINE", 0);
  ads_name ss;
  long n = 0;
  if (acedSSGet(NULL, NULL, NULL, filter, ss) == RTNORM) {
    acedSSLength(ss, &n);
    acedSSFree(ss);
  }
  acutRelRb(filter);
  acutPrintf("\n选中 %ld 条直线", n);
}

}  // namespace

extern "C" int acrxGetApiVersion() { return ACRX_API_VERSION; }

extern "C" AcRx::AppRetCode acrxEntryPoint(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxDynamicLinker->unlockApplication(appId);
      acrxDynamicLinker->registerAppMDIAware(appId);
      acedRegCmds->addCommand("HOSTTEST", "TDRAW", "TDRAW", ACRX_CMD_TRANSPARENT | ACRX_CMD_USEPICKSET, DrawLine);
      acedRegCmds->addCommand("HOSTTEST", "TFAIL", "TFAIL", ACRX_CMD_MODAL, FailureBox);
      acedRegCmds->addCommand("HOSTTEST", "TWARN", "TWARN", ACRX_CMD_MODAL, WarningBox);
      acedRegCmds->addCommand("HOSTTEST", "TSAVE", "TSAVE", ACRX_CMD_MODAL, SaveDialog);
      acedRegCmds->addCommand("HOSTTEST", "TSEL", "TSEL", ACRX_CMD_MODAL, SelectLines);
      acutPrintf("\n[init]");
      break;
    case AcRx::kLoadDwgMsg:
      acedDefun("greet", 1);
      acutPrintf("\n[load dwg]");
      break;
    case AcRx::kInvkSubrMsg:
      if (acedGetFunCode() == 1) Greet();
      break;
    case AcRx::kUnloadDwgMsg:
      acedUndef("greet", 1);
      acutPrintf("\n[unload dwg]");
      break;
    case AcRx::kPreQuitMsg:
      acutPrintf("\n[prequit]");
      break;
    case AcRx::kQuitMsg:
      acutPrintf("\n[quit]");
      break;
    case AcRx::kUnloadAppMsg:
      acedRegCmds->removeGroup("HOSTTEST");
      acutPrintf("\n[unload app]\n");
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}
