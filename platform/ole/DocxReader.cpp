#include <headless.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <new>
#include <memory>

#include "OleDispatchDriver.h"
#include "WordDocument.h"
#include "ZipArchive.h"

namespace wordimpl {
namespace {

// A small XML tree: enough for the parts the writer makes.
struct Node {
  std::string name;  // with its prefix, "w:p"
  std::map<std::string, std::string> attrs;
  std::vector<std::unique_ptr<Node>> children;
  std::string text;  // character data directly inside
  const Node* Child(const std::string& n) const {
    for (const auto& c : children)
      if (c->name == n) return c.get();
    return nullptr;
  }
  std::string Attr(const std::string& n) const {
    auto it = attrs.find(n);
    return it == attrs.end() ? "" : it->second;
  }
};

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    size_t semi = s.find(';', i);
    if (semi == std::string::npos) {
      out += s[i];
      continue;
    }
    std::string e = s.substr(i + 1, semi - i - 1);
    if (e == "amp") out += '&';
    else if (e == "lt") out += '<';
    else if (e == "gt") out += '>';
    else if (e == "quot") out += '"';
    else if (e == "apos") out += '\'';
    else if (!e.empty() && e[0] == '#')
      oleauto::AppendUtf8(out, (unsigned)std::strtoul(e.c_str() + 1 + (e.size() > 1 && e[1] == 'x'), nullptr,
                                             e.size() > 1 && e[1] == 'x' ? 16 : 10));
    i = semi;
  }
  return out;
}

// Elements nest no deeper than this in any part Word writes; a deeper
// nesting is taken as a part that is not well formed.
constexpr size_t kMaxDepth = 256;

// Parses the XML text; false when it is not well formed.
bool Parse(const std::string& xml, Node& root) {
  std::vector<Node*> stack = {&root};
  size_t i = 0;
  while (i < xml.size()) {
    if (xml[i] != '<') {
      size_t j = xml.find('<', i);
      if (j == std::string::npos) j = xml.size();
      stack.back()->text += Unescape(xml.substr(i, j - i));
      i = j;
      continue;
    }
    if (xml.compare(i, 4, "<!--") == 0) {
      size_t j = xml.find("-->", i);
      if (j == std::string::npos) return false;
      i = j + 3;
      continue;
    }
    if (xml.compare(i, 2, "<?") == 0 || xml.compare(i, 2, "<!") == 0) {
      size_t j = xml.find('>', i);
      if (j == std::string::npos) return false;
      i = j + 1;
      continue;
    }
    size_t end = i + 1;
    char quote = 0;
    for (; end < xml.size(); ++end) {
      if (quote) {
        if (xml[end] == quote) quote = 0;
      } else if (xml[end] == '"' || xml[end] == '\'') {
        quote = xml[end];
      } else if (xml[end] == '>') {
        break;
      }
    }
    if (end >= xml.size()) return false;
    std::string tag = xml.substr(i + 1, end - i - 1);
    i = end + 1;
    if (!tag.empty() && tag[0] == '/') {
      if (stack.size() < 2 || stack.back()->name != tag.substr(1)) return false;
      stack.pop_back();
      continue;
    }
    bool selfClosing = !tag.empty() && tag.back() == '/';
    if (selfClosing) tag.pop_back();
    auto node = std::make_unique<Node>();
    size_t p = tag.find_first_of(" \t\r\n");
    node->name = tag.substr(0, p);
    while (p != std::string::npos && p < tag.size()) {
      p = tag.find_first_not_of(" \t\r\n", p);
      if (p == std::string::npos) break;
      size_t eq = tag.find('=', p);
      if (eq == std::string::npos || eq + 1 >= tag.size()) return false;
      char q = tag[eq + 1];
      size_t close = tag.find(q, eq + 2);
      if ((q != '"' && q != '\'') || close == std::string::npos) return false;
      std::string key = tag.substr(p, eq - p);
      while (!key.empty() && isspace((unsigned char)key.back())) key.pop_back();
      node->attrs[key] = Unescape(tag.substr(eq + 2, close - eq - 2));
      p = close + 1;
    }
    Node* raw = node.get();
    stack.back()->children.push_back(std::move(node));
    if (!selfClosing) stack.push_back(raw);
    if (stack.size() > kMaxDepth) return false;
  }
  return stack.size() == 1;
}

