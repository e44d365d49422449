// A small application for the cadhost test: a command group with one
// command, and a LISP function per drawing.
#include "aced.h"
#include "dbents.h"
#include "dbmain.h"
#include "dbsymtb.h"
#include "headless.h"

#include <afxdlgs.h>
#include <afxwin.h>

#include <atomic>
#include <thread>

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

// A command that takes a while.
void Wait() { ::Sleep(100); }

// The calendar time, as the system reads it.
void PrintNow() { acutPrintf("\n现在 %s", (const char*)CTime::GetCurrentTime().Format("%Y-%m-%d %H:%M:%S")); }

// A modeless window whose worker thread adds a numbered line to its list
// through a posted message, again and again until the window closes.
enum { IDD_WORK = 9700, IDC_WORK_LIST = 100, WM_WORK_LINE = WM_APP + 1 };
const AFX_DLGITEM kWorkItems[] = {DLG_LISTBOX(IDC_WORK_LIST, 4, 4, 120, 80, 0)};
const AFX_DLGTEMPLATE kWorkTemplate = {IDD_WORK, "工作", 0, 0, 130, 90, WS_POPUP | WS_VISIBLE, 0, "宋体", 9, 0,
                                       DLG_ITEMS(kWorkItems)};

class CWorkDlg : public CDialog {
 public:
  CWorkDlg() : CDialog(IDD_WORK) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetScriptName("TWork");
    HWND h = m_hWnd;
    m_worker = std::thread([this, h] {
      for (int n = 1; !m_stop.load(); ++n) {
        ::PostMessage(h, WM_WORK_LINE, (WPARAM)n, 0);
        ::Sleep(1);
      }
      m_done = true;
    });
    return TRUE;
  }
  void OnCancel() override { DestroyWindow(); }
  void PostNcDestroy() override { delete this; }
  afx_msg LRESULT OnLine(WPARAM n, LPARAM) {
    CString text;
    text.Format("第%d行", (int)n);
    ((CListBox*)GetDlgItem(IDC_WORK_LIST))->AddString(text);
    return 0;
  }
  afx_msg void OnDestroy() {
    // The worker ends; its posts are delivered meanwhile, as a program's own
    // loop does while it waits.
    m_stop = true;
    while (!m_done.load()) headless::Pump();
    m_worker.join();
    CDialog::OnDestroy();
  }
  DECLARE_MESSAGE_MAP()

 private:
  std::thread m_worker;
  std::atomic<bool> m_stop{false}, m_done{false};
};

BEGIN_MESSAGE_MAP(CWorkDlg, CDialog)
  ON_MESSAGE(WM_WORK_LINE, OnLine)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

// The open window, closed with its worker before the module unloads.
HWND g_work = NULL;

void OpenWork() {
  AfxRegisterDialogTemplate(&kWorkTemplate);
  CWorkDlg* dlg = new CWorkDlg;
  if (dlg->Create(IDD_WORK, NULL))
    g_work = dlg->m_hWnd;
  else
    delete dlg;
}

void CloseWork() {
  if (g_work && ::IsWindow(g_work)) ::DestroyWindow(g_work);
  g_work = NULL;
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
      acedRegCmds->addCommand("HOSTTEST", "TNOW", "TNOW", ACRX_CMD_MODAL, PrintNow);
      acedRegCmds->addCommand("HOSTTEST", "TWAIT", "TWAIT", ACRX_CMD_MODAL, Wait);
      acedRegCmds->addCommand("HOSTTEST", "TWORK", "TWORK", ACRX_CMD_MODAL, OpenWork);
      {
        // The product's key opened at load, made when missing, as the system does.
        HKEY key = nullptr;
        DWORD disposition = 0;
        if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux", 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, &key, &disposition) == ERROR_SUCCESS)
          RegCloseKey(key);
      }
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
      CloseWork();
      acedRegCmds->removeGroup("HOSTTEST");
      acutPrintf("\n[unload app]\n");
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}
