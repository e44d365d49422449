// Reading what cadhost printed about windows: dumps, the focus, message
// boxes, and the values fields show, for the typed-field tests (header only:
// the scenario test takes every *_test.cpp of this folder).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace typed {

// One control line of a window's dump.
struct Control {
  int id = 0;
  std::string cls;
  std::string text;   // UTF-8, as shown
  std::string flags;  // what follows the text: " hidden", " disabled", " readonly", " editable" ...
  bool Has(const char* flag) const { return flags.find(flag) != std::string::npos; }
  // An edit (or a combo box with an edit) a person can type into.
  bool Typable() const {
    if (Has(" hidden") || Has(" disabled") || Has(" readonly")) return false;
    return cls == "Edit" || (cls == "ComboBox" && Has(" editable"));
  }
};

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

// A script line that prints a line of its own (a verb refused on a window
// that does not exist), so the output can be cut where the script was.
inline std::string Marker(int n) { return "@dlg KDMARK" + std::to_string(n) + " dump"; }

// The part of the output between the lines printed by Marker(n) and
// Marker(m) (to the end when there is none).
inline std::string Segment(const std::string& output, int n, int m) {
  const std::string from = "KDMARK" + std::to_string(n) + " dump", to = "KDMARK" + std::to_string(m) + " dump";
  size_t a = output.find(from);
  if (a == std::string::npos) return "";
  a = output.find('\n', a);
  if (a == std::string::npos) return "";
  size_t b = output.find(to, a);
  if (b != std::string::npos) b = output.rfind('\n', b);
  return output.substr(a + 1, b == std::string::npos ? std::string::npos : b - a);
}

// The cells of a list's line in a dump ("    1 | 3 | 0.9"), in order.
inline std::vector<std::string> ListCells(const std::string& line) {
  std::vector<std::string> cells;
  size_t from = line.find_first_not_of(' ');
  if (from == std::string::npos) return cells;
  for (size_t bar; (bar = line.find(" | ", from)) != std::string::npos; from = bar + 3)
    cells.push_back(line.substr(from, bar - from));
  cells.push_back(line.substr(from));
  return cells;
}

// Between the lines of Marker(n) and Marker(n + 1).
inline std::string Between(const std::string& output, int n) { return Segment(output, n, n + 1); }

inline bool Dumped(const std::string& text, const std::string& window) {
  return text.find("[window] " + window + " ") != std::string::npos;
}

// The controls of the window's first dump in the text (empty: no dump).
inline std::vector<Control> Dump(const std::string& text, const std::string& window) {
  std::vector<Control> controls;
  const std::vector<std::string> lines = Lines(text);
  size_t at = lines.size();
  for (size_t i = 0; i < lines.size() && at == lines.size(); ++i)
    if (lines[i].find("[window] " + window + " ") != std::string::npos) at = i;
  for (size_t i = at + 1; i < lines.size() && lines[i].rfind("  ", 0) == 0; ++i) {
    std::string line = lines[i];
    if (line.rfind("    ", 0) == 0) continue;  // a list's columns and rows
    // A text of several lines goes on to the line holding its closing quote.
    while (std::count(line.begin(), line.end(), '"') == 1 && i + 1 < lines.size()) line += "\n" + lines[++i];
    Control c;
    c.id = std::atoi(line.c_str() + 2);
    size_t sp = line.find(' ', 2);
    size_t q1 = line.find('"'), q2 = line.rfind('"');
    if (sp == std::string::npos || q1 == std::string::npos || q2 == q1) continue;
    c.cls = line.substr(sp + 1, q1 - sp - 2);
    c.text = line.substr(q1 + 1, q2 - q1 - 1);
    c.flags = line.substr(q2 + 1);
    controls.push_back(c);
  }
  return controls;
}

// The controls of each of the window's dumps in the text, in order.
inline std::vector<std::vector<Control>> Dumps(const std::string& text, const std::string& window) {
  std::vector<std::vector<Control>> dumps;
  const std::string head = "[window] " + window + " ";
  for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1))
    dumps.push_back(Dump(text.substr(at), window));
  return dumps;
}

