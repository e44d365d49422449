#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <unistd.h>
#include "DbInternal.h"
#include "DbTestSupport.h"
#include "DxfCheck.h"
#include "FileSizeLimitTesting.h"
#include "OutsideProgram.h"
#include "PlantedBesideTesting.h"

using dbtest::Add;

namespace {

std::string TempPath(const char* name) {
  return ::testing::TempDir() + "kd_arxdb_" + std::to_string(getpid()) + "_" + name;
}

// A drawing with every entity kind, layers, extended data in Chinese, nested
// dictionaries with Xrecords, a group, a view, a block with attributes and a
// region with a hole.
struct Drawing {
  AcDbObjectId layer, line, arc, circle, lw, p2d, p3d, text, mtext, insert, hatch, region, face, point, solid, dimR,
      dimA, group, xrec, block;

  void build(AcDbDatabase& db) {
    layer = dbtest::AddLayer(db, "KD_RZ_LK", 3);
    dbtest::RegApp(db, "jzwname");
    dbtest::RegApp(db, "KDENTVER");
    auto* l = new AcDbLine(AcGePoint3d(0.1, 1.0 / 3.0, 0), AcGePoint3d(1e7 + 0.123456789, 2, 3));
    l->setLayer(layer);
    resbuf* xd = acutBuildList(1001, "jzwname", 1000, "办公楼（一）", 1002, "{", 1070, 3, 1071, 70000, 1040, 2.5, 1010,
                               std::vector<double>{1, 2, 3}.data(), 1002, "}", 1001, "KDENTVER", 1000, "5.5", 0);
    EXPECT_EQ(Acad::eOk, l->setXData(xd));
    acutRelRb(xd);
    line = Add(db, l);
    arc = Add(db, new AcDbArc(AcGePoint3d(5, 5, 0), 2, 0.25, 4.0));
    auto* c = new AcDbCircle(AcGePoint3d(-3, 2, 1), AcGeVector3d::kZAxis, 1.5);
    c->setColorIndex(1);
    circle = Add(db, c);
    auto* pl = new AcDbPolyline;
    pl->addVertexAt(0, AcGePoint2d(0, 0), 0.5);
    pl->addVertexAt(1, AcGePoint2d(10, 0), 0, 0.2, 0.4);
    pl->addVertexAt(2, AcGePoint2d(10, 10));
    pl->addVertexAt(3, AcGePoint2d(0, 10));
    pl->setClosed(true);
    pl->setElevation(3000);
    pl->setThickness(24000);
    pl->setLayer(layer);
    lw = Add(db, pl);
    AcGePoint3dArray v2;
    v2.append(AcGePoint3d(0, 0, 0));
    v2.append(AcGePoint3d(5, 0, 0));
    v2.append(AcGePoint3d(5, 5, 0));
    AcGeDoubleArray bulges;
    bulges.append(0);
    bulges.append(1);
    bulges.append(0);
    p2d = Add(db, new AcDb2dPolyline(AcDb::k2dSimplePoly, v2, 2.0, true, 0, 0, &bulges));
    AcGePoint3dArray v3;
    v3.append(AcGePoint3d(0, 0, 0));
    v3.append(AcGePoint3d(1, 1, 1));
    v3.append(AcGePoint3d(2, 0, 5));
    p3d = Add(db, new AcDb3dPolyline(AcDb::k3dSimplePoly, v3));
    auto* t = new AcDbText(AcGePoint3d(1, 1, 0), "日照分析", AcDbObjectId::kNull, 2.0, 0.5);
    t->setHorizontalMode(AcDb::kTextCenter);
    t->setVerticalMode(AcDb::kTextVertMid);
    t->setAlignmentPoint(AcGePoint3d(2, 2, 0));
    t->setWidthFactor(0.8);
    text = Add(db, t);
    auto* mt = new AcDbMText;
    mt->setLocation(AcGePoint3d(20, 20, 0));
    mt->setContents("第一行\\P第二行");
    mt->setTextHeight(1.5);
    mtext = Add(db, mt);
    point = Add(db, new AcDbPoint(AcGePoint3d(7, 7, 7)));
    face = Add(db, new AcDbFace(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), AcGePoint3d(1, 1, 1), AcGePoint3d(0, 1, 1),
                                true, false, true, true));
    solid = Add(db, new AcDbSolid(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0), AcGePoint3d(0, 1, 0), AcGePoint3d(1, 1, 0)));
    dimR = Add(db, new AcDbRotatedDimension(0, AcGePoint3d(0, 0, 0), AcGePoint3d(10, 3, 0), AcGePoint3d(5, -2, 0)));
    dimA = Add(db, new AcDbAlignedDimension(AcGePoint3d(0, 0, 0), AcGePoint3d(3, 4, 0), AcGePoint3d(0, 5, 0)));
    auto* h = new AcDbHatch;
    h->setPattern(AcDbHatch::kPreDefined, "SOLID");
    AcGePoint2dArray hv;
    AcGeDoubleArray hb;
    for (auto p : {AcGePoint2d(0, 0), AcGePoint2d(4, 0), AcGePoint2d(4, 4), AcGePoint2d(0, 4)}) {
      hv.append(p);
      hb.append(0);
    }
    h->appendLoop(AcDbHatch::kExternal, hv, hb);
    hatch = Add(db, h);
    // Less common forms: a pattern hatch with an arc side, long multiline text,
    // an arc seen from below, a text standing in a vertical plane.
    auto* ph = new AcDbHatch;
    ph->setPattern(AcDbHatch::kPreDefined, "ANSI31");
    ph->setPatternScale(2);
    AcGeDoubleArray pb;
    pb.append(0.4142135623730951);
    pb.append(0);
    pb.append(0);
    ph->appendLoop(AcDbHatch::kExternal, hv, pb);
    Add(db, ph);
    auto* longText = new AcDbMText;
    std::string body;
    for (int i = 0; i < 40; ++i) body += "日照分析abc";
    longText->setContents(body.c_str());
    Add(db, longText);
    Add(db, new AcDbArc(AcGePoint3d(1, 2, 3), AcGeVector3d(0, 0, -1), 4, 0.5, 2.5));
    auto* standing = new AcDbText(AcGePoint3d(3, 0, 5), "立面", AcDbObjectId::kNull, 1.0, 0.25);
    standing->setNormal(AcGeVector3d(0, -1, 0));
    Add(db, standing);

    // Block with an attribute definition, and an insert with its attribute.
    AcDbBlockTable* bt = nullptr;
    db.getBlockTable(bt, AcDb::kForWrite);
    auto* rec = new AcDbBlockTableRecord;
    rec->setName("MARK");
    bt->add(block, rec);
    bt->close();
    rec->appendAcDbEntity(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1));
    auto* def = new AcDbAttributeDefinition(AcGePoint3d(0, 1.5, 0), "", "NAME", "名称");
    def->setHeight(0.5);
    AcDbObjectId did;
    rec->appendAcDbEntity(did, def);
    def->close();
    rec->close();
    auto* br = new AcDbBlockReference(AcGePoint3d(30, 30, 0), block);
    br->setScaleFactors(AcGeScale3d(2, 2, 2));
    br->setRotation(0.7853981633974483);
    auto* att = new AcDbAttribute(AcGePoint3d(30, 33, 0), "一号点", "NAME");
    att->setHeight(1);
    br->appendAttribute(att);
    insert = Add(db, br);

    // Region with a hole.
    AcDbVoidPtrArray curves, regions;
    AcDbPolyline outer, inner;
    for (auto p : {AcGePoint2d(0, 0), AcGePoint2d(10, 0), AcGePoint2d(10, 10), AcGePoint2d(0, 10)})
      outer.addVertexAt(outer.numVerts(), p);
    outer.setClosed(true);
    AcDbCircle hole(AcGePoint3d(5, 5, 0), AcGeVector3d::kZAxis, 2);
    curves.append(&outer);
    EXPECT_EQ(Acad::eOk, AcDbRegion::createFromCurves(curves, regions));
    curves.setLogicalLength(0);
    curves.append(&hole);
    EXPECT_EQ(Acad::eOk, AcDbRegion::createFromCurves(curves, regions));
    EXPECT_EQ(2, regions.length());
    auto* r0 = static_cast<AcDbRegion*>(regions[0]);
    auto* r1 = static_cast<AcDbRegion*>(regions[1]);
    EXPECT_EQ(Acad::eOk, r0->booleanOper(AcDb::kBoolSubtract, r1));
    delete r1;
    region = Add(db, r0);

    // Nested dictionaries with an Xrecord, an anonymous group, a view.
    AcDbDictionary* nod = nullptr;
    db.getNamedObjectsDictionary(nod, AcDb::kForWrite);
    auto* d1 = new AcDbDictionary;
    AcDbObjectId d1id;
    nod->setAt("TAMBER_LOG", d1, d1id);
    nod->close();
    auto* d2 = new AcDbDictionary;
    AcDbObjectId d2id;
    d1->setAt("日照", d2, d2id);
    d1->close();
    auto* x = new AcDbXrecord;
    d2->setAt("1", x, xrec);
    d2->close();
    resbuf* chain = acutBuildList(1, "12", 40, 0.1, 1, "日照分析", 0);
    x->setFromRbChain(chain);
    acutRelRb(chain);
    x->close();
    AcDbDictionary* gd = nullptr;
    db.getGroupDictionary(gd, AcDb::kForWrite);
    auto* g = new AcDbGroup("结果");
    gd->setAt("*", g, group);
    gd->close();
    g->append(line);
    g->append(lw);
    g->close();
    AcDbViewTable* vt = nullptr;
    db.getViewTable(vt, AcDb::kForWrite);
    auto* view = new AcDbViewTableRecord;
    view->setName("总图");
    view->setCenterPoint(AcGePoint2d(50, 50));
    view->setHeight(100);
    view->setWidth(150);
    vt->add(view);
    view->close();
    vt->close();
  }
};

