// Documents, the document manager and its reactors, applications (loading,
// messages, the dynamic linker) and the host's frame services.
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime.h"
#include "dbmain.h"
#include "headless.h"
#include "kdfirstfailure.h"

#if __has_include(<afxwin.h>)
#include <afxwin.h>
#define KD_HAVE_WINDOWS 1
#endif

namespace kdhost {

void LispReset();
void LispAppUnloaded(App* app);
void CommandStackReset();
void ClearSessionQueues();
void SelectionReset();
void DropInputState();
void SysVarsDocumentClosed(AcApDocument* doc);
void UndoForget(AcDbDatabase* db);

// ---------------------------------------------------------------- documents

class InputPointManager : public AcEdInputPointManager {
 public:
  std::vector<AcEdInputPointMonitor*> monitors;
  int forced = 0, cursorOff = 0;
  Acad::ErrorStatus addPointMonitor(AcEdInputPointMonitor* m) override {
    if (!m) return Acad::eNullObjectPointer;
    if (std::find(monitors.begin(), monitors.end(), m) != monitors.end()) return Acad::eDuplicateKey;
    monitors.push_back(m);
    return Acad::eOk;
  }
  Acad::ErrorStatus removePointMonitor(AcEdInputPointMonitor* m) override {
    auto it = std::find(monitors.begin(), monitors.end(), m);
    if (it == monitors.end()) return Acad::eKeyNotFound;
    monitors.erase(it);
    return Acad::eOk;
  }
  Acad::ErrorStatus turnOnForcedPick() override { ++forced; return Acad::eOk; }
  Acad::ErrorStatus turnOffForcedPick() override { if (forced > 0) --forced; return Acad::eOk; }
  int forcedPickCount() const override { return forced; }
  Acad::ErrorStatus disableSystemCursorGraphics() override { ++cursorOff; return Acad::eOk; }
  Acad::ErrorStatus enableSystemCursorGraphics() override { if (cursorOff > 0) --cursorOff; return Acad::eOk; }
  int systemCursorDisableCount() const override { return cursorOff; }
};

struct DocumentImpl : public AcApDocument {
  std::string file;          // full path, empty for a new drawing
  std::string title;
  AcDbDatabase* db = nullptr;
  InputPointManager ipm;
  AcAp::DocLockMode lock = AcAp::kNotLocked;
  std::vector<AcAp::DocLockMode> lockStack;
  std::vector<int> lockHandlers;   // the window handler's depth that took each lock (0: none)
  // Write locks that begin a window's act (see WindowAct): each is the scope
  // of a command, ended well by its unlock, or failed with the window handler
  // that took it.
  struct WindowLock {
    size_t level;                 // lockStack's size with it
    int handler;                  // the handler's depth
    std::unique_ptr<CommandScope> scope;
  };
  std::vector<WindowLock> windowLocks;
  View view;

