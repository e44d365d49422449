// The headless host driven as a person would: a small application registers
// commands and LISP functions, scripts run them, answer prompts, pick,
// select, type forms and run host commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "aced.h"
#include "acedhost.h"
#include "acedidle.h"
#include "dbdict.h"
#include "dbents.h"
#include "dbhatch.h"
#include "dbjig.h"
#include "dbmain.h"
#include "dbregion.h"
#include "dbsymtb.h"
#include "dbxrecrd.h"
#include "afxpriv.h"
#include "headless.h"
#include "kdkeepfocus.h"
#include "kdhostext.h"
#include "Runtime.h"
#include <afxwin.h>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern std::atomic<long> g_failIn;  // FailingNew_test.cpp
extern std::atomic<long> g_failBurst;
#endif

namespace {

using kdhost::HostFixture;

// True when the table holds a record of that name (the search result is freed).
bool TableHas(const char* table, const char* name) {
  resbuf* r = acdbTblSearch(table, name, 0);
  acutRelRb(r);
  return r != nullptr;
}

// ---- the test application ----

std::string g_log;   // what the application saw (GBK)

void Log(const std::string& s) { g_log += s + "\n"; }

AcDbObjectId AddEntity(AcDbEntity* ent, const char* layer = nullptr) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  ent->setDatabaseDefaults(db);
  if (layer) ent->setLayer(layer);
  AcDbBlockTableRecord* ms = nullptr;
  if (acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) {
    delete ent;
    throw std::runtime_error("model space not opened");
  }
  AcDbObjectId id;
  ms->appendAcDbEntity(id, ent);
  ms->close();
  ent->close();
  return id;
}

void AddLayer(const char* name) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbLayerTable* t = nullptr;
  db->getLayerTable(t, AcDb::kForWrite);
  auto* rec = new AcDbLayerTableRecord();
  rec->setName(name);
  t->add(rec);
  rec->close();
  t->close();
}

int CountEntities(const char* type = nullptr) {
  ads_name ss;
  resbuf* filter = type ? acutBuildList(RTDXF0, type, 0) : nullptr;
  int st = acedSSGet("X", nullptr, nullptr, filter, ss);
  if (filter) acutRelRb(filter);
  if (st != RTNORM) return 0;
  long n = 0;
  acedSSLength(ss, &n);
  acedSSFree(ss);
  return static_cast<int>(n);
}

// TLINE: two points (keyword "Undo" offered), a line between them.
void CmdLine() {
  ads_point a, b;
  acedInitGet(0, "Undo");
  int st = acedGetPoint(nullptr, "\n第一点 [Undo]: ", a);
  if (st == RTKWORD) {
    char kw[32];
    acedGetInput(kw);
    Log(std::string("keyword ") + kw);
    return;
  }
  if (st != RTNORM) {
    Log("first " + std::to_string(st));
    return;
  }
  st = acedGetPoint(a, "\n第二点: ", b);
  if (st != RTNORM) {
    Log("second " + std::to_string(st));
    return;
  }
  AddEntity(new AcDbLine(AcGePoint3d(a[0], a[1], a[2]), AcGePoint3d(b[0], b[1], b[2])));
  Log("line");
}

// TPICK: the type of the entity picked.
void CmdPick() {
  ads_name e;
  ads_point p;
  int st = acedEntSel("\n选择: ", e, p);
  if (st != RTNORM) {
    Log("pick " + std::to_string(st));
    return;
  }
  resbuf* data = acdbEntGet(e);
  for (resbuf* rb = data; rb; rb = rb->rbnext)
    if (rb->restype == 0) Log(std::string("picked ") + rb->resval.rstring);
  acutRelRb(data);
}

// TSEL: lines on layer A, selected by the person.
void CmdSel() {
  resbuf* filter = acutBuildList(RTDXF0, "LINE", 8, "A", 0);
  ads_name ss;
  int st = acedSSGet(nullptr, nullptr, nullptr, filter, ss);
  acutRelRb(filter);
  if (st != RTNORM) {
    Log("sel " + std::to_string(st));
    return;
  }
  long n = 0;
  acedSSLength(ss, &n);
  Log("selected " + std::to_string(n));
  acedSSFree(ss);
}

// TTYPE: types a command and a form, then reports it has returned.
void CmdType() {
  acDocManager->sendStringToExecute(acDocManager->curDocument(), "TECHO\n(tadd 1 2) ");
  Log("type returns");
}

void CmdEcho() { Log("echo runs"); }

// TIDLE: hands over to the idle call and types g_idleTyped.
std::string g_idleTyped;
void IdleLog() {
  Log("idle");
  acedRemoveOnIdleWinMsg(IdleLog);
}
void CmdIdle() {
  Log(acedRegisterOnIdleWinMsg(IdleLog) ? "handed" : "not handed");
  acDocManager->sendStringToExecute(acDocManager->curDocument(), g_idleTyped.c_str());
}

// TMOVE: moves the last entity by (10,0) and copies it by (0,5) with host commands.
void CmdMove() {
  ads_name last;
  acdbEntLast(last);
  ads_point from = {0, 0, 0}, to = {10, 0, 0}, up = {0, 5, 0};
  int st = acedCommand(RTSTR, "._move", RTENAME, last, RTSTR, "", RTPOINT, from, RTPOINT, to, 0);
  int st2 = acedCommand(RTSTR, "_.COPY", RTENAME, last, RTSTR, "", RTPOINT, from, RTPOINT, up, 0);
  Log("move " + std::to_string(st) + " " + std::to_string(st2));
}

// TREAL: a positive real, keywords Yes/No.
void CmdReal() {
  double r = 0;
  acedInitGet(RSG_NONEG, "Yes No");
  int st = acedGetReal("\n数值: ", &r);
  char kw[32] = "";
  if (st == RTKWORD) acedGetInput(kw);
  char buf[64];
  std::snprintf(buf, sizeof buf, "real %d %g %s", st, r, kw);
  Log(buf);
}

// TSTEP: a spacing that is neither zero nor negative.
void CmdStep() {
  double r = 0;
  acedInitGet(RSG_NOZERO | RSG_NONEG, nullptr);
  int st = acedGetDist(nullptr, "\n间距: ", &r);
  char buf[64];
  std::snprintf(buf, sizeof buf, "step %d %g", st, r);
  Log(buf);
}

// TAGAIN: a number up to 10; the application refuses a larger one and asks again.
void CmdAgain() {
  double r = 0;
  int st;
  while ((st = acedGetReal("\n不大于10: ", &r)) == RTNORM && r > 10) {
    acutPrintf("\n太大,请重新输入!");
    kdhostAnswerRefused();
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "again %d %g", st, r);
  Log(buf);
}

// TONE: one entity, selected with ":S".
void CmdOne() {
  ads_name ss;
  int st = acedSSGet(":S", nullptr, nullptr, nullptr, ss);
  long n = 0;
  if (st == RTNORM) {
    acedSSLength(ss, &n);
    acedSSFree(ss);
  }
  Log("one " + std::to_string(st) + " " + std::to_string(n));
}

// TANG: an angle.
void CmdAngle() {
  double a = -1;
  int st = acedGetAngle(nullptr, "\n角度: ", &a);
  char buf[64];
  std::snprintf(buf, sizeof buf, "angle %d %.4f", st, a);
  Log(buf);
}

// TKW: a keyword.
void CmdKw() {
  char kw[32] = "";
  acedInitGet(0, "Left Right");
  int st = acedGetKword("\n方向 [Left/Right]: ", kw);
  Log("kw " + std::to_string(st) + " " + kw);
}

// TOOM: draws a line, then runs out of memory.
void CmdOutOfMemory() {
  AddEntity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(3, 4, 0)));
  Log("oom");
  throw std::bad_alloc();
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// TOOMALL: runs out of memory, and the next allocation (the guard's own box)
// fails too.
void CmdOutOfAllMemory() {
  g_failIn = 1;
  throw std::bad_alloc();
}
#endif

// TFAIL: fails with a library exception after asking a point.
void CmdFails() {
  ads_point a;
  acedGetPoint(nullptr, "\n点: ", a);
  throw std::length_error("vector::_M_default_append");
}

int LispOutOfMemory() { throw std::bad_alloc(); }

// ---- commands that add, change and erase, for the undo table ----
// Besides entities they keep a record in a dictionary of the drawing (as an
// analysis log does), a layer and extended data.

AcDbObjectId g_firstLine;   // the fixture's entities
AcDbObjectId g_secondLine;

void EnsureLayer(const char* name) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbLayerTable* t = nullptr;
  if (db->getLayerTable(t, AcDb::kForWrite) != Acad::eOk) throw std::runtime_error("layer table not opened");
  if (!t->has(name)) {
    auto* rec = new AcDbLayerTableRecord();
    rec->setName(name);
    t->add(rec);
    rec->close();
  }
  t->close();
}

// The record `key` of the log dictionary, made when missing, holds `value`.
void WriteRecord(const char* key, int value) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbDictionary* nod = nullptr;
  if (acdbOpenObject(nod, db->namedObjectsDictionaryId(), AcDb::kForWrite) != Acad::eOk)
    throw std::runtime_error("dictionary not opened");
  AcDbDictionary* log = nullptr;
  AcDbObjectId logId;
  if (nod->getAt("KDT_LOG", logId) == Acad::eOk) {
    if (acdbOpenObject(log, logId, AcDb::kForWrite) != Acad::eOk) {
      nod->close();
      throw std::runtime_error("log not opened");
    }
  } else {
    log = new AcDbDictionary;
    nod->setAt("KDT_LOG", log, logId);
  }
  nod->close();
  auto* rec = new AcDbXrecord;
  resbuf* data = acutBuildList(AcDb::kDxfInt32, value, AcDb::kDxfText, "record", 0);
  rec->setFromRbChain(*data);
  acutRelRb(data);
  AcDbObjectId recId;
  log->setAt(key, rec, recId);   // replaces (erases) a record of that key
  rec->close();
  log->close();
}

void SetMark(AcDbObject* obj, int value) {
  resbuf* xd = acutBuildList(AcDb::kDxfRegAppName, "KDT", AcDb::kDxfXdInteger32, value, 0);
  obj->setXData(xd);
  acutRelRb(xd);
}

void DoAdd() {
  EnsureLayer("KDT_NEW");
  AcDbObjectId id = AddEntity(new AcDbLine(AcGePoint3d(0, 9, 0), AcGePoint3d(9, 9, 0)), "KDT_NEW");
  AddEntity(new AcDbCircle(AcGePoint3d(5, 5, 0), AcGeVector3d::kZAxis, 2));
  AcDbEntity* e = nullptr;
  acdbOpenObject(e, id, AcDb::kForWrite);
  SetMark(e, 7);
  e->close();
  WriteRecord("2", 2);
}

void DoChange() {
  AcDbLine* line = nullptr;
  if (acdbOpenObject(line, g_firstLine, AcDb::kForWrite) != Acad::eOk) throw std::runtime_error("line not opened");
  line->setEndPoint(AcGePoint3d(60, 0, 0));
  SetMark(line, 60);
  line->close();
  WriteRecord("1", 11);
}

// TSTRIP: takes the first line's mark away, so the state before needs room
// the line no longer holds when it is put back, then writes the log.
void DoStrip() {
  AcDbEntity* e = nullptr;
  if (acdbOpenObject(e, g_firstLine, AcDb::kForWrite) != Acad::eOk) throw std::runtime_error("line not opened");
  resbuf* xd = acutBuildList(AcDb::kDxfRegAppName, "KDT", 0);
  e->setXData(xd);
  acutRelRb(xd);
  e->close();
  WriteRecord("1", 12);
}

void DoErase() {
  for (AcDbObjectId id : {g_firstLine, g_secondLine}) {
    AcDbEntity* e = nullptr;
    if (acdbOpenObject(e, id, AcDb::kForWrite) != Acad::eOk) throw std::runtime_error("line not opened");
    e->erase();
    e->close();
  }
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbDictionary* nod = nullptr;
  if (acdbOpenObject(nod, db->namedObjectsDictionaryId(), AcDb::kForRead) != Acad::eOk)
    throw std::runtime_error("dictionary not opened");
  AcDbObjectId logId;
  nod->getAt("KDT_LOG", logId);
  nod->close();
  AcDbDictionary* log = nullptr;
  if (acdbOpenObject(log, logId, AcDb::kForWrite) != Acad::eOk) throw std::runtime_error("log not opened");
  AcDbObjectId recId;
  log->remove("1", recId);
  log->close();
  AcDbObject* rec = nullptr;
  if (acdbOpenObject(rec, recId, AcDb::kForWrite) != Acad::eOk) throw std::runtime_error("record not opened");
  rec->erase();
  rec->close();
}

// tfailadd: draws a line, then runs out of memory.
int LispAddThenFail() {
  AddEntity(new AcDbLine(AcGePoint3d(0, 7, 0), AcGePoint3d(7, 7, 0)));
  throw std::bad_alloc();
}

// TNEST: with the layer table open for write, calls tfailadd, then draws a
// line of its own.
void CmdNest() {
  AcDbLayerTable* t = nullptr;
  acdbHostApplicationServices()->workingDatabase()->getLayerTable(t, AcDb::kForWrite);
  resbuf* call = acutBuildList(RTSTR, "tfailadd", 0);
  resbuf* result = nullptr;
  acedInvoke(call, &result);
  acutRelRb(call);
  acutRelRb(result);
  Log(t->isWriteEnabled() ? "table still open" : "table closed");
  t->close();
  AddEntity(new AcDbLine(AcGePoint3d(0, 20, 0), AcGePoint3d(7, 20, 0)));
}

