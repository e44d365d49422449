// DXF reader and writer (group code / value pairs).
//
// Written: release R2000 (AC1015), $DWGCODEPAGE ANSI_936, texts in GBK, reals in
// the shortest form that reads back to the same double (at most 17 digits).
// Sections HEADER, TABLES, BLOCKS, ENTITIES, OBJECTS; handles are the objects'
// handles. Read: the same, files of other releases (AC1009 and later; from
// AC1021 on the file is UTF-8 and its texts are turned into GBK). Objects and
// entities of other types are kept as they were read and written back.
// A number that is not finite is never written: the save is refused instead,
// naming the object (lastDxfError).
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <unistd.h>

#include "DbInternal.h"
#include "headless.h"
#include "kdfiles.h"
#include "windows.h"

ACRX_NO_CONS_DEFINE_MEMBERS(AcDbProxyObject, AcDbObject)
ACRX_NO_CONS_DEFINE_MEMBERS(AcDbProxyEntity, AcDbEntity)

Acad::ErrorStatus AcDbProxyEntity::dxfInFields(AcDbDxfFiler* f) {
  AcDbEntity::dxfInFields(f);
  data.clear();
  // Every group but the AcDbEntity marker and the entity's own groups of its
  // section (the groups before the first marker included, as
  // AcDbDxfFiler::section takes them), so what was written reads back the same.
  bool inEntity = true;
  for (const auto& it : f->items()) {
    if (it.code == 100) {
      inEntity = dbi::IEqual(it.str, "AcDbEntity");
      if (inEntity) continue;
    } else if (inEntity) {
      const int own[] = {8, 6, 62, 420, 370, 48, 60};
      if (std::find(std::begin(own), std::end(own), it.code) != std::end(own)) continue;
    }
    data.push_back(it);
  }
  return Acad::eOk;
}

namespace {

// ---------------------------------------------------------------- writing --
std::string Real(double v) {
  char b[40];
  for (int prec = 15; prec <= 17; ++prec) {
    std::snprintf(b, sizeof b, "%.*g", prec, v);
    if (std::strtod(b, nullptr) == v) break;
  }
  std::string s(b);
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

std::string Hex(std::uint64_t h) {
  char b[24];
  std::snprintf(b, sizeof b, "%llX", static_cast<unsigned long long>(h));
  return b;
}

// True when s[i] (a backslash) begins a \U+XXXX or \M+nXXXX escape that the
// reader decodes (DecodeEscapes).
bool BeginsEscape(const std::string& s, size_t i) {
  auto hex = [&](size_t from) {
    for (size_t k = from; k < from + 4; ++k)
      if (k >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[k]))) return false;
    return true;
  };
  if (i + 6 < s.size() && (s[i + 1] == 'U' || s[i + 1] == 'u') && s[i + 2] == '+') return hex(i + 3);
  if (i + 7 < s.size() && (s[i + 1] == 'M' || s[i + 1] == 'm') && s[i + 2] == '+') return hex(i + 4);
  return false;
}

// A value as one line that reads back to it: CR and LF would end the line
// (the next read refused the file), so each is written as a blank; when a
// backslash would begin an escape the reader decodes, every backslash is
// written as the escape of one ("\U+005C"). Double-byte characters pass
// whole, as the reader takes them.
void AppendValue(std::string& out, const std::string& v) {
  if (v.find_first_of("\r\n\\") == std::string::npos) {
    out += v;
    return;
  }
  auto pair = [&](size_t i) {
    return static_cast<unsigned char>(v[i]) >= 0x81 && i + 1 < v.size() && v[i + 1] != '\r' && v[i + 1] != '\n';
  };
  bool escape = false;
  for (size_t i = 0; i < v.size() && !escape; ++i) {
    if (pair(i)) ++i;
    else if (v[i] == '\\') escape = BeginsEscape(v, i);
  }
  for (size_t i = 0; i < v.size(); ++i) {
    if (pair(i)) {
      out.append(v, i, 2);
      ++i;
    } else if (v[i] == '\r' || v[i] == '\n') {
      out += ' ';
    } else if (v[i] == '\\' && escape) {
      out += "\\U+005C";
    } else {
      out += v[i];
    }
  }
}

class Writer {
 public:
  explicit Writer(AcDbDatabase* db) : m_db(db) { m_out.reserve(1 << 20); }
  std::string& text() { return m_out; }

  // Where the groups written next belong ("LINE 2A", a header variable),
  // for the message of a value that cannot be written.
  void at(std::string where) { m_where = std::move(where); }
  // The first value written that is not finite, with where it stood; "" when
  // none. DXF has no form for it (readers refuse "inf" and "nan"), so the
  // file is not written.
  const std::string& fault() const { return m_fault; }

  void g(int code, const std::string& v) {
    if (code == 9) at(v);  // a header variable's name
    char b[16];
    std::snprintf(b, sizeof b, "%3d\n", code);
    m_out += b;
    AppendValue(m_out, v);
    m_out += '\n';
  }
  void gi(int code, long long v) { g(code, std::to_string(v)); }
  void gr(int code, double v) {
    if (!acdbHoldsReal(v) && m_fault.empty())
      m_fault = m_where + ": value \"" + Real(v) + "\" for group " + std::to_string(code) + " is not finite";
    g(code, Real(v));
  }
  void gp(int code, const AcGePoint3d& p, bool twoD = false) {
    gr(code, p.x);
    gr(code + 10, p.y);
    if (!twoD) gr(code + 20, p.z);
  }
  std::string ref(AcDbObjectId id) {
    if (id.isNull() || id.database() != m_db || (!id.isValid())) return "0";
    return handle(id.handle().value());
  }
  // A handle that names an object: once the save's objects are known
  // (know), one that names none of them is written as 0.
  std::string handle(std::uint64_t h) {
    if (h == 0) return "0";
    m_refs.insert(h);
    if (m_known && !m_known->count(h)) return "0";
    return Hex(h);
  }
  // An object (or table) of the save, by its handle.
  void written(std::uint64_t h) { m_objects.insert(h); }
  // Whether every handle written names an object written.
  bool refsResolve() const {
    for (std::uint64_t h : m_refs)
      if (!m_objects.count(h)) return false;
    return true;
  }
  const std::set<std::uint64_t>& objects() const { return m_objects; }
  void know(const std::set<std::uint64_t>* objects) { m_known = objects; }

  void item(const AcDbDxfItem& it) {
    switch (acdbDxfKind(it.code)) {
      case AcDbDxfKind::kPoint: gp(it.code, it.pt, it.integer == 2); break;
      case AcDbDxfKind::kReal: gr(it.code, it.real); break;
      case AcDbDxfKind::kInt16: case AcDbDxfKind::kInt32: case AcDbDxfKind::kInt64: case AcDbDxfKind::kBool:
        gi(it.code, it.integer);
        break;
      case AcDbDxfKind::kObjectId: g(it.code, ref(it.id)); break;
      case AcDbDxfKind::kHandle:
        if (!it.id.isNull()) g(it.code, ref(it.id));
        else g(it.code, it.str.empty() ? "0" : handle(AcDbHandle(it.str.c_str()).value()));
        break;
      default: g(it.code, it.str); break;
    }
  }

