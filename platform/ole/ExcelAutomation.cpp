#include "ExcelAutomation.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <headless.h>
#include <kdfiles.h>
#include <kdroom.h>
#include <unistd.h>
#include <xlsxwriter.h>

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

namespace excelimpl {
namespace {

const long kRows = 65536, kCols = 256;
const double kDefaultWidth = LXW_DEF_COL_WIDTH;

struct Align {
  long h = Excel::xlGeneral, v = Excel::xlBottom;
  bool operator<(const Align& o) const { return h != o.h ? h < o.h : v < o.v; }
  bool operator==(const Align& o) const { return h == o.h && v == o.v; }
};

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

// The workbook's format for an alignment (NULL for the default), made on its
// first use; `cache` holds every alignment used beforehand, so nothing is
// allocated here. False when the library could not make it (no memory).
bool FormatFor(lxw_workbook* wb, std::map<Align, lxw_format*>& cache, const Align& a, lxw_format*& format) {
  format = NULL;
  if (a == Align()) return true;
  auto it = cache.find(a);
  format = it->second;
  if (format) return true;
  lxw_format* f = workbook_add_format(wb);
  if (!f) return false;
  switch (a.h) {
    case Excel::xlLeft: format_set_align(f, LXW_ALIGN_LEFT); break;
    case Excel::xlCenter: format_set_align(f, LXW_ALIGN_CENTER); break;
    case Excel::xlRight: format_set_align(f, LXW_ALIGN_RIGHT); break;
    default: break;
  }
  switch (a.v) {
    case Excel::xlTop: format_set_align(f, LXW_ALIGN_VERTICAL_TOP); break;
    case Excel::xlCenter: format_set_align(f, LXW_ALIGN_VERTICAL_CENTER); break;
    default: format_set_align(f, LXW_ALIGN_VERTICAL_BOTTOM); break;
  }
  // Its index taken now: the library's close takes the default format's for
  // a format it cannot index (no memory) and says nothing.
  if (lxw_format_get_xf_index(f) == 0) return false;
  it->second = format = f;
  return true;
}

// The library tells its failures in English on standard error; the caller
// tells ours, in Chinese and naming the file. Standard error is set aside
// while the library works.
class LibraryQuiet {
 public:
  LibraryQuiet() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~LibraryQuiet() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  LibraryQuiet(const LibraryQuiet&) = delete;
  LibraryQuiet& operator=(const LibraryQuiet&) = delete;

