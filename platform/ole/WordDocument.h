// The document held by the word processor substitute, and its .docx writer.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace wordimpl {

struct Run {
  Run(std::string t = std::string(), float s = 10.5f) : text(std::move(t)), size(s) {}
  std::string text;  // GBK; of a field, the result it shows
  float size;
  std::string field;  // a DOCPROPERTY field of that property name (GBK); "" plain text
  std::string code;   // another simple field by its instruction ("PAGE", "NUMPAGES"); text its last result
  bool pageBreak = false;
  bool Plain() const { return field.empty() && code.empty() && !pageBreak; }
};

struct Paragraph {
  std::vector<Run> runs;
  long alignment;
  size_t Length() const;
  // Inserts text at byte offset off in the given size (neighbouring runs of
  // the same size merge).
  void Insert(size_t off, const std::string& text, float size);
  // Cuts the paragraph at off; the tail is returned with the same alignment.
  Paragraph SplitAt(size_t off);
  std::string Text() const;
};

struct TableData {
  long rows = 0, cols = 0;
  std::vector<std::string> cells;  // row-major; "\r" separates paragraphs in a cell
  long rowAlignment = 0;
  long behavior = 0;               // wdWord8TableBehavior: no borders; 1: single borders
  long autoFit = 0;
  std::string& Cell(long r, long c) { return cells[(size_t)(r * cols + c)]; }
  const std::string& Cell(long r, long c) const { return cells[(size_t)(r * cols + c)]; }
};

struct Block {
  bool isTable = false;
  Paragraph para;
  std::shared_ptr<TableData> table;
};

struct DocumentData {
  std::vector<Block> blocks;
  long viewType = 3;  // print layout
  std::vector<std::pair<std::string, std::string>> properties;  // custom properties, GBK name and text
  std::vector<Paragraph> footer;  // the section's footer (every page), none when empty
};

// Writes the document as WordprocessingML; false with a reason on failure.
bool WriteDocx(const DocumentData& doc, const std::string& path, std::string& error);
// Reads a document as the writer writes it (paragraphs with alignment, runs
// with size, tabs, page breaks and simple fields, DOCPROPERTY and others such
// as PAGE; tables of text cells; the view; custom text properties; the
// footer of the section). False with a reason when the file
// is no WordprocessingML document.
bool ReadDocx(const std::string& path, DocumentData& doc, std::string& error);

}  // namespace wordimpl
