// System variables with the host's defaults. Drawing variables (CLAYER,
// CELTYPE, TEXTSTYLE, INSUNITS, ELEVATION, THICKNESS, TEXTSIZE, LTSCALE,
// CELTSCALE, PDMODE, PDSIZE, EXTMIN, EXTMAX) read and write the current
// database; USERI1..5, USERR1..5 and USERS1..5 are kept per document; the rest
// belong to the session.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Runtime.h"
#include "aced.h"
#include "dbmain.h"
#include "dbsymtb.h"

namespace kdhost {
namespace {

// The kind picks which field of a Var holds the value; Point2 and Point3 share pt, a Point2 being
// built with z = 0.
enum class Kind { Int, Real, Str, Point2, Point3 };

// A tagged value: only the field matching kind carries meaning, the others stay at their defaults.
// Code that reads a field must look at kind first, or accept the default it finds there.
struct Var {
  Kind kind = Kind::Int;
  long i = 0;
  double r = 0;
  std::string s;
  AcGePoint3d pt;
  // Assign refuses a write to a stored variable with this flag unless its caller passes internal =
  // true.
  bool readOnly = false;
};

// Set as the store below is destroyed at the process's end: windows destroyed
// after it (static ones) save and restore nothing.
bool g_varsGone = false;

struct VarState {
  std::map<std::string, Var> session;
  // Keyed by the document's address and not owning it. An entry has to go when its document
  // closes, or a later document at the same address would inherit its values.
  std::map<AcApDocument*, std::map<std::string, Var>> perDoc;
  ~VarState() { g_varsGone = true; }
};

// Built on first use, so code running during static initialization can already call it.
VarState& V() {
  static VarState s;
  return s;
}

Var I(long v, bool ro = false) { Var x; x.kind = Kind::Int; x.i = v; x.readOnly = ro; return x; }
Var R(double v, bool ro = false) { Var x; x.kind = Kind::Real; x.r = v; x.readOnly = ro; return x; }
Var S(const std::string& v, bool ro = false) { Var x; x.kind = Kind::Str; x.s = v; x.readOnly = ro; return x; }
Var P3(double a, double b, double c, bool ro = false) {
  Var x; x.kind = Kind::Point3; x.pt = AcGePoint3d(a, b, c); x.readOnly = ro; return x;
}
Var P2(double a, double b, bool ro = false) {
  Var x; x.kind = Kind::Point2; x.pt = AcGePoint3d(a, b, 0); x.readOnly = ro; return x;
}

std::map<std::string, Var> SessionDefaults() {
  return {
      {"ACADVER", S("15.0", true)}, {"ANGBASE", R(0)}, {"ANGDIR", I(0)},
      {"APERTURE", I(10)}, {"ATTDIA", I(0)}, {"ATTREQ", I(1)}, {"AUNITS", I(0)},
      {"AUPREC", I(0)}, {"BLIPMODE", I(0)}, {"CECOLOR", S("BYLAYER")},
      {"CMDACTIVE", I(0, true)}, {"CMDDIA", I(1)}, {"CMDECHO", I(1)},
      {"CMDNAMES", S("", true)}, {"CVPORT", I(2)}, {"DIMSCALE", R(1.0)},
      {"DWGCODEPAGE", S("ANSI_936", true)}, {"ERRNO", I(0)}, {"EXPERT", I(0)},
      {"FILEDIA", I(1)}, {"GRIDMODE", I(0)}, {"HIGHLIGHT", I(1)},
      {"LASTPOINT", P3(0, 0, 0)}, {"LUNITS", I(2)}, {"LUPREC", I(4)},
      {"MENUECHO", I(0)}, {"MIRRTEXT", I(0)}, {"NOMUTT", I(0)}, {"ORTHOMODE", I(0)},
      {"OSMODE", I(4133)}, {"PICKADD", I(1)}, {"PICKAUTO", I(1)}, {"PICKBOX", I(3)},
      {"PICKFIRST", I(1)}, {"PLINEWID", R(0)}, {"SCREENSIZE", P2(kScreenWidthPixels, kScreenHeightPixels, true)},
      {"SNAPMODE", I(0)}, {"TILEMODE", I(1)}, {"UCSFOLLOW", I(0)},
      {"UCSORG", P3(0, 0, 0, true)}, {"UCSXDIR", P3(1, 0, 0, true)}, {"UCSYDIR", P3(0, 1, 0, true)},
      {"UCSNAME", S("", true)}, {"UNDOCTL", I(5, true)}, {"VIEWDIR", P3(0, 0, 1, true)},
      {"WORLDUCS", I(1, true)}, {"DIMZIN", I(8)}, {"TEXTEVAL", I(0)}, {"OSNAPCOORD", I(2)},
  };
}

std::map<std::string, Var> DocDefaults() {
  std::map<std::string, Var> m;
  // Makes fifteen entries, USERI1, USERR1 and USERS1 through USERI5, USERR5 and USERS5.
  for (int k = 1; k <= 5; ++k) {
    m["USERI" + std::to_string(k)] = I(0);
    m["USERR" + std::to_string(k)] = R(0);
    m["USERS" + std::to_string(k)] = S("");
  }
  return m;
}

std::map<std::string, Var>& Session() {
  // An empty map means the defaults were not loaded yet, since the default set itself has entries.
  if (V().session.empty()) V().session = SessionDefaults();
  return V().session;
}

std::map<std::string, Var>* DocVars() {
  AcApDocument* doc = acDocManager->curDocument();
  if (!doc) return nullptr;
  auto it = V().perDoc.find(doc);
  // A document gets its variables the first time they are asked for. std::map keeps its elements
  // in place, so the returned pointer survives insertions for other documents and ends with this
  // document's entry.
  if (it == V().perDoc.end()) it = V().perDoc.emplace(doc, DocDefaults()).first;
  return &it->second;
}

// Answers an empty string for a null id or a record that cannot be opened. The name is copied
// before the close, so the result does not depend on the record staying open.
std::string RecordName(AcDbObjectId id) {
  AcDbSymbolTableRecord* rec = nullptr;
  if (id.isNull() || acdbOpenObject(rec, id, AcDb::kForRead) != Acad::eOk) return "";
  const char* n = nullptr;
  rec->getName(n);
  std::string name = n ? n : "";
  rec->close();
  return name;
}

// The status of getAt is not looked at: an id it did not fill in stays null, so an unknown name
// and a table that cannot be opened look the same to the caller, which tests isNull().
template <class Table>
AcDbObjectId FindRecord(AcDbDatabase* db, const std::string& name) {
  Table* t = nullptr;
  if (db->getSymbolTable(t, AcDb::kForRead) != Acad::eOk) return AcDbObjectId();
  AcDbObjectId id;
  t->getAt(name.c_str(), id);
  t->close();
  return id;
}

// Database-backed variables. Answers false when the name is not one of them.
bool GetDbVar(const std::string& name, Var& out) {
  AcDbDatabase* db = CurDb();
  if (!db) return false;
  if (name == "CLAYER") out = S(RecordName(db->clayer()));
  else if (name == "CELTYPE") out = S(RecordName(db->celtype()));
  else if (name == "TEXTSTYLE") out = S(RecordName(db->textstyle()));
  else if (name == "INSUNITS") out = I(db->insunits());
  else if (name == "ELEVATION") out = R(db->elevation());
  else if (name == "THICKNESS") out = R(db->thickness());
  else if (name == "TEXTSIZE") out = R(db->textsize());
  else if (name == "LTSCALE") out = R(db->ltscale());
  else if (name == "CELTSCALE") out = R(db->celtscale());
  else if (name == "PDMODE") out = I(db->pdmode());
  else if (name == "PDSIZE") out = R(db->pdsize());
  else if (name == "EXTMIN" || name == "EXTMAX") {
    // The extents are recomputed before they are read, so asking for EXTMIN or EXTMAX does work on
    // the drawing and is not a plain field read.
    db->updateExt();
    AcGePoint3d p = name == "EXTMIN" ? db->extmin() : db->extmax();
    out = P3(p.x, p.y, p.z, true);
  } else if (name == "VIEWCTR") {
    AcGePoint3d c = CurrentView().center;
    out = P3(c.x, c.y, c.z, true);
  } else if (name == "VIEWSIZE") {
    out = R(CurrentView().height, true);
  } else if (name == "DWGNAME" || name == "DWGPREFIX") {
    AcApDocument* doc = acDocManager->curDocument();
    std::string file = doc->fileName();
    // Splits at the last slash of either style. For "/a/b.dwg" p is 2, so DWGNAME is "b.dwg" and
    // DWGPREFIX is "/a/"; a document with no file name answers its title and an empty prefix.
    size_t p = file.find_last_of("/\\");
    if (name == "DWGNAME") out = S(file.empty() ? doc->docTitle() : file.substr(p == std::string::npos ? 0 : p + 1), true);
    else out = S(p == std::string::npos ? "" : file.substr(0, p + 1), true);
  } else {
    return false;
  }
  return true;
}

// RTNORM, RTERROR (unknown variable, bad value) or RTREJ (read-only, refused).
int SetDbVar(const std::string& name, const Var& v, bool& handled) {
  // Tells Assign whether the result is final. It starts true so that the early returns below count
  // as answers; only a missing database or a name not listed here sends Assign on to the stored
  // variables.
  handled = true;
  AcDbDatabase* db = CurDb();
  if (!db) {
    handled = false;
    return RTERROR;
  }
  // Takes an integer where a real is wanted, so LTSCALE set to 2 becomes 2.0; strings and points
  // are turned down.
  auto real = [&](double& r) {
    if (v.kind == Kind::Real) r = v.r;
    else if (v.kind == Kind::Int) r = double(v.i);
    else return false;
    return true;
  };
  double r = 0;
  if (name == "CLAYER" || name == "CELTYPE" || name == "TEXTSTYLE") {
    if (v.kind != Kind::Str) return RTERROR;
    AcDbObjectId id;
    if (name == "CLAYER") id = FindRecord<AcDbLayerTable>(db, v.s);
    else if (name == "CELTYPE") id = FindRecord<AcDbLinetypeTable>(db, v.s);
    else id = FindRecord<AcDbTextStyleTable>(db, v.s);
    // A name with no record is a bad value (RTERROR), while a record that exists but that the
    // database will not make current is a refusal (RTREJ).
    if (id.isNull()) return RTERROR;
    Acad::ErrorStatus es = name == "CLAYER" ? db->setClayer(id)
                           : name == "CELTYPE" ? db->setCeltype(id)
                                               : db->setTextstyle(id);
    return es == Acad::eOk ? RTNORM : RTREJ;
  }
  if (name == "INSUNITS" || name == "PDMODE") {
    if (v.kind != Kind::Int) return RTERROR;
    if (name == "INSUNITS") {
      if (v.i < 0 || v.i > 20) return RTREJ;
      db->setInsunits(static_cast<Adesk::Int16>(v.i));
    } else {
      db->setPdmode(static_cast<Adesk::Int16>(v.i));
    }
    return RTNORM;
  }
  if (name == "ELEVATION" || name == "THICKNESS" || name == "TEXTSIZE" || name == "LTSCALE" ||
      name == "CELTSCALE" || name == "PDSIZE") {
    if (!real(r)) return RTERROR;
    // Has to come before the sign tests: NaN compares false with everything, so r <= 0 alone would
    // let it through.
    if (!std::isfinite(r)) return RTREJ;  // a drawing holds no such value
    if (name == "ELEVATION") db->setElevation(r);
    else if (name == "THICKNESS") db->setThickness(r);
    else if (name == "TEXTSIZE") { if (r <= 0) return RTREJ; db->setTextsize(r); }
    else if (name == "LTSCALE") { if (r <= 0) return RTREJ; db->setLtscale(r); }
    else if (name == "CELTSCALE") { if (r <= 0) return RTREJ; db->setCeltscale(r); }
    else db->setPdsize(r);
    return RTNORM;
  }
  // GetDbVar computes these, so they have nothing to write to. The refusal holds for internal
  // callers too, because Assign returns before it looks at its internal flag.
  if (name == "EXTMIN" || name == "EXTMAX" || name == "VIEWCTR" || name == "VIEWSIZE" ||
      name == "DWGNAME" || name == "DWGPREFIX")
    return RTREJ;
  handled = false;
  return RTERROR;
}

// Returns a pointer into the live maps, so writing through it changes the variable. Session names
// are searched first and would hide a document variable of the same name.
Var* FindVar(const std::string& name) {
  auto& s = Session();
  auto it = s.find(name);
  if (it != s.end()) return &it->second;
  if (auto* d = DocVars()) {
    auto jt = d->find(name);
    if (jt != d->end()) return &jt->second;
  }
  return nullptr;
}

// Expects the name in upper case, as the keys are compared exactly; the public functions pass it
// through Upper(). Computed values come first, then the drawing's, then the stored ones, so the
// stored CMDACTIVE and CMDNAMES entries are not what a reader gets.
bool Lookup(const std::string& upper, Var& out) {
  // The commands running, read from the command scopes when asked.
  if (upper == "CMDACTIVE") {
    out = I(CommandDepth() > 0 ? 1 : 0, true);
    return true;
  }
  if (upper == "CMDNAMES") {
    out = S(CommandNamesText(), true);
    return true;
  }
  if (GetDbVar(upper, out)) return true;
  Var* v = FindVar(upper);
  if (!v) return false;
  out = *v;
  return true;
}

// The drawing's variables are tried first, then the stored ones. The stored variable's kind
// decides what is accepted, and internal lifts only the read-only flag, not the kind and range
// checks.
int Assign(const std::string& upper, const Var& value, bool internal) {
  bool handled = false;
  int st = SetDbVar(upper, value, handled);
  if (handled) return st;
  Var* v = FindVar(upper);
  if (!v) return RTERROR;
  if (v->readOnly && !internal) return RTREJ;
  // The change is made on a copy that keeps kind and readOnly and is stored after the switch, so a
  // refused value leaves the variable as it was.
  Var nv = *v;
  switch (v->kind) {
    case Kind::Int:
      // No conversion from real here: 1.0 given for ORTHOMODE is RTERROR, whereas an integer given
      // for a real variable is widened.
      if (value.kind != Kind::Int) return RTERROR;
      // The limits are inclusive: a PICKBOX of 50 is stored and 51 is RTREJ.
      if (upper == "PICKBOX" && (value.i < 0 || value.i > 50)) return RTREJ;
      if (upper == "APERTURE" && (value.i < 1 || value.i > 50)) return RTREJ;
      if (upper == "OSMODE" && (value.i < 0 || value.i > 16383)) return RTREJ;
      nv.i = value.i;
      break;
    case Kind::Real:
      if (value.kind == Kind::Real) nv.r = value.r;
      else if (value.kind == Kind::Int) nv.r = double(value.i);
      else return RTERROR;
      break;
    case Kind::Str:
      if (value.kind != Kind::Str) return RTERROR;
      nv.s = value.s;
      break;
    case Kind::Point2:
    case Kind::Point3:
      // Either point kind is accepted and the variable keeps its own: LASTPOINT set from a 2D
      // point stays a Point3, with z = 0 from acedSetVar.
      if (value.kind != Kind::Point2 && value.kind != Kind::Point3) return RTERROR;
      nv.pt = value.pt;
      break;
  }
  *v = nv;
  return RTNORM;
}

}  // namespace

// Document variables are only dropped here; DocVars makes them again with defaults at the next
// use.
void ResetSysVars() {
  V().session = SessionDefaults();
  V().perDoc.clear();
}

// On false, for an unknown name or a variable that is not a string, value is left untouched.
bool GetSysVarText(const std::string& name, std::string& value) {
  Var v;
  if (!Lookup(Upper(name), v) || v.kind != Kind::Str) return false;
  value = v.s;
  return true;
}

int GetSysVarInt(const std::string& name, int fallback) {
  Var v;
  if (!Lookup(Upper(name), v)) return fallback;
  // A long can be wider than int, so a value outside int's range gives the fallback instead of a
  // cut-off number.
  if (v.kind == Kind::Int && v.i >= INT_MIN && v.i <= INT_MAX) return static_cast<int>(v.i);
  // The cast truncates toward zero, so the open bounds reach almost one past each limit:
  // 2147483647.9 still gives 2147483647. NaN fails both comparisons and gives the fallback.
  if (v.kind == Kind::Real && v.r > INT_MIN - 1.0 && v.r < INT_MAX + 1.0) return static_cast<int>(v.r);
  return fallback;
}

double GetSysVarReal(const std::string& name, double fallback) {
  Var v;
  if (!Lookup(Upper(name), v)) return fallback;
  return v.kind == Kind::Real ? v.r : v.kind == Kind::Int ? double(v.i) : fallback;
}

// The kind is not checked: a variable that is no point answers its unused pt, the same default
// point as an unknown name.
AcGePoint3d GetSysVarPoint(const std::string& name) {
  Var v;
  if (!Lookup(Upper(name), v)) return AcGePoint3d();
  return v.pt;
}

// These setters may write read-only variables and drop Assign's status, so an unknown name or a
// wrong kind changes nothing and is not reported.
void SetSysVarInt(const std::string& name, int value) { Assign(Upper(name), I(value), true); }
void SetSysVarText(const std::string& name, const std::string& value) { Assign(Upper(name), S(value), true); }
void SetSysVarPoint(const std::string& name, const AcGePoint3d& pt) {
  Assign(Upper(name), P3(pt.x, pt.y, pt.z), true);
}

void SysVarsDocumentClosed(AcApDocument* doc) { V().perDoc.erase(doc); }

// Every variable as the scope began: the current drawing's header, the
// document's own and the session's, copied whole (no list of names).
class SavedVars {
 public:
  // Raw pointers, not owned: RestoreVars uses them to check that the same document and drawing are
  // still there.
  AcApDocument* doc = nullptr;
  AcDbDatabase* db = nullptr;
  AcDbDatabase::HeaderVars header;
  std::map<std::string, Var> session, docVars;
  bool hasDocVars = false;
};

std::shared_ptr<SavedVars> SaveVars() {
  if (g_varsGone) return nullptr;
  auto saved = std::make_shared<SavedVars>();
  saved->session = Session();
  saved->doc = acDocManager != nullptr ? acDocManager->curDocument() : nullptr;
  saved->db = saved->doc != nullptr ? saved->doc->database() : nullptr;
  if (saved->db) saved->header = saved->db->headerVars();
  if (saved->doc) {
    auto it = V().perDoc.find(saved->doc);
    // The entry is made now even if nobody asked for it yet. Without it, a USERI1 first set inside
    // the scope would have no earlier state to return to.
    if (it == V().perDoc.end()) it = V().perDoc.emplace(saved->doc, DocDefaults()).first;
    saved->docVars = it->second;
    saved->hasDocVars = true;
  }
  return saved;
}

// Works once per save: after the swaps, saved holds the values the scope left behind, and a second
// call would bring those back.
void RestoreVars(SavedVars& saved) noexcept {
  // Exchanged, not copied: nothing allocates. The drawing may have closed.
  if (g_varsGone) return;
  V().session.swap(saved.session);
  // The pointer is checked against the open documents before it is dereferenced. The session's
  // variables are already back by then, whatever became of the document.
  if (!saved.doc || !IsOpenDocument(saved.doc)) return;
  // The header goes back only into the database it came from, not into another one the document
  // holds by now.
  if (saved.db && saved.doc->database() == saved.db) saved.db->swapHeaderVars(saved.header);
  auto it = V().perDoc.find(saved.doc);
  if (saved.hasDocVars && it != V().perDoc.end()) it->second.swap(saved.docVars);
}

}  // namespace kdhost

