// A write refused on a locked layer inside an application's command: the
// command the person started fails whole, says so once and goes no further;
// the host's own commands keep telling their refusals themselves.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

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

// What a block file holds: a line, a polyline of three vertices and a text
// with extended data, all on layer 0 unless a field says otherwise.
struct BlockFile {
  const char* what;
  double lineEnd = 1, vertexY = 1;
  int colour = 256;
  const char* xdata = "a";
  const char* layer = "0";   // the line's
  bool circle = false, text = true, textFirst = false;
};

AcDbObjectId SourceLayer(AcDbDatabase& db, const char* name) {
  AcDbLayerTable* table = nullptr;
  EXPECT_EQ(Acad::eOk, db.getLayerTable(table, AcDb::kForWrite));
  AcDbObjectId id;
  if (table->getAt(name, id) != Acad::eOk) {
    auto* rec = new AcDbLayerTableRecord();
    rec->setName(name);
    table->add(id, rec);
    rec->close();
  }
  table->close();
  return id;
}

// Writes the block file; answers the insert's "name=path" (a ".dwg" name).
std::string WriteBlockFile(const BlockFile& b) {
  const std::string dir = ::testing::TempDir();
  AcDbDatabase source(true, true);
  AcDbBlockTableRecord* ms = nullptr;
  EXPECT_EQ(Acad::eOk, acdbOpenObject(ms, source.modelSpaceId(), AcDb::kForWrite));
  auto add = [&](AcDbEntity* e, const char* layer) {
    e->setLayer(SourceLayer(source, layer));
    ms->appendAcDbEntity(e);
    e->close();
  };
  auto text = [&] {
    auto* t = new AcDbText(AcGePoint3d(0, 2, 0), "KD", AcDbObjectId::kNull, 0.5);
    AcDbDxfItem app, value;
    app.code = 1001, app.str = "KDAPP", value.code = 1000, value.str = b.xdata;
    t->setXDataItems({app, value});
    add(t, "0");
  };
  if (b.text && b.textFirst) text();
  auto* line = new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(b.lineEnd, 0, 0));
  line->setColorIndex(Adesk::UInt16(b.colour));
  add(line, b.layer);
  AcGePoint3dArray pts;
  pts.append(AcGePoint3d(0, 0, 0));
  pts.append(AcGePoint3d(1, b.vertexY, 0));
  pts.append(AcGePoint3d(2, 0, 0));
  add(new AcDb2dPolyline(AcDb::k2dSimplePoly, pts), "0");
  if (b.text && !b.textFirst) text();
  if (b.circle) add(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1), "0");
  ms->close();
  EXPECT_EQ(Acad::eOk, source.dxfOut((dir + "kd_block.dxf").c_str()));
  std::string arg = "KDBLOCK=" + dir + "kd_block.dwg";
  for (auto& ch : arg)
    if (ch == '/') ch = '\\';
  return arg;
}

void LockLayer0(bool locked) {
  AcDbLayerTable* table = nullptr;
  ASSERT_EQ(Acad::eOk, Db()->getLayerTable(table, AcDb::kForRead));
  AcDbLayerTableRecord* rec = nullptr;
  ASSERT_EQ(Acad::eOk, table->getAt("0", rec, AcDb::kForWrite));
  table->close();
  rec->setIsLocked(locked);
  rec->close();
}

// The block's entities now in the drawing, and how many references it has.
std::vector<AcDbObjectId> BlockEntities() {
  AcDbBlockTable* blocks = nullptr;
  EXPECT_EQ(Acad::eOk, Db()->getBlockTable(blocks, AcDb::kForRead));
  AcDbBlockTableRecord* rec = nullptr;
  std::vector<AcDbObjectId> ids;
  if (blocks->getAt("KDBLOCK", rec, AcDb::kForRead) == Acad::eOk) {
    for (AcDbObjectId id : rec->entityIds())
      if (!id.isErased()) ids.push_back(id);
    rec->close();
  }
  blocks->close();
  return ids;
}

