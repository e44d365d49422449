/*
 * Drives Word and Excel through their automation driver classes, saves real files and checks what
 * ended up in them. Most tests run in one order: clear the KDTAMBER_NO_OFFICE switch, create the
 * application, get the document collection from it, add or open a document, edit through the
 * selection, save, then read the file back with an outside reader or by searching its XML. The
 * environment variable is state shared by the whole process, so each test sets it to what it needs
 * before creating an application. Refusals arrive as COleDispatchException pointers, which the
 * catcher must delete. The template tests take their input from the folder named by KD_SOURCE_DIR
 * and work on copies.
 */
#include "WordAutomation.h"

#include <gtest/gtest.h>
#include <headless.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <zip.h>

#include "ExcelAutomation.h"
#include "FileSizeLimitTesting.h"
#include "OfficeFileChecks.h"
#include "PlantedBesideTesting.h"

namespace fs = std::filesystem;

namespace {

// The call throws a dispatch exception, which is deleted as its catcher must.
template <class Call>
bool ThrowsDispatch(Call call) {
  // Only a dispatch exception counts as a refusal; an exception of another type passes through and
  // fails the test that made the call.
  try {
    call();
  } catch (COleDispatchException* e) {
    e->Delete();
    return true;
  }
  return false;
}

// The process id in the folder name keeps test processes that run side by side apart. Only that
// folder is created: a name with a subfolder in it gives a path whose parent may not exist, which
// the missing-folder case below relies on.
std::string TempPath(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("kdole_" + std::to_string(getpid()));
  fs::create_directories(dir);
  return (dir / name).string();
}

// Text between the first occurrence of a and the following b.
std::string Between(const std::string& s, const std::string& a, const std::string& b, size_t from = 0) {
  // An empty result means a missing marker as well as nothing between the markers, so callers look
  // for expected text in it rather than for its absence. The search for b starts behind a, so the
  // two markers may share characters.
  size_t i = s.find(a, from);
  if (i == std::string::npos) return "";
  i += a.size();
  size_t j = s.find(b, i);
  return j == std::string::npos ? "" : s.substr(i, j - i);
}

// The switch turns off both servers ("1", "all") or just those in a comma-separated list. The last
// case shows that names match without regard to case and that an unknown name in the list does not
// matter: "excel.application,Other.App" stops Excel and leaves Word.
TEST(OleServers, CreationFollowsTheSessionSwitch) {
  struct Case {
    const char* off;
    bool word, excel;
  } cases[] = {{nullptr, true, true},
               {"1", false, false},
               {"all", false, false},
               {"Word.Application", false, true},
               {"excel.application,Other.App", true, false}};
  for (const Case& c : cases) {
    // A null off stands for the variable being absent. The variable must be set before the drivers
    // below ask for their servers, as the expected results depend on it.
    if (c.off)
      setenv("KDTAMBER_NO_OFFICE", c.off, 1);
    else
      unsetenv("KDTAMBER_NO_OFFICE");
    Word::_Application word;
    Excel::_Application excel;
    COleException e;
    EXPECT_EQ(c.word, word.CreateDispatch("Word.Application", &e) != FALSE) << (c.off ? c.off : "-");
    if (!c.word) {
      EXPECT_EQ(REGDB_E_CLASSNOTREG, e.m_sc);
    }
    EXPECT_EQ(c.excel, excel.CreateDispatch("Excel.Application") != FALSE) << (c.off ? c.off : "-");
  }
  // The environment outlives this test, so the last case's value is removed. It also shows that an
  // unknown server name is refused with no switch set.
  unsetenv("KDTAMBER_NO_OFFICE");
  COleDispatchDriver other;
  EXPECT_FALSE(other.CreateDispatch("Paint.Application"));
}

// The calls of a title and a table, as a table writer makes them.
TEST(WordAutomation, TitleAndCentredTableReachTheDocument) {
  unsetenv("KDTAMBER_NO_OFFICE");
  Word::_Application app;
  ASSERT_TRUE(app.CreateDispatch("Word.Application"));
  // An error variant holding DISP_E_PARAMNOTFOUND is how automation passes an optional argument
  // that was left out. The casts to short choose the variant's type: a bare 0 or FALSE would be an
  // int.
  COleVariant missing((long)DISP_E_PARAMNOTFOUND, VT_ERROR), none(""), no((short)FALSE), zero((short)0);
  Word::Documents docs(app.GetDocuments());
  Word::_Document doc(docs.Add(&none, &no, &zero, &missing));
  Word::Window window(app.GetActiveWindow());
  Word::View view(window.GetView());
  view.SetType(Word::wdNormalView);
  Word::Selection sel(app.GetSelection());
  Word::_Font font(sel.GetFont());
  Word::_ParagraphFormat para(sel.GetParagraphFormat());
  // The format is read before it is changed so that it can be put back after the title. Alignment
  // 3 is justified text, which the checks below see as "both".
  float size = font.GetSize();
  long align = para.GetAlignment();
  EXPECT_FLOAT_EQ(10.5f, size);
  EXPECT_EQ(3, align);
  // The format is set at the insertion point, so it must come before the text it is meant for. The
  // file holds sizes in half points: 16 becomes the 32 looked for in the XML below.
  font.SetSize(16.0f);
  para.SetAlignment(1);
  sel.TypeText("日照 & <表>");
  sel.TypeParagraph();
  // Put back only after TypeParagraph, when the insertion point is in the new paragraph. Done
  // earlier, it would take the centring off the title; left out, the paragraph behind the table
  // would not read as "both".
  font.SetSize(size);
  para.SetAlignment(align);

  Word::Tables tables(doc.GetTables());
  Word::Range range(sel.GetRange());
  COleVariant one((short)1);
  Word::Table table(tables.Add(range.m_lpDispatch, 2, 2, &one, &one));
  COleVariant count((short)1), extend((short)0);
  const char* cells[] = {"编号", "时间", "1", " 2:05"};
  // Typing and moving one cell to the right fills the table row by row. MoveRight returns the
  // units it moved, so four cells give 4, including the step out of the last cell.
  long moved = 0;
  for (const char* c : cells) {
    sel.TypeText(c);
    moved += sel.MoveRight(&one, &count, &extend);
  }
  EXPECT_EQ(4, moved);  // the last step leaves the table
  Word::Table first(tables.Item(1));
  Word::Rows rows(first.GetRows());
  rows.SetAlignment(Word::wdAlignRowCenter);
  EXPECT_EQ(1, tables.GetCount());

  std::string path = TempPath("title.doc");
  // A file left from an earlier run would let the checks pass on old contents, so it goes first.
  fs::remove(path);
  COleVariant name(path.c_str()), format((short)0), empty("");
  doc.SaveAs(&name, &format, &zero, &empty, &one, &empty, &zero, &zero, &zero, &zero, &zero);
  app.Quit(&no, &missing, &missing);

  // The result is -1 where soffice is not installed, 1 when converted and 0 when the conversion
  // failed. Comparing with 0 lets the test pass on a machine without soffice.
  EXPECT_NE(0, oleauto::ConvertsWithSoffice(path, "txt"));
  oleauto::OfficeContent read = oleauto::ReadOfficeFile(path);
  ASSERT_TRUE(read.ok) << read.text;
  std::vector<std::string> want = {u8"paragraph [center]: 日照 & <表>", "table [center] 2x2", u8"row: 编号 | 时间",
                                   "row: 1 |  2:05", "paragraph [both]: "};
  EXPECT_EQ(want, read.lines) << read.text;
  std::string xml, settings;
  ASSERT_TRUE(oleauto::ReadZipEntry(path, "word/document.xml", xml));
  ASSERT_TRUE(oleauto::ReadZipEntry(path, "word/settings.xml", settings));
  EXPECT_NE(std::string::npos, settings.find("<w:view w:val=\"normal\"/>"));
  // Title: centred first paragraph in size 16, text escaped and in UTF-8.
  std::string title = Between(xml, "<w:body>", "</w:p>");
  EXPECT_NE(std::string::npos, title.find("<w:jc w:val=\"center\"/>"));
  EXPECT_NE(std::string::npos, title.find("<w:sz w:val=\"32\"/>"));
  EXPECT_NE(std::string::npos, title.find(u8"日照 &amp; &lt;表&gt;"));
  // Then the table, centred, cells in order; then the last paragraph back in the normal format.
  size_t tbl = xml.find("<w:tbl>");
  ASSERT_NE(std::string::npos, tbl);
  EXPECT_GT(tbl, xml.find(u8"日照"));
  EXPECT_NE(std::string::npos, Between(xml, "<w:tblPr>", "</w:tblPr>").find("<w:jc w:val=\"center\"/>"));
  // The walk starts at the table, which skips the title's text. After each cell it moves one
  // character past the start of the element just read, so the next search finds the following cell
  // and the order is checked along with the texts.
  size_t at = tbl;
  for (const char* c : {u8"编号", u8"时间", "1", " 2:05"}) {
    std::string t = Between(xml, "<w:t xml:space=\"preserve\">", "</w:t>", at);
    EXPECT_EQ(c, t);
    at = xml.find("<w:t xml:space", at) + 1;
  }
  std::string tail = xml.substr(xml.find("</w:tbl>"));
  EXPECT_NE(std::string::npos, tail.find("<w:p><w:pPr><w:jc w:val=\"both\"/></w:pPr></w:p>"));
}

TEST(WordAutomation, RefusedCallsThrowAndWriteNothing) {
  unsetenv("KDTAMBER_NO_OFFICE");
  Word::_Application app;
  ASSERT_TRUE(app.CreateDispatch("Word.Application"));
  COleVariant missing((long)DISP_E_PARAMNOTFOUND, VT_ERROR), none(""), zero((short)0), yes((short)1);
  // Stricter than ThrowsDispatch: the exception must also carry a description, as that is what a
  // user would be shown. The text is copied out before the exception is deleted.
  auto throws = [](auto fn) {
    try {
      fn();
    } catch (COleDispatchException* e) {
      CString d = e->m_strDescription;
      e->Delete();
      return !d.IsEmpty();
    }
    return false;
  };
  EXPECT_TRUE(throws([&] { Word::Selection sel(app.GetSelection()); }));  // no document yet
  Word::Documents docs(app.GetDocuments());
  Word::_Document doc(docs.Add(&none, &zero, &zero, &missing));
  std::string locked = TempPath("locked.doc");
  std::string nodir = TempPath("missing-folder/x.doc");
  COleVariant pw("secret"), lockedName(locked.c_str()), badName(nodir.c_str());
  // A save with a password is refused as a whole, and the check after it makes sure that no
  // unprotected file was written under that name.
  EXPECT_TRUE(throws([&] {
    doc.SaveAs(&lockedName, &zero, &zero, &pw, &yes, &none, &zero, &zero, &zero, &zero, &zero);
  }));
  EXPECT_FALSE(fs::exists(locked));
  EXPECT_TRUE(throws([&] {
    doc.SaveAs(&badName, &zero, &zero, &none, &yes, &none, &zero, &zero, &zero, &zero, &zero);
  }));
  // Quit asked to save changes is refused and leaves the application running, which is why the
  // next line can quit it without saving. The drivers still hold their objects afterwards, but
  // calls through them throw.
  EXPECT_TRUE(throws([&] { app.Quit(&yes, &missing, &missing); }));
  app.Quit(&zero, &missing, &missing);
  EXPECT_TRUE(throws([&] { doc.GetTables(); }));
  EXPECT_TRUE(throws([&] { app.GetDocuments(); }));
}

// Late binding by name: "Item" of a property name, "Value" put with
// DISPID_PROPERTYPUT, arguments last first.
HRESULT CallByName(IDispatch* obj, const wchar_t* name, WORD flags, VARIANT* result, std::vector<VARIANT> args) {
  DISPID id = 0;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  HRESULT hr = obj->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) return hr;
  // The variants are copied as plain structures, without copying the strings they point to. That
  // works because the caller's temporaries live until the whole call expression ends, and nothing
  // here clears them.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID put = DISPID_PROPERTYPUT;
  // A property put must name its value argument with DISPID_PROPERTYPUT, so the count of named
  // arguments is 1 for a put. For a get or a method it is 0 and the pointer to put is not looked
  // at.
  DISPPARAMS params = {reversed.data(), &put, (UINT)reversed.size(), (flags & DISPATCH_PROPERTYPUT) ? 1u : 0u};
  EXCEPINFO info;
  return obj->Invoke(id, IID_NULL, LOCALE_SYSTEM_DEFAULT, flags, &params, result, &info, nullptr);
}

