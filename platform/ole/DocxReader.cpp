#include <headless.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>

#include "OleDispatchDriver.h"
#include "WordDocument.h"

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

// A member whole: what it holds, read piece by piece (the size the archive
// declares is never allocated before the data is there), and that size.
bool ReadMember(zip_t* z, const char* name, std::string& out) {
  zip_stat_t st;
  if (zip_stat(z, name, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
  zip_file_t* f = zip_fopen(z, name, 0);
  if (!f) return false;
  out.clear();
  char buf[65536];
  zip_int64_t n = 0;
  while (out.size() <= st.size && (n = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, (size_t)n);
  zip_fclose(f);
  return n >= 0 && out.size() == st.size;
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

// The paragraphs of the section's default footer: the part its reference
// names through the document's relationships.
std::vector<Paragraph> ReadFooter(zip_t* z, const Node* sectPr, const std::string& docRels, std::string& fault) {
  std::vector<Paragraph> footer;
  std::string id;
  if (sectPr)
    for (const auto& c : sectPr->children)
      if (c->name == "w:footerReference" && c->Attr("w:type") != "first" && c->Attr("w:type") != "even")
        id = c->Attr("r:id");
  Node rels;
  if (id.empty() || !Parse(docRels, rels) || !rels.Child("Relationships")) return footer;
  std::string target;
  for (const auto& r : rels.Child("Relationships")->children)
    if (r->Attr("Id") == id) target = r->Attr("Target");
  std::string xml;
  Node part;
  if (target.empty() || !ReadMember(z, ("word/" + target).c_str(), xml) || !Parse(xml, part) || !part.Child("w:ftr"))
    return footer;
  fault = Beyond(part);
  if (!fault.empty()) return footer;
  for (const auto& p : part.Child("w:ftr")->children)
    if (p->name == "w:p") footer.push_back(ReadParagraph(*p, 0));
  return footer;
}

}  // namespace

bool ReadDocx(const std::string& path, DocumentData& doc, std::string& error) {
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
  if (!z) {
    error = "无法作为文档打开该文件";
    return false;
  }
  std::string body, settings, custom, docRels;
  bool hasBody = ReadMember(z, "word/document.xml", body);
  bool hasSettings = ReadMember(z, "word/settings.xml", settings);
  bool hasCustom = ReadMember(z, "docProps/custom.xml", custom);
  bool hasRels = ReadMember(z, "word/_rels/document.xml.rels", docRels);
  Node root;
  if (!hasBody || !Parse(body, root)) {
    zip_close(z);
    error = "文件中没有可读的文档";
    return false;
  }
  const Node* document = root.Child("w:document");
  const Node* b = document ? document->Child("w:body") : nullptr;
  if (!b) {
    zip_close(z);
    error = "文件中没有文档正文";
    return false;
  }
  std::string fault = Beyond(*b);
  DocumentData d;
  if (fault.empty()) d.footer = ReadFooter(z, b->Child("w:sectPr"), hasRels ? docRels : std::string(), fault);
  zip_close(z);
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
  Node s;
  if (hasSettings && Parse(settings, s)) {
    const Node* set = s.Child("w:settings");
    const Node* view = set ? set->Child("w:view") : nullptr;
    if (view) {
      std::string v = view->Attr("w:val");
      d.viewType = v == "normal" ? 1 : v == "outline" ? 2 : v == "web" ? 6 : 3;
    }
  }
  Node cp;
  if (hasCustom) {
    if (!Parse(custom, cp) || !cp.Child("Properties")) {
      error = "无法读取文档属性";
      return false;
    }
    for (const auto& p : cp.Child("Properties")->children) {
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