// TREAD: changes the first line, then reads both lines (as a pick does) and
// runs out of memory with them open.
void CmdChangeThenFailReading() {
  DoChange();
  for (AcDbObjectId id : {g_firstLine, g_secondLine}) {
    AcDbEntity* e = nullptr;
    if (acdbOpenObject(e, id, AcDb::kForRead) != Acad::eOk) throw std::runtime_error("line not opened");
  }
  throw std::bad_alloc();
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// TARM (transparent): the n-th allocation after it fails.
void CmdArm() {
  double n = 0;
  if (acedGetReal("\n第几次分配: ", &n) == RTNORM) g_failIn = long(n);
}
#endif

// TREFUSE: draws two lines, each refused afterwards (as a locked layer's
// write is), and ends well.
// TSAYNO: refuses, as an application tells it, and changes nothing.
void CmdSayNo() {
  kdhostAnswerRefused();
  Log("said no");
}

// TNOTE: a message left without its line end, as the plug-in's are.
void CmdNote() { acutPrintf("\n没有选择遮挡建筑物!"); }

void CmdRefused() {
  for (int i = 0; i < 2; ++i) {
    AddEntity(new AcDbLine(AcGePoint3d(0, 30 + i, 0), AcGePoint3d(5, 30 + i, 0)));
    kdhost::FailCommand("图层KDT已锁定，命令未执行！");
  }
}

int LispRead() {
  CmdChangeThenFailReading();
  return RTNORM;
}
int LispRefused() {
  CmdRefused();
  acedRetVoid();
  return RTNORM;
}

int LispAdd2() {
  DoAdd();
  acedRetVoid();
  return RTNORM;
}
int LispChange() {
  DoChange();
  acedRetVoid();
  return RTNORM;
}
int LispErase() {
  DoErase();
  acedRetVoid();
  return RTNORM;
}

int LispAdd() {
  double sum = 0;
  for (resbuf* rb = acedGetArgs(); rb; rb = rb->rbnext) {
    if (rb->restype == RTSHORT) sum += rb->resval.rint;
    else if (rb->restype == RTREAL) sum += rb->resval.rreal;
    else if (rb->restype == RTSTR) Log(std::string("arg ") + rb->resval.rstring);
  }
  acedRetReal(sum);
  return RTNORM;
}

int LispHello() {
  acutPrintf("\nhello from c:thello");
  acedRetVoid();
  return RTNORM;
}

struct Def {
  const char* name;
  int (*fn)();
};
const Def kLisp[] = {{"tadd", LispAdd},       {"c:thello", LispHello}, {"toom", LispOutOfMemory},
                     {"c:ladd", LispAdd2},    {"c:lchange", LispChange},
                     {"c:lerase", LispErase}, {"tfailadd", LispAddThenFail},
                     {"c:lread", LispRead},   {"c:lrefuse", LispRefused}};
const int kLispCount = int(sizeof kLisp / sizeof kLisp[0]);

// Set when the test application hears its unload (nothing allocated).
bool g_unloaded = false;

AcRx::AppRetCode TestEntry(AcRx::AppMsgCode msg, void* appId) {
  switch (msg) {
    case AcRx::kInitAppMsg:
      acrxDynamicLinker->unlockApplication(appId);
      acrxDynamicLinker->registerAppMDIAware(appId);
      acedRegCmds->addCommand("KDTEST", "TLINE", "TLINE", ACRX_CMD_MODAL, CmdLine);
      acedRegCmds->addCommand("KDTEST", "TPICK", "TPICK", ACRX_CMD_MODAL, CmdPick);
      acedRegCmds->addCommand("KDTEST", "TSEL", "TSEL", ACRX_CMD_MODAL, CmdSel);
      acedRegCmds->addCommand("KDTEST", "TTYPE", "TTYPE", ACRX_CMD_MODAL, CmdType);
      acedRegCmds->addCommand("KDTEST", "TECHO", "TECHO", ACRX_CMD_TRANSPARENT, CmdEcho);
      acedRegCmds->addCommand("KDTEST", "TMOVE", "TMOVE", ACRX_CMD_MODAL, CmdMove);
      acedRegCmds->addCommand("KDTEST", "TREAL", "TREAL", ACRX_CMD_MODAL, CmdReal);
      acedRegCmds->addCommand("KDTEST", "TKW", "TKW", ACRX_CMD_MODAL, CmdKw);
      acedRegCmds->addCommand("KDTEST", "TANG", "TANG", ACRX_CMD_MODAL, CmdAngle);
      acedRegCmds->addCommand("KDTEST", "TOOM", "TOOM", ACRX_CMD_MODAL, CmdOutOfMemory);
      acedRegCmds->addCommand("KDTEST", "TFAIL", "TFAIL", ACRX_CMD_MODAL, CmdFails);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
      acedRegCmds->addCommand("KDTEST", "TOOMALL", "TOOMALL", ACRX_CMD_MODAL, CmdOutOfAllMemory);
#endif
      acedRegCmds->addCommand("KDTEST", "TSTEP", "TSTEP", ACRX_CMD_MODAL, CmdStep);
      acedRegCmds->addCommand("KDTEST", "TAGAIN", "TAGAIN", ACRX_CMD_MODAL, CmdAgain);
      acedRegCmds->addCommand("KDTEST", "TONE", "TONE", ACRX_CMD_MODAL, CmdOne);
      acedRegCmds->addCommand("KDTEST", "TADD", "TADD", ACRX_CMD_MODAL, DoAdd);
      acedRegCmds->addCommand("KDTEST", "TNEST", "TNEST", ACRX_CMD_MODAL, CmdNest);
      acedRegCmds->addCommand("KDTEST", "TCHANGE", "TCHANGE", ACRX_CMD_MODAL, DoChange);
      acedRegCmds->addCommand("KDTEST", "TERASE", "TERASE", ACRX_CMD_MODAL, DoErase);
      acedRegCmds->addCommand("KDTEST", "TSTRIP", "TSTRIP", ACRX_CMD_MODAL, DoStrip);
      acedRegCmds->addCommand("KDTEST", "TREAD", "TREAD", ACRX_CMD_MODAL, CmdChangeThenFailReading);
      acedRegCmds->addCommand("KDTEST", "TREFUSE", "TREFUSE", ACRX_CMD_TRANSPARENT, CmdRefused);
      acedRegCmds->addCommand("KDTEST", "TIDLE", "TIDLE", ACRX_CMD_MODAL, CmdIdle);
      acedRegCmds->addCommand("KDTEST", "TSAYNO", "TSAYNO", ACRX_CMD_TRANSPARENT, CmdSayNo);
      acedRegCmds->addCommand("KDTEST", "TNOTE", "TNOTE", ACRX_CMD_TRANSPARENT, CmdNote);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
      acedRegCmds->addCommand("KDTEST", "TARM", "TARM", ACRX_CMD_TRANSPARENT, CmdArm);
#endif
      Log("init");
      break;
    case AcRx::kLoadDwgMsg:
      for (int i = 0; i < kLispCount; ++i) acedDefun(kLisp[i].name, i + 1);
      Log("load dwg");
      break;
    case AcRx::kUnloadDwgMsg:
      for (int i = 0; i < kLispCount; ++i) acedUndef(kLisp[i].name, i + 1);
      Log("unload dwg");
      break;
    case AcRx::kInvkSubrMsg: {
      int code = acedGetFunCode();
      if (code >= 1 && code <= kLispCount) kLisp[code - 1].fn();
      break;
    }
    case AcRx::kUnloadAppMsg:
      g_unloaded = true;
      acedRegCmds->removeGroup("KDTEST");
      Log("unload app");
      break;
    case AcRx::kQuitMsg:
      Log("quit");
      break;
    case AcRx::kPreQuitMsg:
      Log("prequit");
      break;
    default:
      break;
  }
  return AcRx::kRetOK;
}

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    ASSERT_TRUE(kdhost::LoadApplication("kdtest", TestEntry));
  }
  std::string Run(const std::string& script) { return host.Run(script); }
  std::string LogUtf8() const { return headless::GbkToUtf8(g_log); }
  HostFixture host;
};

TEST_F(HostTest, CommandsAnswerPromptsAndDrawIntoTheDatabase) {
  std::string out = Run("tline\n0,0\n10,5\nTLINE\n@1,1\n2,2,3\n");
  EXPECT_EQ(2, CountEntities("LINE"));
  EXPECT_NE(std::string::npos, out.find(u8"命令: tline")) << out;
  EXPECT_NE(std::string::npos, out.find(u8"第二点: 10,5")) << out;
  EXPECT_EQ("init\nload dwg\nline\nline\n", g_log);
}

TEST_F(HostTest, TransparentCommandsRunInsideAPrompt) {
  std::string out = Run("tline\n'techo\n'tkw\n0,0\n1,1\n");
  EXPECT_EQ("init\nload dwg\necho runs\nline\n", g_log);
  EXPECT_NE(std::string::npos, out.find(u8"不能透明使用")) << out;
}

TEST_F(HostTest, CancelAndKeywordsComeBackToTheCommand) {
  Run("tline\n^C\ntline\nu\ntline\n1,1\n\n");
  EXPECT_EQ("init\nload dwg\nfirst " + std::to_string(RTCAN) + "\nkeyword Undo\nsecond " +
                std::to_string(RTNONE) + "\n",
            g_log);
  EXPECT_EQ(0, CountEntities());
}

TEST_F(HostTest, WrongAnswersAreRefusedAndAskedAgain) {
  struct Case {
    const char* script;
    const char* logged;
    const char* shown;
  } cases[] = {
      {"tkw\n3,4\nr\n", "kw 5100 Right", u8"无效选项关键字。"},      // a point where a keyword is expected
      {"treal\n-2\nabc\n2.5\n", "real 5100 2.5 ", u8"值必须为正。"},
      {"treal\nn\n", "real -5005 0 No", ""},
      {"tline\nhello\n1,2\n^C\n", "second -5002", u8"需要点或选项关键字。"},
      // No numbers to the host: each is refused, and the drawing never gets one.
      {"treal\nnan\ninf\n1e999\n2.5\n", "real 5100 2.5 ", u8"需要数值或选项关键字。"},
      {"tline\n-inf,0\n0,0\n1,nan\n^C\n", "second -5002", u8"需要点或选项关键字。"},
      // Read as a window reads a typed number: no hexadecimal, nothing a
      // double cannot hold (1e-400 would be taken as 0 where 0 is allowed).
      {"treal\n0x10\n2.5\n", "real 5100 2.5 ", u8"需要数值或选项关键字。"},
      {"treal\n1e-400\n2.5\n", "real 5100 2.5 ", u8"需要数值或选项关键字。"},
      {"tline\n0x10,0\n0,0\n0,1e-400\n@0x1<0\n^C\n", "second -5002", u8"需要点或选项关键字。"},
      // An angle of 1e300 degrees is some angle of the first turn (turns were
      // taken off one at a time, and one made no change).
      {"tang\n1e300\n", "angle 5100 ", ""},
      // 1e308 degrees overflow as radians: the turns are taken off first
      // (1e308 = 296 mod 360; once a NaN angle).
      {"tang\n1e308\n", "angle 5100 5.1662", ""},
  };
  for (const Case& c : cases) {
    g_log.clear();
    std::string out = Run(c.script);
    EXPECT_NE(std::string::npos, LogUtf8().find(c.logged)) << c.script << "\n" << LogUtf8();
    EXPECT_NE(std::string::npos, out.find(c.shown)) << c.script << "\n" << out;
  }
}

// Every answer a prompt asks again for is a refused line, whoever refused
// it: the host's prompts, a selection of one, a host command or the
// application itself; the good answer after it is taken.
TEST_F(HostTest, EveryAnswerAskedAgainIsARefusedLine) {
  AddEntity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(100, 0, 0)));
  const std::string noFile = ::testing::TempDir() + "no_such.lin";
  struct Case {
    std::string script;
    int refused;
    const char* logged;
    const char* shown;
  } cases[] = {
      {"tstep\n0\n2.5\n", 1, "step 5100 2.5", u8"值必须非零。"},
      {"tstep\n-2\n2.5\n", 1, "step 5100 2.5", u8"值必须为正。"},
      {"tstep\n0\n-2\n0,0\n3,4\n", 2, "step 5100 5", u8"值必须非零。"},
      {"tstep\n2.5\n", 0, "step 5100 2.5", u8"间距: 2.5"},
      {"tagain\n50\n11\n10\n", 2, "again 5100 10", u8"太大,请重新输入!"},
      {"tagain\n^C\n", 0, "again -5002", u8"*取消*"},
      // A selection of one: an empty window takes nothing and is asked again.
      {"tone\n200,200\n210,210\n50,0\n", 1, "one 5100 1", u8"找到 0 个"},
      {"-linetype\nl\ndot\n" + noFile + "\nl\nnosuch\n\ns\nnosuch\n\n", 3, "", u8"找不到线型“nosuch”。"},
  };
  for (const Case& c : cases) {
    g_log.clear();
    const int before = kdhost::RefusedLines();
    std::string out = Run(c.script);
    EXPECT_EQ(c.refused, kdhost::RefusedLines() - before) << c.script << "\n" << out;
    EXPECT_NE(std::string::npos, LogUtf8().find(c.logged)) << c.script << "\n" << LogUtf8();
    EXPECT_NE(std::string::npos, out.find(c.shown)) << c.script << "\n" << out;
  }
}

// The last entity of the drawing, open for read, given to f (false when none).
bool LastEntity(const std::function<bool(AcDbEntity*)>& f) {
  ads_name last;
  AcDbObjectId id;
  AcDbEntity* e = nullptr;
  if (acdbEntLast(last) != RTNORM || acdbGetObjectId(id, last) != Acad::eOk ||
      acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk)
    return false;
  const bool ok = f(e);
  e->close();
  return ok;
}

bool LastLineEndsAt(double x, double y) {
  return LastEntity([&](AcDbEntity* e) {
    AcDbLine* l = AcDbLine::cast(e);
    return l && l->endPoint().isEqualTo(AcGePoint3d(x, y, 0));
  });
}

bool LastCircleOfRadius(double r) {
  return LastEntity([&](AcDbEntity* e) {
    AcDbCircle* c = AcDbCircle::cast(e);
    return c && std::fabs(c->radius() - r) < 1e-9;
  });
}

// A block of one circle, defined in the current drawing.
void AddBlock(const char* name) {
  AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
  AcDbBlockTable* t = nullptr;
  ASSERT_EQ(Acad::eOk, db->getBlockTable(t, AcDb::kForWrite));
  auto* rec = new AcDbBlockTableRecord();
  rec->setName(name);
  AcDbObjectId id;
  t->add(id, rec);
  t->close();
  rec->appendAcDbEntity(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), 1.0));
  rec->close();
}

// Erases every entity and draws one line from 0,0 to 10,0.
void OneLine() {
  ads_name all;
  if (acedSSGet("X", nullptr, nullptr, nullptr, all) == RTNORM) {
    acedCommand(RTSTR, "_.erase", RTPICKS, all, RTSTR, "", 0);
    acedSSFree(all);
  }
  AddEntity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
}