// Every entity of model space as its entity list without handles and names.
std::string Dump(AcDbDatabase& db) {
  std::ostringstream os;
  auto* ms = AcDbBlockTableRecord::cast(static_cast<AcDbStub*>(db.modelSpaceId())->obj);
  std::vector<AcDbObjectId> ids;
  for (AcDbObjectId id : ms->entityIds())
    if (!id.isErased()) {
      ids.push_back(id);
      AcDbObject* o = static_cast<AcDbStub*>(id)->obj;
      if (auto* pl = AcDbVertexOwnerPolyline::cast(o))
        for (auto v : pl->liveVertices()) ids.push_back(v);
      if (auto* br = AcDbBlockReference::cast(o))
        for (auto a : br->liveAttributes()) ids.push_back(a);
    }
  for (AcDbObjectId id : ids) {
    AcDbObject* o = static_cast<AcDbStub*>(id)->obj;
    AcDbDxfFiler f(&db);
    o->dxfOutFields(&f);
    os << o->dxfName();
    for (const auto& it : f.items()) {
      os << " " << it.code << "=";
      switch (acdbDxfKind(it.code)) {
        case AcDbDxfKind::kPoint: os << it.pt.x << "," << it.pt.y << "," << it.pt.z; break;
        case AcDbDxfKind::kReal: os << it.real; break;
        case AcDbDxfKind::kObjectId: os << (it.id.isNull() ? "null" : "id"); break;
        case AcDbDxfKind::kInt16: case AcDbDxfKind::kInt32: case AcDbDxfKind::kBool: os << it.integer; break;
        default: os << it.str; break;
      }
    }
    for (const auto& it : o->xDataItems()) os << " x" << it.code << "=" << it.str << it.integer << it.real;
    os << "\n";
  }
  return os.str();
}

}  // namespace

TEST(DxfFile, RoundTripOfEveryKindLoadsBackEqual) {
  std::string path = TempPath("full.dxf"), path2 = TempPath("full2.dxf");
  std::string before;
  double areaBefore = 0;
  {
    dbtest::WorkingDb w;
    Drawing d;
    d.build(w.db);
    ASSERT_EQ(Acad::eOk, w.db.dxfOut(path.c_str()));
    before = Dump(w.db);
    AcDbRegion* r = nullptr;
    acdbOpenObject(r, d.region, AcDb::kForRead);
    r->getArea(areaBefore);
    r->close();
  }

  dbtest::WorkingDb w;
  ASSERT_EQ(Acad::eOk, w.db.dxfIn(path.c_str())) << w.db.lastDxfError();
  EXPECT_EQ(before, Dump(w.db));

  // Tables, dictionaries, group, view, block and region come back.
  AcDbLayerTable* lt = nullptr;
  w.db.getLayerTable(lt, AcDb::kForRead);
  AcDbLayerTableRecord* lay = nullptr;
  ASSERT_EQ(Acad::eOk, lt->getAt("KD_RZ_LK", lay, AcDb::kForRead));
  EXPECT_EQ(3, lay->color().colorIndex());
  lay->close();
  lt->close();
  AcDbViewTable* vt = nullptr;
  w.db.getViewTable(vt, AcDb::kForRead);
  AcDbViewTableRecord* view = nullptr;
  ASSERT_EQ(Acad::eOk, vt->getAt("总图", view, AcDb::kForRead));
  EXPECT_DOUBLE_EQ(150, view->width());
  EXPECT_DOUBLE_EQ(50, view->centerPoint().x);
  view->close();
  vt->close();

  AcDbDictionary* nod = nullptr;
  w.db.getNamedObjectsDictionary(nod, AcDb::kForRead);
  AcDbObject* o = nullptr;
  ASSERT_EQ(Acad::eOk, nod->getAt("TAMBER_LOG", o, AcDb::kForRead));
  nod->close();
  auto* d1 = AcDbDictionary::cast(o);
  ASSERT_NE(nullptr, d1);
  AcDbObject* o2 = nullptr;
  ASSERT_EQ(Acad::eOk, d1->getAt("日照", o2, AcDb::kForRead));
  d1->close();
  auto* d2 = AcDbDictionary::cast(o2);
  AcDbObject* o3 = nullptr;
  ASSERT_EQ(Acad::eOk, d2->getAt("1", o3, AcDb::kForRead));
  d2->close();
  resbuf* chain = nullptr;
  AcDbXrecord::cast(o3)->rbChain(&chain);
  o3->close();
  ASSERT_NE(nullptr, chain);
  EXPECT_STREQ("12", chain->resval.rstring);
  EXPECT_EQ(0.1, chain->rbnext->resval.rreal);
  EXPECT_STREQ("日照分析", chain->rbnext->rbnext->resval.rstring);
  acutRelRb(chain);

  AcDbDictionary* gd = nullptr;
  w.db.getGroupDictionary(gd, AcDb::kForRead);
  AcDbObject* go = nullptr;
  ASSERT_EQ(Acad::eOk, gd->getAt("*A1", go, AcDb::kForRead));
  gd->close();
  auto* g = AcDbGroup::cast(go);
  EXPECT_TRUE(g->isAnonymous());
  EXPECT_STREQ("结果", g->description());
  EXPECT_EQ(2u, g->numEntities());
  g->close();

  // The region keeps its two loops and its area.
  auto* ms = AcDbBlockTableRecord::cast(static_cast<AcDbStub*>(w.db.modelSpaceId())->obj);
  const AcDbRegion* region = nullptr;
  const AcDbBlockReference* insert = nullptr;
  for (AcDbObjectId id : ms->entityIds()) {
    AcDbObject* e = static_cast<AcDbStub*>(id)->obj;
    if (AcDbRegion::cast(e)) region = AcDbRegion::cast(e);
    if (AcDbBlockReference::cast(e)) insert = AcDbBlockReference::cast(e);
  }
  ASSERT_NE(nullptr, region);
  double area = 0;
  region->getArea(area);
  EXPECT_EQ(areaBefore, area);
  EXPECT_NEAR(100 - M_PI * 4, area, 0.01);  // the hole's arcs are chords after the Boolean
  ASSERT_EQ(1u, region->region().faces().size());
  EXPECT_EQ(1u, region->region().faces()[0].holes.size());
  ASSERT_NE(nullptr, insert);
  EXPECT_EQ(1u, insert->liveAttributes().size());
  AcDbBlockTableRecord* blk = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(blk, insert->blockTableRecord(), AcDb::kForRead));
  EXPECT_TRUE(blk->hasAttributeDefinitions());
  EXPECT_STREQ("MARK", blk->getNameConst());
  blk->close();

  // Saving the loaded drawing gives the same file.
  ASSERT_EQ(Acad::eOk, w.db.dxfOut(path2.c_str()));
  std::ifstream a(path), b(path2);
  std::string la, lb;
  int lineNo = 0;
  bool same = true;
  while (same) {
    bool ea = !std::getline(a, la), eb = !std::getline(b, lb);
    ++lineNo;
    if (ea || eb) {
      same = ea == eb;
      break;
    }
    same = la == lb;
  }
  EXPECT_TRUE(same) << "files differ at line " << lineNo << ": " << la << " / " << lb;
  if (same) {
    std::remove(path.c_str());
    std::remove(path2.c_str());
  }
}

TEST(DxfFile, LoadsAFileOfTheOutsideWriter) {
  const char* src = std::getenv("KD_SOURCE_DIR");
  std::string path = std::string(src ? src : "../../..") + "/platform/arx/db/testdata/ezdxf_r2000.dxf";
  dbtest::WorkingDb w;
  ASSERT_EQ(Acad::eOk, w.db.dxfIn(path.c_str())) << w.db.lastDxfError();
  int lines = 0, lw = 0, texts = 0, inserts = 0, hatches = 0, other = 0;
  std::vector<double> areas;
  std::string name;
  auto* ms = AcDbBlockTableRecord::cast(static_cast<AcDbStub*>(w.db.modelSpaceId())->obj);
  for (AcDbObjectId id : ms->entityIds()) {
    AcDbObject* e = static_cast<AcDbStub*>(id)->obj;
    if (auto* l = AcDbLine::cast(e)) {
      ++lines;
      resbuf* xd = l->xData("jzwname");
      ASSERT_NE(nullptr, xd);
      name = xd->rbnext->resval.rstring;
      acutRelRb(xd);
    } else if (auto* p = AcDbPolyline::cast(e)) {
      ++lw;
      EXPECT_EQ(4u, p->numVerts());
      EXPECT_TRUE(p->isClosed());
      EXPECT_DOUBLE_EQ(3.0, p->elevation());
      EXPECT_DOUBLE_EQ(24.0, p->thickness());
    } else if (AcDbText::cast(e)) {
      ++texts;
    } else if (auto* br = AcDbBlockReference::cast(e)) {
      ++inserts;
      ASSERT_EQ(1u, br->liveAttributes().size());
      auto* a = AcDbAttribute::cast(static_cast<AcDbStub*>(br->liveAttributes()[0])->obj);
      EXPECT_STREQ("一号点", a->textStringConst());
    } else if (auto* h = AcDbHatch::cast(e)) {
      ++hatches;
      double a = 0;
      h->getArea(a);
      areas.push_back(a);
    } else {
      ++other;
    }
  }
  EXPECT_EQ(1, lines);
  EXPECT_EQ(1, lw);
  EXPECT_EQ(1, texts);
  EXPECT_EQ(1, inserts);
  ASSERT_EQ(2, hatches);
  EXPECT_NEAR(16, areas[0], 1e-9);
  EXPECT_NEAR(8 + 2 * M_PI, areas[1], 1e-9);  // edge path: lines and a half circle
  EXPECT_EQ("办公楼", name);
  resbuf* t = acdbTblSearch("VIEW", "PLAN", 0);
  EXPECT_NE(nullptr, t);
  acutRelRb(t);
}

