// Selection sets, single picks, erasing and highlighting.
#include <cctype>
#include <cstring>

#include "razod60.h"

namespace {

// ToName and ToId convert between database ids and the host's entity names; both report false for
// a null id, so callers can skip such entries.
bool ToName(const AcDbObjectId& id, ads_name ent) {
  return !id.isNull() && acdbGetAdsName(ent, id) == Acad::eOk;
}

bool ToId(const ads_name ent, AcDbObjectId& id) {
  return acdbGetObjectId(id, ent) == Acad::eOk && !id.isNull();
}

// Wildcard match of one pattern: '*' any run, '?' one character, no case.
bool Match1(const char* p, const char* s) {
  // An exhausted pattern matches just exhausted text, so the whole text must fit: LINE does not
  // match MLINE.
  if (!*p) return !*s;
  if (*p == '*') {
    // Tries the rest of the pattern at each position, the end included, so '*' may stand for
    // nothing. "*POLYLINE" on LWPOLYLINE succeeds at the third try, after skipping L and W.
    for (const char* t = s;; ++t) {
      if (Match1(p + 1, t)) return true;
      if (!*t) return false;
    }
  }
  if (!*s) return false;
  // toupper is undefined for negative values, which a plain char can hold for non-ASCII bytes,
  // hence the casts.
  if (*p != '?' && std::toupper((unsigned char)*p) != std::toupper((unsigned char)*s))
    return false;
  return Match1(p + 1, s + 1);
}

// Comma list of patterns; an empty list matches everything.
bool WcMatch(const char* text, const CString& patterns) {
  if (patterns.IsEmpty()) return true;
  std::string all = (LPCTSTR)patterns;
  size_t pos = 0;
  // With "LINE,ARC" the pieces start at 0 and 5, and then pos becomes 9, past the size of 8, which
  // ends the loop. Empty pieces are ignored, so a trailing comma does no harm.
  while (pos <= all.size()) {
    size_t comma = all.find(',', pos);
    if (comma == std::string::npos) comma = all.size();
    std::string one = all.substr(pos, comma - pos);
    if (!one.empty() && Match1(one.c_str(), text)) return true;
    pos = comma + 1;
  }
  return false;
}

bool HasApp(const AcDbObjectId& id, const CString& app) {
  // No application name means no condition on extended data.
  if (app.IsEmpty()) return true;
  AcDbObject* obj = nullptr;
  if (acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk || !obj) return false;
  resbuf* rb = obj->xData(app);
  // The chain returned by xData is a separate copy, so the object can be closed before the chain
  // is released.
  obj->close();
  bool has = rb != nullptr;
  acutRelRb(rb);
  return has;
}

}  // namespace

// ---- ArxDbgSelSet ----

ArxDbgSelSet::ArxDbgSelSet() : m_allocated(false), m_status(kNone) { m_ss[0] = m_ss[1] = 0; }

ArxDbgSelSet::~ArxDbgSelSet() { clear(); }

// Frees the host's set if this object holds one. The select methods call it first, because each
// then overwrites m_ss and an earlier set would be lost.
void ArxDbgSelSet::clear() {
  if (m_allocated) acedSSFree(m_ss);
  m_allocated = false;
  m_ss[0] = m_ss[1] = 0;
}

// Turns the host's result code into a status. A normal result takes ownership of the set even when
// it is empty, so that clear frees it; an empty one still reports kNone.
ArxDbgSelSet::SelSetStatus ArxDbgSelSet::handleResult(int rc) {
  if (rc == RTNORM) {
    m_allocated = true;
    long n = 0;
    acedSSLength(m_ss, &n);
    m_status = n > 0 ? kSelected : kNone;
  } else if (rc == RTCAN) {
    m_status = kCanceled;
  } else if (rc == RTREJ) {
    m_status = kRejected;
  } else {
    m_status = kNone;
  }
  return m_status;
}

ArxDbgSelSet::SelSetStatus ArxDbgSelSet::userSelect(const resbuf* filter) {
  clear();
  return handleResult(acedSSGet(nullptr, nullptr, nullptr, filter, m_ss));
}

ArxDbgSelSet::SelSetStatus ArxDbgSelSet::userSelect(const char* prompt, const char* removePrompt,
                                                    const resbuf* filter) {
  clear();
  if (!prompt || !*prompt) return handleResult(acedSSGet(nullptr, nullptr, nullptr, filter, m_ss));
  // With ":$" the host takes two prompts, one for adding and one for removing. A missing second
  // prompt repeats the first.
  const char* prompts[2] = {prompt, removePrompt && *removePrompt ? removePrompt : prompt};
  return handleResult(acedSSGet(":$", prompts, nullptr, filter, m_ss));
}