// Each host command typed asks again after a wrong answer (told, a refused
// line) and goes on with the next one; no answer reaches the idle prompt. A
// window's typed entry at a prompt is taken as the person's.
TEST_F(HostTest, HostCommandsAskAgainAfterAWrongAnswer) {
  const struct {
    const char* script;   // on a drawing of one line from 0,0 to 10,0
    int refused;
    const char* told;
    std::function<bool()> done;
  } cases[] = {
      {"line\n100,100\n105,100\nu\n110,100\n\n", 0, u8"指定下一点或 [放弃(U)]: u",
       [] { return CountEntities("LINE") == 2 && LastLineEndsAt(110, 100); }},
      {"line\n100,100\nu\n105,100\n110,100\nu\nu\n\n", 0, u8"全部放弃。", [] { return CountEntities("LINE") == 1; }},
      {"line\n0,5\nabc\n5,5\n\n", 1, u8"需要点或选项关键字。", [] { return LastLineEndsAt(5, 5); }},
      {"line\n0,5\n5,5\nc\n5,10\nc\n", 1, u8"需要点或选项关键字。", [] { return CountEntities("LINE") == 4; }},
      {"line\n0,5\n@type techo\n5,5\n\n", 1, u8"需要点或选项关键字。",
       [] { return LastLineEndsAt(5, 5) && g_log.find("echo") == std::string::npos; }},
      {"line\n0,5\n@type 'techo\n5,5\n\n", 0, ">>TECHO",
       [] { return LastLineEndsAt(5, 5) && g_log.find("echo runs") != std::string::npos; }},
      {"circle\n0,0\n0\nabc\n5\n", 2, u8"值必须为正且非零。", [] { return LastCircleOfRadius(5); }},
      {"circle\n0,0\nd\n-4\n4\n", 1, u8"值必须为正且非零。", [] { return LastCircleOfRadius(2); }},
      {"scale\nL\n\n0,0\n0\n2\n", 1, u8"需要正的非零值。", [] { return LastLineEndsAt(20, 0); }},
      {"chprop\nL\n\nc\n999\n1\n\n", 1, u8"颜色无效。",
       [] { return LastEntity([](AcDbEntity* e) { return e->colorIndex() == 1; }); }},
      {"chprop\nL\n\nq\nla\nnosuch\n\n\n", 2, u8"找不到图层“nosuch”。", [] { return CountEntities("LINE") == 1; }},
      {"mirror\nL\n\n0,0\n0,0\n0,10\nabc\nN\n", 2, u8"镜像线无效。",
       [] { return CountEntities("LINE") == 2 && LastLineEndsAt(-10, 0); }},
      {"rotate3d\nL\n\nq\n0,0\n0,0\n0,1\n180\n", 2, u8"轴无效。", [] { return LastLineEndsAt(-10, 0); }},
      {"pedit\n500,500\n5,0\nabc\n\nq\nx\n", 3, u8"未选择对象。", [] { return CountEntities("LWPOLYLINE") == 1; }},
      {"draworder\nL\n\nq\nf\n", 1, u8"无效选项关键字。", [] { return CountEntities("LINE") == 1; }},
      {"zoom\nfoo\ne\n", 1, u8"需要点或选项关键字。", [] { return true; }},
      {"undo\nfoo\nm\n", 1, u8"需要正整数或选项关键字。", [] { return true; }},
      {"-insert\nno_such_block\nno_such_either\n\n", 2, u8"找不到文件", [] { return CountEntities("INSERT") == 0; }},
      // Counts beyond the host's whole numbers (2^32 + 1 undid one step).
      {"undo\n4294967297\n4294967296\n0\nm\n", 3, u8"需要正整数或选项关键字。", [] { return CountEntities("LINE") == 1; }},
      // Values the drawing does not hold, each asked again as SCALE's factor is.
      {"-insert\nKDBLK\n0,0\n0\n2\n0\n5\n0\n", 2, u8"值必须非零。",
       [] {
         return LastEntity([](AcDbEntity* e) {
           AcDbBlockReference* r = AcDbBlockReference::cast(e);
           return r && r->scaleFactors().sx == 2 && r->scaleFactors().sy == 5;
         });
       }},
      {"circle\n0,0\n5\n-hatch\nnosuch\nansi31\n0\n2\n0\nL\n\n", 2, u8"找不到图案“NOSUCH”。",
       [] {
         return LastEntity([](AcDbEntity* e) {
           AcDbHatch* h = AcDbHatch::cast(e);
           return h && std::string(h->patternName()) == "ANSI31" && h->patternScale() == 2;
         });
       }},
      {"-style\nS1\n\n-1\n2\n0\n0.8\n100\n10\nN\nN\n", 3, u8"倾斜角度必须在 -85 和 85 度之间。",
       [] { return TableHas("STYLE", "S1"); }},
      {"-style\n*\nS2\n\n\n\n\n\n\n", 1, u8"无效的文字样式名: *",
       [] { return TableHas("STYLE", "S2") && !TableHas("STYLE", "*"); }},
      {"pedit\n5,0\n\nw\n-5\n2\nx\n", 1, u8"值必须为正。",
       [] {
         return LastEntity([](AcDbEntity* e) {
           AcDbPolyline* p = AcDbPolyline::cast(e);
           double w = 0;
           return p && p->getConstantWidth(w) == Acad::eOk && w == 2;
         });
       }},
      {"chprop\nL\n\ns\n0\n-1\n2\n\n", 2, u8"需要正的非零值。",
       [] { return LastEntity([](AcDbEntity* e) { return e->linetypeScale() == 2; }); }},
      {"chprop\nL\n\nlw\n1e300\n999\n30.5\n30\n\n", 3, u8"线宽无效。",
       [] { return LastEntity([](AcDbEntity* e) { return e->lineWeight() == AcDb::kLnWt030; }); }},
      // Options the host does not do end the command with their text.
      {"pedit\n5,0\n\nf\n", 1, u8"不支持的多段线编辑选项: F", [] { return CountEntities("LWPOLYLINE") == 1; }},
      {"pedit\n5,0\n\nu\n", 1, u8"不支持的多段线编辑选项: U", [] { return CountEntities("LWPOLYLINE") == 1; }},
  };
  AddBlock("KDBLK");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    OneLine();
    g_log.clear();
    const int before = kdhost::RefusedLines();
    const std::string out = Run(c.script);
    EXPECT_EQ(c.refused, kdhost::RefusedLines() - before) << out;
    EXPECT_NE(std::string::npos, out.find(c.told)) << out;
    EXPECT_EQ(std::string::npos, out.find(u8"未知命令")) << out;
    EXPECT_TRUE(c.done()) << out;
  }
}

// Answers whose sum or product a drawing cannot hold are asked again where
// the value is set; the drawing saves after them and opens again (its
// reader refuses what is not finite).
TEST_F(HostTest, AnswersBeyondWhatTheDrawingHoldsAreAskedAgainAndTheDrawingSaves) {
  const std::string file = ::testing::TempDir() + "rt_beyond.dxf";
  const struct {
    const char* script;   // on a drawing of one line from 0,0 to 10,0
    int refused;
    std::function<bool()> done;   // on the drawing saved and opened again
  } cases[] = {
      {"line\n1e308,0\n@1e308,0\n1e308,1\n\n", 1, [] { return CountEntities("LINE") == 2; }},
      {"circle\n0,0\n1e308,1e308\n5\n", 1, [] { return LastCircleOfRadius(5); }},
      {"scale\nL\n\n0,0\n1e308\n2\n", 1, [] { return LastLineEndsAt(20, 0); }},
      {"move\nL\n\n0,0\n1e308,0\nmove\nL\n\n0,0\n1e308,0\n0,0\n0,0\n", 1, [] { return LastLineEndsAt(1e308, 0); }},
      // The second point asked again: a line along the x axis mirrors onto itself.
      {"mirror\nL\n\n1e308,0\n1e308,1\n0,0\nN\n", 1, [] { return CountEntities("LINE") == 2 && LastLineEndsAt(10, 0); }},
      // An angle of many turns is some angle of the first turn.
      {"rotate\nL\n\n0,0\n1e308\n", 0, [] { return CountEntities("LINE") == 1; }},
      {"-insert\nKDBLK\n0,0\n1\n1\n1e308\n", 0, [] { return CountEntities("INSERT") == 1; }},
      // A typed form's host command given a wrong argument: a refused line.
      {"(command \"CIRCLE\" \"200,200\" \"0\")\n", 1, [] { return CountEntities("CIRCLE") == 0; }},
  };
  AddBlock("KDBLK");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    OneLine();
    std::remove(file.c_str());
    const int before = kdhost::RefusedLines();
    const int docs = acDocManager->documentCount();
    const std::string out = Run(std::string(c.script) + "@save " + file + "\n@open " + file + "\n");
    EXPECT_EQ(c.refused, kdhost::RefusedLines() - before) << out;
    ASSERT_EQ(docs + 1, acDocManager->documentCount()) << out;
    EXPECT_TRUE(c.done()) << out;
  }
}

// A prompt starts a line of its own, also after a message left without its
// line end (a transparent command's, at LINE's next point).
TEST_F(HostTest, APromptStartsALineOfItsOwn) {
  const std::string out = Run("line\n0,0\n'tnote\n5,5\n\n");
  EXPECT_NE(std::string::npos, out.find(u8"没有选择遮挡建筑物!\n指定下一点或 [放弃(U)]: 5,5")) << out;
  EXPECT_TRUE(LastLineEndsAt(5, 5)) << out;
}

TEST_F(HostTest, LispFunctionsTypedFormsAndUndefinedFunctions) {
  std::string out = Run("(tadd 1 2.5 \"x\")\nthello\n(nosuch 1)\n(setq a 4)\n(tadd a a)\n");
  EXPECT_NE(std::string::npos, out.find(u8"3.5")) << out;
  EXPECT_NE(std::string::npos, out.find(u8"hello from c:thello")) << out;
  EXPECT_NE(std::string::npos, out.find(u8"; 错误: 无函数定义: NOSUCH")) << out;
  EXPECT_NE(std::string::npos, out.find(u8"8.0")) << out;
  // A whole number beyond the integers is a real, never the largest integer.
  out = Run("(setq big 99999999999999999999)\n");
  EXPECT_EQ(std::string::npos, out.find("9223372036854775807")) << out;
  EXPECT_NE(std::string::npos, LogUtf8().find("arg x"));
  // A function that sets no result shows nothing when its call is typed
  // whole, and is nil inside another form.
  out = Run("(c:thello)\n(list (c:thello) 1)\n");
  EXPECT_EQ(std::string::npos, out.substr(0, out.find("(list")).find("nil")) << out;
  EXPECT_NE(std::string::npos, out.find("(nil 1)")) << out;
}

TEST_F(HostTest, TypedStringsRunAfterTheHandlerReturns) {
  Run("ttype\n");
  EXPECT_EQ("init\nload dwg\ntype returns\necho runs\n", g_log);
}

// The idle call comes once what was typed has ended, whole, cancelled,
// refused or failed, and never while a command waits at a prompt.
TEST_F(HostTest, TheIdleCallComesWhenWhatWasTypedHasEnded) {
  struct Row {
    const char* typed;
    const char* after;   // script lines after TIDLE
    const char* log;
  } rows[] = {
      {"tline 0,0 1,1 ", "", "line\nidle\n"},
      {"tline 0,0 ", "5,5\n", "line\nidle\n"},
      {"tline \x1b", "", "first -5002\nidle\n"},
      {"nosuch ", "", "idle\n"},
      {"toom ", "", "oom\nidle\n"},
      {"ttype ", "", "type returns\necho runs\nidle\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    g_idleTyped = row.typed;
    g_log.clear();
    const std::string out = Run(std::string("tidle\n") + row.after);
    EXPECT_EQ(std::string("handed\n") + row.log, g_log) << out;
  }
  // Registered once; removed once.
  EXPECT_TRUE(acedRegisterOnIdleWinMsg(IdleLog));
  EXPECT_FALSE(acedRegisterOnIdleWinMsg(IdleLog));
  EXPECT_TRUE(acedRemoveOnIdleWinMsg(IdleLog));
  EXPECT_FALSE(acedRemoveOnIdleWinMsg(IdleLog));
}

TEST_F(HostTest, UnknownCommandIsReportedAndTheScriptGoesOn) {
  std::string out = Run("nosuchcmd\ntline\n0,0\n1,1\n@open /nonexistent/x.dxf\n");
  EXPECT_NE(std::string::npos, out.find(u8"未知命令“nosuchcmd”")) << out;
  EXPECT_NE(std::string::npos, out.find(u8"无法打开图形")) << out;
  EXPECT_EQ(1, CountEntities("LINE"));
  EXPECT_EQ(1, acDocManager->documentCount());
  // The drawing of a command in progress stays open.
  out = Run("tline\n@close\n1,1\n2,2\n");
  EXPECT_NE(std::string::npos, out.find(u8"命令进行中")) << out;
  EXPECT_EQ(2, CountEntities("LINE"));
}

TEST_F(HostTest, PicksAndFilteredSelections) {
  AddLayer("A");
  AddLayer("B");
  AddEntity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(100, 0, 0)), "A");
  AddEntity(new AcDbLine(AcGePoint3d(0, 50, 0), AcGePoint3d(100, 50, 0)), "B");
  AddEntity(new AcDbCircle(AcGePoint3d(50, 25, 0), AcGeVector3d(0, 0, 1), 5), "A");
  Run("tpick\n50,0\ntpick\n45,25\ntpick\n50,40\n");
  EXPECT_EQ("init\nload dwg\npicked LINE\npicked CIRCLE\npick " + std::to_string(RTERROR) + "\n", g_log);
  // A crossing window inside the circle does not meet it; one over its edge does.
  ads_name ss;
  ads_point c1 = {48, 23, 0}, c2 = {52, 27, 0}, c3 = {54, 23, 0}, c4 = {56, 27, 0};
  EXPECT_EQ(RTERROR, acedSSGet("C", c1, c2, nullptr, ss));
  ASSERT_EQ(RTNORM, acedSSGet("C", c3, c4, nullptr, ss));
  acedSSFree(ss);
  g_log.clear();
  // A window around everything keeps the line on A; a pick on the B line is filtered out.
  Run("tsel\n-10,-10\n110,60\n50,50\n\n");
  EXPECT_EQ("selected 1\n", g_log);
}