// A template opened by content, its properties written, fields updated, the
// properties deleted, saved over itself; then inserted into another document.
TEST(WordAutomation, TemplateFieldsShowPropertiesAndInsertInOrder) {
  unsetenv("KDTAMBER_NO_OFFICE");
  std::string src = std::string(getenv("KD_SOURCE_DIR")) + "/install/TamberReport.sra";
  std::string page = TempPath("page.doc"), body = TempPath("body.doc");
  // The test saves the page over itself, so it works on copies and the shipped templates stay as
  // they are. Overwriting gives each run a fresh start.
  fs::copy_file(src, page, fs::copy_options::overwrite_existing);
  fs::copy_file(std::string(getenv("KD_SOURCE_DIR")) + "/install/TamberReport.srb", body,
                fs::copy_options::overwrite_existing);
  Word::_Application app;
  ASSERT_TRUE(app.CreateDispatch("Word.Application"));
  Word::_Application self(app.GetApplication());
  EXPECT_EQ(app.m_lpDispatch, self.m_lpDispatch);
  COleVariant missing((long)DISP_E_PARAMNOTFOUND, VT_ERROR), none(""), zero((short)0), one((short)1), no((short)0);
  Word::Documents docs(app.GetDocuments());
  auto open = [&](const std::string& path) {
    COleVariant name(path.c_str());
    return docs.Open(&name, &zero, &zero, &zero, &none, &none, &zero, &none, &none, &zero, &zero, &one);
  };
  {
    Word::_Document doc(open(page));
    COleDispatchDriver props(doc.GetCustomDocumentProperties());
    VARIANT item;
    // The property object comes back as a reference owned by item. It must be released with
    // VariantClear before item is used for the next call.
    ASSERT_EQ(S_OK, CallByName(props.m_lpDispatch, L"Item", DISPATCH_PROPERTYGET, &item, {COleVariant("m_szCompany2")}));
    ASSERT_EQ(VT_DISPATCH, item.vt);
    EXPECT_EQ(S_OK, CallByName(item.pdispVal, L"Value", DISPATCH_PROPERTYPUT, nullptr, {COleVariant("受托 & 公司")}));
    VariantClear(&item);
    // A property the document lacks, a member that does not exist.
    EXPECT_EQ(DISP_E_EXCEPTION, CallByName(props.m_lpDispatch, L"Item", DISPATCH_PROPERTYGET, &item,
                                           {COleVariant("m_szHeight")}));
    EXPECT_EQ(DISP_E_UNKNOWNNAME, CallByName(props.m_lpDispatch, L"Nothing", DISPATCH_METHOD, nullptr, {}));
    COleDispatchDriver fields(doc.GetFields());
    // Fields take over the property's text only on Update, so this stands between writing the
    // property and deleting it. The checks on the saved file then show that the field keeps its
    // last result after its property is gone.
    EXPECT_EQ(S_OK, CallByName(fields.m_lpDispatch, L"Update", DISPATCH_METHOD, nullptr, {}));
    // The lower-case name, unlike "Item" above, shows that member names are found without regard
    // to case.
    ASSERT_EQ(S_OK, CallByName(props.m_lpDispatch, L"item", DISPATCH_PROPERTYGET, &item, {COleVariant("m_szCompany2")}));
    EXPECT_EQ(S_OK, CallByName(item.pdispVal, L"Delete", DISPATCH_METHOD, nullptr, {}));
    VariantClear(&item);
    doc.Save();
    doc.Close(&no, &one, &zero);
    EXPECT_EQ(0, docs.GetCount());
  }
  oleauto::OfficeContent read = oleauto::ReadOfficeFile(page);
  ASSERT_TRUE(read.ok) << read.text;
  EXPECT_TRUE(read.Has(u8"field m_szCompany2: 受托 & 公司")) << read.text;
  EXPECT_TRUE(read.Starting("property ").empty()) << read.text;

  // The body gets the page twice and a table document; the insertion point
  // follows what was inserted.
  std::string table = TempPath("table.doc");
  {
    Word::_Document t(docs.Add(&none, &no, &zero, &missing));
    Word::Selection sel(app.GetSelection());
    sel.TypeText("T");
    sel.TypeParagraph();
    Word::Tables tables(t.GetTables());
    Word::Range range(sel.GetRange());
    Word::Table added(tables.Add(range.m_lpDispatch, 1, 2, &one, &one));
    sel.TypeText("C");
    COleVariant name(table.c_str()), format((short)0), empty("");
    t.SaveAs(&name, &format, &zero, &empty, &one, &empty, &zero, &zero, &zero, &zero, &zero);
    t.Close(&no, &missing, &missing);
  }
  Word::_Document doc(open(body));
  // The selection is fetched after the body was opened, so the three inserts go into the body; the
  // page and table documents are closed by then.
  Word::Selection sel(app.GetSelection());
  COleVariant empty("");
  sel.InsertFile(page.c_str(), &empty, &one, &zero, &zero);
  sel.InsertFile(table.c_str(), &empty, &one, &zero, &zero);
  sel.InsertFile(page.c_str(), &empty, &one, &zero, &zero);
  // The capture encloses SetVisible alone, so the compared output is the one line that names the
  // document shown.
  headless::BeginCapture();
  app.SetVisible(TRUE);
  EXPECT_EQ("[Word] visible: " + body + "\n", headless::EndCapture());
  EXPECT_TRUE(app.GetVisible());
  doc.Save();
  EXPECT_TRUE(ThrowsDispatch([&] { sel.InsertFile(TempPath("none.doc").c_str(), &empty, &one, &zero, &zero); }));
  read = oleauto::ReadOfficeFile(body);
  ASSERT_TRUE(read.ok) << read.text;
  std::vector<std::string> picked;
  // Keeps only the lines that tell the inserted pieces apart, in file order. The expected sequence
  // is page, table document, page, so an insertion point that stayed in front of the inserted text
  // would show up as a changed order. A find from position 0 with rfind tests how the line begins.
  for (const std::string& l : read.lines)
    if (l.find(u8"附录") != std::string::npos || l.rfind("field m_", 0) == 0 || l.rfind("table", 0) == 0 ||
        l.find(": T") != std::string::npos)
      picked.push_back(l);
  std::vector<std::string> want = {u8"paragraph [center]: 附录", u8"field m_szCompany2: 受托 & 公司",
                                   "paragraph [both]: T",        "table [left] 1x2",
                                   u8"paragraph [center]: 附录", u8"field m_szCompany2: 受托 & 公司"};
  EXPECT_EQ(want, picked) << read.text;
  EXPECT_TRUE(read.Has("row: C | ")) << read.text;
  // The body's footer, with its page fields, is kept through the save.
  EXPECT_EQ((std::vector<std::string>{u8"footer [center]: 第 1 页  共 1 页", "field code PAGE", "field code NUMPAGES"}),
            std::vector<std::string>(read.lines.end() - 3, read.lines.end()))
      << read.text;
  EXPECT_NE(0, oleauto::ConvertsWithSoffice(body, "txt"));
  // A closed document refuses; Open of a file that is no document throws.
  doc.Close(&no, &missing, &missing);
  EXPECT_TRUE(ThrowsDispatch([&] { doc.Save(); }));
  std::string bad = TempPath("bad.doc");
  { FILE* f = fopen(bad.c_str(), "w"); fputs("text", f); fclose(f); }
  EXPECT_TRUE(ThrowsDispatch([&] { Word::_Document(open(bad)); }));
  app.Quit(&no, &missing, &missing);
}