ArxDbgSelSet::SelSetStatus ArxDbgSelSet::allSelect(const resbuf* filter) {
  // "X" searches the whole drawing without asking the user.
  clear();
  return handleResult(acedSSGet("X", nullptr, nullptr, filter, m_ss));
}

ArxDbgSelSet::SelSetStatus ArxDbgSelSet::crossingSelect(const AcGePoint3d& pt1,
                                                        const AcGePoint3d& pt2,
                                                        const resbuf* filter) {
  clear();
  ads_point a = {pt1.x, pt1.y, pt1.z}, b = {pt2.x, pt2.y, pt2.z};
  // A crossing box also takes entities that are partly inside, whereas windowSelect takes just
  // those wholly inside.
  return handleResult(acedSSGet("C", a, b, filter, m_ss));
}

ArxDbgSelSet::SelSetStatus ArxDbgSelSet::windowSelect(const AcGePoint3d& pt1,
                                                      const AcGePoint3d& pt2,
                                                      const resbuf* filter) {
  clear();
  ads_point a = {pt1.x, pt1.y, pt1.z}, b = {pt2.x, pt2.y, pt2.z};
  return handleResult(acedSSGet("W", a, b, filter, m_ss));
}

long ArxDbgSelSet::length() const {
  // Without a set there is no valid name to pass to the host, so the answer is 0 straight away.
  if (!m_allocated) return 0;
  long n = 0;
  if (acedSSLength(m_ss, &n) != RTNORM) return 0;
  return n;
}

void ArxDbgSelSet::asArray(AcDbObjectIdArray& ids) const {
  ids.setLogicalLength(0);
  long n = length();
  for (long i = 0; i < n; ++i) {
    ads_name ent;
    AcDbObjectId id;
    // Names without a valid id are dropped, so the array can be shorter than length().
    if (acedSSName(m_ss, i, ent) == RTNORM && ToId(ent, id)) ids.append(id);
  }
}

// Lends the set's name without giving up ownership: the caller must not free it, and it goes stale
// at the next clear or selection.
void ArxDbgSelSet::asAdsName(ads_name ss) const {
  ss[0] = m_ss[0];
  ss[1] = m_ss[1];
}

bool ArxDbgSelSet::member(const AcDbObjectId& id) const {
  ads_name ent;
  return m_allocated && ToName(id, ent) && acedSSMemb(ent, m_ss) == RTNORM;
}

void ArxDbgSelSet::add(const ads_name ent) {
  if (!m_allocated) {
    // The first entity creates a set, which this object then owns; later ones join it. A null
    // second argument is what asks for a new set.
    if (acedSSAdd(ent, nullptr, m_ss) == RTNORM) m_allocated = true;
  } else {
    acedSSAdd(ent, m_ss, m_ss);
  }
  if (length() > 0) m_status = kSelected;
}

void ArxDbgSelSet::add(const AcDbObjectId& id) {
  ads_name ent;
  if (ToName(id, ent)) add(ent);
}

void ArxDbgSelSet::add(const AcDbObjectIdArray& ids) {
  for (int i = 0; i < ids.length(); ++i) add(ids[i]);
}

void ArxDbgSelSet::remove(const AcDbObjectId& id) {
  ads_name ent;
  if (m_allocated && ToName(id, ent)) acedSSDel(ent, m_ss);
}

// Builds a set that the caller must free when the result is true. False means that no id could be
// used and ss is zero.
bool ObjIdArr2Ss(const AcDbObjectIdArray& ids, ads_name ss) {
  ss[0] = ss[1] = 0;
  bool any = false;
  for (int i = 0; i < ids.length(); ++i) {
    ads_name ent;
    if (!ToName(ids[i], ent)) continue;
    // The set is created by the first id that converts, which need not be the first in the array.
    if (!any) {
      if (acedSSAdd(ent, nullptr, ss) == RTNORM) any = true;
    } else {
      acedSSAdd(ent, ss, ss);
    }
  }
  return any;
}

// ---- Single pick ----

CKDEntsel::CKDEntsel() : m_strType("*"), m_strLayer("*") { m_ename[0] = m_ename[1] = 0; }

// Stores the conditions and runs the pick. They stay in the object, so the version without
// arguments can repeat it. Null types or layers accept anything, and a null app or keyword list
// switches that part off.
int CKDEntsel::KDEntsel(const char* prompt, const char* types, const char* layers,
                        const char* app, const char* keywords) {
  m_strPrompt = prompt ? prompt : "";
  m_strType = types ? types : "*";
  m_strLayer = layers ? layers : "*";
  m_strApp = app ? app : "";
  m_strKeyword = keywords ? keywords : "";
  return KDEntsel();
}

