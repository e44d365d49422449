/*
 * Turns a DocumentData held in memory into a .docx file, which is a zip archive of XML parts.
 * WriteDocx drives the work: it has each part built as a complete string, then packs the strings
 * with libzip and moves the archive into place. DocumentXml goes through the blocks in order and
 * hands them to TableXml or ParagraphXml; table cells and the footer end up in ParagraphXml as
 * well. Text from the document passes through Xml, which converts it from GBK and escapes it.
 * Custom properties and the footer are optional, and each needs its content type, relationship and
 * part added together.
 */
#include <headless.h>
#include <kdfiles.h>
#include <unistd.h>
#include <windows.h>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <ctime>

#include "WordDocument.h"
#include "ZipArchive.h"

namespace wordimpl {
namespace {

std::string Xml(const std::string& gbk) {
  std::string u = headless::GbkToUtf8(gbk), out;
  // The bytes are tested after the conversion, since in UTF-8 every byte of a non-ASCII character
  // is 0x80 or above and matches no case here. The type must stay unsigned: as negative chars
  // those bytes would pass the test for < 0x20 and Chinese text would vanish.
  for (unsigned char ch : u) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (ch < 0x20 && ch != '\t') break;  // not allowed in XML text
        out += (char)ch;
    }
  }
  return out;
}

// Maps an alignment number to the w:jc value; 0 and unknown numbers fall back to left.
const char* Justification(long a) {
  switch (a) {
    case 1: return "center";
    case 2: return "right";
    case 3: return "both";
    default: return "left";
  }
}

// w:sz counts half points, so 10.5 becomes 21; the added 0.5 rounds to the nearest for positive
// sizes.
int HalfPoints(float size) { return (int)(size * 2 + 0.5f); }

std::string RunXml(const std::string& text, float size) {
  std::string s = "<w:r><w:rPr><w:sz w:val=\"" + std::to_string(HalfPoints(size)) + "\"/><w:szCs w:val=\"" +
                  std::to_string(HalfPoints(size)) + "\"/></w:rPr>";
  // Tabs become tab elements; the text keeps its blanks.
  size_t a = 0;
  // The <= gives empty text one pass, and a = b + 1 ends the loop once b is the end. "a\tb" gives
  // a text, a tab, then a text with a = 4, past the size of 3. A tab byte never occurs inside a
  // GBK double-byte character, so the split cuts none in half.
  while (a <= text.size()) {
    size_t b = text.find('\t', a);
    if (b == std::string::npos) b = text.size();
    if (b > a) s += "<w:t xml:space=\"preserve\">" + Xml(text.substr(a, b - a)) + "</w:t>";
    if (b < text.size()) s += "<w:tab/>";
    a = b + 1;
  }
  return s + "</w:r>";
}

// A paragraph without runs still yields a w:p element, which TableXml relies on for empty cells.
std::string ParagraphXml(const Paragraph& p) {
  std::string s = std::string("<w:p><w:pPr><w:jc w:val=\"") + Justification(p.alignment) + "\"/></w:pPr>";
  for (const Run& r : p.runs) {
    // The first match wins: a page break drops the run's text, and a field name goes before a
    // field code. For both kinds of field the text is the stored result, shown until the field is
    // updated. A run with none of these writes nothing.
    if (r.pageBreak)
      s += "<w:r><w:br w:type=\"page\"/></w:r>";
    else if (!r.field.empty())
      s += "<w:fldSimple w:instr=\" DOCPROPERTY " + Xml(r.field) + " \\* MERGEFORMAT \">" + RunXml(r.text, r.size) +
           "</w:fldSimple>";
    else if (!r.code.empty())
      s += "<w:fldSimple w:instr=\" " + Xml(r.code) + " \">" + RunXml(r.text, r.size) + "</w:fldSimple>";
    else if (!r.text.empty())
      s += RunXml(r.text, r.size);
  }
  return s + "</w:p>";
}