// A document beyond Word's own limits, or whose parts nest deeper than any
// part Word writes, is refused by Open with what it breaks; the same document
// within them opens.
TEST(WordAutomation, OpenRefusesADocumentBeyondWordsLimits) {
  unsetenv("KDTAMBER_NO_OFFICE");
  // A document of one paragraph and a table of `cols` columns.
  auto write = [](const std::string& path, const std::string& size, int cols, int depth) {
    std::string cells, open, close;
    for (int i = 0; i < cols; ++i) cells += "<w:tc><w:p/></w:tc>";
    for (int i = 0; i < depth; ++i) open += "<w:smartTag>", close += "</w:smartTag>";
    const std::string xml = "<?xml version=\"1.0\"?><w:document><w:body><w:p>" + open + "<w:r><w:rPr><w:sz w:val=\"" + size +
          "\"/></w:rPr><w:t>x</w:t></w:r>" + close + "</w:p><w:tbl><w:tr>" + cells +
          "</w:tr></w:tbl><w:p/></w:body></w:document>";
    // ZIP_CREATE opens an archive that already exists, so an old one is removed to leave
    // document.xml as the only member.
    fs::remove(path);
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE, &err);
    // The 0 tells libzip not to free the buffer, which stays ours. It is read only when zip_close
    // writes the archive, so xml must live until then.
    zip_source_t* src = zip_source_buffer(z, xml.data(), xml.size(), 0);
    zip_file_add(z, "word/document.xml", src, ZIP_FL_OVERWRITE);
    zip_close(z);
  };
  // Sizes are in half points: 21 is 10.5 points and opens, while 3278 is 1639 points, one above
  // the limit of 1638. The first case sits at 63 columns and 200 nested tags and must open, so the
  // refusals at 64 and 300 come from the excess and not from the shape of the file.
  const struct {
    const char* name;
    const char* size;
    int cols, depth;
    const char* refused;  // in the description, "" when it opens
  } cases[] = {
      {"within", "21", 63, 200, ""},
      {"size_0", "0", 1, 0, u8"字号 \"0\" 超出 1 到 1638 磅"},
      {"size_1639pt", "3278", 1, 0, u8"字号 \"3278\" 超出 1 到 1638 磅"},
      {"size_not_a_number", "1e9", 1, 0, u8"字号 \"1e9\" 超出 1 到 1638 磅"},
      {"columns_64", "21", 64, 0, u8"表格超出 63 列或 32767 行"},
      {"nested_300_deep", "21", 1, 300, u8"文件中没有可读的文档"},
  };
  Word::_Application app;
  ASSERT_TRUE(app.CreateDispatch("Word.Application"));
  COleVariant missing((long)DISP_E_PARAMNOTFOUND, VT_ERROR), none(""), zero((short)0), one((short)1);
  Word::Documents docs(app.GetDocuments());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath(std::string(c.name) + ".doc");
    write(path, c.size, c.cols, c.depth);
    COleVariant name(path.c_str());
    std::string refused;
    try {
      Word::_Document doc(docs.Open(&name, &zero, &zero, &zero, &none, &none, &zero, &none, &none, &zero, &zero, &one));
      doc.Close(&zero, &missing, &missing);
    } catch (COleDispatchException* e) {
      // Descriptions are in GBK and the expected texts in UTF-8, so the text is converted, and
      // that before the exception holding it is deleted.
      refused = headless::GbkToUtf8((LPCSTR)e->m_strDescription);
      e->Delete();
    }
    if (*c.refused == 0) EXPECT_EQ("", refused);
    else EXPECT_NE(std::string::npos, refused.find(c.refused)) << refused;
  }
  app.Quit(&zero, &missing, &missing);
}

