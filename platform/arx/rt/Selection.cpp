// Selection sets: picks within the pick box, windows, whole-drawing
// selections, the filter grammar (types, layers and other groups with
// wildcards and comma lists, -4 logic and relational operators, -3
// applications), and the acedSS* functions.
//
// Windows work in the plan: "W" takes entities whose extents lie inside; "C"
// also curves that cross the window's sides and other entities whose extents
// meet it.
#include <unordered_set>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "Runtime.h"
#include "dbcurve.h"
#include "dbents.h"
#include "dbhatch.h"
#include "dbmtext.h"
#include "dbmain.h"
#include "dbsymtb.h"
#include "gemat3d.h"

namespace kdhost {
namespace {

// Module-wide selection state, reached through Sel(). A set is a number in sets, and members
// mirrors its ids as a hash set so that acedSSAdd can refuse a duplicate without scanning the
// vector. Whoever changes one map must change the other. previous and pickfirst are id lists of
// their own, not names of sets, so freeing a set leaves them intact.
struct SelState {
  std::map<std::int64_t, std::vector<AcDbObjectId>> sets;
  std::map<std::int64_t, std::unordered_set<Adesk::IntDbId>> members;  // of each set
  std::int64_t next = 1;
  std::vector<AcDbObjectId> previous;
  std::vector<AcDbObjectId> pickfirst;
};

// Function-local static: the state is built on first use, so it does not depend on the
// initialisation order of other files' globals.
SelState& Sel() {
  static SelState s;
  return s;
}

// ---- wildcards (the host's wcmatch) ----
bool MatchOne(const std::string& s, size_t si, const std::string& p, size_t pi) {
  // Walks pattern and text together. Only '*' recurses; the other pattern elements use up exactly
  // one character of the text.
  while (pi < p.size()) {
    char c = p[pi];
    if (c == '*') {
      // Tries each possible rest of the text, including the empty one at k == s.size(), so "AB*"
      // also matches "AB". This branch must stay ahead of the end-of-text test below.
      for (size_t k = si; k <= s.size(); ++k)
        if (MatchOne(s, k, p, pi + 1)) return true;
      return false;
    }
    if (si >= s.size()) return false;
    char ch = s[si];
    // A backquote makes the next pattern character literal: "`*" matches only "*". A backquote at
    // the very end of the pattern has nothing to escape and is compared as itself.
    if (c == '`' && pi + 1 < p.size()) {
      if (ch != p[pi + 1]) return false;
      pi += 2;
      ++si;
      continue;
    }
    // The empty branch accepts whatever character is there and falls through to the two increments
    // at the bottom of the loop.
    if (c == '?') {
    } else if (c == '#') {
      if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
    } else if (c == '@') {
      if (!std::isalpha(static_cast<unsigned char>(ch))) return false;
    } else if (c == '.') {
      if (std::isalnum(static_cast<unsigned char>(ch))) return false;
    } else if (c == '[') {
      // A bracket without its closing partner fails the whole match. On success pi jumps behind
      // the bracket, which is why this branch steps on its own and continues.
      size_t end = p.find(']', pi + 1);
      if (end == std::string::npos) return false;
      std::string set = p.substr(pi + 1, end - pi - 1);
      bool neg = !set.empty() && set[0] == '~';
      if (neg) set = set.substr(1);
      bool in = false;
      for (size_t k = 0; k < set.size(); ++k) {
        // A range needs a character on both sides of the dash: in "A-C" k is 0 and 0 + 2 < 3
        // holds, while in "A-" the dash is an ordinary member. k += 2 together with the loop's own
        // step moves past all three characters.
        if (k + 2 < set.size() && set[k + 1] == '-') {
          if (ch >= set[k] && ch <= set[k + 2]) in = true;
          k += 2;
        } else if (set[k] == ch) {
          in = true;
        }
      }
      // One test for both forms: fails when a plain set lacks the character (false, false) and
      // when a negated set has it (true, true).
      if (in == neg) return false;
      pi = end + 1;
      ++si;
      continue;
    } else if (c != ch) {
      return false;
    }
    ++pi;
    ++si;
  }
  return si == s.size();
}

}  // namespace

// Case is ignored by raising both sides to upper case. The comma parts are alternatives, and '~'
// turns round only the part it starts: "WALL*,~*TEMP" takes "WALL-TEMP" by its first part and
// "DOOR" by its second, but refuses "DOOR-TEMP".
bool WcMatch(const std::string& value, const std::string& pattern) {
  std::string s = Upper(value), p = Upper(pattern);
  // Split the pattern at commas that are not escaped.
  std::vector<std::string> parts;
  std::string cur;
  for (size_t i = 0; i < p.size(); ++i) {
    // The backquote is kept along with the character it escapes, because MatchOne has to see it
    // too: "A`,B" stays one part and matches the text "A,B".
    if (p[i] == '`' && i + 1 < p.size()) {
      cur += p[i];
      cur += p[++i];
    } else if (p[i] == ',') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += p[i];
    }
  }
  parts.push_back(cur);
  for (auto& part : parts) {
    bool neg = !part.empty() && part[0] == '~';
    std::string body = neg ? part.substr(1) : part;
    // With neg the part succeeds when the body does not match, so the comparison with neg serves
    // both cases.
    if (MatchOne(s, 0, body, 0) != neg) return true;
  }
  return false;
}