int References() {
  AcDbBlockTableRecord* ms = nullptr;
  EXPECT_EQ(Acad::eOk, acdbOpenObject(ms, Db()->modelSpaceId(), AcDb::kForRead));
  int n = 0;
  for (AcDbObjectId id : ms->entityIds()) {
    AcDbBlockReference* ref = nullptr;
    if (id.isErased() || acdbOpenObject(ref, id, AcDb::kForRead) != Acad::eOk) continue;
    ++n;
    ref->close();
  }
  ms->close();
  return n;
}

// A block inserted again from its file with layer 0 locked: when the file
// gives what the block holds (also once the drawing was saved and opened
// again) nothing is written and the insert lands; when the file changed in
// any part, the redefinition is refused and the block stays as it was.
TEST(LockedLayer, ABlockRedefinedAsItWasWritesNothingOnALockedLayer) {
  const BlockFile kFiles[] = {
      {"the same"},
      {"a point moved", 2},
      {"a vertex moved", 1, 2},
      {"a colour", 1, 1, 1},
      {"extended data", 1, 1, 256, "b"},
      {"a layer the drawing lacks", 1, 1, 256, "a", "KDNEW"},
      {"one entity more", 1, 1, 256, "a", "0", true},
      {"one entity fewer", 1, 1, 256, "a", "0", false, false},
      {"another order", 1, 1, 256, "a", "0", false, true, true},
  };
  const std::string saved = ::testing::TempDir() + "kd_block_drawing.dxf";
  for (bool reopened : {false, true}) {
    for (const BlockFile& file : kFiles) {
      SCOPED_TRACE(std::string(file.what) + (reopened ? ", the drawing opened again" : ""));
      const std::string first = WriteBlockFile(BlockFile{"first"});
      {
        HostFixture host;
        host.Run("-insert\n" + first + "\n0,0\n\n\n\n");
        host.Run({"@save " + saved});
      }
      std::unique_ptr<HostFixture> opened(reopened ? new HostFixture(saved) : new HostFixture());
      HostFixture& host = *opened;
      if (!reopened) host.Run("-insert\n" + first + "\n0,0\n\n\n\n");
      const std::vector<AcDbObjectId> before = BlockEntities();
      ASSERT_EQ(3u, before.size());
      LockLayer0(true);
      const bool same = std::string(file.what) == "the same";
      const std::string out = host.Run("-insert\n" + WriteBlockFile(file) + "\n5,5\n\n\n\n");
      EXPECT_EQ(!same, out.find(u8"对象在锁定的图层上。") != std::string::npos) << out;
      EXPECT_EQ(same ? 2 : 1, References()) << out;
      EXPECT_TRUE(before == BlockEntities());
      // Unlocked, a changed file redefines the block.
      LockLayer0(false);
      host.Run("-insert\n" + WriteBlockFile(file) + "\n9,9\n\n\n\n");
      EXPECT_EQ(same, before == BlockEntities());
    }
  }
  std::remove(saved.c_str());
}

// ---- An act and the variables it changed ----

std::string VarText(const char* name) {
  resbuf rb;
  if (acedGetVar(name, &rb) != RTNORM) return "?";
  if (rb.restype == RTSTR) {
    std::string text = rb.resval.rstring ? rb.resval.rstring : "";
    acutDelString(rb.resval.rstring);
    return text;
  }
  if (rb.restype == RTSHORT) return std::to_string(rb.resval.rint);
  return std::to_string(rb.resval.rreal);
}

void SetVar(const char* name, const char* text) {
  resbuf rb;
  rb.restype = RTSTR;
  rb.resval.rstring = const_cast<char*>(text);
  rb.rbnext = nullptr;
  acedSetVar(name, &rb);
}

void SetVar(const char* name, int value) {
  resbuf rb;
  rb.restype = RTSHORT;
  rb.resval.rint = short(value);
  rb.rbnext = nullptr;
  acedSetVar(name, &rb);
}