  const char* fileName() const override { return file.c_str(); }
  const char* docTitle() const override { return title.c_str(); }
  CDocument* cDoc() const override { return nullptr; }
  AcDbDatabase* database() const override { return db; }
  SaveFormat formatForSave() const override { return kR15_dxf; }
  AcAp::DocLockMode lockMode(bool) const override { return lock; }
  AcAp::DocLockMode myLockMode() const override { return lock; }
  bool isQuiescent() const override { return kdhost::IsQuiescent(); }
  bool isReadOnly() const override { return false; }
  void* contextPtr() const override { return nullptr; }
  AcEdInputPointManager* inputPointManager() override { return &ipm; }
  int getCountOfLispList() const override { return 0; }
};

DocumentImpl* Impl(AcApDocument* doc) { return static_cast<DocumentImpl*>(doc); }

std::vector<AcEdInputPointMonitor*> MonitorsOf(AcApDocument* doc) {
  return doc ? Impl(doc)->ipm.monitors : std::vector<AcEdInputPointMonitor*>();
}

namespace {

struct DocState {
  std::vector<std::unique_ptr<DocumentImpl>> docs;
  DocumentImpl* current = nullptr;
  std::vector<AcApDocManagerReactor*> reactors;
  std::vector<HINSTANCE> resourceStack;
  HINSTANCE resource = nullptr;
  int newCount = 0;
  bool activationEnabled = true;
  std::vector<std::unique_ptr<App>> apps;
  std::vector<App*> appStack;             // applications being called
};

DocState& D() {
  static DocState s;
  return s;
}

// A notice going round the reactors, the list walked in place: a reactor
// removed meanwhile hears no more of it, one added hears the next notice.
struct NoticeRound {
  std::size_t next = 0, end = 0;
  NoticeRound* outer = nullptr;
};
NoticeRound* g_rounds = nullptr;

// Each reactor is the application's code: it runs under the last guard, and
// one that fails leaves the others and the host going. Notifying allocates
// nothing of its own: a notice after an act has ended cannot fail that act.
template <class F>
void Notify(F f) {
  struct Round : NoticeRound {
    Round() {
      end = D().reactors.size();
      outer = g_rounds;
      g_rounds = this;
    }
    ~Round() { g_rounds = outer; }
  } round;
  while (round.next < round.end && round.next < D().reactors.size()) {
    AcApDocManagerReactor* r = D().reactors[round.next++];
    RunGuardedCall("文档通知", [&] { f(r); });
  }
}

void ReactorRemoved(std::size_t at) {
  for (NoticeRound* round = g_rounds; round != nullptr; round = round->outer) {
    if (at < round->end) --round->end;
    if (at < round->next) --round->next;
  }
}

void MakeCurrent(DocumentImpl* doc) {
  D().current = doc;
  acdbHostApplicationServices()->setWorkingDatabase(doc ? doc->db : nullptr);
}

void SwitchTo(DocumentImpl* doc) {
  DocumentImpl* old = D().current;
  if (old == doc) return;
  if (old) Notify([&](AcApDocManagerReactor* r) { r->documentToBeDeactivated(old); });
  MakeCurrent(doc);
  if (!doc) return;
  Notify([&](AcApDocManagerReactor* r) { r->documentBecameCurrent(doc); });
  Notify([&](AcApDocManagerReactor* r) { r->documentToBeActivated(doc); });
  Notify([&](AcApDocManagerReactor* r) { r->documentActivated(doc); });
}

AcApDocument* AddDocument(std::unique_ptr<DocumentImpl> owned) {
  DocumentImpl* doc = owned.get();
  Notify([&](AcApDocManagerReactor* r) { r->documentCreateStarted(doc); });
  DocumentImpl* old = D().current;
  D().docs.push_back(std::move(owned));
  if (old) Notify([&](AcApDocManagerReactor* r) { r->documentToBeDeactivated(old); });
  MakeCurrent(doc);
  UndoReset(doc->db);
  Notify([&](AcApDocManagerReactor* r) { r->documentCreated(doc); });
  Notify([&](AcApDocManagerReactor* r) { r->documentBecameCurrent(doc); });
  Notify([&](AcApDocManagerReactor* r) { r->documentToBeActivated(doc); });
  Notify([&](AcApDocManagerReactor* r) { r->documentActivated(doc); });
  // An opened drawing shows the view it was saved with; a new one, or one
  // without a view, its extents.
  if (doc->file.empty() || !SavedView(doc->db, doc->view)) ZoomExtents();
  SendAllApps(AcRx::kLoadDwgMsg);
  return doc;
}

std::string BaseName(const std::string& path) {
  size_t p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

}  // namespace

bool IsOpenDocument(const AcApDocument* doc) {
  for (auto& d : D().docs)
    if (d.get() == doc) return true;
  return false;
}

std::vector<AcApDocument*> Documents() {
  std::vector<AcApDocument*> r;
  for (auto& d : D().docs) r.push_back(d.get());
  return r;
}

AcDbDatabase* CurDb() { return D().current ? D().current->db : nullptr; }

View& CurrentView() {
  static View none;
  return D().current ? D().current->view : none;
}

AcApDocument* NewDocument() {
  auto doc = std::make_unique<DocumentImpl>();
  doc->db = new AcDbDatabase(true, false);
  doc->title = "Drawing" + std::to_string(++D().newCount) + ".dwg";
  return AddDocument(std::move(doc));
}

AcApDocument* OpenDocument(const std::string& path, std::string& error) {
  auto db = std::make_unique<AcDbDatabase>(false, false);
  // The file system's path opens the file; the document and the messages
  // hold the system's (GBK).
  const std::string gbkPath = KdSystemPath(path);
  Acad::ErrorStatus es = db->readDwgFile(path.c_str());
  if (es != Acad::eOk) {
    error = "无法打开图形 \"" + gbkPath + "\"";
    if (!db->lastDxfError().empty()) error += ": " + db->lastDxfError();
    return nullptr;
  }
  auto doc = std::make_unique<DocumentImpl>();
  doc->db = db.release();
  doc->file = gbkPath;
  doc->title = BaseName(gbkPath);
  return AddDocument(std::move(doc));
}

bool SaveDocument(AcApDocument* doc, const std::string& path, std::string& error) {
  const std::string gbkPath = KdSystemPath(path);
  if (!doc || !doc->database()) {
    error = "没有图形";
    return false;
  }
  if (DocumentImpl* impl = Impl(doc)) StoreView(doc->database(), impl->view);
  if (doc->database()->dxfOut(path.c_str()) != Acad::eOk) {
    error = "无法保存图形 \"" + gbkPath + "\"";
    if (!doc->database()->lastDxfError().empty()) error += ": " + doc->database()->lastDxfError();
    return false;
  }
  return true;
}

void CloseDocument(AcApDocument* target) {
  auto it = std::find_if(D().docs.begin(), D().docs.end(),
                         [&](const std::unique_ptr<DocumentImpl>& d) { return d.get() == target; });
  if (it == D().docs.end()) return;
  DocumentImpl* doc = it->get();
  DocumentImpl* was = D().current;
  if (was != doc) MakeCurrent(doc);
  SendAllApps(AcRx::kUnloadDwgMsg);
  Notify([&](AcApDocManagerReactor* r) { r->documentToBeDestroyed(doc); });
  std::string name = doc->file.empty() ? doc->title : doc->file;
  LispDocumentClosed(doc);
  SysVarsDocumentClosed(doc);
  UndoForget(doc->db);
  std::unique_ptr<DocumentImpl> owned = std::move(*it);
  D().docs.erase(it);
  MakeCurrent(nullptr);
  AcDbDatabase* db = owned->db;
  owned.reset();
  delete db;
  Notify([&](AcApDocManagerReactor* r) { r->documentDestroyed(name.c_str()); });
  if (was != doc) {
    MakeCurrent(was);                      // the current drawing stays current
  } else if (!D().docs.empty()) {
    DocumentImpl* next = D().docs.back().get();
    MakeCurrent(next);
    Notify([&](AcApDocManagerReactor* r) { r->documentBecameCurrent(next); });
    Notify([&](AcApDocManagerReactor* r) { r->documentToBeActivated(next); });
    Notify([&](AcApDocManagerReactor* r) { r->documentActivated(next); });
  }
}

bool ActivateDocument(int index) {
  if (index < 0 || index >= static_cast<int>(D().docs.size())) return false;
  SwitchTo(D().docs[index].get());
  return true;
}

// ---------------------------------------------------------------- applications

App* CurrentApp() { return D().appStack.empty() ? nullptr : D().appStack.back(); }

std::vector<App*> Apps() {
  std::vector<App*> r;
  for (auto& a : D().apps) r.push_back(a.get());
  return r;
}

namespace {

// What a message asks of the application, for the guard's box.
std::string MessageAct(const App* app, AcRx::AppMsgCode msg) {
  const char* what = "消息";
  switch (msg) {
    case AcRx::kInitAppMsg: what = "加载"; break;
    case AcRx::kUnloadAppMsg: what = "卸载"; break;
    case AcRx::kLoadDwgMsg: what = "图形加载通知"; break;
    case AcRx::kUnloadDwgMsg: what = "图形卸载通知"; break;
    case AcRx::kPreQuitMsg:
    case AcRx::kQuitMsg: what = "退出通知"; break;
    default: break;
  }
  return "应用程序 " + app->name + " 的" + what;
}

}  // namespace

AcRx::AppRetCode SendAppMessage(App* app, AcRx::AppMsgCode msg) {
  if (!app || !app->entry) return AcRx::kRetError;
  struct Current {
    explicit Current(App* a) { D().appStack.push_back(a); }
    ~Current() { D().appStack.pop_back(); }
  } current(app);
  // A function call runs under its own guard (the LISP call's).
  if (msg == AcRx::kInvkSubrMsg) return app->entry(msg, app);
  // Short of memory for the box's name of the act, the message is still sent;
  // the call is handed over by one reference, which the guard's function
  // holds without allocating.
  std::string act;
  try {
    act = MessageAct(app, msg);
  } catch (const std::bad_alloc&) {
  }
  struct Call {
    App* app;
    AcRx::AppMsgCode msg;
    AcRx::AppRetCode rc;
  } call{app, msg, AcRx::kRetError};
  RunGuardedCall(act, [&call] { call.rc = call.app->entry(call.msg, call.app); });
  return call.rc;
}

void SendAllApps(AcRx::AppMsgCode msg) {
  // By index, allocating nothing: the end of the process sends these too.
  for (size_t i = 0; i < D().apps.size(); ++i) SendAppMessage(D().apps[i].get(), msg);
}

static bool StartApp(std::unique_ptr<App> owned) {
  App* app = owned.get();
  // Room for the messages' stack of applications, so that the messages of the
  // quit (nested a few deep at most) push without allocating.
  D().appStack.reserve(D().apps.size() + 8);
  D().apps.push_back(std::move(owned));
  if (SendAppMessage(app, AcRx::kInitAppMsg) != AcRx::kRetOK) {
    EnsureLineStart();
    Print("无法初始化应用程序 " + app->name + "\n");
    D().apps.pop_back();
    return false;
  }
  DocumentImpl* was = D().current;
  for (auto& d : D().docs) {
    MakeCurrent(d.get());
    SendAppMessage(app, AcRx::kLoadDwgMsg);
  }
  MakeCurrent(was);
  return true;
}

bool LoadApplication(const std::string& name, AcRxEntryPointFunc entry) {
  if (!entry) return false;
  auto app = std::make_unique<App>();
  app->name = name;
  app->entry = entry;
  return StartApp(std::move(app));
}

bool LoadModule(const std::string& path, std::string& error) {
  const std::string gbkPath = KdSystemPath(path);  // for the name and the messages
  // A file name: a name without a folder is a file of the current folder
  // (dlopen would search the library path for it), a relative path is taken
  // from the current folder, an absolute one as it is.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    error = std::string("无法加载 ") + gbkPath + ": " + dlerror();
    return false;
  }
  auto entry = reinterpret_cast<AcRxEntryPointFunc>(dlsym(h, "acrxEntryPoint"));
  if (!entry) {
    error = gbkPath + " 不是 ARX 应用程序 (缺少 acrxEntryPoint)";
    dlclose(h);
    return false;
  }
  auto version = reinterpret_cast<AcRxGetApiVersionFunc>(dlsym(h, "acrxGetApiVersion"));
  if (version && version() != ACRX_API_VERSION) {
    error = gbkPath + ": 应用程序版本不符 (" + std::to_string(version()) + ")";
    dlclose(h);
    return false;
  }
  auto app = std::make_unique<App>();
  app->name = BaseName(gbkPath);
  app->module = h;
  app->entry = entry;
  if (!StartApp(std::move(app))) {
    error = "无法初始化 " + gbkPath;
    return false;
  }
  return true;
}

void RegisterBuiltinApp(const std::string& name) {
  auto app = std::make_unique<App>();
  app->name = name;
  D().apps.push_back(std::move(app));
}

static void UnloadApp(App* app) {
  SendAppMessage(app, AcRx::kUnloadAppMsg);
  LispAppUnloaded(app);
  void* module = app->module;
  auto it = std::find_if(D().apps.begin(), D().apps.end(),
                         [&](const std::unique_ptr<App>& a) { return a.get() == app; });
  if (it != D().apps.end()) D().apps.erase(it);
  if (module) dlclose(module);
}

void Quit() {
  // The host's order: the applications hear that the host is about to quit,
  // the drawings are closed, then the applications hear that it quits and are
  // unloaded. Every step runs even when one before it ran short of memory, so
  // that nothing of an application is left for the end of the process; the
  // first failure is thrown on at the end. A drawing or an application that
  // cannot go is passed over, not tried for ever.
  KdFirstFailure steps;
  steps.Run([] { SendAllApps(AcRx::kPreQuitMsg); });
  while (!D().docs.empty()) {
    DocumentImpl* last = D().docs.back().get();
    steps.Run([last] { CloseDocument(last); });
    if (!D().docs.empty() && D().docs.back().get() == last) break;
  }
  steps.Run([] { SendAllApps(AcRx::kQuitMsg); });
  while (!D().apps.empty()) {
    App* last = D().apps.back().get();
    steps.Run([last] { UnloadApp(last); });
    if (!D().apps.empty() && D().apps.back().get() == last) break;
  }
#ifdef KD_HAVE_WINDOWS
  // The frame (a static of the runtime) and every window left go now, while the
  // window layer is whole, not from static destructors at exit.
  steps.Run([] { AfxResetWindows(); });
#endif
  steps.Rethrow();
}

void Reset() {
  Quit();
  D().reactors.clear();
  D().resourceStack.clear();
  D().newCount = 0;
  LispReset();
  CommandStackReset();
  ClearSessionQueues();
  SelectionReset();
  DropInputState();
  DropPendingCommand();
  ResetSysVars();
}

// ---------------------------------------------------------------- manager

namespace {

class DocIterator : public AcApDocumentIterator {
 public:
  DocIterator() : m_docs(Documents()) {}
  bool done() override { return m_pos >= m_docs.size(); }
  void step() override { ++m_pos; }
  AcApDocument* document() override { return done() ? nullptr : m_docs[m_pos]; }