namespace {

// ---- filter evaluation ----
struct EntData {
  // The pointers lead into the list that MatchFilter gets from acdbEntGetX and are valid only
  // until it releases that list. The application names are copies.
  std::vector<const resbuf*> groups;
  std::vector<std::string> apps;
};

// Decides which member of the resval union may be read. TestGroup asks this first, then
// IsPointType, and reads what is left as a number, so a code missing here would have its string
// pointer read as something else.
bool IsStringCode(int code) {
  return (code >= 0 && code <= 9) || (code >= 100 && code <= 102) || code == 105 ||
         (code >= 300 && code <= 309) || (code >= 410 && code <= 419) || code == 999 ||
         (code >= 1000 && code <= 1009);
}

bool IsPointType(const resbuf* rb) {
  int c = rb->restype;
  return (c >= 10 && c <= 18) || (c >= 110 && c <= 112) || c == 210 || (c >= 1010 && c <= 1013) ||
         c == RTPOINT || c == RT3DPOINT;
}

// The union member has to agree with the storage type of the group code; types other than the
// three integer ones are read as a real.
double NumberOf(const resbuf* rb) {
  int t = acutGroupCodeType(rb->restype);
  if (t == RTSHORT) return rb->resval.rint;
  if (t == RTLONG) return rb->resval.rlong;
  if (t == RTINT64) return double(rb->resval.mnInt64);
  return rb->resval.rreal;
}

// Equality allows a difference below 1e-10, and "*" passes whatever the values are. The bit
// operators work on the values cut to integers: 6 & 3 leaves 2, so "&" passes, but "&=" fails
// because 2 is not 3; 7 "&=" 3 passes. An unknown operator fails.
bool Compare(const std::string& op, double a, double b) {
  if (op == "=" || op == "*") return std::fabs(a - b) < 1e-10 || op == "*";
  if (op == "!=" || op == "/=" || op == "<>") return std::fabs(a - b) >= 1e-10;
  if (op == "<") return a < b;
  if (op == "<=") return a <= b;
  if (op == ">") return a > b;
  if (op == ">=") return a >= b;
  if (op == "&") return (long(a) & long(b)) != 0;
  if (op == "&=") return (long(a) & long(b)) == long(b);
  return false;
}

// A group may occur several times in an entity, such as a polyline's vertices, and one occurrence
// that satisfies the test is enough. For "!=" this means that one differing occurrence passes. An
// empty op stands for equality.
bool TestGroup(const EntData& d, const resbuf* f, const std::string& op) {
  int code = f->restype == RTDXF0 ? 0 : f->restype;
  std::vector<const resbuf*> found;
  for (const resbuf* g : d.groups)
    if (g->restype == code) found.push_back(g);
  // Stands in for a group the entity list lacks. It must outlive the loop below, since found may
  // hold its address; zeroing it gives the members not set here a defined value.
  resbuf def;
  std::memset(&def, 0, sizeof def);
  if (found.empty()) {
    // Groups the host leaves out of the entity list still have values.
    def.restype = static_cast<short>(code);
    // A filter on 62 with the value 256 therefore finds entities whose list has no group 62. For
    // absent groups without a default here, only the not-equal operators pass.
    if (code == 62) def.resval.rint = 256;
    else if (code == 67 || code == 60) def.resval.rint = 0;
    else if (code == 6) def.resval.rstring = const_cast<char*>("BYLAYER");
    else if (code == 39 || code == 38) def.resval.rreal = 0;
    else return op == "!=" || op == "/=" || op == "<>";
    found.push_back(&def);
  }
  for (const resbuf* g : found) {
    if (IsStringCode(code)) {
      std::string v = g->resval.rstring ? g->resval.rstring : "";
      std::string pat = f->resval.rstring ? f->resval.rstring : "";
      bool m = WcMatch(v, pat);
      // Strings know just match and no match: operators other than the not-equal ones act like a
      // plain wildcard test.
      if (op == "!=" || op == "/=" || op == "<>") m = !m;
      if (m) return true;
    } else if (IsPointType(f)) {
      // The operator must hold for each of the three coordinates: (5,5,0) passes ">=" against
      // (1,2,0), but not ">" because the z values are equal.
      bool all = true;
      for (int i = 0; i < 3; ++i)
        if (!Compare(op.empty() ? "=" : op, g->resval.rpoint[i], f->resval.rpoint[i])) all = false;
      if (all) return true;
    } else {
      if (Compare(op.empty() ? "=" : op, NumberOf(g), NumberOf(f))) return true;
    }
  }
  return false;
}

bool EvalSeq(const EntData& d, const resbuf*& f, const char* end);

// One test (a group, a -3 section or a -4 block); f moves past it.
bool EvalOne(const EntData& d, const resbuf*& f) {
  if (f->restype == -4 && f->resval.rstring) {
    std::string op = Upper(f->resval.rstring);
    f = f->rbnext;
    // The opening marker has been passed already; EvalSeq consumes up to and including "AND>".
    if (op == "<AND") return EvalSeq(d, f, "AND>");
    if (op == "<OR" || op == "<XOR" || op == "<NOT") {
      // Builds the closing marker from the opening one: "<OR" gives "OR" and then "OR>". Nested
      // blocks are consumed whole by the recursive call, so an inner "OR>" cannot end an outer
      // block.
      std::string close = op.substr(1) + ">";
      int trues = 0, count = 0;
      while (f && !(f->restype == -4 && f->resval.rstring && Upper(f->resval.rstring) == close)) {
        // Evaluation goes on after the result is known, because f has to reach the closing marker.
        // When the list ends first, the block counts as closed there.
        if (EvalOne(d, f)) ++trues;
        ++count;
      }
      if (f) f = f->rbnext;
      if (op == "<OR") return trues > 0;
      if (op == "<XOR") return trues == 1;
      return trues == 0;   // NOT
    }
    // Relational operator for the next group.
    if (!f) return false;
    // The operator applies to the one group that follows it, and f passes both, so the next group
    // is again tested for equality.
    const resbuf* g = f;
    f = f->rbnext;
    return TestGroup(d, g, op);
  }
  if (f->restype == -3) {
    f = f->rbnext;
    // Each 1001 entry is a wildcard pattern that at least one of the entity's applications must
    // match. The first item of another kind ends the section and is left for the caller; a section
    // naming no application passes.
    bool all = true;
    while (f && f->restype == 1001) {
      std::string pat = f->resval.rstring ? f->resval.rstring : "";
      bool has = false;
      for (auto& a : d.apps)
        if (WcMatch(a, pat)) has = true;
      if (!has) all = false;
      f = f->rbnext;
    }
    return all;
  }
  const resbuf* g = f;
  f = f->rbnext;
  return TestGroup(d, g, "");
}

bool EvalSeq(const EntData& d, const resbuf*& f, const char* end) {
  // There is no early return on a failed test: f is shared with the caller and has to end up
  // behind the whole sequence. An empty sequence passes. With end null, as from MatchFilter, it
  // runs to the end of the list.
  bool all = true;
  while (f) {
    if (end && f->restype == -4 && f->resval.rstring && Upper(f->resval.rstring) == end) {
      f = f->rbnext;
      break;
    }
    if (!EvalOne(d, f)) all = false;
  }
  return all;
}

bool LayerVisible(AcDbEntity* ent) {
  AcDbLayerTableRecord* layer = nullptr;
  // An entity whose layer cannot be opened counts as visible, so it stays selectable.
  if (acdbOpenObject(layer, ent->layerId(), AcDb::kForRead) != Acad::eOk) return true;
  bool visible = !layer->isOff() && !layer->isFrozen();
  layer->close();
  return visible;
}

// Fails for an entity without valid extents. The window and polygon selections then leave it out,
// while PickEntities goes on to the exact test.
bool PlanExtents(AcDbEntity* ent, AcGePoint3d& mn, AcGePoint3d& mx) {
  AcDbExtents ext;
  if (ent->getGeomExtents(ext) != Acad::eOk || !ext.isValid()) return false;
  mn = ext.minPoint();
  mx = ext.maxPoint();
  return true;
}

// Collects ids only, so callers open the entities one by one after the block record is closed. The
// ids keep the record's order, on which PickEntities relies to find the topmost entity; erased
// ones are dropped.
std::vector<AcDbObjectId> SpaceEntities(bool withPaper) {
  std::vector<AcDbObjectId> ids;
  AcDbDatabase* db = CurDb();
  if (!db) return ids;
  std::vector<AcDbObjectId> spaces{db->modelSpaceId()};
  if (withPaper) spaces.push_back(db->paperSpaceId());
  for (AcDbObjectId sp : spaces) {
    AcDbBlockTableRecord* btr = nullptr;
    if (sp.isNull() || acdbOpenObject(btr, sp, AcDb::kForRead) != Acad::eOk) continue;
    try {
      for (AcDbObjectId id : btr->entityIds())
        if (!id.isErased()) ids.push_back(id);
    } catch (...) {
      btr->close();   // out of memory: the space is not left open
      throw;
    }
    btr->close();
  }
  return ids;
}

// The order of the ids that stay is kept; a null filter keeps them all.
void Filtered(std::vector<AcDbObjectId>& ids, const resbuf* filter) {
  if (!filter) return;
  ids.erase(std::remove_if(ids.begin(), ids.end(),
                           [&](const AcDbObjectId& id) { return !MatchFilter(id, filter); }),
            ids.end());
}

// A rectangle of the plan, sides along the axes.
struct PlanBox {
  // Holds includes the sides and expects x0 <= x1 and y0 <= y1, so a builder of a box has to sort
  // its corners first.
  double x0, y0, x1, y1;
  bool Holds(const AcGePoint3d& p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

// True when the curve crosses a side of the box (in the plan).
bool CurveCrossesSides(const AcDbEntity* curve, const PlanBox& b) {
  // The box becomes a closed polyline in memory, which leaves lines, arcs and other curves to
  // intersectWith. A curve wholly inside the box touches no side and gives false, so callers test
  // for that separately.
  AcDbPolyline frame;
  frame.addVertexAt(0, AcGePoint2d(b.x0, b.y0));
  frame.addVertexAt(1, AcGePoint2d(b.x1, b.y0));
  frame.addVertexAt(2, AcGePoint2d(b.x1, b.y1));
  frame.addVertexAt(3, AcGePoint2d(b.x0, b.y1));
  frame.setClosed(true);
  AcGePoint3dArray pts;
  return curve->intersectWith(&frame, AcDb::kOnBothOperands, pts) == Acad::eOk && pts.length() > 0;
}

// A curve meets a window it is not inside of when it crosses the window's
// sides; other entities meet it by their extents.
bool CurveMeetsWindow(const AcDbObjectId& id, double x0, double y0, double x1, double y1) {
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return false;
  // WindowSelect asks this only when the extents overlap the window without lying inside. For an
  // entity that is no curve the overlap is enough, hence the initial true. A line from (0,0) to
  // (10,10) has extents overlapping the window (6,0)-(9,2) but crosses no side, so it is refused.
  bool meets = true;
  try {
    if (AcDbCurve::cast(ent)) meets = CurveCrossesSides(ent, PlanBox{x0, y0, x1, y1});
  } catch (...) {
    // An exception must not leave the entity open, or later opens for write would be refused.
    ent->close();
    throw;
  }
  ent->close();
  return meets;
}

bool InPolygon(const AcGePoint3d& p, const std::vector<AcGePoint3d>& poly);

// A curve lies under the pick box when it starts inside it or crosses a side.
bool CurveUnder(const AcDbCurve* curve, const PlanBox& box) {
  AcGePoint3d start;
  // Catches a curve that lies wholly inside the box and so crosses no side. One that begins
  // outside must cross a side to get in, so the start point alone is enough.
  if (curve->getStartPoint(start) == Acad::eOk && box.Holds(start)) return true;
  return CurveCrossesSides(curve, box);
}

// A filled polygon (a text's box) lies under the pick box when the box's
// centre is inside it or its outline lies under the box.
bool FilledUnder(const AcGePoint3dArray& corners, const AcGePoint3d& centre, const PlanBox& box) {
  std::vector<AcGePoint3d> ring;
  for (int i = 0; i < corners.length(); ++i) ring.push_back(corners[i]);
  // A text without an outline is not under the box.
  if (ring.size() < 3) return false;
  // Covers a text larger than the pick box, where the box sits in the middle and touches no edge.
  // The outline test after it covers the box lying on an edge or around a tiny text.
  if (InPolygon(centre, ring)) return true;
  AcDbPolyline outline;
  for (size_t i = 0; i < ring.size(); ++i)
    outline.addVertexAt(unsigned(i), AcGePoint2d(ring[i].x, ring[i].y));
  outline.setClosed(true);
  return CurveUnder(&outline, box);
}

// The corners of a text's box in the order of its outline.
bool TextOutline(const AcDbEntity* ent, AcGePoint3dArray& ring) {
  AcGePoint3dArray c;   // top left, top right, bottom left, bottom right
  if (const AcDbText* t = AcDbText::cast(ent)) t->getBoundingPoints(c);
  else if (const AcDbMText* m = AcDbMText::cast(ent)) m->getBoundingPoints(c);
  else return false;
  ring.setLogicalLength(0);
  // True with an empty ring means "a text, but without a box". UnderPickBox then refuses it in
  // FilledUnder rather than falling back to its extents.
  if (c.length() != 4) return true;
  // The last two corners are swapped because the source order runs by rows; appended as they come,
  // the outline would cross itself.
  ring.append(c[0]);
  ring.append(c[1]);
  ring.append(c[3]);
  ring.append(c[2]);
  return true;
}

// Block nesting deeper than this is not followed (a block holding itself).
constexpr int kPickNesting = 32;

bool UnderPickBox(const AcDbEntity* ent, const AcGeMatrix3d& toWorld, bool placed, const AcGePoint3d& centre,
                  const PlanBox& box, int depth);

// A block reference lies under the pick box where one of its block's
// entities, placed by the reference, does, or one of its visible attributes.
bool ReferenceUnder(const AcDbBlockReference* ref, const AcGeMatrix3d& toWorld, bool placed,
                    const AcGePoint3d& centre, const PlanBox& box, int depth) {
  // Stops the recursion between this function and UnderPickBox, which pass depth + 1 at each
  // level.
  if (depth >= kPickNesting) return false;
  std::vector<AcDbObjectId> ids;
  {
    // The inner scope closes the block record before its entities are opened; only the copied ids
    // are needed afterwards.
    AcDbObjectPointer<AcDbBlockTableRecord> btr(ref->blockTableRecord(), AcDb::kForRead);
    if (btr.openStatus() == Acad::eOk) ids = btr->entityIds();
  }
  // The reference's own transform acts first and the enclosing placement second. With the factors
  // exchanged, nested references would be tested in the wrong place.
  const AcGeMatrix3d inner = toWorld * ref->blockTransform();
  for (const AcDbObjectId& id : ids) {
    if (id.isErased()) continue;
    AcDbEntityPointer e(id, AcDb::kForRead);
    // Attribute definitions in the block are passed over; the reference's own attributes are
    // tested in the loop below.
    if (e.openStatus() != Acad::eOk || AcDbAttributeDefinition::cast(e.object())) continue;
    if (UnderPickBox(e.object(), inner, true, centre, box, depth + 1)) return true;
  }
  const auto attributes = ref->liveAttributes();
  for (const AcDbObjectId& id : attributes) {
    AcDbObjectPointer<AcDbAttribute> a(id, AcDb::kForRead);
    // Attributes get toWorld, not inner: they already lie in the space that holds the reference,
    // so applying the block transform would place them twice.
    if (a.openStatus() == Acad::eOk && !a->isInvisible() &&
        UnderPickBox(a.object(), toWorld, placed, centre, box, depth + 1))
      return true;
  }
  // A reference that draws nothing (no block, or an empty one) is its
  // insertion point, as its extents are.
  if (ids.empty() && attributes.empty()) {
    AcGePoint3d at = ref->position();
    if (placed) at.transformBy(toWorld);
    return box.Holds(at);
  }
  return false;
}

// Whether the entity, placed in the world by toWorld when placed (a block's
// entity), lies under the pick box: by its own geometry in the plan.
bool UnderPickBox(const AcDbEntity* ent, const AcGeMatrix3d& toWorld, bool placed, const AcGePoint3d& centre,
                  const PlanBox& box, int depth) {
  // Must come before the copy is made: a reference is followed into its block with the matrix
  // passed on, rather than being transformed itself.
  if (const AcDbBlockReference* ref = AcDbBlockReference::cast(ent))
    return ReferenceUnder(ref, toWorld, placed, centre, box, depth);
  std::unique_ptr<AcDbEntity> copy;
  if (placed) {
    // The tests below read world coordinates, so a block's entity is tested through a transformed
    // copy. The unique_ptr owns that copy until the function returns, and ent is redirected to it.
    // An entity that cannot be transformed is not picked.
    AcDbEntity* c = nullptr;
    if (ent->getTransformedCopy(toWorld, c) != Acad::eOk || !c) return false;
    copy.reset(c);
    ent = c;
  }
  if (const AcDbCurve* curve = AcDbCurve::cast(ent)) return CurveUnder(curve, box);
  if (const AcDbPoint* p = AcDbPoint::cast(ent)) return box.Holds(p->position());
  AcGePoint3dArray ring;
  if (TextOutline(ent, ring)) return FilledUnder(ring, centre, box);
  if (const AcDbHatch* h = AcDbHatch::cast(ent)) {
    // A hatch is picked by its boundary loops, not by its filled area: a box in the middle of a
    // large hatch finds nothing. A loop that cannot be read as vertices and bulges is passed over.
    for (int i = 0; i < h->numLoops(); ++i) {
      Adesk::Int32 type = 0;
      AcGePoint2dArray vertices;
      AcGeDoubleArray bulges;
      if (h->getLoopAt(i, type, vertices, bulges) != Acad::eOk) continue;
      AcDbPolyline loop;
      for (int k = 0; k < vertices.length(); ++k)
        loop.addVertexAt(unsigned(k), vertices[k], k < bulges.length() ? bulges[k] : 0.0);
      loop.setClosed(true);
      // The loop's vertices are given in the hatch's own plane; without its elevation and normal
      // the polyline would be placed wrongly in the world.
      loop.setElevation(h->elevation());
      loop.setNormal(h->normal());
      if (CurveUnder(&loop, box)) return true;
    }
    return false;
  }
  // What is left is judged by its extents overlapping the box, edges included.
  AcDbExtents ext;
  if (ent->getGeomExtents(ext) != Acad::eOk || !ext.isValid()) return false;
  AcGePoint3d mn = ext.minPoint(), mx = ext.maxPoint();
  return mn.x <= box.x1 && mx.x >= box.x0 && mn.y <= box.y1 && mx.y >= box.y0;
}

void WindowSelect(const AcGePoint3d& a, const AcGePoint3d& b, bool crossing,
                  std::vector<AcDbObjectId>& out) {
  // The corners may come in either order. Which way the window was drawn is already expressed by
  // crossing.
  double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
  double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
  for (AcDbObjectId id : SpaceEntities(false)) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) continue;
    AcGePoint3d mn, mx;
    bool ok = LayerVisible(ent) && PlanExtents(ent, mn, mx);
    // Closed before CurveMeetsWindow opens the same entity again by its id.
    ent->close();
    if (!ok) continue;
    bool inside = mn.x >= x0 && mx.x <= x1 && mn.y >= y0 && mx.y <= y1;
    bool meets = mn.x <= x1 && mx.x >= x0 && mn.y <= y1 && mx.y >= y0;
    // The costlier curve test runs only for partial overlaps; an entity wholly inside is taken
    // without it.
    if (crossing && meets && !inside) meets = CurveMeetsWindow(id, x0, y0, x1, y1);
    if (crossing ? meets : inside) out.push_back(id);
  }
}

bool InPolygon(const AcGePoint3d& p, const std::vector<AcGePoint3d>& poly) {
  // Even-odd rule: counts the edges crossed by a ray from p towards larger x. In the square from 0
  // to 10 the point (5,5) meets only the right side, an odd count, so it is inside. Horizontal
  // edges fail the first condition, which also keeps the division from having a zero divisor.
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    if (((poly[i].y > p.y) != (poly[j].y > p.y)) &&
        (p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x))
      in = !in;
  }
  return in;
}