std::string TableXml(const TableData& t) {
  const char* jc = t.rowAlignment == 1 ? "center" : t.rowAlignment == 2 ? "right" : "left";
  std::string s = "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/>";
  s += std::string("<w:jc w:val=\"") + jc + "\"/>";
  if (t.behavior == 1) {
    s += "<w:tblBorders>";
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
      s += std::string("<w:") + side + " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>";
    s += "</w:tblBorders>";
  }
  // Only autoFit 0 fixes the column widths; with any other value the grid widths below are just a
  // starting point for the layout.
  s += std::string("<w:tblLayout w:type=\"") + (t.autoFit == 0 ? "fixed" : "autofit") + "\"/>";
  s += "</w:tblPr><w:tblGrid>";
  const int total = 8306;  // text width of an A4 page with the normal margins, in twips
  // The division rounds down: 3 columns get 2768 twips each and 2 are left over. With no columns
  // the loop body, and so the division, is never reached.
  for (long c = 0; c < t.cols; ++c) s += "<w:gridCol w:w=\"" + std::to_string(total / t.cols) + "\"/>";
  s += "</w:tblGrid>";
  for (long r = 0; r < t.rows; ++r) {
    s += "<w:tr>";
    for (long c = 0; c < t.cols; ++c) {
      s += "<w:tc><w:tcPr><w:tcW w:w=\"0\" w:type=\"auto\"/></w:tcPr>";
      const std::string& text = t.Cell(r, c);
      size_t a = 0;
      // Each '\r' starts a new paragraph, so "x\ry" gives two. Empty text still takes one pass,
      // because a w:tc must hold at least one paragraph. The split has to come before Xml, which
      // drops '\r'.
      while (a <= text.size()) {
        size_t b = text.find('\r', a);
        if (b == std::string::npos) b = text.size();
        Paragraph p;
        p.alignment = 3;
        // 10.5 points is the same size as the default of 21 half points in StylesXml. An empty
        // line gets a paragraph with no run.
        if (b > a) p.runs.push_back({text.substr(a, b - a), 10.5f});
        s += ParagraphXml(p);
        a = b + 1;
      }
      s += "</w:tc>";
    }
    s += "</w:tr>";
  }
  return s + "</w:tbl>";
}

// Shared by the roots of the document, footer, settings and styles parts; the r prefix is needed
// for the r:id of the footer reference.
const char kNs[] = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                   "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

std::string DocumentXml(const DocumentData& doc) {
  std::string s = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document ") + kNs +
                  "><w:body>";
  // A block marked isTable must have its table set, as the pointer is dereferenced unchecked.
  for (const Block& b : doc.blocks) s += b.isTable ? TableXml(*b.table) : ParagraphXml(b.para);
  s += "<w:sectPr>";
  // The id must equal the one in kFooterRel, and the test must match the one in WriteDocx, or the
  // reference would point at no relationship. The schema wants this element ahead of the page
  // size.
  if (!doc.footer.empty()) s += "<w:footerReference w:type=\"default\" r:id=\"rId3\"/>";
  s += "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
       "<w:pgMar w:top=\"1440\" w:right=\"1800\" w:bottom=\"1440\" w:left=\"1800\" w:header=\"851\" "
       "w:footer=\"992\" w:gutter=\"0\"/></w:sectPr>";
  return s + "</w:body></w:document>";
}

std::string FooterXml(const DocumentData& doc) {
  std::string s = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:ftr ") + kNs + ">";
  for (const Paragraph& p : doc.footer) s += ParagraphXml(p);
  return s + "</w:ftr>";
}

std::string SettingsXml(const DocumentData& doc) {
  const char* view = doc.viewType == 1 ? "normal" : doc.viewType == 2 ? "outline" : doc.viewType == 6 ? "web" : "print";
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:settings ") + kNs +
         "><w:view w:val=\"" + view + "\"/><w:defaultTabStop w:val=\"420\"/></w:settings>";
}

// Holds document defaults only, no named styles. The font name goes through Xml, so the literal's
// bytes must be GBK like the rest of the text.
std::string StylesXml() {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:styles ") + kNs +
         "><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" "
         "w:eastAsia=\"" + Xml("宋体") + "\"/><w:sz w:val=\"21\"/><w:szCs w:val=\"21\"/>"
         "<w:lang w:val=\"en-US\" w:eastAsia=\"zh-CN\"/></w:rPr></w:rPrDefault>"
         "<w:pPrDefault/></w:docDefaults></w:styles>";
}

std::string CustomXml(const DocumentData& doc) {
  std::string s =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
      "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">";
  // Ids 0 and 1 are reserved in property sets, so the first property gets 2, the next 3, each one
  // different.
  int pid = 2;
  for (const auto& p : doc.properties)
    s += "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"" + std::to_string(pid++) + "\" name=\"" +
         Xml(p.first) + "\"><vt:lpwstr>" + Xml(p.second) + "</vt:lpwstr></property>";
  return s + "</Properties>";
}

const char kCustomType[] =
    "<Override PartName=\"/docProps/custom.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.custom-properties+xml\"/>";
const char kCustomRel[] =
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties\" "
    "Target=\"docProps/custom.xml\"/>";

const char kFooterType[] =
    "<Override PartName=\"/word/footer1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>";
// Belongs in the relationships of word/document.xml, so the target is relative to word/. Its id
// must differ from those in kDocRels.
const char kFooterRel[] =
    "<Relationship Id=\"rId3\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" Target=\"footer1.xml\"/>";

// A part without an Override is typed by its extension, as plain application/xml, so each new kind
// of part needs an entry of its own.
const char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/settings.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "</Types>";

const char kRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

const char kDocRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" Target=\"settings.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

}  // namespace

