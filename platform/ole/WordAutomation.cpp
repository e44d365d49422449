/*
 * Keeps Word documents in memory as lists of blocks, paragraphs or tables, and lets callers edit
 * them through an object model of application, documents, selection, tables and properties.
 * CreateWordApplication makes the root; objects reached from it hold a reference to their owner
 * and use AppOf or DocOf to check that it is still usable. Some wrapper methods at the end send a
 * member id through InvokeHelper to a Call method, others work on the object directly. The
 * application holds one insertion point and one typing size, shared by its documents, so opening
 * or adding a document moves later typing there. Disk files are touched only through ReadDocx and
 * WriteDocx.
 */
#include "WordAutomation.h"

#include <headless.h>

#include <algorithm>

#include "OleServers.h"
#include "WordDocument.h"

namespace wordimpl {

// Counts bytes, the unit of the insertion point's offset, and includes the text shown by fields.
size_t Paragraph::Length() const {
  size_t n = 0;
  for (const Run& r : runs) n += r.text.size();
  return n;
}

std::string Paragraph::Text() const {
  std::string s;
  for (const Run& r : runs) s += r.text;
  return s;
}

// Puts text at byte offset off in the given size. It joins a plain run of that size where one
// touches the offset, and otherwise adds a run, so typing piece by piece does not break a
// paragraph into many runs.
void Paragraph::Insert(size_t off, const std::string& text, float size) {
  if (text.empty()) return;
  size_t pos = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    Run& r = runs[i];
    // An offset on the border of two runs counts as the end of the first. With "abc" in 10.5 and
    // "de" in 16, inserting "X" in 16 at 3 stops at "abc", finds that the next run fits and gives
    // "Xde".
    if (off <= pos + r.text.size()) {
      size_t at = off - pos;
      if (r.size == size && r.Plain()) {
        r.text.insert(at, text);
      } else if (at == r.text.size()) {
        if (i + 1 < runs.size() && runs[i + 1].size == size && runs[i + 1].Plain())
          runs[i + 1].text.insert(0, text);
        else
          runs.insert(runs.begin() + (long)i + 1, Run{text, size});
      } else if (at == 0) {
        runs.insert(runs.begin() + (long)i, Run{text, size});
      } else if (!r.Plain()) {
        off = pos + r.text.size();  // a field is not cut: the text goes after it
        // Counting goes on from the field's end, so the next run is met at its start; after a last
        // field the loop ends and the text becomes a run of its own.
        pos = off;
        continue;
      } else {
        // The tail must be copied before the run is shortened. "abcd" in 10.5 with "X" in 16 at 2
        // becomes three runs: "ab", "X" and "cd".
        Run tail{r.text.substr(at), r.size};
        r.text.resize(at);
        runs.insert(runs.begin() + (long)i + 1, {Run{text, size}, tail});
      }
      return;
    }
    pos += r.text.size();
  }
  // Reached when the paragraph has no runs, when a field was last, or when off lies past the end.
  runs.push_back(Run{text, size});
}

// Keeps the first off bytes here and returns the rest as a new paragraph with the same alignment.
// With runs "abc" and "def" and off 4, this one keeps "abc" and "d" and the returned one has "ef".
// An offset at or past the end returns a paragraph without runs.
Paragraph Paragraph::SplitAt(size_t off) {
  Paragraph tail;
  tail.alignment = alignment;
  size_t pos = 0;
  std::vector<Run> head;
  for (const Run& r : runs) {
    if (pos + r.text.size() <= off) {
      head.push_back(r);
    } else if (pos >= off) {
      tail.runs.push_back(r);
    } else {
      head.push_back(Run{r.text.substr(0, off - pos), r.size});
      tail.runs.push_back(Run{r.text.substr(off - pos), r.size});
    }
    pos += r.text.size();
  }
  runs = head;
  return tail;
}

namespace {

const float kNormalSize = 10.5f;
const long kNormalAlignment = 3;

class AppObj;

// One open document. The application's docs list holds a reference and clients may hold more, so
// the object can outlive its closing; a null app then marks it closed and Call refuses to work.
class DocumentObj : public oleauto::Automated {
 public:
  DocumentData data;
  AppObj* app = nullptr;  // cleared when the document closes or the application quits
  CString path;           // the file it was opened from; "" for a new document
  bool readOnly = false;
  // A document starts with one empty paragraph, so that block 0 exists for the insertion point.
  // Open replaces this content with what it read.
  DocumentObj() {
    Block b;
    b.para.alignment = kNormalAlignment;
    data.blocks.push_back(b);
  }
  std::vector<oleauto::Member> Members() const override {
    return {{"CustomDocumentProperties", 2}, {"Fields", 20}, {"Save", 108}, {"Close", 1105}};
  }
  void Call(DISPID id, WORD flags, std::vector<VARIANT>& args, VARIANT* result) override;
};

// Where the insertion point stands: a paragraph block and a byte offset, or a
// cell of a table block and a byte offset in the cell's text.
struct Position {
  // An index into the blocks, not a pointer: code that inserts blocks at or before it has to set
  // it anew.
  size_t block = 0;
  bool inCell = false;
  long row = 0, col = 0;
  size_t off = 0;
};

// The root object, holding the open documents and the typing state. Its children keep it alive
// through their owner reference, while documents point back to it without one, which avoids a
// reference cycle.
class AppObj : public oleauto::Automated {
 public:
  std::vector<oleauto::Member> Members() const override {
    return {{"Application", 1000}, {"Documents", 6}, {"Selection", 5}, {"Visible", 23}};
  }
  void Call(DISPID id, WORD flags, std::vector<VARIANT>& args, VARIANT* result) override;
  std::vector<DocumentObj*> docs;  // one reference each
  // Borrowed from docs without a reference of its own, so it has to change whenever that document
  // leaves the list.
  DocumentObj* active = nullptr;
  Position sel;
  float typingSize = kNormalSize;
  bool visible = false;
  // Stays set after Quit. Clients may still hold the object then, and CheckRunning turns their
  // later calls into errors.
  bool quit = false;