void PolygonSelect(const std::vector<AcGePoint3d>& poly, bool crossing, std::vector<AcDbObjectId>& out) {
  if (poly.size() < 3) return;
  for (AcDbObjectId id : SpaceEntities(false)) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) continue;
    AcGePoint3d mn, mx;
    bool ok = LayerVisible(ent) && PlanExtents(ent, mn, mx);
    ent->close();
    if (!ok) continue;
    // The entity is represented by the four corners of its extents: a crossing polygon needs one
    // of them inside, an enclosing one all four.
    AcGePoint3d corners[4] = {AcGePoint3d(mn.x, mn.y, 0), AcGePoint3d(mx.x, mn.y, 0),
                              AcGePoint3d(mx.x, mx.y, 0), AcGePoint3d(mn.x, mx.y, 0)};
    int inside = 0;
    for (auto& c : corners)
      if (InPolygon(c, poly)) ++inside;
    if (crossing ? inside > 0 : inside == 4) out.push_back(id);
  }
}

// Appends at the end and leaves the order of what was there, which InteractiveSelect uses to cut
// out the ids of one step. added is increased, not set, so the caller starts it at zero.
void AddUnique(std::vector<AcDbObjectId>& to, const std::vector<AcDbObjectId>& from, int& added) {
  for (auto& id : from)
    if (std::find(to.begin(), to.end(), id) == to.end()) {
      to.push_back(id);
      ++added;
    }
}

