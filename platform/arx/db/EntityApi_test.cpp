/*
 * Checks the entity-list calls and the object setters against drawings built in memory: angles
 * travel through the lists in radians, acdbEntNext follows the drawing's own order, and values
 * that cannot be stored are rejected without side effects. Each test makes a dbtest::WorkingDb,
 * fills it through the helpers, then compares two separate views of the same objects, such as a
 * list against a getter or a walk against the stored ids. The acdbEnt calls take no database
 * argument, so they depend on which drawing is current. The helpers close what they open, so that
 * a later call can open the same object for write.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <random>
#include <unistd.h>
#include "DbTestSupport.h"
#include "dbsort.h"

using dbtest::Add;

namespace {

// Finds the match numbered nth, counting from zero, or null when there are too few. The && steps
// nth down only on items whose code matches: with nth = 1 and codes 10, 40, 10, the first 10
// lowers nth to 0 and the second is returned. The result points into the caller's list and dies
// with it.
resbuf* Nth(resbuf* rb, int code, int nth = 0) {
  for (; rb; rb = rb->rbnext)
    if (rb->restype == code && nth-- == 0) return rb;
  return nullptr;
}

// Adds a new, empty block definition and returns its id; it does not look for an existing one, so
// call it once per name and database. The record passes to the table on add, which is why it is
// closed and not deleted.
AcDbObjectId BlockNamed(AcDbDatabase& db, const char* name) {
  AcDbBlockTable* t = nullptr;
  db.getBlockTable(t, AcDb::kForWrite);
  auto* r = new AcDbBlockTableRecord;
  r->setName(name);
  AcDbObjectId id;
  t->add(id, r);
  r->close();
  t->close();
  return id;
}

// Creates block "B" itself, so a test can use it once per database. The insert is added to the
// drawing first and then reopened for write to take the attribute. The insert's id is returned and
// the attribute's comes back through att; the two rotations are set separately, so each can be
// checked alone.
AcDbObjectId InsertWithAttribute(AcDbDatabase& db, double rotation, double attRotation, AcDbObjectId& att) {
  auto* ref = new AcDbBlockReference(AcGePoint3d(1, 2, 0), BlockNamed(db, "B"));
  ref->setRotation(rotation);
  AcDbObjectId id = Add(db, ref);
  AcDbBlockReference* open = nullptr;
  acdbOpenObject(open, id, AcDb::kForWrite);
  auto* a = new AcDbAttribute(AcGePoint3d(1, 2, 0), "v", "TAG");
  a->setRotation(attRotation);
  open->appendAttribute(att, a);
  a->close();
  open->close();
  return id;
}

// Opens the object as a T, applies the getter and closes it again, so a following acdbEntMod can
// open it for write. A failed open yields NaN, which compares unequal to everything and so fails
// the caller's expectation instead of passing by chance.
template <class T>
double Read(AcDbObjectId id, const std::function<double(T*)>& get) {
  T* o = nullptr;
  if (acdbOpenObject(o, id, AcDb::kForRead) != Acad::eOk) return NAN;
  double v = get(o);
  o->close();
  return v;
}

}  // namespace

// Entity lists carry angles in radians (DXF files hold degrees): every angle group
// comes out as the object holds it and goes back in through acdbEntMod unchanged.
TEST(EntityApi, AngleGroupsAreRadiansThroughGetAndMod) {
  dbtest::WorkingDb w;
  const double kPi = 3.14159265358979323846;
  AcDbObjectId att;
  AcDbObjectId ins = InsertWithAttribute(w.db, kPi / 6, 0.25, att);
  // Start and end differ, as do the three dimension angles below, so a mix-up between group codes
  // shows as a wrong value.
  AcDbObjectId arc = Add(w.db, new AcDbArc(AcGePoint3d(0, 0, 0), 2, 0.5, 2.5));
  auto* text = new AcDbText(AcGePoint3d(0, 0, 0), "t", AcDbObjectId::kNull, 1, 1.25);
  text->setOblique(0.2);
  AcDbObjectId txt = Add(w.db, text);
  auto* dim = new AcDbRotatedDimension(0.75, AcGePoint3d(0, 0, 0), AcGePoint3d(5, 0, 0), AcGePoint3d(0, 3, 0));
  dim->setOblique(0.3);
  dim->setTextRotation(0.4);
  AcDbObjectId dm = Add(w.db, dim);
  auto* hatch = new AcDbHatch;
  // The hatch writes its angle group only when the pattern is not solid, so this test needs a line
  // pattern.
  hatch->setPattern(AcDbHatch::kPreDefined, "ANSI31");
  hatch->setPatternAngle(kPi / 4);
  AcGePoint2dArray pts;
  pts.append(AcGePoint2d(0, 0));
  pts.append(AcGePoint2d(4, 0));
  pts.append(AcGePoint2d(4, 4));
  AcGeDoubleArray bulges;
  for (int i = 0; i < 3; ++i) bulges.append(0);
  hatch->appendLoop(AcDbHatch::kExternal | AcDbHatch::kPolyline, pts, bulges);
  AcDbObjectId ht = Add(w.db, hatch);

  using Get = std::function<double(AcDbObjectId)>;
  // Each getter opens the object afresh, so it reports what the drawing holds and not what the
  // list says.
  auto insRot = [](AcDbObjectId id) { return Read<AcDbBlockReference>(id, [](AcDbBlockReference* r) { return r->rotation(); }); };
  auto attRot = [](AcDbObjectId id) { return Read<AcDbAttribute>(id, [](AcDbAttribute* a) { return a->rotation(); }); };
  auto arcStart = [](AcDbObjectId id) { return Read<AcDbArc>(id, [](AcDbArc* a) { return a->startAngle(); }); };
  auto arcEnd = [](AcDbObjectId id) { return Read<AcDbArc>(id, [](AcDbArc* a) { return a->endAngle(); }); };
  auto txtRot = [](AcDbObjectId id) { return Read<AcDbText>(id, [](AcDbText* t) { return t->rotation(); }); };
  auto txtObl = [](AcDbObjectId id) { return Read<AcDbText>(id, [](AcDbText* t) { return t->oblique(); }); };
  auto dimRot = [](AcDbObjectId id) { return Read<AcDbRotatedDimension>(id, [](AcDbRotatedDimension* d) { return d->rotation(); }); };
  auto dimObl = [](AcDbObjectId id) { return Read<AcDbRotatedDimension>(id, [](AcDbRotatedDimension* d) { return d->oblique(); }); };
  auto dimTxt = [](AcDbObjectId id) { return Read<AcDbRotatedDimension>(id, [](AcDbRotatedDimension* d) { return d->textRotation(); }); };
  auto hatchAng = [](AcDbObjectId id) { return Read<AcDbHatch>(id, [](AcDbHatch* h) { return h->patternAngle(); }); };
  // One angle group of one object: the value the list must show first, the value then written, and
  // the getter that confirms it. Rows may share an object; as each row fetches a new list, the
  // changes of earlier rows stay in place. By the time "ARC 51" runs, the arc already starts at
  // 0.25.
  struct Case {
    const char* what;
    AcDbObjectId id;
    int code;
    double was, now;
    Get get;
  } cases[] = {
      {"INSERT 50", ins, 50, kPi / 6, 1.0, insRot},     {"ATTRIB 50", att, 50, 0.25, 0.5, attRot},
      {"ARC 50", arc, 50, 0.5, 0.25, arcStart},         {"ARC 51", arc, 51, 2.5, 3.0, arcEnd},
      {"TEXT 50", txt, 50, 1.25, 2.0, txtRot},          {"TEXT 51", txt, 51, 0.2, 0.1, txtObl},
      {"DIMENSION 50", dm, 50, 0.75, 1.5, dimRot},      {"DIMENSION 52", dm, 52, 0.3, 0.6, dimObl},
      {"DIMENSION 53", dm, 53, 0.4, 0.8, dimTxt},       {"HATCH 52", ht, 52, kPi / 4, kPi / 3, hatchAng},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ads_name n;
    acdbGetAdsName(n, c.id);
    // The list belongs to this loop until acutRelRb, and g points into it, so g must not be used
    // after the release.
    resbuf* list = acdbEntGet(n);
    ASSERT_NE(nullptr, list);
    resbuf* g = Nth(list, c.code);
    ASSERT_NE(nullptr, g);
    EXPECT_DOUBLE_EQ(c.was, g->resval.rreal);
    // An unchanged list changes nothing; then the new value goes in as radians.
    EXPECT_EQ(RTNORM, acdbEntMod(list));
    EXPECT_DOUBLE_EQ(c.was, c.get(c.id));
    // Edits the list in place through g; the other groups go back as they were read.
    g->resval.rreal = c.now;
    EXPECT_EQ(RTNORM, acdbEntMod(list));
    EXPECT_DOUBLE_EQ(c.now, c.get(c.id));
    // An angle whose degrees a drawing cannot hold is refused, the value kept.
    g->resval.rreal = 1e308;
    // 1e308 radians is a finite double, but times 180/pi it is about 5.7e309, past the double
    // limit of about 1.8e308.
    EXPECT_EQ(RTERROR, acdbEntMod(list));
    acutRelRb(list);
    EXPECT_DOUBLE_EQ(c.now, c.get(c.id));
  }

  // Text style oblique angle in a table search, and entmake of an arc.
  AcDbTextStyleTable* st = nullptr;
  w.db.getTextStyleTable(st, AcDb::kForWrite);
  auto* style = new AcDbTextStyleTableRecord;
  style->setName("S1");
  style->setObliquingAngle(0.15);
  st->add(style);
  style->close();
  st->close();
  resbuf* s = acdbTblSearch("STYLE", "S1", 0);
  ASSERT_NE(nullptr, s);
  ASSERT_NE(nullptr, Nth(s, 50));
  EXPECT_DOUBLE_EQ(0.15, Nth(s, 50)->resval.rreal);
  acutRelRb(s);

  // acutBuildList takes a plain 0 as the end of its arguments, so group 0 is passed as RTDXF0 and
  // set to 0 afterwards. The temporary vector lives until the end of the statement, which keeps
  // the point's three doubles valid during the call.
  resbuf* make = acutBuildList(RTDXF0, "ARC", 10, std::vector<double>{0, 0, 0}.data(), 40, 1.0, 50, kPi / 2, 51, kPi, RTNONE);
  make->restype = 0;  // entity type as entity lists carry it
  ads_name made;
  ASSERT_EQ(RTNORM, acdbEntMakeX(make, made));
  acutRelRb(make);
  AcDbObjectId madeId;
  acdbGetObjectId(madeId, made);
  EXPECT_DOUBLE_EQ(kPi / 2, arcStart(madeId));
  EXPECT_DOUBLE_EQ(kPi, arcEnd(madeId));
  make = acutBuildList(RTDXF0, "ARC", 10, std::vector<double>{0, 0, 0}.data(), 40, 1.0, 50, 1e308, RTNONE);
  make->restype = 0;
  EXPECT_EQ(RTERROR, acdbEntMakeX(make, made));
  acutRelRb(make);

  // The file keeps degrees: the insert turned to 1 radian reads 57.29... in the DXF.
  std::string pathName = ::testing::TempDir() + "entityapi_angles_XXXXXX";
  // mkstemp overwrites the trailing XXXXXX in this buffer, so path must point at the string's own
  // writable storage, and pathName must not change while path is in use.
  char* path = &pathName[0];
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // Just the unique name is needed; dxfOut opens the file by path.
  close(fd);
  ASSERT_EQ(Acad::eOk, w.db.dxfOut(path));
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string dxf = ss.str();
  EXPECT_NE(std::string::npos, dxf.find("57.29577951308232")) << "degrees in the file";
  // The walk below has to start in this second drawing although w still exists. The insert was the
  // first entity added to w, so it is expected first here too.
  dbtest::WorkingDb back;
  ASSERT_EQ(Acad::eOk, back.db.dxfIn(path)) << back.db.lastDxfError();
  ads_name first;
  ASSERT_EQ(RTNORM, acdbEntNext(nullptr, first));
  resbuf* again = acdbEntGet(first);
  ASSERT_NE(nullptr, Nth(again, 50));
  EXPECT_STREQ("INSERT", Nth(again, 0)->resval.rstring);
  // The angle went through decimal degrees and back, so a rounding error in the last digits is
  // allowed.
  EXPECT_NEAR(1.0, Nth(again, 50)->resval.rreal, 1e-12);
  acutRelRb(again);
  std::remove(path);
}

namespace {

// The plain walk: model space in order, each live entity followed by its live
// vertices and end, or its live attributes and end.
std::vector<AcDbObjectId> PlainSequence(AcDbDatabase& db) {
  std::vector<AcDbObjectId> seq;
  // Reads objects straight from their stubs, without opening them, so the expected order does not
  // depend on the calls under test.
  auto* ms = AcDbBlockTableRecord::cast(static_cast<AcDbStub*>(db.modelSpaceId())->obj);
  for (AcDbObjectId id : ms->entityIds()) {
    if (id.isErased() || !id.isValid()) continue;
    seq.push_back(id);
    AcDbObject* o = static_cast<AcDbStub*>(id)->obj;
    if (auto* pl = AcDbVertexOwnerPolyline::cast(o)) {
      for (AcDbObjectId v : pl->liveVertices()) seq.push_back(v);
      // A polyline's end follows even when no live vertex is left, while an insert's end needs at
      // least one live attribute. An insert with one of two attributes erased gives insert,
      // attribute, end; with both erased it gives the insert alone.
      if (pl->seqendId().isValid()) seq.push_back(pl->seqendId());
    } else if (auto* br = AcDbBlockReference::cast(o)) {
      std::vector<AcDbObjectId> atts = br->liveAttributes();
      for (AcDbObjectId a : atts) seq.push_back(a);
      if (!atts.empty() && br->seqendId().isValid()) seq.push_back(br->seqendId());
    }
  }
  return seq;
}

// One acdbEntNext step in terms of ids. A null id asks for the first entity, and a null result
// means that the walk has ended or the call failed.
AcDbObjectId Next(AcDbObjectId from) {
  ads_name cur, next;
  acdbGetAdsName(cur, from);
  if (acdbEntNext(from.isNull() ? nullptr : cur, next) != RTNORM) return AcDbObjectId::kNull;
  AcDbObjectId id;
  acdbGetObjectId(id, next);
  return id;
}

}  // namespace

// Appends, erasures (of entities, vertices and attributes), vertices added to
// a polyline already walked and draw-order moves between walks: each walk and
// each step from an erased entity as the plain walk has it.
TEST(EntityApi, EntNextWalksAsThePlainSequence) {
  dbtest::WorkingDb w;
  AcDbObjectId block = BlockNamed(w.db, "B");
  // The fixed seed makes each run draw the same operations, so a failing round can be repeated.
  // Adding or removing an rng() call changes everything drawn after it.
  std::mt19937 rng(11);
  // Erased ids stay in both lists, so a later pick can hit an erased object; the open calls below
  // then fail and that case is handled there.
  std::vector<AcDbObjectId> mains, subs;
  auto pick = [&](std::vector<AcDbObjectId>& from) { return from[rng() % from.size()]; };
  for (int round = 0; round < 60; ++round) {
    for (int op = 0; op < 6; ++op) {
      // The shared labels set the weights: out of seven draws, two add a line, two erase, and one
      // each goes to polylines, inserts, and the append-or-move case.
      switch (rng() % 7) {
        case 0: case 1:
          mains.push_back(Add(w.db, new AcDbLine(AcGePoint3d(round, op, 0), AcGePoint3d(round + 1, op, 0))));
          break;
        case 2: {
          AcGePoint3dArray pts;
          for (int k = 0; k < 3; ++k) pts.append(AcGePoint3d(k, round, 0));
          AcDbObjectId id = Add(w.db, new AcDb2dPolyline(AcDb::k2dSimplePoly, pts));
          mains.push_back(id);
          AcDbObject* o = static_cast<AcDbStub*>(id)->obj;
          for (AcDbObjectId v : AcDbVertexOwnerPolyline::cast(o)->liveVertices()) subs.push_back(v);
          break;
        }
        case 3: {
          AcDbObjectId id = Add(w.db, new AcDbBlockReference(AcGePoint3d(round, 0, 0), block));
          mains.push_back(id);
          AcDbBlockReference* ref = nullptr;
          acdbOpenObject(ref, id, AcDb::kForWrite);
          // The limit is drawn again on each pass. A first draw of 0 gives no attribute, a second
          // attribute needs a draw of 2, and k = 2 can never pass, so an insert gets at most two.
          for (int k = 0; k < int(rng() % 3); ++k) {
            AcDbObjectId att;
            ref->appendAttribute(att, new AcDbAttribute(AcGePoint3d(0, 0, 0), "v", "TAG"));
            subs.push_back(att);
          }
          ref->close();
          break;
        }
        case 4: case 5: {
          // Falls back to the main entities while no vertex or attribute exists yet; mains can be
          // empty as well, hence the check that follows.
          std::vector<AcDbObjectId>& from = (rng() % 2 || subs.empty()) ? mains : subs;
          if (from.empty()) break;
          AcDbObject* o = nullptr;
          if (acdbOpenObject(o, pick(from), AcDb::kForWrite) == Acad::eOk) {
            o->erase();
            o->close();
          }
          break;
        }
        case 6: {
          if (mains.empty()) break;
          AcDbObjectId id = pick(mains);
          AcDb2dPolyline* pl = nullptr;
          // Succeeds just for a live 2D polyline, which then gains a vertex after earlier rounds
          // have already walked it.
          if (acdbOpenObject(pl, id, AcDb::kForWrite) == Acad::eOk) {
            AcDbObjectId v;
            pl->appendVertex(v, new AcDb2dVertex(AcGePoint3d(9, round, 0)));
            subs.push_back(v);
            pl->close();
          } else {
            // Lines, inserts and erased entities land here, so the draw order is also changed with
            // an erased id in the request.
            AcDbSortentsTable order;
            AcDbObjectIdArray moved;
            moved.append(id);
            order.moveToBottom(moved);
          }
          break;
        }
      }
    }
    SCOPED_TRACE(round);
    std::vector<AcDbObjectId> plain = PlainSequence(w.db), walked;
    // The size limit stops a walk that runs in circles: with five expected ids it ends at the
    // sixth, and the comparison fails instead of the test hanging.
    for (AcDbObjectId id = Next(AcDbObjectId::kNull); !id.isNull() && walked.size() <= plain.size();
         id = Next(id))
      walked.push_back(id);
    ASSERT_EQ(plain, walked);
    // From an erased entity: the next live entity of the block; from an erased
    // vertex or attribute: none.
    auto* ms = AcDbBlockTableRecord::cast(static_cast<AcDbStub*>(w.db.modelSpaceId())->obj);
    const std::vector<AcDbObjectId>& ids = ms->entityIds();
    for (size_t k = 0; k < ids.size(); ++k) {
      if (!ids[k].isErased()) continue;
      // Stays null when nothing live follows, which is also what Next returns at the end of the
      // block.
      AcDbObjectId want;
      for (size_t j = k + 1; j < ids.size() && want.isNull(); ++j)
        if (!ids[j].isErased()) want = ids[j];
      EXPECT_EQ(want, Next(ids[k])) << k;
    }
    for (AcDbObjectId v : subs) {
      if (v.isErased()) {
        EXPECT_TRUE(Next(v).isNull());
      }
    }
  }
}

// The setters refuse what the drawing cannot hold, keeping what they held;
// a transform that would take an entity there (its own values, a polyline's
// vertices, an insert's attributes) is refused whole, and the drawing saves.
TEST(EntityApi, SettersAndTransformsRefuseWhatTheDrawingCannotHold) {
  dbtest::WorkingDb w;
  const double inf = INFINITY;
  // These objects are never added to the drawing, so the refusals must come from the setters
  // themselves.
  AcDbLine line(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0));
  AcDbCircle circle(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), 1);
  AcDbBlockReference ref;
  AcDbPolyline pl;
  AcDbHatch hatch;
  AcDbTextStyleTableRecord style;
  // The lambdas capture by reference and run later in the loop, so the objects are declared before
  // the table. The rows mix infinities, NaN, zero scales, negative sizes, a line weight of 31 that
  // the enumeration lacks, and an oblique angle of 100 degrees.
  const struct {
    const char* what;
    std::function<Acad::ErrorStatus()> set;
  } refused[] = {
      {"line end", [&] { return line.setEndPoint(AcGePoint3d(inf, 0, 0)); }},
      {"circle radius", [&] { return circle.setRadius(inf); }},
      {"circle centre", [&] { return circle.setCenter(AcGePoint3d(0, NAN, 0)); }},
      {"insert rotation", [&] { return ref.setRotation(1e308); }},   // its degrees overflow
      {"insert scale", [&] { return ref.setScaleFactors(AcGeScale3d(1, 0, 1)); }},
      {"polyline vertex", [&] { return pl.addVertexAt(0, AcGePoint2d(inf, 0)); }},
      {"polyline width", [&] { return pl.setConstantWidth(-5); }},
      {"linetype scale", [&] { return line.setLinetypeScale(inf); }},
      {"line weight", [&] { return line.setLineWeight(AcDb::LineWeight(31)); }},
      {"pattern scale", [&] { return hatch.setPatternScale(0); }},
      {"text height", [&] { return style.setTextSize(-1); }},
      {"width factor", [&] { return style.setXScale(0); }},
      {"oblique", [&] { return style.setObliquingAngle(100 * 3.14159265358979323846 / 180); }},
  };
  for (const auto& c : refused) EXPECT_EQ(Acad::eInvalidInput, c.set()) << c.what;
  // Spot checks that a refused setter left the value from construction in place.
  EXPECT_TRUE(line.endPoint().isEqualTo(AcGePoint3d(10, 0, 0)));
  EXPECT_EQ(1.0, circle.radius());
  EXPECT_EQ(0u, pl.numVerts());
  EXPECT_EQ(AcDb::kLnWtByLayer, line.lineWeight());

  // Large enough to overflow all three entities: the line and the polyline reach 10 * 1e308, and
  // the insert at y = 2 reaches 2e308, while its x of 1e308 would still fit.
  const AcGeMatrix3d far = AcGeMatrix3d::scaling(1e308);
  AcDbObjectId lineId = Add(w.db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
  AcGePoint3dArray pts;
  pts.append(AcGePoint3d(0, 0, 0));
  pts.append(AcGePoint3d(0, 10, 0));
  AcDbObjectId poly2d = Add(w.db, new AcDb2dPolyline(AcDb::k2dSimplePoly, pts, 0, false));
  AcDbObjectId att;
  AcDbObjectId insert = InsertWithAttribute(w.db, 0, 0, att);
  for (AcDbObjectId id : {lineId, poly2d, insert}) {
    AcDbEntity* e = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, id, AcDb::kForWrite));
    EXPECT_EQ(Acad::eInvalidInput, e->transformBy(far)) << e->dxfName();
    EXPECT_EQ(Acad::eInvalidInput, e->transformBy(AcGeMatrix3d::rotation(NAN, AcGeVector3d::kZAxis)));
    // An ordinary scaling must still work after two refusals. It also exposes partial changes,
    // since the values checked below would then not be exactly doubled.
    EXPECT_EQ(Acad::eOk, e->transformBy(AcGeMatrix3d::scaling(2)));
    e->close();
  }
  EXPECT_DOUBLE_EQ(20, Read<AcDbLine>(lineId, [](AcDbLine* l) { return l->endPoint().x; }));
  // The attribute started at y = 2 and was not transformed directly, so 4 shows that the insert
  // passes the transform on.
  EXPECT_DOUBLE_EQ(4, Read<AcDbAttribute>(att, [](AcDbAttribute* a) { return a->position().y; }));
  const std::string file = ::testing::TempDir() + "entityapi_beyond.dxf";
  EXPECT_EQ(Acad::eOk, w.db.dxfOut(file.c_str())) << w.db.lastDxfError();
}