TEST(DxfFile, OutsideReaderAcceptsWhatWeWrite) {
  // A drawing of every kind, and the outside writer's file saved again by us.
  std::string ours = TempPath("check_full.dxf"), resaved = TempPath("check_resaved.dxf");
  {
    dbtest::WorkingDb w;
    Drawing d;
    d.build(w.db);
    ASSERT_EQ(Acad::eOk, w.db.dxfOut(ours.c_str()));
  }
  {
    const char* src = std::getenv("KD_SOURCE_DIR");
    std::string fixture = std::string(src ? src : "../../..") + "/platform/arx/db/testdata/ezdxf_r2000.dxf";
    dbtest::WorkingDb w;
    ASSERT_EQ(Acad::eOk, w.db.dxfIn(fixture.c_str())) << w.db.lastDxfError();
    ASSERT_EQ(Acad::eOk, w.db.dxfOut(resaved.c_str()));
  }
  EXPECT_EQ("", KdDxfCheck(ours));
  EXPECT_EQ("", KdDxfCheck(resaved));
  std::remove(ours.c_str());
  std::remove(resaved.c_str());
}

TEST(DxfFile, Utf8FileOfALaterRelease) {
  std::string path = TempPath("utf8.dxf");
  {
    std::ofstream os(path);
    // UTF-8 bytes whatever the execution character set.
    os << u8"0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1021\n0\nENDSEC\n"
          u8"0\nSECTION\n2\nENTITIES\n0\nTEXT\n5\n2A\n8\n图层\n10\n1\n20\n2\n30\n0\n40\n2.5\n1\n日照\n"
          u8"0\nENDSEC\n0\nEOF\n";
  }
  dbtest::WorkingDb w;
  ASSERT_EQ(Acad::eOk, w.db.dxfIn(path.c_str())) << w.db.lastDxfError();
  ads_name n;
  ASSERT_EQ(RTNORM, acdbEntLast(n));
  resbuf* list = acdbEntGet(n);
  std::string text, layer;
  for (resbuf* r = list; r; r = r->rbnext) {
    if (r->restype == 1) text = r->resval.rstring;
    if (r->restype == 8) layer = r->resval.rstring;
  }
  acutRelRb(list);
  EXPECT_EQ("日照", text);  // GBK in memory, as the literal
  EXPECT_EQ("图层", layer);
  std::remove(path.c_str());
}