// What a pick or window found; those the selection's filter refused are told.
void PrintFound(int found, int dup, int filteredOut) {
  std::string s = "找到 " + std::to_string(found) + " 个";
  if (dup > 0) s += " (" + std::to_string(dup) + " 个重复)";
  if (filteredOut > 0) s += "，" + std::to_string(filteredOut) + " 个被过滤掉";
  Print(s + "\n");
}

// Asks until a point is given or the entry is cancelled. A transparent command runs and the
// question is put again. status is written only on cancel, so the caller's value stands otherwise.
bool AskCorner(const char* prompt, AcGePoint3d& p, int& status) {
  for (;;) {
    ShowPrompt(prompt);
    Entry e = ReadEntry(false);
    if (e.kind != EntryKind::Text) {
      Echo("*取消*");
      status = RTCAN;
      return false;
    }
    Echo(e.text);
    if (RunTransparent(e.text)) continue;
    if (ParsePoint(e.text, p)) return true;
    TellRefusal("点无效。\n");
  }
}

}  // namespace

// Turns pixels into drawing units. With a view height of 100 on a screen of 1000 pixel rows, a
// PICKBOX of 3 gives 0.3. PickEntities takes the result as half the side of the box.
double PickBoxSize() {
  double h = CurrentView().height > 0 ? CurrentView().height : 100.0;
  return GetSysVarInt("PICKBOX", 3) * h / kScreenHeightPixels;
}