// The rows of a list control in the window's first dump in the text, each
// split into its cells (the column headers left out).
inline std::vector<std::vector<std::string>> ListRows(const std::string& text, const std::string& window, int id) {
  std::vector<std::vector<std::string>> rows;
  const std::vector<std::string> lines = Lines(text);
  size_t at = lines.size();
  for (size_t i = 0; i < lines.size() && at == lines.size(); ++i)
    if (lines[i].find("[window] " + window + " ") != std::string::npos) at = i;
  const std::string control = "  " + std::to_string(id) + " ";
  while (++at < lines.size() && lines[at].rfind("  ", 0) == 0 && lines[at].rfind(control, 0) != 0) {
  }
  bool header = true;
  while (++at < lines.size() && lines[at].rfind("    ", 0) == 0) {
    if (header) {
      header = false;
      continue;
    }
    std::vector<std::string> cells;
    const std::string& line = lines[at];
    size_t from = 4;
    for (size_t bar; (bar = line.find(" | ", from)) != std::string::npos; from = bar + 3)
      cells.push_back(line.substr(from, bar - from));
    cells.push_back(line.substr(from));
    rows.push_back(cells);
  }
  return rows;
}

inline const Control* Find(const std::vector<Control>& controls, int id) {
  for (const Control& c : controls)
    if (c.id == id) return &c;
  return nullptr;
}

// The texts the controls show in a dump, in the order of ids ("" for one not there).
inline std::vector<std::string> Shown(const std::vector<Control>& dump, const std::vector<int>& ids) {
  std::vector<std::string> texts;
  for (int id : ids) {
    const Control* c = Find(dump, id);
    texts.push_back(c ? c->text : "");
  }
  return texts;
}

// "[focus] W 215 sel=0,3": the control (0 none) and the selection.
struct Focus {
  int id = 0;
  int selStart = -1, selEnd = -1;
};
inline Focus FocusOf(const std::string& text, const std::string& window) {
  Focus f;
  const std::string key = "[focus] " + window + " ";
  size_t at = text.find(key);
  if (at == std::string::npos) return f;
  const std::string rest = text.substr(at + key.size(), text.find('\n', at) - at - key.size());
  f.id = std::atoi(rest.c_str());
  size_t sel = rest.find("sel=");
  if (sel != std::string::npos) sscanf(rest.c_str() + sel, "sel=%d,%d", &f.selStart, &f.selEnd);
  return f;
}

// A refused key is told by the edit's beep.
inline bool Beeped(const std::string& segment) { return segment.find("[beep]") != std::string::npos; }

// A closing that cannot stay open names on the command line what it could
// not keep (each window in its own words).
inline bool NotKept(const std::string& segment) {
  for (const char* words : {u8"未保存", u8"不能保存", u8"不能使用"})
    if (segment.find(words) != std::string::npos) return true;
  return false;
}

// The message boxes in the text: "[caption] text" (the line before the
// buttons' line "[确定] -> 确定").
inline std::vector<std::string> Boxes(const std::string& text) {
  static const std::regex buttons(R"(^(\[[^\]]*\] )+-> .*$)");
  std::vector<std::string> boxes;
  const std::vector<std::string> lines = Lines(text);
  for (size_t i = 1; i < lines.size(); ++i)
    if (std::regex_match(lines[i], buttons)) boxes.push_back(lines[i - 1]);
  return boxes;
}

// A number written in full ("1.5", " 1e308", "-0"); false otherwise.
inline bool Number(const std::string& text, double* value) {
  const char* s = text.c_str();
  while (*s == ' ') ++s;
  if (!*s) return false;
  char* end = nullptr;
  double v = std::strtod(s, &end);
  while (*end == ' ') ++end;
  if (*end || std::isnan(v)) return false;
  for (const char* p = s; p < end; ++p)
    if (std::isalpha((unsigned char)*p) && *p != 'e' && *p != 'E') return false;  // inf, nan, hex
  *value = v;
  return true;
}

// A whole number as typed numbers are read: a sign at most, digits, blanks
// around; false otherwise.
inline bool Whole(const std::string& text, long long* value) {
  static const std::regex whole(R"([ \t]*[+-]?\d{1,18}[ \t]*)");
  if (!std::regex_match(text, whole)) return false;
  *value = std::strtoll(text.c_str(), nullptr, 10);
  return true;
}

