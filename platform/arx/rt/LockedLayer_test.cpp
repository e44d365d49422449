// A write refused on a locked layer inside an application's command: the
// command the person started fails whole, says so once and goes no further;
// the host's own commands keep telling their refusals themselves.
#include <gtest/gtest.h>

#include <string>

#include "aced.h"
#include "acedhost.h"
#include "dbents.h"
#include "dbmain.h"
#include "dbsymtb.h"
#include "headless.h"
#include <afxwin.h>

namespace {

using kdhost::HostFixture;

const char kLocked[] = "KDLOCK";
const std::string kTold = u8"图层KDLOCK已锁定，命令未执行！";

AcDbDatabase* Db() { return acdbHostApplicationServices()->workingDatabase(); }

AcDbObjectId Append(AcDbEntity* ent, const char* layer) {
  ent->setDatabaseDefaults(Db());
  ent->setLayer(layer);
  AcDbBlockTableRecord* ms = nullptr;
  EXPECT_EQ(Acad::eOk, acdbOpenObject(ms, Db()->modelSpaceId(), AcDb::kForWrite));
  AcDbObjectId id;
  ms->appendAcDbEntity(id, ent);
  ent->close();
  ms->close();
  return id;
}

AcDbObjectId g_onLocked;   // a line on the locked layer
bool g_after = false;      // the command went on after the refused write

void MakeLayer() {
  AcDbLayerTable* table = nullptr;
  ASSERT_EQ(Acad::eOk, Db()->getLayerTable(table, AcDb::kForWrite));
  auto* rec = new AcDbLayerTableRecord();
  rec->setName(kLocked);
  table->add(rec);
  rec->close();
  table->close();
}

void SetLocked(bool locked) {
  AcDbLayerTable* table = nullptr;
  ASSERT_EQ(Acad::eOk, Db()->getLayerTable(table, AcDb::kForRead));
  AcDbLayerTableRecord* rec = nullptr;
  ASSERT_EQ(Acad::eOk, table->getAt(kLocked, rec, AcDb::kForWrite));
  table->close();
  rec->setIsLocked(locked);
  rec->close();
}

// Each adds a line on layer 0, then writes the line on the locked layer.
void AddThen(void (*write)()) {
  Append(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)), "0");
  write();
  g_after = true;
}
void OpenForWrite() {
  AcDbEntity* ent = nullptr;
  if (acdbOpenObject(ent, g_onLocked, AcDb::kForWrite) == Acad::eOk) {
    ent->setColorIndex(1);
    ent->close();
  }
}
void Upgrade() {
  AcDbEntity* ent = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(ent, g_onLocked, AcDb::kForRead));
  if (ent->upgradeOpen() == Acad::eOk) ent->setColorIndex(1);
  ent->close();
}
void EntDel() {
  ads_name name;
  acdbGetAdsName(name, g_onLocked);
  acdbEntDel(name);
}
void HostErase() {
  ads_name name;
  acdbGetAdsName(name, g_onLocked);
  acedCommand(RTSTR, "ERASE", RTENAME, name, RTSTR, "", RTNONE);
}
// The refusal caught by the application: the command is failed all the same.
void Swallowed() {
  try {
    OpenForWrite();
  } catch (CException* e) {
    e->Delete();
  }
}

void CmdOpen() { AddThen(OpenForWrite); }
void CmdUpgrade() { AddThen(Upgrade); }
void CmdEntDel() { AddThen(EntDel); }
void CmdHostErase() { AddThen(HostErase); }
void CmdSwallowed() { AddThen(Swallowed); }

int CountLines() {
  AcDbBlockTableRecord* ms = nullptr;
  if (acdbOpenObject(ms, Db()->modelSpaceId(), AcDb::kForRead) != Acad::eOk) return -1;
  int n = 0;
  AcDbBlockTableRecordIterator* it = nullptr;
  ms->newIterator(it);
  for (; !it->done(); it->step()) ++n;
  delete it;
  ms->close();
  return n;
}

TEST(LockedLayer, ARefusedWriteFailsTheApplicationsCommandWholeAndToldOnce) {
  HostFixture host;
  struct Case {
    const char* command;
    AcRxFunctionPtr fn;
    bool goesOn;  // the application caught the refusal and went on
  };
  const Case cases[] = {
      {"TLOCKOPEN", CmdOpen, false},     {"TLOCKUPGRADE", CmdUpgrade, false},
      {"TLOCKENTDEL", CmdEntDel, false}, {"TLOCKERASE", CmdHostErase, false},
      {"TLOCKCAUGHT", CmdSwallowed, true},
  };
  for (const Case& c : cases) acedRegCmds->addCommand("KDLOCKTEST", c.command, c.command, ACRX_CMD_MODAL, c.fn);
  MakeLayer();
  g_onLocked = Append(new AcDbLine(AcGePoint3d(0, 9, 0), AcGePoint3d(1, 9, 0)), kLocked);
  SetLocked(true);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    g_after = false;
    const std::string out = host.Run(std::string(c.command) + "\n");
    const size_t at = out.find(kTold);
    EXPECT_NE(std::string::npos, at) << out;
    EXPECT_EQ(std::string::npos, out.find(kTold, at + 1)) << out;
    EXPECT_EQ(std::string::npos, out.find(u8"出错")) << out;   // no failure box
    EXPECT_EQ(c.goesOn, g_after) << out;
    EXPECT_EQ(1, CountLines()) << out;                         // the added line undone
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(ent, g_onLocked, AcDb::kForRead)) << out;
    EXPECT_NE(1, ent->colorIndex());
    ent->close();
  }

  // A window's act under the document's lock, no command running: its
  // handler ends there and the act is undone.
  const int depth = headless::EnterHandler();
  bool refused = false;
  g_after = false;
  try {
    ASSERT_EQ(Acad::eOk, acDocManager->lockDocument(host.Document(), AcAp::kWrite));
    AddThen(OpenForWrite);
    acDocManager->unlockDocument(host.Document());
  } catch (CException* e) {
    refused = true;
    e->Delete();
  }
  headless::LeaveHandler(depth, refused);
  EXPECT_TRUE(refused);
  EXPECT_FALSE(g_after);
  EXPECT_EQ(1, CountLines());
  EXPECT_EQ(AcAp::kNotLocked, host.Document()->myLockMode());

  // Typed by the person, the host's own command tells the refusal itself;
  // run by a typed form, it fails that form.
  std::string out = host.Run("ERASE\n0.5,9\n\n");
  EXPECT_EQ(std::string::npos, out.find(kTold)) << out;
  EXPECT_NE(std::string::npos, out.find(u8"对象在锁定的图层上。")) << out;
  EXPECT_EQ(1, CountLines()) << out;
  out = host.Run("(command \"ERASE\" (list 0.5 9.0) \"\")\n");
  EXPECT_NE(std::string::npos, out.find(kTold)) << out;
  EXPECT_EQ(1, CountLines()) << out;
  // Unlocked, the same command lands.
  SetLocked(false);
  g_after = false;
  host.Run("TLOCKOPEN\n");
  EXPECT_TRUE(g_after);
  EXPECT_EQ(2, CountLines());
  acedRegCmds->removeGroup("KDLOCKTEST");
}