  // One object: type, handle, extension dictionary, owner, groups, extended data.
  void object(const AcDbObject* obj, const char* typeOverride = nullptr) {
    AcDbDxfFiler f(m_db, AcDbDxfFiler::kFileFiler);
    obj->dxfOutFields(&f);
    const char* type = typeOverride ? typeOverride : obj->dxfName();
    written(obj->handle().value());
    at(std::string(type) + " " + Hex(obj->handle().value()));
    g(0, type);
    g(AcDbDimStyleTableRecord::cast(obj) ? 105 : 5, Hex(obj->handle().value()));
    if (!obj->extensionDictionary().isNull() && obj->extensionDictionary().isValid() &&
        !obj->extensionDictionary().isErased()) {
      g(102, "{ACAD_XDICTIONARY");
      g(360, ref(obj->extensionDictionary()));
      g(102, "}");
    }
    g(330, ref(obj->ownerId()));
    for (const auto& it : f.items()) item(it);
    for (const auto& it : obj->xDataItems()) item(it);
  }

 private:
  AcDbDatabase* m_db;
  std::string m_out;
  std::string m_where, m_fault;
  std::set<std::uint64_t> m_objects, m_refs;
  const std::set<std::uint64_t>* m_known = nullptr;
};

template <class T>
T* Get(AcDbObjectId id) {
  return T::cast(dbi::Peek(id));
}

void WriteEntity(Writer& w, AcDbObjectId id) {
  if (id.isErased() || !id.isValid()) return;
  auto* e = Get<AcDbEntity>(id);
  if (!e) return;
  w.object(e);
  if (auto* pl = AcDbVertexOwnerPolyline::cast(e)) {
    for (AcDbObjectId v : pl->liveVertices()) w.object(dbi::Peek(v));
    if (auto* se = dbi::Peek(pl->seqendId())) w.object(se);
  }
  if (auto* br = AcDbBlockReference::cast(e)) {
    std::vector<AcDbObjectId> atts = br->liveAttributes();
    for (AcDbObjectId a : atts) w.object(dbi::Peek(a));
    if (!atts.empty())
      if (auto* se = dbi::Peek(br->seqendId())) w.object(se);
  }
}

AcDbHandle NewHandle(AcDbDatabase* db) { return AcDbHandle(db->newStub()->handle); }

// Writes the object (and a dimension's drawing) as a save would, for the
// values the writer could not write (w.fault()).
void WriteToCheck(Writer& w, AcDbDatabase* db, const AcDbObject* obj) {
  w.object(obj);
  auto* dim = AcDbDimension::cast(obj);
  if (!dim || !w.fault().empty()) return;
  AcDbVoidPtrArray pieces;
  dim->drawnPieces(pieces);
  for (int k = 0; k < pieces.length(); ++k) {
    auto* e = static_cast<AcDbEntity*>(pieces[k]);
    AcDbDxfFiler f(db, AcDbDxfFiler::kFileFiler);
    e->dxfOutFields(&f);
    for (const auto& it : f.items()) w.item(it);
    delete e;
  }
}

}  // namespace

// A save that cannot finish (no memory for the text, a write that fails)
// leaves the file as it was, and says why in lastDxfError.
Acad::ErrorStatus AcDbDatabase::dxfOut(const char* fileName, int, int, bool) try {
  m_dxfError.clear();
  if (!fileName || !*fileName) return Acad::eInvalidInput;
  Writer w(this);
  auto* bt = Get<AcDbBlockTable>(m_tables[0]);
  if (!bt || m_nod.isNull()) return Acad::eMissingSymbolTable;
  // Every dimension has the anonymous block of its drawing.
  for (AcDbStub* s : std::vector<AcDbStub*>(m_stubs)) {
    auto* dim = AcDbDimension::cast(s->obj);
    if (!dim || s->erased || (dim->dimBlockId().isValid() && !dim->dimBlockId().isErased())) continue;
    auto* rec = new AcDbBlockTableRecord;
    rec->setName("*D");
    AcDbObjectId rid;
    bool open = bt->isWriteEnabled();
    if (!open) bt->openAs(AcDb::kForWrite);
    Acad::ErrorStatus es = bt->add(rid, rec);
    if (!open) bt->close();
    if (es != Acad::eOk) {
      delete rec;
      continue;
    }
    AcDbVoidPtrArray pieces;
    dim->drawnPieces(pieces);
    for (int k = 0; k < pieces.length(); ++k) {
      auto* e = static_cast<AcDbEntity*>(pieces[k]);
      e->setPropertiesFrom(dim);
      if (rec->appendAcDbEntity(e) == Acad::eOk) e->close();
      else delete e;
    }
    rec->close();
    dim->setDimBlockId(rid);
  }
  // Handles of the BLOCK / ENDBLK entities, made once.
  for (AcDbObjectId rid : bt->recordIds()) {
    auto* r = Get<AcDbBlockTableRecord>(rid);
    if (r && (r->blockBeginHandle().isNull() || r->blockEndHandle().isNull()))
      r->setBlockBeginEndHandles(NewHandle(this), NewHandle(this));
  }
  updateExt();
  auto writeDxfText = [&](Writer& w) {
    // HEADER
    w.g(0, "SECTION");
    w.g(2, "HEADER");
    w.g(9, "$ACADVER");
    w.g(1, "AC1015");
    w.g(9, "$DWGCODEPAGE");
    w.g(3, "ANSI_936");
    w.g(9, "$INSBASE");
    w.gp(10, AcGePoint3d());
    w.g(9, "$EXTMIN");
    w.gp(10, m_header.extmin.x <= m_header.extmax.x ? m_header.extmin : AcGePoint3d());
    w.g(9, "$EXTMAX");
    w.gp(10, m_header.extmin.x <= m_header.extmax.x ? m_header.extmax : AcGePoint3d());
    w.g(9, "$LTSCALE");
    w.gr(40, m_header.ltscale);
    w.g(9, "$TEXTSIZE");
    w.gr(40, m_header.textsize);
    w.g(9, "$ELEVATION");
    w.gr(40, m_header.elevation);
    w.g(9, "$THICKNESS");
    w.gr(40, m_header.thickness);
    w.g(9, "$PDMODE");
    w.gi(70, m_header.pdmode);
    w.g(9, "$PDSIZE");
    w.gr(40, m_header.pdsize);
    w.g(9, "$CLAYER");
    w.g(8, dbi::RecordName(m_header.clayer).empty() ? "0" : dbi::RecordName(m_header.clayer));
    w.g(9, "$CELTYPE");
    w.g(6, dbi::RecordName(m_header.celtype).empty() ? "ByLayer" : dbi::RecordName(m_header.celtype));
    w.g(9, "$CECOLOR");
    w.gi(62, m_header.cecolor.colorIndex());
    w.g(9, "$CELTSCALE");
    w.gr(40, m_header.celtscale);
    w.g(9, "$TEXTSTYLE");
    w.g(7, dbi::RecordName(m_header.textstyle).empty() ? "Standard" : dbi::RecordName(m_header.textstyle));
    w.g(9, "$DIMSTYLE");
    w.g(2, dbi::RecordName(m_header.dimstyle).empty() ? "Standard" : dbi::RecordName(m_header.dimstyle));
    w.g(9, "$INSUNITS");
    w.gi(70, m_header.insunits);
    w.g(9, "$HANDSEED");
    w.g(5, Hex(m_nextHandle));
    w.g(0, "ENDSEC");

    // TABLES
    w.g(0, "SECTION");
    w.g(2, "TABLES");
    static const int order[9] = {8, 3, 1, 2, 4, 5, 6, 7, 0};
    for (int k : order) {
      auto* t = Get<AcDbSymbolTable>(m_tables[k]);
      if (!t) continue;
      AcDbDxfFiler f(this);
      t->dxfOutFields(&f);
      w.at(std::string("TABLE ") + t->tableName());
      w.g(0, "TABLE");
      w.g(2, t->tableName());
      w.written(t->handle().value());
      w.g(5, Hex(t->handle().value()));
      w.g(330, "0");
      for (const auto& it : f.items()) w.item(it);
      if (k == 7) {
        w.g(100, "AcDbDimStyleTable");
        w.gi(71, 0);
      }
      for (AcDbObjectId rid : t->recordIds()) {
        if (rid.isErased() || !rid.isValid()) continue;
        w.object(dbi::Peek(rid));
      }
      w.g(0, "ENDTAB");
    }
    w.g(0, "ENDSEC");

    // BLOCKS
    w.g(0, "SECTION");
    w.g(2, "BLOCKS");
    for (AcDbObjectId rid : bt->recordIds()) {
      if (rid.isErased() || !rid.isValid()) continue;
      auto* r = Get<AcDbBlockTableRecord>(rid);
      bool model = rid == m_modelSpace;
      bool paper = rid == m_paperSpace;
      w.at(std::string("BLOCK ") + r->getNameConst());
      w.g(0, "BLOCK");
      w.g(5, Hex(r->blockBeginHandle().value()));
      w.g(330, w.ref(rid));
      w.g(100, "AcDbEntity");
      if (paper) w.gi(67, 1);
      w.g(8, "0");
      w.g(100, "AcDbBlockBegin");
      w.g(2, r->getNameConst());
      int flags = (r->isAnonymous() ? 1 : 0) | (r->hasAttributeDefinitions() ? 2 : 0);
      w.gi(70, flags);
      w.gp(10, r->origin());
      w.g(3, r->getNameConst());
      w.g(1, r->pathName());
      if (!model)
        for (AcDbObjectId eid : r->entityIds()) WriteEntity(w, eid);
      w.g(0, "ENDBLK");
      w.g(5, Hex(r->blockEndHandle().value()));
      w.g(330, w.ref(rid));
      w.g(100, "AcDbEntity");
      if (paper) w.gi(67, 1);
      w.g(8, "0");
      w.g(100, "AcDbBlockEnd");
    }
    w.g(0, "ENDSEC");

    // ENTITIES
    w.g(0, "SECTION");
    w.g(2, "ENTITIES");
    if (auto* ms = Get<AcDbBlockTableRecord>(m_modelSpace))
      for (AcDbObjectId eid : ms->entityIds()) WriteEntity(w, eid);
    w.g(0, "ENDSEC");

    // OBJECTS: the named-object dictionary first, then every other live object.
    w.g(0, "SECTION");
    w.g(2, "OBJECTS");
    w.object(dbi::Peek(m_nod));
    std::vector<AcDbStub*> byHandle(m_stubs);
    std::sort(byHandle.begin(), byHandle.end(), [](const AcDbStub* a, const AcDbStub* b) { return a->handle < b->handle; });
    for (AcDbStub* s : byHandle) {
      if (!s->obj || s->erased || AcDbObjectId(s) == m_nod) continue;
      AcDbObject* o = s->obj;
      if (AcDbEntity::cast(o) || AcDbSymbolTable::cast(o) || AcDbSymbolTableRecord::cast(o)) continue;
      // Objects owned by erased owners are gone with them.
      AcDbObjectId owner = o->ownerId();
      if (!owner.isNull() && owner.isErased()) continue;
      w.object(o);
    }
    w.g(0, "ENDSEC");
    w.g(0, "EOF");
  };
  writeDxfText(w);
  // Every handle written names an object of this save: when one does not
  // (an owner or a reference left out of every table), the text is written
  // again with those handles as 0.
  Writer known(this);
  if (!w.refsResolve()) {
    known.know(&w.objects());
    writeDxfText(known);
  }
  Writer& out = w.refsResolve() ? w : known;
  if (!out.fault().empty()) {
    m_dxfError = out.fault();
    return Acad::eInvalidInput;
  }

  // Written beside the file and moved over it only when whole. Nothing from
  // here on allocates before the file beside is gone or moved.
  std::string tmp;
  const int fd = KdCreateBeside(fileName, &tmp);
  if (fd < 0) {
    m_dxfError = std::strerror(errno);
    return Acad::eFileAccessErr;
  }
  int error = KdWriteAll(fd, out.text().data(), out.text().size()) ? 0 : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    KdRemoveBeside(tmp);
    m_dxfError = "写入未完成";
    return Acad::eFileSystemErr;
  }
  if (KdMoveBeside(tmp, fileName) != 0) {
    error = errno;
    KdRemoveBeside(tmp);
    m_dxfError = std::strerror(error);
    return Acad::eFileAccessErr;
  }
  m_filename = fileName;
  return Acad::eOk;
} catch (const std::bad_alloc&) {
  m_dxfError = "内存不足";
  return Acad::eOutOfMemory;
}

