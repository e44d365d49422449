// Headless session: where the system's visible output goes and where the
// answers a person would give come from. Lowest layer: used by the window
// layer (message boxes, file dialogs, menus), the CAD host (command line,
// prompts, tooltips) and the cadhost script runner, which feeds it.
#pragma once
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
const char* AnswerVerb(Answer kind);    // "file" for FileDialog ...
const char* AnswerTaker(Answer kind);   // "file dialog" ...

// ---- Failure boxes ----
// Message boxes shown with the error (stop) icon, their texts in GBK, in order.
void NoteFailureBox(const std::string& gbk);
std::vector<std::string> FailureBoxes();
void ClearFailureBoxes();

// ---- The host's message pump ----
// PostMessage, timers fired by the script and worker threads' posts queue a
// call here; Pump runs them on the calling (user-interface) thread in order,
// including calls queued while pumping. Post is thread-safe.
void Post(std::function<void()> fn);
int Pump();                                     // number of calls run
bool PumpPending();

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