// A block whose entities cannot all be erased is not redefined: no copy of the
// new entities joins the old ones.
TEST(LockedLayer, ABlockWithAnEntityOnALockedLayerIsNotRedefined) {
  HostFixture host;
  MakeLayer();
  AcDbBlockTable* blocks = nullptr;
  ASSERT_EQ(Acad::eOk, Db()->getBlockTable(blocks, AcDb::kForWrite));
  auto* block = new AcDbBlockTableRecord();
  block->setName("KDMARK");
  AcDbObjectId blockId;
  blocks->add(blockId, block);
  blocks->close();
  auto* old = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0));
  old->setDatabaseDefaults(Db());
  old->setLayer("0");
  block->appendAcDbEntity(old);
  old->close();
  old = new AcDbLine(AcGePoint3d(0, 1, 0), AcGePoint3d(1, 1, 0));
  old->setDatabaseDefaults(Db());
  old->setLayer(kLocked);
  block->appendAcDbEntity(old);
  old->close();
  block->close();

  AcDbDatabase source(true, true);
  AcDbBlockTableRecord* ms = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(ms, source.modelSpaceId(), AcDb::kForWrite));
  auto* circle = new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1);
  ms->appendAcDbEntity(circle);
  circle->close();
  ms->close();

  auto live = [&] {
    AcDbBlockTableRecord* rec = nullptr;
    EXPECT_EQ(Acad::eOk, acdbOpenObject(rec, blockId, AcDb::kForRead));
    int n = 0;
    for (AcDbObjectId id : rec->entityIds()) n += id.isErased() ? 0 : 1;
    rec->close();
    return n;
  };
  SetLocked(true);
  EXPECT_EQ(Acad::eOnLockedLayer, Db()->redefineBlock(blockId, &source));
  EXPECT_EQ(2, live());
  SetLocked(false);
  EXPECT_EQ(Acad::eOk, Db()->redefineBlock(blockId, &source));
  EXPECT_EQ(1, live());
}

// The host's edits typed by the person skip the objects on locked layers in
// one loop: the others are changed, the skip is told once and the line counts
// as refused. MIRROR neither copies nor erases an object it skips.
TEST(LockedLayer, TypedHostEditsSkipLockedObjectsToldOnceAsARefusedLine) {
  const struct Case {
    const char* script;
    int entities;  // in model space after it
  } cases[] = {
      {"ERASE\nALL\n\n", 1},
      {"MOVE\nALL\n\n0,0\n5,0\n", 2},
      {"ROTATE\nALL\n\n0,0\n90\n", 2},
      {"SCALE\nALL\n\n0,0\n2\n", 2},
      {"CHPROP\nALL\n\nC\n1\n\n", 2},
      {"MIRROR\nALL\n\n0,-5\n10,-5\nN\n", 3},   // the copy of the line on 0 alone
      {"MIRROR\nALL\n\n0,-5\n10,-5\nY\n", 2},   // that line mirrored, the locked one kept
      {"PEDIT\n0.5,0\nY\nJ\nALL\n\n\n", 2},     // the locked line is no piece to join
  };
  const std::string kSkipped = u8"对象在锁定的图层上。";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    HostFixture host;
    MakeLayer();
    Append(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)), "0");
    g_onLocked = Append(new AcDbLine(AcGePoint3d(0, 9, 0), AcGePoint3d(1, 9, 0)), kLocked);
    SetLocked(true);
    const int before = kdhost::RefusedLines();
    const std::string out = host.Run(c.script);
    const size_t at = out.find(kSkipped);
    EXPECT_NE(std::string::npos, at) << out;
    EXPECT_EQ(std::string::npos, out.find(kSkipped, at + 1)) << out;
    EXPECT_EQ(1, kdhost::RefusedLines() - before) << out;
    EXPECT_EQ(c.entities, CountLines()) << out;
    AcDbLine* line = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(line, g_onLocked, AcDb::kForRead)) << out;
    EXPECT_TRUE(line->startPoint().isEqualTo(AcGePoint3d(0, 9, 0)) && line->endPoint().isEqualTo(AcGePoint3d(1, 9, 0)));
    EXPECT_NE(1, line->colorIndex());
    line->close();
  }
}

}  // namespace