// A member whole: read piece by piece to its end, so that its data is checked
// against its CRC (the size the archive declares is never allocated before
// the data is there). keep: where its bytes go, or null to check it only.
bool ReadMember(zip_t* z, zip_uint64_t index, std::string* keep) {
  zip_stat_t st;
  if (zip_stat_index(z, index, 0, &st) != 0) {
    if (ZipShortOfMemory(zip_get_error(z))) throw std::bad_alloc();
    return false;
  }
  if (!(st.valid & ZIP_STAT_SIZE)) return false;
  zip_file_t* f = zip_fopen_index(z, index, 0);
  if (!f) {
    if (ZipShortOfMemory(zip_get_error(z))) throw std::bad_alloc();
    return false;
  }
  if (keep) keep->clear();
  char buf[65536];
  zip_int64_t n = 0;
  zip_uint64_t size = 0;
  while (size <= st.size && (n = zip_fread(f, buf, sizeof buf)) > 0) {
    size += (zip_uint64_t)n;
    if (keep) keep->append(buf, (size_t)n);
  }
  const bool shortOfMemory = n < 0 && ZipShortOfMemory(zip_file_get_error(f));
  zip_fclose(f);
  if (shortOfMemory) throw std::bad_alloc();
  return n >= 0 && size == st.size;
}

// Every member of the archive read whole, those named in parts kept: a
// document is taken whole or not at all, whichever part is damaged. "" when
// all read, else the damaged member's name. Parts missing stay absent.
std::string ReadMembers(zip_t* z, std::map<std::string, std::string>& parts) {
  std::map<std::string, std::string> found;
  const zip_int64_t count = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(z, (zip_uint64_t)i, 0);
    if (!name && ZipShortOfMemory(zip_get_error(z))) throw std::bad_alloc();
    if (!name) return "#" + std::to_string(i);
    const bool wanted = parts.count(name) != 0;
    std::string data;
    if (!ReadMember(z, (zip_uint64_t)i, wanted ? &data : nullptr)) return name;
    if (wanted) found[name] = std::move(data);
  }
  parts = std::move(found);
  return "";
}

// Word's own limits: tables of 1 to 63 columns and at most 32767 rows, font
// sizes of 1 to 1638 points (w:sz in half points). "" when the part keeps
// them, else what it breaks.
std::string Beyond(const Node& n) {
  if (n.name == "w:sz") {
    const std::string v = n.Attr("w:val");
    const bool digits = !v.empty() && v.size() <= 4 && v.find_first_not_of("0123456789") == std::string::npos;
    const int halfPoints = digits ? std::atoi(v.c_str()) : 0;
    if (halfPoints < 2 || halfPoints > 3276) return "字号 \"" + headless::Utf8ToGbk(v) + "\" 超出 1 到 1638 磅";
  }
  if (n.name == "w:tbl") {
    long rows = 0;
    for (const auto& tr : n.children) {
      if (tr->name != "w:tr") continue;
      long cells = 0;
      for (const auto& tc : tr->children) cells += tc->name == "w:tc";
      if (++rows > 32767 || cells > 63) return "表格超出 63 列或 32767 行";
    }
  }
  for (const auto& c : n.children) {
    std::string fault = Beyond(*c);
    if (!fault.empty()) return fault;
  }
  return "";
}

std::string Gbk(const std::string& utf8) { return headless::Utf8ToGbk(utf8); }

long Alignment(const Node* pPr, long def) {
  const Node* jc = pPr ? pPr->Child("w:jc") : nullptr;
  if (!jc) return def;
  std::string v = jc->Attr("w:val");
  if (v == "center") return 1;
  if (v == "right" || v == "end") return 2;
  if (v == "both") return 3;
  return 0;
}

float RunSize(const Node& r) {
  const Node* rPr = r.Child("w:rPr");
  const Node* sz = rPr ? rPr->Child("w:sz") : nullptr;
  return sz ? (float)std::atoi(sz->Attr("w:val").c_str()) / 2 : 10.5f;
}

// The text of a run: its w:t, tabs; page breaks as their own runs.
void ReadRun(const Node& r, Paragraph& p) {
  float size = RunSize(r);
  std::string text;
  for (const auto& c : r.children) {
    if (c->name == "w:t") text += c->text;
    else if (c->name == "w:tab") text += '\t';
    else if (c->name == "w:br" && c->Attr("w:type") == "page") {
      if (!text.empty()) p.runs.push_back(Run{Gbk(text), size});
      text.clear();
      Run br{"", size};
      br.pageBreak = true;
      p.runs.push_back(br);
    }
  }
  if (!text.empty()) p.runs.push_back(Run{Gbk(text), size});
}