TEST(DxfFile, BadInputGivesAClearErrorAndKeepsTheDrawing) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string content;
    const char* error;
  } cases[] = {
      {"not_dxf", "hello\nworld\n", "group code expected"},
      {"no_section", "0\nLINE\n0\nEOF\n", "does not start with a SECTION"},
      {"bad_real", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nabc\n0\nENDSEC\n0\nEOF\n", "bad value"},
      {"truncated", "0\nSECTION\n2\nENTITIES\n0\n", "value missing"},
      // Values that do not fit their groups (the value of the first group is line 8).
      {"int_1e300", "0\nSECTION\n2\nENTITIES\n0\nLINE\n62\n1e300\n0\nENDSEC\n0\nEOF\n", "line 8: bad value"},
      {"int_1e20", "0\nSECTION\n2\nENTITIES\n0\nLINE\n160\n1e20\n0\nENDSEC\n0\nEOF\n", "line 8: bad value"},
      {"int_inf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n70\ninf\n0\nENDSEC\n0\nEOF\n", "line 8: bad value"},
      {"int_minus_inf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n90\n-inf\n0\nENDSEC\n0\nEOF\n", "line 8: bad value"},
      {"int_nan", "0\nSECTION\n2\nENTITIES\n0\nLINE\n62\nnan\n0\nENDSEC\n0\nEOF\n", "line 8: bad value"},
      {"real_nan", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnan\n0\nENDSEC\n0\nEOF\n", "line 8: bad value"},
      {"weight_int_max", "0\nSECTION\n2\nENTITIES\n0\nLINE\n370\n2147483647\n0\nENDSEC\n0\nEOF\n", "line 8: bad value"},
      {"weight_1e9", "0\nSECTION\n2\nENTITIES\n0\nLINE\n370\n1e9\n0\nENDSEC\n0\nEOF\n", "line 8: bad value"},
      {"layer_colour_int_min",
       "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nA\n62\n-2147483648\n0\nENDTAB\n0\nENDSEC\n0\nEOF\n",
       "line 14: bad value"},
      // Group codes outside the DXF range.
      {"code_65536", "0\nSECTION\n2\nENTITIES\n0\nLINE\n65536\n1\n0\nENDSEC\n0\nEOF\n", "line 7: group code 65536 out of range"},
      {"code_negative", "0\nSECTION\n2\nENTITIES\n0\nLINE\n-1\n1\n0\nENDSEC\n0\nEOF\n", "line 7: group code -1 out of range"},
      // Handles that do not parse, or leave no room for new ones.
      {"handle_17_digits", "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n10000000000000001\n0\nENDSEC\n0\nEOF\n", "line 8: bad value"},
      {"handle_top", "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\nFFFFFFFFFFFFFFFF\n0\nENDSEC\n0\nEOF\n", "line 8: bad value"},
      // Names that would leave a record or a block without its place.
      {"layer_twice", "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nA\n0\nLAYER\n2\na\n0\nENDTAB\n0\nENDSEC\n0\nEOF\n",
       "line 14: LAYER \"a\" twice"},
      {"block_two_names", "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nA\n2\n\n0\nENDBLK\n0\nENDSEC\n0\nEOF\n", "line 6: BLOCK with more than one name"},
      {"block_without_name", "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n0\nENDBLK\n0\nENDSEC\n0\nEOF\n", "line 6: BLOCK without a name"},
      // A block begun outside the block section is a block all the same.
      {"block_without_name_in_entities", "0\nSECTION\n2\nENTITIES\n0\nBLOCK\n8\n0\n0\nENDBLK\n0\nENDSEC\n0\nEOF\n",
       "line 6: BLOCK without a name"},
      {"block_name_no_table_takes", "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\n\xff\xffS*Paper_Space\n0\nENDBLK\n0\nENDSEC\n0\nEOF\n",
       "line 6: BLOCK with a name no table takes: \"\xff\xffS*Paper_Space\""},
      {"xdata_application_no_table_takes", "0\nSECTION\n2\nENTITIES\n0\nLINE\n1001\nA?B\n0\nENDSEC\n0\nEOF\n",
       "line 8: extended data of an application whose name no table takes: \"A?B\""},
      {"layer_name_no_table_takes", "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nA<B\n0\nENDTAB\n0\nENDSEC\n0\nEOF\n",
       "line 10: LAYER with a name no table takes: \"A<B\""},
      {"block_twice_in_entities",
       "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nA\n0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nBLOCK\n2\na\n0\nENDBLK\n0\nENDSEC\n0\nEOF\n",
       "line 18: BLOCK \"a\" twice"},
      {"reference_not_hex", "0\nSECTION\n2\nENTITIES\n0\nLINE\n330\nXYZ\n0\nENDSEC\n0\nEOF\n", "line 8: bad value"},
      // Files cut short, and sections that do not end.
      {"cut_mid_number", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n12.7", "line 8: the file ends without EOF"},
      {"cut_after_a_group", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n12.75\n", "line 8: the file ends without EOF"},
      {"eof_inside_a_section", "0\nSECTION\n2\nENTITIES\n0\nLINE\n0\nEOF\n", "line 8: section ENTITIES ends without ENDSEC"},
      {"section_inside_a_section", "0\nSECTION\n2\nTABLES\n0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n",
       "line 6: section TABLES ends without ENDSEC"},
      // A value that cannot be kept whole.
      {"nul_in_a_text", "0\nSECTION\n2\nENTITIES\n0\nTEXT\n1\nab\0cd\n0\nENDSEC\n0\nEOF\n"s,
       "line 8: NUL byte"},
      {"nul_after_a_number", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\0\n0\nENDSEC\n0\nEOF\n"s,
       "line 8: NUL byte"},
      // Two objects with one handle; a dictionary with one name twice.
      {"handle_twice", "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n1A\n0\nLINE\n5\n1a\n0\nENDSEC\n0\nEOF\n",
       "line 12: handle 1A already used at line 8"},
      {"dictionary_name_twice",
       "0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\nC\n3\nKey\n350\nD\n3\nKEY\n350\nE\n0\nXRECORD\n5\nD\n0\nXRECORD\n5\nE\n"
       "0\nENDSEC\n0\nEOF\n",
       "line 16: dictionary entry \"KEY\" twice"},
      // An angle whose radians, or degrees written back, overflow: the drawing opened, every save was refused.
      {"insert_angle_1e308", "0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nA\n50\n1e308\n0\nENDSEC\n0\nEOF\n",
       "line 10: bad value \"1e308\" for group 50"},
      {"arc_angle_minus_5_8e307", "0\nSECTION\n2\nENTITIES\n0\nARC\n40\n1\n51\n-5.8e307\n0\nENDSEC\n0\nEOF\n",
       "line 10: bad value \"-5.8e307\" for group 51"},
      // Two objects run together (the 0 group of the second lost): two handles in one.
      {"dictionary_without_its_start",
       "0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n5\nC\n330\n0\n3\nACAD_GROUP\n350\nD\n"
       "5\nD\n330\nC\n100\nAcDbDictionary\n0\nENDSEC\n0\nEOF\n",
       "line 16: a second handle in one object (the first at line 8)"},
      {"handle_and_dimstyle_handle", "0\nSECTION\n2\nENTITIES\n0\nLINE\n105\n1A\n8\n0\n5\n1B\n0\nENDSEC\n0\nEOF\n",
       "line 12: a second handle in one object (the first at line 8)"},
  };
  for (const Case& c : cases) {
    std::string path = TempPath(c.name);
    {
      std::ofstream os(path);
      os << c.content;
    }
    dbtest::WorkingDb w;
    AcDbObjectId id = Add(w.db, new AcDbPoint(AcGePoint3d(1, 2, 3)));
    Acad::ErrorStatus es = w.db.dxfIn(path.c_str());
    EXPECT_EQ(Acad::eDxfReadAborted, es) << c.name;
    EXPECT_NE(std::string::npos, w.db.lastDxfError().find(c.error)) << c.name << ": " << w.db.lastDxfError();
    EXPECT_TRUE(id.isValid()) << c.name;  // checked before anything changed
    std::remove(path.c_str());
  }
  dbtest::WorkingDb w;
  EXPECT_EQ(Acad::eFileNotFound, w.db.dxfIn("/nonexistent/x.dxf"));
  EXPECT_EQ(Acad::eFileAccessErr, w.db.dxfOut("/nonexistent/dir/x.dxf"));
}

TEST(DxfFile, OldReleaseWithoutHandlesOrSubclassMarkers) {
  std::string path = TempPath("r12.dxf");
  {
    std::ofstream os(path);
    os << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
          "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\nWALLS\n70\n0\n62\n-2\n6\nCONTINUOUS\n0\nENDTAB\n0\nENDSEC\n"
          "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nDOOR\n70\n0\n10\n0\n20\n0\n30\n0\n"
          "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n0\nENDBLK\n8\n0\n0\nENDSEC\n"
          "0\nSECTION\n2\nENTITIES\n"
          "0\nPOLYLINE\n8\nWALLS\n66\n1\n70\n1\n0\nVERTEX\n8\nWALLS\n10\n0\n20\n0\n30\n0\n"
          "0\nVERTEX\n8\nWALLS\n10\n4\n20\n0\n30\n0\n42\n1\n0\nVERTEX\n8\nWALLS\n10\n4\n20\n4\n30\n0\n0\nSEQEND\n8\nWALLS\n"
          "0\nINSERT\n8\n0\n2\nDOOR\n10\n5\n20\n5\n30\n0\n"
          "0\nTEXT\n8\nWALLS\n10\n1\n20\n1\n30\n0\n40\n2\n1\nA\n72\n1\n11\n3\n21\n1\n31\n0\n0\nENDSEC\n0\nEOF\n";
  }
  dbtest::WorkingDb w;
  ASSERT_EQ(Acad::eOk, w.db.dxfIn(path.c_str())) << w.db.lastDxfError();
  auto* ms = AcDbBlockTableRecord::cast(static_cast<AcDbStub*>(w.db.modelSpaceId())->obj);
  ASSERT_EQ(3u, ms->entityIds().size());
  auto* pl = AcDb2dPolyline::cast(static_cast<AcDbStub*>(ms->entityIds()[0])->obj);
  ASSERT_NE(nullptr, pl);
  EXPECT_TRUE(pl->isClosed());
  EXPECT_EQ(3u, pl->liveVertices().size());
  char* layer = pl->layer();
  EXPECT_STREQ("WALLS", layer);
  acutDelString(layer);
  auto* br = AcDbBlockReference::cast(static_cast<AcDbStub*>(ms->entityIds()[1])->obj);
  ASSERT_NE(nullptr, br);
  AcDbBlockTableRecord* door = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(door, br->blockTableRecord(), AcDb::kForRead));
  EXPECT_EQ(1u, door->entityIds().size());
  door->close();
  auto* t = AcDbText::cast(static_cast<AcDbStub*>(ms->entityIds()[2])->obj);
  ASSERT_NE(nullptr, t);
  EXPECT_TRUE(t->alignmentPoint().isEqualTo(AcGePoint3d(3, 1, 0)));
  // The layer was off (negative colour) and saving gives a file we read again.
  AcDbLayerTableRecord* walls = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(walls, pl->layerId(), AcDb::kForRead));
  EXPECT_TRUE(walls->isOff());
  EXPECT_EQ(2, walls->color().colorIndex());
  walls->close();
  std::string out = TempPath("r12_out.dxf");
  ASSERT_EQ(Acad::eOk, w.db.dxfOut(out.c_str()));
  AcDbDatabase again(false);
  EXPECT_EQ(Acad::eOk, again.dxfIn(out.c_str())) << again.lastDxfError();
  std::remove(path.c_str());
  std::remove(out.c_str());
}

namespace {

std::string Regress(const char* name) {
  const char* src = std::getenv("KD_SOURCE_DIR");
  return std::string(src ? src : "../../..") + "/platform/arx/db/testdata/regress/" + name;
}

template <class T>
T* Obj(AcDbObjectId id) {
  return id.isNull() ? nullptr : T::cast(static_cast<AcDbStub*>(id)->obj);
}

std::vector<AcDbEntity*> ModelSpace(AcDbDatabase& db) {
  std::vector<AcDbEntity*> out;
  for (AcDbObjectId id : Obj<AcDbBlockTableRecord>(db.modelSpaceId())->entityIds()) out.push_back(Obj<AcDbEntity>(id));
  return out;
}

// "" when equal, else the first line that differs.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::istringstream sa(a), sb(b);
  std::string la, lb;
  for (int line = 1;; ++line) {
    bool ga = bool(std::getline(sa, la)), gb = bool(std::getline(sb, lb));
    if (!ga && !gb) return "";
    if (ga != gb || la != lb) return "line " + std::to_string(line) + ": " + (ga ? la : "<end>") + " / " + (gb ? lb : "<end>");
  }
}

std::string ReadAll(const std::string& path) {
  std::ifstream is(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
}

// Reads, saves, reads the save and saves again: both saves are equal and pass
// the outside reader. Answers the first save.
std::string SavedTwice(const std::string& in, const char* tag) {
  std::string a = TempPath((std::string(tag) + "_1.dxf").c_str()), b = TempPath((std::string(tag) + "_2.dxf").c_str());
  {
    dbtest::WorkingDb w;
    EXPECT_EQ(Acad::eOk, w.db.dxfIn(in.c_str())) << w.db.lastDxfError();
    EXPECT_EQ(Acad::eOk, w.db.dxfOut(a.c_str()));
  }
  {
    dbtest::WorkingDb w;
    EXPECT_EQ(Acad::eOk, w.db.dxfIn(a.c_str())) << w.db.lastDxfError();
    EXPECT_EQ(Acad::eOk, w.db.dxfOut(b.c_str()));
  }
  std::string first = ReadAll(a);
  EXPECT_EQ("", FirstDifference(first, ReadAll(b))) << tag;
  EXPECT_EQ("", KdDxfCheck(a)) << tag;
  std::remove(a.c_str());
  std::remove(b.c_str());
  return first;
}

}  // namespace

TEST(DxfFile, EnumerationsOutsideTheirRangeTakeTheirDefaults) {
  dbtest::WorkingDb w;
  ASSERT_EQ(Acad::eOk, w.db.dxfIn(Regress("enums_out_of_range.dxf").c_str())) << w.db.lastDxfError();
  struct Layer {
    const char* name;
    AcDb::LineWeight weight;
    bool off;
  } layers[] = {{"THIN", AcDb::kLnWtByLwDefault, true}, {"BYL", AcDb::kLnWtByLwDefault, false}};
  for (const Layer& l : layers) {
    AcDbLayerTableRecord* rec = Obj<AcDbLayerTableRecord>(dbi::FindRecord(w.db.layerTableId(), l.name));
    ASSERT_NE(nullptr, rec) << l.name;
    EXPECT_EQ(l.weight, rec->lineWeight()) << l.name;
    EXPECT_EQ(l.off, rec->isOff()) << l.name;
  }
  std::vector<AcDbEntity*> ents = ModelSpace(w.db);
  ASSERT_EQ(3u, ents.size());
  auto* t = AcDbText::cast(ents[0]);
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(AcDb::kTextLeft, t->horizontalMode());
  EXPECT_EQ(AcDb::kTextBase, t->verticalMode());
  EXPECT_EQ(AcDb::kLnWtByLayer, t->lineWeight());
  auto* mt = AcDbMText::cast(ents[1]);
  ASSERT_NE(nullptr, mt);
  EXPECT_EQ(AcDbMText::kTopLeft, mt->attachment());
  EXPECT_EQ(AcDbMText::kLtoR, mt->flowDirection());
  auto* h = AcDbHatch::cast(ents[2]);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(AcDbHatch::kNormal, h->hatchStyle());
  EXPECT_EQ(AcDbHatch::kPreDefined, h->patternType());
  SavedTwice(Regress("enums_out_of_range.dxf"), "enums");
}

TEST(DxfFile, HandlesOfTheFileKeepTheirObjects) {
  // No tables: the reader makes them, and must not take the handles of the
  // group, its dictionary or its members further down the file.
  for (int pass = 0; pass < 2; ++pass) {
    std::string in = Regress("group_without_tables.dxf"), saved = TempPath("group_saved.dxf");
    if (pass == 1) {
      dbtest::WorkingDb w;
      ASSERT_EQ(Acad::eOk, w.db.dxfIn(in.c_str())) << w.db.lastDxfError();
      ASSERT_EQ(Acad::eOk, w.db.dxfOut(saved.c_str()));
      in = saved;
    }
    dbtest::WorkingDb w;
    ASSERT_EQ(Acad::eOk, w.db.dxfIn(in.c_str())) << w.db.lastDxfError();
    AcDbDictionary* groups = nullptr;
    ASSERT_EQ(Acad::eOk, w.db.getGroupDictionary(groups, AcDb::kForRead));
    AcDbObjectId gid;
    EXPECT_EQ(Acad::eOk, groups->getAt("*A1", gid));
    groups->close();
    auto* g = Obj<AcDbGroup>(gid);
    ASSERT_NE(nullptr, g) << "pass " << pass;
    AcDbObjectIdArray ids;
    g->allEntityIds(ids);
    ASSERT_EQ(2, ids.length()) << "pass " << pass;
    EXPECT_NE(nullptr, AcDbLine::cast(Obj<AcDbObject>(ids[0]))) << "pass " << pass;
    EXPECT_NE(nullptr, AcDbCircle::cast(Obj<AcDbObject>(ids[1]))) << "pass " << pass;
    std::remove(saved.c_str());
  }
  SavedTwice(Regress("group_without_tables.dxf"), "group");
}

TEST(DxfFile, UnknownEntitiesKeepTheirGroupsThroughSaves) {
  std::string first = SavedTwice(Regress("unknown_entities.dxf"), "unknown");
  for (const char* piece : {"ACME_WIDGET\n", " 40\n0.5\n  1\nfirst\n 90\n7\n", "ACME_GADGET\n",
                            "100\nAcDbAcmeGadget\n 10\n4.0\n 20\n5.0\n 30\n6.0\n  1\nsecond\n"})
    EXPECT_NE(std::string::npos, first.find(piece)) << piece;
}

TEST(DxfFile, NewHandlesStayAboveASeedThatCannotGrow) {
  std::string first = SavedTwice(Regress("handseed_at_the_top.dxf"), "handseed");
  // Every object's handle is distinct and not null.
  std::istringstream is(first);
  std::string code, value;
  std::set<std::string> handles;
  bool header = true;
  while (std::getline(is, code) && std::getline(is, value)) {
    if (value == "HEADER") header = true;
    if (value == "TABLES") header = false;
    if (header || (code != "  5" && code != "105")) continue;
    EXPECT_NE("0", value);
    EXPECT_TRUE(handles.insert(value).second) << "handle " << value << " twice";
  }
  EXPECT_GT(handles.size(), 10u);
}

TEST(DxfFile, TablesAndBlocksInsideTheHeaderAreLeftOut) {
  // Their handles are not the file's objects': a block made from one took the
  // handle of the line further down, and the save could not be read back.
  const std::string in = TempPath("header_objects.dxf");
  std::ofstream(in) << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n"
                       "0\nTABLE\n2\nLAYER\n5\n20\n0\nBLOCK\n5\n21\n2\nB\n0\nENDBLK\n5\n1B\n0\nBLOCK\n2\n\n0\nENDSEC\n"
                       "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n1B\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n"
                       "0\nENDSEC\n0\nEOF\n";
  {
    dbtest::WorkingDb w;
    ASSERT_EQ(Acad::eOk, w.db.dxfIn(in.c_str())) << w.db.lastDxfError();
    EXPECT_TRUE(dbi::FindRecord(w.db.blockTableId(), "B").isNull());
    ASSERT_EQ(1u, ModelSpace(w.db).size());
    EXPECT_EQ(0x1Bu, ModelSpace(w.db)[0]->handle().value());
  }
  SavedTwice(in, "header_objects");
  std::remove(in.c_str());
}

TEST(DxfFile, SavedRegionReadsBackToTheSameText) {
  // A region turned onto a tilted plane, with coordinates that are not short
  // binary fractions.
  std::string in = TempPath("region_in.dxf");
  {
    dbtest::WorkingDb w;
    AcDbVoidPtrArray curves, regions;
    AcGePoint3d p[3] = {AcGePoint3d(0.1, 0.7, 0), AcGePoint3d(13.37, 2.0 / 3.0, 0), AcGePoint3d(5.5, 9.1, 0)};
    for (int k = 0; k < 3; ++k) curves.append(new AcDbLine(p[k], p[(k + 1) % 3]));
    curves.append(new AcDbCircle(AcGePoint3d(6, 3, 0), AcGeVector3d::kZAxis, 0.7));
    ASSERT_EQ(Acad::eOk, AcDbRegion::createFromCurves(curves, regions));
    for (int k = 0; k < curves.length(); ++k) delete static_cast<AcDbEntity*>(curves[k]);
    ASSERT_GE(regions.length(), 1);
    AcGeMatrix3d turn = AcGeMatrix3d::rotation(0.7, AcGeVector3d(1.0 / 3.0, -0.7, 2.0 / 7.0), AcGePoint3d(1.1, 2.2, 3.3));
    for (int k = 0; k < regions.length(); ++k) {
      auto* r = static_cast<AcDbRegion*>(regions[k]);
      ASSERT_EQ(Acad::eOk, r->transformBy(turn));
    }
    for (int k = 0; k < regions.length(); ++k) Add(w.db, static_cast<AcDbRegion*>(regions[k]));
    ASSERT_EQ(Acad::eOk, w.db.dxfOut(in.c_str()));
  }
  // The region text of the first save is the one written from memory.
  auto regions = [](const std::string& dxf) {
    size_t from = dxf.find("REGION\n");
    return dxf.substr(from, dxf.find("ENDSEC", from) - from);
  };
  EXPECT_EQ("", FirstDifference(regions(ReadAll(in)), regions(SavedTwice(in, "region"))));
  std::remove(in.c_str());
}

// A justified text sits where an outside reader (ezdxf) draws it from the
// saved file: our extents' sides and cap line on its box, and the written
// start point on its baseline (a third of the height above the bottom of its
// box, the standard font's descent).
TEST(DxfFile, JustifiedTextSitsWhereAnOutsideReaderDrawsIt) {
  const struct {
    AcDb::TextHorzMode h;
    AcDb::TextVertMode v;
  } cases[] = {
      {AcDb::kTextCenter, AcDb::kTextBase},   {AcDb::kTextRight, AcDb::kTextBase},
      {AcDb::kTextLeft, AcDb::kTextBottom},   {AcDb::kTextCenter, AcDb::kTextBottom},
      {AcDb::kTextRight, AcDb::kTextBottom},  {AcDb::kTextLeft, AcDb::kTextVertMid},
      {AcDb::kTextCenter, AcDb::kTextVertMid}, {AcDb::kTextRight, AcDb::kTextTop},
      {AcDb::kTextMid, AcDb::kTextBase},
  };
  const double height = 2.0;
  const std::string path = TempPath("justified.dxf");
  std::vector<AcDbExtents> ours;
  {
    dbtest::WorkingDb w;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
      // Double-byte characters: a full height wide here and in the reader's
      // fixed-width measure, so the sides compare as well.
      auto* t = new AcDbText(AcGePoint3d(0, 0, 0), "日照分析", AcDbObjectId::kNull, height, 0);
      t->setHorizontalMode(cases[i].h);
      t->setVerticalMode(cases[i].v);
      t->setAlignmentPoint(AcGePoint3d(20.0 * i, 10, 0));
      AcDbExtents e;
      t->getGeomExtents(e);
      ours.push_back(e);
      Add(w.db, t);
    }
    ASSERT_EQ(Acad::eOk, w.db.dxfOut(path.c_str()));
  }
  EXPECT_EQ("", KdDxfCheck(path));
  // The reader's results from its standard output alone: its libraries may
  // warn on standard error. It measures with its own fixed-width measure,
  // whatever fonts and packages the machine has.
  const KdOutsideRun read =
      KdRunEzdxfScript("from ezdxf import bbox\n"
                       "for e in ezdxf.readfile(sys.argv[1]).modelspace().query('TEXT'):\n"
                       "    b = bbox.extents([e])\n"
                       "    print('%.6f %.6f %.6f %.6f %.6f' % (b.extmin.x, b.extmax.x, b.extmax.y,\n"
                       "          e.dxf.insert.x, e.dxf.insert.y))\n",
                       {path});
  ASSERT_EQ(0, read.status) << read.Report();
  std::istringstream lines(read.out);
  std::string line;
  size_t i = 0;
  const double tol = 2e-3;  // the reader's descent is 0.333 of the height
  for (; std::getline(lines, line); ++i) {
    double minX = 0, maxX = 0, capY = 0, startX = 0, startY = 0;
    ASSERT_EQ(5, sscanf(line.c_str(), "%lf %lf %lf %lf %lf", &minX, &maxX, &capY, &startX, &startY))
        << line << "\n" << read.Report();
    ASSERT_LT(i, ours.size());
    SCOPED_TRACE(testing::Message() << "horizontal " << cases[i].h << ", vertical " << cases[i].v);
    EXPECT_NEAR(minX, ours[i].minPoint().x, tol);
    EXPECT_NEAR(maxX, ours[i].maxPoint().x, tol);
    EXPECT_NEAR(capY, ours[i].maxPoint().y, tol);
    EXPECT_NEAR(capY - height, ours[i].minPoint().y, tol);
    EXPECT_NEAR(minX, startX, tol);
    EXPECT_NEAR(capY - height, startY, tol);
  }
  EXPECT_EQ(ours.size(), i) << read.Report();
  std::remove(path.c_str());
}

