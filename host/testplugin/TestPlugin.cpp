// A small application for the cadhost test: a command group with one
// command, and a LISP function per drawing.
//
// KD_HOSTTEST_THROW (a comma list) makes its callbacks throw: init and load
// (kInitAppMsg, kLoadDwgMsg), unload (kUnloadAppMsg), monitor (the
// input-point monitor), reactor (a drawing created), close (a drawing about
// to be destroyed), window (a button of the TWIN window), erase (the third
// object erased, out of memory, once), unloadshort (the unload out of memory,
// every allocation failing from there on, with the failing allocator).
#include "acdocman.h"
#include "aced.h"
#include "acedinpt.h"
#include "dbents.h"
#include "dbmain.h"
#include "dbsymtb.h"
#include "headless.h"

#include <afxdlgs.h>
#include <afxwin.h>

#include <dlfcn.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

bool Throws(const char* where) {
  const char* list = std::getenv("KD_HOSTTEST_THROW");
  if (!list) return false;
  const std::string all = std::string(",") + list + ",";
  return all.find(std::string(",") + where + ",") != std::string::npos;
}

void ThrowIf(const char* where) {
  if (Throws(where)) throw std::runtime_error(std::string("注入 ") + where);
}

class Monitor : public AcEdInputPointMonitor {
 public:
  Acad::ErrorStatus monitorInputPoint(bool& append, char*& text, AcGiViewportDraw*, AcApDocument*, bool, int,
                                      const AcGePoint3d&, const AcGePoint3d&, const AcGePoint3d&,
                                      const AcGePoint3d&, const AcGePoint3d&, AcDb::OsnapMask,
                                      const AcArray<AcDbCustomOsnapMode*>&, AcDb::OsnapMask,
                                      const AcArray<AcDbCustomOsnapMode*>&, const AcArray<AcDbObjectId>&,
                                      const AcArray<AcDbObjectIdArray>&, const AcArray<int>&,
                                      const AcArray<AcDbObjectId>&, const AcArray<AcDbObjectIdArray>&,
                                      const AcArray<int>&, const AcArray<AcGeCurve3d*>&, const AcGePoint3d&,
                                      const char*) override {
    ThrowIf("monitor");
    static char tip[] = "测试提示";
    append = true;
    text = tip;
    return Acad::eOk;
  }
} g_monitor;

class DocReactor : public AcApDocManagerReactor {
 public:
  void documentCreated(AcApDocument*) override { ThrowIf("reactor"); }
  void documentToBeDestroyed(AcApDocument*) override { ThrowIf("close"); }
} g_docReactor;

// Out of memory at the third erase after it is read, once.
class DbReactor : public AcDbDatabaseReactor {
 public:
  int erased = 0;
  void objectErased(const AcDbDatabase*, const AcDbObject*, bool) override {
    if (++erased == 3 && Throws("erase")) throw std::bad_alloc();
  }
} g_dbReactor;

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

