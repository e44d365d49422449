/*
 * Checks the database through its public calls: opening and erasing objects, handles and entity
 * names, dictionaries, groups, extended data, entity lists, tables, draw order and inserting one
 * drawing into another. Most tests start from a fresh dbtest::WorkingDb, add objects, close them
 * and open them again by id, because the status of an open depends on who still has the object
 * open. Result chains and strings handed out by the calls are released by the test. The last test
 * makes one allocation after another fail during an append and checks who owns each object
 * afterwards.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <functional>
#include <new>
#include <vector>
#include "DbTestSupport.h"

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Counts allocations down: set to n, it makes the nth one fail, and it reads 0 once that point was
// reached or when it is switched off. It is left out under the address and thread sanitizers, like
// the test that uses it.
extern std::atomic<long> g_failIn;  // FailingNew_test.cpp
#endif

using dbtest::Add;

// Follows one line through its open states: several readers or one writer, but not both, and an
// erased object opens only on request. Each close matters, since a forgotten one would change the
// status of the next open.
TEST(Database, OpenModesAndStatuses) {
  dbtest::WorkingDb w;
  AcDbObjectId id = Add(w.db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
  AcDbObject *r1 = nullptr, *r2 = nullptr, *wr = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(r1, id, AcDb::kForRead));
  ASSERT_EQ(Acad::eOk, acdbOpenObject(r2, id, AcDb::kForRead));
  EXPECT_EQ(Acad::eWasOpenForRead, acdbOpenObject(wr, id, AcDb::kForWrite));
  EXPECT_EQ(nullptr, wr);
  // Upgrading needs a single reader; here r2 still reads too. After r2 is closed the same call
  // succeeds.
  EXPECT_EQ(Acad::eHadMultipleReaders, r1->upgradeOpen());
  r2->close();
  ASSERT_EQ(Acad::eOk, r1->upgradeOpen());
  EXPECT_EQ(Acad::eWasOpenForWrite, acdbOpenObject(r2, id, AcDb::kForRead));
  EXPECT_EQ(Acad::eOk, r1->erase());
  EXPECT_EQ(Acad::eWasErased, r1->erase());
  r1->close();
  EXPECT_EQ(Acad::eWasErased, acdbOpenObject(r1, id, AcDb::kForRead));
  // The last argument asks for erased objects as well; without it the line could not be reached to
  // bring it back.
  ASSERT_EQ(Acad::eOk, acdbOpenObject(r1, id, AcDb::kForWrite, true));
  EXPECT_EQ(Acad::eOk, r1->erase(false));
  r1->close();
  EXPECT_FALSE(id.isErased());

  AcDbCircle* c = nullptr;
  // The object exists and is free, but it is a line, so the typed open refuses it.
  EXPECT_EQ(Acad::eNotThatKindOfClass, acdbOpenObject(c, id, AcDb::kForRead));
  AcDbLine* l = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(l, id, AcDb::kForRead));
  EXPECT_EQ(Acad::eNotOpenForWrite, l->setLayer("0"));  // setters need a write opening
  l->close();
  EXPECT_EQ(Acad::eNullObjectId, acdbOpenObject(r1, AcDbObjectId::kNull, AcDb::kForRead));
}

TEST(Database, LockedLayerRefusesWriteAndIdsOfDeadDatabaseAreInvalid) {
  // Declared outside the block so that it outlives the database it points into.
  AcDbObjectId id;
  {
    dbtest::WorkingDb w;
    AcDbObjectId lay = dbtest::AddLayer(w.db, "LOCKED");
    auto* e = new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1);
    e->setLayer(lay);
    id = Add(w.db, e);
    AcDbLayerTableRecord* lr = nullptr;
    acdbOpenObject(lr, lay, AcDb::kForWrite);
    lr->setIsLocked(true);
    lr->close();
    AcDbEntity* ent = nullptr;
    // The lock of the layer stops writing only; the same entity still opens for read.
    EXPECT_EQ(Acad::eOnLockedLayer, acdbOpenAcDbEntity(ent, id, AcDb::kForWrite));
    EXPECT_EQ(Acad::eOk, acdbOpenAcDbEntity(ent, id, AcDb::kForRead));
    ent->close();
    EXPECT_TRUE(id.isValid());
  }
  // The database and the circle are gone, but the stub behind the id is still allocated with its
  // database cleared, so the id can be asked and answers false.
  EXPECT_FALSE(id.isValid());
  AcDbObject* o = nullptr;
  EXPECT_NE(Acad::eOk, acdbOpenObject(o, id, AcDb::kForRead));
}

TEST(Database, HandlesAndAdsNames) {
  dbtest::WorkingDb w;
  AcDbObjectId id = Add(w.db, new AcDbPoint(AcGePoint3d(1, 2, 3)));
  AcDbHandle h = id.handle();
  // A 64-bit handle has at most 16 hex digits, so 20 characters leave room for the terminating
  // zero.
  char buf[20];
  ASSERT_TRUE(h.getIntoAsciiBuffer(buf));
  EXPECT_EQ(h, AcDbHandle(buf));
  AcDbObjectId back;
  EXPECT_EQ(Acad::eOk, w.db.getAcDbObjectId(back, false, h));
  EXPECT_EQ(id, back);
  // Far above the handles given out in this small drawing; with create false no stub is made for
  // it.
  EXPECT_EQ(Acad::eUnknownHandle, w.db.getAcDbObjectId(back, false, AcDbHandle(0xFFFFFF)));
  ads_name n;
  ASSERT_EQ(Acad::eOk, acdbGetAdsName(n, id));
  EXPECT_EQ(Acad::eOk, acdbGetObjectId(back, n));
  EXPECT_EQ(id, back);
  // A name that no database made is refused, not followed.
  ads_name bogus = {0x12345678, 0};
  EXPECT_EQ(Acad::eInvalidAdsName, acdbGetObjectId(back, bogus));
  EXPECT_EQ(nullptr, acdbEntGet(bogus));
  // The low half is the first argument and the high half the second, so the whole value is
  // 0x123489ABCDEF.
  AcDbHandle split(0x89ABCDEFu, 0x1234u);
  EXPECT_EQ(0x1234u, split.high());
  EXPECT_EQ(0x89ABCDEFu, split.low());
}

TEST(Database, NestedDictionariesAndXrecords) {
  dbtest::WorkingDb w;
  AcDbDictionary* nod = nullptr;
  ASSERT_EQ(Acad::eOk, w.db.getNamedObjectsDictionary(nod, AcDb::kForWrite));
  auto* sub = new AcDbDictionary;
  AcDbObjectId subId;
  // setAt takes the new dictionary into the database and leaves it open for write, which is why
  // sub can be filled below without being opened.
  ASSERT_EQ(Acad::eOk, nod->setAt("TAMBER_LOG", sub, subId));
  nod->close();
  auto* x = new AcDbXrecord;
  AcDbObjectId xid;
  ASSERT_EQ(Acad::eOk, sub->setAt("参数", x, xid));
  // Group codes and values alternate until the closing 0. "-5" looks like a number but has to come
  // back as a string. The temporary vector lives until the call has returned.
  resbuf* chain = acutBuildList(1, "-5", 40, 2.5, 1, "日照", 10, std::vector<double>{1, 2, 3}.data(), 0);
  ASSERT_EQ(Acad::eOk, x->setFromRbChain(chain));
  // The chain is released before the Xrecord is read back, so the checks below pass only if the
  // Xrecord took a copy.
  acutRelRb(chain);
  x->close();
  sub->close();

  // Case-insensitive keys; the chain comes back as it was set.
  ASSERT_EQ(Acad::eOk, acdbOpenObject(nod, w.db.namedObjectsDictionaryId(), AcDb::kForRead));
  AcDbObjectId found;
  EXPECT_EQ(Acad::eOk, nod->getAt("tamber_log", found));
  EXPECT_EQ(subId, found);
  EXPECT_EQ(Acad::eKeyNotFound, nod->getAt("MISSING", found));
  nod->close();
  AcDbXrecord* xr = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(xr, xid, AcDb::kForRead));
  resbuf* out = nullptr;
  // The chain handed out belongs to the caller and stays valid after the Xrecord is closed.
  xr->rbChain(&out);
  xr->close();
  ASSERT_NE(nullptr, out);
  EXPECT_EQ(1, out->restype);
  EXPECT_STREQ("-5", out->resval.rstring);
  EXPECT_EQ(40, out->rbnext->restype);
  EXPECT_DOUBLE_EQ(2.5, out->rbnext->resval.rreal);
  EXPECT_STREQ("日照", out->rbnext->rbnext->resval.rstring);
  EXPECT_DOUBLE_EQ(3, out->rbnext->rbnext->rbnext->resval.rpoint[2]);
  acutRelRb(out);

  // A group code an Xrecord cannot hold changes nothing.
  ASSERT_EQ(Acad::eOk, acdbOpenObject(xr, xid, AcDb::kForWrite));
  resbuf* bad = acutBuildList(5, "1F", 0);
  EXPECT_EQ(Acad::eInvalidResBuf, xr->setFromRbChain(bad));
  acutRelRb(bad);
  // Still the four items set first: two strings, a real and a point.
  EXPECT_EQ(3u + 1u, xr->items().size());
  xr->close();

  // Removing an entry; erasing a dictionary erases what it holds.
  ASSERT_EQ(Acad::eOk, acdbOpenObject(sub, subId, AcDb::kForWrite));
  EXPECT_EQ(Acad::eKeyNotFound, sub->remove("nothing"));
  // Only the dictionary is erased here; the Xrecord inside it was closed before and is checked
  // through its id.
  EXPECT_EQ(Acad::eOk, sub->erase());
  sub->close();
  EXPECT_TRUE(xid.isErased());
}

TEST(Database, DictionaryRefusesWithoutWriteAndIteratesSorted) {
  dbtest::WorkingDb w;
  AcDbDictionary* nod = nullptr;
  w.db.getNamedObjectsDictionary(nod, AcDb::kForRead);
  auto* x = new AcDbXrecord;
  AcDbObjectId id;
  EXPECT_EQ(Acad::eNotOpenForWrite, nod->setAt("K", x, id));
  nod->close();
  // A refused setAt does not take the object, so the test still has to delete it.
  delete x;
  w.db.getNamedObjectsDictionary(nod, AcDb::kForWrite);
  for (const char* k : {"b", "C", "a"}) {
    auto* e = new AcDbXrecord;
    ASSERT_EQ(Acad::eOk, nod->setAt(k, e, id));
    e->close();
  }
  std::vector<std::string> keys;
  AcDbDictionaryIterator* it = nod->newIterator();
  for (; !it->done(); it->next()) keys.push_back(it->name());
  delete it;
  nod->close();
  // Sorted without regard to case: a plain byte order would put "ACAD_GROUP" and "C" before "a".
  // "ACAD_GROUP" is the entry that a default drawing already has.
  EXPECT_EQ((std::vector<std::string>{"a", "ACAD_GROUP", "b", "C"}), keys);
}

TEST(Database, AnonymousAndNamedGroups) {
  dbtest::WorkingDb w;
  AcDbObjectId a = Add(w.db, new AcDbPoint(AcGePoint3d(0, 0, 0)));
  AcDbObjectId b = Add(w.db, new AcDbPoint(AcGePoint3d(1, 0, 0)));
  AcDbDictionary* gd = nullptr;
  ASSERT_EQ(Acad::eOk, w.db.getGroupDictionary(gd, AcDb::kForWrite));
  auto* g1 = new AcDbGroup;
  AcDbObjectId gid;
  // The key "*" asks for a generated name; the first one in a drawing is "*A1".
  ASSERT_EQ(Acad::eOk, gd->setAt("*", g1, gid));
  auto* g2 = new AcDbGroup("named");
  AcDbObjectId gid2;
  ASSERT_EQ(Acad::eOk, gd->setAt("BUILDINGS", g2, gid2));
  gd->close();
  // The group is still open for write from setAt, although the dictionary that holds it is closed.
  EXPECT_EQ(Acad::eOk, g1->append(a));
  EXPECT_EQ(Acad::eOk, g1->append(b));
  EXPECT_EQ(Acad::eAlreadyInGroup, g1->append(a));
  std::string name;
  g1->getName(name);
  EXPECT_EQ("*A1", name);
  EXPECT_TRUE(g1->isAnonymous());
  EXPECT_FALSE(g2->isAnonymous());
  g1->close();
  g2->close();
  // An erased member is no longer counted.
  AcDbEntity* e = nullptr;
  acdbOpenAcDbEntity(e, a, AcDb::kForWrite);
  e->erase();
  e->close();
  ASSERT_EQ(Acad::eOk, acdbOpenObject(g1, gid, AcDb::kForRead));
  AcDbObjectIdArray ids;
  // The group itself was not changed: the erased point is left out when the ids are collected.
  EXPECT_EQ(1u, g1->allEntityIds(ids));
  EXPECT_EQ(b, ids[0]);
  g1->close();
}

TEST(Database, ExtendedDataByApplication) {
  dbtest::WorkingDb w;
  AcDbObjectId id = Add(w.db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 1, 0)));
  AcDbEntity* e = nullptr;
  acdbOpenAcDbEntity(e, id, AcDb::kForWrite);
  resbuf* xd = acutBuildList(1001, "jzwname", 1000, "办公楼", 1070, 3, 0);
  // Data is refused until its application is registered in the drawing; the same chain is accepted
  // after acdbRegApp.
  EXPECT_EQ(Acad::eRegappIdNotFound, e->setXData(xd));
  EXPECT_EQ(RTNORM, acdbRegApp("jzwname"));
  // Registering a name twice is reported as an error, and the first registration stays in force.
  EXPECT_EQ(RTERROR, acdbRegApp("jzwname"));
  EXPECT_EQ(RTNORM, acdbRegApp("KDENTVER"));
  EXPECT_EQ(Acad::eOk, e->setXData(xd));
  acutRelRb(xd);
  xd = acutBuildList(1001, "KDENTVER", 1000, "5.5", 0);
  EXPECT_EQ(Acad::eOk, e->setXData(xd));
  acutRelRb(xd);
  // Replacing one application keeps the other.
  xd = acutBuildList(1001, "JZWNAME", 1000, "住宅", 1010, std::vector<double>{1, 2, 3}.data(), 0);
  EXPECT_EQ(Acad::eOk, e->setXData(xd));
  acutRelRb(xd);
  e->close();
  acdbOpenAcDbEntity(e, id, AcDb::kForRead);
  resbuf* got = e->xData("jzwname");
  ASSERT_NE(nullptr, got);
  EXPECT_EQ(1001, got->restype);
  EXPECT_STREQ("住宅", got->rbnext->resval.rstring);
  EXPECT_EQ(1010, got->rbnext->rbnext->restype);
  // Nothing follows the point, so the integer of the first setting is gone: data is replaced as a
  // whole, not merged.
  EXPECT_EQ(nullptr, got->rbnext->rbnext->rbnext);
  acutRelRb(got);
  got = e->xData("kdentver");
  ASSERT_NE(nullptr, got);
  EXPECT_STREQ("5.5", got->rbnext->resval.rstring);
  acutRelRb(got);
  EXPECT_EQ(nullptr, e->xData("NONE"));
  e->close();
}

// Gives the first item with this group code, or null. The result points into the list, so a change
// made through it changes the list, and it must not be released separately.
static resbuf* Find(resbuf* rb, int code) {
  for (; rb; rb = rb->rbnext)
    if (rb->restype == code) return rb;
  return nullptr;
}

TEST(Database, EntityListsGetModNextLastDel) {
  dbtest::WorkingDb w;
  AcDbObjectId l = Add(w.db, new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(4, 0, 0)));
  auto* pl = new AcDbPolyline;
  pl->addVertexAt(0, AcGePoint2d(0, 0));
  pl->addVertexAt(1, AcGePoint2d(1, 0));
  pl->setElevation(3);
  pl->setThickness(24);
  AcDbObjectId p = Add(w.db, pl);
  ads_name n;
  acdbGetAdsName(n, l);
  resbuf* list = acdbEntGet(n);
  ASSERT_NE(nullptr, list);
  EXPECT_STREQ("LINE", Find(list, 0)->resval.rstring);
  EXPECT_STREQ("0", Find(list, 8)->resval.rstring);
  EXPECT_DOUBLE_EQ(4, Find(list, 11)->resval.rpoint[0]);
  // Change the layer (made when missing), the colour and the end point.
  Find(list, 8)->resval.rstring[0] = 'Z';
  resbuf* tail = list;
  while (tail->rbnext) tail = tail->rbnext;
  // The new item becomes part of the list, so the single acutRelRb below releases it as well.
  tail->rbnext = acutBuildList(62, 1, 0);
  Find(list, 11)->resval.rpoint[1] = 5;
  EXPECT_EQ(RTNORM, acdbEntMod(list));
  acutRelRb(list);
  AcDbLine* line = nullptr;
  acdbOpenObject(line, l, AcDb::kForRead);
  // The string is a copy for the caller and has to be given back with acutDelString.
  char* layer = line->layer();
  EXPECT_STREQ("Z", layer);
  acutDelString(layer);
  EXPECT_EQ(1, line->colorIndex());
  EXPECT_DOUBLE_EQ(5, line->endPoint().y);
  line->close();

  acdbGetAdsName(n, p);
  list = acdbEntGet(n);
  EXPECT_DOUBLE_EQ(3, Find(list, 38)->resval.rreal);
  EXPECT_DOUBLE_EQ(24, Find(list, 39)->resval.rreal);
  acutRelRb(list);

  // Entity names are arrays and cannot be compared with ==, so they are turned into ids first.
  auto idOf = [](const ads_name nm) {
    AcDbObjectId id;
    acdbGetObjectId(id, nm);
    return id;
  };
  ads_name first, next, last;
  // Null starts at the first entity; after that each call needs the name before it. Entities come
  // in the order they were added, and asking beyond the last gives RTERROR.
  ASSERT_EQ(RTNORM, acdbEntNext(nullptr, first));
  EXPECT_EQ(l, idOf(first));
  ASSERT_EQ(RTNORM, acdbEntNext(first, next));
  EXPECT_EQ(p, idOf(next));
  EXPECT_EQ(RTERROR, acdbEntNext(next, last));
  ASSERT_EQ(RTNORM, acdbEntLast(last));
  EXPECT_EQ(p, idOf(last));
  // entdel erases, a second entdel brings the entity back.
  EXPECT_EQ(RTNORM, acdbEntDel(last));
  EXPECT_TRUE(p.isErased());
  // The polyline is erased now, so the last entity is the line. The name in last stays good and is
  // used to bring the polyline back.
  ASSERT_EQ(RTNORM, acdbEntLast(n));
  EXPECT_EQ(l, idOf(n));
  EXPECT_EQ(RTNORM, acdbEntDel(last));
  EXPECT_FALSE(p.isErased());
  // A bad list changes nothing.
  resbuf* noName = acutBuildList(8, "X", 0);
  EXPECT_EQ(RTERROR, acdbEntMod(noName));
  acutRelRb(noName);
}

TEST(Database, TableSearchAndNext) {
  dbtest::WorkingDb w;
  dbtest::AddLayer(w.db, "KD_RZ_LK", 3);
  resbuf* r = acdbTblSearch("LAYER", "kd_rz_lk", 0);
  ASSERT_NE(nullptr, r);
  EXPECT_STREQ("LAYER", Find(r, 0)->resval.rstring);
  EXPECT_STREQ("KD_RZ_LK", Find(r, 2)->resval.rstring);
  EXPECT_EQ(3, Find(r, 62)->resval.rint);
  acutRelRb(r);
  EXPECT_EQ(nullptr, acdbTblSearch("LAYER", "NONE", 0));
  std::vector<std::string> names;
  // The 1 starts again at the first record and the 0 goes on from the one before; the loop ends
  // with the null after the last record. Each result is released before the next call.
  for (resbuf* t = acdbTblNext("LAYER", 1); t; t = acdbTblNext("LAYER", 0)) {
    names.push_back(Find(t, 2)->resval.rstring);
    acutRelRb(t);
  }
  EXPECT_EQ((std::vector<std::string>{"0", "KD_RZ_LK"}), names);
  ads_name nod;
  EXPECT_EQ(RTNORM, acdbNamedObjDict(nod));
  resbuf* g = acdbDictSearch(nod, "ACAD_GROUP", 0);
  ASSERT_NE(nullptr, g);
  EXPECT_STREQ("DICTIONARY", Find(g, 0)->resval.rstring);
  acutRelRb(g);
}

TEST(Database, DuplicateAndInvalidRecordNames) {
  dbtest::WorkingDb w;
  AcDbLayerTable* t = nullptr;
  w.db.getLayerTable(t, AcDb::kForWrite);
  auto* r = new AcDbLayerTableRecord;
  // "<" is not allowed in a record name. The record can still be given a valid name afterwards.
  EXPECT_EQ(Acad::eInvalidSymbolTableName, r->setName("A<B"));
  r->setName("0");
  // A default drawing already has layer "0". The table did not take the record, so the test
  // deletes it.
  EXPECT_EQ(Acad::eDuplicateRecordName, t->add(r));
  delete r;
  t->close();
  w.db.getLayerTable(t, AcDb::kForRead);
  r = new AcDbLayerTableRecord;
  r->setName("NEW");
  EXPECT_EQ(Acad::eNotOpenForWrite, t->add(r));
  delete r;
  t->close();
}

TEST(Database, DrawOrder) {
  dbtest::WorkingDb w;
  AcDbObjectId a = Add(w.db, new AcDbPoint(AcGePoint3d(0, 0, 0)));
  AcDbObjectId b = Add(w.db, new AcDbPoint(AcGePoint3d(1, 0, 0)));
  AcDbObjectId c = Add(w.db, new AcDbPoint(AcGePoint3d(2, 0, 0)));
  AcDbSortentsTable st;
  ASSERT_EQ(Acad::eOk, AcDbSortentsTable::getFor(st, w.db.modelSpaceId()));
  AcDbObjectIdArray ids;
  ids.append(a);
  // The points start in the order a, b, c; moving a to the top gives b, c, a.
  EXPECT_EQ(Acad::eOk, st.moveToTop(ids));
  AcDbObjectIdArray order;
  st.getFullDrawOrder(order);
  EXPECT_EQ(b, order[0]);
  EXPECT_EQ(a, order[2]);
  ids.setLogicalLength(0);
  ids.append(c);
  EXPECT_EQ(Acad::eOk, st.moveToBottom(ids));
  // The order is now c, b, a. The array still held the earlier result, so the check of index 0
  // also shows that the call replaces the contents instead of adding to them.
  st.getFullDrawOrder(order);
  EXPECT_EQ(c, order[0]);
}

TEST(Database, InsertDefinesABlockFromAnotherDrawing) {
  // Declared before w, so it outlives the working database that is filled from it. It has the
  // layer and the application name that the circle needs, and both have to travel with it.
  AcDbDatabase src;
  AcDbObjectId marks = dbtest::AddLayer(src, "MARKS", 5);
  dbtest::RegApp(src, "KD_APP");
  auto* c = new AcDbCircle(AcGePoint3d(1, 2, 0), AcGeVector3d::kZAxis, 3);
  c->setLayer(marks);
  Add(src, c);
  AcDbEntity* e = nullptr;
  acdbOpenAcDbEntity(e, c->objectId(), AcDb::kForWrite);
  resbuf* xd = acutBuildList(1001, "KD_APP", 1070, 1, 0);
  EXPECT_EQ(Acad::eOk, e->setXData(xd));
  acutRelRb(xd);
  e->close();

  dbtest::WorkingDb w;
  AcDbObjectId blockId;
  ASSERT_EQ(Acad::eOk, w.db.insert(blockId, "SPTAMBER", &src));
  AcDbObjectId again;
  // The first insert made the block, so the name is taken; an existing definition is not
  // overwritten.
  EXPECT_EQ(Acad::eDuplicateRecordName, w.db.insert(again, "SPTAMBER", &src));
  AcDbBlockTableRecord* rec = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(rec, blockId, AcDb::kForRead));
  ASSERT_EQ(1u, rec->entityIds().size());
  AcDbCircle* copy = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(copy, rec->entityIds()[0], AcDb::kForRead));
  rec->close();
  EXPECT_EQ(&w.db, copy->database());
  char* layer = copy->layer();
  EXPECT_STREQ("MARKS", layer);
  acutDelString(layer);
  // The layer has to be a record of the target drawing; an id still leading into src would be cut
  // off once src is destroyed.
  EXPECT_EQ(&w.db, copy->layerId().database());
  EXPECT_NEAR(3, copy->radius(), 0);
  copy->close();
  // The search goes through the working database, so it finds the name only if insert registered
  // it there.
  resbuf* app = acdbTblSearch("APPID", "KD_APP", 0);
  EXPECT_NE(nullptr, app);
  acutRelRb(app);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// An entity appended with vertices or attributes made before it was in the
// database, one allocation failing at each point of the append: each child is
// the database's or still its owner's, never both (the database then goes
// without deleting one twice); with nothing failing, all of them are in.
TEST(Database, AFailedAppendLeavesEachChildOneOwner) {
  // make builds an entity with four children outside the database, pending lists the children not
  // yet taken, and added counts those taken plus one for the end of sequence. A complete append
  // therefore gives 4 + 1 = 5.
  const struct {
    const char* name;
    std::function<AcDbEntity*(AcDbObjectId block)> make;
    std::function<std::vector<AcDbEntity*>(AcDbEntity*)> pending;
    std::function<size_t(AcDbEntity*)> added;
  } cases[] = {
      {"3d polyline",
       [](AcDbObjectId) {
         AcGePoint3dArray pts;
         for (int k = 0; k < 4; ++k) pts.append(AcGePoint3d(k, k % 2, k));
         return new AcDb3dPolyline(AcDb::k3dSimplePoly, pts, true);
       },
       [](AcDbEntity* e) { return AcDbVertexOwnerPolyline::cast(e)->pendingVertices(); },
       [](AcDbEntity* e) {
         auto* pl = AcDbVertexOwnerPolyline::cast(e);
         return pl->vertexIds().size() + !pl->seqendId().isNull();
       }},
      {"insert with attributes",
       [](AcDbObjectId block) {
         auto* ref = new AcDbBlockReference(AcGePoint3d(1, 2, 0), block);
         for (int k = 0; k < 4; ++k) ref->appendAttribute(new AcDbAttribute(AcGePoint3d(k, 0, 0), "v", "TAG"));
         return ref;
       },
       [](AcDbEntity* e) {
         auto& p = AcDbBlockReference::cast(e)->pendingAttributes();
         // Copied into a list of entity pointers, so that both cases can be checked by the same
         // code.
         return std::vector<AcDbEntity*>(p.begin(), p.end());
       },
       [](AcDbEntity* e) {
         auto* ref = AcDbBlockReference::cast(e);
         return ref->attributeIds().size() + !ref->seqendId().isNull();
       }},
  };
  for (const auto& c : cases)
    for (long n = 1;; ++n) {
      // A new database for each n, destroyed at the end of the round. Its destructor deletes what
      // it owns, so a child with two owners would be deleted twice there.
      dbtest::WorkingDb w;
      AcDbBlockTable* t = nullptr;
      ASSERT_EQ(Acad::eOk, w.db.getBlockTable(t, AcDb::kForWrite));
      auto* rec = new AcDbBlockTableRecord;
      rec->setName("B");
      AcDbObjectId block;
      ASSERT_EQ(Acad::eOk, t->add(block, rec));
      rec->close();
      t->close();
      AcDbEntity* e = c.make(block);
      AcDbBlockTableRecord* ms = nullptr;
      ASSERT_EQ(Acad::eOk, acdbOpenObject(ms, w.db.modelSpaceId(), AcDb::kForWrite));
      AcDbObjectId id;
      bool failed = false;
      // Set only now, so that the preparations above allocate normally and n counts the
      // allocations of the append alone.
      g_failIn = n;
      try {
        EXPECT_EQ(Acad::eOk, ms->appendAcDbEntity(id, e)) << c.name;
      } catch (const std::bad_alloc&) {
        failed = true;
      }
      // Read before the counter is switched off. Above 0 it means that the append made fewer than
      // n allocations, so the whole append has been covered.
      const bool reached = g_failIn == 0;
      g_failIn = 0;
      ms->close();
      if (failed) {
        // What is still pending must not be in the database. Children that got in are no longer
        // listed here and are left to the database.
        for (AcDbEntity* child : c.pending(e))
          EXPECT_FALSE(child->isDBRO()) << c.name << ": allocation " << n << " failed";
        // Depending on where the failure came, the owner may already be in the database, which
        // then deletes it. Otherwise the test does, along with the children still pending.
        if (!e->isDBRO()) delete e;
      } else {
        EXPECT_EQ(5u, c.added(e)) << c.name;
        EXPECT_TRUE(c.pending(e).empty()) << c.name;
        e->close();
      }
      // The loop ends when the failure point was not reached, not at the first success: a failure
      // dealt with inside the append still has to leave a complete entity.
      if (!reached) break;
    }
}
#endif
