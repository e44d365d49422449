// Control of the headless host: what the cadhost program and the tests use to
// start the host, load applications, open drawings, feed the lines a person
// would type and capture what the command line and the message boxes show.
#pragma once
#include <string>
#include <vector>

#include "rxregsvc.h"

class AcApDocument;
class AcDbDatabase;

namespace kdhost {

// Back to a fresh host: no documents, no applications, no commands, default
// system variables, empty input queues. Applications still loaded get
// kUnloadAppMsg first.
void Reset();

// ---- Applications ----
// dlopen's a module (a path without a folder names a file of the current
// folder, not one of the library path), checks acrxGetApiVersion when
// exported, sends kInitAppMsg and kLoadDwgMsg for every open drawing. False
// with a message on failure.
bool LoadModule(const std::string& path, std::string& error);
// The same for an entry point linked into the calling program (tests).
bool LoadApplication(const std::string& name, AcRxEntryPointFunc entry);
// Host shutdown: kPreQuitMsg, kUnloadDwgMsg for every document, then kQuitMsg
// and kUnloadAppMsg to every application; modules are closed; then every window
// left, the host's frame included, is destroyed (AfxResetWindows).
void Quit();

// ---- Documents ----
// A new empty drawing becomes current. Never null.
AcApDocument* NewDocument();
// Opens a DXF drawing as a new current document; null with a message on failure.
AcApDocument* OpenDocument(const std::string& path, std::string& error);
bool SaveDocument(AcApDocument* doc, const std::string& path, std::string& error);
void CloseDocument(AcApDocument* doc);
bool ActivateDocument(int index);              // 0-based, in opening order

// ---- Script ----
// Appends lines (UTF-8 as read from a script file; converted to GBK) to the
// script queue.
void FeedLines(const std::vector<std::string>& utf8Lines);
void FeedText(const std::string& utf8Text);    // split at line ends
bool FeedScriptFile(const std::string& path, std::string& error);
// Runs queued lines until the queue is empty and the host is idle. At the
// end of the script a command still waiting for input is cancelled.
void Run();
// Logs into the file each line taken at the idle prompt (a command with its
// answers, a verb with what it typed), UTF-8, as it ends (the next line is
// taken or the script ends): "<line>", then for each variable a person sets
// for himself (CMDECHO, OSMODE, ORTHOMODE, PICKBOX, APERTURE, CLAYER,
// TEXTSTYLE, CELTYPE, ANGDIR, INSUNITS) that it left changed in its drawing
// "\t<NAME> <before> -> <after>". An empty path stops it. False when the
// file cannot be made.
bool WatchPersonsVariables(const std::string& logPath);
// Typed text as the maker's SendMsgToAutoCAD sends it; runs after the current
// handler returns ("\n" and blanks outside strings and parentheses end entries).
void TypeString(const std::string& gbk);
// Cancels the command the host is running or waiting in.
void CancelCommandLine();
bool IsQuiescent();                            // idle: no command running or waiting
// Script lines refused since the host started: a failed "@" verb, an entry a
// prompt did not take, an unknown command at the idle prompt, a line whose
// act was refused (told by the host or an application); each line once.
int RefusedLines();

// ---- Output ----
// Everything printed on the command line so far in UTF-8 (only while capturing).
void BeginCapture();
std::string EndCapture();

// A test fixture: starts the host with one new drawing (or the given file),
// feeds lines, runs them and captures the output.
class HostFixture {
 public:
  HostFixture();
  explicit HostFixture(const std::string& drawing);
  ~HostFixture();
  // Runs the lines; answers what the command line and boxes showed (UTF-8).
  std::string Run(const std::vector<std::string>& utf8Lines);
  std::string Run(const std::string& utf8Text);
  AcApDocument* Document() const;
  AcDbDatabase* Database() const;
};

}  // namespace kdhost