// A document is read whole: each member of each shipped template, damaged in
// turn (its data no longer matching its CRC), refuses Open with the member
// named, whichever part it is; a part that is there but cannot be read
// (settings, relationships, custom properties, the footer a section names)
// refuses it too.
TEST(WordAutomation, OpenRefusesADocumentWithAnyPartDamaged) {
  unsetenv("KDTAMBER_NO_OFFICE");
  Word::_Application app;
  ASSERT_TRUE(app.CreateDispatch("Word.Application"));
  COleVariant missing((long)DISP_E_PARAMNOTFOUND, VT_ERROR), none(""), zero((short)0), one((short)1);
  Word::Documents docs(app.GetDocuments());
  // Gives the reason for a refusal in UTF-8, or an empty string when the document opened. An
  // opened document is closed again, so the same path can be rewritten for the next case.
  auto refusal = [&](const std::string& path) {
    COleVariant name(path.c_str());
    try {
      Word::_Document doc(docs.Open(&name, &zero, &zero, &zero, &none, &none, &zero, &none, &none, &zero, &zero, &one));
      doc.Close(&zero, &missing, &missing);
    } catch (COleDispatchException* e) {
      std::string why = headless::GbkToUtf8((LPCSTR)e->m_strDescription);
      e->Delete();
      return why;
    }
    return std::string();
  };
  for (const char* ext : {".srh", ".src", ".sra", ".srb"}) {
    const std::string shipped = std::string(getenv("KD_SOURCE_DIR")) + "/install/TamberReport" + ext;
    std::ifstream in(shipped, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string path = TempPath(std::string("damaged") + ext);
    // The stream is a temporary that closes at the end of the statement, so the bytes are on file
    // before Open reads them.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    // The undamaged copy must open first; otherwise the refusals below would prove nothing about
    // the damage.
    EXPECT_EQ("", refusal(path)) << ext;
    const std::vector<std::string> members = oleauto::ZipMembers(shipped);
    EXPECT_GE(members.size(), 6u) << ext;
    for (const std::string& member : members) {
      SCOPED_TRACE(std::string(ext) + " " + member);
      const std::string damaged = oleauto::WithBadCrc(bytes, member);
      // WithBadCrc returns the bytes unchanged when it does not find the member, and this stops
      // the test from taking an undamaged file for a damaged one.
      ASSERT_NE(bytes, damaged);
      std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
      const std::string why = refusal(path);
      EXPECT_NE(std::string::npos, why.find(u8"文档的部件 " + member + u8" 已损坏")) << why;
    }
  }
  // Parts that are whole in the archive but cannot be read.
  const std::string body = std::string(getenv("KD_SOURCE_DIR")) + "/install/TamberReport.srb";
  // The archive itself is sound in these cases, so the CRC check has nothing to report and the
  // refusal must come from reading the part. Without the relationships the section's footer cannot
  // be found, so that case expects a message about the footer and not about the removed member.
  const struct {
    const char* member;
    const char* content;  // nullptr: the member removed
    const char* refused;
  } parts[] = {
      {"word/settings.xml", "<w:settings", u8"文档的部件 word/settings.xml 无法读取"},
      {"word/_rels/document.xml.rels", "<Relationships><Rel", u8"文档的部件 word/_rels/document.xml.rels 无法读取"},
      {"word/_rels/document.xml.rels", nullptr, u8"页脚"},
      {"word/footer1.xml", nullptr, u8"文档的页脚 word/footer1.xml 无法读取"},
      {"word/footer1.xml", "<w:hdr/>", u8"文档的页脚 word/footer1.xml 无法读取"},
      {"docProps/custom.xml", "<Properties", u8"无法读取文档属性"},
  };
  for (const auto& p : parts) {
    SCOPED_TRACE(std::string(p.member) + (p.content ? p.content : " removed"));
    const std::string path = TempPath("part.doc");
    fs::copy_file(body, path, fs::copy_options::overwrite_existing);
    int err = 0;
    zip_t* z = zip_open(path.c_str(), 0, &err);
    ASSERT_NE(nullptr, z);
    if (p.content) {
      zip_source_t* src = zip_source_buffer(z, p.content, strlen(p.content), 0);
      ASSERT_GE(zip_file_add(z, p.member, src, ZIP_FL_OVERWRITE), 0);
    } else {
      // A name that is not found gives -1, which zip_delete rejects, so a wrong member name in the
      // table above fails here.
      ASSERT_EQ(0, zip_delete(z, (zip_uint64_t)zip_name_locate(z, p.member, 0)));
    }
    ASSERT_EQ(0, zip_close(z));
    const std::string why = refusal(path);
    EXPECT_NE(std::string::npos, why.find(p.refused)) << why;
  }
  app.Quit(&zero, &missing, &missing);
}

// Both writers save beside the file under a name of their process and move it
// over the file when whole: another process's temporary files beside the same
// file stay untouched, and a save that fails (a full disk) keeps the previous
// file and leaves nothing of its own behind.
TEST(OfficeSaves, WriteBesideUnderTheirOwnProcessName) {
  unsetenv("KDTAMBER_NO_OFFICE");
  COleVariant missing((long)DISP_E_PARAMNOTFOUND, VT_ERROR), none(""), zero((short)0), one((short)1);
  // One save for each writer, alike in signature so that the loops below can treat them the same.
  // They return void because ASSERT_TRUE needs it, and a failed assertion leaves only the lambda.
  const std::function<void(const std::string&)> saves[] = {
      [&](const std::string& path) {
        Word::_Application app;
        ASSERT_TRUE(app.CreateDispatch("Word.Application"));
        Word::Documents docs(app.GetDocuments());
        Word::_Document doc(docs.Add(&none, &zero, &zero, &missing));
        Word::Selection sel(app.GetSelection());
        sel.TypeText(std::string(3000, 'x').c_str());
        COleVariant name(path.c_str());
        // Quits the application when SaveAs throws as well, which the failing save below depends
        // on. It is declared last, so it is destroyed first, while the application and its
        // variants still exist.
        struct Quit {
          Word::_Application& app;
          COleVariant &zero, &missing;
          ~Quit() { app.Quit(&zero, &missing, &missing); }
        } quit{app, zero, missing};
        doc.SaveAs(&name, &zero, &zero, &none, &one, &none, &zero, &zero, &zero, &zero, &zero);
      },
      [&](const std::string& path) {
        Excel::_Application app;
        ASSERT_TRUE(app.CreateDispatch("Excel.Application"));
        Excel::Workbooks books(app.GetWorkbooks());
        Excel::_Workbook book(books.Add(missing));
        Excel::Worksheets sheets(book.GetWorksheets());
        Excel::_Worksheet sheet(sheets.GetItem(COleVariant((short)1)));
        Excel::Range cells(sheet.GetCells());
        for (long r = 1; r <= 200; ++r) cells.SetItem(COleVariant(r), COleVariant(1L), COleVariant("日照时间"));
        COleVariant name(path.c_str()), format((long)Excel::xlWorkbookNormal);
        struct Quit {
          Excel::_Application& app;
          ~Quit() { app.Quit(); }
        } quit{app};
        book.SaveAs(name, format, none, none, zero, zero, 0, zero, zero, zero, zero);
      },
  };
  // A directory is listed in no fixed order, so the names are sorted before they are compared.
  auto listing = [](const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  auto bytes = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "word" : "excel");
    const fs::path dir = TempPath("beside" + std::to_string(i));
    // The listing is compared as a whole, so anything left by an earlier run would fail it.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "table.doc").string();
    // Names that look like temporary files of this save but are not its own. After a save the
    // folder must hold exactly these three, with their contents untouched, and table.doc.
    const std::vector<std::string> others = {"table.doc.1.tmp", "table.doc.kdtmp", "table.doc.tmp"};
    for (const std::string& o : others) std::ofstream(dir / o) << "another process";
    ASSERT_TRUE(!ThrowsDispatch([&] { saves[i](path); }));
    std::vector<std::string> want = others;
    want.push_back("table.doc");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, listing(dir));
    for (const std::string& o : others) EXPECT_EQ("another process", bytes(dir / o)) << o;
    EXPECT_TRUE(oleauto::ReadOfficeFile(path).ok);
    const std::string saved = bytes(path);
    {
      // The second save must throw while full is in scope. The checks behind the block compare
      // with the first save: the same four names and the same bytes in table.doc.
      FileSizeLimit full(1000);
      EXPECT_TRUE(ThrowsDispatch([&] { saves[i](path); }));
    }
    EXPECT_EQ(want, listing(dir));
    EXPECT_EQ(saved, bytes(path));
  }
  // This process's own name held beside the file: the save takes another.
  for (size_t i = 0; i < 2; ++i)
    planted::WritesPastHeldNames(
        i == 0 ? "report.doc" : "table.xls",
        [&](const std::string& path) { return !ThrowsDispatch([&] { saves[i](path); }); },
        [](const std::string& path) { EXPECT_TRUE(oleauto::ReadOfficeFile(path).ok); });
}

}  // namespace