std::string DocPropertyName(const std::string& instr) {
  size_t at = instr.find("DOCPROPERTY");
  if (at == std::string::npos) return "";
  size_t a = instr.find_first_not_of(" \"", at + 11);
  if (a == std::string::npos) return "";
  size_t b = instr.find_first_of(" \"", a);
  return instr.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

Paragraph ReadParagraph(const Node& p, long defAlignment) {
  Paragraph para;
  para.alignment = Alignment(p.Child("w:pPr"), defAlignment);
  for (const auto& c : p.children) {
    if (c->name == "w:r") {
      ReadRun(*c, para);
    } else if (c->name == "w:fldSimple") {
      Paragraph inner;
      float size = 10.5f;
      for (const auto& r : c->children)
        if (r->name == "w:r") {
          ReadRun(*r, inner);
          size = RunSize(*r);
        }
      Run f{inner.Text(), size};
      const std::string instr = c->Attr("w:instr");
      f.field = Gbk(DocPropertyName(instr));
      if (f.field.empty()) {  // another field (PAGE, NUMPAGES) keeps its instruction
        size_t a = instr.find_first_not_of(' '), b = instr.find_last_not_of(' ');
        f.code = a == std::string::npos ? std::string() : Gbk(instr.substr(a, b - a + 1));
      }
      para.runs.push_back(f);
    }
  }
  return para;
}

std::shared_ptr<TableData> ReadTable(const Node& tbl) {
  auto t = std::make_shared<TableData>();
  const Node* tblPr = tbl.Child("w:tblPr");
  if (tblPr) {
    t->rowAlignment = Alignment(tblPr, 0);
    if (t->rowAlignment == 3) t->rowAlignment = 0;
    t->behavior = tblPr->Child("w:tblBorders") ? 1 : 0;
    const Node* layout = tblPr->Child("w:tblLayout");
    t->autoFit = layout && layout->Attr("w:type") == "fixed" ? 0 : 1;
  }
  std::vector<std::vector<std::string>> rows;
  for (const auto& tr : tbl.children) {
    if (tr->name != "w:tr") continue;
    rows.emplace_back();
    for (const auto& tc : tr->children) {
      if (tc->name != "w:tc") continue;
      std::string text;
      bool first = true;
      for (const auto& p : tc->children) {
        if (p->name != "w:p") continue;
        if (!first) text += '\r';
        text += ReadParagraph(*p, 3).Text();
        first = false;
      }
      rows.back().push_back(text);
    }
  }
  t->rows = (long)rows.size();
  for (const auto& r : rows) t->cols = std::max(t->cols, (long)r.size());
  t->cells.assign((size_t)(t->rows * t->cols), std::string());
  for (long r = 0; r < t->rows; ++r)
    for (long c = 0; c < (long)rows[(size_t)r].size(); ++c) t->Cell(r, c) = rows[(size_t)r][(size_t)c];
  return t;
}

// The id of the section's default footer, "" when it has none.
std::string FooterId(const Node* sectPr) {
  std::string id;
  if (sectPr)
    for (const auto& c : sectPr->children)
      if (c->name == "w:footerReference" && c->Attr("w:type") != "first" && c->Attr("w:type") != "even")
        id = c->Attr("r:id");
  return id;
}

// The paragraphs of the section's default footer, its part as the document's
// relationships name it. fault says what cannot be read.
std::vector<Paragraph> ReadFooter(const Node& part, std::string& fault) {
  std::vector<Paragraph> footer;
  fault = Beyond(part);
  if (!fault.empty()) return footer;
  for (const auto& p : part.Child("w:ftr")->children)
    if (p->name == "w:p") footer.push_back(ReadParagraph(*p, 0));
  return footer;
}

}  // namespace