double ApertureSize() {
  double h = CurrentView().height > 0 ? CurrentView().height : 100.0;
  return GetSysVarInt("APERTURE", 10) * h / kScreenHeightPixels;
}

namespace {
// The drawing's current viewport record, open in the mode given.
AcDbViewportTableRecord* ActiveViewport(AcDbDatabase* db, AcDb::OpenMode mode) {
  AcDbViewportTable* table = nullptr;
  // A null return means nothing is left open; otherwise the caller must close the record. The
  // table itself is closed here in both cases.
  if (!db || db->getViewportTable(table, AcDb::kForRead) != Acad::eOk || !table) return nullptr;
  AcDbViewportTableRecord* rec = nullptr;
  if (table->getAt("*Active", rec, mode) != Acad::eOk) rec = nullptr;
  table->close();
  return rec;
}
}  // namespace

bool SavedView(AcDbDatabase* db, View& v) {
  AcDbViewportTableRecord* rec = ActiveViewport(db, AcDb::kForRead);
  if (!rec) return false;
  AcGePoint2d c = rec->centerPoint();
  double h = rec->height();
  rec->close();
  // The stored values come from the drawing, so they are checked before v is touched; on false the
  // caller's view is unchanged.
  if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(h) || h <= 0 || h > 1e12) return false;
  v.center = AcGePoint3d(c.x, c.y, 0);
  v.height = h;
  return true;
}

void StoreView(AcDbDatabase* db, const View& v) {
  // Written as !(height > 0) so that a NaN height is refused as well, which height <= 0 would let
  // through.
  if (!(v.height > 0) || !std::isfinite(v.height) || !std::isfinite(v.center.x) || !std::isfinite(v.center.y)) return;
  AcDbViewportTableRecord* rec = ActiveViewport(db, AcDb::kForWrite);
  if (!rec) return;
  rec->setCenterPoint(AcGePoint2d(v.center.x, v.center.y));
  rec->setHeight(v.height);
  // The record's width is derived from the height and the screen's proportions, so the two always
  // agree.
  rec->setWidth(v.height * kScreenWidthPixels / kScreenHeightPixels);
  rec->close();
}

void ZoomExtents() {
  AcDbDatabase* db = CurDb();
  if (!db) return;
  AcGePoint3d mn(0, 0, 0), mx(0, 0, 0);
  bool any = false;
  for (AcDbObjectId id : SpaceEntities(false)) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) continue;
    AcGePoint3d a, b;
    // Extents that overflow (a text of height 1e308) are left out.
    if (PlanExtents(ent, a, b) && std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y)) {
      // The first usable entity sets the range. Starting from the zero point instead would pull
      // the origin into the view.
      if (!any) {
        mn = a;
        mx = b;
        any = true;
      } else {
        mn.x = std::min(mn.x, a.x);
        mn.y = std::min(mn.y, a.y);
        mx.x = std::max(mx.x, b.x);
        mx.y = std::max(mx.y, b.y);
      }
    }
    ent->close();
  }
  View& v = CurrentView();
  // With nothing to show the view takes a fixed area, 297 high and centred at (105, 148.5).
  if (!any) {
    v.center = AcGePoint3d(210.0 / 2, 297.0 / 2, 0);
    v.height = 297.0;
    return;
  }
  AcGePoint3d center((mn.x + mx.x) / 2, (mn.y + mx.y) / 2, 0);
  double aspect = double(kScreenWidthPixels) / kScreenHeightPixels;
  // Takes the larger of the height needed and the height at which the width fits. With an aspect
  // of 2, extents 400 wide and 100 high need max(100, 200) = 200.
  double height = std::max(mx.y - mn.y, (mx.x - mn.x) / aspect);
  if (!std::isfinite(height) || !std::isfinite(center.x) || !std::isfinite(center.y)) return;  // the view stays
  v.center = center;
  // Extents that shrink to a single point give height 0, which would make the pick box size fall
  // back to another scale; 1.0 keeps the view usable.
  v.height = height <= 0 ? 1.0 : height;
}

