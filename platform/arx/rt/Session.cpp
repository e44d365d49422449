// The headless host's session: output, the typed-string and script queues,
// the idle command loop and the script verbs of the CAD host.
#include "kdfiles.h"
#include <algorithm>
#include <cctype>
#include <climits>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include "Runtime.h"
#include "acedidle.h"
#include "dbmain.h"
#include "headless.h"
#include "kdhostext.h"
#include "kdhostfailures.h"

// The window layer registers its verbs (dlg, menu, answer, file, timer, ...).
#include <afxwin.h>
#include "kdactscope.h"
#include "kdkeepfocus.h"
#include "kdnumtext.h"

namespace kdhost {
namespace {

struct SessionState {
  std::deque<std::string> typed;      // from SendMsgToAutoCAD / sendStringToExecute
  std::deque<std::string> script;     // lines of the script, GBK
  bool atLineStart = true;
  bool afterEcho = false;     // an answer was echoed: the next text starts a new line
  int depth = 0;
  std::vector<std::string> commandNames;
  bool verbsRegistered = false;
  bool running = false;
  int reading = 0;            // inside ReadEntry: a verb or a posted message runs
  // Loops that take script lines under the idle prompt's own, innermost last:
  // a prompt (of a command, a jig, a selection, a window's pick) or a modal
  // dialog's turn. What they stand on must stay: the document verbs wait for
  // the idle prompt.
  std::vector<char> loops;    // 'p' prompt, 'm' modal dialog
  int refused = 0;            // lines refused since the last reset
  long entry = 0;             // the entry being taken: script lines and typed entries, counted
  std::set<long> refusedEntries;   // the entries counted in refused
  std::vector<std::string> failuresTold;   // kdhostFailureTold's texts
  long runs = 0;              // commands begun at the idle prompt
};

SessionState& S() {
  static SessionState s;
  return s;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A refused entry counts once, however many refusals it meets (a verb's line
// and the refusal told by what it ran).
void MarkEntryRefused(long entry) noexcept {
  bool first = true;
  try {
    first = S().refusedEntries.insert(entry).second;
  } catch (...) {
  }
  if (first) ++S().refused;
}

}  // namespace

// ---------------------------------------------------------------- output

void Print(const std::string& gbk) {
  if (gbk.empty()) return;
  if (S().afterEcho) {
    // The person's Enter ended the line; a leading "\n" of the next text is that line end.
    S().afterEcho = false;
    if (gbk[0] == '\n') {
      if (gbk.size() == 1) {
        S().atLineStart = true;
        headless::Out("\n");
        return;
      }
    } else {
      headless::Out("\n");
    }
  }
  headless::Out(gbk);
  S().atLineStart = gbk.back() == '\n';
}

void EnsureLineStart() {
  if (S().afterEcho) {
    S().afterEcho = false;
    headless::Out("\n");
    S().atLineStart = true;
  } else if (!S().atLineStart) {
    Print("\n");
  }
}

std::string Upper(const std::string& s) {
  std::string r = s;
  for (size_t i = 0; i < r.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(r[i]);
    if (c >= 0x80) {          // GBK lead byte: keep the pair
      ++i;
      continue;
    }
    r[i] = static_cast<char>(std::toupper(c));
  }
  return r;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

static std::string& LastPrompt() {
  static std::string p;
  return p;
}

void ShowPrompt(const std::string& prompt) {
  // A prompt starts a line of its own, also after a message left without its line end.
  if (!prompt.empty() && prompt[0] != '\n' && !S().afterEcho && !S().atLineStart) Print("\n");
  Print(prompt);
  size_t nl = prompt.find_last_of('\n');
  LastPrompt() = nl == std::string::npos ? prompt : prompt.substr(nl + 1);
}

std::string PromptText() { return IsQuiescent() ? std::string("命令:") : LastPrompt(); }

void Echo(const std::string& text) {
  if (!text.empty()) Print(text);
  S().afterEcho = true;
  S().atLineStart = false;
}

// ---------------------------------------------------------------- parsing

// A number typed at a prompt is read as every typed number is (kdnumtext.h):
// no hexadecimal, "nan", "inf", or digits beyond a double either way.
bool ParseReal(const std::string& text, double& value) { return KdReadRealText(Trim(text).c_str(), value); }

bool ParseInt(const std::string& text, long& value) {
  long long v = 0;
  if (!KdReadWholeText(Trim(text).c_str(), v) || v < LONG_MIN || v > LONG_MAX) return false;
  value = static_cast<long>(v);
  return true;
}

double DegreesToRadians(double degrees) {
  if (std::fabs(degrees) > 1e300) degrees = std::fmod(degrees, 360.0);
  return degrees * 3.14159265358979323846 / 180.0;
}

bool ParseIntIn(const std::string& text, long lo, long hi, int& value) {
  long v = 0;
  if (!ParseInt(text, v) || v < lo || v > hi) return false;
  value = static_cast<int>(v);
  return true;
}

bool ParsePoint(const std::string& text, AcGePoint3d& pt, const AcGePoint3d* base) {
  std::string t = Trim(text);
  bool relative = false;
  if (!t.empty() && t[0] == '@') {
    relative = true;
    t = t.substr(1);
  }
  AcGePoint3d from = base ? *base : GetSysVarPoint("LASTPOINT");
  size_t lt = t.find('<');
  if (relative && lt != std::string::npos) {      // @distance<angle
    double d, a;
    if (!ParseReal(t.substr(0, lt), d) || !ParseReal(t.substr(lt + 1), a)) return false;
    a = DegreesToRadians(a);
    pt = AcGePoint3d(from.x + d * std::cos(a), from.y + d * std::sin(a), from.z);
    return acdbHoldsPoint(pt);
  }
  if (relative && t.empty()) {          // "@": the last point
    pt = from;
    return true;
  }
  std::vector<double> v;
  size_t start = 0;
  while (true) {
    size_t comma = t.find(',', start);
    double x;
    if (!ParseReal(t.substr(start, comma == std::string::npos ? std::string::npos : comma - start), x))
      return false;
    v.push_back(x);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (v.size() < 2 || v.size() > 3) return false;
  double z = v.size() == 3 ? v[2] : (relative ? 0.0 : GetSysVarReal("ELEVATION", 0.0));
  if (relative)
    pt = AcGePoint3d(from.x + v[0], from.y + v[1], from.z + z);
  else
    pt = AcGePoint3d(v[0], v[1], z);
  return acdbHoldsPoint(pt);   // a sum beyond a double is refused as such a number is
}

// ---------------------------------------------------------------- idle calls

namespace {

// A fixed table: registering, removing and calling allocate nothing.
constexpr int kIdleFunctions = 16;
AcedOnIdleMsgFn g_idle[kIdleFunctions] = {};

// The host is idle: each function registered is called under the guard, in
// the order registered; one removed meanwhile is not called.
void CallIdleFunctions() {
  for (int i = 0; i < kIdleFunctions; ++i) {
    const AcedOnIdleMsgFn fn = g_idle[i];
    if (fn != nullptr) RunGuardedCall("空闲通知", [fn] { fn(); });
  }
}

void DropIdleFunctions() {
  for (AcedOnIdleMsgFn& fn : g_idle) fn = nullptr;
}

}  // namespace

// ---------------------------------------------------------------- typed text

void TypeString(const std::string& gbk) {
  // What a person's act types (a window's button typing its command) goes
  // with the act: dropped when it fails, before the prompt takes it.
  if (KdActScope::Person()) {
    static long typings = 0;
    const std::size_t before = S().typed.size();
    KdActNote(reinterpret_cast<const void*>((std::uintptr_t(++typings) << 4) | (std::uintptr_t(1) << 62)),
              [before](bool failed) {
                if (failed)
                  while (S().typed.size() > before) S().typed.pop_back();
              });
  }
  // Blanks and line ends end an entry, except inside strings and parentheses;
  // ESC and ^C characters cancel.
  std::string cur;
  int paren = 0;
  bool inStr = false;
  bool pending = false;
  auto flush = [&]() {
    S().typed.push_back(cur);
    cur.clear();
    pending = false;
  };
  for (size_t i = 0; i < gbk.size(); ++i) {
    char c = gbk[i];
    unsigned char uc = static_cast<unsigned char>(c);
    if (uc >= 0x80 && i + 1 < gbk.size()) {
      cur += c;
      cur += gbk[++i];
      pending = true;
      continue;
    }
    if (c == 27 || c == 3) {
      if (pending) flush();
      S().typed.push_back("^C");
      continue;
    }
    if (inStr) {
      cur += c;
      if (c == '\\' && i + 1 < gbk.size()) cur += gbk[++i];
      else if (c == '"') inStr = false;
      continue;
    }
    if (c == '"') {
      inStr = true;
      cur += c;
      pending = true;
      continue;
    }
    if (c == '(') ++paren;
    if (c == ')' && paren > 0) --paren;
    if ((c == '\n' || c == '\r' || c == ' ') && paren == 0) {
      if (c == '\r' && i + 1 < gbk.size() && gbk[i + 1] == '\n') ++i;
      flush();
      continue;
    }
    cur += c;
    pending = true;
  }
  if (pending) flush();
}

void CancelCommandLine() {
  // What the person's Esc would do: a command left half-fed by acedCommand is
  // dropped; a command waiting at a prompt (the call comes from a window while
  // the host reads input) reads a cancel.
  if (HasPendingCommand()) {
    DropPendingCommand();
    EnsureLineStart();
    Print("*取消*\n");
    return;
  }
  if (S().depth > 0 && S().reading > 0) S().typed.push_front("^C");
}

bool IsQuiescent() { return S().depth == 0 && !HasPendingCommand(); }

int CommandDepth() { return S().depth; }

long CommandRun() { return S().depth > 0 ? S().runs : 0; }

namespace {

// `what` names the act in the box: "命令 X " for a command, so its texts read
// "内存不足，命令 X 已中止。" and "命令 X 出错，已中止：...".
// `failed`, when given, runs first when fn failed, before the box.
// `name`, when given and not empty, names the command in place of `what`.
bool Guard(const std::string& what, const std::function<void()>& fn, bool command,
           CommandScope* failed = nullptr, const std::string* name = nullptr) {
  std::exception_ptr failure;
  const long ends = headless::ScopeEndFailuresNoted();
  try {
    fn();
    // A step of its scopes' ends that failed fails it too.
    headless::EndScopeEndFailures(ends);
    return true;
  } catch (...) {
    headless::ForgetScopeEndFailures(ends);
    failure = std::current_exception();
  }
  if (failed) {
    // The command is undone before its box shows.
    failed->Fail();
    failed->Finish();
  }
  try {
    std::rethrow_exception(failure);
  } catch (CLockedLayerRefusal* refusal) {
    // Told by the failed command's scope: no box.
    refusal->Delete();
    return false;
  } catch (...) {
  }
  try {
    CString text;
    const std::string shown = name && !name->empty() ? "命令 " + *name + " " : what;
    try {
      std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
      text.Format("内存不足，%s已中止。", shown.c_str());
    } catch (const std::exception& e) {
      text.Format("%s出错，已中止：%s", shown.c_str(), e.what());
    } catch (CException* e) {
      char why[512] = "";
      if (!e->GetErrorMessage(why, sizeof why)) why[0] = '\0';
      e->Delete();
      text.Format("%s出错，已中止。%s", shown.c_str(), why);
    } catch (...) {
      text.Format("%s出错，已中止。", shown.c_str());
    }
    // Nothing of it waits for input any more; the drawing stays open.
    if (command && HasPendingCommand()) DropPendingCommand();
    EnsureLineStart();
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
  } catch (...) {
    // No memory left even for the box: a fixed line, nothing allocated.
    headless::TellUnshownFailureBox();
  }
  return false;
}

}  // namespace

bool RunGuarded(const std::string& name, const std::function<void()>& fn) {
  return Guard("命令 " + name + " ", fn, true);
}

bool RunGuardedCall(const std::string& act, const std::function<void()>& fn) { return Guard(act, fn, false); }

std::string CommandNamesText() {
  std::string names;
  for (auto& n : S().commandNames) names += (names.empty() ? "" : "'") + n;
  return names;
}

namespace {
CommandScope*& Innermost() {
  static CommandScope* scope = nullptr;
  return scope;
}
}  // namespace

CommandScope* CommandScope::Current() { return Innermost(); }

CommandScope* CommandScope::Outermost() {
  CommandScope* s = Innermost();
  while (s && !s->m_act && s->m_outer) s = s->m_outer;
  return s;
}

bool ReadingAtPrompt() { return S().reading > 0 && !S().loops.empty() && S().loops.back() == 'p'; }

// The parts are taken in order; steps counts those taken, and Unwind gives
// them back newest first.
CommandScope::CommandScope(const std::string& name, const Options& options) {
  try {
    m_name = name;
    m_hostCommand = options.hostCommand;
    m_act = options.act || Innermost() == nullptr || ReadingAtPrompt();
    // The variables as the act began, put back when it is undone.
    if (options.vars) m_vars = options.vars;
    else if (options.undoLevel) m_vars = SaveVars();
    // Fail's message, copied without allocating: room for a layer name of
    // the longest a drawing holds (255 bytes) with its text around it.
    m_message.reserve(512);
    if (options.command) {
      S().commandNames.push_back(name);   // CMDNAMES and CMDACTIVE read them
      if (S().depth++ == 0) ++S().runs;
      m_counted = true;
    }
    m_steps = 1;
    if (options.lock && LockForScope(options.lock) == Acad::eOk) m_lock = options.lock;
    m_steps = 2;
    if (options.undoLevel) m_level = UndoBeginCommand(options.step.empty() ? name : options.step);
    m_steps = 3;
    m_openMark = options.openMark != Options::kNoMark ? options.openMark : acdbOpenLogBegin();
    m_steps = 4;
  } catch (...) {
    // Short of memory: the command does not start, and nothing of it stays.
    Unwind(m_steps);
    m_steps = 0;
    throw;
  }
  m_outer = Innermost();
  Innermost() = this;
}

CommandScope::~CommandScope() { Finish(); }

void CommandScope::Fail(const std::string& message) noexcept {
  m_failed = true;
  if (message.empty() || m_messageSet) return;
  // Told once: the first refusal's text, cut to the room reserved.
  m_message.assign(message, 0, std::min(message.size(), m_message.capacity()));
  m_messageSet = true;
}

bool FailCommand(const std::string& message) {
  CommandScope* outer = CommandScope::Outermost();
  if (!outer) return false;
  outer->Fail(message);
  return true;
}

namespace {

// A write refused on a locked layer: inside a command the person started from
// an application, that command fails whole (undone at its end, the refusal
// told once) and the throw ends it here, so nothing runs after the refused
// write. The host's own commands tell their refusals themselves, and outside
// every command the caller has the status. Unwinding already, the command is
// only failed.
void RefuseLockedLayerWrite(const char* layer) {
  CommandScope* outer = CommandScope::Outermost();
  if (!outer || outer->HostCommand()) return;
  outer->Fail(std::string("图层") + layer + "已锁定，命令未执行！");
  if (std::uncaught_exceptions() == 0) throw new CLockedLayerRefusal;
}

const bool kLockedLayerHookSet = (acdbSetLockedLayerHook(RefuseLockedLayerWrite), true);

}  // namespace

void CommandScope::Unwind(int steps) noexcept {
  int notUndone = 0;
  if (steps >= 4) acdbOpenLogEnd(m_openMark, m_failed);   // closed before the undo
  if (steps >= 3) {
    // A refused act that changed nothing leaves no step for U.
    if (m_failed) notUndone = UndoAbandonCommand(m_level);
    else UndoEndCommand(m_level, m_refused);
    // After the undo: a current layer it removed comes back first.
    if (m_failed && m_vars) RestoreVars(*m_vars);
  }
  // The document may have been closed by the command.
  if (steps >= 2 && m_lock && IsOpenDocument(m_lock)) {
    try {
      acDocManager->unlockDocument(m_lock);   // unlocked first, then the reactors are told
    } catch (...) {
    }
  }
  if (steps >= 1 && m_counted) {
    S().commandNames.pop_back();
    --S().depth;
  }
  if (steps < 4 || !m_failed || (notUndone == 0 && !m_messageSet)) return;
  try {
    EnsureLineStart();
    if (m_messageSet) TellRefusal(m_message + "\n");
    if (notUndone > 0) Print("命令 " + m_name + " 未能完全撤消：" + std::to_string(notUndone) + " 处修改仍在图中。\n");
  } catch (...) {
    static const char kLine[] = u8"\n命令未能完全撤消（内存不足，无法说明）。\n";
    std::fwrite(kLine, 1, sizeof kLine - 1, stderr);
  }
}

void CommandScope::Finish() noexcept {
  if (m_steps == 0) return;
  if (Innermost() == this) Innermost() = m_outer;
  const int steps = m_steps;
  m_steps = 0;
  Unwind(steps);
}

bool CommandScope::RunGuarded(const std::string& shown, const std::function<void()>& fn) {
  return Guard("命令 " + shown + " ", fn, true, this);
}

bool RunCommandGuarded(const std::string& name, const CommandScope::Options& options, const std::string& shown,
                       const std::function<void()>& fn) {
  bool done = false;
  const bool built = RunGuarded(shown, [&] {
    CommandScope scope(name, options);
    done = scope.RunGuarded(shown, fn);
  });
  return built && done;
}

void CommandScope::Run(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    Fail();
    Finish();
    throw;
  }
}

// ---------------------------------------------------------------- script

static void RegisterHostVerbs();

void FeedLines(const std::vector<std::string>& utf8Lines) {
  for (const auto& l : utf8Lines) {
    std::string line = l;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    S().script.push_back(headless::Utf8ToGbk(line));
  }
}

void FeedText(const std::string& utf8Text) {
  std::vector<std::string> lines;
  std::string cur;
  for (char c : utf8Text) {
    if (c == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  FeedLines(lines);
}

bool FeedScriptFile(const std::string& path, std::string& error) {
  KdInStream in(path);
  if (!in) {
    error = "cannot open the script \"" + KdSystemPath(path) + "\"";
    return false;
  }
  // Read whole: no memory for it throws (a stream would end the script short).
  std::string text;
  try {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    text.clear();   // unreadable: as an empty script
  }
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text = text.substr(3);
  FeedText(text);
  return true;
}

namespace {
struct ReadingScope {
  ReadingScope() { ++S().reading; }
  ~ReadingScope() { --S().reading; }
};
struct LoopScope {
  explicit LoopScope(char kind) : on(kind != 0) {
    if (on) S().loops.push_back(kind);
  }
  ~LoopScope() {
    if (on) S().loops.pop_back();
  }
  bool on;
};
}  // namespace

// Answers queued for a script line that no box took while it ran are refused.
static void RefuseAnswers(const std::vector<headless::StaleAnswer>& stale) {
  for (const headless::StaleAnswer& a : stale) {
    EnsureLineStart();
    Print(std::string("@") + headless::AnswerVerb(a.kind) + " " + a.value + ": no " + headless::AnswerTaker(a.kind) +
          " took this answer\n");
    ++S().refused;   // the answer's own line
  }
}

// A script line is taken: the answers of the line before that are left over are refused.
// A comment line: its first character past the blanks is ';' (nothing allocated).
static bool IsCommentLine(const std::string& line) {
  for (char c : line)
    if (!std::isspace(static_cast<unsigned char>(c))) return c == ';';
  return false;
}

static void TakeScriptLine() {
  S().script.pop_front();
  ++S().entry;
  RefuseAnswers(headless::BeginScriptLine());
}

// The variables a person sets for himself, watched across the lines the idle
// prompt takes (WatchPersonsVariables): each line is logged as it ends (the
// next line is taken, or the script ends), with what it left changed.
const char* const kPersonsVariables[] = {"CMDECHO", "OSMODE",    "ORTHOMODE", "PICKBOX", "APERTURE",
                                         "CLAYER",  "TEXTSTYLE", "CELTYPE",   "ANGDIR",  "INSUNITS"};

struct VariablesWatch {
  std::FILE* log = nullptr;
  bool taken = false;                 // a line was taken at the idle prompt
  std::string line;                   // that line (UTF-8)
  const AcApDocument* doc = nullptr;  // its drawing
  std::vector<std::string> values;
};

VariablesWatch& W() {
  static VariablesWatch w;
  return w;
}

static std::string VariableText(const char* name) {
  resbuf rb;
  if (acedGetVar(name, &rb) != RTNORM) return "?";
  char text[64];
  if (rb.restype == RTSHORT) {
    std::snprintf(text, sizeof text, "%d", (int)rb.resval.rint);
  } else if (rb.restype == RTLONG) {
    std::snprintf(text, sizeof text, "%ld", (long)rb.resval.rlong);
  } else if (rb.restype == RTREAL) {
    std::snprintf(text, sizeof text, "%.17g", rb.resval.rreal);
  } else if (rb.restype == RTSTR) {
    std::string s = headless::GbkToUtf8(rb.resval.rstring ? rb.resval.rstring : "");
    acutDelString(rb.resval.rstring);
    return s;
  } else {
    return "?";
  }
  return text;
}

// A line is taken at the idle prompt (next: null at the script's end): the
// line before is logged, with the changes it left in its drawing.
static void WatchTurn(const std::string* next) {
  VariablesWatch& w = W();
  if (!w.log) return;
  const AcApDocument* doc = acDocManager ? acDocManager->curDocument() : nullptr;
  std::vector<std::string> values;
  for (const char* name : kPersonsVariables) values.push_back(doc ? VariableText(name) : "");
  if (w.taken) {
    std::fputs(w.line.c_str(), w.log);
    if (doc && doc == w.doc)
      for (size_t i = 0; i < values.size(); ++i)
        if (values[i] != w.values[i])
          std::fprintf(w.log, "\t%s %s -> %s", kPersonsVariables[i], w.values[i].c_str(), values[i].c_str());
    std::fputc('\n', w.log);
    std::fflush(w.log);
  }
  w.taken = next != nullptr;
  w.line = next ? headless::GbkToUtf8(*next) : std::string();
  w.doc = doc;
  w.values = std::move(values);
}

// The next entry. idle: the idle prompt's read (Run's own); every other read
// is a prompt that something waits on.
static Entry ReadLine(bool wantDrag, bool idle) {
  RegisterHostVerbs();
  ReadingScope reading;
  LoopScope loop(idle ? 0 : 'p');
  // The host asks its modeless windows at each idle turn and again before a
  // command line is taken (the lines between may have been windows' edits).
  if (idle) KdAskKeepFocus();
  for (;;) {
    headless::PumpHost();
    Entry e;
    if (idle && S().typed.empty()) CallIdleFunctions();
    if (!S().typed.empty()) {
      // Taken before anything allocates: a failure past here loses this
      // entry, never reads it again.
      std::string t = std::move(S().typed.front());
      S().typed.pop_front();
      ++S().entry;
      if (t == "^C") {
        e.kind = EntryKind::Cancel;
      } else {
        if (idle) KdAskKeepFocus();
        e.kind = EntryKind::Text;
        e.text = t;
      }
      return e;
    }
    if (S().script.empty()) {   // End
      if (idle) WatchTurn(nullptr);
      return e;
    }
    if (IsCommentLine(S().script.front())) {
      S().script.pop_front();
      continue;
    }
    // Taken before anything allocates, as a typed entry is.
    std::string line = std::move(S().script.front());
    TakeScriptLine();
    std::string t = Trim(line);
    const long taken = S().entry;
    if (idle) WatchTurn(&t);
    if (t == "^C" || t == "^c") {
      e.kind = EntryKind::Cancel;
      return e;
    }
    if (t.size() > 1 && t[0] == '@' && std::isalpha(static_cast<unsigned char>(t[1]))) {
      std::string verbLine = t.substr(1);
      std::string verb = Upper(verbLine.substr(0, verbLine.find(' ')));
      if (verb == "DRAG" && wantDrag) {
        AcGePoint3d pt;
        std::string args = Trim(verbLine.substr(4));
        if (ParsePoint(args, pt)) {
          e.kind = EntryKind::Drag;
          e.point = pt;
          return e;
        }
      }
      std::string error;
      if (!headless::RunVerb(verbLine, error)) {
        EnsureLineStart();
        Print("@" + verbLine + ": " + error + "\n");
        MarkEntryRefused(taken);   // once, also when what it ran told a refusal
      }
      continue;
    }
    if (idle) KdAskKeepFocus();
    e.kind = EntryKind::Text;
    // Keep blanks inside an answer; drop those around it.
    e.text = t;
    return e;
  }
}

Entry ReadEntry(bool wantDrag) { return ReadLine(wantDrag, false); }

static void RunCommandLineEntry(const std::string& text) {
  std::string t = Trim(text);
  EnsureLineStart();
  Print("命令: ");
  Echo(t);
  if (t.empty()) return;
  if (t[0] == '(') {
    LispPtr result;
    bool ok = false;
    {
      // A step of its own for U, not a command; what it throws undoes it.
      CommandScope::Options form;
      form.command = false;
      CommandScope scope(t, form);
      scope.Run([&] { ok = LispEvalText(t, result); });
    }
    if (ok) Print(LispToText(result) + "\n");
    return;
  }
  std::string name = t;
  if (name[0] == '\'') name = name.substr(1);
  bool builtinFirst = false;
  while (!name.empty() && (name[0] == '_' || name[0] == '.')) {
    if (name[0] == '.') builtinFirst = true;
    name = name.substr(1);
  }
  std::string upper = Upper(name);
  if (!builtinFirst) {
    if (AcEdCommand* cmd = FindRegisteredCommand(upper)) {
      RunRegisteredCommand(cmd);
      return;
    }
    if (LispIsDefined("C:" + upper)) {
      LispPtr result;
      int status = RTNORM;
      LispCallExternal("C:" + upper, nullptr, result, status, upper);
      if (result) Print(LispToText(result) + "\n");   // void shows nothing
      return;
    }
  }
  if (IsHostCommand(upper)) {
    RunHostCommandInteractive(upper);
    return;
  }
  TellRefusal("未知命令“" + t + "”。按 F1 查看帮助。\n");
}

bool RunTransparent(const std::string& text) {
  const std::string t = Trim(text);
  if (t.size() < 2 || t[0] != '\'') return false;
  std::string name = Upper(Trim(t.substr(1)));
  while (!name.empty() && (name[0] == '_' || name[0] == '.')) name = name.substr(1);
  AcEdCommand* cmd = FindRegisteredCommand(name);
  if (cmd && (cmd->commandFlags() & ACRX_CMD_TRANSPARENT)) {
    EnsureLineStart();
    Print(">>" + name + "\n");
    RunRegisteredCommand(cmd, true);
    return true;
  }
  TellRefusal("**该命令不能透明使用**\n");
  return true;
}

// One turn of a modal dialog's loop: the next script line. Comments are
// passed over and "@" lines run their verb (TRUE: the dialog goes on). A "^C"
// line is Escape to the dialog: FALSE, so the dialog is cancelled. Any other
// line is input for the command line, which a modal dialog keeps from it: the
// line stays queued and FALSE cancels the dialog. Typed strings wait for the
// command line as well. FALSE at the end of the script.
static BOOL ModalStep() {
  RegisterHostVerbs();
  if (S().script.empty()) return FALSE;
  std::string t = Trim(S().script.front());
  if (!t.empty() && t[0] == ';') {
    S().script.pop_front();
    return TRUE;
  }
  if (t == "^C" || t == "^c") {
    TakeScriptLine();
    return FALSE;
  }
  if (t.size() > 1 && t[0] == '@' && std::isalpha(static_cast<unsigned char>(t[1]))) {
    // The line is a person's act inside the window, one of its own: what
    // fails while the host takes it fails that act alone (told as a window
    // act's failure is, and counted as its own, not the act that opened the
    // window), and the window goes on with the next line.
    KdActScope lineAct(false);
    bool taken = false;
    try {
      TakeScriptLine();
      taken = true;
      const long line = S().entry;
      std::string verbLine = t.substr(1);
      std::string error;
      LoopScope loop('m');
      if (!headless::RunVerb(verbLine, error)) {
        EnsureLineStart();
        Print("@" + verbLine + ": " + error + "\n");
        MarkEntryRefused(line);
      }
    } catch (...) {
      KdEndActFailure(std::current_exception());
      return taken ? TRUE : FALSE;
    }
    return TRUE;
  }
  return FALSE;
}

void InstallModalLoop() {
  AfxSetModalLoopHook(ModalStep);
  AfxSetRefusalHook([] { TellRefusal(""); });
}

void Run() {
  RegisterHostVerbs();
  InstallModalLoop();
  if (S().running) return;
  // Whatever ends the run (a failure outside every guard too), the next one starts.
  struct Running {
    Running() { S().running = true; }
    ~Running() { S().running = false; }
  } running;
  for (bool more = true; more;) {
    // The host's own work between the commands (reading the line, looking up
    // its command) fails that entry alone, as a command's failure does: the
    // entry is taken before it can fail, so the script goes on past it.
    std::string first;   // the command typed, for the box
    const long before = S().entry;
    const bool pending = HasPendingCommand();
    std::exception_ptr failure;
    try {
      [&] {
        headless::PumpHost();
        if (HasPendingCommand()) {
          ResumePendingCommand();
          return;
        }
        Entry e = ReadLine(false, true);
        if (e.kind == EntryKind::End) {
          more = false;
          return;
        }
        if (e.kind == EntryKind::Cancel) {
          EnsureLineStart();
          Print("命令: ");
          Echo("*取消*");
          return;
        }
        if (e.kind == EntryKind::Drag) return;
        if (e.text[0] != '(') first = Upper(Trim(e.text).substr(0, Trim(e.text).find(' ')));
        RunCommandLineEntry(e.text);
      }();
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) continue;
    // Nothing taken (the host's own pumping failed): the last guard ends the run.
    if (S().entry == before && !pending) std::rethrow_exception(failure);
    Guard("", [&] { std::rethrow_exception(failure); }, true, nullptr, &first);
  }
  // The script is over: workers go on without it.
  headless::StepWorkers(false);
  headless::Pump();
  RefuseAnswers(headless::EndScript());
  EnsureLineStart();
}

// A break line waiting next in the script is the person pressing Esc while
// the command computes: acedUsrBrk takes it.
bool TakeBreakLine() {
  if (!S().typed.empty()) return false;
  while (!S().script.empty()) {
    std::string t = Trim(S().script.front());
    if (!t.empty() && t[0] == ';') {
      S().script.pop_front();
      continue;
    }
    if (Upper(t) != "@BREAK") return false;
    TakeScriptLine();
    return true;
  }
  return false;
}

bool WatchPersonsVariables(const std::string& logPath) {
  VariablesWatch& w = W();
  if (w.log) std::fclose(w.log);
  w = VariablesWatch();
  if (logPath.empty()) return true;
  w.log = std::fopen(logPath.c_str(), "we");
  return w.log != nullptr;
}

void ClearSessionQueues() {
  DropIdleFunctions();
  S().typed.clear();
  S().script.clear();
  S().atLineStart = true;
  S().refused = 0;
  S().refusedEntries.clear();
  S().failuresTold.clear();
  headless::ClearFailureBoxes();
}

void TellRefusal(const std::string& gbk) {
  if (CommandScope* act = CommandScope::Outermost()) act->NoteRefused();
  MarkEntryRefused(S().entry);   // counted even when the text cannot be printed
  Print(gbk);
}
int RefusedLines() { return S().refused; }

std::vector<std::string> FailuresTold() { return S().failuresTold; }

// ---------------------------------------------------------------- capture

void BeginCapture() {
  headless::BeginCapture();
  S().atLineStart = true;
}
std::string EndCapture() { return headless::EndCapture(); }

// ---------------------------------------------------------------- verbs

static bool VerbPoint(const std::string& args, AcGePoint3d& pt, std::string& error) {
  if (!ParsePoint(args, pt)) {
    error = "需要点 x,y[,z]";
    return false;
  }
  return true;
}

void BreakRequested();

// Documents change only at the idle prompt: a command in progress holds on
// to its drawing, a modal dialog to the window that opened it and to the
// drawing it works on, a prompt to the code that asked.
static bool Idle(std::string& error) {
  const char inner = S().loops.empty() ? 0 : S().loops.back();
  if (inner == 0 && S().depth == 0) return true;
  if (inner == 'm')
    error = "对话框打开时不能切换或关闭图形";
  else if (S().depth > 0)
    error = "命令进行中，不能切换或关闭图形";
  else
    error = "等待输入时不能切换或关闭图形";
  return false;
}

// How long "@pump until" waits for its condition.
constexpr int kPumpUntilMs = 60000;

static void RegisterHostVerbs() {
  if (S().verbsRegistered) return;
  S().verbsRegistered = true;
  headless::RegisterVerb("hover", [](const std::string& args, std::string& error) {
    AcGePoint3d pt;
    if (!VerbPoint(args, pt, error)) return false;
    CallPointMonitors(pt, true);
    return true;
  });
  headless::RegisterVerb("drag", [](const std::string& args, std::string& error) {
    AcGePoint3d pt;
    if (!VerbPoint(args, pt, error)) return false;
    CallPointMonitors(pt, true);
    return true;
  });
  // "@zoom e", "@zoom F" (F times closer, as the wheel), "@zoom x1,y1 x2,y2"
  // (a window): the view, and with it the pick box, as a person zooms it;
  // the command line is not touched.
  headless::RegisterVerb("zoom", [](const std::string& args, std::string& error) {
    const std::string t = Trim(args);
    View& v = CurrentView();
    if (Upper(t) == "E") {
      ZoomExtents();
      return true;
    }
    const size_t blank = t.find_first_of(" \t");
    AcGePoint3d a, b;
    if (blank != std::string::npos && ParsePoint(t.substr(0, blank), a) && ParsePoint(Trim(t.substr(blank)), b)) {
      const double aspect = double(kScreenWidthPixels) / kScreenHeightPixels;
      const double h = std::max(std::fabs(b.y - a.y), std::fabs(b.x - a.x) / aspect);
      if (!(h > 0)) {
        error = "@zoom: the window has no size";
        return false;
      }
      v.center = AcGePoint3d((a.x + b.x) / 2, (a.y + b.y) / 2, 0);
      v.height = h;
      return true;
    }
    char* end = nullptr;
    const double f = std::strtod(t.c_str(), &end);
    if (t.empty() || *end != '\0' || !std::isfinite(f) || f <= 0 || v.height / f <= 0 || !std::isfinite(v.height / f)) {
      error = "usage: @zoom e | <factor> | <x1,y1> <x2,y2>";
      return false;
    }
    v.height /= f;
    return true;
  });
  headless::RegisterVerb("break", [](const std::string&, std::string&) {
    BreakRequested();
    return true;
  });
  headless::RegisterVerb("pump", [](const std::string& args, std::string& error) {
    const std::string t = Trim(args);
    // "@pump until W C lines N|enabled": one posted message at a time until
    // the control shows it.
    if (t.rfind("until", 0) == 0 && (t.size() == 5 || t[5] == ' ' || t[5] == '\t')) {
      std::function<bool()> test;
      if (!AfxScriptCondition(Trim(t.substr(5)), test, error)) {
        error = "@pump until: " + error;
        return false;
      }
      if (!headless::PumpUntil(test, kPumpUntilMs)) {
        error = "@pump until " + Trim(t.substr(5)) + ": not reached after " + std::to_string(kPumpUntilMs / 1000) + " s";
        return false;
      }
      return true;
    }
    headless::Pump();
    // "@pump MS": keeps delivering for MS milliseconds (posts of worker threads).
    if (t.empty()) return true;
    char* end = nullptr;
    const long ms = std::strtol(t.c_str(), &end, 10);
    if (end == nullptr || *end != '\0' || ms < 0 || ms > 60000) {
      error = "@pump: milliseconds 0..60000";
      return false;
    }
    const auto stop = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < stop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      headless::Pump();
    }
    return true;
  });
  // "@workers step|free": worker threads' posts wait for the script, or not.
  headless::RegisterVerb("workers", [](const std::string& args, std::string& error) {
    const std::string t = Trim(args);
    if (t != "step" && t != "free") {
      error = "usage: @workers step|free";
      return false;
    }
    headless::StepWorkers(t == "step");
    return true;
  });
  // "@clock YYYY-MM-DD HH:MM:SS [+HH:MM|-HH:MM|Z]": the calendar clock stands
  // there (in that zone); "@clock free": the machine's clock and zone again.
  headless::RegisterVerb("clock", [](const std::string& args, std::string& error) {
    const std::string t = Trim(args);
    if (t == "free") {
      headless::UnpinClock();
      return true;
    }
    long long seconds = 0;
    bool zoneGiven = false;
    int east = 0;
    if (!headless::ParseClock(t, seconds, zoneGiven, east)) {
      error = "usage: @clock YYYY-MM-DD HH:MM:SS [+HH:MM|-HH:MM|Z] | free";
      return false;
    }
    headless::UnpinClock();
    if (zoneGiven) headless::PinZone(east);
    headless::PinClock(seconds);
    return true;
  });
  headless::RegisterVerb("new", [](const std::string&, std::string& error) {
    if (!Idle(error)) return false;
    NewDocument();
    return true;
  });
  headless::RegisterVerb("open", [](const std::string& args, std::string& error) {
    if (!Idle(error)) return false;
    std::string path = Trim(args);
    if (path.empty()) {
      error = "需要文件名";
      return false;
    }
    return OpenDocument(KdPath(path.c_str()), error) != nullptr;
  });
  headless::RegisterVerb("save", [](const std::string& args, std::string& error) {
    std::string path = Trim(args);
    if (path.empty()) {
      error = "需要文件名";
      return false;
    }
    AcApDocument* doc = acDocManager->curDocument();
    if (!doc) {
      error = "没有打开的图形";
      return false;
    }
    return SaveDocument(doc, KdPath(path.c_str()), error);
  });
  headless::RegisterVerb("close", [](const std::string&, std::string& error) {
    if (!Idle(error)) return false;
    AcApDocument* doc = acDocManager->curDocument();
    if (!doc) {
      error = "没有打开的图形";
      return false;
    }
    CloseDocument(doc);
    return true;
  });
  headless::RegisterVerb("doc", [](const std::string& args, std::string& error) {
    if (!Idle(error)) return false;
    int n;
    if (!ParseIntIn(args, 1, INT_MAX, n) || !ActivateDocument(n - 1)) {
      error = "没有这个图形: " + Trim(args);
      return false;
    }
    return true;
  });
  headless::RegisterVerb("type", [](const std::string& args, std::string&) {
    TypeString(args + "\n");
    return true;
  });
  AfxRegisterScriptVerbs();
}

void EnsureVerbs() { RegisterHostVerbs(); }

}  // namespace kdhost

// ---------------------------------------------------------------- C API

int acutPrintf(const char* format, ...) {
  char buf[4096];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  if (n < 0) return 0;
  if (static_cast<size_t>(n) >= sizeof buf) {
    std::vector<char> big(n + 1);
    va_start(ap, format);
    std::vsnprintf(big.data(), big.size(), format, ap);
    va_end(ap);
    kdhost::Print(std::string(big.data(), n));
  } else {
    kdhost::Print(std::string(buf, n));
  }
  return n;
}

int acedPrompt(const char* text) {
  if (text) kdhost::Print(text);
  return RTNORM;
}

bool acedRegisterOnIdleWinMsg(const AcedOnIdleMsgFn pfn) {
  if (pfn == nullptr) return false;
  AcedOnIdleMsgFn* free = nullptr;
  for (AcedOnIdleMsgFn& fn : kdhost::g_idle) {
    if (fn == pfn) return false;
    if (fn == nullptr && free == nullptr) free = &fn;
  }
  if (free == nullptr) return false;
  *free = pfn;
  return true;
}

bool acedRemoveOnIdleWinMsg(const AcedOnIdleMsgFn pfn) {
  for (AcedOnIdleMsgFn& fn : kdhost::g_idle) {
    if (fn != pfn || pfn == nullptr) continue;
    fn = nullptr;
    return true;
  }
  return false;
}

void kdhostFailureTold(const char* gbk) {
  try {
    kdhost::S().failuresTold.push_back(kdhost::Trim(gbk ? gbk : ""));
  } catch (const std::bad_alloc&) {
    headless::NoteUnshownFailureBox();   // still a failure at the end
  }
}