  ~AppObj() override { CloseAll(); }
  // The back pointer is cleared before the release because a client may still hold the document,
  // and would otherwise reach an application that is gone.
  void CloseAll() {
    for (DocumentObj* d : docs) {
      d->app = nullptr;
      d->Release();
    }
    docs.clear();
    active = nullptr;
  }
  void CheckRunning() const {
    if (quit) AfxThrowOleDispatchException("应用程序已退出。", DISP_E_EXCEPTION);
  }
  // Throws when nothing is open and so does not return null; callers use the result unchecked, and
  // some call it just for this test.
  DocumentObj* Active() const {
    CheckRunning();
    if (!active) AfxThrowOleDispatchException("没有打开的文档，因此该命令无效。");
    return active;
  }
  Block& SelBlock() { return Active()->data.blocks[sel.block]; }
  // For use only while sel.inCell is set, since it follows the block's table pointer without a
  // test.
  std::string& SelText() {
    Block& b = SelBlock();
    return b.table->Cell(sel.row, sel.col);
  }
};

// Base of the objects that hang below an application or a document. The reference taken here keeps
// the owner in memory, but does not keep it open, which is why AppOf and DocOf check that
// separately.
class SimpleChild : public oleauto::Automated {
 public:
  explicit SimpleChild(IDispatch* owner) : owner(owner) { owner->AddRef(); }
  ~SimpleChild() override { owner->Release(); }
  IDispatch* owner;
};

class DocumentsObj : public SimpleChild {
 public:
  using SimpleChild::SimpleChild;
  std::vector<oleauto::Member> Members() const override { return {{"Open", 15}, {"Count", 2}}; }
  void Call(DISPID id, WORD flags, std::vector<VARIANT>& args, VARIANT* result) override;
};
class SelectionObj : public SimpleChild {
 public:
  using SimpleChild::SimpleChild;
  std::vector<oleauto::Member> Members() const override { return {{"InsertFile", 123}}; }
  void Call(DISPID id, WORD flags, std::vector<VARIANT>& args, VARIANT* result) override;
};
// The custom properties of a document, one of them, and the fields.
class PropertiesObj : public SimpleChild {
 public:
  using SimpleChild::SimpleChild;
  std::vector<oleauto::Member> Members() const override { return {{"Item", 0}, {"Count", 4}}; }
  void Call(DISPID id, WORD flags, std::vector<VARIANT>& args, VARIANT* result) override;
};
class PropertyObj : public SimpleChild {
 public:
  // Keeps the name and not a position in the list, because other calls may add or remove
  // properties between two uses of this object.
  PropertyObj(IDispatch* doc, const std::string& n) : SimpleChild(doc), name(n) {}
  std::string name;
  std::vector<oleauto::Member> Members() const override { return {{"Value", 0}, {"Name", 3}, {"Delete", 101}}; }
  void Call(DISPID id, WORD flags, std::vector<VARIANT>& args, VARIANT* result) override;
};
class FieldsObj : public SimpleChild {
 public:
  using SimpleChild::SimpleChild;
  std::vector<oleauto::Member> Members() const override { return {{"Update", 101}, {"Count", 2}}; }
  void Call(DISPID id, WORD flags, std::vector<VARIANT>& args, VARIANT* result) override;
};
// The first four of these classes have the application as owner and hold no state of their own.
// They list no members for late binding; the wrappers below reach their owner through them.
class FontObj : public SimpleChild { using SimpleChild::SimpleChild; };
class ParagraphFormatObj : public SimpleChild { using SimpleChild::SimpleChild; };
class WindowObj : public SimpleChild { using SimpleChild::SimpleChild; };
class ViewObj : public SimpleChild { using SimpleChild::SimpleChild; };
class TablesObj : public SimpleChild { using SimpleChild::SimpleChild; };  // owner: the document

// Holds a copy of the insertion point from when the range was taken. Later edits do not move it,
// so Tables::Add checks that it still fits.
class RangeObj : public SimpleChild {
 public:
  RangeObj(DocumentObj* doc, const Position& p) : SimpleChild(doc), pos(p) {}
  Position pos;
};

// Shares the table data with the document's block, so a change made through either is seen by
// both, and the data stays valid while this object lives.
class TableObj : public SimpleChild {
 public:
  TableObj(DocumentObj* doc, std::shared_ptr<TableData> t) : SimpleChild(doc), table(std::move(t)) {}
  std::shared_ptr<TableData> table;
};

class RowsObj : public SimpleChild {
 public:
  RowsObj(DocumentObj* doc, std::shared_ptr<TableData> t) : SimpleChild(doc), table(std::move(t)) {}
  std::shared_ptr<TableData> table;
};

// The argument must be a SimpleChild, as the static_cast does not check it. The owner's type is
// checked, and an owner that is not an application, or has quit, ends in an exception.
AppObj* AppOf(IDispatch* child) {
  AppObj* app = dynamic_cast<AppObj*>(static_cast<SimpleChild*>(child)->owner);
  if (!app) AfxThrowOleDispatchException("对象不可用。", DISP_E_MEMBERNOTFOUND);
  app->CheckRunning();
  return app;
}

// Works like AppOf for objects owned by a document. A closed document is still in memory here, but
// its null app makes the call fail.
DocumentObj* DocOf(IDispatch* child) {
  DocumentObj* d = dynamic_cast<DocumentObj*>(static_cast<SimpleChild*>(child)->owner);
  if (!d || !d->app) AfxThrowOleDispatchException("文档已关闭。", DISP_E_EXCEPTION);
  d->app->CheckRunning();
  return d;
}

// A missing argument gives the default, while one that is present but not a number throws. The
// text "2" gives 2, and "abc" is a type mismatch.
long LongArg(VARIANT* v, long def) {
  long n = def;
  if (!oleval::IsMissing(v) && !oleval::ToLong(*v, n))
    AfxThrowOleDispatchException("类型不匹配。", DISP_E_TYPEMISMATCH);
  return n;
}

CString TextArg(VARIANT* v) { return oleval::IsMissing(v) ? CString() : oleval::ToText(*v); }

std::vector<std::shared_ptr<TableData>> TablesOf(const DocumentData& d) {
  std::vector<std::shared_ptr<TableData>> t;
  for (const Block& b : d.blocks)
    if (b.isTable) t.push_back(b.table);
  return t;
}

// One common bit is enough, since a late-bound call may pass method and property-get flags
// together.
void Expect(WORD flags, WORD wanted) {
  if (!(flags & wanted)) AfxThrowOleDispatchException("不能以这种方式调用该成员。", DISP_E_MEMBERNOTFOUND);
}

// The pointers lead into the document's own runs, so they hold only until a block or run is added
// or removed. Table cells are plain text and have no fields.
std::vector<Run*> FieldRuns(DocumentData& d) {
  std::vector<Run*> runs;
  for (Block& b : d.blocks)
    if (!b.isTable)
      for (Run& r : b.para.runs)
        if (!r.field.empty()) runs.push_back(&r);
  return runs;
}

// Ignores case and returns the end iterator when there is no match, which callers test before use.
// Erasing or adding a property makes the result stale.
std::vector<std::pair<std::string, std::string>>::iterator FindProperty(DocumentData& d, const std::string& name) {
  return std::find_if(d.properties.begin(), d.properties.end(), [&](const auto& p) {
    return CString(p.first.c_str()).CompareNoCase(name.c_str()) == 0;
  });
}

void SelectStart(AppObj* a, DocumentObj* d) {
  a->active = d;
  a->sel = Position();
  a->typingSize = kNormalSize;
}

void AppObj::Call(DISPID id, WORD flags, std::vector<VARIANT>& args, VARIANT* result) {
  CheckRunning();
  switch (id) {
    case 1000:
      Expect(flags, DISPATCH_PROPERTYGET);
      // ReturnObject passes a reference on to the caller. A newly made child brings its own, but
      // this object already exists and needs one more.
      AddRef();
      oleauto::ReturnObject(result, this);
      return;
    case 6:
      Expect(flags, DISPATCH_PROPERTYGET);
      oleauto::ReturnObject(result, new DocumentsObj(this));
      return;
    case 5:
      Expect(flags, DISPATCH_PROPERTYGET);
      // Called only for its exception: without an open document there is no selection to hand out.
      Active();
      oleauto::ReturnObject(result, new SelectionObj(this));
      return;
    case 23:
      if (flags & DISPATCH_PROPERTYPUT) {
        visible = LongArg(oleauto::Arg(args, 0), 0) != 0;
        // No screen: becoming visible is told with the document it shows.
        if (visible) headless::OutLine(std::string("[Word] visible: ") + (active ? (LPCSTR)active->path : ""));
        return;
      }
      *result = COleVariant((short)(visible ? -1 : 0), VT_BOOL);
      return;
  }
  oleauto::Automated::Call(id, flags, args, result);
}

void DocumentsObj::Call(DISPID id, WORD flags, std::vector<VARIANT>& args, VARIANT* result) {
  AppObj* a = AppOf(this);
  if (id == 2) {
    *result = COleVariant((long)a->docs.size());
    return;
  }
  // The base method throws for an unknown id, so the code below runs only for Open. The other
  // child objects use the same pattern.
  if (id != 15) oleauto::Automated::Call(id, flags, args, result);
  // Open(FileName, ConfirmConversions, ReadOnly, AddToRecentFiles, PasswordDocument,
  //      PasswordTemplate, Revert, WritePasswordDocument, WritePasswordTemplate, Format, Encoding, Visible)
  CString name = TextArg(oleauto::Arg(args, 0));
  if (name.IsEmpty()) AfxThrowOleDispatchException("未指定文件名。", E_INVALIDARG);
  // Counted from 0, these are the four password arguments in the list above; a non-empty one is
  // refused before the file is read.
  for (size_t i : {4, 5, 7, 8})
    if (!TextArg(oleauto::Arg(args, i)).IsEmpty())
      AfxThrowOleDispatchException("无法打开受密码保护的文档。", E_NOTIMPL);
  if (LongArg(oleauto::Arg(args, 9), 0) != 0)
    AfxThrowOleDispatchException("只能打开 Word 文档。", E_NOTIMPL);
  // Reading goes into a local first, so a file that fails to load leaves the open documents and
  // the insertion point as they were.
  DocumentData data;
  std::string error;
  if (!ReadDocx(KdPath(name), data, error)) {
    CString text;
    text.Format("Word 无法打开文档 %s (%s)。", (LPCSTR)name, error.c_str());
    AfxThrowOleDispatchException(text);
  }
  DocumentObj* d = new DocumentObj;
  d->data = std::move(data);
  d->path = name;
  d->readOnly = LongArg(oleauto::Arg(args, 2), 0) != 0;
  d->app = a;
  a->docs.push_back(d);
  SelectStart(a, d);
  // The list keeps the reference the object was created with; this second one is for the caller,
  // who can release it while the document stays open.
  d->AddRef();
  oleauto::ReturnObject(result, d);
}

void DocumentObj::Call(DISPID id, WORD flags, std::vector<VARIANT>& args, VARIANT* result) {
  if (!app) AfxThrowOleDispatchException("文档已关闭。");
  app->CheckRunning();
  switch (id) {
    case 2:
      oleauto::ReturnObject(result, new PropertiesObj(this));
      return;
    case 20:
      oleauto::ReturnObject(result, new FieldsObj(this));
      return;
    case 108: {
      // A document made by Add has no path until SaveAs gives it one, so Save cannot come first.
      if (path.IsEmpty()) AfxThrowOleDispatchException("文档没有文件名，请用 SaveAs 保存。");
      if (readOnly) AfxThrowOleDispatchException("文档以只读方式打开。");
      std::string error;
      if (!WriteDocx(data, KdPath(path), error)) {
        CString text;
        text.Format("Word 无法保存文档 %s (%s)。", (LPCSTR)path, error.c_str());
        AfxThrowOleDispatchException(text);
      }
      return;
    }
    case 1105: {
      // Close(SaveChanges, OriginalFormat, RouteDocument): 0 does not save, -1 saves.
      long save = LongArg(oleauto::Arg(args, 0), 0);
      if (save != 0 && save != -1)
        AfxThrowOleDispatchException("只支持保存或不保存后关闭。", E_NOTIMPL);
      // Saving comes before anything is detached: if it throws, for instance on a read-only
      // document, the document stays open and listed.
      if (save == -1) Call(108, DISPATCH_METHOD, args, result);
      AppObj* a = app;
      a->docs.erase(std::find(a->docs.begin(), a->docs.end(), this));
      app = nullptr;
      if (a->active == this) {
        // The last document in the list takes over. With A, B and C open and C active, closing C
        // makes B active with the insertion point at its start.
        a->active = a->docs.empty() ? nullptr : a->docs.back();
        a->sel = Position();
      }
      // Has to come last, as it may destroy this object when no client holds it; nothing after it
      // may touch a member.
      Release();  // the application's reference
      return;
    }
  }
  oleauto::Automated::Call(id, flags, args, result);
}

void PropertiesObj::Call(DISPID id, WORD flags, std::vector<VARIANT>& args, VARIANT* result) {
  DocumentObj* d = DocOf(this);
  if (id == 4) {
    *result = COleVariant((long)d->data.properties.size());
    return;
  }
  if (id != 0) oleauto::Automated::Call(id, flags, args, result);
  VARIANT* key = oleauto::Arg(args, 0);
  std::string name;
  long index = 0;
  // Text is looked up as a name even if it consists of digits; other values count as a position
  // starting at 1. An empty name afterwards means that nothing was found.
  if (key->vt == VT_BSTR) {
    auto it = FindProperty(d->data, (LPCSTR)key->bstrVal);
    if (it != d->data.properties.end()) name = it->first;
  } else if (oleval::ToLong(*key, index) && index >= 1 && index <= (long)d->data.properties.size()) {
    name = d->data.properties[(size_t)index - 1].first;
  }
  if (name.empty()) AfxThrowOleDispatchException("无效的过程调用或参数。", E_INVALIDARG);
  oleauto::ReturnObject(result, new PropertyObj(d, name));
}

void PropertyObj::Call(DISPID id, WORD flags, std::vector<VARIANT>& args, VARIANT* result) {
  DocumentObj* d = DocOf(this);
  // Looked up afresh on each call, so once the property is deleted, through this object or
  // another, later calls throw.
  auto it = FindProperty(d->data, name);
  if (it == d->data.properties.end()) AfxThrowOleDispatchException("该属性已被删除。", E_INVALIDARG);
  switch (id) {
    case 0:
      if (flags & DISPATCH_PROPERTYPUT)
        it->second = (LPCSTR)TextArg(oleauto::Arg(args, 0));
      else
        *result = COleVariant(it->second.c_str());
      return;
    case 3:
      *result = COleVariant(it->first.c_str());
      return;
    case 101:
      d->data.properties.erase(it);
      return;
  }
  oleauto::Automated::Call(id, flags, args, result);
}

void FieldsObj::Call(DISPID id, WORD flags, std::vector<VARIANT>& args, VARIANT* result) {
  DocumentObj* d = DocOf(this);
  std::vector<Run*> runs = FieldRuns(d->data);
  if (id == 2) {
    *result = COleVariant((long)runs.size());
    return;
  }
  if (id != 101) oleauto::Automated::Call(id, flags, args, result);
  // Update: every DOCPROPERTY field shows its property's text now.
  for (Run* r : runs) {
    // Only the text of existing runs changes in this loop, so the collected pointers stay valid. A
    // field whose property is gone shows the error text in its place.
    auto it = FindProperty(d->data, r->field);
    r->text = it != d->data.properties.end() ? it->second : std::string("Error! Unknown document property name.");
  }
  *result = COleVariant(0L);
}

void SelectionObj::Call(DISPID id, WORD flags, std::vector<VARIANT>& args, VARIANT* result) {
  AppObj* a = AppOf(this);
  if (id != 123) oleauto::Automated::Call(id, flags, args, result);
  // InsertFile(FileName, Range, ConfirmConversions, Link, Attachment)
  CString name = TextArg(oleauto::Arg(args, 0));
  if (!TextArg(oleauto::Arg(args, 1)).IsEmpty())
    AfxThrowOleDispatchException("不支持插入文档的一部分。", E_NOTIMPL);
  if (LongArg(oleauto::Arg(args, 3), 0) != 0 || LongArg(oleauto::Arg(args, 4), 0) != 0)
    AfxThrowOleDispatchException("不支持链接和附件。", E_NOTIMPL);
  DocumentObj* d = a->Active();
  if (a->sel.inCell) AfxThrowOleDispatchException("不能将文档插入表格单元格。", E_NOTIMPL);
  DocumentData inserted;
  std::string error;
  // An empty name skips the reading and ends in the same message. Nothing in the document has
  // changed yet at this point.
  if (name.IsEmpty() || !ReadDocx(KdPath(name), inserted, error)) {
    CString text;
    text.Format("Word 无法插入文档 %s (%s)。", (LPCSTR)name, error.c_str());
    AfxThrowOleDispatchException(text);
  }
  // The body goes in at the insertion point (a paragraph is cut there); the
  // insertion point stays after it, so files inserted one after the other
  // follow each other.
  auto& blocks = d->data.blocks;
  size_t at = a->sel.block;
  // At offset 0 no cut is needed, and the inserted blocks go in front of the paragraph.
  if (a->sel.off > 0) {
    Block tail;
    tail.para = blocks[at].para.SplitAt(a->sel.off);
    blocks.insert(blocks.begin() + (long)at + 1, tail);
    ++at;
  }
  blocks.insert(blocks.begin() + (long)at, inserted.blocks.begin(), inserted.blocks.end());
  a->sel = Position();
  // Points at the start of the paragraph that follows the inserted body. With the insertion point
  // in block 2 at offset 5 and three blocks read, the tail first becomes block 3, the body takes 3
  // to 5, and the insertion point ends in block 6.
  a->sel.block = at + inserted.blocks.size();
}

}  // namespace