// half is the distance from the centre to each side, so the box is twice as wide. The identity
// matrix with placed false tests the entity itself, without a copy.
bool InPickBox(const AcDbEntity* ent, const AcGePoint3d& pt, double half) {
  const PlanBox box{pt.x - half, pt.y - half, pt.x + half, pt.y + half};
  return UnderPickBox(ent, AcGeMatrix3d(), false, AcGePoint3d(pt.x, pt.y, 0), box, 0);
}

void PickEntities(const AcGePoint3d& pt, double aperture, std::vector<AcDbObjectId>& ids) {
  std::vector<AcDbObjectId> all = SpaceEntities(false);
  // Topmost (last drawn) first.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    AcDbEntityPointer ent(*it, AcDb::kForRead);
    if (ent.openStatus() != Acad::eOk || !LayerVisible(ent)) continue;
    // The extents, widened by the pick box, first: what lies beyond them is
    // not under it.
    AcGePoint3d mn, mx;
    // This is just a cheap way out: an entity without extents fails the first half of the
    // condition and still gets the exact test.
    if (PlanExtents(ent, mn, mx) && !(pt.x >= mn.x - aperture && pt.x <= mx.x + aperture &&
                                      pt.y >= mn.y - aperture && pt.y <= mx.y + aperture))
      continue;
    if (InPickBox(ent, pt, aperture)) ids.push_back(*it);
  }
}

bool MatchFilter(const AcDbObjectId& id, const resbuf* filter) {
  if (!filter) return true;
  ads_name name;
  if (acdbGetAdsName(name, id) != Acad::eOk) return false;
  // The application name "*" asks for the extended data of all applications; without it a -3
  // filter section would find no names.
  resbuf* all = acutBuildList(RTSTR, "*", 0);
  resbuf* data = acdbEntGetX(name, all);
  acutRelRb(all);
  if (!data) return false;
  EntData d;
  // Splits the list at -3: the groups before it go to the group tests, and from there on only the
  // 1001 names are kept. Codes in the extended data thus do not meet ordinary filter groups.
  bool inX = false;
  for (const resbuf* rb = data; rb; rb = rb->rbnext) {
    if (rb->restype == -3) inX = true;
    if (inX && rb->restype == 1001 && rb->resval.rstring) d.apps.push_back(rb->resval.rstring);
    if (!inX) d.groups.push_back(rb);
  }
  const resbuf* f = filter;
  bool ok = EvalSeq(d, f, nullptr);
  // Released only after the evaluation, since d.groups points into this list.
  acutRelRb(data);
  return ok;
}

bool SelectionSetIds(const ads_name ss, std::vector<AcDbObjectId>& ids) {
  if (!ss) return false;
  auto it = Sel().sets.find(ss[0]);
  // The -1 in the second half separates a set's name from an entity's; NewSelectionSet writes it.
  if (it == Sel().sets.end() || ss[1] != -1) return false;
  ids.clear();
  for (auto& id : it->second)
    if (!id.isErased()) ids.push_back(id);
  return true;
}

void NewSelectionSet(const std::vector<AcDbObjectId>& ids, ads_name ss) {
  // The number rises with each new set, so freeing a set does not make its number available again.
  // The set stays in the maps until acedSSFree or SelectionReset.
  std::int64_t n = Sel().next++;
  Sel().sets[n] = ids;
  auto& members = Sel().members[n];
  for (const AcDbObjectId& id : ids) members.insert(id.asOldId());
  ss[0] = n;
  ss[1] = -1;   // marks a selection-set name
}

void SetPreviousSelection(const std::vector<AcDbObjectId>& ids) {
  // An empty selection does not replace the last one, so "P" keeps giving the last that found
  // something.
  if (!ids.empty()) Sel().previous = ids;
}

void SelectionReset() {
  Sel() = SelState();
}