// ---------------------------------------------------------------- reading --
namespace {

struct Pair {
  int code;
  std::string value;
  long line;
};

bool ParseInt(const std::string& s, long long& v) {
  const char* b = s.c_str();
  while (*b == ' ' || *b == '\t') ++b;
  char* e = nullptr;
  errno = 0;
  v = std::strtoll(b, &e, 10);
  if (e == b || errno) return false;
  while (*e == ' ' || *e == '\t') ++e;
  return *e == 0;
}

bool ParseReal(const std::string& s, double& v) {
  const char* b = s.c_str();
  while (*b == ' ' || *b == '\t') ++b;
  char* e = nullptr;
  v = std::strtod(b, &e);
  if (e == b) return false;
  while (*e == ' ' || *e == '\t') ++e;
  return *e == 0;
}


// Group codes of a DXF file.
constexpr long long kMaxGroupCode = 1071;
// Handles are kept below this, so new handles can always be made above them.
constexpr std::uint64_t kHandleLimit = std::uint64_t(1) << 62;

// An integer group: a whole number (or a real with an integer value part, as
// some writers put) that fits the group's size.
bool ParseGroupInt(const std::string& s, AcDbDxfKind kind, long long& v) {
  if (!ParseInt(s, v)) {
    double d;
    if (!ParseReal(s, d) || !std::isfinite(d) || d <= -9.2e18 || d >= 9.2e18) return false;
    v = static_cast<long long>(d);
  }
  switch (kind) {
    case AcDbDxfKind::kInt16: case AcDbDxfKind::kBool: return v >= -32768 && v <= 65535;
    case AcDbDxfKind::kInt32: return v >= -2147483648LL && v <= 4294967295LL;
    default: return true;
  }
}

// A handle: 1 to 16 hexadecimal digits, below the limit ("0" is the null handle).
bool ParseHandle(const std::string& s, std::uint64_t& h) {
  if (s.empty() || s.size() > 16) return false;
  std::uint64_t v = 0;
  for (char c : s) {
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    v = (v << 4) | unsigned(d);
  }
  h = v;
  return v < kHandleLimit;
}

bool IsHandleGroup(int code) {
  AcDbDxfKind k = acdbDxfKind(code);
  return k == AcDbDxfKind::kHandle || k == AcDbDxfKind::kObjectId;
}

int HexDigit(char c) {
  return (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
}

// \U+XXXX (a Unicode character) and \M+nXXXX (a double-byte character of the
// code page) escapes, as writers put characters outside the file's code page.
std::string DecodeEscapes(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x81 && i + 1 < s.size()) {
      out += s.substr(i, 2);
      ++i;
      continue;
    }
    if (c == '\\' && i + 6 < s.size() && (s[i + 1] == 'U' || s[i + 1] == 'u') && s[i + 2] == '+') {
      int v = 0, k = 0;
      for (; k < 4 && i + 3 + size_t(k) < s.size() && HexDigit(s[i + 3 + size_t(k)]) >= 0; ++k)
        v = v * 16 + HexDigit(s[i + 3 + size_t(k)]);
      if (k == 4) {
        std::string u8;
        if (v < 0x80) u8 += char(v);
        else if (v < 0x800) {
          u8 += char(0xC0 | (v >> 6));
          u8 += char(0x80 | (v & 0x3F));
        } else {
          u8 += char(0xE0 | (v >> 12));
          u8 += char(0x80 | ((v >> 6) & 0x3F));
          u8 += char(0x80 | (v & 0x3F));
        }
        out += headless::Utf8ToGbk(u8);
        i += 6;
        continue;
      }
    }
    if (c == '\\' && i + 7 < s.size() && (s[i + 1] == 'M' || s[i + 1] == 'm') && s[i + 2] == '+') {
      int v = 0, k = 0;
      for (; k < 4 && i + 4 + size_t(k) < s.size() && HexDigit(s[i + 4 + size_t(k)]) >= 0; ++k)
        v = v * 16 + HexDigit(s[i + 4 + size_t(k)]);
      if (k == 4) {
        out += char(v >> 8);
        out += char(v & 0xFF);
        i += 7;
        continue;
      }
    }
    out += char(c);
  }
  return out;
}