bool HasLayer(const char* name) {
  AcDbLayerTable* table = nullptr;
  if (Db()->getLayerTable(table, AcDb::kForRead) != Acad::eOk) return false;
  const bool has = table->has(name);
  table->close();
  return has;
}

// A layer made and set current, with other drawing and session variables,
// as a command puts its results on a layer of its own.
void ChangeVariables(const char* layer) {
  AcDbLayerTable* table = nullptr;
  ASSERT_EQ(Acad::eOk, Db()->getLayerTable(table, AcDb::kForWrite));
  auto* rec = new AcDbLayerTableRecord();
  rec->setName(layer);
  table->add(rec);
  rec->close();
  table->close();
  SetVar("CLAYER", layer);
  SetVar("OSMODE", 0);
  SetVar("CMDECHO", 0);
  SetVar("USERS1", layer);
  Db()->setTextsize(7.5);
}

// What an act ends with: stands whole, a write refused on the locked layer,
// an allocation failing; a window's act: one failing after its unlock.
enum class Ending { kWhole, kRefused, kNoMemory, kNoMemoryUnlocked };
Ending g_ending = Ending::kWhole;

void ChangeThenEnd() {
  ChangeVariables("KDACT");
  Append(new AcDbLine(AcGePoint3d(0, 3, 0), AcGePoint3d(1, 3, 0)), "KDACT");
  if (g_ending == Ending::kRefused) OpenForWrite();
  if (g_ending == Ending::kNoMemory) throw std::bad_alloc();
}

