// Word documents (the report's templates TamberReport.sr*) through Word's
// Documents.Open and Selection.InsertFile, as the report takes them. An input
// starting with "PK" is the file itself; any other input is the text of a
// document's parts (word/document.xml, its footer "rIdF" and, where it holds
// <Properties, docProps/custom.xml), put into a document here, so that the fuzzer reaches the XML rather than
// the archive's checksums. Any input is refused with a description or opened;
// what is opened saves, the save opens again, and it inserts into another
// document.
#include "FuzzTarget.h"

#include <zip.h>

#include <cstdlib>

#include "WordAutomation.h"

namespace {

// False when the call threw the dispatch exception of a refusal (deleted here,
// as its catcher must), which names what was refused.
template <class Call>
bool Succeeds(Call call) {
  try {
    call();
  } catch (COleDispatchException* e) {
    KD_FUZZ_REQUIRE(!e->m_strDescription.IsEmpty());
    e->Delete();
    return false;
  }
  return true;
}

// A document whose parts hold the text.
std::string WriteDocument(const std::string& text) {
  const std::string path = kdfuzz::InstallFolder() + "fuzz.doc";
  std::remove(path.c_str());
  static const std::string rels =
      "<?xml version=\"1.0\"?><Relationships><Relationship Id=\"rIdF\" Target=\"footer1.xml\"/></Relationships>";
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE, &err);
  KD_FUZZ_REQUIRE(z != nullptr);
  for (const char* name : {"word/document.xml", "word/footer1.xml", "docProps/custom.xml"}) {
    // Properties only where the text holds some (a document without them has no such part).
    if (name[0] == 'd' && text.find("<Properties") == std::string::npos) continue;
    zip_file_add(z, name, zip_source_buffer(z, text.data(), text.size(), 0), ZIP_FL_OVERWRITE);
  }
  zip_file_add(z, "word/_rels/document.xml.rels", zip_source_buffer(z, rels.data(), rels.size(), 0), ZIP_FL_OVERWRITE);
  KD_FUZZ_REQUIRE(zip_close(z) == 0);
  return path;
}

}  // namespace

KD_FUZZ_TARGET(docx) {
  unsetenv("KDTAMBER_NO_OFFICE");
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string in = bytes.compare(0, 2, "PK") == 0 ? kdfuzz::WriteInstallFile("fuzz.doc", data, size)
                                                       : WriteDocument(bytes);
  const std::string saved = kdfuzz::InstallFolder() + "saved.doc";
  Word::_Application app;
  KD_FUZZ_REQUIRE(app.CreateDispatch("Word.Application"));
  COleVariant missing((long)DISP_E_PARAMNOTFOUND, VT_ERROR), none(""), zero((short)0), one((short)1);
  Word::Documents docs(app.GetDocuments());
  auto open = [&](const std::string& path) {
    COleVariant name(path.c_str());
    return docs.Open(&name, &zero, &zero, &zero, &none, &none, &zero, &none, &none, &zero, &zero, &one);
  };
  const bool opened = Succeeds([&] {
    Word::_Document doc(open(in));
    COleVariant name(saved.c_str()), format((short)0);
    doc.SaveAs(&name, &format, &zero, &none, &one, &none, &zero, &zero, &zero, &zero, &zero);
    doc.Close(&zero, &missing, &missing);
  });
  if (opened) {
    KD_FUZZ_REQUIRE(Succeeds([&] {
      Word::_Document doc(open(saved));
      doc.Close(&zero, &missing, &missing);
    }));
    KD_FUZZ_REQUIRE(Succeeds([&] {
      Word::_Document doc(docs.Add(&none, &zero, &zero, &missing));
      Word::Selection sel(app.GetSelection());
      sel.InsertFile(in.c_str(), &none, &one, &zero, &zero);
      doc.Close(&zero, &missing, &missing);
    }));
  }
  app.Quit(&zero, &missing, &missing);
  return 0;
}