// An application group "{NAME" ... "}" (group 102) from pairs[i]: the index
// past it. A 102 group of any other value stands alone. Every pass over an
// object's groups skips them alike, so each sees the groups the reader takes.
size_t PastApplicationGroup(const std::vector<Pair>& pairs, size_t i) {
  if (pairs[i].value.empty() || pairs[i].value[0] != '{') return i + 1;
  for (++i; i < pairs.size() && pairs[i].code != 0 && !(pairs[i].code == 102 && pairs[i].value == "}"); ++i) {
  }
  if (i < pairs.size() && pairs[i].code == 102) ++i;
  return i;
}

// Extended data: a 1001 group names an application, and the groups of codes
// 1000 and above after it are extended data. A group below 1000 is the
// object's own wherever it stands, as CAD readers take it (a name or a point
// after the 1001 stays the record's). seenApp: a 1001 met so far in the record.
bool IsXdataGroup(int code, bool& seenApp) {
  if (code == 1001) seenApp = true;
  return seenApp && code >= 1000;
}

class Reader {
 public:
  Reader(AcDbDatabase* db, std::vector<Pair>& pairs) : m_db(db), m_p(pairs) {}

  // Pairs of one object, from a 0 group to the next, as items.
  bool items(size_t& i, std::vector<AcDbDxfItem>& out, std::uint64_t& handle, AcDbObjectId& owner,
             AcDbObjectId& xdict, std::vector<AcDbDxfItem>& xdata, std::string& err) {
    out.clear();
    xdata.clear();
    handle = 0;
    owner.setNull();
    xdict.setNull();
    bool seenApp = false;
    ++i;  // past the 0 group
    while (i < m_p.size() && m_p[i].code != 0) {
      const Pair& p = m_p[i];
      if (p.code == 102) {
        // Application groups: only the extension dictionary is kept.
        size_t past = PastApplicationGroup(m_p, i);
        if (p.value == "{ACAD_XDICTIONARY")
          for (size_t j = i + 1; j < past; ++j)
            if (m_p[j].code == 360) xdict = id(m_p[j].value);
        i = past;
        continue;
      }
      const bool inXdata = IsXdataGroup(p.code, seenApp);
      AcDbDxfItem it;
      it.code = short(p.code);
      AcDbDxfKind kind = acdbDxfKind(p.code);
      if (p.code == 5 || p.code == 105) {
        handle = AcDbHandle(p.value.c_str()).value();
        ++i;
        continue;
      }
      if (p.code == 330 && owner.isNull() && out.empty()) {
        owner = id(p.value);
        ++i;
        continue;
      }
      switch (kind) {
        case AcDbDxfKind::kPoint: {
          double x = 0, y = 0, z = 0;
          if (!ParseReal(p.value, x)) return bad(p, err);
          int n = 1;
          if (i + 1 < m_p.size() && m_p[i + 1].code == p.code + 10) {
            if (!ParseReal(m_p[i + 1].value, y)) return bad(m_p[i + 1], err);
            ++n;
            if (i + 2 < m_p.size() && m_p[i + 2].code == p.code + 20) {
              if (!ParseReal(m_p[i + 2].value, z)) return bad(m_p[i + 2], err);
              ++n;
            }
          }
          it.pt.set(x, y, z);
          if (n == 2) it.integer = 2;
          i += size_t(n);
          (inXdata ? xdata : out).push_back(it);
          continue;
        }
        case AcDbDxfKind::kReal:
          if (!ParseReal(p.value, it.real)) return bad(p, err);
          break;
        case AcDbDxfKind::kInt16: case AcDbDxfKind::kInt32: case AcDbDxfKind::kInt64: case AcDbDxfKind::kBool: {
          long long v;
          if (!ParseGroupInt(p.value, kind, v)) return bad(p, err);
          it.integer = v;
          break;
        }
        case AcDbDxfKind::kObjectId: it.id = id(p.value); break;
        case AcDbDxfKind::kHandle:
          if (p.code == 1005) it.id = id(p.value);
          it.str = p.value;
          break;
        default: it.str = p.value; break;
      }
      (inXdata ? xdata : out).push_back(it);
      ++i;
    }
    return true;
  }

  AcDbObjectId id(const std::string& hex) {
    AcDbHandle h(hex.c_str());
    if (h.isNull()) return AcDbObjectId::kNull;
    AcDbObjectId r;
    m_db->getAcDbObjectId(r, true, h);
    return r;
  }

  bool bad(const Pair& p, std::string& err) {
    err = "line " + std::to_string(p.line) + ": bad value \"" + p.value + "\" for group " + std::to_string(p.code);
    return false;
  }

  // The line of the object read now, and of every object placed from the file.
  void at(long line) { m_line = line; }
  long lineOf(const AcDbStub* s) const {
    auto it = m_lines.find(s);
    return it == m_lines.end() ? 0 : it->second;
  }

  // Puts the object in the database under its handle (a new one when the file has none).
  void place(AcDbObject* obj, std::uint64_t handle) {
    AcDbStub* s = nullptr;
    if (handle) {
      s = m_db->stubForHandle(handle);
      if (s && s->obj) s = nullptr;  // duplicate handle: the later object gets a new one
      if (!s) s = handle && !m_db->stubForHandle(handle) ? m_db->newStub(handle) : nullptr;
    }
    if (!s) s = m_db->newStub();
    s->obj = obj;
    obj->attachStub(s);
    if (m_line) m_lines[s] = m_line;
  }

 private:
  AcDbDatabase* m_db;
  std::vector<Pair>& m_p;
  long m_line = 0;
  std::map<const AcDbStub*, long> m_lines;
};

const char* kTableNames[9] = {"BLOCK_RECORD", "LAYER", "STYLE", "LTYPE", "VIEW", "UCS", "APPID", "DIMSTYLE", "VPORT"};

int TableIndex(const std::string& name) {
  std::string n = dbi::Upper(name);
  for (int i = 0; i < 9; ++i)
    if (n == kTableNames[i]) return i;
  return -1;
}

AcDbSymbolTable* NewTable(int i) {
  switch (i) {
    case 0: return new AcDbBlockTable;
    case 1: return new AcDbLayerTable;
    case 2: return new AcDbTextStyleTable;
    case 3: return new AcDbLinetypeTable;
    case 4: return new AcDbViewTable;
    case 5: return new AcDbUCSTable;
    case 6: return new AcDbRegAppTable;
    case 7: return new AcDbDimStyleTable;
    default: return new AcDbViewportTable;
  }
}

}  // namespace