// A block of the entities given (taken over), at the origin.
AcDbObjectId AddBlock(const char* name, const std::vector<AcDbEntity*>& ents) {
  AcDbBlockTable* table = nullptr;
  acdbHostApplicationServices()->workingDatabase()->getBlockTable(table, AcDb::kForWrite);
  auto* rec = new AcDbBlockTableRecord();
  rec->setName(name);
  AcDbObjectId id;
  table->add(id, rec);
  table->close();
  for (AcDbEntity* e : ents) {
    rec->appendAcDbEntity(e);
    e->close();
  }
  rec->close();
  return id;
}

AcDbObjectId AddReference(const AcGePoint3d& at, AcDbObjectId block, double degrees, double scale) {
  auto* ref = new AcDbBlockReference(at, block);
  ref->setRotation(degrees * M_PI / 180);
  ref->setScaleFactors(AcGeScale3d(scale, scale, scale));
  return AddEntity(ref);
}

// A point given in the frame turned by `degrees` about `origin`.
AcGePoint3d Turned(const AcGePoint3d& origin, double degrees, double x, double y) {
  const double a = degrees * M_PI / 180;
  return AcGePoint3d(origin.x + x * std::cos(a) - y * std::sin(a), origin.y + x * std::sin(a) + y * std::cos(a), 0);
}

TEST_F(HostTest, APickTakesWhatLiesUnderThePickBox) {
  // Labels and marks turned with their buildings: their extents reach far
  // beyond what is drawn. Each sits alone, so a pick finds it or nothing.
  const AcGePoint3d plain(0, 0, 0), narrow(0, 20, 0), middle(0, 40, 0);
  auto text = [](const AcGePoint3d& at, double widthFactor, AcDb::TextHorzMode mode) {
    auto* t = new AcDbText(at, "1234567890", AcDbObjectId::kNull, 1.0, 10 * M_PI / 180);
    t->setWidthFactor(widthFactor);
    if (mode != AcDb::kTextLeft) {
      t->setHorizontalMode(mode);
      t->setAlignmentPoint(at);
      t->adjustAlignment();
    }
    return t;
  };
  const AcDbObjectId plainText = AddEntity(text(plain, 1, AcDb::kTextLeft));    // 7 wide, 1 high
  const AcDbObjectId narrowText = AddEntity(text(narrow, 0.5, AcDb::kTextLeft));  // 3.5 wide
  const AcDbObjectId middleText = AddEntity(text(middle, 1, AcDb::kTextMid));    // centred on its point
  // A height mark: a triangle and a line, turned 10 degrees and doubled; the
  // same block inside another, turned again.
  auto* triangle = new AcDbPolyline();
  triangle->addVertexAt(0, AcGePoint2d(0, 0));
  triangle->addVertexAt(1, AcGePoint2d(2, 3));
  triangle->addVertexAt(2, AcGePoint2d(-2, 3));
  triangle->setClosed(true);
  const AcDbObjectId mark =
      AddBlock("MARK", {triangle, new AcDbLine(AcGePoint3d(0, 3, 0), AcGePoint3d(10, 3, 0))});
  const AcGePoint3d at(100, 0, 0), nestedAt(200, 0, 0);
  const AcDbObjectId reference = AddReference(at, mark, 10, 2);
  auto* inner = new AcDbBlockReference(AcGePoint3d(5, 0, 0), mark);
  inner->setRotation(10 * M_PI / 180);
  const AcDbObjectId nested = AddReference(nestedAt, AddBlock("OUTER", {inner}), 2, 1);
  // A hatch: its boundary, not its inside.
  auto* hatch = new AcDbHatch();
  AcGePoint2dArray square;
  for (const AcGePoint2d& p : {AcGePoint2d(300, 0), AcGePoint2d(310, 0), AcGePoint2d(310, 10), AcGePoint2d(300, 10)})
    square.append(p);
  AcGeDoubleArray flat;
  for (int i = 0; i < 4; ++i) flat.append(0);
  hatch->appendLoop(AcDbHatch::kExternal | AcDbHatch::kPolyline, square, flat);
  const AcDbObjectId hatched = AddEntity(hatch);
  const AcDbObjectId line = AddEntity(new AcDbLine(AcGePoint3d(400, 0, 0), AcGePoint3d(410, 0, 0)));

  const double half = 0.25;
  const AcDbObjectId none;
  const AcGePoint3d nestedOrigin = Turned(nestedAt, 2, 5, 0);
  struct Case {
    const char* what;
    AcGePoint3d pick;
    AcDbObjectId hit;
  } cases[] = {
      {"inside the turned text", Turned(plain, 10, 3, 0.5), plainText},
      {"near its top edge", Turned(plain, 10, 6, 1.2), plainText},
      {"above it, inside its extents", Turned(plain, 10, 1, 1.8), none},
      {"below its baseline, inside its extents", Turned(plain, 10, 6.5, -0.6), none},
      {"inside the narrow text", Turned(narrow, 10, 3, 0.5), narrowText},
      {"where it would reach at full width", Turned(narrow, 10, 5, 0.5), none},
      {"left of the centred text's point", Turned(middle, 10, -3, 0), middleText},
      {"right of its end", Turned(middle, 10, 4, 0), none},
      {"on the mark's line", Turned(at, 10, 2 * 8, 2 * 3), reference},
      {"on its triangle", Turned(at, 10, 2 * 1, 2 * 1.5), reference},
      {"inside its triangle", Turned(at, 10, 0, 2 * 2), none},
      {"under its line, inside its extents", Turned(at, 10, 2 * 8, 2 * 3 - 1.3), none},
      {"on the nested mark's line", Turned(nestedOrigin, 12, 8, 3), nested},
      {"beside it, inside its extents", Turned(nestedOrigin, 12, 8, 1.7), none},
      {"on the hatch's boundary", AcGePoint3d(310.2, 5, 0), hatched},
      {"inside the hatch", AcGePoint3d(305, 5, 0), none},
      {"diagonally off the line's end, within the square", AcGePoint3d(410.2, 0.2, 0), line},
      {"beyond the square", AcGePoint3d(410.3, 0, 0), none},
  };
  for (const Case& c : cases) {
    std::vector<AcDbObjectId> found;
    kdhost::PickEntities(c.pick, half, found);
    if (c.hit.isNull())
      EXPECT_TRUE(found.empty()) << c.what;
    else
      EXPECT_EQ(std::vector<AcDbObjectId>{c.hit}, found) << c.what;
  }
}

TEST_F(HostTest, HostCommandsAndUndo) {
  Run("tline\n0,0\n10,0\n");
  std::string out = Run("tmove\n");
  EXPECT_NE(std::string::npos, LogUtf8().find("move 5100 5100")) << out;
  ASSERT_EQ(2, CountEntities("LINE"));
  // Undo of the moving command removes the copy and puts the line back.
  Run("u\n");
  EXPECT_EQ(1, CountEntities("LINE"));
  ads_name last;
  ASSERT_EQ(RTNORM, acdbEntLast(last));
  AcDbObjectId id;
  acdbGetObjectId(id, last);
  AcDbLine* line = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(line, id, AcDb::kForRead));
  EXPECT_DOUBLE_EQ(0.0, line->startPoint().x);
  line->close();
  Run("u\n");
  EXPECT_EQ(0, CountEntities("LINE"));
}

// A command that the guard ends is undone to where it began and leaves no
// step of its own: U then undoes what came before it.
TEST_F(HostTest, ACommandEndedByTheGuardIsUndone) {
  struct Row {
    const char* script;
  } rows[] = {
      {"tline\n0,0\n10,0\ntoom\n"},
      {"undo\nbe\ntline\n0,0\n10,0\ntoom\nundo\ne\n"},   // inside a group: the group's line stays
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.script);
    Run("erase\nall\n\n");
    std::string out = Run(row.script);
    EXPECT_NE(std::string::npos, out.find(u8"内存不足，命令 TOOM 已中止。")) << out;
    headless::ClearFailureBoxes();
    EXPECT_EQ(1, CountEntities("LINE")) << out;
    Run("u\n");
    EXPECT_EQ(0, CountEntities("LINE"));
  }
}

// A function that a command calls and the guard ends is undone alone: the
// command goes on with what it opened still open, and keeps its own work.
TEST_F(HostTest, AFunctionACommandCallsIsUndoneAlone) {
  Run("erase\nall\n\n");
  std::string out = Run("tnest\n");
  headless::ClearFailureBoxes();
  EXPECT_NE(std::string::npos, out.find(u8"内存不足，命令 tfailadd 已中止。")) << out;
  EXPECT_NE(std::string::npos, g_log.find("table still open")) << out;
  EXPECT_EQ(1, CountEntities("LINE")) << out;
  Run("u\n");
  EXPECT_EQ(0, CountEntities("LINE"));
}

// With no memory even for its box, the guard still ends the command and the
// host goes on.
TEST_F(HostTest, TheGuardEndsACommandWhenItsBoxCannotBeMade) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers keep their own allocator";
#else
  Run("erase\nall\n\n");
  std::string out;
  EXPECT_NO_THROW(out = Run("toomall\ntline\n0,0\n10,0\n"));
  g_failIn = 0;
  headless::ClearFailureBoxes();
  EXPECT_EQ(1, CountEntities("LINE")) << out;
#endif
}

// One allocation failing at each point of a script past its first command:
// a failure in the host's own work between commands (reading a line, looking
// up what it names) fails that entry alone and the script goes on; one in a
// command fails that command. Only a failure past the last command leaves
// the run.
TEST_F(HostTest, AFailureBetweenCommandsFailsThatEntryAlone) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers keep their own allocator";
#else
  int between = 0;   // failures that left both lines drawn
  for (long n = 1; n < 5000; ++n) {
    SCOPED_TRACE(n);
    Run("erase\nall\n\n");
    std::string out;
    bool escaped = false;
    try {
      out = Run("tarm\n" + std::to_string(n) + "\nxyzzy\ntline\n0,0\n10,0\ntline\n0,5\n10,5\n");
    } catch (const std::bad_alloc&) {
      escaped = true;
      out = kdhost::EndCapture();
    }
    const bool happened = g_failIn.load() == 0;
    g_failIn = 0;
    headless::ClearFailureBoxes();
    const int lines = CountEntities("LINE");
    ASSERT_GE(lines, 1) << out;
    // Past the last command (the script's end) the last guard takes it.
    ASSERT_TRUE(!escaped || lines == 2) << out;
    if (!happened) break;
    if (lines == 2) ++between;
  }
  EXPECT_GT(between, 0);
#endif
}

// Heard before the undo recorder: arms the allocation failure at the first
// record of a command, and counts the allocations from there to the last.
class RecordCounter : public AcDbDatabaseReactor {
 public:
  long armAt = 0;    // > 0: the armAt-th allocation from the first record fails
  long burst = 1;    // and the ones after it, this many in a row
  bool armed = false;
  long last = 0;     // allocations from the first record to the last one
  void Heard() {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    if (armAt <= 0) return;
    if (!armed) {
      armed = true;
      g_failBurst = burst - 1;
      g_failIn = armAt;
    }
    last = armAt - g_failIn.load();
#endif
  }
  void objectsToChange(const AcDbDatabase*, int) override { Heard(); }
  void objectAppended(const AcDbDatabase*, const AcDbObject*) override { Heard(); }
  void objectOpenedForModify(const AcDbDatabase*, const AcDbObject*) override { Heard(); }
  void objectErased(const AcDbDatabase*, const AcDbObject*, bool) override { Heard(); }
};

// The drawing as saved; the handle seed left out (handles are not reused).
[[maybe_unused]] std::string SavedDrawing(AcDbDatabase* db) {
  const std::string path = ::testing::TempDir() + "runtime_undo_table.dxf";
  EXPECT_EQ(Acad::eOk, db->dxfOut(path.c_str()));
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  const size_t seed = text.find("$HANDSEED");
  if (seed != std::string::npos) {
    size_t value = text.find('\n', text.find('\n', seed) + 1) + 1;
    text.erase(value, text.find('\n', value) - value);
  }
  return text;
}

// Nothing the ended command opened stays open: the tables and dictionaries
// it wrote open for write again.
[[maybe_unused]] void ExpectNothingLeftOpen(AcDbDatabase* db) {
  for (AcDbObjectId id : {db->layerTableId(), db->modelSpaceId(), db->namedObjectsDictionaryId(), g_firstLine,
                          g_secondLine}) {
    AcDbObject* obj = nullptr;
    EXPECT_EQ(Acad::eOk, acdbOpenObject(obj, id, AcDb::kForWrite));
    if (obj) obj->close();
  }
}

// The drawing of the undo tests: two lines (the first marked) and a record
// in the log; answers it as saved.
[[maybe_unused]] std::string MakeUndoFixture(AcDbDatabase* db) {
  g_firstLine = AddEntity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
  g_secondLine = AddEntity(new AcDbLine(AcGePoint3d(0, 3, 0), AcGePoint3d(10, 3, 0)));
  AcDbEntity* e = nullptr;
  EXPECT_EQ(Acad::eOk, acdbOpenObject(e, g_firstLine, AcDb::kForWrite));
  SetMark(e, 1);
  e->close();
  WriteRecord("1", 1);
  return SavedDrawing(db);
}