using namespace kdhost;

int acedGetVar(const char* name, resbuf* result) {
  if (!name || !result) return RTERROR;
  Var v;
  if (!Lookup(Upper(name), v)) return RTERROR;
  // The caller's resbuf is filled as a list of one node, so whatever it linked to before is cut
  // off.
  result->rbnext = nullptr;
  switch (v.kind) {
    case Kind::Int:
      result->restype = RTSHORT;
      result->resval.rint = static_cast<short>(v.i);
      break;
    case Kind::Real:
      result->restype = RTREAL;
      result->resval.rreal = v.r;
      break;
    case Kind::Str:
      result->restype = RTSTR;
      // The string is a fresh allocation that passes to the caller, who has to release it.
      result->resval.rstring = acutNewString(v.s.c_str());
      break;
    case Kind::Point2:
    case Kind::Point3:
      result->restype = v.kind == Kind::Point2 ? RTPOINT : RT3DPOINT;
      result->resval.rpoint[0] = v.pt.x;
      result->resval.rpoint[1] = v.pt.y;
      result->resval.rpoint[2] = v.pt.z;
      break;
  }
  return RTNORM;
}

// The resbuf's type code becomes a Var kind, with both integer widths as Int and angles and
// orientations as Real. Writes go through as external, so read-only variables answer RTREJ.
int acedSetVar(const char* name, const resbuf* value) {
  if (!name || !value) return RTERROR;
  Var v;
  switch (value->restype) {
    case RTSHORT: v = I(value->resval.rint); break;
    case RTLONG: v = I(value->resval.rlong); break;
    case RTREAL:
    case RTANG:
    case RTORINT: v = R(value->resval.rreal); break;
    // A null string pointer is taken as an empty string, since std::string cannot be built from
    // null.
    case RTSTR: v = S(value->resval.rstring ? value->resval.rstring : ""); break;
    case RTPOINT:
    case RT3DPOINT:
      // The third coordinate is read only for RT3DPOINT; an RTPOINT gets z = 0.
      v = P3(value->resval.rpoint[0], value->resval.rpoint[1],
             value->restype == RT3DPOINT ? value->resval.rpoint[2] : 0.0);
      v.kind = value->restype == RTPOINT ? Kind::Point2 : Kind::Point3;
      break;
    default: return RTERROR;
  }
  return Assign(Upper(name), v, false);
}