namespace dbi {

AcDbObject* CreateByDxfName(const std::string& n, int flags) {
  std::string u = Upper(n);
  if (u == "LINE") return new AcDbLine;
  if (u == "ARC") return new AcDbArc;
  if (u == "CIRCLE") return new AcDbCircle;
  if (u == "POINT") return new AcDbPoint;
  if (u == "3DFACE") return new AcDbFace;
  if (u == "SOLID") return new AcDbSolid;
  if (u == "TEXT") return new AcDbText;
  if (u == "ATTDEF") return new AcDbAttributeDefinition;
  if (u == "ATTRIB") return new AcDbAttribute;
  if (u == "INSERT") return new AcDbBlockReference;
  if (u == "MTEXT") return new AcDbMText;
  if (u == "LWPOLYLINE") return new AcDbPolyline;
  if (u == "POLYLINE") {
    if (flags & (16 | 64)) return nullptr;  // meshes are kept as read
    if (flags & 8) return new AcDb3dPolyline;
    return new AcDb2dPolyline;
  }
  if (u == "SEQEND") return new AcDbSequenceEnd;
  if (u == "VERTEX") {
    if (flags & (64 | 128)) return nullptr;  // mesh and face vertices are kept as read
    if (flags & 32) return new AcDb3dPolylineVertex;
    return new AcDb2dVertex;
  }
  if (u == "DIMENSION") {
    if ((flags & 7) == 0) return new AcDbRotatedDimension;
    if ((flags & 7) == 1) return new AcDbAlignedDimension;
    return nullptr;
  }
  if (u == "HATCH") return new AcDbHatch;
  if (u == "REGION") return new AcDbRegion;
  if (u == "DICTIONARY") return new AcDbDictionary;
  if (u == "XRECORD") return new AcDbXrecord;
  if (u == "GROUP") return new AcDbGroup;
  return nullptr;
}

}  // namespace dbi

