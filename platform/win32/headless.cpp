#include "headless.h"
#include "kdturn.h"

#include <iconv.h>

#include <cerrno>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <thread>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <vector>

namespace headless {
namespace {

// A converter opened once (at load, or again while opening fails) and kept:
// opening one needs memory, which may be short when text is printed.
struct Converter {
  const char* to;
  const char* from;
  iconv_t cd = (iconv_t)-1;
  std::mutex mx;
  bool told = false;
  Converter(const char* t, const char* f) : to(t), from(f) { cd = iconv_open(to, from); }
};

Converter& ToUtf8() {
  static Converter c("UTF-8", "GBK");
  return c;
}
Converter& ToGbk() {
  static Converter c("GBK", "UTF-8");
  return c;
}
const bool g_convertersOpened = (ToUtf8(), ToGbk(), true);

// iconv with a replacement loop: glibc's //IGNORE still reports an error, so
// bad input bytes are skipped one at a time and replaced by '?'. Without a
// converter, bytes above ASCII become '?' (never the other encoding's bytes),
// and standard error says so once.
std::string Convert(Converter& c, const std::string& in) {
  std::lock_guard<std::mutex> lock(c.mx);
  if (c.cd == (iconv_t)-1) c.cd = iconv_open(c.to, c.from);
  if (c.cd == (iconv_t)-1) {
    const int why = errno;
    if (!c.told) {
      c.told = true;
      std::fprintf(stderr, "headless: no %s to %s converter (%s): other characters are shown as '?'\n", c.from,
                   c.to, std::strerror(why));
    }
    std::string out = in;
    for (char& ch : out)
      if (static_cast<unsigned char>(ch) >= 0x80) ch = '?';
    return out;
  }
  iconv_t cd = c.cd;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  out.resize(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = &out[0];
  size_t dstLeft = out.size();
  while (srcLeft > 0) {
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    if (r != (size_t)-1) break;
    if (errno == E2BIG) {
      size_t used = dst - out.data();
      out.resize(out.size() * 2);
      dst = &out[0] + used;
      dstLeft = out.size() - used;
      continue;
    }
    // EILSEQ or EINVAL: drop one byte, write a replacement.
    ++src;
    --srcLeft;
    if (dstLeft == 0) {
      size_t used = dst - out.data();
      out.resize(out.size() * 2);
      dst = &out[0] + used;
      dstLeft = out.size() - used;
    }
    *dst++ = '?';
    --dstLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(dst - out.data());
  return out;
}

std::mutex g_outMutex;
bool g_capturing = false;
std::string g_captured;
// Whether standard output and the capture end at the start of a line.
bool g_outAtLineStart = true;
bool g_capturedAtLineStart = true;

// Writes under g_outMutex; a line of its own starts on a fresh line.
void Write(const std::string& utf8, bool ownLine) {
  bool& atLineStart = g_capturing ? g_capturedAtLineStart : g_outAtLineStart;
  const std::string text = ownLine && !atLineStart ? "\n" + utf8 : utf8;
  if (text.empty()) return;
  if (g_capturing) {
    g_captured += text;
  } else {
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
  }
  atLineStart = text.back() == '\n';
}

std::mutex g_answerMutex;
struct Queued {
  std::string value;
  int line;  // script lines finished when it was queued; kStanding: queued by the program
};
constexpr int kStanding = 0x7FFFFFFF;
std::map<Answer, std::deque<Queued>> g_answers;
int g_linesDone = 0;        // script lines that could take answers, finished
bool g_lineQueued = true;   // the line being run queued an answer (or none ran yet)

std::mutex g_failureMutex;
std::vector<std::string> g_failureBoxes;
std::atomic<long> g_unshownFailureBoxes{0};

std::mutex g_postMutex;
std::condition_variable g_postChanged;  // a call was queued or a held one ran
struct Posted {
  std::function<void()> fn;
  bool held = false;  // a stepped worker's post: its thread waits until it ran
  std::shared_ptr<bool> ran;
};
std::deque<Posted> g_posted;
bool g_stepping = false;
std::thread::id g_stepper;  // the thread that turned stepping on

// Takes the first call (held ones too when asked); false when there is none.
bool TakeCall(bool withHeld, Posted& out) {
  std::lock_guard<std::mutex> lock(g_postMutex);
  for (auto it = g_posted.begin(); it != g_posted.end(); ++it) {
    if (it->held && g_stepping && !withHeld) continue;
    out = std::move(*it);
    g_posted.erase(it);
    return true;
  }
  return false;
}

// Runs a taken call; a held one's thread goes on afterwards.
void RunCall(Posted& call) {
  {
    NewTurn turn;   // a posted message is an act of its own
    call.fn();
  }
  if (call.ran) {
    std::lock_guard<std::mutex> lock(g_postMutex);
    *call.ran = true;
    g_postChanged.notify_all();
  }
}

int PumpCalls(bool withHeld) {
  int n = 0;
  for (Posted call; TakeCall(withHeld, call); ++n) RunCall(call);
  return n;
}

std::map<std::string, VerbHandler>& Verbs() {
  static std::map<std::string, VerbHandler> verbs;
  return verbs;
}

}  // namespace

std::string GbkToUtf8(const std::string& gbk) { return Convert(ToUtf8(), gbk); }
std::string Utf8ToGbk(const std::string& utf8) { return Convert(ToGbk(), utf8); }

void Out(const std::string& gbk) {
  std::string utf8 = GbkToUtf8(gbk);
  std::lock_guard<std::mutex> lock(g_outMutex);
  Write(utf8, false);
}

// A line of its own: after a line end when the output stops inside a line
// (a box right after what was typed on the command line).
void OutLine(const std::string& gbk) {
  std::string utf8 = GbkToUtf8(gbk + "\n");
  std::lock_guard<std::mutex> lock(g_outMutex);
  Write(utf8, true);
}

void BeginCapture() {
  std::lock_guard<std::mutex> lock(g_outMutex);
  g_capturing = true;
  g_captured.clear();
  g_capturedAtLineStart = true;
}

std::string EndCapture() {
  std::lock_guard<std::mutex> lock(g_outMutex);
  g_capturing = false;
  std::string s;
  s.swap(g_captured);
  return s;
}

bool Capturing() {
  std::lock_guard<std::mutex> lock(g_outMutex);
  return g_capturing;
}

void PushAnswer(Answer kind, const std::string& value) {
  std::lock_guard<std::mutex> lock(g_answerMutex);
  g_answers[kind].push_back(Queued{value, kStanding});
}

void QueueScriptAnswer(Answer kind, const std::string& value) {
  std::lock_guard<std::mutex> lock(g_answerMutex);
  g_answers[kind].push_back(Queued{value, g_linesDone});
  g_lineQueued = true;
}

bool TakeAnswer(Answer kind, std::string& value) {
  std::lock_guard<std::mutex> lock(g_answerMutex);
  auto it = g_answers.find(kind);
  if (it == g_answers.end() || it->second.empty()) return false;
  value = it->second.front().value;
  it->second.pop_front();
  return true;
}

void ClearAnswers() {
  std::lock_guard<std::mutex> lock(g_answerMutex);
  g_answers.clear();
  g_linesDone = 0;
  g_lineQueued = true;
}

namespace {
// The script's answers whose line is over (all of them when `all`), oldest
// first, taken off the queue; a program's answers stay.
std::vector<StaleAnswer> TakeStale(bool all) {
  std::vector<std::pair<int, StaleAnswer>> found;
  for (auto& [kind, queue] : g_answers) {
    for (auto it = queue.begin(); it != queue.end();) {
      if (it->line != kStanding && (all || it->line < g_linesDone)) {
        found.push_back({it->line, StaleAnswer{kind, it->value}});
        it = queue.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<StaleAnswer> out;
  for (auto& f : found) out.push_back(f.second);
  return out;
}
}  // namespace

static std::atomic<long> g_linesBegun{0};
long ScriptLinesBegun() { return g_linesBegun; }

std::vector<StaleAnswer> BeginScriptLine() {
  ++g_linesBegun;
  std::lock_guard<std::mutex> lock(g_answerMutex);
  if (!g_lineQueued) ++g_linesDone;   // the line before took or refused its answers
  g_lineQueued = false;
  return TakeStale(false);
}

std::vector<StaleAnswer> EndScript() {
  std::lock_guard<std::mutex> lock(g_answerMutex);
  std::vector<StaleAnswer> out = TakeStale(true);
  g_linesDone = 0;
  g_lineQueued = true;
  return out;
}

const char* AnswerVerb(Answer kind) {
  switch (kind) {
    case Answer::MessageBox: return "answer";
    case Answer::FileDialog: return "file";
    case Answer::FolderDialog: return "folder";
    case Answer::PopupMenu: return "popup";
    case Answer::Color: return "color";
    case Answer::Font: return "font";
  }
  return "answer";
}

const char* AnswerTaker(Answer kind) {
  switch (kind) {
    case Answer::MessageBox: return "message box";
    case Answer::FileDialog: return "file dialog";
    case Answer::FolderDialog: return "folder picker";
    case Answer::PopupMenu: return "pop-up menu";
    case Answer::Color: return "colour dialog";
    case Answer::Font: return "font dialog";
  }
  return "box";
}

// The line standing for a box was written and no box has shown since.
std::atomic<bool> g_unshownLineTold{false};

void NoteFailureBox(const std::string& gbk) {
  std::lock_guard<std::mutex> lock(g_failureMutex);
  g_failureBoxes.push_back(gbk);
  g_unshownLineTold = false;
}

std::vector<std::string> FailureBoxes() {
  std::lock_guard<std::mutex> lock(g_failureMutex);
  return g_failureBoxes;
}

void ClearFailureBoxes() {
  std::lock_guard<std::mutex> lock(g_failureMutex);
  g_failureBoxes.clear();
  g_unshownFailureBoxes = 0;
  g_unshownLineTold = false;
}

void NoteUnshownFailureBox() noexcept { ++g_unshownFailureBoxes; }

void TellUnshownFailureBox() noexcept {
  NoteUnshownFailureBox();
  if (g_unshownLineTold.exchange(true)) return;
  static const char kLine[] = u8"\n内存不足，操作已中止（出错框未能显示）。\n";
  std::fwrite(kLine, 1, sizeof kLine - 1, stderr);
}

long UnshownFailureBoxes() noexcept { return g_unshownFailureBoxes.load(); }

namespace {
thread_local long t_scopeEndFailures = 0;
thread_local bool t_scopeEndShort = false;  // one of them short of memory
struct ScopeEndFailed {};                   // told as a failure of no kind
}  // namespace

void NoteScopeEndFailure(bool memory) noexcept {
  ++t_scopeEndFailures;
  if (memory) t_scopeEndShort = true;
}

long ScopeEndFailuresNoted() noexcept { return t_scopeEndFailures; }

void ForgetScopeEndFailures(long mark) noexcept {
  if (t_scopeEndFailures == mark) return;
  t_scopeEndFailures = mark;
  t_scopeEndShort = false;
}

void EndScopeEndFailures(long mark) {
  if (t_scopeEndFailures == mark) return;
  const bool memory = t_scopeEndShort;
  ForgetScopeEndFailures(mark);
  if (memory) throw std::bad_alloc();
  throw ScopeEndFailed{};
}

namespace {
int g_handlerDepth = 0;
void (*g_handlerEntered)(int depth, bool asks) = nullptr;
void (*g_handlerLeft)(int depth, bool failed) noexcept = nullptr;
}  // namespace

int EnterHandler(bool asks) {
  const int depth = ++g_handlerDepth;
  if (g_handlerEntered) {
    try {
      g_handlerEntered(depth, asks);
    } catch (...) {
      g_handlerDepth = depth - 1;
      throw;
    }
  }
  return depth;
}

void LeaveHandler(int depth, bool failed) noexcept {
  if (g_handlerLeft) g_handlerLeft(depth, failed);
  g_handlerDepth = depth - 1;
}

int HandlerDepth() { return g_handlerDepth; }

void SetHandlerHooks(void (*entered)(int depth, bool asks), void (*left)(int depth, bool failed) noexcept) {
  g_handlerEntered = entered;
  g_handlerLeft = left;
}

void Post(std::function<void()> fn) {
  std::unique_lock<std::mutex> lock(g_postMutex);
  Posted call;
  call.fn = std::move(fn);
  call.held = g_stepping && std::this_thread::get_id() != g_stepper;
  if (call.held) call.ran = std::make_shared<bool>(false);
  std::shared_ptr<bool> ran = call.ran;
  g_posted.push_back(std::move(call));
  g_postChanged.notify_all();
  if (ran) g_postChanged.wait(lock, [&] { return *ran || !g_stepping; });
}

bool PumpPending() {
  std::lock_guard<std::mutex> lock(g_postMutex);
  return !g_posted.empty();
}

int Pump() { return PumpCalls(true); }

int PumpHost() { return PumpCalls(false); }

void StepWorkers(bool on) {
  std::lock_guard<std::mutex> lock(g_postMutex);
  g_stepping = on;
  g_stepper = std::this_thread::get_id();
  g_postChanged.notify_all();
}

bool SteppingWorkers() {
  std::lock_guard<std::mutex> lock(g_postMutex);
  return g_stepping;
}

bool PumpUntil(const std::function<bool()>& test, int timeoutMs) {
  const auto stop = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (test()) return true;
    Posted call;
    if (TakeCall(true, call)) {
      RunCall(call);
      continue;
    }
    std::unique_lock<std::mutex> lock(g_postMutex);
    if (std::chrono::steady_clock::now() >= stop) return false;
    // Until the next post (a worker's) or a short while: the test may turn on a
    // program's thread without a post.
    g_postChanged.wait_for(lock, std::chrono::milliseconds(5), [] { return !g_posted.empty(); });
  }
}

void RegisterVerb(const std::string& verb, VerbHandler handler) { Verbs()[verb] = std::move(handler); }

bool HasVerb(const std::string& verb) { return Verbs().count(verb) != 0; }

bool RunVerb(const std::string& line, std::string& error) {
  size_t b = line.find_first_not_of(" \t");
  if (b == std::string::npos) {
    error = "empty verb";
    return false;
  }
  size_t e = line.find_first_of(" \t", b);
  std::string verb = line.substr(b, e == std::string::npos ? std::string::npos : e - b);
  std::string args;
  if (e != std::string::npos) {
    size_t a = line.find_first_not_of(" \t", e);
    if (a != std::string::npos) args = line.substr(a);
  }
  auto it = Verbs().find(verb);
  if (it == Verbs().end()) {
    error = "unknown verb @" + verb;
    return false;
  }
  NewTurn turn;   // a verb is an act of its own, also inside a handler's loop
  return it->second(args, error);
}

}  // namespace headless