// Only the origin and the X and Y directions are stored; Z is rebuilt as their cross product, so
// (1,0,0) and (0,1,0) give (0,0,1).
Acad::ErrorStatus acedGetCurrentUCS(AcGeMatrix3d& mat) {
  const AcGePoint3d o = GetSysVarPoint("UCSORG"), x = GetSysVarPoint("UCSXDIR"),
                    y = GetSysVarPoint("UCSYDIR");
  const AcGeVector3d xd = x.asVector(), yd = y.asVector();
  mat.setCoordSystem(o, xd, yd, xd.crossProduct(yd));
  return Acad::eOk;
}

Acad::ErrorStatus acedSetCurrentUCS(const AcGeMatrix3d& mat) {
  AcGePoint3d o;
  AcGeVector3d x, y, z;
  mat.getCoordSystem(o, x, y, z);
  // Checked before the first write, so a matrix with a zero or skewed axis leaves the current UCS
  // whole.
  if (x.isZeroLength() || y.isZeroLength() || !x.isPerpendicularTo(y)) return Acad::eInvalidInput;
  // Lengths are removed before storing and comparing: an X axis of (2,0,0) is kept as (1,0,0) and
  // can still count as the world's.
  x.normalize();
  y.normalize();
  // The three variables are read-only to acedSetVar; these setters write them as internal. They go
  // together, as acedGetCurrentUCS builds its matrix from all three.
  SetSysVarPoint("UCSORG", o);
  SetSysVarPoint("UCSXDIR", AcGePoint3d::kOrigin + x);
  SetSysVarPoint("UCSYDIR", AcGePoint3d::kOrigin + y);
  const bool world = o.isEqualTo(AcGePoint3d::kOrigin) && x.isEqualTo(AcGeVector3d::kXAxis) &&
                     y.isEqualTo(AcGeVector3d::kYAxis);
  SetSysVarInt("WORLDUCS", world ? 1 : 0);
  if (!world) SetSysVarText("UCSNAME", "");
  return Acad::eOk;
}