// Every route a command starts from, each adding, changing and erasing
// entities, records and extended data: one allocation failing at any point
// from its first record to its last, or a burst of them in a row from there
// (its undo runs while memory is still short), leaves the drawing as it was
// before.
TEST_F(HostTest, ACommandEndedOnAnyRouteLeavesTheDrawingAsItWas) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers keep their own allocator";
#else
  struct Row {
    const char* route;
    const char* script;
  } rows[] = {
      {"registered, adds", "tadd\n"},
      {"registered, changes one", "tchange\n"},
      {"registered, erases some", "terase\n"},
      {"registered, strips one's extended data", "tstrip\n"},
      {"host command, adds", "copy\nall\n\n0,0\n0,30\n"},
      {"host command, changes one", "move\nl\n\n0,0\n5,5\n"},
      {"host command, erases some", "erase\nall\n\n"},
      {"c: function, adds", "ladd\n"},
      {"c: function, changes one", "lchange\n"},
      {"c: function, erases some", "lerase\n"},
      {"LISP form, adds", "(command \"COPY\" \"ALL\" \"\" \"0,0\" \"0,30\")\n"},
      {"LISP form, changes one", "(progn (command \"MOVE\" \"L\" \"\" \"0,0\" \"5,5\") (princ))\n"},
      {"LISP form, erases some", "(command \"ERASE\" \"ALL\" \"\")\n"},
  };
  AcDbDatabase* db = host.Database();
  acdbRegApp("KDT");
  // The counter goes before the undo recorder.
  RecordCounter counter;
  std::vector<AcDbDatabaseReactor*> others = db->reactors();
  for (AcDbDatabaseReactor* r : others) db->removeReactor(r);
  db->addReactor(&counter);
  for (AcDbDatabaseReactor* r : others) db->addReactor(r);
  auto RunArmed = [&](const char* script, long armAt, long burst = 1) {
    counter.armAt = armAt;
    counter.burst = burst;
    counter.armed = false;
    std::string out;
    try {
      out = Run(script);
    } catch (const std::bad_alloc&) {
      // Failed outside the guarded calls of a typed form: on to the last guard.
      out = kdhost::EndCapture();
    }
    counter.armAt = 0;
    g_failBurst = 0;
    g_failIn = 0;
    headless::ClearFailureBoxes();
    return out;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.route);
    Run("erase\nall\n\n");
    const std::string before = MakeUndoFixture(db);

    // Run whole, counting (twice: the second run allocates as the later
    // ones do); it changes the drawing, and U takes it back.
    long records = 0;
    std::string after, out;
    for (int pass = 0; pass < 2; ++pass) {
      out = RunArmed(row.script, 1L << 40);
      records = counter.last;
      after = SavedDrawing(db);
      Run("u\n");
      ASSERT_EQ(before, SavedDrawing(db)) << out;
    }
    ASSERT_NE(before, after) << out;

    // The last point may fall after the command's last change: then it
    // stands whole, one step for U (its handles may differ from the first run's).
    for (long burst : {1, 30})
      for (long k = 1; k <= records + 1; ++k) {
        out = RunArmed(row.script, k, burst);
        const std::string now = SavedDrawing(db);
        if (k == records + 1 && now != before) {
          Run("u\n");
          ASSERT_EQ(before, SavedDrawing(db)) << "allocation " << k << ", " << burst << " in a row\n" << out;
          continue;
        }
        ASSERT_EQ(before, now) << "allocation " << k << " of " << records << ", " << burst << " in a row\n" << out;
        ExpectNothingLeftOpen(db);
        if (HasFailure()) FAIL() << "allocation " << k << " of " << records << ", " << burst << " in a row\n" << out;
      }
  }
  db->removeReactor(&counter);
#endif
}

// A command that fails with objects open, read ones too: they are closed
// before its undo, so the undo passes over none of its changes, and a later
// command reaches every object.
TEST_F(HostTest, AFailedCommandClosesWhatItOpenedBeforeItIsUndone) {
  AcDbDatabase* db = host.Database();
  acdbRegApp("KDT");
  // A registered command, a c: function, a form calling it.
  for (const char* script : {"tread\n", "lread\n", "(c:lread)\n"}) {
    SCOPED_TRACE(script);
    Run("erase\nall\n\n");
    const std::string before = MakeUndoFixture(db);
    std::string out = Run(script);
    headless::ClearFailureBoxes();
    EXPECT_EQ(before, SavedDrawing(db)) << out;
    ExpectNothingLeftOpen(db);
    out = Run("move\nall\n\n0,0\n0,1\n");
    EXPECT_NE(std::string::npos, out.find(u8"找到 2 个")) << out;
    AcDbLine* line = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(line, g_secondLine, AcDb::kForRead));
    EXPECT_DOUBLE_EQ(4.0, line->startPoint().y) << out;
    line->close();
  }
}

// A command whose writes were refused is undone whole when it ends, however
// it ends, and says so once; the command the person started goes with it
// when the refusal comes from one it ran.
TEST_F(HostTest, ACommandMarkedFailedIsUndoneWholeAndToldOnce) {
  EXPECT_FALSE(kdhost::FailCommand("idle"));
  // A command typed transparently is an act of its own: refused, the LINE
  // that waits for it stands.
  const struct {
    const char* script;
    int lines;   // after it; one fewer after a U
  } cases[] = {{"trefuse\n", 1}, {"lrefuse\n", 1}, {"(c:lrefuse)\n", 1}, {"line\n0,0\n9,0\n'trefuse\n\n", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Run("erase\nall\n\n");
    Run("tline\n0,5\n10,5\n");
    const std::string out = Run(c.script);
    const std::string told = u8"图层KDT已锁定，命令未执行！";
    const size_t at = out.find(told);
    EXPECT_NE(std::string::npos, at) << out;
    EXPECT_EQ(std::string::npos, out.find(told, at + 1)) << out;
    EXPECT_EQ(c.lines, CountEntities("LINE")) << out;
    Run("u\n");
    EXPECT_EQ(c.lines - 1, CountEntities("LINE"));
  }
}

// A refused act that changed nothing leaves no step: the U after it undoes
// the command before it. A command that changed nothing without a refusal of
// its own keeps its step (a LINE left without a segment, an act beside it
// refused).
TEST_F(HostTest, ARefusedActThatChangedNothingLeavesNoStep) {
  const struct {
    const char* script;
    int lines;   // after a U
  } cases[] = {{"tsayno\n", 0}, {"trefuse\n", 0}, {"(c:thello)\n", 1}, {"line\n0,0\n'tsayno\n\n", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Run("erase\nall\n\n");
    Run("tline\n0,5\n10,5\n");
    Run(c.script);
    ASSERT_EQ(1, CountEntities("LINE"));
    const std::string out = Run("u\n");
    EXPECT_EQ(c.lines, CountEntities("LINE")) << out;
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Runs a script with the k-th allocation failing (none when 0); `failed`
// tells whether it was reached. What fails outside the guards (reading the
// script) ends the run.
std::string RunFailingAt(HostFixture& host, const std::string& script, long k, bool& failed) {
  g_failIn = k;
  std::string out;
  try {
    out = host.Run(script);
  } catch (const std::bad_alloc&) {
    out = kdhost::EndCapture();
  }
  failed = k > 0 && g_failIn.load() == 0;
  g_failIn = 0;
  headless::ClearFailureBoxes();
  return out;
}

// One allocation failing at each point of a U: the drawing is wholly undone
// or not at all, and the commands after it are recorded and undone again.
TEST_F(HostTest, AFailedUndoLeavesTheStepWholeOrUndone) {
  AcDbDatabase* db = host.Database();
  acdbRegApp("KDT");
  for (const char* command : {"tadd\n", "tchange\n", "terase\n"}) {
    SCOPED_TRACE(command);
    bool undoneOnce = false;
    for (long k = 1; !undoneOnce && k < 400; ++k) {
      Run("erase\nall\n\n");
      const std::string before = MakeUndoFixture(db);
      Run(command);
      const std::string after = SavedDrawing(db);
      bool failed = false;
      const std::string out = RunFailingAt(host, "u\n", k, failed);
      const std::string now = SavedDrawing(db);
      ASSERT_TRUE(now == before || now == after) << "allocation " << k << "\n" << out;
      undoneOnce = !failed && now == before;
      // Still recording: a command after it is undone alone.
      const std::string kept = SavedDrawing(db);
      Run("tline\n0,40\n5,40\n");
      Run("u\n");
      ASSERT_EQ(kept, SavedDrawing(db)) << "allocation " << k;
    }
    EXPECT_TRUE(undoneOnce);
  }
}

// One allocation failing at each point of a transparent command's start
// inside a host command: the host command stays whole or goes whole, and a
// later U undoes one command, not two.
TEST_F(HostTest, ATransparentStartThatFailsLeavesItsCallerWholeOrUndone) {
  for (long k = 1; k <= 60; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k));
    Run("erase\nall\n\n");
    Run("tline\n0,5\n10,5\n");
    bool failed = false;
    const std::string out = RunFailingAt(host, "line\n0,0\n10,0\n'tarm\n" + std::to_string(k) + "\n'techo\n20,0\n\n", 0, failed);
    g_failIn = 0;
    headless::ClearFailureBoxes();
    // Lines after each U (the lines left of the script may add empty steps).
    std::vector<int> counts = {CountEntities("LINE")};
    ASSERT_TRUE(counts[0] == 1 || counts[0] == 3) << out;
    std::string undos;
    for (int i = 0; i < 4; ++i) {
      undos += Run("u\n");
      counts.push_back(CountEntities("LINE"));
    }
    EXPECT_NE(counts.end(), std::find(counts.begin(), counts.end(), 1)) << out << undos;
    ASSERT_EQ(0, counts.back()) << out << undos;
  }
}
#endif

TEST_F(HostTest, FilterGrammar) {
  AddLayer("KD_RZ_LK");
  AddLayer("KD_RZ_WD");
  acdbRegApp("KD_RZ_WDDG");
  AddEntity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)), "KD_RZ_LK");
  AddEntity(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), 2), "KD_RZ_LK");
  AcDbObjectId roof = AddEntity(new AcDbLine(AcGePoint3d(0, 5, 0), AcGePoint3d(1, 5, 0)), "KD_RZ_WD");
  AddEntity(new AcDbLine(AcGePoint3d(0, 9, 0), AcGePoint3d(1, 9, 0)), "KD_RZ_WD");
  AcDbEntity* e = nullptr;
  acdbOpenAcDbEntity(e, roof, AcDb::kForWrite);
  resbuf* xd = acutBuildList(1001, "KD_RZ_WDDG", 1070, 1, 0);
  e->setXData(xd);
  acutRelRb(xd);
  e->close();
  struct Case {
    resbuf* filter;
    long count;
  } cases[] = {
      {acutBuildList(RTDXF0, "*POLYLINE,LINE,ARC,CIRCLE", 8, "KD_RZ_LK", 0), 2},
      {acutBuildList(RTDXF0, "line", 0), 3},
      {acutBuildList(8, "KD_RZ_??", 0), 4},
      {acutBuildList(8, "~KD_RZ_LK", 0), 2},
      {acutBuildList(-4, "<OR", -4, "<AND", RTDXF0, "*POLYLINE,LINE,ARC,CIRCLE", 8, "KD_RZ_LK", -4, "AND>",
                     -4, "<AND", RTDXF0, "LINE", 8, "KD_RZ_WD", -3, 1001, "KD_RZ_WDDG", -4, "AND>", -4, "OR>", 0),
       3},
      {acutBuildList(-4, "<NOT", RTDXF0, "CIRCLE", -4, "NOT>", 0), 3},
      {acutBuildList(-4, "<XOR", RTDXF0, "CIRCLE", 8, "KD_RZ_WD", -4, "XOR>", 0), 3},
      {acutBuildList(-4, ">=", 40, 1.5, 0), 1},
      {acutBuildList(-3, 1001, "KD_*", 0), 1},
  };
  for (const Case& c : cases) {
    ads_name ss;
    long n = 0;
    if (acedSSGet("X", nullptr, nullptr, c.filter, ss) == RTNORM) {
      acedSSLength(ss, &n);
      acedSSFree(ss);
    }
    EXPECT_EQ(c.count, n) << &c - cases;
    acutRelRb(c.filter);
  }
}

// Document events in the host's order, and drawing messages per document.
struct Recorder : public AcApDocManagerReactor {
  std::string events;
  void documentCreated(AcApDocument*) override { events += "created "; }
  void documentToBeDestroyed(AcApDocument*) override { events += "tobedestroyed "; }
  void documentBecameCurrent(AcApDocument*) override { events += "current "; }
  void documentActivated(AcApDocument*) override { events += "activated "; }
  void documentToBeDeactivated(AcApDocument*) override { events += "deactivated "; }
  void documentDestroyed(const char*) override { events += "destroyed "; }
};

TEST_F(HostTest, DocumentsReactorsAndLispPerDrawing) {
  Recorder r;
  acDocManager->addReactor(&r);
  AcApDocument* first = acDocManager->curDocument();
  AcApDocument* second = kdhost::NewDocument();
  EXPECT_EQ("deactivated created current activated ", r.events);
  EXPECT_EQ(2, acDocManager->documentCount());
  EXPECT_EQ("init\nload dwg\nload dwg\n", g_log);
  r.events.clear();
  ASSERT_TRUE(kdhost::ActivateDocument(0));
  EXPECT_EQ(first, acDocManager->curDocument());
  EXPECT_EQ("deactivated current activated ", r.events);
  r.events.clear();
  kdhost::CloseDocument(second);
  EXPECT_EQ("tobedestroyed destroyed ", r.events);
  // The functions stay defined in the drawing left open.
  std::string out = Run("(tadd 2 2)\n");
  EXPECT_NE(std::string::npos, out.find(u8"4.0")) << out;
  acDocManager->removeReactor(&r);
}

TEST_F(HostTest, LoadedApplications) {
  EXPECT_EQ(RTNORM, acedArxLoad("geom3d.arx"));   // the host's own, built in
  EXPECT_EQ(RTERROR, acedArxLoad("geom3d.arx"));  // already loaded
  AcArray<char*>* apps = acrxLoadedApps();
  std::string names;
  for (int i = 0; i < apps->length(); ++i) {
    names += std::string((*apps)[i]) + " ";
    delete[](*apps)[i];
  }
  delete apps;
  EXPECT_EQ("kdtest geom3d.arx ", names);
  EXPECT_EQ(RTERROR, acedArxLoad("/nonexistent/other.arx"));
}

// The command-line window shows the idle prompt, or the prompt being asked.
std::string CommandLineText() {
  CWnd* line = acedGetAcadDockCmdLine();
  CWnd* prompt = line ? line->GetWindow(GW_CHILD) : nullptr;
  if (!prompt) return "(none)";
  CString text;
  prompt->GetWindowText(text);
  return headless::GbkToUtf8((LPCSTR)text);
}

TEST_F(HostTest, CommandLineWindowShowsThePrompt) {
  std::string seen;
  headless::RegisterVerb("probe", [&seen](const std::string&, std::string&) {
    seen = CommandLineText();
    return true;
  });
  EXPECT_EQ(u8"命令:", CommandLineText());
  Run("tline\n@probe\n^C\n");
  EXPECT_EQ(u8"第一点 [Undo]: ", seen);
  EXPECT_EQ(u8"命令:", CommandLineText());
}