// Reads the last line (as a pick does) and runs out of memory with it open.
void ReadThenFail() {
  ads_name last;
  AcDbObjectId id;
  AcDbEntity* e = nullptr;
  if (acdbEntLast(last) == RTNORM && acdbGetObjectId(id, last) == Acad::eOk)
    acdbOpenObject(e, id, AcDb::kForRead);
  throw std::bad_alloc();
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

// A modeless window whose button throws what is not a std::exception.
enum { IDD_THROW = 9701, IDC_THROW_BUTTON = 100 };
const AFX_DLGITEM kThrowItems[] = {DLG_PUSHBUTTON("按钮", IDC_THROW_BUTTON, 4, 4, 50, 14, 0)};
const AFX_DLGTEMPLATE kThrowTemplate = {IDD_THROW, "抛出", 0, 0, 80, 30, WS_POPUP | WS_VISIBLE, 0, "宋体", 9, 0,
                                        DLG_ITEMS(kThrowItems)};

class CThrowDlg : public CDialog {
 public:
  CThrowDlg() : CDialog(IDD_THROW) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetScriptName("TThrow");
    return TRUE;
  }
  void OnCancel() override { DestroyWindow(); }
  void PostNcDestroy() override { delete this; }
  afx_msg void OnButton() {
    if (Throws("window")) throw 42;
    acutPrintf("\n[button]");
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CThrowDlg, CDialog)
  ON_BN_CLICKED(IDC_THROW_BUTTON, OnButton)
END_MESSAGE_MAP()

HWND g_throw = NULL;

void OpenThrow() {
  AfxRegisterDialogTemplate(&kThrowTemplate);
  CThrowDlg* dlg = new CThrowDlg;
  if (dlg->Create(IDD_THROW, NULL))
    g_throw = dlg->m_hWnd;
  else
    delete dlg;
}

// Lines from 0,N to 1,N for N below the count given.
void ManyLines() {
  double count = 0;
  if (acedGetReal("\n条数: ", &count) != RTNORM) return;
  const long n = static_cast<long>(count);
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbBlockTableRecord* ms = nullptr;
  if (acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) return;
  for (long i = 0; i < n; ++i) {
    auto* line = new AcDbLine(AcGePoint3d(0, double(i), 0), AcGePoint3d(1, double(i), 0));
    line->setDatabaseDefaults(db);
    ms->appendAcDbEntity(line);
    line->close();
  }
  ms->close();
}

// From the n-th allocation on every one fails (a test preloads the
// allocator that can), then the command draws on.
void ShortFromHere() {
  double n = 0;
  if (acedGetReal("\n第几次分配起: ", &n) != RTNORM) return;
  auto failFrom = reinterpret_cast<void (*)(long)>(dlsym(RTLD_DEFAULT, "KdFailAllocationsFrom"));
  if (!failFrom) {
    acutPrintf("\n[no failing allocator]");
    return;
  }
  failFrom(static_cast<long>(n));
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbBlockTableRecord* ms = nullptr;
  if (acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) return;
  for (int i = 0; i < 1000; ++i) {
    auto* line = new AcDbLine(AcGePoint3d(0, -double(i), 0), AcGePoint3d(1, -double(i), 0));
    line->setDatabaseDefaults(db);
    ms->appendAcDbEntity(line);
    line->close();
  }
  ms->close();
}

// Address space taken until none is left (under ulimit -v), then the given
// megabytes given back; the rest is held until TFREE (or the host quits).
// Mapped directly, so that giving it back frees the address space whatever
// the allocator does with its own.
const size_t kChunk = 1 << 20;
std::vector<void*> g_ballast;

void FreeBallast() {
  for (void* p : g_ballast) munmap(p, kChunk);
  g_ballast.clear();
}

void Fill() {
  double spare = 0;
  if (acedGetReal("\n留下兆字节: ", &spare) != RTNORM) return;
  g_ballast.reserve(1 << 16);
  while (g_ballast.size() < g_ballast.capacity()) {
    void* p = mmap(nullptr, kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) break;
    g_ballast.push_back(p);
  }
  for (int i = 0; i < int(spare) && !g_ballast.empty(); ++i) {
    munmap(g_ballast.back(), kChunk);
    g_ballast.pop_back();
  }
}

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
  if (g_throw && ::IsWindow(g_throw)) ::DestroyWindow(g_throw);
  g_throw = NULL;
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
      acedRegCmds->addCommand("HOSTTEST", "TWIN", "TWIN", ACRX_CMD_MODAL, OpenThrow);
      acedRegCmds->addCommand("HOSTTEST", "TMANY", "TMANY", ACRX_CMD_MODAL, ManyLines);
      acedRegCmds->addCommand("HOSTTEST", "TFILL", "TFILL", ACRX_CMD_MODAL, Fill);
      acedRegCmds->addCommand("HOSTTEST", "TFREE", "TFREE", ACRX_CMD_MODAL, FreeBallast);
      acedRegCmds->addCommand("HOSTTEST", "TSHORT", "TSHORT", ACRX_CMD_MODAL, ShortFromHere);
      acedRegCmds->addCommand("HOSTTEST", "TREADFAIL", "TREADFAIL", ACRX_CMD_MODAL, ReadThenFail);
      acDocManager->addReactor(&g_docReactor);
      ThrowIf("init");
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
      curDoc()->inputPointManager()->addPointMonitor(&g_monitor);
      curDoc()->database()->addReactor(&g_dbReactor);
      acutPrintf("\n[load dwg]");
      ThrowIf("load");
      break;
    case AcRx::kInvkSubrMsg:
      if (acedGetFunCode() == 1) Greet();
      break;
    case AcRx::kUnloadDwgMsg:
      acedUndef("greet", 1);
      curDoc()->inputPointManager()->removePointMonitor(&g_monitor);
      curDoc()->database()->removeReactor(&g_dbReactor);
      acutPrintf("\n[unload dwg]");
      break;
    case AcRx::kPreQuitMsg:
      FreeBallast();
      acutPrintf("\n[prequit]");
      break;
    case AcRx::kQuitMsg:
      acutPrintf("\n[quit]");
      break;
    case AcRx::kUnloadAppMsg:
      CloseWork();
      acedRegCmds->removeGroup("HOSTTEST");
      acDocManager->removeReactor(&g_docReactor);
      acutPrintf("\n[unload app]\n");
      ThrowIf("unload");
      // Memory short from here to the end: not even the failure's box can be made.
      if (Throws("unloadshort")) {
        if (auto failFrom = reinterpret_cast<void (*)(long)>(dlsym(RTLD_DEFAULT, "KdFailAllocationsFrom")))
          failFrom(1);
        throw std::bad_alloc();
      }
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}
