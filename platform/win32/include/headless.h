// Headless session: where the system's visible output goes and where the
// answers a person would give come from. Lowest layer: used by the window
// layer (message boxes, file dialogs, menus), the CAD host (command line,
// prompts, tooltips) and the cadhost script runner, which feeds it.
#pragma once
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace headless {

// ---- Text conversion (GBK is code page 936; invalid bytes become '?') ----
std::string GbkToUtf8(const std::string& gbk);
std::string Utf8ToGbk(const std::string& utf8);

// ---- Output ----
// Everything the user would see is written to standard output in UTF-8.
// The argument is GBK, as the system holds its texts.
void Out(const std::string& gbk);
void OutLine(const std::string& gbk);          // Out + "\n"
// Tests capture the output instead of printing it (nesting not supported).
void BeginCapture();
std::string EndCapture();                       // UTF-8 text written since BeginCapture
bool Capturing();

// ---- Answers queued by the script ----
// A dialog or box that would wait for a person takes the oldest queued answer
// of its kind; with none queued it takes its default (the default button, Cancel
// for a file dialog, ...). Values are GBK.
enum class Answer { MessageBox, FileDialog, FolderDialog, PopupMenu, Color, Font };
// A program's answer (PushAnswer) waits until a box takes it; a script's
// answer (QueueScriptAnswer, the answer verbs) belongs to the script line
// after it (answer lines in between are passed over), and one that no box took
// while that line ran is stale. The script runner calls BeginScriptLine before
// each line it takes (comments aside) and EndScript when the script ends; both
// take the stale answers off the queue (EndScript every answer left) and
// answer them so they can be refused.
void PushAnswer(Answer kind, const std::string& value);
void QueueScriptAnswer(Answer kind, const std::string& value);
bool TakeAnswer(Answer kind, std::string& value);
void ClearAnswers();
struct StaleAnswer {
  Answer kind;
  std::string value;
};
std::vector<StaleAnswer> BeginScriptLine();
std::vector<StaleAnswer> EndScript();
// Script lines begun so far (BeginScriptLine calls): a line's action that
// took none saw no other line's doing.
long ScriptLinesBegun();
const char* AnswerVerb(Answer kind);    // "file" for FileDialog ...
const char* AnswerTaker(Answer kind);   // "file dialog" ...

// ---- Failure boxes ----
// Message boxes shown with the error (stop) icon, their texts in GBK, in order.
void NoteFailureBox(const std::string& gbk);
std::vector<std::string> FailureBoxes();
void ClearFailureBoxes();
// A failure box that memory too short to build it left as a prebuilt line on
// standard error: counted as a failure box, allocating nothing.
void NoteUnshownFailureBox() noexcept;
long UnshownFailureBoxes() noexcept;
// A guard's failure whose box memory was too short to build: counted, and
// told by the prebuilt line "内存不足，操作已中止（出错框未能显示）。" once
// while memory stays short (until a failure box shows again), so that a quit
// whose every step fails says it once. Allocates nothing.
void TellUnshownFailureBox() noexcept;

// ---- Scope ends ----
// A step of a scope's end (a destructor putting back what an act switched
// for itself) that failed drops its failure, as a destructor throws nothing,
// and notes it here; the guard of the command or window act around it then
// fails that act as if the step had thrown (undone, told once). memory: the
// step was short of memory. Allocates nothing.
void NoteScopeEndFailure(bool memory) noexcept;
// The failures noted on this thread so far (a guard's mark).
long ScopeEndFailuresNoted() noexcept;
// For a guard whose act ran from `mark` on: forgets what was noted since
// (the guard tells it, no guard around it again), and throws it when there
// was any: std::bad_alloc when a step was short of memory, else a failure
// of no kind of its own.
void EndScopeEndFailures(long mark);
// The same when the act failed anyway: forgets, throws nothing.
void ForgetScopeEndFailures(long mark) noexcept;

// ---- Window handlers ----
// The window layer's last guard counts the handlers running (EnterHandler
// answers the depth of the one entered) and tells when each ends. The host's
// hooks hear both: `entered` when a handler begins (the host notes where an
// act of the person begins; what it throws goes on to the guard, and the
// handler neither runs nor counts), `left` when it ends, well or failed (the
// host ends what a failed one left begun: its document locks and their undo
// steps); `left` throws nothing. `asks`: the handler only answers a question
// or hears a notice (whether input is taken, the keep-focus question, a
// focus given): no act begins with it, and the host copies nothing for it.
int EnterHandler(bool asks = false);
void LeaveHandler(int depth, bool failed) noexcept;
int HandlerDepth();
void SetHandlerHooks(void (*entered)(int depth, bool asks), void (*left)(int depth, bool failed) noexcept);

// ---- The host's message pump ----
// PostMessage, timers fired by the script and worker threads' posts queue a
// call here; Pump runs them on the calling (user-interface) thread in order,
// including calls queued while pumping. Post is thread-safe.
void Post(std::function<void()> fn);
int Pump();                                     // number of calls run
bool PumpPending();
// Stepped workers (a script's @workers step): a post from a thread other
// than the one that turned stepping on waits, and its thread with it, until
// the call has run; the host's own loop (PumpHost) passes such posts over,
// so a worker gets no further than its next post until the script (@pump) or
// a program's own loop (Pump, while it waits for its worker) delivers it.
// Turning stepping off lets waiting posters go on; their calls stay queued.
void StepWorkers(bool on);
bool SteppingWorkers();
int PumpHost();                                 // every call but held posts
// Runs queued calls one at a time, held posts too, until test() holds
// (checked before the first and after every call); false when it still does
// not after timeoutMs.
bool PumpUntil(const std::function<bool()>& test, int timeoutMs);

// ---- The calendar clock ----
// Every calendar time of the platform (GetLocalTime, GetSystemTime, CTime's
// and COleDateTime's current time, the dates written into workbooks and
// documents) reads Now, and every local time is converted by LocalTime and
// MakeLocalTime. A pinned clock stands still at the time given; a pinned
// zone (minutes east of UTC) replaces the machine's for local times.
long long Now(int* milliseconds = nullptr);     // seconds since 1970 (UTC)
void PinClock(long long utcSeconds);
void PinZone(int minutesEast);
void UnpinClock();                              // the machine's clock and zone again
bool ClockPinned();
bool LocalTime(long long utcSeconds, struct tm& out);
long long MakeLocalTime(struct tm& local);      // normalises local; -1 when out of range
// "YYYY-MM-DD HH:MM:SS [+HH:MM|-HH:MM|Z]", a local time in the zone given, else
// in the machine's: the seconds since 1970 and the zone; false for bad text.
bool ParseClock(const std::string& text, long long& utcSeconds, bool& zoneGiven, int& minutesEast);

// ---- Script verbs ----
// Lines of a cadhost script that start with '@' are what a person does with the
// mouse and the windows. Each layer registers the verbs it answers (the window
// layer: dlg, menu, answer, file, timer, ...; the CAD host: hover, drag, break,
// open, save, ...). RunVerb takes the line without its '@'.
using VerbHandler = std::function<bool(const std::string& args, std::string& error)>;
void RegisterVerb(const std::string& verb, VerbHandler handler);
bool HasVerb(const std::string& verb);
// False with a clear error for an unknown verb or a handler that refused.
bool RunVerb(const std::string& line, std::string& error);

}  // namespace headless