IDispatch* CreateWordApplication() { return new AppObj; }

}  // namespace wordimpl

using namespace wordimpl;

namespace Word {

// ---- Application ----
LPDISPATCH _Application::GetApplication() {
  LPDISPATCH result = nullptr;
  InvokeHelper(1000, DISPATCH_PROPERTYGET, VT_DISPATCH, &result, nullptr);
  return result;
}
LPDISPATCH _Application::GetDocuments() {
  LPDISPATCH result = nullptr;
  InvokeHelper(6, DISPATCH_PROPERTYGET, VT_DISPATCH, &result, nullptr);
  return result;
}
LPDISPATCH _Application::GetSelection() {
  LPDISPATCH result = nullptr;
  InvokeHelper(5, DISPATCH_PROPERTYGET, VT_DISPATCH, &result, nullptr);
  return result;
}
LPDISPATCH _Application::GetActiveDocument() {
  DocumentObj* d = Object<AppObj>()->Active();
  // The wrapper bypasses Call here, so it has to take the caller's reference itself.
  d->AddRef();
  return d;
}
LPDISPATCH _Application::GetActiveWindow() {
  Object<AppObj>()->Active();
  // The window belongs to the application and not to the document, so its view acts on whichever
  // document is active when it is used.
  return new WindowObj(m_lpDispatch);
}
BOOL _Application::GetVisible() {
  BOOL result = FALSE;
  InvokeHelper(23, DISPATCH_PROPERTYGET, VT_BOOL, &result, nullptr);
  return result;
}
void _Application::SetVisible(BOOL visible) {
  static const BYTE parms[] = VTS_BOOL;
  InvokeHelper(23, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, parms, visible);
}
void _Application::Quit(VARIANT* SaveChanges, VARIANT*, VARIANT*) {
  AppObj* a = Object<AppObj>();
  a->CheckRunning();
  // Leaving the argument out counts as not saving; any other choice is refused before a document
  // is closed.
  if (LongArg(SaveChanges, wdDoNotSaveChanges) != wdDoNotSaveChanges)
    AfxThrowOleDispatchException("不支持退出时保存文档，请用 SaveAs 保存。", E_NOTIMPL);
  a->CloseAll();
  a->quit = true;
}

// ---- Documents ----
LPDISPATCH Documents::Add(VARIANT* Template, VARIANT* NewTemplate, VARIANT* DocumentType, VARIANT*) {
  AppObj* a = AppOf(Object<DocumentsObj>());
  if (!TextArg(Template).IsEmpty() || LongArg(NewTemplate, 0) != 0 || LongArg(DocumentType, 0) != wdNewBlankDocument)
    AfxThrowOleDispatchException("只支持基于普通模板的空白文档。", E_NOTIMPL);
  // The new document already has its empty paragraph, so the insertion point set below is valid at
  // once.
  DocumentObj* d = new DocumentObj;
  d->app = a;
  a->docs.push_back(d);
  a->active = d;
  a->sel = Position();
  a->typingSize = kNormalSize;
  d->AddRef();
  return d;
}
long Documents::GetCount() { return (long)AppOf(Object<DocumentsObj>())->docs.size(); }
LPDISPATCH Documents::Open(VARIANT* FileName, VARIANT* ConfirmConversions, VARIANT* ReadOnly,
                           VARIANT* AddToRecentFiles, VARIANT* PasswordDocument, VARIANT* PasswordTemplate,
                           VARIANT* Revert, VARIANT* WritePasswordDocument, VARIANT* WritePasswordTemplate,
                           VARIANT* Format, VARIANT* Encoding, VARIANT* Visible) {
  // One entry for each of the twelve pointers passed below. InvokeHelper reads its variable
  // arguments by this list, so both must change together.
  static const BYTE parms[] = VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT
      VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT;
  LPDISPATCH result = nullptr;
  InvokeHelper(15, DISPATCH_METHOD, VT_DISPATCH, &result, parms, FileName, ConfirmConversions, ReadOnly,
               AddToRecentFiles, PasswordDocument, PasswordTemplate, Revert, WritePasswordDocument,
               WritePasswordTemplate, Format, Encoding, Visible);
  return result;
}

// ---- Document ----
LPDISPATCH _Document::GetTables() {
  DocumentObj* d = Object<DocumentObj>();
  if (!d->app) AfxThrowOleDispatchException("文档已关闭。");
  return new TablesObj(d);
}

void _Document::SaveAs(VARIANT* FileName, VARIANT* FileFormat, VARIANT*, VARIANT* Password, VARIANT*,
                       VARIANT* WritePassword, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*) {
  DocumentObj* d = Object<DocumentObj>();
  if (!d->app) AfxThrowOleDispatchException("文档已关闭。");
  CString name = TextArg(FileName);
  if (name.IsEmpty()) AfxThrowOleDispatchException("未指定文件名。", E_INVALIDARG);
  if (LongArg(FileFormat, wdFormatDocument) != wdFormatDocument)
    AfxThrowOleDispatchException("只支持 Word 文档格式。", E_NOTIMPL);
  if (!TextArg(Password).IsEmpty() || !TextArg(WritePassword).IsEmpty())
    AfxThrowOleDispatchException("无法写入受密码保护的文档。", E_NOTIMPL);
  std::string error;
  // Path and read-only state change only after the file is written; a failed write leaves the
  // document tied to its earlier file.
  if (!WriteDocx(d->data, KdPath(name), error)) {
    CString text;
    text.Format("Word 无法保存文档 %s (%s)。", (LPCSTR)name, error.c_str());
    AfxThrowOleDispatchException(text);
  }
  d->path = name;  // the document now is that file, as in Word
  // Clears the mark so that a document opened read-only can be stored by Save under its new name.
  d->readOnly = false;
}

LPDISPATCH _Document::GetCustomDocumentProperties() {
  LPDISPATCH result = nullptr;
  InvokeHelper(2, DISPATCH_PROPERTYGET, VT_DISPATCH, &result, nullptr);
  return result;
}
LPDISPATCH _Document::GetFields() {
  LPDISPATCH result = nullptr;
  InvokeHelper(20, DISPATCH_PROPERTYGET, VT_DISPATCH, &result, nullptr);
  return result;
}
void _Document::Save() { InvokeHelper(108, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr); }
void _Document::Close(VARIANT* SaveChanges, VARIANT* OriginalFormat, VARIANT* RouteDocument) {
  static const BYTE parms[] = VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT;
  InvokeHelper(1105, DISPATCH_METHOD, VT_EMPTY, nullptr, parms, SaveChanges, OriginalFormat, RouteDocument);
}

// ---- Window and view ----
LPDISPATCH Window::GetView() {
  AppOf(Object<WindowObj>());
  // Passes on the application as owner and not the window, because AppOf accepts nothing else.
  return new ViewObj(static_cast<SimpleChild*>(m_lpDispatch)->owner);
}
long View::GetType() { return AppOf(Object<ViewObj>())->Active()->data.viewType; }
void View::SetType(long type) {
  if (type < 1 || type > 7) AfxThrowOleDispatchException("数值超出范围。", E_INVALIDARG);
  AppOf(Object<ViewObj>())->Active()->data.viewType = type;
}

// ---- Selection ----
LPDISPATCH Selection::GetFont() {
  AppOf(Object<SelectionObj>());
  return new FontObj(static_cast<SimpleChild*>(m_lpDispatch)->owner);
}
LPDISPATCH Selection::GetParagraphFormat() {
  AppOf(Object<SelectionObj>());
  return new ParagraphFormatObj(static_cast<SimpleChild*>(m_lpDispatch)->owner);
}
void Selection::InsertFile(LPCSTR FileName, VARIANT* Range, VARIANT* ConfirmConversions, VARIANT* Link,
                           VARIANT* Attachment) {
  static const BYTE parms[] = VTS_BSTR VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT;
  InvokeHelper(123, DISPATCH_METHOD, VT_EMPTY, nullptr, parms, FileName, Range, ConfirmConversions, Link, Attachment);
}
LPDISPATCH Selection::GetRange() {
  AppObj* a = AppOf(Object<SelectionObj>());
  // The range is owned by the document and not by the application, which lets Tables::Add check
  // that both belong together.
  return new RangeObj(a->Active(), a->sel);
}

void Selection::TypeText(LPCSTR Text) {
  AppObj* a = AppOf(Object<SelectionObj>());
  std::string text = Text ? Text : "";
  if (a->sel.inCell) {
    // Cell text is one plain string without runs, so the typing size has no effect here.
    a->SelText().insert(a->sel.off, text);
  } else {
    a->SelBlock().para.Insert(a->sel.off, text, a->typingSize);
  }
  // Moves on by bytes, so the next text typed follows this one.
  a->sel.off += text.size();
}

void Selection::TypeParagraph() {
  AppObj* a = AppOf(Object<SelectionObj>());
  if (a->sel.inCell) {
    // A cell stays a single string, with a paragraph break kept inside it as one byte.
    a->SelText().insert(a->sel.off, "\r");
    a->sel.off += 1;
    return;
  }
  auto& blocks = a->Active()->data.blocks;
  Block next;
  // The new paragraph takes over the alignment. With "abcd" and offset 1, "a" stays in this block
  // and "bcd" opens the next, where the insertion point goes. At the end of the text, the new
  // paragraph is empty.
  next.para = blocks[a->sel.block].para.SplitAt(a->sel.off);
  blocks.insert(blocks.begin() + (long)a->sel.block + 1, next);
  a->sel.block += 1;
  a->sel.off = 0;
}

// Steps over one character, or one border between paragraphs or cells, at a time and returns the
// steps made. A count of 0 or less moves nothing.
long Selection::MoveRight(VARIANT* Unit, VARIANT* Count, VARIANT* Extend) {
  AppObj* a = AppOf(Object<SelectionObj>());
  if (LongArg(Unit, wdCharacter) != wdCharacter || LongArg(Extend, 0) != 0)
    AfxThrowOleDispatchException("只支持按字符移动。", E_NOTIMPL);
  long count = LongArg(Count, 1), moved = 0;
  auto& blocks = a->Active()->data.blocks;
  Position& p = a->sel;
  for (; moved < count; ++moved) {
    std::string text = p.inCell ? blocks[p.block].table->Cell(p.row, p.col) : blocks[p.block].para.Text();
    if (p.off < text.size()) {
      int n = KdCharLen(text.c_str() + p.off);
      // The offset moves by the whole character, so it does not stop inside a multi-byte one. A
      // length of 0 or less still moves one byte, which keeps the loop advancing.
      p.off += n > 0 ? (size_t)n : 1;
      continue;
    }
    if (p.inCell) {
      TableData& t = *blocks[p.block].table;
      p.off = 0;
      // Cells are walked row by row, and leaving the last one goes to the block after the table.
      // From the first cell of an empty table of 2 by 2, three steps reach the last cell and a
      // fourth leaves it.
      if (++p.col < t.cols) continue;
      p.col = 0;
      if (++p.row < t.rows) continue;
      p.inCell = false;
      ++p.block;  // a table is always followed by a paragraph
      continue;
    }
    // At the end of the document the move stops short. From the start of "ab" followed by one
    // empty last paragraph, a count of 5 returns 3.
    if (p.block + 1 >= blocks.size()) break;
    ++p.block;
    p.off = 0;
    if (blocks[p.block].isTable) {
      p.inCell = true;
      p.row = p.col = 0;
    }
  }
  return moved;
}

// ---- Font and paragraph format ----
float _Font::GetSize() { return AppOf(Object<FontObj>())->typingSize; }
void _Font::SetSize(float size) {
  AppObj* a = AppOf(Object<FontObj>());
  // Written as a negated range so that a NaN, which fails every comparison, is refused too.
  if (!(size >= 1 && size <= 1638)) AfxThrowOleDispatchException("数值超出范围。", E_INVALIDARG);
  a->Active();
  // Affects text typed from now on; existing runs keep their size.
  a->typingSize = size;
}

long _ParagraphFormat::GetAlignment() {
  AppObj* a = AppOf(Object<ParagraphFormatObj>());
  // Cells carry no paragraph format of their own, so the normal alignment is reported for them.
  return a->sel.inCell ? kNormalAlignment : a->SelBlock().para.alignment;
}
void _ParagraphFormat::SetAlignment(long alignment) {
  AppObj* a = AppOf(Object<ParagraphFormatObj>());
  if (alignment < 0 || alignment > 3) AfxThrowOleDispatchException("数值超出范围。", E_INVALIDARG);
  if (a->sel.inCell) AfxThrowOleDispatchException("不支持单元格段落格式。", E_NOTIMPL);
  a->SelBlock().para.alignment = alignment;
}

// ---- Tables ----
LPDISPATCH Tables::Add(LPDISPATCH range, long NumRows, long NumColumns, VARIANT* DefaultTableBehavior,
                       VARIANT* AutoFitBehavior) {
  DocumentObj* d = DocOf(Object<TablesObj>());
  RangeObj* r = dynamic_cast<RangeObj*>(range);
  // A null range, or an object of another kind, gives a null pointer from the cast and is refused
  // here along with a range of another document.
  if (!r || r->owner != d) AfxThrowOleDispatchException("该区域不在此文档中。", E_INVALIDARG);
  if (r->pos.inCell) AfxThrowOleDispatchException("不支持表格中的表格。", E_NOTIMPL);
  // Checked before the product below is formed: at most 32767 times 63, or 2064321 cells, which
  // fits a 32-bit long.
  if (NumRows < 1 || NumRows > 32767 || NumColumns < 1 || NumColumns > 63)
    AfxThrowOleDispatchException("列数必须在 1 到 63 之间，行数不超过 32767。", E_INVALIDARG);
  auto t = std::make_shared<TableData>();
  t->rows = NumRows;
  t->cols = NumColumns;
  t->cells.assign((size_t)(NumRows * NumColumns), std::string());
  t->behavior = LongArg(DefaultTableBehavior, wdWord8TableBehavior);
  t->autoFit = LongArg(AutoFitBehavior, wdAutoFitFixed);
  auto& blocks = d->data.blocks;
  size_t at = r->pos.block;
  // The range may be older than the last edits, so its block can be gone or be a table by now. The
  // test comes before the document is changed.
  if (at >= blocks.size() || blocks[at].isTable)
    AfxThrowOleDispatchException("该区域已失效。", E_INVALIDARG);
  if (r->pos.off > 0) {
    // The paragraph is cut at the insertion point; the table goes between.
    Block tail;
    tail.para = blocks[at].para.SplitAt(r->pos.off);
    blocks.insert(blocks.begin() + (long)at + 1, tail);
    ++at;
  }
  Block tb;
  tb.isTable = true;
  tb.table = t;
  // The paragraph, or its tail, ends up right behind the table, which MoveRight needs to step out
  // of it. With block 2 cut at offset 4, the tail becomes block 3, then the table takes 3 and the
  // tail moves to 4.
  blocks.insert(blocks.begin() + (long)at, tb);
  // The insertion point belongs to the active document; for another one it must stay where it is.
  // Otherwise it goes to the first cell, ready for typing.
  if (d->app && d->app->active == d) {
    d->app->sel = Position();
    d->app->sel.block = at;
    d->app->sel.inCell = true;
  }
  return new TableObj(d, t);
}

LPDISPATCH Tables::Item(long Index) {
  DocumentObj* d = DocOf(Object<TablesObj>());
  // Collected anew on each call, in document order, so an index can mean another table after one
  // is inserted before it. Counting starts at 1.
  auto tables = TablesOf(d->data);
  if (Index < 1 || Index > (long)tables.size())
    AfxThrowOleDispatchException("集合所要求的成员不存在。", E_INVALIDARG);
  return new TableObj(d, tables[(size_t)Index - 1]);
}
long Tables::GetCount() { return (long)TablesOf(DocOf(Object<TablesObj>())->data).size(); }

LPDISPATCH Table::GetRows() {
  TableObj* t = Object<TableObj>();
  return new RowsObj(DocOf(t), t->table);
}

long Rows::GetAlignment() { return Object<RowsObj>()->table->rowAlignment; }
void Rows::SetAlignment(long alignment) {
  RowsObj* r = Object<RowsObj>();
  // Called only for its check, so that a table of a closed document is not changed.
  DocOf(r);
  if (alignment < 0 || alignment > 2) AfxThrowOleDispatchException("数值超出范围。", E_INVALIDARG);
  r->table->rowAlignment = alignment;
}
long Rows::GetCount() { return Object<RowsObj>()->table->rows; }

}  // namespace Word
