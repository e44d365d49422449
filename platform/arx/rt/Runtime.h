// Internal state of the headless host, shared by the runtime's source files.
// Not a public header: applications use aced.h and the test/program API in
// acedhost.h.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <afx.h>

#include "acedhost.h"
#include "aced.h"
#include "gepnt3d.h"

class AcDbEntity;

namespace kdhost {

// ---- Output ----
void Print(const std::string& gbk);        // command-line text (GBK)
void EnsureLineStart();                     // a new line unless at one already
// A refusal told: `gbk` printed as given (nothing for ""), and the entry
// being taken (a script line, or an entry typed by an application) counted as
// a refused line, once however many refusals it meets. Every refusal the host
// tells, and every one an application tells (kdhostAnswerRefused), goes
// through it.
void TellRefusal(const std::string& gbk);
std::string Upper(const std::string& s);    // ASCII upper case (GBK bytes kept)
std::string Trim(const std::string& s);

// ---- Input entries ----
enum class EntryKind { Text, Cancel, End, Drag };
struct Entry {
  EntryKind kind = EntryKind::End;
  std::string text;                // Text: what was typed (GBK)
  AcGePoint3d point;               // Drag: cursor position
};
// Next entry a person gives: typed strings first, then script lines. '@' lines
// run their verb (hover lines call the point monitors) and reading goes on;
// with wantDrag, "@drag x,y" comes back as a Drag entry.
Entry ReadEntry(bool wantDrag = false);
// Makes modal dialogs run on the script: each turn of a dialog's modal loop
// takes the next script line (see ModalStep in Session.cpp).
void InstallModalLoop();
// Echo of an answer after its prompt.
void Echo(const std::string& text);
// Shows the prompt of an answer asked: on a line of its own (a line end put
// first when the output does not end with one). The prompt a person sees now
// (PromptText) is its last line, or the idle prompt "命令:".
void ShowPrompt(const std::string& prompt);
std::string PromptText();
bool ParsePoint(const std::string& text, AcGePoint3d& pt, const AcGePoint3d* base = nullptr);
bool ParseReal(const std::string& text, double& value);
bool ParseInt(const std::string& text, long& value);
// Radians of an angle typed in degrees; one of many turns (beyond a double's
// radians) is taken within one turn first.
double DegreesToRadians(double degrees);
// A whole number from lo to hi (lo, hi within int); false for any other answer.
bool ParseIntIn(const std::string& text, long lo, long hi, int& value);

// ---- Command state ----
int CommandDepth();
// CMDNAMES: the names of the commands running, outermost first, joined by "'".
std::string CommandNamesText();
// The application command running now, counted from the first; 0 at the
// idle prompt.
long CommandRun();
// The undo level of one command, known by its identity (UndoBeginCommand).
struct UndoLevel {
  AcDbDatabase* db = nullptr;      // null: no level
  long serial = 0;
};

// Every variable as an act began (SysVars.cpp): the current drawing's header
// but its handle seed, the document's own and the session's. RestoreVars puts
// them back, allocating nothing.
class SavedVars;
std::shared_ptr<SavedVars> SaveVars();          // throws when short of memory
void RestoreVars(SavedVars& saved) noexcept;
// A prompt is reading input: what runs now (a verb's window, a posted call)
// is the person's act beside the command that waits.
bool ReadingAtPrompt();

// One running command on any route (a registered command, a host command, a
// LISP form or function, a window's change of the drawing): its name in
// CMDNAMES, the document lock it holds, its undo level, every variable as it
// began and every object it opens. Built whole or not at all (the constructor throws and leaves
// nothing) before the command runs. Ended whole by its own identity: Finish
// (or the destructor) with success ends the level and keeps what the command
// did; on failure, what the command left open is closed, read ones too, and
// only then is its level undone and every variable put back as it began.
// Ending neither allocates nor throws; an entry the undo could not apply is
// told on the command line. A scope is an act of the person (refusals fail
// it, not what runs around it) when it is the outermost, when it begins while
// a prompt reads input (a window's act, a command typed transparently), or
// when its options say so.
class CommandScope {
 public:
  struct Options {
    AcApDocument* lock = nullptr;  // locked for writing while the scope lasts
    bool undoLevel = true;         // a level of its own (U and UNDO have none)
    std::string step;              // the level's name for U; the command name when empty
    bool command = true;           // counted in CMDNAMES (a typed LISP form is not)
    bool hostCommand = false;      // one of the host's own: it tells a refused write itself
    bool act = false;              // an act of the person's whatever runs around it
    // Where the act began, when before the scope (a window's handler that
    // opened objects or set variables before it locked): the open log's
    // mark, taken by acdbOpenLogBegin and ended by the scope, and the
    // variables then. Taken when the scope is built when absent.
    static constexpr std::size_t kNoMark = std::size_t(-1);
    std::size_t openMark = kNoMark;
    std::shared_ptr<SavedVars> vars;
  };
  explicit CommandScope(const std::string& name) : CommandScope(name, Options()) {}
  CommandScope(const std::string& name, const Options& options);
  ~CommandScope();
  CommandScope(const CommandScope&) = delete;
  CommandScope& operator=(const CommandScope&) = delete;