// The outside reader's verdict and measure do not depend on the machine's
// settings of it or of Python: its configuration files in the home folder,
// the current folder or named by a variable (here damaged, so that reading
// any of them fails), and packages on the user's or a variable's path that
// would stand for it.
TEST(DxfFile, OutsideReaderIgnoresTheMachinesSettings) {
  namespace fs = std::filesystem;
  const fs::path dir = TempPath("machine");
  fs::remove_all(dir);
  for (const char* sub : {"config/ezdxf", "home/.config/ezdxf", "cwd", "path/ezdxf"})
    fs::create_directories(dir / sub);
  for (const char* ini : {"config/ezdxf/ezdxf.ini", "home/.config/ezdxf/ezdxf.ini", "cwd/ezdxf.ini", "broken.ini"})
    std::ofstream(dir / ini) << "[core\nfont_cache_directory = /nowhere\n";
  std::ofstream(dir / "path/ezdxf/__init__.py") << "raise SystemExit('another ezdxf')\n";
  for (const auto& e : fs::directory_iterator("/usr/lib"))
    if (e.path().filename().string().rfind("python3.", 0) == 0) {
      const fs::path site = dir / "home/.local/lib" / e.path().filename() / "site-packages/ezdxf";
      fs::create_directories(site);
      std::ofstream(site / "__init__.py") << "raise SystemExit('a user\\'s ezdxf')\n";
    }
  const std::string path = (dir / "text.dxf").string();
  {
    dbtest::WorkingDb w;
    Add(w.db, new AcDbText(AcGePoint3d(1, 2, 0), "日照分析", AcDbObjectId::kNull, 2.0, 0));
    ASSERT_EQ(Acad::eOk, w.db.dxfOut(path.c_str()));
  }
  const std::string measure =
      "from ezdxf import bbox\n"
      "for e in ezdxf.readfile(sys.argv[1]).modelspace().query('TEXT'):\n"
      "    b = bbox.extents([e])\n"
      "    print('%.6f %.6f %.6f %.6f' % (b.extmin.x, b.extmin.y, b.extmax.x, b.extmax.y))\n";
  const KdOutsideRun plain = KdRunEzdxfScript(measure, {path});
  ASSERT_EQ(0, plain.status) << plain.Report();
  ASSERT_EQ("1.000000 1.334000 9.000000 4.000000\n", plain.out) << plain.Report();
  const std::string d = KdShellQuoted(dir.string());
  const struct {
    const char* what;
    std::string before;
  } machines[] = {
      {"a configuration in XDG_CONFIG_HOME", "XDG_CONFIG_HOME=" + d + "/config "},
      {"a configuration in the home folder", "HOME=" + d + "/home XDG_CONFIG_HOME= "},
      {"a configuration in the current folder", "cd " + d + "/cwd && "},
      {"a configuration named by EZDXF_CONFIG_FILE", "EZDXF_CONFIG_FILE=" + d + "/broken.ini "},
      {"another ezdxf on PYTHONPATH", "PYTHONPATH=" + d + "/path "},
      {"another ezdxf among the user's packages", "HOME=" + d + "/home "},
  };
  for (const auto& m : machines) {
    SCOPED_TRACE(m.what);
    const KdOutsideRun check = KdRunOutside(m.before + KdDxfCheckCommand(path));
    EXPECT_EQ(0, check.status) << check.Report();
    EXPECT_EQ(path + ": OK\n", check.out) << check.Report();
    const KdOutsideRun read = KdRunEzdxfScript(measure, {path}, m.before);
    EXPECT_EQ(plain.out, read.out) << read.Report();
  }
  fs::remove_all(dir);
}