// The host's object selection: picks, windows (implied or W/C), L, P, ALL,
// WP/CP, R (remove) and A (add), U (undo), Enter to end.
bool InteractiveSelect(const std::string& prompt, std::vector<AcDbObjectId>& ids, bool single,
                       const resbuf* filter, int& status) {
  status = RTNORM;
  bool removing = false;
  // One entry per adding step, holding only the ids that step really added.
  std::vector<std::vector<AcDbObjectId>> steps;
  for (;;) {
    std::string shown = removing ? "删除对象: " : (prompt.empty() ? "选择对象: " : prompt);
    ShowPrompt(shown);
    Entry e = ReadEntry(false);
    if (e.kind != EntryKind::Text) {
      Echo("*取消*");
      status = RTCAN;
      ids.clear();
      return false;
    }
    std::string t = Trim(e.text);
    Echo(t);
    // Runs before the empty-line test and the keywords, so a transparent command never ends the
    // selection or counts as a choice.
    if (RunTransparent(t)) continue;
    if (t.empty()) break;
    std::string up = Upper(t);
    std::vector<AcDbObjectId> found;
    AcGePoint3d p1, p2;
    // Coordinates are tried before the keywords.
    if (ParsePoint(t, p1)) {
      PickEntities(p1, PickBoxSize(), found);
      if (!found.empty()) {
        // Of several entities under the box only the topmost is taken, as PickEntities lists it
        // first.
        found.resize(1);
      } else {
        // A pick on nothing starts a window: left to right encloses, right to left crosses.
        if (!AskCorner("指定对角点: ", p2, status)) return false;
        WindowSelect(p1, p2, p2.x < p1.x, found);
      }
    } else if (up == "W" || up == "C" || up == "BOX") {
      if (!AskCorner("指定第一个角点: ", p1, status) || !AskCorner("指定对角点: ", p2, status))
        return false;
      WindowSelect(p1, p2, up == "C" || (up == "BOX" && p2.x < p1.x), found);
    } else if (up == "WP" || up == "CP") {
      std::vector<AcGePoint3d> poly;
      for (;;) {
        AcGePoint3d p;
        Print(poly.empty() ? "第一圈围点: " : "指定直线的端点或 [放弃(U)]: ");
        Entry pe = ReadEntry(false);
        if (pe.kind != EntryKind::Text) {
          Echo("*取消*");
          status = RTCAN;
          return false;
        }
        Echo(pe.text);
        if (RunTransparent(pe.text)) continue;
        if (Trim(pe.text).empty()) break;
        if (ParsePoint(pe.text, p)) poly.push_back(p);
        else {
          TellRefusal("点无效。\n");
        }
      }
      PolygonSelect(poly, up == "CP", found);
    } else if (up == "L") {
      ads_name last;
      AcDbObjectId id;
      if (acdbEntLast(last) == RTNORM && acdbGetObjectId(id, last) == Acad::eOk) found.push_back(id);
    } else if (up == "P") {
      found = Sel().previous;
    } else if (up == "ALL") {
      found = SpaceEntities(false);
    } else if (up == "R") {
      removing = true;
      continue;
    } else if (up == "A") {
      removing = false;
      continue;
    } else if (up == "U") {
      if (steps.empty()) {
        Print("全部放弃。\n");
      } else {
        // Objects that were already chosen before the undone step are not in it and so stay
        // selected.
        for (auto& id : steps.back()) ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
        steps.pop_back();
      }
      continue;
    } else {
      TellRefusal("*无效选择*\n需要点或 窗口(W)/上一个(L)/窗交(C)/框(BOX)/全部(ALL)/圈围(WP)/圈交(CP)/添加(A)/删除(R)/前一个(P)/放弃(U)\n");
      continue;
    }
    // Counted before the filter runs, so that the message can tell how many the filter refused.
    const int picked = static_cast<int>(found.size());
    Filtered(found, filter);
    const int filteredOut = picked - static_cast<int>(found.size());
    if (removing) {
      int removed = 0;
      for (auto& id : found) {
        auto it = std::find(ids.begin(), ids.end(), id);
        if (it != ids.end()) {
          ids.erase(it);
          ++removed;
        }
      }
      Print("找到 " + std::to_string(found.size()) + " 个, 删除 " + std::to_string(removed) + " 个，总计 " +
            std::to_string(ids.size()) + " 个\n");
      continue;
    }
    int added = 0;
    std::vector<AcDbObjectId> before = ids;
    AddUnique(ids, found, added);
    // AddUnique only appends, so what lies behind the old length is exactly what this step added:
    // 3 ids before and 5 after give a step of the last 2.
    std::vector<AcDbObjectId> step(ids.begin() + before.size(), ids.end());
    steps.push_back(step);
    // The duplicates are those that passed the filter but were not added. With 5 found, 1 refused
    // and 3 added, the message reports 5 found, 1 duplicate and 1 filtered out.
    PrintFound(picked, static_cast<int>(found.size()) - added, filteredOut);
    if (single && !ids.empty()) break;
    if (single) TellRefusal("");   // nothing taken: asked again
  }
  return !ids.empty();
}

void CallPointMonitors(const AcGePoint3d& pt, bool print) {
  AcApDocument* doc = acDocManager->curDocument();
  if (!doc) return;
  // The monitors are the application's code: they run under the last guard.
  RunGuardedCall("输入点监视器", [&] {
    std::vector<AcDbObjectId> under;
    // Uses the aperture rather than the pick box, so monitors see the entities within that larger
    // or smaller square around the point.
    PickEntities(pt, ApertureSize(), under);
    AcArray<AcDbObjectId> aperture;
    for (auto& id : under) aperture.append(id);
    AcArray<AcDbCustomOsnapMode*> modes;
    AcArray<AcDbObjectIdArray> nested;
    AcArray<int> marks;
    AcArray<AcDbObjectId> keyPoints;
    AcArray<AcGeCurve3d*> paths;
    std::vector<AcEdInputPointMonitor*> monitors = MonitorsOf(doc);
    std::string tips;
    AcGePoint3d last = GetSysVarPoint("LASTPOINT");
    for (AcEdInputPointMonitor* m : monitors) {
      bool append = false;
      char* text = nullptr;
      m->monitorInputPoint(append, text, nullptr, doc, true, 0, last, pt, pt, pt, pt,
                           AcDb::OsnapMask(0), modes, AcDb::OsnapMask(0), modes, aperture, nested,
                           marks, keyPoints, nested, marks, paths, pt, nullptr);
      // A monitor's text counts only when it set append; several texts are joined by line breaks
      // into one tip.
      if (append && text && *text) tips += (tips.empty() ? "" : "\n") + std::string(text);
    }
    if (print && !tips.empty()) {
      EnsureLineStart();
      Print("[提示] " + tips + "\n");
    }
  });
}

}  // namespace kdhost

using namespace kdhost;

int acedSSGet(const char* mode, const void* pt1, const void* pt2, const resbuf* filter, ads_name ss) {
  if (!ss) return RTERROR;
  std::string m = mode ? Upper(mode) : "";
  while (!m.empty() && (m[0] == '_' || m[0] == '.')) m = m.substr(1);
  std::vector<AcDbObjectId> ids;
  auto point = [](const void* p) {
    // A point argument is read as three consecutive doubles, so the caller must supply z as well.
    const double* d = static_cast<const double*>(p);
    return AcGePoint3d(d[0], d[1], d[2]);
  };
  if (m.empty() || m[0] == ':') {
    bool single = m.find(":S") != std::string::npos;
    std::string prompt;
    if (m.find(":$") != std::string::npos && pt1) {
      // With ":$" pt1 is not a point but an array of prompt strings, of which the first is used.
      // This is why the point pick below requires an empty mode.
      const char* const* prompts = static_cast<const char* const*>(pt1);
      if (prompts[0]) prompt = prompts[0];
    }
    if (m.empty() && pt1) {
      // A point picks the entity there.
      PickEntities(point(pt1), PickBoxSize(), ids);
      if (ids.size() > 1) ids.resize(1);
      Filtered(ids, filter);
    } else {
      int status = RTNORM;
      InteractiveSelect(prompt, ids, single, filter, status);
      // A cancel is told apart from an empty result, which ends as RTERROR further down.
      if (status == RTCAN) return RTCAN;
    }
  } else if (m == "X" || m == "A") {
    ids = SpaceEntities(true);
    Filtered(ids, filter);
  } else if (m == "L") {
    ads_name last;
    AcDbObjectId id;
    if (acdbEntLast(last) == RTNORM && acdbGetObjectId(id, last) == Acad::eOk) ids.push_back(id);
    Filtered(ids, filter);
  } else if (m == "P") {
    ids = Sel().previous;
    Filtered(ids, filter);
  } else if (m == "I") {
    ids = Sel().pickfirst;
    Filtered(ids, filter);
  } else if (m == "W" || m == "C") {
    if (!pt1 || !pt2) return RTERROR;
    WindowSelect(point(pt1), point(pt2), m == "C", ids);
    Filtered(ids, filter);
  } else if (m == "WP" || m == "CP" || m == "F") {
    std::vector<AcGePoint3d> poly;
    // For the polygon and fence modes pt1 is a list of result buffers; items that are not points
    // are ignored and z is dropped.
    for (const resbuf* rb = static_cast<const resbuf*>(pt1); rb; rb = rb->rbnext)
      if (rb->restype == RTPOINT || rb->restype == RT3DPOINT)
        poly.push_back(AcGePoint3d(rb->resval.rpoint[0], rb->resval.rpoint[1], 0));
    if (m == "F") {
      // A fence selects what meets the thin windows along its segments.
      for (size_t i = 0; i + 1 < poly.size(); ++i) {
        std::vector<AcDbObjectId> part;
        WindowSelect(poly[i], poly[i + 1], true, part);
        int added = 0;
        // Neighbouring segments can meet the same entity; it enters the result once.
        AddUnique(ids, part, added);
      }
    } else {
      PolygonSelect(poly, m == "CP", ids);
    }
    Filtered(ids, filter);
  } else {
    return RTERROR;
  }
  // Returns before anything is stored: ss is not written and the previous selection remains.
  if (ids.empty()) return RTERROR;
  NewSelectionSet(ids, ss);
  SetPreviousSelection(ids);
  return RTNORM;
}