  // Runs fn under the last guard (a box names the command); false when the
  // guard ended it. The scope is then failed.
  bool RunGuarded(const std::string& shown, const std::function<void()>& fn);
  // Runs fn; what it throws fails the scope and goes on to the caller.
  void Run(const std::function<void()>& fn);
  // Marks the command failed: at its end it is undone whole. `message`, when
  // given, is printed once at that end (a write refused inside the command).
  void Fail(const std::string& message = "") noexcept;
  bool Failed() const { return m_failed; }
  bool HostCommand() const { return m_hostCommand; }
  // Ends the scope now (the destructor does nothing more).
  void Finish() noexcept;

  // The innermost scope running, null at the idle prompt.
  static CommandScope* Current();
  // The act the person started that runs now: the innermost scope that is
  // an act (the outermost one at the latest).
  static CommandScope* Outermost();
  bool Act() const { return m_act; }
  // A refusal was told while the act ran: a step of it that holds no change
  // is dropped at its end.
  void NoteRefused() noexcept { m_refused = true; }

 private:
  void Unwind(int steps) noexcept;
  std::string m_name;
  AcApDocument* m_lock = nullptr;
  UndoLevel m_level;
  std::size_t m_openMark = 0;
  CommandScope* m_outer = nullptr;
  int m_steps = 0;                 // how many of the parts were taken
  bool m_counted = false;
  bool m_hostCommand = false;
  bool m_act = false;
  std::shared_ptr<SavedVars> m_vars;
  bool m_failed = false;
  bool m_refused = false;          // a refusal was told in the act
  std::string m_message;           // reserved when the scope is built
  bool m_messageSet = false;
};
// Builds a command's scope and runs fn in it under the last guard, whose box
// names `shown`; a scope that cannot be built (no memory) ends with that box
// too, and nothing of it stays. False when the guard ended the command.
bool RunCommandGuarded(const std::string& name, const CommandScope::Options& options, const std::string& shown,
                       const std::function<void()>& fn);
// Fails the act running now (Outermost: a refused write undoes the whole
// command or window act the person started), with a message told once at
// its end; false at the idle prompt.
bool FailCommand(const std::string& message);
// Thrown where a write on a locked layer is refused inside a command the
// person started from an application (its command, a LISP call, a window's
// act): the command is failed already, so the guards that meet it show no box
// (the scope tells the refusal once, at its end). A user exception, as a
// window's own guard takes it: told already.
class CLockedLayerRefusal : public CUserException {};
// An entry "'NAME" at a prompt: the command runs nested (or is refused) and
// true, so the prompt asks again; false for any other entry.
bool RunTransparent(const std::string& text);
// The last guard of an application's command or function: an exception that
// leaves fn (no memory, or any other) ends it with a box naming it, and the
// host and the drawing go on. False when fn ended so.
bool RunGuarded(const std::string& name, const std::function<void()>& fn);
// The same guard for every other call into an application (an input-point
// monitor, a document reactor, an application message): `act` names it in
// the box ("内存不足，<act>已中止。", "<act>出错，已中止：<what>").
bool RunGuardedCall(const std::string& act, const std::function<void()>& fn);

// ---- LISP ----
struct LispValue;
using LispPtr = std::shared_ptr<LispValue>;
struct LispValue {
  enum Kind { Nil, T, Int, Real, Str, Sym, List, Ename, Picks, Point } kind = Nil;
  long i = 0;
  double r = 0;
  double pt[3] = {0, 0, 0};
  bool pt3d = true;
  std::string s;
  std::int64_t name[2] = {0, 0};
  std::vector<LispPtr> items;
};
LispPtr LispFromResbuf(const resbuf*& rb);     // one value; advances rb
resbuf* LispToResbuf(const LispPtr& v);       // one value as a chain (lists with RTLB/RTLE)
std::string LispToText(const LispPtr& v);
// Evaluates a typed form; false with the host's error printed.
bool LispEvalText(const std::string& text, LispPtr& result);
// Calls a defined external function; false when the name is not defined.
bool LispCallExternal(const std::string& name, const resbuf* args, LispPtr& result, int& status,
                      const std::string& step = "");
bool LispIsDefined(const std::string& name);
void LispDocumentClosed(AcApDocument* doc);

// ---- Applications ----
struct App {
  std::string name;
  void* module = nullptr;                      // dlopen handle, null for in-process
  AcRxEntryPointFunc entry = nullptr;
  bool unlocked = false;
  bool mdiAware = false;
};
App* CurrentApp();                              // the application being called
AcRx::AppRetCode SendAppMessage(App* app, AcRx::AppMsgCode msg);
void SendAllApps(AcRx::AppMsgCode msg);
std::vector<App*> Apps();
void RegisterBuiltinApp(const std::string& name);   // listed as loaded, no messages

// ---- Documents ----
struct DocumentImpl;
DocumentImpl* Impl(AcApDocument* doc);
AcDbDatabase* CurDb();
std::vector<AcApDocument*> Documents();
bool IsOpenDocument(const AcApDocument* doc);   // allocates nothing
// A command's scope locks its document for writing (never a window's act).
Acad::ErrorStatus LockForScope(AcApDocument* doc);

// ---- Host commands ----
struct Token {
  enum Kind { Str, Real, Int, Point, Ename, Picks, Pause } kind = Str;
  std::string s;
  double r = 0;
  long i = 0;
  AcGePoint3d pt;
  std::int64_t name[2] = {0, 0};
};
bool IsHostCommand(const std::string& name);
// Runs a host command typed at the command line (arguments from the person).
int RunHostCommandInteractive(const std::string& name);
// A host command from a list (acedCmd); with refusalsCount (a typed LISP
// form's), an argument it refuses is a refused line.
int RunCommandResbuf(const resbuf* rb, bool refusalsCount = false);
bool ResumePendingCommand();                    // a command left waiting by acedCommand
void DropPendingCommand();
bool HasPendingCommand();

// ---- Registered commands ----
AcEdCommand* FindRegisteredCommand(const std::string& name);
// act: typed while a command waits at a prompt (transparently), an act of its own.
void RunRegisteredCommand(AcEdCommand* cmd, bool act = false);

// ---- Selection ----
// What lies under the pick box (the square of half side `aperture` about pt
// in the plan), topmost first: each entity by its own geometry.
void PickEntities(const AcGePoint3d& pt, double aperture, std::vector<AcDbObjectId>& ids);
// Whether the entity lies under that square: a curve crossing it or inside
// it, a point inside it, a text by its turned box (filled), a block reference
// by its block's entities as it places them (nested references too) and its
// visible attributes, a hatch by its boundary, other entities by their extents.
bool InPickBox(const AcDbEntity* ent, const AcGePoint3d& pt, double half);
double PickBoxSize();                          // pick box in drawing units
double ApertureSize();
bool InteractiveSelect(const std::string& prompt, std::vector<AcDbObjectId>& ids, bool single,
                       const resbuf* filter, int& status);
bool SelectionSetIds(const ads_name ss, std::vector<AcDbObjectId>& ids);
void NewSelectionSet(const std::vector<AcDbObjectId>& ids, ads_name ss);
void SetPreviousSelection(const std::vector<AcDbObjectId>& ids);
bool MatchFilter(const AcDbObjectId& id, const resbuf* filter);
void CallPointMonitors(const AcGePoint3d& pt, bool print);
std::vector<AcEdInputPointMonitor*> MonitorsOf(AcApDocument* doc);
bool WcMatch(const std::string& value, const std::string& pattern);   // the host's wcmatch

// ---- System variables ----
void ResetSysVars();
bool GetSysVarText(const std::string& name, std::string& value);
int GetSysVarInt(const std::string& name, int fallback = 0);
double GetSysVarReal(const std::string& name, double fallback = 0);
void SetSysVarInt(const std::string& name, int value);
void SetSysVarText(const std::string& name, const std::string& value);
void SetSysVarPoint(const std::string& name, const AcGePoint3d& pt);
AcGePoint3d GetSysVarPoint(const std::string& name);

// ---- Undo ----
// A command's level; throws (no room) and keeps nothing then.
UndoLevel UndoBeginCommand(const std::string& name);
// Ends that level (and any left above it) keeping what it did; with
// dropEmpty, a step of its own that holds no change is dropped (U then undoes
// the step before it).
void UndoEndCommand(const UndoLevel& level, bool dropEmpty = false) noexcept;
// Ends the level that the guard ended: what it changed is undone and no step
// of it stays; answers the entries that could not be undone (0: all were).
int UndoAbandonCommand(const UndoLevel& level) noexcept;
int UndoBack(int steps);                       // steps undone
int UndoToMark();
void UndoMark();
void UndoGroupBegin();
void UndoGroupEnd();
void UndoReset(AcDbDatabase* db);

// ---- Linetype files ----
struct LinetypeDef {
  std::string name, text;          // text: the description shown beside the name
  std::vector<double> dashes;      // dash (> 0), gap (< 0) or dot (0) lengths
};
// The simple definitions of a .lin text ("*NAME,description" then "A,..."),
// in the file's order; complex ones (text or shapes) are left out.
std::vector<LinetypeDef> ParseLinetypes(const std::string& text);
// The standard linetype file the host carries (acadiso.lin).
const char* StandardLinetypeFileName();
const char* StandardLinetypeFileText();

// ---- View ----
struct View {
  AcGePoint3d center;
  double height = 0;                           // drawing units shown vertically
};
View& CurrentView();
void ZoomExtents();
// The view a drawing was saved with (its "*Active" viewport), false when it
// holds none that can be shown; StoreView writes a view there for the save.
bool SavedView(AcDbDatabase* db, View& v);
void StoreView(AcDbDatabase* db, const View& v);
constexpr int kScreenHeightPixels = 768;
constexpr int kScreenWidthPixels = 1024;

}  // namespace kdhost