// A save writes beside the file under its process's name and moves it over
// the file when whole: another process's temporary file beside it stays, and
// a save that fails (a full disk) keeps the previous file and leaves nothing.
TEST(DxfFile, SaveWritesBesideUnderItsProcessName) {
  namespace fs = std::filesystem;
  const fs::path dir = TempPath("beside");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "site.dxf").string();
  for (const char* other : {"site.dxf.tmp", "site.dxf.1.tmp"}) std::ofstream(dir / other) << "another process";
  auto listing = [&] {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  };
  auto bytes = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::set<std::string> want = {"site.dxf", "site.dxf.tmp", "site.dxf.1.tmp"};
  dbtest::WorkingDb w;
  Add(w.db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 10, 0)));
  ASSERT_EQ(Acad::eOk, w.db.dxfOut(path.c_str()));
  EXPECT_EQ(want, listing());
  EXPECT_EQ("another process", bytes((dir / "site.dxf.tmp").string()));
  const std::string saved = bytes(path);
  for (int i = 0; i < 200; ++i) Add(w.db, new AcDbLine(AcGePoint3d(i, 0, 0), AcGePoint3d(i, 10, 0)));
  {
    FileSizeLimit full(saved.size() + 100);
    EXPECT_NE(Acad::eOk, w.db.dxfOut(path.c_str()));
  }
  EXPECT_EQ(want, listing());
  EXPECT_EQ(saved, bytes(path));
  EXPECT_EQ("another process", bytes((dir / "site.dxf.tmp").string()));
  fs::remove_all(dir);
  // This process's own name held beside the file: the save takes another.
  planted::WritesPastHeldNames(
      "site.dxf", [&](const std::string& p) { return w.db.dxfOut(p.c_str()) == Acad::eOk; },
      [&](const std::string& p) {
        dbtest::WorkingDb back;
        EXPECT_EQ(Acad::eOk, back.db.dxfIn(p.c_str())) << back.db.lastDxfError();
        EXPECT_EQ(Dump(w.db), Dump(back.db));
      });
}

// Extended data is what follows a 1001 group with codes of 1000 and above; a
// group below 1000 after it is the record's own. Such a record (a 1001 early
// in it) lost its name or its points, and its save was refused on reopening.
TEST(DxfFile, ExtendedDataHoldsOnlyTheGroupsOfItsApplication) {
  const std::string head = "0\nSECTION\n2\nENTITIES\n", tail = "0\nENDSEC\n0\nEOF\n";
  auto xdata = [](const AcDbObject* o) {
    std::string s;
    for (const AcDbDxfItem& it : o->xDataItems())
      s += std::to_string(it.code) + "=" + (it.code == 1040 ? std::to_string(it.real) : it.str) + ";";
    return s;
  };
  struct Case {
    const char* name;
    std::string content;
    std::function<void(AcDbDatabase&)> check;
  } cases[] = {
      {"ltype_named_after_its_xdata",
       "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLTYPE\n0\nLTYPE\n5\n30\n100\nAcDbSymbolTableRecord\n1001\nAPP\n1000\nnote\n"
       "100\nAcDbLinetypeTableRecord\n2\nDASH\n70\n0\n3\n__ __\n72\n65\n73\n1\n40\n3.0\n49\n-3.0\n0\nENDTAB\n" + tail,
       [&](AcDbDatabase& db) {
         auto* lt = Obj<AcDbLinetypeTableRecord>(dbi::FindRecord(db.linetypeTableId(), "DASH"));
         ASSERT_NE(nullptr, lt);
         EXPECT_EQ(0x30u, lt->handle().value());
         EXPECT_EQ("1001=APP;1000=note;", xdata(lt));
       }},
      {"line_points_after_its_xdata",
       head + "0\nLINE\n5\n2A\n8\n0\n1001\nAPP\n1000\na\n10\n1.0\n20\n2.0\n30\n3.0\n11\n4.0\n21\n5.0\n31\n6.0\n1040\n2.5\n" +
           tail,
       [&](AcDbDatabase& db) {
         ASSERT_EQ(1u, ModelSpace(db).size());
         auto* l = AcDbLine::cast(ModelSpace(db)[0]);
         ASSERT_NE(nullptr, l);
         EXPECT_TRUE(l->startPoint().isEqualTo(AcGePoint3d(1, 2, 3)));
         EXPECT_TRUE(l->endPoint().isEqualTo(AcGePoint3d(4, 5, 6)));
         EXPECT_EQ("1001=APP;1000=a;1040=2.500000;", xdata(l));
       }},
      {"handle_and_layer_after_xdata",
       head + "0\nCIRCLE\n1001\nAPP\n1070\n7\n5\n2B\n8\nWALLS\n10\n0\n20\n0\n30\n0\n40\n2.0\n" + tail,
       [&](AcDbDatabase& db) {
         ASSERT_EQ(1u, ModelSpace(db).size());
         auto* c = AcDbCircle::cast(ModelSpace(db)[0]);
         ASSERT_NE(nullptr, c);
         EXPECT_EQ(0x2Bu, c->handle().value());
         EXPECT_EQ(2.0, c->radius());
         char* layer = c->layer();
         EXPECT_STREQ("WALLS", layer);
         acutDelString(layer);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath(c.name);
    std::ofstream(path) << c.content;
    {
      dbtest::WorkingDb w;
      ASSERT_EQ(Acad::eOk, w.db.dxfIn(path.c_str())) << w.db.lastDxfError();
      c.check(w.db);
    }
    // What was read saves and opens again, with the same content.
    const std::string saved = TempPath((std::string(c.name) + "_saved.dxf").c_str());
    std::ofstream(saved) << SavedTwice(path, c.name);
    {
      dbtest::WorkingDb w;
      ASSERT_EQ(Acad::eOk, w.db.dxfIn(saved.c_str())) << w.db.lastDxfError();
      c.check(w.db);
    }
    std::remove(path.c_str());
    std::remove(saved.c_str());
  }
}

namespace {

// Every value line of a DXF text that is no finite number where one is due
// ("inf", "-inf", "nan").
std::vector<std::string> NonFiniteValues(const std::string& dxf) {
  std::istringstream is(dxf);
  std::string code, value;
  std::vector<std::string> bad;
  while (std::getline(is, code) && std::getline(is, value)) {
    AcDbDxfKind k = acdbDxfKind(std::atoi(code.c_str()));
    if ((k == AcDbDxfKind::kReal || k == AcDbDxfKind::kPoint) && !std::isfinite(std::strtod(value.c_str(), nullptr)))
      bad.push_back(code + ": " + value);
  }
  return bad;
}

}  // namespace

// A text of height 1e308 (a font file's height taken as it was) has extents
// beyond any double: the drawing's extents are those of its finite geometry,
// and the save opens again. The text keeps its height.
TEST(DxfFile, ExtentsComeFromFiniteGeometryOnly) {
  const std::string path = TempPath("huge_text.dxf");
  {
    dbtest::WorkingDb w;
    Add(w.db, new AcDbLine(AcGePoint3d(-2, 1, 0), AcGePoint3d(10, 5, 3)));
    // As the building heights label: left aligned, turned a whole turn.
    Add(w.db, new AcDbText(AcGePoint3d(10, 41, 0), "18.000", AcDbObjectId::kNull, 1e308, 2 * 3.14159265358979323846));
    // Centred: its start point lies beyond any double as well.
    auto* mc = new AcDbText(AcGePoint3d(0, 0, 0), "办公楼", AcDbObjectId::kNull, 1e308, 0);
    mc->setHorizontalMode(AcDb::kTextCenter);
    mc->setVerticalMode(AcDb::kTextVertMid);
    mc->setAlignmentPoint(AcGePoint3d(20, 30, 0));
    Add(w.db, mc);
    ASSERT_EQ(Acad::eOk, w.db.dxfOut(path.c_str())) << w.db.lastDxfError();
    EXPECT_TRUE(w.db.extmin().isEqualTo(AcGePoint3d(-2, 1, 0)));
    EXPECT_TRUE(w.db.extmax().isEqualTo(AcGePoint3d(10, 5, 3)));
  }
  const std::string text = ReadAll(path);
  EXPECT_EQ(std::vector<std::string>{}, NonFiniteValues(text));
  EXPECT_NE(std::string::npos, text.find("$EXTMIN\n 10\n-2.0\n 20\n1.0\n 30\n0.0\n")) << text.substr(0, 400);
  {
    dbtest::WorkingDb w;
    ASSERT_EQ(Acad::eOk, w.db.dxfIn(path.c_str())) << w.db.lastDxfError();
    std::vector<AcDbEntity*> ents = ModelSpace(w.db);
    ASSERT_EQ(3u, ents.size());
    for (int k : {1, 2}) {
      auto* t = AcDbText::cast(ents[size_t(k)]);
      ASSERT_NE(nullptr, t);
      EXPECT_EQ(1e308, t->height());
    }
    EXPECT_TRUE(AcDbText::cast(ents[2])->alignmentPoint().isEqualTo(AcGePoint3d(20, 30, 0)));
  }
  SavedTwice(path, "huge_text");
  std::remove(path.c_str());
}

// A value that is not finite in an object itself has no form in a file that
// any reader takes: the save is refused naming the object and the group, and
// the file saved before stays as it was.
TEST(DxfFile, ANonFiniteValueRefusesTheSaveNamingItsObject) {
  struct Case {
    const char* name;
    std::function<AcDbEntity*()> make;
    const char* error;  // after the entity's handle
  } cases[] = {
      {"line_end_nan", [] { return new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(NAN, 1, 0)); },
       ": value \"nan\" for group 11 is not finite"},
      // Extended data refuses it where it is set (setXData); a constructor
      // still takes it.
      {"xdata_real_inf",
       [] {
         auto* l = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, INFINITY, 0));
         resbuf* xd = acutBuildList(1001, "APP", 1040, INFINITY, 0);
         EXPECT_EQ(Acad::eInvalidInput, l->setXData(xd));
         acutRelRb(xd);
         return l;
       },
       ": value \"inf\" for group 21 is not finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath(c.name);
    dbtest::WorkingDb w;
    dbtest::RegApp(w.db, "APP");
    Add(w.db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)));
    ASSERT_EQ(Acad::eOk, w.db.dxfOut(path.c_str()));
    const std::string before = ReadAll(path);
    AcDbObjectId id = Add(w.db, c.make());
    EXPECT_NE(Acad::eOk, w.db.dxfOut(path.c_str()));
    char handle[32];
    id.handle().getIntoAsciiBuffer(handle, sizeof handle);
    EXPECT_EQ(std::string("LINE ") + handle + c.error, w.db.lastDxfError());
    EXPECT_EQ(before, ReadAll(path));
    std::remove(path.c_str());
  }
}