int acedSSFree(const ads_name ss) {
  if (!ss || ss[1] != -1) return RTERROR;
  // Both maps lose the entry; the result tells whether the set existed.
  Sel().members.erase(ss[0]);
  return Sel().sets.erase(ss[0]) ? RTNORM : RTERROR;
}

int acedSSLength(const ads_name ss, long* length) {
  std::vector<AcDbObjectId> ids;
  // Used here to check the name. The length itself comes from the stored vector, erased entities
  // included, so it agrees with the indexes acedSSName accepts.
  if (!length || !SelectionSetIds(ss, ids)) return RTERROR;
  *length = static_cast<long>(Sel().sets[ss[0]].size());
  return RTNORM;
}

int acedSSName(const ads_name ss, long index, ads_name entity) {
  if (!ss || ss[1] != -1 || !entity) return RTERROR;
  auto it = Sel().sets.find(ss[0]);
  if (it == Sel().sets.end() || index < 0 || index >= static_cast<long>(it->second.size())) return RTERROR;
  return acdbGetAdsName(entity, it->second[index]) == Acad::eOk ? RTNORM : RTERROR;
}

int acedSSAdd(const ads_name entity, const ads_name ss, ads_name result) {
  if (!result) return RTERROR;
  AcDbObjectId id;
  bool haveEnt = entity && !ads_name_nil(entity);
  if (haveEnt && acdbGetObjectId(id, entity) != Acad::eOk) return RTERROR;
  // Without a set a new one is made, holding the entity or empty when none is given. With a set,
  // the same set is extended in place and its name is copied to result.
  if (!ss || ads_name_nil(ss)) {
    std::vector<AcDbObjectId> ids;
    if (haveEnt) ids.push_back(id);
    NewSelectionSet(ids, result);
    return RTNORM;
  }
  auto it = Sel().sets.find(ss[0]);
  if (ss[1] != -1 || it == Sel().sets.end()) return RTERROR;
  // insert reports whether the id was new, so adding a member again changes nothing and still
  // succeeds.
  if (haveEnt && Sel().members[ss[0]].insert(id.asOldId()).second) it->second.push_back(id);
  result[0] = ss[0];
  result[1] = ss[1];
  return RTNORM;
}

int acedSSDel(const ads_name entity, const ads_name ss) {
  AcDbObjectId id;
  if (!entity || !ss || ss[1] != -1 || acdbGetObjectId(id, entity) != Acad::eOk) return RTERROR;
  auto it = Sel().sets.find(ss[0]);
  if (it == Sel().sets.end()) return RTERROR;
  auto pos = std::find(it->second.begin(), it->second.end(), id);
  if (pos == it->second.end()) return RTERROR;
  // Later members move down by one index, so a caller deleting while counting upwards would skip
  // one; the hash set is then brought into step.
  it->second.erase(pos);
  Sel().members[ss[0]].erase(id.asOldId());
  return RTNORM;
}

int acedSSMemb(const ads_name entity, const ads_name ss) {
  AcDbObjectId id;
  if (!entity || !ss || ss[1] != -1 || acdbGetObjectId(id, entity) != Acad::eOk) return RTERROR;
  auto it = Sel().sets.find(ss[0]);
  if (it == Sel().sets.end()) return RTERROR;
  return std::find(it->second.begin(), it->second.end(), id) != it->second.end() ? RTNORM : RTERROR;
}

int acedSSSetFirst(const ads_name pickfirst, const ads_name) {
  std::vector<AcDbObjectId> ids;
  // A null name clears the pickfirst list. An unknown set is refused before anything is changed.
  if (pickfirst && !SelectionSetIds(pickfirst, ids)) return RTERROR;
  Sel().pickfirst = ids;
  return RTNORM;
}

int acedSSGetFirst(resbuf** gripSet, resbuf** pickSet) {
  if (gripSet) *gripSet = nullptr;
  if (pickSet) {
    *pickSet = nullptr;
    if (!Sel().pickfirst.empty()) {
      ads_name ss;
      // Each call makes a new set from the list, which the caller should release with acedSSFree.
      // With no pickfirst selection *pickSet stays null and the call still succeeds.
      NewSelectionSet(Sel().pickfirst, ss);
      *pickSet = acutNewRb(RTPICKS);
      (*pickSet)->resval.rlname[0] = ss[0];
      (*pickSet)->resval.rlname[1] = ss[1];
    }
  }
  return RTNORM;
}

int acedXformSS(const ads_name ss, ads_matrix matrix) {
  std::vector<AcDbObjectId> ids;
  if (!SelectionSetIds(ss, ids)) return RTERROR;
  AcGeMatrix3d m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m(i, j) = matrix[i][j];
  for (auto& id : ids) {
    AcDbEntity* ent = nullptr;
    // An entity that cannot be opened for writing is passed over without failing the call.
    if (acdbOpenAcDbEntity(ent, id, AcDb::kForWrite) != Acad::eOk) continue;
    Acad::ErrorStatus es = ent->transformBy(m);
    ent->close();
    if (es != Acad::eOk) return RTERROR;
  }
  return RTNORM;
}