// Returns 1 for an accepted entity, 2 for a keyword, 0 when the user ends or cancels, and -1 when
// nothing suitable was hit. m_id is set just for 1. m_bCancelled separates a cancel from Enter,
// and m_bMissed an empty spot from a refused entity.
int CKDEntsel::KDEntsel() {
  m_id = AcDbObjectId::kNull;
  m_strKword.Empty();
  m_bCancelled = false;
  m_bMissed = false;
  // Applies to the next input request alone, so it must be repeated before every pick, with no
  // other request in between.
  if (!m_strKeyword.IsEmpty()) acedInitGet(0, m_strKeyword);
  ads_point pt = {0, 0, 0};
  int rc = acedEntSel(m_strPrompt, m_ename, pt);
  m_bCancelled = rc == RTCAN;
  if (rc == RTKWORD) {
    char kw[134] = {0};
    acedGetInput(kw);
    m_strKword = kw;
    return 2;
  }
  if (rc == RTERROR) {
    // The host answers an empty pick (Enter) with ERRNO 52, a missed one otherwise.
    if (GetSysVar("ERRNO") == 52) return 0;
    m_bMissed = true;
    return -1;
  }
  if (rc != RTNORM) return 0;
  // Kept before the filters run, so the point is also available for an entity that is refused.
  m_pt.set(pt[0], pt[1], pt[2]);
  AcDbObjectId id;
  if (!ToId(m_ename, id)) return -1;
  CString type, layer;
  // Group 0 is the entity type and group 8 its layer; both are needed for the filters below.
  if (!GetEntData(id, 0, type) || !GetEntData(id, 8, layer)) return -1;
  if (!WcMatch(type, m_strType) || !WcMatch(layer, m_strLayer) || !HasApp(id, m_strApp)) return -1;
  m_id = id;
  return 1;
}

bool SelectEntity(const char* prompt, AcDbObjectId& id) {
  ads_name ent;
  ads_point pt;
  if (acedEntSel(prompt, ent, pt) != RTNORM) return false;
  return ToId(ent, id);
}

// ---- Erasing, last entities, highlight ----

bool EraseSs(const AcDbObjectIdArray& ids) {
  bool all = true;
  for (int i = 0; i < ids.length(); ++i) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, ids[i], AcDb::kForWrite) != Acad::eOk || !ent) {
      all = false;
      continue;
    }
    if (ent->erase() != Acad::eOk) all = false;
    ent->close();
  }
  return all;
}

// Erases the entities but leaves the set itself for the caller to free.
bool EraseSs(const ads_name ss) {
  long n = 0;
  if (acedSSLength(ss, &n) != RTNORM) return false;
  AcDbObjectIdArray ids;
  for (long i = 0; i < n; ++i) {
    ads_name ent;
    AcDbObjectId id;
    if (acedSSName(ss, i, ent) == RTNORM && ToId(ent, id)) ids.append(id);
  }
  return EraseSs(ids);
}

bool GetLastEnt(AcDbObjectId& id) {
  ads_name ent;
  if (acdbEntLast(ent) != RTNORM) return false;
  return ToId(ent, id);
}

// Collects what was added after last. Call GetLastEnt before drawing and pass its id here
// afterwards; a null id starts at the first entity. False means that nothing follows.
bool GetSsFromLastEnt(const AcDbObjectId& last, AcDbObjectIdArray& ids) {
  ids.setLogicalLength(0);
  ads_name cur;
  if (last.isNull()) {
    if (acdbEntNext(nullptr, cur) != RTNORM) return false;
  } else {
    ads_name start;
    if (!ToName(last, start) || acdbEntNext(start, cur) != RTNORM) return false;
  }
  for (;;) {
    AcDbObjectId id;
    if (ToId(cur, id)) ids.append(id);
    ads_name next;
    if (acdbEntNext(cur, next) != RTNORM) break;
    // An ads_name is an array and cannot be assigned, so its two parts are copied.
    cur[0] = next[0];
    cur[1] = next[1];
  }
  return ids.length() > 0;
}

namespace {
bool SetHighlight(const AcDbObjectId& id, bool on) {
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk || !ent) return false;
  Acad::ErrorStatus es = on ? ent->highlight() : ent->unhighlight();
  ent->close();
  return es == Acad::eOk;
}
}  // namespace

bool HighLight(const AcDbObjectId& id) { return SetHighlight(id, true); }
bool UnHighLight(const AcDbObjectId& id) { return SetHighlight(id, false); }

bool HighLight(const AcDbObjectIdArray& ids) {
  bool all = true;
  // The call stands before && so that it runs for every id; the other way round, the first failure
  // would stop the rest from being highlighted.
  for (int i = 0; i < ids.length(); ++i) all = SetHighlight(ids[i], true) && all;
  return all;
}

bool UnHighLight(const AcDbObjectIdArray& ids) {
  bool all = true;
  for (int i = 0; i < ids.length(); ++i) all = SetHighlight(ids[i], false) && all;
  return all;
}