// A window's act as the window layer's guard runs one: variables changed
// before it locks, then its change under the document's lock.
bool WindowAct(const std::string&, std::string&) {
  const int depth = headless::EnterHandler();
  bool failed = false;
  try {
    SetVar("CELTYPE", "BYBLOCK");
    acDocManager->lockDocument(acDocManager->curDocument(), AcAp::kWrite, "KDACT");
    ChangeThenEnd();
    acDocManager->unlockDocument(acDocManager->curDocument());
    if (g_ending == Ending::kNoMemoryUnlocked) throw std::bad_alloc();
  } catch (CException* e) {
    failed = true;
    e->Delete();
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  headless::LeaveHandler(depth, failed);
  return true;
}

// Adds a line, puts its results on a layer of its own, and waits for a point
// (a window's act may run meanwhile) before its second line.
void CmdWaits() {
  Append(new AcDbLine(AcGePoint3d(0, 1, 0), AcGePoint3d(1, 1, 0)), "0");
  ChangeVariables("KDCMD");
  ads_point pt;
  acedGetPoint(nullptr, "\nPoint: ", pt);
  Append(new AcDbLine(AcGePoint3d(0, 2, 0), AcGePoint3d(1, 2, 0)), "0");
}
void CmdChangesThenEnds() { ChangeThenEnd(); }

struct Variables {
  std::string clayer, celtype, osmode, cmdecho, users1;
  double textsize;
  bool operator==(const Variables& o) const {
    return clayer == o.clayer && celtype == o.celtype && osmode == o.osmode && cmdecho == o.cmdecho &&
           users1 == o.users1 && textsize == o.textsize;
  }
};
Variables Now() {
  return {VarText("CLAYER"), VarText("CELTYPE"), VarText("OSMODE"), VarText("CMDECHO"), VarText("USERS1"),
          Db()->textsize()};
}
std::ostream& operator<<(std::ostream& os, const Variables& v) {
  return os << v.clayer << " " << v.celtype << " " << v.osmode << " " << v.cmdecho << " " << v.users1 << " "
            << v.textsize;
}

// An act refused or failed, at the idle prompt (a command, a typed form, a
// window's act) or beside a command that waits (a window's act, a command
// typed transparently), is undone alone: its changes, every variable it set
// (the current layer its undo removed too), its lock; it leaves no step for U,
// and what waits stands. A window's act failing after it gave its lock back
// is undone whole too.
TEST(LockedLayer, ARefusedOrFailedActIsUndoneAloneWithItsVariables) {
  HostFixture host;
  acedRegCmds->addCommand("KDACTTEST", "TWAITS", "TWAITS", ACRX_CMD_MODAL, CmdWaits);
  acedRegCmds->addCommand("KDACTTEST", "TACTS", "TACTS", ACRX_CMD_MODAL | ACRX_CMD_TRANSPARENT,
                          CmdChangesThenEnds);
  headless::RegisterVerb("kdact", WindowAct);
  MakeLayer();
  g_onLocked = Append(new AcDbLine(AcGePoint3d(0, 9, 0), AcGePoint3d(1, 9, 0)), kLocked);
  SetLocked(true);
  const Variables before = Now();

  struct Case {
    const char* script;
    bool waits;   // beside TWAITS
  };
  const Case cases[] = {
      {"TACTS\n", false},
      {"@kdact\n", false},
      {"TWAITS\n@kdact\n5,5\n", true},
      {"TWAITS\n'TACTS\n5,5\n", true},
  };
  for (Ending act : {Ending::kRefused, Ending::kNoMemory, Ending::kNoMemoryUnlocked, Ending::kWhole})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.script + std::string(act == Ending::kRefused            ? " refused"
                                          : act == Ending::kNoMemory         ? " no memory"
                                          : act == Ending::kNoMemoryUnlocked ? " no memory after the unlock"
                                                                             : " whole"));
      // Failing after the unlock is a window's act's alone: a command ends whole.
      const bool window = std::string(c.script).find("@kdact") != std::string::npos;
      const Ending ending = act == Ending::kNoMemoryUnlocked ? (window ? Ending::kNoMemory : Ending::kWhole) : act;
      // A line of its own step before it, for U.
      host.Run("LINE\n0,20\n1,20\n\n");
      const int lines = CountLines();
      g_ending = act;
      const std::string out = host.Run(c.script);
      g_ending = Ending::kWhole;
      EXPECT_EQ(AcAp::kNotLocked, host.Document()->myLockMode()) << out;
      const size_t told = out.find(kTold);
      EXPECT_EQ(ending == Ending::kRefused, told != std::string::npos) << out;
      if (told != std::string::npos) {
        EXPECT_EQ(std::string::npos, out.find(kTold, told + 1)) << out;
      }
      if (ending == Ending::kWhole) {
        EXPECT_EQ(lines + 1 + (c.waits ? 2 : 0), CountLines()) << out;
        EXPECT_EQ("KDACT", VarText("CLAYER")) << out;
        host.Run("U\n");
        EXPECT_EQ(lines, CountLines());
      } else if (c.waits) {
        // The command stands, with its own variables.
        EXPECT_EQ(lines + 2, CountLines()) << out;
        EXPECT_TRUE(HasLayer("KDCMD")) << out;
        EXPECT_FALSE(HasLayer("KDACT")) << out;
        EXPECT_EQ("KDCMD", VarText("CLAYER")) << out;
        EXPECT_EQ(before.celtype, VarText("CELTYPE")) << out;
        EXPECT_EQ("0", VarText("OSMODE")) << out;
        host.Run("U\n");
      } else {
        EXPECT_EQ(lines, CountLines()) << out;
        EXPECT_FALSE(HasLayer("KDACT")) << out;
        EXPECT_EQ(before, Now()) << out;
      }
      // Whatever came before it is the next U's.
      EXPECT_EQ(lines, CountLines());
      host.Run("U\n");
      EXPECT_EQ(lines - 1, CountLines());
      // Back as it was for the next case.
      SetVar("OSMODE", std::stoi(before.osmode));
      SetVar("CMDECHO", std::stoi(before.cmdecho));
      SetVar("CLAYER", before.clayer.c_str());
      SetVar("CELTYPE", before.celtype.c_str());
      SetVar("USERS1", before.users1.c_str());
      Db()->setTextsize(before.textsize);
    }
  acedRegCmds->removeGroup("KDACTTEST");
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