TEST_F(HostTest, SystemVariables) {
  resbuf rb;
  ASSERT_EQ(RTNORM, acedGetVar("pickbox", &rb));
  EXPECT_EQ(RTSHORT, rb.restype);
  EXPECT_EQ(3, rb.resval.rint);
  ASSERT_EQ(RTNORM, acedGetVar("CLAYER", &rb));
  EXPECT_STREQ("0", rb.resval.rstring);
  acutDelString(rb.resval.rstring);
  rb.restype = RTSHORT;
  rb.resval.rint = 7;
  EXPECT_EQ(RTNORM, acedSetVar("USERI1", &rb));
  ASSERT_EQ(RTNORM, acedGetVar("USERI1", &rb));
  EXPECT_EQ(7, rb.resval.rint);
  EXPECT_EQ(RTERROR, acedGetVar("NOSUCHVAR", &rb));
  rb.restype = RTSTR;
  rb.resval.rstring = const_cast<char*>("NOLAYER");
  EXPECT_EQ(RTERROR, acedSetVar("CLAYER", &rb));
  rb.restype = RTSHORT;
  rb.resval.rint = 1;
  EXPECT_EQ(RTREJ, acedSetVar("CMDACTIVE", &rb));
  // Values a drawing cannot hold (its file has no form for them).
  for (const char* name : {"TEXTSIZE", "ELEVATION", "THICKNESS", "LTSCALE", "PDSIZE"})
    for (double v : {NAN, INFINITY, -INFINITY}) {
      rb.restype = RTREAL;
      rb.resval.rreal = v;
      EXPECT_EQ(RTREJ, acedSetVar(name, &rb)) << name << " " << v;
    }
  ASSERT_EQ(RTNORM, acedGetVar("TEXTSIZE", &rb));
  EXPECT_TRUE(std::isfinite(rb.resval.rreal));
}

// ---- mouse lines: hover, drag, break, grread ----

struct Tip : public AcEdInputPointMonitor {
  std::string text;
  Acad::ErrorStatus monitorInputPoint(bool& append, char*& extra, AcGiViewportDraw*, AcApDocument*, bool computed,
                                      int, const AcGePoint3d&, const AcGePoint3d& raw, const AcGePoint3d&,
                                      const AcGePoint3d&, const AcGePoint3d&, AcDb::OsnapMask,
                                      const AcArray<AcDbCustomOsnapMode*>&, AcDb::OsnapMask,
                                      const AcArray<AcDbCustomOsnapMode*>&, const AcArray<AcDbObjectId>& under,
                                      const AcArray<AcDbObjectIdArray>&, const AcArray<int>&,
                                      const AcArray<AcDbObjectId>&, const AcArray<AcDbObjectIdArray>&,
                                      const AcArray<int>&, const AcArray<AcGeCurve3d*>&, const AcGePoint3d&,
                                      const char*) override {
    if (!computed || under.length() == 0) return Acad::eOk;
    text = "at " + std::to_string(int(raw.x)) + " " + std::to_string(under.length());
    append = true;
    extra = const_cast<char*>(text.c_str());
    return Acad::eOk;
  }
};

int g_samples = 0;
int Sampler(ads_point, ads_matrix) {
  ++g_samples;
  return RTNORM;
}

TEST_F(HostTest, HoverDragBreakAndGrRead) {
  AddEntity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(100, 0, 0)));
  Tip tip;
  acDocManager->curDocument()->inputPointManager()->addPointMonitor(&tip);
  std::string out = Run("@hover 50,0\n@hover 50,80\n");
  EXPECT_NE(std::string::npos, out.find(u8"[提示] at 50 1"));
  EXPECT_EQ(std::string::npos, out.find("at 50 0")) << out;

  // acedDragGen reads drag lines until a point; acedGrRead reports drags and picks.
  g_samples = 0;
  kdhost::FeedLines({"@drag 1,1", "@drag 2,2", "3,3", "@drag 4,4", "5,6", "@break"});
  ads_name none = {0, 0};
  ads_point p;
  EXPECT_EQ(RTNORM, acedDragGen(none, "\n位置: ", 0, Sampler, p));
  EXPECT_EQ(3, g_samples);
  EXPECT_DOUBLE_EQ(3.0, p[0]);
  int type = 0;
  resbuf rb;
  EXPECT_EQ(RTNORM, acedGrRead(1, &type, &rb));
  EXPECT_EQ(GR_DRAG, type);
  EXPECT_EQ(RTNORM, acedGrRead(1, &type, &rb));
  EXPECT_EQ(GR_PICK, type);
  EXPECT_DOUBLE_EQ(6.0, rb.resval.rpoint[1]);
  EXPECT_EQ(1, acedUsrBrk());
  EXPECT_EQ(0, acedUsrBrk());
  EXPECT_EQ(RTCAN, acedGetPoint(nullptr, "\n点: ", p));   // the script has ended
  acDocManager->curDocument()->inputPointManager()->removePointMonitor(&tip);
}

// A circle whose radius follows the cursor.
class RadiusJig : public AcEdJig {
 public:
  RadiusJig() : circle(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), 1)) {}
  DragStatus sampler() override {
    ++samples;
    double r = 0;
    DragStatus st = acquireDist(r, AcGePoint3d(0, 0, 0));
    if (st == kNormal && r > 0) circle->setRadius(r);
    return st;
  }
  Adesk::Boolean update() override { return true; }
  AcDbEntity* entity() const override { return circle; }
  AcDbCircle* circle;
  int samples = 0;
};

TEST_F(HostTest, JigFollowsDragLinesUntilAnAnswer) {
  kdhost::FeedLines({"@drag 3,0", "@drag 0,4", "5", "@drag 1,0", "Big", "@drag 2,0", "^C"});
  RadiusJig jig;
  jig.setDispPrompt("\n半径: ");
  jig.setKeywordList("Big Small");
  EXPECT_EQ(AcEdJig::kNormal, jig.drag());
  EXPECT_EQ(3, jig.samples);
  EXPECT_DOUBLE_EQ(5.0, jig.circle->radius());
  EXPECT_EQ(AcEdJig::kKW1, jig.drag());
  EXPECT_DOUBLE_EQ(1.0, jig.circle->radius());
  EXPECT_EQ(AcEdJig::kCancel, jig.drag());
  // Enter where no empty answer is taken: refused, asked again.
  const int before = kdhost::RefusedLines();
  kdhost::FeedLines({"", "@drag 2,0", "2"});
  EXPECT_EQ(AcEdJig::kNormal, jig.drag());
  EXPECT_EQ(1, kdhost::RefusedLines() - before);
  EXPECT_DOUBLE_EQ(2.0, jig.circle->radius());
  AcDbObjectId id = jig.append();
  EXPECT_FALSE(id.isNull());
  EXPECT_EQ(1, CountEntities("CIRCLE"));
}

// How many objects the person's selection took (a mode as acedSSGet's).
int CountSelected(const char* mode) {
  ads_name ss;
  if (acedSSGet(mode, nullptr, nullptr, nullptr, ss) != RTNORM) return 0;
  long n = 0;
  acedSSLength(ss, &n);
  acedSSFree(ss);
  return static_cast<int>(n);
}

// Every kind of prompt runs a transparent command typed at it ('NAME) and
// asks again; a command that cannot run so is refused and asked again too.
TEST_F(HostTest, TransparentCommandsRunAtEveryKindOfPrompt) {
  AddEntity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(100, 0, 0)));
  ads_name none = {0, 0};
  const struct {
    const char* prompt;
    std::vector<std::string> lines;
    std::function<bool()> answered;   // the prompt took the answer after the command
  } cases[] = {
      {"acedGetString", {"'techo", "abc"}, [] {
         char text[140];
         return acedGetString(0, "\n名称: ", text) == RTNORM && std::string(text) == "abc";
       }},
      {"acedGrRead", {"'techo", "5,6"}, [] {
         int type = 0;
         resbuf rb;
         return acedGrRead(1, &type, &rb) == RTNORM && type == GR_PICK && rb.resval.rpoint[1] == 6;
       }},
      {"acedDragGen", {"@drag 1,1", "'techo", "3,3"}, [&none] {
         ads_point p;
         return acedDragGen(none, "\n位置: ", 0, Sampler, p) == RTNORM && p[0] == 3;
       }},
      {"jig", {"@drag 3,0", "'techo", "5"}, [] {
         RadiusJig jig;
         jig.setDispPrompt("\n半径: ");
         const bool taken = jig.drag() == AcEdJig::kNormal && jig.circle->radius() == 5;
         delete jig.circle;
         return taken;
       }},
      {"selection", {"'techo", "50,0", ""}, [] { return CountSelected(nullptr) == 1; }},
      {"selection's corner", {"w", "'techo", "-1,-1", "'techo", "101,1", ""}, [] { return CountSelected(nullptr) == 1; }},
      {"selection's fence", {"cp", "'techo", "-1,-1", "101,-1", "'techo", "101,1", "-1,1", "", ""},
       [] { return CountSelected(nullptr) == 1; }},
      {"selection of one", {"'techo", "50,0"}, [] { return CountSelected(":S") == 1; }},
  };
  for (const auto& c : cases) {
    for (const bool transparent : {true, false}) {
      SCOPED_TRACE(std::string(c.prompt) + (transparent ? " 'techo" : " 'tkw"));
      g_log.clear();
      std::vector<std::string> lines = c.lines;
      if (!transparent) std::replace(lines.begin(), lines.end(), std::string("'techo"), std::string("'tkw"));
      const int before = kdhost::RefusedLines();
      kdhost::FeedLines(lines);
      kdhost::BeginCapture();
      const bool answered = c.answered();
      const std::string out = kdhost::EndCapture();
      EXPECT_TRUE(answered) << out;
      const int typed = static_cast<int>(std::count(lines.begin(), lines.end(), transparent ? "'techo" : "'tkw"));
      int ran = 0;
      for (size_t at = g_log.find("echo runs"); at != std::string::npos; at = g_log.find("echo runs", at + 1)) ++ran;
      EXPECT_EQ(transparent ? typed : 0, ran) << out;
      EXPECT_EQ(transparent ? 0 : typed, kdhost::RefusedLines() - before) << out;
      EXPECT_NE(std::string::npos, out.find(transparent ? ">>TECHO" : u8"**该命令不能透明使用**")) << out;
    }
  }
}

double Coord(AcDbObjectId id, int which) {
  AcDbEntity* e = nullptr;
  acdbOpenAcDbEntity(e, id, AcDb::kForRead);
  double v = 0;
  if (AcDbLine* l = AcDbLine::cast(e)) v = which == 0 ? l->startPoint().x : l->startPoint().y;
  e->close();
  return v;
}

TEST_F(HostTest, HostCommandsChangeTheDrawing) {
  AddLayer("A");
  AcDbObjectId line = AddEntity(new AcDbLine(AcGePoint3d(10, 0, 0), AcGePoint3d(20, 0, 0)));
  ads_name e;
  acdbGetAdsName(e, line);
  ads_point origin = {0, 0, 0}, p2 = {0, 10, 0};
  EXPECT_EQ(RTNORM, acedCommand(RTSTR, "_.rotate", RTENAME, e, RTSTR, "", RTPOINT, origin, RTREAL, 90.0, 0));
  EXPECT_NEAR(0.0, Coord(line, 0), 1e-9);
  EXPECT_NEAR(10.0, Coord(line, 1), 1e-9);
  EXPECT_EQ(RTNORM, acedCommand(RTSTR, "._scale", RTENAME, e, RTSTR, "", RTPOINT, origin, RTREAL, 2.0, 0));
  EXPECT_NEAR(20.0, Coord(line, 1), 1e-9);
  EXPECT_EQ(RTNORM, acedCommand(RTSTR, ".mirror", RTENAME, e, RTSTR, "", RTPOINT, origin, RTPOINT, p2, RTSTR, "Y", 0));
  EXPECT_TRUE(line.isErased());
  EXPECT_EQ(RTNORM, acedCommand(RTSTR, ".chprop", RTSTR, "L", RTSTR, "", RTSTR, "c", RTSHORT, 3, RTSTR, "LA",
                                RTSTR, "A", RTSTR, "", 0));
  ads_name last;
  acdbEntLast(last);
  AcDbObjectId mirrored;
  acdbGetObjectId(mirrored, last);
  AcDbEntity* ent = nullptr;
  acdbOpenAcDbEntity(ent, mirrored, AcDb::kForRead);
  EXPECT_EQ(3, ent->colorIndex());
  char* layer = ent->layer();
  EXPECT_STREQ("A", layer);
  acutDelString(layer);
  ent->close();
  EXPECT_EQ(RTNORM, acedCommand(RTSTR, "-STYLE", RTSTR, "KDTEXT", RTSTR, "simsun.ttf", RTREAL, 3.5, RTREAL, 1.0,
                                RTSHORT, 0, RTSTR, "N", RTSTR, "N", 0));
  resbuf rb;
  acedGetVar("TEXTSTYLE", &rb);
  EXPECT_STREQ("KDTEXT", rb.resval.rstring);
  acutDelString(rb.resval.rstring);
  EXPECT_EQ(RTNORM, acedCommand(RTSTR, "-linetype", RTSTR, "l", RTSTR, "dot", RTSTR, "acadiso.lin", RTSTR, "", 0));
  EXPECT_TRUE(TableHas("LTYPE", "DOT"));
  EXPECT_EQ(RTNORM, acedCommand(RTSTR, "-view", RTSTR, "s", RTSTR, "V1", 0));
  EXPECT_TRUE(TableHas("VIEW", "V1"));
  EXPECT_EQ(RTNORM, acedCommand(RTSTR, "-view", RTSTR, "d", RTSTR, "V1", 0));
  EXPECT_FALSE(TableHas("VIEW", "V1"));
}