// The heights of the texts on a layer of a drawing saved as DXF.
inline std::vector<double> TextHeights(const std::string& dxf, const std::string& layer) {
  std::vector<double> heights;
  const std::vector<std::string> lines = Lines(dxf);
  bool text = false, onLayer = false;
  double height = 0;
  auto end = [&] {
    if (text && onLayer) heights.push_back(height);
  };
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    const int code = std::atoi(lines[i].c_str());
    std::string value = lines[i + 1];
    if (!value.empty() && value.back() == '\r') value.pop_back();
    if (code == 0) {
      end();
      text = value == "TEXT";
      onLayer = false;
    } else if (code == 8) {
      onLayer = value == layer;
    } else if (code == 40) {
      height = std::strtod(value.c_str(), nullptr);
    }
  }
  end();
  return heights;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The numbers of a text in order ("116:23:59.999" gives 116, 23, 59.999).
inline std::vector<double> Numbers(const std::string& text) {
  std::vector<double> numbers;
  static const std::regex number(R"(-?\d+(\.\d*)?)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
    numbers.push_back(std::strtod(it->str().c_str(), nullptr));
  return numbers;
}

// An angle as an edit shows it ("116:23:59.999") or as typed ("116 23 59.999").
inline bool Angle(const std::string& text) {
  static const std::regex shown(R"(\d+:\d+:\d+(\.\d*)?)"), typed(R"(\d+( \d+( \d+(\.\d*)?)?)?)");
  return std::regex_match(text, shown) || std::regex_match(text, typed);
}

// Two shown values are the same: as numbers when both are numbers, as the
// numbers in order when both are angles (fields not typed are 0), else as texts.
inline bool SameValue(const std::string& a, const std::string& b) {
  double x, y;
  if (Number(a, &x) && Number(b, &y)) return x == y;
  if (Angle(a) && Angle(b)) {
    std::vector<double> p = Numbers(a), q = Numbers(b);
    p.resize(3, 0.0);
    q.resize(3, 0.0);
    return p == q;
  }
  // Blanks at either end of a name are not kept as part of it (a city's).
  auto trimmed = [](const std::string& t) {
    const size_t from = t.find_first_not_of(' '), to = t.find_last_not_of(' ');
    return from == std::string::npos ? std::string() : t.substr(from, to - from + 1);
  };
  return a == b || trimmed(a) == trimmed(b);
}

// The length of a UTF-8 text in the system's code page (GBK): what an
// edit's selection counts (the euro sign is the one byte 0x80).
inline int GbkLength(const std::string& utf8) {
  int n = 0;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = utf8[i];
    size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (len == 1) ++n;
    else if (utf8.compare(i, 3, "\xE2\x82\xAC") == 0) ++n;
    else n += 2;
    i += len;
  }
  return n;
}

// Every file under a folder, by its path relative to it.
inline std::map<std::string, std::string> Files(const std::string& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[fs::relative(it->path(), folder).string()] = bytes.str();
  }
  return files;
}

// The files that differ between two snapshots (added, removed or changed).
inline std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                        const std::map<std::string, std::string>& after) {
  std::vector<std::string> changed;
  for (const auto& f : after) {
    auto b = before.find(f.first);
    if (b == before.end() || b->second != f.second) changed.push_back(f.first);
  }
  for (const auto& f : before)
    if (!after.count(f.first)) changed.push_back(f.first);
  return changed;
}

// The range a refusal box names: "请输入一个在 A 和 B 之间的数字。" (or 整数),
// or another text holding "A-B", "A到B" or "A 和 B".
struct Range {
  bool known = false;
  double min = 0, max = 0;
  bool integer = false;
};
inline Range RangeOf(const std::vector<std::string>& boxes) {
  static const std::regex framework(u8R"(请输入一个在 (\S+) 和 (\S+) 之间的(整数|数字))");
  static const std::regex other(u8R"((-?\d+(?:\.\d+)?)\s*(?:-|到|至|和)\s*(-?\d+(?:\.\d+)?))");
  Range r;
  for (const std::string& box : boxes) {
    std::smatch m;
    if (std::regex_search(box, m, framework) && Number(m[1], &r.min) && Number(m[2], &r.max)) {
      r.known = true;
      r.integer = m[3] == u8"整数";
      return r;
    }
  }
  for (const std::string& box : boxes) {
    std::smatch m;
    if (std::regex_search(box, m, other) && Number(m[1], &r.min) && Number(m[2], &r.max) && r.min < r.max) {
      r.known = true;
      return r;
    }
  }
  return r;
}

}  // namespace typed