 private:
  int saved_ = -1;
};

// A sheet as the library is given it, built whole before the library is
// entered: the library does not survive a failed allocation, so nothing of
// ours allocates while it works.
struct CellOut {
  lxw_row_t row;
  lxw_col_t col;
  const Align* align;  // NULL: the sheet's
  enum { kString, kBool, kNumber } kind;
  std::string text;  // UTF-8
  double number;
};
struct SheetOut {
  const SheetData* data;
  std::vector<CellOut> cells;
};

// The room the library takes for a workbook: its own structures, every cell
// and string held until the close, and the compressor's buffers.
size_t LibraryRoom(const std::vector<SheetOut>& sheets) {
  size_t bytes = 8u << 20;
  for (const SheetOut& s : sheets) {
    bytes += 64u << 10;
    for (const CellOut& c : s.cells) bytes += 256 + 2 * c.text.size();
  }
  return bytes;
}

// How a workbook's writing ended, told by the process that wrote it.
enum Written { kWritten = 0, kNoMemory, kNoSheet, kNotWritten, kTextTooLong };

// The library run over prepared sheets into `tmp`: a call it refuses ends the
// writing, memory told where its answer says so (a shared string it could not
// make is an element it could not allocate). Runs in a process of its own,
// which ends with it: nothing is freed or removed here.
Written WriteWorkbook(const std::vector<SheetOut>& sheets, std::map<Align, lxw_format*>& formats,
                      const std::string& tmp, time_t created) {
  const auto refused = [](lxw_error e, Written other) {
    return e == LXW_ERROR_MEMORY_MALLOC_FAILED || e == LXW_ERROR_SHARED_STRING_INDEX_NOT_FOUND ? kNoMemory : other;
  };
  // The library makes no file before the close: no workbook is no memory.
  lxw_workbook* wb = workbook_new(tmp.c_str());
  if (!wb) return kNoMemory;
  lxw_doc_properties properties;
  std::memset(&properties, 0, sizeof properties);
  properties.created = created;
  if (lxw_error e = workbook_set_properties(wb, &properties)) return refused(e, kNotWritten);
  for (const SheetOut& out : sheets) {
    const SheetData& s = *out.data;
    lxw_worksheet* ws = workbook_add_worksheet(wb, s.name.c_str());
    // A name the library takes that still gives no sheet: it had no memory.
    if (!ws) return workbook_validate_sheet_name(wb, s.name.c_str()) == LXW_NO_ERROR ? kNoMemory : kNoSheet;
    lxw_format* sheetFormat = NULL;
    if (!FormatFor(wb, formats, s.all, sheetFormat)) return kNoMemory;
    // Columns in runs of equal width; a sheet-wide format sits on every column.
    for (long c = 0; c < kCols;) {
      long e = c;
      while (e + 1 < kCols && s.widths[(size_t)e + 1] == s.widths[(size_t)c]) ++e;
      double w = s.widths[(size_t)c];
      if (sheetFormat || w != kDefaultWidth) {
        lxw_row_col_options hidden = {1, 0, 0};
        if (lxw_error err = worksheet_set_column_opt(ws, (lxw_col_t)c, (lxw_col_t)e, w, sheetFormat,
                                                     w == 0 ? &hidden : NULL))
          return refused(err, kNotWritten);
      }
      c = e + 1;
    }
    for (const CellOut& cell : out.cells) {
      lxw_format* f = sheetFormat;
      if (cell.align && !FormatFor(wb, formats, *cell.align, f)) return kNoMemory;
      lxw_error err;
      if (cell.kind == CellOut::kString) err = worksheet_write_string(ws, cell.row, cell.col, cell.text.c_str(), f);
      else if (cell.kind == CellOut::kBool) err = worksheet_write_boolean(ws, cell.row, cell.col, cell.number != 0, f);
      else err = worksheet_write_number(ws, cell.row, cell.col, cell.number, f);
      if (err) return refused(err, err == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED ? kTextTooLong : kNotWritten);
    }
  }
  const lxw_error e = workbook_close(wb);
  return e == LXW_NO_ERROR ? kWritten : refused(e, kNotWritten);
}

std::string WriteXlsx(const WorkbookObj& book, const std::string& path) {
  std::vector<SheetOut> sheets;
  std::map<Align, lxw_format*> formats;
  sheets.reserve(book.sheets.size());
  for (const SheetData& s : book.sheets) {
    sheets.push_back(SheetOut{&s, {}});
    std::vector<CellOut>& cells = sheets.back().cells;
    cells.reserve(s.values.size());
    formats.emplace(s.all, nullptr);
    for (const auto& cell : s.values) {
      auto a = s.cellAlign.find(cell.first);
      CellOut out{(lxw_row_t)(cell.first.first - 1), (lxw_col_t)(cell.first.second - 1),
                  a == s.cellAlign.end() ? nullptr : &a->second, CellOut::kNumber, std::string(), 0};
      if (out.align) formats.emplace(*out.align, nullptr);
      const VARIANT& v = cell.second;
      if (v.vt == VT_BSTR) {
        if (v.bstrVal.IsEmpty()) continue;
        out.kind = CellOut::kString;
        out.text = headless::GbkToUtf8((LPCSTR)v.bstrVal);
      } else if (v.vt == VT_BOOL) {
        out.kind = CellOut::kBool;
        out.number = v.boolVal != 0;
      } else if (!oleval::ToDouble(v, out.number)) {
        continue;
      }
      cells.push_back(std::move(out));
    }
  }
  kdroom::CheckRoom(LibraryRoom(sheets));
  // The library takes a name: it writes the file made here through its
  // descriptor, never through a name another could have planted.
  std::string tmp;
  const int fd = KdCreateBeside(path, &tmp);
  if (fd < 0) return "无法写入文件";
  struct Made {  // closed, and gone unless moved, on every way out
    int fd;
    const std::string& name;
    bool moved;
    ~Made() {
      close(fd);
      if (!moved) std::remove(name.c_str());
    }
  } made{fd, tmp, false};
  const std::string through = KdDescriptorPath(fd);
  // The library crashes on some allocations that fail (its own error paths
  // free what they never made, or keep a string it could not copy): it writes
  // in a process of its own, whose end tells how the writing went. One that
  // ends by a signal ran out of memory, the one way the library crashes.
  // It never writes in this one: where no process can start (a limit on the
  // user's processes) the save is refused as memory, the earlier file kept.
  const time_t created = (time_t)headless::Now();
  const pid_t writer = fork();
  if (writer < 0) throw std::bad_alloc();
  if (writer == 0) {
    LibraryQuiet quiet;
    _exit(WriteWorkbook(sheets, formats, through, created));
  }
  int status = 0;
  pid_t waited;
  while ((waited = waitpid(writer, &status, 0)) < 0 && errno == EINTR) {
  }
  const Written written = waited != writer      ? kNotWritten
                          : WIFEXITED(status) ? Written(WEXITSTATUS(status))
                                              : kNoMemory;
  switch (written) {
    case kWritten: break;
    case kNoMemory: throw std::bad_alloc();
    case kNoSheet: return "无法添加工作表";
    case kTextTooLong: return "单元格文字过长";
    default: return "无法写入文件";
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) return "无法替换文件";
  made.moved = true;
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