// Line types load from the host's standard file (every definition a simple
// pattern) or from a .lin file by path; complex definitions are left out.
TEST_F(HostTest, LinetypesLoadFromTheStandardFileOrAFileByPath) {
  const struct {
    const char* name;
    std::vector<double> dashes;
  } standard[] = {{"DOT", {0, -5}}, {"DASHED", {10, -5}}, {"CENTER", {30, -5, 5, -5}},
                  {"HIDDEN", {5, -2.5}}, {"DASHDOT", {10, -5, 0, -5}}};
  EXPECT_EQ(RTNORM, acedCommand(RTSTR, "-linetype", RTSTR, "l", RTSTR, "*", RTSTR, "", RTSTR, "", 0));
  for (const auto& c : standard) {
    AcDbLinetypeTable* t = nullptr;
    acdbHostApplicationServices()->workingDatabase()->getLinetypeTable(t, AcDb::kForRead);
    AcDbLinetypeTableRecord* rec = nullptr;
    ASSERT_EQ(Acad::eOk, t->getAt(c.name, rec, AcDb::kForRead)) << c.name;
    t->close();
    ASSERT_EQ((int)c.dashes.size(), rec->numDashes()) << c.name;
    double length = 0;
    for (int i = 0; i < rec->numDashes(); ++i) {
      EXPECT_DOUBLE_EQ(c.dashes[i], rec->dashLengthAt(i)) << c.name;
      length += std::fabs(c.dashes[i]);
    }
    EXPECT_DOUBLE_EQ(length, rec->patternLength()) << c.name;
    rec->close();
  }

  const std::string file = ::testing::TempDir() + "kd_host_test.lin";
  std::ofstream(file) << ";; a test file\r\n*TESTA,Test a __ . __\r\nA,2,-1,0,-1\r\n"
                      << "*TESTGAS,Gas ---GAS---\nA,5,-1,[\"GAS\",STANDARD,S=.1,X=-.1,Y=-.05],-2\n"
                      << "*TESTBAD,Bad\nA,1,x\n*TESTB,Test b\n  A,3 , -1.5\n";
  std::string out = Run("-linetype\nl\ntest*\n" + file + "\n\n");
  EXPECT_TRUE(TableHas("LTYPE", "TESTA"));
  EXPECT_TRUE(TableHas("LTYPE", "TESTB"));
  EXPECT_FALSE(TableHas("LTYPE", "TESTGAS"));
  EXPECT_FALSE(TableHas("LTYPE", "TESTBAD"));
  EXPECT_NE(std::string::npos, out.find(u8"线型“TESTA”已加载。")) << out;
  out = Run("-linetype\nl\ndot\n" + ::testing::TempDir() + "no_such.lin\n\n");
  EXPECT_NE(std::string::npos, out.find(u8"找不到文件")) << out;
}

TEST_F(HostTest, InsertDefinesTheBlockFromItsFile) {
  // The system names block files "x.dwg" with backslashes; the host reads x.dxf.
  std::string dir = ::testing::TempDir();
  auto writeBlockFile = [&](AcDbEntity* e) {
    AcDbDatabase block(true, true);
    AcDbBlockTableRecord* ms = nullptr;
    acdbOpenObject(ms, block.modelSpaceId(), AcDb::kForWrite);
    ms->appendAcDbEntity(e);
    ms->close();
    e->close();
    return block.dxfOut((dir + "rt_marker.dxf").c_str());
  };
  ASSERT_EQ(Acad::eOk, writeBlockFile(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), 1.0)));
  std::string arg = "marker=" + dir + "rt_marker.dwg";
  for (auto& ch : arg)
    if (ch == '/') ch = '\\';
  ads_point at = {5, 6, 0};
  EXPECT_EQ(RTNORM, acedCommand(RTSTR, ".insert", RTSTR, arg.c_str(), RTPOINT, at, RTREAL, 2.0, RTREAL, 2.0,
                                RTREAL, 90.0, 0));
  ads_name last;
  ASSERT_EQ(RTNORM, acdbEntLast(last));
  AcDbObjectId id;
  acdbGetObjectId(id, last);
  AcDbBlockReference* ref = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(ref, id, AcDb::kForRead));
  EXPECT_DOUBLE_EQ(5.0, ref->position().x);
  EXPECT_DOUBLE_EQ(2.0, ref->scaleFactors().sx);
  EXPECT_NEAR(3.14159265358979323846 / 2, ref->rotation(), 1e-12);
  ref->close();
  EXPECT_TRUE(TableHas("BLOCK", "marker"));
  // The file changed: inserting it again under the same name redefines the block, and
  // both inserts show the new definition.
  ASSERT_EQ(Acad::eOk, writeBlockFile(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(3, 0, 0))));
  std::string again = host.Run("-insert\n" + arg + "\n1,1\n\n\n\n");
  EXPECT_EQ(std::string::npos, again.find(u8"无效的块名")) << again;
  EXPECT_EQ(2, CountEntities("INSERT"));
  AcDbObjectId second;
  ASSERT_EQ(RTNORM, acdbEntLast(last));
  acdbGetObjectId(second, last);
  AcDbBlockReference* first = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(first, id, AcDb::kForRead));
  AcDbObjectId blockId = first->blockTableRecord();
  first->close();
  ASSERT_EQ(Acad::eOk, acdbOpenObject(ref, second, AcDb::kForRead));
  EXPECT_EQ(blockId, ref->blockTableRecord());
  ref->close();
  AcDbBlockTableRecord* rec = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(rec, blockId, AcDb::kForRead));
  std::vector<std::string> live;
  for (AcDbObjectId e : rec->entityIds())
    if (!e.isErased()) {
      AcDbObject* o = nullptr;
      ASSERT_EQ(Acad::eOk, acdbOpenObject(o, e, AcDb::kForRead));
      live.push_back(o->dxfName());
      o->close();
    }
  rec->close();
  EXPECT_EQ(std::vector<std::string>{"LINE"}, live);
  // A missing file is reported and nothing is added.
  std::string out = host.Run(".insert\nnothere=/nonexistent/nothere.dwg\n");
  EXPECT_NE(std::string::npos, out.find(u8"找不到文件: /nonexistent/nothere.dxf")) << out;
  EXPECT_EQ(2, CountEntities("INSERT"));
}

// A damaged block file is named as the file read (the ".dxf" of a ".dwg"
// name), once in a command that inserts it again and again, and once more in
// the next command.
std::string g_insertArg;
void CmdInsertTwice() {
  for (int i = 0; i < 3; ++i) {
    ads_point at = {double(i), 0, 0};
    int st = acedCommand(RTSTR, ".insert", RTSTR, g_insertArg.c_str(), RTPOINT, at, RTREAL, 1.0, RTREAL, 1.0,
                         RTREAL, 0.0, 0);
    Log("insert " + std::to_string(st));
  }
}

TEST_F(HostTest, ADamagedBlockFileIsNamedAsReadOnceACommand) {
  const std::string dir = ::testing::TempDir();
  std::ofstream(dir + "rt_damaged.dxf") << "  0\nSECTION\n  2\nENTITIES\n";   // cut short
  g_insertArg = "damaged=" + dir + "rt_damaged.dwg";
  for (auto& ch : g_insertArg)
    if (ch == '/') ch = '\\';
  acedRegCmds->addCommand("KDINS", "TINS3", "TINS3", ACRX_CMD_MODAL, CmdInsertTwice);
  const std::string out = Run("tins3\ntins3\n");
  acedRegCmds->removeGroup("KDINS");
  const std::string told = u8"无法读取图形 " + dir + "rt_damaged.dxf: line ";
  size_t count = 0;
  for (size_t at = out.find(told); at != std::string::npos; at = out.find(told, at + 1)) ++count;
  EXPECT_EQ(2u, count) << out;
  EXPECT_EQ(std::string::npos, out.find("rt_damaged.dwg")) << out;
  const std::string failed = "insert " + std::to_string(RTERROR) + "\n";
  std::string want = "init\nload dwg\n";
  for (int i = 0; i < 6; ++i) want += failed;
  EXPECT_EQ(want, g_log);
  EXPECT_EQ(0, CountEntities("INSERT"));
}

TEST_F(HostTest, PeditJoinsLinesIntoAClosedPolyline) {
  AcDbObjectId a = AddEntity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)));
  AddEntity(new AcDbLine(AcGePoint3d(10, 10, 0), AcGePoint3d(10, 0, 0)));   // reversed
  AddEntity(new AcDbArc(AcGePoint3d(5, 10, 0), 5, 0, 3.14159265358979323846));
  AddEntity(new AcDbLine(AcGePoint3d(0, 10, 0), AcGePoint3d(0, 0, 0)));
  ads_name e, all;
  acdbGetAdsName(e, a);
  ASSERT_EQ(RTNORM, acedSSGet("X", nullptr, nullptr, nullptr, all));
  EXPECT_EQ(RTNORM, acedCommand(RTSTR, ".pedit", RTENAME, e, RTSTR, "y", RTSTR, "j", RTPICKS, all, RTSTR, "",
                                RTSTR, "", 0));
  acedSSFree(all);
  EXPECT_EQ(0, CountEntities("LINE,ARC"));
  ASSERT_EQ(1, CountEntities("LWPOLYLINE"));
  ads_name last;
  acdbEntLast(last);
  AcDbObjectId id;
  acdbGetObjectId(id, last);
  AcDbPolyline* pl = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(pl, id, AcDb::kForRead));
  EXPECT_TRUE(pl->isClosed());
  EXPECT_EQ(4u, pl->numVerts());
  double bulge = 0;
  pl->getBulgeAt(2, bulge);
  EXPECT_NEAR(1.0, bulge, 1e-9);   // the half circle from (10,10) to (0,10)
  pl->close();
}

// A line or polyline on a locked layer: PEDIT refuses with the host's words,
// and the entity stays as it was.
TEST_F(HostTest, PeditRefusesEntitiesOnALockedLayer) {
  AddLayer("LOCKED");
  AcDbObjectId line = AddEntity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(10, 0, 0)), "LOCKED");
  auto* poly = new AcDbPolyline();
  poly->addVertexAt(0, AcGePoint2d(0, 5));
  poly->addVertexAt(1, AcGePoint2d(10, 5));
  AcDbObjectId pid = AddEntity(poly, "LOCKED");
  AcDbLayerTable* t = nullptr;
  acdbHostApplicationServices()->workingDatabase()->getLayerTable(t, AcDb::kForRead);
  AcDbObjectId lid;
  ASSERT_EQ(Acad::eOk, t->getAt("LOCKED", lid));
  t->close();
  AcDbLayerTableRecord* rec = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(rec, lid, AcDb::kForWrite));
  rec->setIsLocked(true);
  rec->close();
  ads_name e;
  acdbGetAdsName(e, line);
  EXPECT_NE(RTNORM, acedCommand(RTSTR, ".pedit", RTENAME, e, RTSTR, "y", RTSTR, "", 0));
  acdbGetAdsName(e, pid);
  EXPECT_NE(RTNORM, acedCommand(RTSTR, ".pedit", RTENAME, e, RTSTR, "c", RTSTR, "", 0));
  EXPECT_EQ(1, CountEntities("LINE"));
  ASSERT_EQ(1, CountEntities("LWPOLYLINE"));
  AcDbPolyline* pl = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(pl, pid, AcDb::kForRead));
  EXPECT_FALSE(pl->isClosed());
  pl->close();
}

TEST_F(HostTest, CommandsWaitingForInput) {
  // A PAUSE reads the script; a command whose list ends early takes the next
  // acedCommand; CancelCommandLine drops it.
  AcDbObjectId line = AddEntity(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(1, 0, 0)));
  ads_name e;
  acdbGetAdsName(e, line);
  ads_point from = {0, 0, 0};
  kdhost::FeedLines({"0,5"});
  EXPECT_EQ(RTNORM, acedCommand(RTSTR, ".move", RTENAME, e, RTSTR, "", RTPOINT, from, RTSTR, PAUSE, 0));
  EXPECT_NEAR(5.0, Coord(line, 1), 1e-9);
  EXPECT_EQ(RTNORM, acedCommand(RTSTR, ".move", RTENAME, e, RTSTR, "", 0));
  EXPECT_FALSE(kdhost::IsQuiescent());
  ads_point to = {3, 5, 0};
  EXPECT_EQ(RTNORM, acedCommand(RTPOINT, from, RTPOINT, to, 0));
  EXPECT_NEAR(3.0, Coord(line, 0), 1e-9);
  EXPECT_TRUE(kdhost::IsQuiescent());
  acedCommand(RTSTR, "zoom", 0);
  kdhost::CancelCommandLine();
  EXPECT_TRUE(kdhost::IsQuiescent());
}

TEST_F(HostTest, SavedDrawingShowsTheResultAndProgressIsPrinted) {
  std::string file = ::testing::TempDir() + "rt_saved.dxf";
  std::remove(file.c_str());
  std::string out = Run("tline\n0,0\n10,10\n@save " + file + "\n@open " + file + "\n");
  EXPECT_EQ(2, acDocManager->documentCount()) << out;
  EXPECT_EQ(1, CountEntities("LINE"));   // counted in the drawing just opened
  EXPECT_EQ("init\nload dwg\nline\nload dwg\n", g_log);

  kdhost::BeginCapture();
  acedSetStatusBarProgressMeter("分析", 0, 200);
  for (int i = 0; i <= 200; ++i) acedSetStatusBarProgressMeterPos(i);
  acedRestoreStatusBar();
  std::string shown = kdhost::EndCapture();
  EXPECT_NE(std::string::npos, shown.find(u8"[进度] 分析\n")) << shown;
  EXPECT_NE(std::string::npos, shown.find(u8"[进度] 分析 50%\n")) << shown;
  EXPECT_NE(std::string::npos, shown.find(u8"[进度] 分析 100%\n")) << shown;
}

// ---- dialogs on the script ----

enum { IDD_NAME = 9301, IDC_NAME_EDIT = 1001 };
const AFX_DLGITEM kNameItems[] = {
    DLG_EDITTEXT(IDC_NAME_EDIT, 10, 10, 80, 14, ES_AUTOHSCROLL),
    DLG_DEFPUSHBUTTON("确定", IDOK, 10, 30, 40, 14, 0),
    DLG_PUSHBUTTON("取消", IDCANCEL, 55, 30, 40, 14, 0),
};
const AFX_DLGTEMPLATE kNameTemplate = {IDD_NAME, "名称", 0, 0, 100, 50, WS_POPUP | WS_CAPTION, 0, "宋体", 9, 0,
                                       DLG_ITEMS(kNameItems)};
// The same controls as a pane inside the host's frame.
enum { IDD_NAME_PANE = 9302 };
const AFX_DLGTEMPLATE kPaneTemplate = {IDD_NAME_PANE, "", 0, 0, 100, 50, WS_CHILD | WS_VISIBLE, 0, "宋体", 9, 0,
                                       DLG_ITEMS(kNameItems)};

class CNameDlg : public CDialog {
 public:
  CNameDlg() : CDialog(IDD_NAME, acedGetAcadFrame()) {}
  CString m_name;
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetScriptName("CNameDlg");
    return TRUE;
  }
  void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_NAME_EDIT, m_name); }
};

