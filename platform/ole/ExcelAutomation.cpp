#include "ExcelAutomation.h"

#include <fcntl.h>
#include <headless.h>
#include <kdchild.h>
#include <kdfiles.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <new>
#include <vector>

#include "OleServers.h"
#include "writer/Workbook.h"

extern char** environ;

namespace excelimpl {
namespace {

const long kRows = Excel::kSheetRows, kCols = Excel::kSheetColumns;
using xlsxwire::kDefaultWidth;

using xlsxwire::Align;

struct SheetData {
  std::string name;
  std::map<std::pair<long, long>, COleVariant> values;  // (row, col), 1-based
  std::map<std::pair<long, long>, Align> cellAlign;     // cells formatted apart from the sheet
  Align all;
  std::vector<double> widths = std::vector<double>(kCols, kDefaultWidth);
};

class AppObj;

class WorkbookObj : public IDispatch {
 public:
  std::vector<SheetData> sheets;
  AppObj* app = nullptr;
};

class AppObj : public IDispatch {
 public:
  std::vector<WorkbookObj*> books;
  long windowState = Excel::xlMaximized;
  bool visible = false, quit = false;
  ~AppObj() override { CloseAll(); }
  void CloseAll() {
    for (WorkbookObj* b : books) {
      b->app = nullptr;
      b->Release();
    }
    books.clear();
  }
  void CheckRunning() const {
    if (quit) AfxThrowOleDispatchException("应用程序已退出。");
  }
};

class Child : public IDispatch {
 public:
  explicit Child(IDispatch* owner) : owner(owner) { owner->AddRef(); }
  ~Child() override { owner->Release(); }
  IDispatch* owner;
};
class WorkbooksObj : public Child { using Child::Child; };
class WindowObj : public Child { using Child::Child; };
class WorksheetsObj : public Child { using Child::Child; };  // owner: the workbook

class SheetObj : public Child {
 public:
  SheetObj(WorkbookObj* book, size_t index) : Child(book), index(index) {}
  size_t index;
};

class RangeObj : public Child {
 public:
  RangeObj(WorkbookObj* book, size_t sheet, long r1, long c1, long r2, long c2)
      : Child(book), sheet(sheet), r1(r1), c1(c1), r2(r2), c2(c2) {}
  size_t sheet;
  long r1, c1, r2, c2;
  bool WholeSheet() const { return r1 == 1 && c1 == 1 && r2 == kRows && c2 == kCols; }
};

AppObj* AppOf(IDispatch* owner) {
  AppObj* a = dynamic_cast<AppObj*>(owner);
  if (!a) AfxThrowOleDispatchException("对象不可用。", DISP_E_MEMBERNOTFOUND);
  a->CheckRunning();
  return a;
}

WorkbookObj* BookOf(IDispatch* owner) {
  WorkbookObj* b = dynamic_cast<WorkbookObj*>(owner);
  if (!b || !b->app) AfxThrowOleDispatchException("工作簿已关闭。");
  b->app->CheckRunning();
  return b;
}

// A text set as a value is stored as the number it reads as, as the
// spreadsheet does: an optional sign, digits with at most one decimal point
// and at least one digit ("007" is 7, "-.5" is -0.5). Anything else stays a
// text: blanks around it, exponents, thousands separators, percents, dates,
// digits beyond the 15 significant ones a number cell holds (a long code
// would lose its tail) and a magnitude no number reaches.
bool PlainNumber(const CString& text, double& out) {
  const char* p = text;
  if (*p == '+' || *p == '-') ++p;
  int digits = 0, significant = 0, trailingZeros = 0;
  bool point = false;
  for (; *p != 0; ++p) {
    if (*p == '.' && !point) {
      point = true;
    } else if (*p >= '0' && *p <= '9') {
      ++digits;
      if (significant == 0 && *p == '0') continue;  // leading zeros
      ++significant;
      trailingZeros = *p == '0' ? trailingZeros + 1 : 0;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  // Zeros that end the digits only place the point ("1200", "1.500").
  if (significant - trailingZeros > 15) return false;
  out = strtod(text, nullptr);
  if (out == 0) out = 0;  // "-0" is 0
  return std::isfinite(out);  // beyond the largest number: a text
}

long LongValue(const VARIANT& v, const char* what) {
  long n = 0;
  if (!oleval::ToLong(v, n)) {
    CString text;
    text.Format("不能设置 Range 类的 %s 属性。", what);
    AfxThrowOleDispatchException(text, DISP_E_TYPEMISMATCH);
  }
  return n;
}

bool ValidHorizontal(long h) {
  return h == Excel::xlGeneral || h == Excel::xlLeft || h == Excel::xlCenter || h == Excel::xlRight;
}
bool ValidVertical(long v) { return v == Excel::xlTop || v == Excel::xlCenter || v == Excel::xlBottom; }

// Applies f to the alignment of every cell of the range (the sheet's own for
// the whole sheet).
template <class F>
void ForAlignment(RangeObj* r, F f) {
  SheetData& s = BookOf(r->owner)->sheets[r->sheet];
  if (r->WholeSheet()) {
    f(s.all);
    for (auto& c : s.cellAlign) f(c.second);
    return;
  }
  if ((double)(r->r2 - r->r1 + 1) * (r->c2 - r->c1 + 1) > 1e6)
    AfxThrowOleDispatchException("不支持设置这么大区域的格式。", E_NOTIMPL);
  for (long row = r->r1; row <= r->r2; ++row)
    for (long col = r->c1; col <= r->c2; ++col) {
      auto it = s.cellAlign.find({row, col});
      if (it == s.cellAlign.end()) it = s.cellAlign.emplace(std::make_pair(row, col), s.all).first;
      f(it->second);
    }
}

// The workbook as the writer takes it (writer/Workbook.h): every cell
// prepared here, texts in UTF-8.
std::string Coded(const WorkbookObj& book) {
  std::string out;
  xlsxwire::Put(out, (int64_t)headless::Now());
  xlsxwire::Put(out, (uint32_t)book.sheets.size());
  for (const SheetData& s : book.sheets) {
    xlsxwire::Sheet head;
    head.name = s.name;
    head.all = s.all;
    std::copy(s.widths.begin(), s.widths.end(), head.widths);
    std::string cells;
    uint32_t count = 0;
    for (const auto& value : s.values) {
      auto a = s.cellAlign.find(value.first);
      xlsxwire::Cell cell{(uint32_t)(value.first.first - 1), (uint16_t)(value.first.second - 1),
                          (uint8_t)(a != s.cellAlign.end()), xlsxwire::Cell::kNumber, Align(), 0, std::string()};
      if (cell.aligned) cell.align = a->second;
      const VARIANT& v = value.second;
      if (v.vt == VT_BSTR) {
        if (v.bstrVal.IsEmpty()) continue;
        cell.kind = xlsxwire::Cell::kString;
        cell.text = headless::GbkToUtf8((LPCSTR)v.bstrVal);
      } else if (v.vt == VT_BOOL) {
        cell.kind = xlsxwire::Cell::kBool;
        cell.number = v.boolVal != 0;
      } else if (!oleval::ToDouble(v, cell.number)) {
        continue;
      }
      xlsxwire::PutCell(cells, cell);
      ++count;
    }
    xlsxwire::PutSheetHead(out, head, count);
    out += cells;
  }
  return out;
}

// The wait for each answer of the writer (its progress or its beat).
int TimeoutMs() { return xlsxwire::AnswerBoundMs(); }

bool Ready(int fd, short events) { return KdPollReady(fd, events, TimeoutMs()); }

// A descriptor moved above those the writer is given (3 and 4).
int Above(int fd) {
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  const int error = errno;
  close(fd);
  errno = error;
  return moved;
}

const char kNoDescriptor[] = "打开的文件太多";

// Why the writer could not be set up, from errno: no descriptor left is told
// as that; anything else is memory.
std::string NotSetUp() {
  if (errno == EMFILE || errno == ENFILE) return kNoDescriptor;
  throw std::bad_alloc();
}

// How a writer that started ended: its exit status, or a reason of its own
// ("" when it wrote the workbook). Its socket is closed here, and it is
// reaped.
std::string Ended(KdChild& writer, int socket, const std::string& workbook) {
  bool answering = true;
  for (size_t sent = 0; answering && sent < workbook.size();) {
    const ssize_t k = send(socket, workbook.data() + sent, workbook.size() - sent, MSG_NOSIGNAL);
    if (k > 0) sent += (size_t)k;
    else if (k < 0 && errno == EINTR) continue;
    else if (k < 0 && errno == EAGAIN) answering = Ready(socket, POLLOUT);
    else break;  // it ended: its status tells why
  }
  if (answering) shutdown(socket, SHUT_WR);
  // Its progress until its end, each within the bound.
  for (char b[256]; answering;) {
    const ssize_t k = recv(socket, b, sizeof b, 0);
    if (k == 0 || (k < 0 && errno != EINTR && errno != EAGAIN)) break;
    if (k < 0 && errno == EAGAIN) answering = Ready(socket, POLLIN);
  }
  close(socket);
  int status = 0;
  pid_t waited = 0;
  // Gone from its socket: it ends now, or is taken as not answering.
  for (int ms = 0; answering && (waited = KdWaitChild(writer, &status, WNOHANG)) == 0 && ms < TimeoutMs(); ms += 10)
    usleep(10 * 1000);
  if (waited <= 0) {
    KdEndChild(writer);
    return "写入进程无响应";
  }
  if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGXFSZ ? "文件超出大小限制" : "写入进程被终止";
  switch (WIFEXITED(status) ? WEXITSTATUS(status) : xlsxwire::kNotWritten) {
    case xlsxwire::kWritten: return "";
    case xlsxwire::kNoMemory: throw std::bad_alloc();
    case xlsxwire::kNoSheet: return "无法添加工作表";
    case xlsxwire::kTextTooLong: return "单元格文字过长";
    case xlsxwire::kTooLarge: return "文件超出大小限制";
    default: return "无法写入文件";
  }
}

// The library crashes on some allocations that fail and is not to run in a
// process with other threads: it writes in a program of its own (kdxlsx),
// whose end tells how the writing went. Where no process can start (a limit
// on the user's processes) the save is refused as memory, the earlier file
// kept.
std::string WriteXlsx(const WorkbookObj& book, const std::string& path) {
  const std::string workbook = Coded(book);
  // KD_XLSX_PROGRAM (tests): the program started in its place.
  const char* instead = std::getenv("KD_XLSX_PROGRAM");
  const std::string writerPath =
      instead ? instead : KdProgramBeside(reinterpret_cast<void*>(&CreateExcelApplication), "kdxlsx");
  std::string tmp;
  const int made = KdCreateBeside(path, &tmp);
  if (made < 0) return errno == EMFILE || errno == ENFILE ? kNoDescriptor : "无法写入文件";
  struct Kept {  // closed, and gone unless moved, on every way out
    int file = -1, socket = -1, theirs = -1;
    const std::string& name;
    bool moved = false;
    ~Kept() {
      for (int fd : {file, socket, theirs})
        if (fd >= 0) close(fd);
      if (!moved) KdRemoveBeside(name);
    }
  } kept{Above(made), -1, -1, tmp};
  int sv[2];
  if (kept.file < 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return NotSetUp();
  kept.socket = Above(sv[0]);
  kept.theirs = Above(sv[1]);
  if (kept.socket < 0 || kept.theirs < 0) return NotSetUp();
  fcntl(kept.socket, F_SETFL, fcntl(kept.socket, F_GETFL) | O_NONBLOCK);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, kept.theirs, 3);
  posix_spawn_file_actions_adddup2(&actions, kept.file, 4);
  // The library tells its failures in English; ours are told here, naming the file.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char name[] = "kdxlsx", parent[24];
  std::snprintf(parent, sizeof parent, "%d", (int)getpid());
  char* argv[] = {name, parent, nullptr};
  pid_t writer = -1;
  const int error = posix_spawn(&writer, writerPath.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(kept.theirs);
  kept.theirs = -1;
  if (error == EMFILE || error == ENFILE) return kNoDescriptor;
  // The writer itself missing or not executable is named, not the workbook.
  if (error == ENOENT || error == EACCES || error == ENOEXEC)
    AfxThrowOleDispatchException(KdProgramNotStarted(writerPath, error).c_str());
  if (error == EAGAIN || error == ENOMEM) throw std::bad_alloc();  // no process can start
  if (error != 0) return "无法写入文件";
  KdChild child = KdChildOf(writer);
  const int socket = kept.socket;
  kept.socket = -1;
  const std::string reason = Ended(child, socket, workbook);
  if (!reason.empty()) return reason;
  if (KdMoveBeside(tmp, path) != 0) return "无法替换文件";
  kept.moved = true;
  return "";
}

}  // namespace

IDispatch* CreateExcelApplication() { return new AppObj; }

}  // namespace excelimpl

using namespace excelimpl;

namespace Excel {

// ---- Application ----
LPDISPATCH _Application::GetWorkbooks() {
  AppOf(m_lpDispatch);
  return new WorkbooksObj(m_lpDispatch);
}
LPDISPATCH _Application::GetActiveWindow() {
  AppObj* a = AppOf(m_lpDispatch);
  if (a->books.empty()) AfxThrowOleDispatchException("没有打开的工作簿。");
  return new WindowObj(m_lpDispatch);
}
BOOL _Application::GetVisible() { return AppOf(m_lpDispatch)->visible; }
void _Application::SetVisible(BOOL visible) { AppOf(m_lpDispatch)->visible = visible != FALSE; }
void _Application::Quit() {
  AppObj* a = AppOf(m_lpDispatch);
  a->CloseAll();
  a->quit = true;
}

// ---- Workbooks ----
LPDISPATCH Workbooks::Add(const VARIANT& Template) {
  AppObj* a = AppOf(Object<WorkbooksObj>()->owner);
  if (!oleval::IsMissing(&Template))
    AfxThrowOleDispatchException("只支持新建空白工作簿。", E_NOTIMPL);
  WorkbookObj* b = new WorkbookObj;
  b->app = a;
  for (int i = 1; i <= 3; ++i) {
    SheetData s;
    s.name = "Sheet" + std::to_string(i);
    b->sheets.push_back(s);
  }
  a->books.push_back(b);
  b->AddRef();
  return b;
}
long Workbooks::GetCount() { return (long)AppOf(Object<WorkbooksObj>()->owner)->books.size(); }

// ---- Workbook ----
LPDISPATCH _Workbook::GetWorksheets() { return new WorksheetsObj(BookOf(m_lpDispatch)); }

void _Workbook::SaveAs(const VARIANT& Filename, const VARIANT& FileFormat, const VARIANT& Password,
                       const VARIANT& WriteResPassword, const VARIANT&, const VARIANT&, long, const VARIANT&,
                       const VARIANT&, const VARIANT&, const VARIANT&) {
  WorkbookObj* b = BookOf(m_lpDispatch);
  CString name = oleval::IsMissing(&Filename) ? CString() : oleval::ToText(Filename);
  if (name.IsEmpty()) AfxThrowOleDispatchException("未指定文件名。", E_INVALIDARG);
  long format = xlWorkbookNormal;
  if (!oleval::IsMissing(&FileFormat) && (!oleval::ToLong(FileFormat, format) || format != xlWorkbookNormal))
    AfxThrowOleDispatchException("只支持普通工作簿格式。", E_NOTIMPL);
  if ((!oleval::IsMissing(&Password) && !oleval::ToText(Password).IsEmpty()) ||
      (!oleval::IsMissing(&WriteResPassword) && !oleval::ToText(WriteResPassword).IsEmpty()))
    AfxThrowOleDispatchException("无法写入受密码保护的工作簿。", E_NOTIMPL);
  std::string error = WriteXlsx(*b, KdPath(name));
  if (!error.empty()) {
    CString text;
    text.Format("无法访问“%s” (%s)。", (LPCSTR)name, error.c_str());
    AfxThrowOleDispatchException(text);
  }
}

// ---- Worksheets and sheets ----
LPDISPATCH Worksheets::GetItem(const VARIANT& Index) {
  WorkbookObj* b = BookOf(Object<WorksheetsObj>()->owner);
  if (Index.vt == VT_BSTR) {
    for (size_t i = 0; i < b->sheets.size(); ++i)
      if (b->sheets[i].name == (LPCSTR)Index.bstrVal) return new SheetObj(b, i);
  } else {
    long n = 0;
    if (oleval::ToLong(Index, n) && n >= 1 && n <= (long)b->sheets.size()) return new SheetObj(b, (size_t)n - 1);
  }
  AfxThrowOleDispatchException("下标越界。", E_INVALIDARG);
}
long Worksheets::GetCount() { return (long)BookOf(Object<WorksheetsObj>()->owner)->sheets.size(); }

LPDISPATCH _Worksheet::GetCells() {
  SheetObj* s = Object<SheetObj>();
  return new RangeObj(BookOf(s->owner), s->index, 1, 1, kRows, kCols);
}
CString _Worksheet::GetName() {
  SheetObj* s = Object<SheetObj>();
  return BookOf(s->owner)->sheets[s->index].name.c_str();
}

// ---- Range ----
LPDISPATCH Range::GetItem(const VARIANT& RowIndex, const VARIANT& ColumnIndex) {
  RangeObj* r = Object<RangeObj>();
  WorkbookObj* b = BookOf(r->owner);
  long row = 0, col = 1;
  if (!oleval::ToLong(RowIndex, row) || (!oleval::IsMissing(&ColumnIndex) && !oleval::ToLong(ColumnIndex, col)))
    AfxThrowOleDispatchException("类型不匹配。", DISP_E_TYPEMISMATCH);
  row += r->r1 - 1;
  col += r->c1 - 1;
  if (row < 1 || row > kRows || col < 1 || col > kCols)
    AfxThrowOleDispatchException("单元格位于工作表之外。", E_INVALIDARG);
  return new RangeObj(b, r->sheet, row, col, row, col);
}

void Range::SetItem(const VARIANT& RowIndex, const VARIANT& ColumnIndex, const VARIANT& newValue) {
  Range cell(GetItem(RowIndex, ColumnIndex));
  cell.SetValue(newValue);
}

VARIANT Range::GetValue() {
  RangeObj* r = Object<RangeObj>();
  SheetData& s = BookOf(r->owner)->sheets[r->sheet];
  auto it = s.values.find({r->r1, r->c1});
  return it == s.values.end() ? VARIANT() : (VARIANT)it->second;
}

void Range::SetValue(const VARIANT& newValue) {
  RangeObj* r = Object<RangeObj>();
  SheetData& s = BookOf(r->owner)->sheets[r->sheet];
  if ((double)(r->r2 - r->r1 + 1) * (r->c2 - r->c1 + 1) > 1e6)
    AfxThrowOleDispatchException("不支持填充这么大的区域。", E_NOTIMPL);
  bool empty = newValue.vt == VT_EMPTY || newValue.vt == VT_NULL;
  if (!empty && newValue.vt != VT_BSTR && newValue.vt != VT_BOOL) {
    double d;
    if (!oleval::ToDouble(newValue, d)) AfxThrowOleDispatchException("类型不匹配。", DISP_E_TYPEMISMATCH);
  }
  COleVariant value(newValue);
  double number = 0;
  if (newValue.vt == VT_BSTR && PlainNumber(newValue.bstrVal, number)) value = COleVariant(number);
  for (long row = r->r1; row <= r->r2; ++row)
    for (long col = r->c1; col <= r->c2; ++col) {
      if (empty)
        s.values.erase({row, col});
      else
        s.values[{row, col}] = value;
    }
}

VARIANT Range::GetHorizontalAlignment() {
  RangeObj* r = Object<RangeObj>();
  SheetData& s = BookOf(r->owner)->sheets[r->sheet];
  auto it = s.cellAlign.find({r->r1, r->c1});
  return COleVariant((long)(it == s.cellAlign.end() ? s.all.h : it->second.h));
}
void Range::SetHorizontalAlignment(const VARIANT& newValue) {
  long h = LongValue(newValue, "HorizontalAlignment");
  if (!ValidHorizontal(h)) AfxThrowOleDispatchException("不能设置 Range 类的 HorizontalAlignment 属性。");
  ForAlignment(Object<RangeObj>(), [h](Align& a) { a.h = h; });
}
VARIANT Range::GetVerticalAlignment() {
  RangeObj* r = Object<RangeObj>();
  SheetData& s = BookOf(r->owner)->sheets[r->sheet];
  auto it = s.cellAlign.find({r->r1, r->c1});
  return COleVariant((long)(it == s.cellAlign.end() ? s.all.v : it->second.v));
}
void Range::SetVerticalAlignment(const VARIANT& newValue) {
  long v = LongValue(newValue, "VerticalAlignment");
  if (!ValidVertical(v)) AfxThrowOleDispatchException("不能设置 Range 类的 VerticalAlignment 属性。");
  ForAlignment(Object<RangeObj>(), [v](Align& a) { a.v = v; });
}

VARIANT Range::GetColumnWidth() {
  RangeObj* r = Object<RangeObj>();
  return COleVariant(BookOf(r->owner)->sheets[r->sheet].widths[(size_t)r->c1 - 1]);
}
void Range::SetColumnWidth(const VARIANT& newValue) {
  RangeObj* r = Object<RangeObj>();
  SheetData& s = BookOf(r->owner)->sheets[r->sheet];
  double w = 0;
  if (!oleval::ToDouble(newValue, w) || w < 0 || w > 255)
    AfxThrowOleDispatchException("不能设置 Range 类的 ColumnWidth 属性。", E_INVALIDARG);
  for (long c = r->c1; c <= r->c2; ++c) s.widths[(size_t)c - 1] = w;
}

// ---- Window ----
long Window::GetWindowState() { return AppOf(Object<WindowObj>()->owner)->windowState; }
void Window::SetWindowState(long state) {
  if (state != xlMaximized && state != xlMinimized && state != xlNormal)
    AfxThrowOleDispatchException("不能设置 Window 类的 WindowState 属性。", E_INVALIDARG);
  AppOf(Object<WindowObj>()->owner)->windowState = state;
}

}  // namespace Excel