 private:
  std::vector<AcApDocument*> m_docs;
  size_t m_pos = 0;
};

// An act of the person's in a window: a handler begun at the idle prompt or
// while a prompt reads input (not one that a running command, or its modal
// dialog, calls). What it does from its start is one scope, nested in
// whatever command waits: the objects it opens and the variables as they were
// are noted when the handler begins, and its first lock for writing builds
// the scope (a step for U when no command runs), which takes them over.
// Refused or failed, that act alone is undone; the command waiting stands.
struct WindowAct {
  int handler = 0;                      // the handler's depth
  CommandScope* outer = nullptr;        // the scope running when it began
  std::size_t openMark = 0;             // the open log's mark at its start
  bool ownsMark = false;                // the mark is still the act's (no scope took it)
  std::shared_ptr<SavedVars> vars;      // the variables at its start, until a scope takes them
  CommandScope* scope = nullptr;        // its scope from the lock that built it to the act's end
  // Its scope once that lock was given back: the act goes on, and what it
  // does after still fails it whole; ended as the handler ends.
  std::unique_ptr<CommandScope> held;
};

// Set as the list is destroyed at the process's end: handlers of windows
// destroyed after it (static ones) are no acts.
bool g_actsGone = false;

std::vector<WindowAct>& Acts() {
  static struct List {
    List() { acts.reserve(16); }   // nested handlers find room: entering allocates nothing
    std::vector<WindowAct> acts;
    ~List() { g_actsGone = true; }
  } list;
  return list.acts;
}

int g_lockingForScope = 0;   // a command's scope takes its own lock

bool WriteMode(AcAp::DocLockMode mode) {
  return mode == AcAp::kWrite || mode == AcAp::kAutoWrite || mode == AcAp::kXWrite ||
         mode == AcAp::kProtectedAutoWrite;
}

// Ends the window locks from lockStack's size `level` up, newest first: well
// (an unlock: the scope of an act still running is held by the act until
// it ends) or failed (their handler failed: undone and unlocked).
void EndWindowLocks(DocumentImpl* d, size_t level, bool failed) noexcept {
  while (!d->windowLocks.empty() && d->windowLocks.back().level >= level) {
    std::unique_ptr<CommandScope> scope = std::move(d->windowLocks.back().scope);
    const size_t at = d->windowLocks.back().level;
    d->windowLocks.pop_back();
    WindowAct* owner = nullptr;
    if (!g_actsGone)
      for (WindowAct& act : Acts())
        if (act.scope == scope.get()) owner = &act;
    if (owner != nullptr && !failed) {
      owner->held = std::move(scope);
      continue;
    }
    if (owner != nullptr) owner->scope = nullptr;
    if (failed) scope->Fail();
    scope->Finish();
    if (failed && d->lockStack.size() >= at) {
      d->lock = d->lockStack[at - 1];
      d->lockStack.resize(at - 1);
      d->lockHandlers.resize(at - 1);
    }
  }
}

// A window handler begins: at an act's start its mark and variables are noted.
// One that begins no act (it only asks, another handler sent it, its window
// is being destroyed) copies nothing: should it lock for writing after all,
// its act starts there, and its scope takes the variables as they are then.
void WindowHandlerEntered(int depth, bool asks) {
  if (g_actsGone) return;
  CommandScope* outer = CommandScope::Current();
  if (outer != nullptr && !ReadingAtPrompt()) return;
  Acts().reserve(Acts().size() + 1);
  WindowAct act;
  act.handler = depth;
  act.outer = outer;
  if (!asks) act.vars = SaveVars();
  act.openMark = acdbOpenLogBegin();
  act.ownsMark = true;
  Acts().push_back(std::move(act));
}

// A window handler ends. Failed, every lock it and the handlers it ran took
// is given back, the acts' scopes among them undone; an act that built no
// scope closes what it opened and puts the variables back.
void WindowHandlerLeft(int depth, bool failed) noexcept {
  if (failed) {
    for (auto& doc : D().docs) {
      DocumentImpl* d = doc.get();
      size_t from = 0;
      while (from < d->lockHandlers.size() && d->lockHandlers[from] < depth) ++from;
      if (from == d->lockHandlers.size()) continue;
      EndWindowLocks(d, from + 1, true);
      if (d->lockStack.size() > from) {
        d->lock = d->lockStack[from];
        d->lockStack.resize(from);
        d->lockHandlers.resize(from);
      }
    }
  }
  while (!g_actsGone && !Acts().empty() && Acts().back().handler >= depth) {
    WindowAct& act = Acts().back();
    if (act.ownsMark) {
      acdbOpenLogEnd(act.openMark, failed);
      if (failed && act.vars) RestoreVars(*act.vars);
    }
    if (act.held) {
      if (failed) act.held->Fail();
      act.held->Finish();
    }
    Acts().pop_back();
  }
}

const bool kHandlerHooksSet = (headless::SetHandlerHooks(WindowHandlerEntered, WindowHandlerLeft), true);

}  // namespace

Acad::ErrorStatus LockForScope(AcApDocument* doc) {
  struct Locking {
    Locking() { ++g_lockingForScope; }
    ~Locking() { --g_lockingForScope; }
  } locking;
  return acDocManager->lockDocument(doc, AcAp::kAutoWrite);
}

namespace {

bool Known(AcApDocument* doc) {
  for (auto& d : D().docs)
    if (d.get() == doc) return true;
  return false;
}

class Manager : public AcApDocManager {
 public:
  AcApDocument* curDocument() const override { return D().current; }
  AcApDocument* mdiActiveDocument() const override { return D().current; }
  bool isApplicationContext() const override { return false; }
  AcApDocument* document(const AcDbDatabase* db) const override {
    for (auto& d : D().docs)
      if (d->db == db) return d.get();
    return nullptr;
  }
  Acad::ErrorStatus lockDocument(AcApDocument* doc, AcAp::DocLockMode mode, const char* global,
                                 const char*, bool) override {
    if (!Known(doc)) return Acad::eInvalidInput;
    DocumentImpl* d = Impl(doc);
    AcAp::DocLockMode was = d->lock;
    Notify([&](AcApDocManagerReactor* r) {
      r->documentLockModeWillChange(doc, was, mode, mode, global ? global : "");
    });
    // Room first; a window's lock is its act's scope, built before the lock.
    d->lockStack.reserve(d->lockStack.size() + 1);
    d->lockHandlers.reserve(d->lockHandlers.size() + 1);
    WindowAct* act = Acts().empty() ? nullptr : &Acts().back();
    // The act's first write lock, while nothing it began runs; outside every
    // window, a write lock while no command runs.
    const bool begins = act != nullptr ? act->scope == nullptr && CommandScope::Current() == act->outer
                                       : CommandScope::Current() == nullptr && CommandDepth() == 0;
    if (g_lockingForScope == 0 && WriteMode(mode) && begins) {
      d->windowLocks.reserve(d->windowLocks.size() + 1);
      CommandScope::Options options;
      options.command = false;
      options.act = true;
      options.step = global && *global && std::strcmp(global, "Command:") != 0 ? global : "窗口";
      if (act != nullptr && act->ownsMark) {
        options.openMark = act->openMark;
        options.vars = act->vars;
      }
      auto scope = std::make_unique<CommandScope>(options.step, options);
      if (act != nullptr) {
        if (act->ownsMark) act->vars.reset();
        act->ownsMark = false;
        act->scope = scope.get();
      }
      d->windowLocks.push_back({d->lockStack.size() + 1, headless::HandlerDepth(), std::move(scope)});
    }
    d->lockStack.push_back(was);
    d->lockHandlers.push_back(headless::HandlerDepth());
    d->lock = mode;
    Notify([&](AcApDocManagerReactor* r) {
      r->documentLockModeChanged(doc, was, mode, mode, global ? global : "");
    });
    return Acad::eOk;
  }
  Acad::ErrorStatus unlockDocument(AcApDocument* doc) override {
    if (!Known(doc)) return Acad::eInvalidInput;
    DocumentImpl* d = Impl(doc);
    if (d->lockStack.empty()) return Acad::eNotApplicable;
    EndWindowLocks(d, d->lockStack.size(), false);
    AcAp::DocLockMode was = d->lock;
    d->lock = d->lockStack.back();
    d->lockStack.pop_back();
    d->lockHandlers.resize(d->lockStack.size());
    Notify([&](AcApDocManagerReactor* r) { r->documentLockModeChanged(doc, was, d->lock, d->lock, ""); });
    return Acad::eOk;
  }
  AcApDocumentIterator* newAcApDocumentIterator() override { return new DocIterator(); }
  void addReactor(AcApDocManagerReactor* r) override {
    if (r && std::find(D().reactors.begin(), D().reactors.end(), r) == D().reactors.end())
      D().reactors.push_back(r);
  }
  void removeReactor(AcApDocManagerReactor* r) override {
    auto it = std::find(D().reactors.begin(), D().reactors.end(), r);
    if (it == D().reactors.end()) return;
    ReactorRemoved(static_cast<std::size_t>(it - D().reactors.begin()));
    D().reactors.erase(it);
  }
  Acad::ErrorStatus setCurDocument(AcApDocument* doc, AcAp::DocLockMode mode, bool activate) override {
    if (!Known(doc)) return Acad::eInvalidInput;
    if (activate) SwitchTo(Impl(doc));
    else MakeCurrent(Impl(doc));
    if (mode != AcAp::kNone) lockDocument(doc, mode, nullptr, nullptr, false);
    return Acad::eOk;
  }
  Acad::ErrorStatus activateDocument(AcApDocument* doc, bool) override {
    if (!Known(doc)) return Acad::eInvalidInput;
    if (!D().activationEnabled) return Acad::eInvalidContext;
    SwitchTo(Impl(doc));
    return Acad::eOk;
  }
  Acad::ErrorStatus sendStringToExecute(AcApDocument* doc, const char* text, bool activate, bool,
                                        bool) override {
    if (!text) return Acad::eInvalidInput;
    if (doc && !Known(doc)) return Acad::eInvalidInput;
    if (doc && activate && doc != D().current) SwitchTo(Impl(doc));
    TypeString(text);
    return Acad::eOk;
  }
  // New, open and close of the current drawing belong to the application
  // context: inside a command they are refused.
  Acad::ErrorStatus appContextNewDocument(const char*) override {
    if (CommandDepth() > 0) return Acad::eInvalidContext;
    NewDocument();
    return Acad::eOk;
  }
  Acad::ErrorStatus appContextOpenDocument(const char* fileName) override {
    if (CommandDepth() > 0) return Acad::eInvalidContext;
    std::string error;
    if (!fileName || !OpenDocument(KdPath(fileName), error)) {
      EnsureLineStart();
      Print(error + "\n");
      return Acad::eFileNotFound;
    }
    return Acad::eOk;
  }
  Acad::ErrorStatus closeDocument(AcApDocument* doc) override {
    if (!Known(doc)) return Acad::eInvalidInput;
    if (CommandDepth() > 0 && doc == D().current) return Acad::eInvalidContext;
    CloseDocument(doc);
    return Acad::eOk;
  }
  int inputPending(AcApDocument*) override { return 0; }
  Acad::ErrorStatus disableDocumentActivation() override {
    D().activationEnabled = false;
    return Acad::eOk;
  }
  Acad::ErrorStatus enableDocumentActivation() override {
    D().activationEnabled = true;
    return Acad::eOk;
  }
  bool isDocumentActivationEnabled() override { return D().activationEnabled; }
  int documentCount() const override { return static_cast<int>(D().docs.size()); }
  // The framework's resource handle follows the stack, so that dialogs and
  // strings are looked up in the module pushed last.
  void pushResourceHandle(HINSTANCE h) override {
#ifdef KD_HAVE_WINDOWS
    D().resourceStack.push_back(AfxGetResourceHandle());
    AfxSetResourceHandle(h);
#else
    D().resourceStack.push_back(D().resource);
#endif
    D().resource = h;
  }
  void pushAcadResourceHandle() override { pushResourceHandle(acedGetAcadResourceInstance()); }
  void popResourceHandle() override {
    if (D().resourceStack.empty()) return;
    D().resource = D().resourceStack.back();
    D().resourceStack.pop_back();
#ifdef KD_HAVE_WINDOWS
    AfxSetResourceHandle(D().resource);
#endif
  }
  Acad::ErrorStatus sendModelessInterrupt(AcApDocument*) override { return Acad::eOk; }
};

class Linker : public AcRxDynamicLinker {
 public:
  App* Find(void* appId) const {
    for (auto& a : D().apps)
      if (a.get() == appId) return a.get();
    return nullptr;
  }
  bool loadModule(const char* fileName, bool printIt, bool) override {
    std::string error;
    bool ok = fileName && kdhost::LoadModule(KdPath(fileName), error);
    if (!ok && printIt) {
      EnsureLineStart();
      Print(error + "\n");
    }
    return ok;
  }
  bool unloadModule(const char* fileName, bool) override {
    if (!fileName) return false;
    std::string base = Upper(BaseName(fileName));
    for (auto& a : D().apps)
      if (Upper(a->name) == base) {
        if (!a->unlocked) return false;
        UnloadApp(a.get());
        return true;
      }
    return false;
  }
  bool loadApp(const char*, int, bool, bool) override { return false; }
  bool unlockApplication(void* appId) const override {
    App* a = Find(appId);
    if (a) a->unlocked = true;
    return a != nullptr;
  }
  bool lockApplication(void* appId) const override {
    App* a = Find(appId);
    if (a) a->unlocked = false;
    return a != nullptr;
  }
  bool isApplicationLocked(const char* name) const override {
    for (auto& a : D().apps)
      if (name && Upper(a->name) == Upper(name)) return !a->unlocked;
    return false;
  }
  bool registerAppMDIAware(void* appId) const override {
    App* a = Find(appId);
    if (a) a->mdiAware = true;
    return a != nullptr;
  }
  bool registerAppNotMDIAware(void* appId) const override {
    App* a = Find(appId);
    if (a) a->mdiAware = false;
    return a != nullptr;
  }
};

}  // namespace

HINSTANCE CurrentResourceHandle() { return D().resource; }

}  // namespace kdhost