// Returns false with a message in error when the file cannot be made, written or replaced, but
// throws std::bad_alloc when memory ran out. The exits after the temporary file is made remove it,
// and the file at path stays as it was until the final move.
bool WriteDocx(const DocumentData& doc, const std::string& path, std::string& error) {
  // The parts are written to a temporary archive next to the target, which
  // replaces the target only when complete.
  std::string types = kContentTypes, rels = kRels, docRels = kDocRels;
  // The first three entries hold places, as their text may still grow below. They are filled by
  // index afterwards, so optional parts must be appended, not inserted before them.
  std::vector<std::pair<std::string, std::string>> parts = {{"[Content_Types].xml", ""},
                                                            {"_rels/.rels", ""},
                                                            {"word/_rels/document.xml.rels", ""},
                                                            {"word/document.xml", DocumentXml(doc)},
                                                            {"word/settings.xml", SettingsXml(doc)},
                                                            {"word/styles.xml", StylesXml()}};
  if (!doc.properties.empty()) {
    // Inserted just ahead of the closing tag, which keeps the XML well formed.
    types.insert(types.rfind("</Types>"), kCustomType);
    rels.insert(rels.rfind("</Relationships>"), kCustomRel);
    parts.push_back({"docProps/custom.xml", CustomXml(doc)});
  }
  if (!doc.footer.empty()) {
    types.insert(types.rfind("</Types>"), kFooterType);
    docRels.insert(docRels.rfind("</Relationships>"), kFooterRel);
    parts.push_back({"word/footer1.xml", FooterXml(doc)});
  }
  parts[0].second = types;
  parts[1].second = rels;
  parts[2].second = docRels;
  // The zip library fills a file of its own beside the one made here and
  // moves it over that one.
  std::string tmp;
  const int fd = KdCreateBeside(path, &tmp);
  if (fd < 0) {
    error = "无法创建文件";
    return false;
  }
  // Only the name is needed from here on, since libzip opens the file by its path.
  close(fd);
  ZipError opening;
  zip_t* z = ZipOpen(tmp, ZIP_CREATE | ZIP_TRUNCATE, opening);
  if (!z) {
    KdRemoveBeside(tmp);
    if (ZipShortOfMemory(&opening.e)) throw std::bad_alloc();  // memory is told as memory, not as the file
    error = "无法创建文件";
    return false;
  }
  // Every part is dated with the platform's local time.
  struct tm now;
  // DOS dates begin in 1980, and an earlier year would turn negative in the shift below. The
  // fallback is 1 January 1980 at midnight, tm_mon being 0 for January.
  if (!headless::LocalTime(headless::Now(), now) || now.tm_year < 80) {
    std::memset(&now, 0, sizeof now);
    now.tm_year = 80, now.tm_mday = 1;
  }
  // Hours take the top 5 bits, minutes 6, and seconds 5 in steps of two: 13:45:31 is 26624 + 1440
  // + 15 = 28079.
  const zip_uint16_t dosTime = (zip_uint16_t)((now.tm_hour << 11) | (now.tm_min << 5) | (now.tm_sec / 2));
  // Years since 1980 sit above 4 bits of month and 5 of day; the fallback date gives 0 + 32 + 1 =
  // 33.
  const zip_uint16_t dosDate = (zip_uint16_t)(((now.tm_year - 80) << 9) | ((now.tm_mon + 1) << 5) | now.tm_mday);
  for (const auto& part : parts) {
    // The last argument 0 leaves the buffer with the caller. libzip reads it only in zip_close, so
    // parts must stay alive and unchanged until then.
    zip_source_t* src = zip_source_buffer(z, part.second.data(), part.second.size(), 0);
    zip_int64_t index = -1;
    if (!src || (index = zip_file_add(z, part.first.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8)) < 0 ||
        zip_file_set_dostime(z, (zip_uint64_t)index, dosTime, dosDate, 0) < 0) {
      // A successful zip_file_add hands the source to the archive, and zip_discard then frees it.
      // Only a source whose add failed is still ours to free; index tells the two apart.
      if (src && index < 0) zip_source_free(src);
      // The error lives inside z, so it has to be read before zip_discard.
      const bool shortOfMemory = !src || ZipShortOfMemory(zip_get_error(z));
      error = "无法写入文件";
      zip_discard(z);
      KdRemoveBeside(tmp);
      if (shortOfMemory) throw std::bad_alloc();
      return false;
    }
  }
  // The archive is actually written here. On success z is freed; on failure it stays open and must
  // be discarded.
  if (zip_close(z) != 0) {
    const bool shortOfMemory = ZipShortOfMemory(zip_get_error(z));
    error = "无法写入文件";
    zip_discard(z);
    KdRemoveBeside(tmp);
    if (shortOfMemory) throw std::bad_alloc();
    return false;
  }
  if (KdMoveBeside(tmp, path) != 0) {
    error = "无法替换文件";
    KdRemoveBeside(tmp);
    return false;
  }
  return true;
}

}  // namespace wordimpl
