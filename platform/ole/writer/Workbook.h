// A workbook as the spreadsheet writer (kdxlsx) is handed it: its sheets
// with every cell prepared, coded into bytes by the automation and read back
// by the writer, and the writer's answers.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace xlsxwire {

// The spreadsheet's alignments.
enum : int32_t { kGeneral = 1, kLeft = -4131, kCenter = -4108, kRight = -4152, kTop = -4160, kBottom = -4107 };

struct Align {
  int32_t h = kGeneral, v = kBottom;
  bool operator<(const Align& o) const { return h != o.h ? h < o.h : v < o.v; }
  bool operator==(const Align& o) const { return h == o.h && v == o.v; }
};

const int kColumns = 256;
const double kDefaultWidth = 8.43;  // a column's width unless set

struct Cell {
  uint32_t row;  // 0-based
  uint16_t col;
  uint8_t aligned;  // 1: align is the cell's own, else the sheet's
  enum Kind : uint8_t { kString, kBool, kNumber } kind;
  Align align;
  double number;
  std::string text;  // UTF-8
};

struct Sheet {
  std::string name;  // UTF-8
  Align all;
  double widths[kColumns];
  std::vector<Cell> cells;
};

struct Book {
  int64_t created = 0;
  std::vector<Sheet> sheets;
};

// How the writing ended: the writer's exit status.
enum Written { kWritten = 0, kNoMemory, kNoSheet, kNotWritten, kTextTooLong, kTooLarge };

// The writer's answers on its socket while it works: one byte for the
// workbook read, then one for each kProgressCells cells entered, and a beat
// at every quarter of the bound while it runs (its save included), which a
// stopped writer does not send.
const uint8_t kProgress = 'p';
const size_t kProgressCells = 4096;

// The bound of the automation's wait for each answer: 60 s, or
// KD_XLSX_TIMEOUT seconds (tests).
inline int AnswerBoundMs() {
  if (const char* t = std::getenv("KD_XLSX_TIMEOUT"))
    if (std::atoi(t) > 0) return std::atoi(t) * 1000;
  return 60 * 1000;
}

// ---- Bytes ----

template <class T>
void Put(std::string& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
inline void PutText(std::string& out, const std::string& s) {
  Put(out, (uint32_t)s.size());
  out += s;
}

inline void PutCell(std::string& out, const Cell& c) {
  Put(out, c.row);
  Put(out, c.col);
  Put(out, c.aligned);
  Put(out, (uint8_t)c.kind);
  Put(out, c.align);
  Put(out, c.number);
  PutText(out, c.text);
}

inline void PutSheetHead(std::string& out, const Sheet& s, uint32_t cells) {
  PutText(out, s.name);
  Put(out, s.all);
  out.append(reinterpret_cast<const char*>(s.widths), sizeof s.widths);
  Put(out, cells);
}

class Reader {
 public:
  Reader(const std::string& in) : p_(in.data()), end_(in.data() + in.size()) {}
  template <class T>
  bool Get(T& v) {
    if ((size_t)(end_ - p_) < sizeof v) return false;
    std::memcpy(&v, p_, sizeof v);
    p_ += sizeof v;
    return true;
  }
  bool GetBytes(void* to, size_t n) {
    if ((size_t)(end_ - p_) < n) return false;
    std::memcpy(to, p_, n);
    p_ += n;
    return true;
  }
  bool GetText(std::string& s) {
    uint32_t n = 0;
    if (!Get(n) || (size_t)(end_ - p_) < n) return false;
    s.assign(p_, n);
    p_ += n;
    return true;
  }
  bool Done() const { return p_ == end_; }

 private:
  const char* p_;
  const char* end_;
};

// The whole workbook from its bytes: [i64 created][u32 sheets], each sheet's
// head ([text name][align][widths][u32 cells]) and its cells.
inline bool ReadBook(const std::string& in, Book& book) {
  Reader r(in);
  uint32_t count = 0;
  if (!r.Get(book.created) || !r.Get(count)) return false;
  book.sheets.resize(count);
  for (Sheet& s : book.sheets) {
    uint32_t cells = 0;
    if (!r.GetText(s.name) || !r.Get(s.all) || !r.GetBytes(s.widths, sizeof s.widths) || !r.Get(cells)) return false;
    s.cells.resize(cells);
    for (Cell& c : s.cells) {
      uint8_t kind = 0;
      if (!r.Get(c.row) || !r.Get(c.col) || !r.Get(c.aligned) || !r.Get(kind) || !r.Get(c.align) ||
          !r.Get(c.number) || !r.GetText(c.text) || kind > Cell::kNumber)
        return false;
      c.kind = (Cell::Kind)kind;
    }
  }
  return r.Done();
}

}  // namespace xlsxwire
