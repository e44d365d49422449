// kdxlsx: writes one workbook with libxlsxwriter, in a process of its own.
// The automation starts it with a socket on descriptor 3, on which it sends
// the workbook (Workbook.h) and closes its end, and the file to write on
// descriptor 4; its one argument is the automation's process id, which it
// ends with. It answers progress on the socket, and a beat while it runs
// (its save sends no progress), and tells how the writing went by its exit
// status (xlsxwire::Written).
//
// The library crashes on some allocations that fail (its error paths free
// what they never made): every allocation of this program is counted, and
// one that failed makes the end memory, a crash after it included.
#include <errno.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "Workbook.h"
#include "kdcountedalloc.h"
#include "kdfiles.h"

using namespace xlsxwire;

namespace {

const int kSocket = 3, kFile = 4;

void Progress() {
  const uint8_t b = kProgress;
  while (send(kSocket, &b, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

// The beat: a byte at every quarter of the automation's bound, sent only
// while this process runs (a stopped one sends none, a slow one still does),
// never waiting for room on the socket.
void Beat(int) {
  const int saved = errno;
  const uint8_t b = kProgress;
  send(kSocket, &b, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  errno = saved;
}

void BeatWhileRunning() {
  struct sigaction beat {};
  beat.sa_handler = Beat;
  beat.sa_flags = SA_RESTART;
  sigemptyset(&beat.sa_mask);
  sigaction(SIGALRM, &beat, nullptr);
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  sigprocmask(SIG_UNBLOCK, &alarm, nullptr);  // whatever the parent blocked
  const long us = AnswerBoundMs() * 250L;
  itimerval every{{us / 1000000, us % 1000000}, {us / 1000000, us % 1000000}};
  setitimer(ITIMER_REAL, &every, nullptr);
}

// Tests: KD_XLSX_SIGNAL=n raises signal n at the start (a stop, a kill),
// "n:close" just before the save; KD_XLSX_SLOW_CLOSE=ms works that long on
// the processor before the save, sending no progress.
void TestSwitchesAt(const char* point) {
  if (const char* sig = std::getenv("KD_XLSX_SIGNAL")) {
    const char* colon = std::strchr(sig, ':');
    if (colon ? std::strcmp(colon + 1, point) == 0 : std::strcmp(point, "start") == 0) raise(std::atoi(sig));
  }
  const char* slow = std::getenv("KD_XLSX_SLOW_CLOSE");
  if (!slow || std::strcmp(point, "close") != 0) return;
  timespec from{}, now{};
  clock_gettime(CLOCK_MONOTONIC, &from);
  do {
    clock_gettime(CLOCK_MONOTONIC, &now);
  } while ((now.tv_sec - from.tv_sec) * 1000 + (now.tv_nsec - from.tv_nsec) / 1000000 < std::atol(slow));
}

// A crash after an allocation failed is the library's way of failing one.
void Crashed(int sig) {
  if (kdcounted::Failed()) _exit(kNoMemory);
  signal(sig, SIG_DFL);
  raise(sig);
}

bool ReadAll(std::string& in) {
  char chunk[65536];
  for (;;) {
    const ssize_t k = read(kSocket, chunk, sizeof chunk);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) return false;
    if (k == 0) return true;
    in.append(chunk, (size_t)k);
  }
}

Written Answered(lxw_error e, Written other) {
  return e == LXW_ERROR_MEMORY_MALLOC_FAILED || e == LXW_ERROR_SHARED_STRING_INDEX_NOT_FOUND ? kNoMemory : other;
}

// The workbook's format for an alignment (NULL for the default), made on its
// first use; false when the library could not make it.
bool FormatFor(lxw_workbook* wb, std::map<Align, lxw_format*>& cache, const Align& a, lxw_format*& format) {
  format = NULL;
  if (a == Align()) return true;
  lxw_format*& made = cache[a];
  if (made) {
    format = made;
    return true;
  }
  lxw_format* f = workbook_add_format(wb);
  if (!f) return false;
  switch (a.h) {
    case kLeft: format_set_align(f, LXW_ALIGN_LEFT); break;
    case kCenter: format_set_align(f, LXW_ALIGN_CENTER); break;
    case kRight: format_set_align(f, LXW_ALIGN_RIGHT); break;
    default: break;
  }
  switch (a.v) {
    case kTop: format_set_align(f, LXW_ALIGN_VERTICAL_TOP); break;
    case kCenter: format_set_align(f, LXW_ALIGN_VERTICAL_CENTER); break;
    default: format_set_align(f, LXW_ALIGN_VERTICAL_BOTTOM); break;
  }
  // Its index taken now: the library's close takes the default format's for
  // a format it cannot index (no memory) and says nothing.
  if (lxw_format_get_xf_index(f) == 0) return false;
  made = format = f;
  return true;
}

// The library run over the workbook into the file: a call it refuses ends
// the writing, memory told where its answer says so (a shared string it
// could not make is an element it could not allocate). Nothing is freed:
// the process ends with it.
Written Write(const Book& book, const std::string& path) {
  // The library makes no file before the close: no workbook is no memory.
  lxw_workbook* wb = workbook_new(path.c_str());
  if (!wb) return kNoMemory;
  lxw_doc_properties properties;
  std::memset(&properties, 0, sizeof properties);
  properties.created = (time_t)book.created;
  if (lxw_error e = workbook_set_properties(wb, &properties)) return Answered(e, kNotWritten);
  std::map<Align, lxw_format*> formats;
  size_t entered = 0;
  for (const Sheet& s : book.sheets) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, s.name.c_str());
    // A name the library takes that still gives no sheet: it had no memory.
    if (!ws) return workbook_validate_sheet_name(wb, s.name.c_str()) == LXW_NO_ERROR ? kNoMemory : kNoSheet;
    lxw_format* sheetFormat = NULL;
    if (!FormatFor(wb, formats, s.all, sheetFormat)) return kNoMemory;
    // Columns in runs of equal width; a sheet-wide format sits on every column.
    for (int c = 0; c < kColumns;) {
      int e = c;
      while (e + 1 < kColumns && s.widths[e + 1] == s.widths[c]) ++e;
      const double w = s.widths[c];
      if (sheetFormat || w != kDefaultWidth) {
        lxw_row_col_options hidden = {1, 0, 0};
        if (lxw_error err = worksheet_set_column_opt(ws, (lxw_col_t)c, (lxw_col_t)e, w, sheetFormat,
                                                     w == 0 ? &hidden : NULL))
          return Answered(err, kNotWritten);
      }
      c = e + 1;
    }
    for (const Cell& cell : s.cells) {
      lxw_format* f = sheetFormat;
      if (cell.aligned && !FormatFor(wb, formats, cell.align, f)) return kNoMemory;
      lxw_error err;
      if (cell.kind == Cell::kString) err = worksheet_write_string(ws, cell.row, cell.col, cell.text.c_str(), f);
      else if (cell.kind == Cell::kBool) err = worksheet_write_boolean(ws, cell.row, cell.col, cell.number != 0, f);
      else err = worksheet_write_number(ws, cell.row, cell.col, cell.number, f);
      if (err) return Answered(err, err == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED ? kTextTooLong : kNotWritten);
      if (++entered % kProgressCells == 0) Progress();
    }
  }
  TestSwitchesAt("close");
  errno = 0;
  const lxw_error e = workbook_close(wb);
  if (e == LXW_NO_ERROR) return kWritten;
  // A write past the file size limit fails with EFBIG (its signal ignored).
  return errno == EFBIG ? kTooLarge : Answered(e, kNotWritten);
}

}  // namespace

int main(int argc, char** argv) {
  KdSetProgramSignals();  // a write past a file size limit fails with EFBIG
  // Ends with the automation's process, whatever its id.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (argc < 2 || std::to_string(getppid()) != argv[1]) return kNotWritten;
  TestSwitchesAt("start");
  // Tests: KD_XLSX_FAIL_ALLOC=n fails the n-th allocation counted from the
  // program's start.
  if (const char* at = std::getenv("KD_XLSX_FAIL_ALLOC")) kdcounted::FailFrom(std::atol(at), false);
  stack_t alternate{};
  static char crashStack[64 * 1024];
  alternate.ss_sp = crashStack;
  alternate.ss_size = sizeof crashStack;
  sigaltstack(&alternate, nullptr);
  struct sigaction crash {};
  crash.sa_handler = Crashed;
  crash.sa_flags = SA_ONSTACK;
  for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE}) sigaction(sig, &crash, nullptr);

  Written written = kNoMemory;
  try {
    std::string in;
    Book book;
    if (!ReadAll(in)) return kNotWritten;
    if (!ReadBook(in, book)) return kdcounted::Failed() ? kNoMemory : kNotWritten;
    Progress();
    BeatWhileRunning();
    written = Write(book, "/proc/self/fd/" + std::to_string(kFile));
  } catch (const std::bad_alloc&) {
    written = kNoMemory;
  }
  _exit(kdcounted::Failed() ? kNoMemory : written);
}