// A region whose body this reader cannot take (a number that is not finite, a
// reference to the wrong record) reads without loops and is written back as
// it was read: its body was lost on the next save, or its loops held inf.
TEST(DxfFile, ARegionBodyNotReadIsKeptAsRead) {
  // SAT text in the file's form, for the characters used here.
  auto encoded = [](const std::string& s) {
    std::string r;
    for (char c : s) r += c == ' ' ? ' ' : char(c ^ 0x5F);
    return r;
  };
  std::string base;
  {
    const std::string path = TempPath("region_body.dxf");
    dbtest::WorkingDb w;
    AcDbVoidPtrArray curves, regions;
    curves.append(new AcDbCircle(AcGePoint3d(6, 3, 0), AcGeVector3d::kZAxis, 0.7));
    ASSERT_EQ(Acad::eOk, AcDbRegion::createFromCurves(curves, regions));
    delete static_cast<AcDbEntity*>(curves[0]);
    ASSERT_EQ(1, regions.length());
    Add(w.db, static_cast<AcDbRegion*>(regions[0]));
    ASSERT_EQ(Acad::eOk, w.db.dxfOut(path.c_str()));
    base = ReadAll(path);
    std::remove(path.c_str());
  }
  const struct {
    const char* name;
    std::string from, to;
  } cases[] = {
      {"point_at_inf", encoded("point $-1 -1 $-1 "), encoded("point $-1 -1 $-1 inf ")},
      {"shell_is_the_body", encoded("lump $-1 -1 $-1 $-1 $2 "), encoded("lump $-1 -1 $-1 $-1 $0 ")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = base;
    size_t at = text.find(c.from);
    ASSERT_NE(std::string::npos, at);
    text.replace(at, c.from.size(), c.to);
    const std::string path = TempPath(c.name);
    std::ofstream(path, std::ios::binary) << text;
    {
      dbtest::WorkingDb w;
      ASSERT_EQ(Acad::eOk, w.db.dxfIn(path.c_str())) << w.db.lastDxfError();
      ASSERT_EQ(1u, ModelSpace(w.db).size());
      auto* r = AcDbRegion::cast(ModelSpace(w.db)[0]);
      ASSERT_NE(nullptr, r);
      AcDbExtents e;
      EXPECT_NE(Acad::eOk, r->getGeomExtents(e));  // no loops
    }
    const std::string saved = SavedTwice(path, c.name);
    EXPECT_NE(std::string::npos, saved.find(c.to));
    auto body = [](const std::string& dxf) {
      size_t from = dxf.find("AcDbModelerGeometry");
      return dxf.substr(from, dxf.find("  0\n", from) - from);
    };
    EXPECT_EQ(body(text), body(saved));
    std::remove(path.c_str());
  }
}

// Header variables outside what the host's variables take (SETVAR refuses
// them) leave the drawing's own value; those inside are taken.
TEST(DxfFile, HeaderValuesOutsideTheirRangeLeaveTheDrawingsOwn) {
  const struct {
    const char* variable;
    int code;
    const char* value;
    double taken;  // what the drawing holds after the read (a new drawing's value when refused)
  } cases[] = {
      {"$CECOLOR", 62, "257", 256},   {"$CECOLOR", 62, "3", 3},
      {"$TEXTSIZE", 40, "-2.5", 2.5}, {"$TEXTSIZE", 40, "0", 2.5}, {"$TEXTSIZE", 40, "3.5", 3.5},
      {"$LTSCALE", 40, "0", 1},       {"$CELTSCALE", 40, "-1", 1}, {"$LTSCALE", 40, "20", 20},
      {"$INSUNITS", 70, "21", 4},     {"$INSUNITS", 70, "-1", 4},  {"$INSUNITS", 70, "6", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + " " + c.value);
    const std::string path = TempPath("header_value.dxf");
    std::ofstream(path) << "0\nSECTION\n2\nHEADER\n9\n" << c.variable << "\n" << c.code << "\n" << c.value
                        << "\n0\nENDSEC\n0\nEOF\n";
    AcDbDatabase db(false, true);
    ASSERT_EQ(Acad::eOk, db.dxfIn(path.c_str())) << db.lastDxfError();
    const std::string v = c.variable;
    const double got = v == "$CECOLOR"    ? db.cecolor().colorIndex()
                       : v == "$TEXTSIZE" ? db.textsize()
                       : v == "$LTSCALE"  ? db.ltscale()
                       : v == "$CELTSCALE" ? db.celtscale()
                                           : db.insunits();
    EXPECT_EQ(c.taken, got);
    std::remove(path.c_str());
  }
}

namespace {

// One read and save of a file: "" when saved, else the reader's or the
// writer's message ("read: ..." / "save: ...").
std::string ReadSave(const std::string& in, const std::string& out) {
  dbtest::WorkingDb w;
  if (w.db.dxfIn(in.c_str()) != Acad::eOk) return "read: " + w.db.lastDxfError();
  if (w.db.dxfOut(out.c_str()) != Acad::eOk) return "save: " + w.db.lastDxfError();
  return "";
}

// The sample drawing's lines; numbers of the value lines of numeric groups.
std::vector<std::string> SampleLines(std::vector<size_t>& numeric) {
  const char* src = std::getenv("KD_SOURCE_DIR");
  std::ifstream is(std::string(src ? src : "../../..") + "/samples/site.dxf");
  std::vector<std::string> lines;
  for (std::string l; std::getline(is, l);) lines.push_back(l);
  for (size_t k = 0; k + 1 < lines.size(); k += 2) {
    const AcDbDxfKind kind = acdbDxfKind(std::atoi(lines[k].c_str()));
    if (kind == AcDbDxfKind::kReal || kind == AcDbDxfKind::kPoint) numeric.push_back(k + 1);
  }
  return lines;
}

}  // namespace

// Every real of the sample drawing set in turn to the extremes of a double:
// a drawing that opens saves, and its save reads back to the same text; a
// refused one is refused by the reader, naming the line of the value or of
// its object. An angle of 1e308 (its radians overflow) opened and then
// refused every save.
// One extreme a test, so that the sweep's runs share the cores.
class ExtremeValueSweep : public ::testing::TestWithParam<const char*> {};

TEST_P(ExtremeValueSweep, EveryValueTheReaderTakesIsWrittenAndReadBackEqual) {
  std::vector<size_t> numeric;
  const std::vector<std::string> lines = SampleLines(numeric);
  ASSERT_GT(numeric.size(), 300u);
  const char* x = GetParam();
  // In memory where the machine has it: hundreds of files are written.
  const std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm/kd_arxdb_" + std::to_string(getpid()) + "_" : TempPath("");
  const std::string in = dir + "sweep.dxf", a = dir + "sweep_1.dxf", b = dir + "sweep_2.dxf";
  int opened = 0, refused = 0;
  std::vector<std::string> faults;
  for (size_t at : numeric) {
    const std::string where = "line " + std::to_string(at + 1) + " (group " + lines[at - 1] + ") = " + x + ": ";
    {
      std::ofstream os(in, std::ios::binary);
      for (size_t k = 0; k < lines.size(); ++k) os << (k == at ? std::string(x) : lines[k]) << '\n';
    }
    std::string fault = ReadSave(in, a);
    if (fault.rfind("read: ", 0) == 0) {
      ++refused;
      // The value's line, or its object's when the value is made on the way in.
      const long line = std::atol(fault.c_str() + std::strlen("read: line "));
      if (fault.rfind("read: line ", 0) != 0 || line <= 0 || line > long(at + 1)) faults.push_back(where + fault);
      continue;
    }
    ++opened;
    if (fault.empty()) fault = ReadSave(a, b);
    if (fault.empty()) fault = FirstDifference(ReadAll(a), ReadAll(b));
    if (!fault.empty()) faults.push_back(where + fault);
  }
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  EXPECT_EQ("", all) << opened << " opened, " << refused << " refused";
  for (const std::string& p : {in, a, b}) std::remove(p.c_str());
}

INSTANTIATE_TEST_SUITE_P(DxfFile, ExtremeValueSweep,
                         ::testing::Values("1e308", "-1e308", "5e307", "-5e307", "1e300", "-0", "4.9e-324",
                                           "-2.2250738585072014e-308"));

// A value made on the way in (a viewport's width from its aspect, a hatch
// edge's vertex) that the writer could not write refuses the file, naming
// its object's line: such drawings opened and then refused every save.
TEST(DxfFile, ValuesMadeOnTheWayInThatCannotBeWrittenRefuseTheFile) {
  struct Case {
    const char* name;
    const char* content;
    const char* error;
  } cases[] = {
      {"viewport_width", "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nVPORT\n0\nVPORT\n2\n*Active\n40\n1e300\n41\n1e10\n"
       "0\nENDTAB\n0\nENDSEC\n0\nEOF\n",
       "line 10: VPORT "},
      {"hatch_edge_arc", "0\nSECTION\n2\nENTITIES\n0\nHATCH\n100\nAcDbHatch\n91\n1\n92\n1\n93\n1\n72\n2\n10\n1e308\n20\n0\n"
       "40\n1e308\n50\n0\n51\n90\n73\n1\n0\nENDSEC\n0\nEOF\n",
       "line 6: HATCH "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath(c.name);
    std::ofstream(path) << c.content;
    dbtest::WorkingDb w;
    EXPECT_EQ(Acad::eDxfReadAborted, w.db.dxfIn(path.c_str()));
    EXPECT_EQ(0u, w.db.lastDxfError().find(c.error)) << w.db.lastDxfError();
    EXPECT_NE(std::string::npos, w.db.lastDxfError().find("is not finite")) << w.db.lastDxfError();
    std::remove(path.c_str());
  }
}

// Any text the writer takes reads back equal, save after save: a CR or LF
// (a city name holding one reached every log record) is written as a blank,
// as a line of the file cannot hold it, and was refused on reopening; a
// backslash that would begin a \U+ or \M+ escape was read back as the
// character it names. Texts in a text entity, its extended data and a
// dictionary's Xrecord, built from the bytes that make these cases.
TEST(DxfFile, AnyTextWrittenReadsBackEqual) {
  const char bytes[] = {'a', ' ', '\\', 'U', 'u', 'M', 'm', '+', '0', '5', 'C', 'f', '^', 'J', '\r', '\n',
                        '\x81', '\xB0', '\xA1', '\x5C', '\xFE'};
  std::srand(51);
  std::vector<std::string> texts = {"a\nb", "a\r\nb", "\r", "\\U+0041", "\\\\U+0041", "\\M+18140", "C:\\U+12345",
                                    "\xB0\\U+0041", "\xB0\n\\U+0041", "\\U+004", "^J^M^ ", "\xB0"};
  for (int k = 0; k < 400; ++k) {
    std::string t;
    for (int n = std::rand() % 16; n > 0; --n) t += bytes[std::rand() % sizeof bytes];
    texts.push_back(t);
  }
  auto expected = [](std::string t) {
    for (char& c : t)
      if (c == '\r' || c == '\n') c = ' ';
    return t;
  };
  const std::string a = TempPath("texts_1.dxf"), b = TempPath("texts_2.dxf");
  {
    dbtest::WorkingDb w;
    dbtest::RegApp(w.db, "APP");
    for (const std::string& t : texts) {
      auto* e = new AcDbText(AcGePoint3d(0, 0, 0), t.c_str());
      resbuf* xd = acutBuildList(1001, "APP", 1000, t.c_str(), 0);
      EXPECT_EQ(Acad::eOk, e->setXData(xd));
      acutRelRb(xd);
      Add(w.db, e);
    }
    ASSERT_EQ(Acad::eOk, w.db.dxfOut(a.c_str()));
  }
  {
    dbtest::WorkingDb w;
    ASSERT_EQ(Acad::eOk, w.db.dxfIn(a.c_str())) << w.db.lastDxfError();
    std::vector<AcDbEntity*> ents = ModelSpace(w.db);
    ASSERT_EQ(texts.size(), ents.size());
    for (size_t k = 0; k < texts.size(); ++k) {
      auto* e = AcDbText::cast(ents[k]);
      ASSERT_NE(nullptr, e);
      EXPECT_EQ(expected(texts[k]), e->textStringConst()) << k;
      resbuf* xd = e->xData("APP");
      ASSERT_NE(nullptr, xd);
      ASSERT_NE(nullptr, xd->rbnext);
      EXPECT_EQ(expected(texts[k]), xd->rbnext->resval.rstring) << k;
      acutRelRb(xd);
    }
    ASSERT_EQ(Acad::eOk, w.db.dxfOut(b.c_str()));
  }
  EXPECT_EQ("", FirstDifference(ReadAll(a), ReadAll(b)));
  // The outside reader takes such texts (the random bytes above are not all GBK).
  {
    dbtest::WorkingDb w;
    for (const char* t : {"a\nb", "a\r\nb", "\\U+0041", "C:\\U+12345", "^J^M^ ", "\xB0\xA1\n\\M+18140"})
      Add(w.db, new AcDbText(AcGePoint3d(0, 0, 0), t));
    ASSERT_EQ(Acad::eOk, w.db.dxfOut(a.c_str()));
  }
  EXPECT_EQ("", KdDxfCheck(a));
  std::remove(a.c_str());
  std::remove(b.c_str());
}

namespace {

// Handles a saved text writes in references (owners, object ids, handles of
// extended data) that name no object of that text ("" when none).
std::string DanglingHandles(const std::string& text) {
  std::istringstream is(text);
  std::string code, value;
  std::set<std::string> objects;
  std::vector<std::pair<int, std::string>> refs;
  while (std::getline(is, code) && std::getline(is, value)) {
    const int c = std::atoi(code.c_str());
    if (c == 5 || c == 105) objects.insert(value);
    if ((c >= 320 && c <= 369) || c == 1005) refs.emplace_back(c, value);
  }
  std::string out;
  for (const auto& r : refs)
    if (r.second != "0" && !objects.count(r.second)) out += std::to_string(r.first) + "=" + r.second + " ";
  return out;
}

}  // namespace

// Every handle a save writes names an object of that save. Entities read
// before their tables (a file's sections out of order) stay with the model
// space the tables name; a reference to an object no table or section holds
// is written as 0.
TEST(DxfFile, EveryHandleASaveWritesNamesAnObjectOfIt) {
  std::string first = SavedTwice(Regress("entities_before_their_tables.dxf"), "before_tables");
  EXPECT_EQ("", DanglingHandles(first));
  size_t widgets = 0;
  for (size_t at = first.find("ACME_WIDGET\n"); at != std::string::npos; at = first.find("ACME_WIDGET\n", at + 1))
    ++widgets;
  EXPECT_EQ(5u, widgets);

  dbtest::WorkingDb w;
  // A layer record outside its table: no save holds it.
  auto* loose = new AcDbLayerTableRecord;
  loose->setName("LOOSE");
  AcDbObjectId looseId;
  ASSERT_EQ(Acad::eOk, w.db.addAcDbObject(looseId, loose));
  loose->close();
  dbtest::RegApp(w.db, "KDREF");
  auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
  resbuf* xd = acutBuildList(1001, "KDREF", 0);
  xd->rbnext = acutNewRb(1005);
  char handle[32];
  looseId.handle().getIntoAsciiBuffer(handle, sizeof handle);
  xd->rbnext->resval.rstring = acutNewString(handle);
  ASSERT_EQ(Acad::eOk, line->setXData(xd));
  acutRelRb(xd);
  Add(w.db, line);
  const std::string saved = TempPath("loose_ref.dxf");
  ASSERT_EQ(Acad::eOk, w.db.dxfOut(saved.c_str()));
  const std::string text = ReadAll(saved);
  EXPECT_EQ("", DanglingHandles(text));
  EXPECT_NE(std::string::npos, text.find("1001\nKDREF\n1005\n0\n")) << text;
  std::remove(saved.c_str());
}