// A window whose button runs out of memory. Opened modeless, its other
// buttons change the drawing under the document's lock: one unlocks, the
// other runs out of memory with the lock held.
enum { IDD_WORK = 9303, IDC_NAME_WORK = 1002, IDC_LOCKED_ADD = 1003, IDC_LOCKED_FAIL = 1004 };
const AFX_DLGITEM kWorkItems[] = {
    DLG_PUSHBUTTON("计算", IDC_NAME_WORK, 10, 10, 40, 14, 0),
    DLG_DEFPUSHBUTTON("确定", IDOK, 10, 30, 40, 14, 0),
    DLG_PUSHBUTTON("加", IDC_LOCKED_ADD, 55, 10, 40, 14, 0),
    DLG_PUSHBUTTON("败", IDC_LOCKED_FAIL, 55, 30, 40, 14, 0),
};
const AFX_DLGTEMPLATE kWorkTemplate = {IDD_WORK, "计算", 0, 0, 100, 50, WS_POPUP | WS_CAPTION, 0, "宋体", 9, 0,
                                       DLG_ITEMS(kWorkItems)};
class CWorkDlg : public CDialog {
 public:
  CWorkDlg() : CDialog(IDD_WORK, acedGetAcadFrame()) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetScriptName("CWorkDlg");
    return TRUE;
  }
  bool m_modeless = false;
  void PostNcDestroy() override {
    if (m_modeless) delete this;
  }
  afx_msg void OnWork() {
    AddEntity(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), 2.0));
    throw std::bad_alloc();
  }
  void AddLocked(bool fail) {
    AcApDocument* doc = acDocManager->curDocument();
    acDocManager->lockDocument(doc, AcAp::kWrite, NULL, NULL, true);
    AddEntity(new AcDbCircle(AcGePoint3d(0, 0, 0), AcGeVector3d(0, 0, 1), 2.0));
    if (fail) throw std::bad_alloc();
    acDocManager->unlockDocument(doc);
  }
  afx_msg void OnAdd() { AddLocked(false); }
  afx_msg void OnFail() { AddLocked(true); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CWorkDlg, CDialog)
  ON_BN_CLICKED(IDC_NAME_WORK, OnWork)
  ON_BN_CLICKED(IDC_LOCKED_ADD, OnAdd)
  ON_BN_CLICKED(IDC_LOCKED_FAIL, OnFail)
END_MESSAGE_MAP()

void CmdLockedWindow() {
  auto* dlg = new CWorkDlg;
  dlg->m_modeless = true;
  if (dlg->Create(IDD_WORK, nullptr))
    dlg->ShowWindow(SW_SHOW);
  else
    delete dlg;
}

void CmdWorkDialog() {
  CWorkDlg dlg;
  INT_PTR result = dlg.DoModal();
  Log("work dialog " + std::to_string(result));
}

void CmdDialog() {
  CNameDlg dlg;
  INT_PTR result = dlg.DoModal();
  Log("dialog " + std::to_string(result) + " " + std::string(dlg.m_name));
}

TEST_F(HostTest, QuitDestroysTheFrameAndEveryWindowLeft) {
  // Windows go when the host quits (here through Reset), not at process exit
  // when the window layer may already be gone.
  CMDIFrameWnd* frame = acedGetAcadFrame();
  HWND h = frame->GetSafeHwnd();
  ASSERT_NE((HWND)NULL, h);
  CWnd* cmdLine = acedGetAcadDockCmdLine();
  CWnd pane, popup;
  ASSERT_TRUE(pane.Create(nullptr, "pane", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), frame, 7));
  ASSERT_TRUE(popup.CreateEx(0, nullptr, "popup", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  kdhost::Reset();
  EXPECT_FALSE(::IsWindow(h));
  for (CWnd* w : {static_cast<CWnd*>(frame), cmdLine, &pane, &popup}) EXPECT_EQ((HWND)NULL, w->GetSafeHwnd());
  EXPECT_EQ(u8"init\nload dwg\nprequit\nunload dwg\nquit\nunload app\n", LogUtf8());
  // The next call brings up a new frame.
  EXPECT_NE((HWND)NULL, acedGetAcadFrame()->GetSafeHwnd());
}

class DialogTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    AfxRegisterDialogTemplate(&kNameTemplate);
    AfxRegisterDialogTemplate(&kPaneTemplate);
    AfxRegisterDialogTemplate(&kWorkTemplate);
    acedRegCmds->addCommand("KDDLG", "TDLG", "TDLG", ACRX_CMD_MODAL, CmdDialog);
    acedRegCmds->addCommand("KDDLG", "TLOCKED", "TLOCKED", ACRX_CMD_MODAL, CmdLockedWindow);
    acedRegCmds->addCommand("KDDLG", "TWORK", "TWORK", ACRX_CMD_MODAL, CmdWorkDialog);
  }
  void TearDown() override {
    acedRegCmds->removeGroup("KDDLG");
    AfxResetWindows();
  }
};

TEST_F(DialogTest, ModalDialogRunsOnTheScriptUntilOkIsClicked) {
  std::string out = Run(u8"tdlg\n; a comment inside the dialog\n@dlg CNameDlg set 1001 南楼\n@dlg CNameDlg click IDOK\n");
  EXPECT_EQ(std::string::npos, out.find("@dlg")) << out;
  EXPECT_EQ(u8"init\nload dwg\ndialog 1 南楼\n", LogUtf8());
  EXPECT_TRUE(kdhost::IsQuiescent());
}

TEST_F(DialogTest, CommandLineInputOrEscapeCancelsTheModalDialog) {
  // A line for the command line cancels the dialog and runs after it; ^C is
  // Escape to the dialog; the end of the script cancels it too.
  Run("tdlg\n@dlg CNameDlg set 1001 x\ntline\n0,0\n1,1\ntdlg\n^C\ntdlg\n");
  EXPECT_EQ(u8"init\nload dwg\ndialog 2 \nline\ndialog 2 \ndialog 2 \n", LogUtf8());
  EXPECT_EQ(1, CountEntities("LINE"));
}

// What a command, a LISP function or a window's handler throws (out of
// memory above all) ends it with a box; the host goes on with the drawing
// open, and it saves with what was drawn before the failure; what the failed
// command drew is undone.
TEST_F(DialogTest, AFailureEndsItsCommandOrHandlerAndTheDrawingSaves) {
  std::string file = ::testing::TempDir() + "rt_after_failure.dxf";
  std::remove(file.c_str());
  std::string out = Run("toom\n(toom 1)\ntfail\n1,1\ntwork\n@dlg CWorkDlg click 1002\n@dlg CWorkDlg click IDOK\n"
                        "tline\n0,0\n5,5\n@save " + file + "\n@open " + file + "\n");
  EXPECT_NE(std::string::npos, out.find(u8"内存不足，命令 TOOM 已中止。")) << out;
  EXPECT_NE(std::string::npos, out.find(u8"命令: (toom 1)\n[AutoCAD] 内存不足，命令 TOOM 已中止。")) << out;
  EXPECT_NE(std::string::npos, out.find(u8"命令 TFAIL 出错，已中止：vector::_M_default_append")) << out;
  EXPECT_NE(std::string::npos, out.find(u8"内存不足，操作已中止。")) << out;
  EXPECT_EQ(u8"init\nload dwg\noom\nwork dialog 1\nline\nload dwg\n", LogUtf8());
  EXPECT_EQ(4u, headless::FailureBoxes().size());
  headless::ClearFailureBoxes();
  EXPECT_TRUE(kdhost::IsQuiescent());
  EXPECT_EQ(2, acDocManager->documentCount()) << out;
  EXPECT_EQ(1, CountEntities("LINE"));     // in the drawing read back: TOOM's line undone
  EXPECT_EQ(1, CountEntities("CIRCLE"));
  // Nothing of the failed command is left on the command line.
  resbuf active;
  ASSERT_EQ(RTNORM, acedGetVar("CMDACTIVE", &active));
  EXPECT_EQ(0, active.resval.rint);
}

// A modeless window's change of the drawing under the document's lock is a
// command of its own: U takes it back, and a handler that fails with the
// lock held leaves neither its change nor the lock.
TEST_F(DialogTest, AWindowsChangeUnderTheLockIsOneCommand) {
  Run("erase\nall\n\n");
  std::string out = Run("tlocked\n@dlg CWorkDlg click 1004\n");
  EXPECT_NE(std::string::npos, out.find(u8"内存不足，操作已中止。")) << out;
  headless::ClearFailureBoxes();
  EXPECT_EQ(0, CountEntities("CIRCLE")) << out;
  EXPECT_EQ(AcAp::kNotLocked, acDocManager->curDocument()->myLockMode());
  out = Run("tline\n0,0\n5,5\n@dlg CWorkDlg click 1003\n");
  EXPECT_EQ(1, CountEntities("CIRCLE")) << out;
  EXPECT_EQ(AcAp::kNotLocked, acDocManager->curDocument()->myLockMode());
  Run("u\n");
  EXPECT_EQ(0, CountEntities("CIRCLE"));
  EXPECT_EQ(1, CountEntities("LINE"));
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A handler that only asks or hears a notice begins no act: asking a window
// whether it takes input, the keep-focus question, a focus given, and the
// reactors' notice after an unlock allocate nothing of the host's, so none of
// them can fail and tell an act aborted.
TEST_F(DialogTest, QuestionsAndNoticesAllocateNothing) {
  Recorder reactor;
  acDocManager->addReactor(&reactor);
  Run("tlocked\n");
  CWnd* dlg = AfxFindScriptWindow("CWorkDlg");
  ASSERT_NE(nullptr, dlg);
  const HWND button = dlg->GetDlgItem(IDC_LOCKED_ADD)->m_hWnd;
  const MSG press{button, WM_LBUTTONDOWN, MK_LBUTTON, 0, 0, POINT{0, 0}};
  AcApDocument* doc = acDocManager->curDocument();
  const struct {
    const char* what;
    std::function<void()> arm, ask;
  } cases[] = {
      {"the question before a press", [] {}, [&] { EXPECT_FALSE(AfxRefusesInput(&press)); }},
      {"the keep-focus question", [] {}, [] { EXPECT_LT(0, KdAskKeepFocus()); }},
      {"a focus given", [] {}, [&] { ::SendMessage(button, WM_SETFOCUS, 0, 0); }},
      {"the notice after an unlock", [&] { acDocManager->lockDocument(doc, AcAp::kWrite); },
       [&] { EXPECT_EQ(Acad::eOk, acDocManager->unlockDocument(doc)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    headless::ClearFailureBoxes();
    c.arm();
    g_failIn = 1;
    bool threw = false;
    try {
      c.ask();
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    const long left = g_failIn.load();
    g_failIn = 0;
    EXPECT_FALSE(threw);
    EXPECT_EQ(1, left);
    EXPECT_TRUE(headless::FailureBoxes().empty());
  }
  EXPECT_EQ(AcAp::kNotLocked, doc->myLockMode());
  acDocManager->removeReactor(&reactor);
  dlg->DestroyWindow();
}
#endif

TEST_F(DialogTest, ChildPaneOfTheFrameCanBeDriven) {
  CNameDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_NAME_PANE, acedGetAcadFrame()));
  std::string out = Run(u8"@dlg CNameDlg set 1001 北楼\n");
  EXPECT_EQ(std::string::npos, out.find("@dlg")) << out;
  CString text;
  dlg.GetDlgItemText(IDC_NAME_EDIT, text);
  EXPECT_EQ(std::string("北楼"), std::string(text));
  dlg.DestroyWindow();
}

}  // namespace

TEST_F(HostTest, HatchTakesARegionsLoopsAsItsBoundary) {
  // A 10 x 10 square with a 2 x 2 hole: one region of two loops.
  auto square = [](double x0, double y0, double side) {
    AcDbPolyline* p = new AcDbPolyline();
    p->addVertexAt(0, AcGePoint2d(x0, y0));
    p->addVertexAt(1, AcGePoint2d(x0 + side, y0));
    p->addVertexAt(2, AcGePoint2d(x0 + side, y0 + side));
    p->addVertexAt(3, AcGePoint2d(x0, y0 + side));
    p->setClosed(true);
    return p;
  };
  AcDbPolyline* outer = square(0, 0, 10);
  AcDbPolyline* inner = square(4, 4, 2);
  AcDbVoidPtrArray curves, outerRegions, innerRegions;
  curves.append(outer);
  ASSERT_EQ(Acad::eOk, AcDbRegion::createFromCurves(curves, outerRegions));
  curves.setAt(0, inner);
  ASSERT_EQ(Acad::eOk, AcDbRegion::createFromCurves(curves, innerRegions));
  delete outer;
  delete inner;
  AcDbRegion* region = static_cast<AcDbRegion*>(outerRegions[0]);
  AcDbRegion* hole = static_cast<AcDbRegion*>(innerRegions[0]);
  ASSERT_EQ(Acad::eOk, region->booleanOper(AcDb::kBoolSubtract, hole));
  delete hole;
  AcDbObjectId id = AddEntity(region);
  ads_name e;
  acdbGetAdsName(e, id);
  EXPECT_EQ(RTNORM, acedCommand(RTSTR, "_.hatch", RTSTR, "S", RTENAME, e, RTSTR, "", 0));
  ads_name last;
  ASSERT_EQ(RTNORM, acdbEntLast(last));
  AcDbObjectId hatchId;
  acdbGetObjectId(hatchId, last);
  AcDbHatch* hatch = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(hatch, hatchId, AcDb::kForRead));
  EXPECT_EQ(2, hatch->numLoops());
  double area = 0;
  EXPECT_EQ(Acad::eOk, hatch->getArea(area));
  EXPECT_NEAR(96.0, area, 1e-9);
  hatch->close();
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern std::atomic<bool> g_failStays;  // FailingNew_test.cpp

// Memory short from any point of the quit to the end: every application is
// still unloaded, so that nothing of it is left for the end of the process.
TEST_F(HostTest, AQuitThatRunsShortStillUnloadsEveryApplication) {
  int failed = 0;
  for (long n = 1; n < 100000; n = n * 3 / 2 + 1) {
    SCOPED_TRACE(n);
    if (n > 1) {
      ASSERT_TRUE(kdhost::LoadApplication("kdtest", TestEntry));
    }
    if (acDocManager->curDocument() == nullptr) kdhost::NewDocument();
    g_log.clear();
    g_unloaded = false;
    g_failStays = true;
    g_failIn = n;
    try {
      kdhost::Quit();
    } catch (const std::bad_alloc&) {
    }
    // Once reached, the failing point stays at 1.
    const bool ranShort = g_failIn.load() <= 1;
    g_failStays = false;
    g_failIn = 0;
    EXPECT_TRUE(g_unloaded);
    if (!ranShort) break;
    ++failed;
  }
  EXPECT_GE(failed, 2);
}
#endif