bool ReadDocx(const std::string& path, DocumentData& doc, std::string& error) {
  ZipError opening;
  zip_t* z = ZipOpen(path, ZIP_RDONLY, opening);
  if (!z) {
    if (ZipShortOfMemory(&opening.e)) throw std::bad_alloc();  // memory, not a damaged document
    error = "无法作为文档打开该文件";
    return false;
  }
  const char* const kBody = "word/document.xml";
  const char* const kSettings = "word/settings.xml";
  const char* const kCustom = "docProps/custom.xml";
  const char* const kRels = "word/_rels/document.xml.rels";
  // The parts of word/ (the footer is known from the relationships only) and
  // the custom properties are kept; the others are checked.
  std::map<std::string, std::string> parts;
  std::string damaged;
  try {
    parts[kCustom];
    const zip_int64_t count = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      const char* name = zip_get_name(z, (zip_uint64_t)i, 0);
      if (!name && ZipShortOfMemory(zip_get_error(z))) throw std::bad_alloc();
      if (name && std::string(name).compare(0, 5, "word/") == 0) parts[name];
    }
    damaged = ReadMembers(z, parts);
  } catch (...) {
    zip_discard(z);
    throw;
  }
  zip_close(z);
  if (!damaged.empty()) {
    error = "文档的部件 " + Gbk(damaged) + " 已损坏";
    return false;
  }
  // A part that is there must be read; one that is missing is left out.
  Node root, settingsXml, customXml, relsXml;
  auto parsed = [&](const char* name, Node& node, const char* top) {
    auto it = parts.find(name);
    return it == parts.end() || (Parse(it->second, node) && node.Child(top));
  };
  if (!parts.count(kBody) || !Parse(parts[kBody], root)) {
    error = "文件中没有可读的文档";
    return false;
  }
  const Node* document = root.Child("w:document");
  const Node* b = document ? document->Child("w:body") : nullptr;
  if (!b) {
    error = "文件中没有文档正文";
    return false;
  }
  if (!parsed(kSettings, settingsXml, "w:settings")) {
    error = std::string("文档的部件 ") + kSettings + " 无法读取";
    return false;
  }
  if (!parsed(kRels, relsXml, "Relationships")) {
    error = std::string("文档的部件 ") + kRels + " 无法读取";
    return false;
  }
  if (!parsed(kCustom, customXml, "Properties")) {
    error = "无法读取文档属性";
    return false;
  }
  std::string fault = Beyond(*b);
  DocumentData d;
  const std::string footerId = fault.empty() ? FooterId(b->Child("w:sectPr")) : std::string();
  if (!footerId.empty()) {
    // The footer a section names must be there and readable.
    std::string target;
    if (const Node* rels = relsXml.Child("Relationships"))
      for (const auto& r : rels->children)
        if (r->Attr("Id") == footerId) target = r->Attr("Target");
    Node footerXml;
    auto it = parts.find("word/" + target);
    if (target.empty() || it == parts.end() || !Parse(it->second, footerXml) || !footerXml.Child("w:ftr")) {
      error = "文档的页脚 " + Gbk(target.empty() ? footerId : "word/" + target) + " 无法读取";
      return false;
    }
    d.footer = ReadFooter(footerXml, fault);
  }
  if (!fault.empty()) {
    error = "文档中的" + fault;
    return false;
  }
  for (const auto& c : b->children) {
    Block block;
    if (c->name == "w:p") {
      block.para = ReadParagraph(*c, 0);
    } else if (c->name == "w:tbl") {
      block.isTable = true;
      block.table = ReadTable(*c);
      if (block.table->rows == 0 || block.table->cols == 0) continue;
    } else {
      continue;
    }
    d.blocks.push_back(block);
  }
  // A table is always followed by a paragraph; a document has one at least.
  if (d.blocks.empty() || d.blocks.back().isTable) {
    Block p;
    p.para.alignment = 3;
    d.blocks.push_back(p);
  }
  if (const Node* set = settingsXml.Child("w:settings")) {
    const Node* view = set->Child("w:view");
    if (view) {
      std::string v = view->Attr("w:val");
      d.viewType = v == "normal" ? 1 : v == "outline" ? 2 : v == "web" ? 6 : 3;
    }
  }
  if (const Node* props = customXml.Child("Properties")) {
    for (const auto& p : props->children) {
      if (p->name != "property") continue;
      std::string value;
      for (const auto& v : p->children) value += v->text;
      d.properties.push_back({Gbk(p->Attr("name")), Gbk(value)});
    }
  }
  doc = std::move(d);
  return true;
}

}  // namespace wordimpl