using namespace kdhost;

AcApDocManager* acDocManagerPtr() {
  static Manager m;
  return &m;
}

AcApDocument* curDoc() { return acDocManagerPtr()->curDocument(); }

AcRxDynamicLinker* acrxDynamicLinkerPtr() {
  static Linker l;
  return &l;
}

AcArray<char*>* acrxLoadedApps() {
  auto* list = new AcArray<char*>();
  for (App* a : Apps()) {
    char* s = new char[a->name.size() + 1];
    std::strcpy(s, a->name.c_str());
    list->append(s);
  }
  return list;
}

int acedArxLoad(const char* app) {
  if (!app) return RTERROR;
  std::string base = Upper(app);
  for (App* a : Apps())
    if (Upper(a->name) == base) return RTERROR;   // already loaded
  // The host's own 3D application: its commands (rotate3d) are built in here.
  if (base == "GEOM3D.ARX" || base == "GEOM3D") {
    kdhost::RegisterBuiltinApp(app);
    return RTNORM;
  }
  std::string error;
  if (!kdhost::LoadModule(KdPath(app), error)) {
    EnsureLineStart();
    Print(error + "\n");
    return RTERROR;
  }
  return RTNORM;
}

int acedArxUnload(const char* app) {
  return app && acrxDynamicLinker->unloadModule(app, false) ? RTNORM : RTERROR;
}

resbuf* acedArxLoaded() {
  resbuf* head = nullptr;
  resbuf* tail = nullptr;
  for (App* a : Apps()) {
    resbuf* rb = acutNewRb(RTSTR);
    rb->resval.rstring = acutNewString(a->name.c_str());
    if (!head) head = rb;
    else tail->rbnext = rb;
    tail = rb;
  }
  return head;
}