Acad::ErrorStatus AcDbDatabase::dxfIn(const char* fileName, const char*) {
  m_dxfError.clear();
  if (!fileName || !*fileName) return Acad::eInvalidInput;
  KdInStream is(fileName);
  if (!is) {
    m_dxfError = "cannot open " + KdSystemPath(fileName);  // messages are GBK
    return Acad::eFileNotFound;
  }
  std::string data((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
  if (data.size() >= 22 && data.compare(0, 22, "AutoCAD Binary DXF\r\n\x1a") == 0) {
    m_dxfError = "binary DXF is not supported";
    return Acad::eDxfReadAborted;
  }
  // Pairs, checked before anything in the database changes.
  std::vector<Pair> pairs;
  {
    size_t pos = 0;
    long line = 0;
    if (data.size() >= 3 && (unsigned char)data[0] == 0xEF && (unsigned char)data[1] == 0xBB &&
        (unsigned char)data[2] == 0xBF)
      pos = 3;
    auto next = [&](std::string& out) {
      if (pos >= data.size()) return false;
      size_t e = data.find('\n', pos);
      if (e == std::string::npos) e = data.size();
      out.assign(data, pos, e - pos);
      if (!out.empty() && out.back() == '\r') out.pop_back();
      pos = e + 1;
      ++line;
      return true;
    };
    // A NUL byte would cut the value short wherever it is read as text.
    auto hasNul = [&](const std::string& text) {
      if (text.find('\0') == std::string::npos) return false;
      m_dxfError = "line " + std::to_string(line) + ": NUL byte in the line";
      return true;
    };
    std::string c, v;
    bool ended = false;
    while (next(c)) {
      if (hasNul(c)) return Acad::eDxfReadAborted;
      long long code;
      if (!ParseInt(c, code)) {
        if (c.find_first_not_of(" \t") == std::string::npos && pos >= data.size()) break;
        m_dxfError = "line " + std::to_string(line) + ": group code expected, found \"" + c + "\"";
        return Acad::eDxfReadAborted;
      }
      if (code < 0 || code > kMaxGroupCode) {
        m_dxfError = "line " + std::to_string(line) + ": group code " + std::to_string(code) + " out of range";
        return Acad::eDxfReadAborted;
      }
      if (!next(v)) {
        m_dxfError = "line " + std::to_string(line) + ": value missing after group code " + std::to_string(code);
        return Acad::eDxfReadAborted;
      }
      if (hasNul(v)) return Acad::eDxfReadAborted;
      pairs.push_back({int(code), v, line});
      if (code == 0 && v == "EOF") {
        ended = true;
        break;
      }
    }
    // A file cut short: without its EOF it may have lost anything after the cut.
    if (!ended) {
      m_dxfError = "line " + std::to_string(line) + ": the file ends without EOF";
      return Acad::eDxfReadAborted;
    }
  }
  // Every section ends with ENDSEC before the next section and before EOF.
  {
    std::string open;
    bool inSection = false;
    for (size_t k = 0; k < pairs.size(); ++k) {
      const Pair& p = pairs[k];
      if (p.code != 0) continue;
      bool starts = p.value == "SECTION";
      if ((starts || p.value == "EOF") && inSection) {
        m_dxfError = "line " + std::to_string(p.line) + ": section " + open + " ends without ENDSEC";
        return Acad::eDxfReadAborted;
      }
      if (starts) {
        inSection = true;
        open = k + 1 < pairs.size() && pairs[k + 1].code == 2 ? pairs[k + 1].value : "";
      } else if (p.value == "ENDSEC") {
        inSection = false;
      }
    }
  }
  // Values that do not fit their groups, and handles: every handle the file
  // uses is known before any object is made, so objects the reader adds take
  // handles above all of them and no reference changes its target.
  std::uint64_t maxHandle = 0;
  {
    bool inHeader = false;
    for (size_t k = 0; k < pairs.size(); ++k) {
      const Pair& p = pairs[k];
      if (p.code == 0 && p.value == "SECTION")
        inHeader = k + 1 < pairs.size() && pairs[k + 1].code == 2 && pairs[k + 1].value == "HEADER";
      AcDbDxfKind kind = acdbDxfKind(p.code);
      double d;
      long long v;
      std::uint64_t h;
      bool ok = true;
      if (kind == AcDbDxfKind::kReal || kind == AcDbDxfKind::kPoint) ok = ParseReal(p.value, d) && acdbHoldsReal(d);
      // An angle (groups 50..58) whose radians, or whose degrees written back,
      // overflow could not be saved.
      if (ok && !inHeader && p.code >= 50 && p.code <= 58)
        ok = acdbHoldsAngle(dbi::DxfDegreesToRadians(d));
      else if (kind == AcDbDxfKind::kInt16 || kind == AcDbDxfKind::kInt32 || kind == AcDbDxfKind::kInt64 ||
               kind == AcDbDxfKind::kBool)
        ok = ParseGroupInt(p.value, kind, v);
      else if (IsHandleGroup(p.code) && !inHeader) {
        ok = ParseHandle(p.value, h);
        if (ok) maxHandle = std::max(maxHandle, h);
      }
      if (!ok) {
        m_dxfError = "line " + std::to_string(p.line) + ": bad value \"" + p.value + "\" for group " + std::to_string(p.code);
        return Acad::eDxfReadAborted;
      }
    }
  }
  // Release and code page.
  bool utf8 = false;
  for (size_t i = 0; i + 1 < pairs.size(); ++i) {
    if (pairs[i].code == 0 && pairs[i].value == "ENDSEC") break;
    if (pairs[i].code == 9 && pairs[i].value == "$ACADVER") utf8 = pairs[i + 1].value >= "AC1021";
  }
  for (Pair& p : pairs) {
    bool ascii = true;
    for (unsigned char ch : p.value) ascii = ascii && ch < 0x80;
    if (!ascii && utf8) p.value = headless::Utf8ToGbk(p.value);
    if (p.value.find('\\') != std::string::npos) p.value = DecodeEscapes(p.value);
  }

  // Names: a table record or block without a name, with two, or a name twice
  // in one table or among the blocks, would leave one of them without its place.
  // (Viewport records share "*Active".)
  {
    std::string section, table;
    std::map<std::string, std::set<std::string>> names;
    for (size_t k = 0; k + 1 < pairs.size(); ++k) {
      const Pair& p = pairs[k];
      if (p.code != 0) continue;
      if (p.value == "SECTION") {
        section = pairs[k + 1].code == 2 ? pairs[k + 1].value : "";
        continue;
      }
      if (p.value == "TABLE") {
        table = pairs[k + 1].code == 2 ? dbi::Upper(pairs[k + 1].value) : "";
        continue;
      }
      if (p.value == "ENDTAB" || p.value == "ENDSEC") continue;
      std::string kind;
      if (section == "TABLES" && !table.empty() && table != "VPORT") kind = table;
      // The reader begins a block at a BLOCK in any section it reads but TABLES.
      if (p.value == "BLOCK" && section != "TABLES" && section != "HEADER" && section != "CLASSES" &&
          section != "THUMBNAILIMAGE" && section != "ACDSDATA")
        kind = "BLOCK";
      if (kind.empty()) continue;
      std::string name;
      int count = 0;
      for (size_t j = k + 1; j < pairs.size() && pairs[j].code != 0;) {
        if (pairs[j].code == 102) {
          j = PastApplicationGroup(pairs, j);
          continue;
        }
        if (pairs[j].code == 2) {
          name = pairs[j].value;
          ++count;
        }
        ++j;
      }
      std::string fault = count > 1 ? "with more than one name"
                          : name.empty() ? "without a name"
                          : !dbi::ValidSymbolName(name) ? "with a name no table takes: \"" + name + "\""
                          : !names[kind].insert(dbi::Upper(name)).second ? "\"" + name + "\" twice"
                                                                          : "";
      if (!fault.empty()) {
        m_dxfError = "line " + std::to_string(p.line) + ": " + kind + " " + fault;
        return Acad::eDxfReadAborted;
      }
    }
  }
  // Extended data names its application, whose record the reader makes.
  for (const Pair& p : pairs)
    if (p.code == 1001 && !dbi::ValidSymbolName(p.value)) {
      m_dxfError = "line " + std::to_string(p.line) + ": extended data of an application whose name no table takes: \"" +
                   p.value + "\"";
      return Acad::eDxfReadAborted;
    }
  // Two objects with one handle: references to it could mean either, so the
  // file is refused. A dictionary holding one name twice is refused as well.
  // The groups are walked as the reader takes them: a handle is a 5 or 105
  // group outside the extended data, application groups (102) skipped; an
  // object with two is refused.
  {
    std::string section;
    std::map<std::uint64_t, long> handles;
    for (size_t k = 0; k < pairs.size();) {
      if (pairs[k].code != 0) {
        ++k;
        continue;
      }
      const std::string& type = pairs[k].value;
      if (type == "SECTION") section = k + 1 < pairs.size() && pairs[k + 1].code == 2 ? pairs[k + 1].value : "";
      bool owned = section != "HEADER" && section != "CLASSES" && section != "THUMBNAILIMAGE" &&
                   section != "ACDSDATA" && type != "SECTION";
      bool dictionary = dbi::Upper(type) == "DICTIONARY";
      std::uint64_t handle = 0;
      long handleLine = 0;
      bool seenApp = false;
      std::string key;
      std::set<std::string> keys;
      size_t j = k + 1;
      while (j < pairs.size() && pairs[j].code != 0) {
        const Pair& q = pairs[j];
        if (q.code == 102) {
          j = PastApplicationGroup(pairs, j);
          continue;
        }
        const bool inXdata = IsXdataGroup(q.code, seenApp);
        std::uint64_t h = 0;
        if (!inXdata && (q.code == 5 || q.code == 105)) {
          // Two handles: the groups of two objects run together (a 0 group
          // lost between them), and the second would be taken in silence.
          if (handleLine != 0 && owned) {
            m_dxfError = "line " + std::to_string(q.line) + ": a second handle in one object (the first at line " +
                         std::to_string(handleLine) + "): the object is not whole";
            return Acad::eDxfReadAborted;
          }
          handle = ParseHandle(q.value, h) ? h : 0;
          handleLine = q.line;
        }
        if (dictionary && !inXdata && q.code == 3) key = q.value;
        if (dictionary && !inXdata && (q.code == 350 || q.code == 360) && ParseHandle(q.value, h) && h != 0 &&
            !keys.insert(dbi::Upper(key)).second) {
          m_dxfError = "line " + std::to_string(q.line) + ": dictionary entry \"" + key + "\" twice";
          return Acad::eDxfReadAborted;
        }
        ++j;
      }
      if (owned && handle != 0 && !handles.emplace(handle, handleLine).second) {
        m_dxfError = "line " + std::to_string(handleLine) + ": handle " + Hex(handle) + " already used at line " +
                     std::to_string(handles[handle]);
        return Acad::eDxfReadAborted;
      }
      k = j;
    }
  }
  if (pairs.empty() || pairs[0].code != 0 || pairs[0].value != "SECTION") {
    m_dxfError = "not a DXF file: it does not start with a SECTION";
    return Acad::eDxfReadAborted;
  }
  clearContent();
  m_nextHandle = maxHandle + 1;
  Reader rd(this, pairs);
  std::vector<AcDbDxfItem> items, xdata;
  std::string err;
  AcDbSymbolTable* table = nullptr;
  bool tableMadeBefore = false;  // the current table was there before its TABLE
  AcDbBlockTableRecord* block = nullptr;     // current BLOCK
  AcDbVertexOwnerPolyline* polyline = nullptr;
  AcDbBlockReference* insert = nullptr;
  std::vector<AcDbObjectId> subIds;
  std::string section;
  std::map<std::string, std::vector<AcDbDxfItem>> header;

  auto finishSub = [&](AcDbObjectId seqend) {
    if (polyline) {
      polyline->setVertexIds(subIds);
      polyline->setSeqendId(seqend);
    }
    if (insert) {
      insert->setAttributeIds(subIds);
      insert->setSeqendId(seqend);
    }
    polyline = nullptr;
    insert = nullptr;
    subIds.clear();
  };
  auto ownerSpace = [&](const std::vector<AcDbDxfItem>& its) -> AcDbBlockTableRecord* {
    if (block) return block;
    if (m_modelSpace.isNull()) {
      // A file without blocks: model space is made here.
      if (m_tables[0].isNull()) {
        AcDbSymbolTable* t = NewTable(0);
        rd.place(t, 0);
        m_tables[0] = t->objectId();
      }
      auto* bt = Get<AcDbBlockTable>(m_tables[0]);
      auto* r = new AcDbBlockTableRecord;
      r->setName(ACDB_MODEL_SPACE);
      rd.place(r, 0);
      r->setOwnerId(bt->objectId());
      std::vector<AcDbObjectId> ids = bt->recordIds();
      ids.push_back(r->objectId());
      bt->setRecordIds(ids);
      m_modelSpace = r->objectId();
    }
    for (const auto& it : its)
      if (it.code == 67 && it.integer == 1) return Get<AcDbBlockTableRecord>(m_paperSpace);
    return Get<AcDbBlockTableRecord>(m_modelSpace);
  };

  auto ensureTable = [&](int k) {
    if (m_tables[k].isNull()) {
      AcDbSymbolTable* t = NewTable(k);
      rd.place(t, 0);
      m_tables[k] = t->objectId();
    }
    return Get<AcDbSymbolTable>(m_tables[k]);
  };
  auto ensureRecord = [&](int k, const char* name, AcDbSymbolTableRecord* rec) {
    AcDbSymbolTable* t = ensureTable(k);
    AcDbObjectId id = dbi::FindRecord(m_tables[k], name);
    if (!id.isNull()) {
      delete rec;
      return id;
    }
    rec->setName(name);
    rd.place(rec, 0);
    rec->setOwnerId(t->objectId());
    std::vector<AcDbObjectId> ids = t->recordIds();
    ids.push_back(rec->objectId());
    t->setRecordIds(ids);
    return rec->objectId();
  };
  auto ensureAll = [&]() {
    for (int k = 0; k < 9; ++k) ensureTable(k);
    ensureRecord(8, "*Active", new AcDbViewportTableRecord);
    ensureRecord(3, "ByBlock", new AcDbLinetypeTableRecord);
    ensureRecord(3, "ByLayer", new AcDbLinetypeTableRecord);
    ensureRecord(3, "Continuous", new AcDbLinetypeTableRecord);
    ensureRecord(1, "0", new AcDbLayerTableRecord);
    ensureRecord(2, "Standard", new AcDbTextStyleTableRecord);
    ensureRecord(6, "ACAD", new AcDbRegAppTableRecord);
    ensureRecord(7, "Standard", new AcDbDimStyleTableRecord);
    if (m_modelSpace.isNull()) m_modelSpace = ensureRecord(0, ACDB_MODEL_SPACE, new AcDbBlockTableRecord);
    if (m_paperSpace.isNull()) m_paperSpace = ensureRecord(0, ACDB_PAPER_SPACE, new AcDbBlockTableRecord);
  };
  size_t i = 0;
  while (i < pairs.size()) {
    const Pair& p = pairs[i];
    if (p.code != 0) {
      ++i;
      continue;
    }
    std::string type = p.value;
    if (type == "EOF") break;
    if (type == "SECTION") {
      section = (i + 1 < pairs.size() && pairs[i + 1].code == 2) ? pairs[i + 1].value : "";
      i += 2;
      if (section == "BLOCKS" || section == "ENTITIES" || section == "OBJECTS") ensureAll();
      if (section == "HEADER") {
        while (i < pairs.size() && !(pairs[i].code == 0)) {
          if (pairs[i].code == 9) {
            std::string name = pairs[i].value;
            ++i;
            std::vector<AcDbDxfItem> v;
            while (i < pairs.size() && pairs[i].code != 9 && pairs[i].code != 0) {
              AcDbDxfItem it;
              it.code = short(pairs[i].code);
              it.str = pairs[i].value;
              ParseReal(pairs[i].value, it.real);
              v.push_back(it);
              ++i;
            }
            header[name] = v;
          } else {
            ++i;
          }
        }
      }
      continue;
    }
    if (type == "ENDSEC") {
      finishSub(AcDbObjectId::kNull);
      table = nullptr;
      block = nullptr;
      ++i;
      continue;
    }
    std::uint64_t handle;
    AcDbObjectId owner, xdict;
    size_t start = i;
    rd.at(p.line);
    if (!rd.items(i, items, handle, owner, xdict, xdata, err)) {
      m_dxfError = err;
      clearContent();
      buildDefaults();
      return Acad::eDxfReadAborted;
    }
    (void)start;
    // Past its variables the header holds nothing to read (its handles are
    // neither reserved nor checked above).
    if (section == "HEADER" || section == "CLASSES" || section == "THUMBNAILIMAGE" || section == "ACDSDATA") continue;

    if (type == "TABLE") {
      std::string name;
      for (const auto& it : items)
        if (it.code == 2) name = it.str;
      int k = TableIndex(name);
      table = nullptr;
      if (k < 0) continue;
      // A table of a kind read (or made) before takes the records that follow:
      // replaced, it would leave its records, and what they own, out of every save.
      table = Get<AcDbSymbolTable>(m_tables[k]);
      tableMadeBefore = table != nullptr && k != 8;  // viewport records share "*Active"
      if (table) {
        if (handle) newStub(handle);
        continue;
      }
      table = NewTable(k);
      rd.place(table, handle);
      m_tables[k] = table->objectId();
      continue;
    }
    if (type == "ENDTAB") {
      table = nullptr;
      continue;
    }
    if (section == "TABLES") {
      if (!table) continue;
      // A record the reader made before the table came (sections out of
      // order) takes the file's values and keeps what it owns.
      std::string name;
      for (const auto& it : items)
        if (it.code == 2) name = it.str;
      AcDbObjectId made =
          !tableMadeBefore || name.empty() ? AcDbObjectId::kNull : dbi::FindRecord(table->objectId(), name);
      if (auto* old = made.isNull() ? nullptr : Get<AcDbSymbolTableRecord>(made)) {
        if (handle) newStub(handle);
        AcDbDxfFiler f(this);
        f.items() = items;
        old->dxfInFields(&f);
        old->setXDataItems(xdata);
        continue;
      }
      AcDbSymbolTableRecord* rec = table->newRecord();
      rd.place(rec, handle);
      rec->setOwnerId(table->objectId());
      rec->setExtensionDictionaryId(xdict);
      AcDbDxfFiler f(this);
      f.items() = items;
      rec->dxfInFields(&f);
      rec->setXDataItems(xdata);
      std::vector<AcDbObjectId> ids = table->recordIds();
      ids.push_back(rec->objectId());
      table->setRecordIds(ids);
      continue;
    }
    if (type == "BLOCK") {
      finishSub(AcDbObjectId::kNull);
      std::string name;
      AcGePoint3d origin;
      for (const auto& it : items) {
        if (it.code == 2) name = it.str;
        if (it.code == 10) origin = it.pt;
      }
      auto* bt = Get<AcDbBlockTable>(m_tables[0]);
      if (!bt) {
        bt = new AcDbBlockTable;
        rd.place(bt, 0);
        m_tables[0] = bt->objectId();
      }
      AcDbObjectId rid = dbi::FindRecord(m_tables[0], name);
      if (rid.isNull()) {
        // Files without block records (R12): one is made per block.
        auto* r = new AcDbBlockTableRecord;
        r->setName(name.c_str());
        rd.place(r, 0);
        r->setOwnerId(bt->objectId());
        std::vector<AcDbObjectId> ids = bt->recordIds();
        ids.push_back(r->objectId());
        bt->setRecordIds(ids);
        rid = r->objectId();
      }
      block = Get<AcDbBlockTableRecord>(rid);
      if (handle) newStub(handle);  // reserved: BLOCK and ENDBLK are not objects here
      block->setOrigin(origin);
      block->setBlockBeginEndHandles(AcDbHandle(handle), block->blockEndHandle());
      for (const auto& it : items)
        if (it.code == 1) block->setPathName(it.str.c_str());
      std::string u = dbi::Upper(name);
      if (u == "*MODEL_SPACE" || u == "$MODEL_SPACE") m_modelSpace = rid;
      if (u == "*PAPER_SPACE" || u == "$PAPER_SPACE") m_paperSpace = rid;
      continue;
    }
    if (type == "ENDBLK") {
      finishSub(AcDbObjectId::kNull);
      if (handle) newStub(handle);
      if (block) block->setBlockBeginEndHandles(block->blockBeginHandle(), AcDbHandle(handle));
      block = nullptr;
      continue;
    }
    if (section == "BLOCKS" || section == "ENTITIES") {
      int flags = 0;
      for (const auto& it : items)
        if (it.code == 70) {
          flags = int(it.integer);
          break;
        }
      std::string u = dbi::Upper(type);
      AcDbObject* obj = dbi::CreateByDxfName(u, flags);
      AcDbEntity* ent = AcDbEntity::cast(obj);
      if (!ent) {
        delete obj;
        auto* px = new AcDbProxyEntity;
        px->typeName = type;
        ent = px;
      }
      rd.place(ent, handle);
      ent->setExtensionDictionaryId(xdict);
      AcDbDxfFiler f(this);
      f.items() = items;
      ent->dxfInFields(&f);
      ent->setXDataItems(xdata);
      // Sub-entities.
      if (u == "VERTEX" || u == "ATTRIB" || u == "SEQEND") {
        AcDbObjectId parent = polyline ? polyline->objectId() : insert ? insert->objectId() : AcDbObjectId::kNull;
        if (parent.isNull() || (u == "VERTEX" && !polyline) || (u == "ATTRIB" && !insert)) {
          // A stray sub-entity: dropped.
          AcDbStub* s = ent->objectId();
          s->obj = nullptr;
          delete ent;
          if (u == "SEQEND") finishSub(AcDbObjectId::kNull);
          continue;
        }
        ent->setOwnerId(parent);
        if (u == "SEQEND") finishSub(ent->objectId());
        else subIds.push_back(ent->objectId());
        continue;
      }
      if (u == "VERTEX") continue;
      finishSub(AcDbObjectId::kNull);
      AcDbBlockTableRecord* space = ownerSpace(items);
      if (space) {
        ent->setOwnerId(space->objectId());
        space->entityIdsForUpdate().push_back(ent->objectId());
      }
      if (auto* pl = AcDbVertexOwnerPolyline::cast(ent)) polyline = pl;
      if (auto* br = AcDbBlockReference::cast(ent)) {
        bool hasAtts = false;
        for (const auto& it : items)
          if (it.code == 66 && it.integer) hasAtts = true;
        if (hasAtts) insert = br;
      }
      continue;
    }
    if (section == "OBJECTS") {
      AcDbObject* obj = dbi::CreateByDxfName(type);
      if (!obj || AcDbEntity::cast(obj)) {
        delete obj;
        auto* px = new AcDbProxyObject;
        px->typeName = type;
        obj = px;
      }
      rd.place(obj, handle);
      obj->setOwnerId(owner);
      obj->setExtensionDictionaryId(xdict);
      AcDbDxfFiler f(this);
      f.items() = items;
      obj->dxfInFields(&f);
      obj->setXDataItems(xdata);
      if (m_nod.isNull() && AcDbDictionary::cast(obj) && owner.isNull()) m_nod = obj->objectId();
      continue;
    }
  }

  // Owners of objects read before their owners were known (entities' 330 groups
  // are set from their place; other objects keep the owner the file gives).
  // Missing pieces of a complete drawing are made.
  {
    ensureAll();
    if (m_nod.isNull()) {
      auto* nod = new AcDbDictionary;
      rd.place(nod, 0);
      m_nod = nod->objectId();
    }
    auto* nod = Get<AcDbDictionary>(m_nod);
    if (!nod->has("ACAD_GROUP")) {
      nod->openAs(AcDb::kForWrite);
      AcDbObjectId gid;
      auto* g = new AcDbDictionary;
      nod->setAt("ACAD_GROUP", g, gid);
      g->close();
      nod->close();
    }
    // Applications used by extended data are registered.
    for (AcDbStub* s : std::vector<AcDbStub*>(m_stubs))
      if (s->obj)
        for (const auto& it : s->obj->xDataItems())
          if (it.code == 1001 && dbi::FindRecord(m_tables[6], it.str).isNull()) {
            auto* app = new AcDbRegAppTableRecord;
            ensureRecord(6, it.str.c_str(), app);
          }
    // Dictionary entries and group members that point to nothing are dropped.
    for (AcDbStub* s : m_stubs) {
      if (auto* d = AcDbDictionary::cast(s->obj)) {
        std::vector<AcDbDictionary::Entry> keep;
        for (const auto& e : d->entries())
          if (e.id.isValid()) keep.push_back(e);
        d->setEntries(keep);
      }
    }
  }
  // What was read can be written: a value made on the way in (a width from
  // an aspect, a hatch edge's vertices, a dimension's drawing) that the
  // writer could not write refuses the file, naming its object's line.
  rd.at(0);
  {
    Writer w(this);
    long line = 0;
    for (AcDbStub* s : std::vector<AcDbStub*>(m_stubs)) {
      if (!s->obj || s->erased) continue;
      WriteToCheck(w, this, s->obj);
      if (!w.fault().empty()) {
        line = rd.lineOf(s);
        break;
      }
    }
    if (!w.fault().empty()) {
      m_dxfError = "line " + std::to_string(line) + ": " + w.fault();
      clearContent();
      buildDefaults();
      return Acad::eDxfReadAborted;
    }
  }
  // Current settings from the header.
  auto hv = [&](const char* name, int code) -> const AcDbDxfItem* {
    auto it = header.find(name);
    if (it == header.end()) return nullptr;
    for (const auto& v : it->second)
      if (v.code == code) return &v;
    return nullptr;
  };
  m_header.clayer = dbi::FindRecord(m_tables[1], "0");
  m_header.celtype = dbi::FindRecord(m_tables[3], "ByLayer");
  m_header.textstyle = dbi::FindRecord(m_tables[2], "Standard");
  m_header.dimstyle = dbi::FindRecord(m_tables[7], "Standard");
  if (auto* v = hv("$CLAYER", 8)) {
    AcDbObjectId id = dbi::FindRecord(m_tables[1], v->str);
    if (!id.isNull()) m_header.clayer = id;
  }
  if (auto* v = hv("$CELTYPE", 6)) {
    AcDbObjectId id = dbi::FindRecord(m_tables[3], v->str);
    if (!id.isNull()) m_header.celtype = id;
  }
  if (auto* v = hv("$TEXTSTYLE", 7)) {
    AcDbObjectId id = dbi::FindRecord(m_tables[2], v->str);
    if (!id.isNull()) m_header.textstyle = id;
  }
  // Values outside what the host's variables take (as SETVAR refuses them)
  // leave the drawing's own: colour 0..256, scales and text size above 0,
  // units 0..20. The values are whole numbers and finite reals (checked above).
  if (auto* v = hv("$CECOLOR", 62)) {
    const int c = std::atoi(v->str.c_str());
    if (c >= 0 && c <= 256) m_header.cecolor.setColorIndex(Adesk::UInt16(c));
  }
  if (auto* v = hv("$LTSCALE", 40))
    if (v->real > 0) m_header.ltscale = v->real;
  if (auto* v = hv("$CELTSCALE", 40))
    if (v->real > 0) m_header.celtscale = v->real;
  if (auto* v = hv("$TEXTSIZE", 40))
    if (v->real > 0) m_header.textsize = v->real;
  if (auto* v = hv("$ELEVATION", 38)) m_header.elevation = v->real;
  if (auto* v = hv("$ELEVATION", 40)) m_header.elevation = v->real;
  if (auto* v = hv("$THICKNESS", 39)) m_header.thickness = v->real;
  if (auto* v = hv("$INSUNITS", 70)) {
    const int u = std::atoi(v->str.c_str());
    if (u >= 0 && u <= 20) m_header.insunits = Adesk::Int16(u);
  }
  if (auto* v = hv("$PDMODE", 70)) m_header.pdmode = Adesk::Int16(std::atoi(v->str.c_str()));
  if (auto* v = hv("$PDSIZE", 40)) m_header.pdsize = v->real;
  // The seed is kept when it leaves room for new handles; otherwise the next
  // handle stays the one after every handle in use.
  if (auto* v = hv("$HANDSEED", 5)) {
    std::uint64_t seed = 0;
    if (ParseHandle(v->str, seed) && seed > m_nextHandle) m_nextHandle = seed;
  }
  m_filename = fileName;
  return Acad::eOk;
}
