// The host's own commands as applications run them through acedCommand (and
// as a person types them): insert, erase, copy, move, rotate, rotate3d,
// scale, mirror, pedit (join, close, open, width), group, draworder, chprop,
// hatch, -style, -view, ucs, zoom, regen, redraw, -linetype, dimlinear,
// circle, line, u and undo.
//
// Arguments come from the acedCommand list; a PAUSE argument, and every
// argument after the list when the command goes on waiting, come from the
// person (the script). A command left waiting by acedCommand takes the next
// acedCommand's arguments, or the person's input once the calling handler has
// returned; CancelCommandLine drops it. Arguments taken from acedCommand lists
// are not echoed. Block insertion does not convert drawing units.
#include "kdfiles.h"
#include <unordered_map>
#include <unordered_set>
#include <set>
#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "PolylineJoin.h"
#include "Runtime.h"
#include "brbrep.h"
#include "dbdim.h"
#include "dbregion.h"
#include "dbents.h"
#include "dbgroup.h"
#include "dbdict.h"
#include "dbhatch.h"
#include "dbmain.h"
#include "dbsort.h"
#include "dbsymtb.h"
#include "headless.h"

namespace kdhost {
namespace {

const double kPi = 3.14159265358979323846;

// These three types are how a command leaves early. Cancelled and Failed end in Execute, as RTCAN
// and RTERROR. NeedMore has no handler there on purpose: it travels on to RunTokens, which keeps
// the tokens so that the command can be started again with more answers.
struct NeedMore {};
struct Cancelled {};
struct Failed {
  // Execute prints this with a newline added. An empty message means that the person has been told
  // already, as CmdInsert does when the same unreadable file comes up again in one run, so the
  // command fails without another line.
  std::string message;
  bool refused = false;   // an answer the command did not take
};

// What a drawing cannot hold (a value its setters refuse).
const char* const kBeyondDrawing = "值超出图形的范围。";

// The stream of answers that a command reads from start to end. Tokens collected from acedCommand
// come first; once they are used up, an interactive run asks the person and a run from a program
// throws NeedMore. The typed readers (Point, Real, YesNo and so on) are built on Next and share
// Bad, which decides between asking again and ending the command.
class Args {
 public:
  Args(std::vector<Token> tokens, bool interactive, bool refusalsCount = false)
      : m_tokens(std::move(tokens)), m_interactive(interactive), m_refusalsCount(refusalsCount) {}
  bool Interactive() const { return m_interactive; }
  // A refusal of the command's arguments is a refused line (typed, or from a typed form).
  bool RefusalsCount() const { return m_interactive || m_refusalsCount; }

  // A command's note (what it loaded, made current, joined ...): kept off the
  // command line when a program runs the command with CMDECHO 0.
  void Note(const std::string& text) {
    if (!m_interactive && GetSysVarInt("CMDECHO", 1) == 0) return;
    Print(text);
  }

  // Next raw answer: a token, or a line the person types.
  Token Next(const char* prompt) {
    // The position moves before the token is looked at, so a token is spent even if the caller
    // then refuses it. A Pause token hands this one answer to the person, also when a program runs
    // the command, and the next call carries on with the token after it.
    if (m_pos < m_tokens.size()) {
      Token t = m_tokens[m_pos++];
      if (t.kind != Token::Pause) return t;
      return FromUser(prompt);
    }
    // The throw unwinds the whole command function. Nothing of its local state survives; a later
    // run reads the same tokens from the beginning and gets past this prompt with the ones added
    // since.
    if (!m_interactive) throw NeedMore();
    return FromUser(prompt);
  }

  bool HasTokens() const { return m_pos < m_tokens.size(); }

  // An answer the command did not take, asked on: counted when typed.
  void Refused() const {
    if (m_interactive) TellRefusal("");
  }

  std::string Text(const char* prompt) {
    Token t = Next(prompt);
    return AsText(t);
  }

  std::string Keyword(const char* prompt) { return Upper(Trim(Text(prompt))); }

  // Takes a point token as it is, and text if ParsePoint accepts it; other kinds go to Bad. The
  // loop comes round again just when Bad returns, which means that a person is answering and there
  // are no queued tokens left.
  AcGePoint3d Point(const char* prompt, const AcGePoint3d* base = nullptr) {
    for (;;) {
      Token t = Next(prompt);
      if (t.kind == Token::Point) return t.pt;
      AcGePoint3d p;
      if (t.kind == Token::Str && ParsePoint(t.s, p, base)) return p;
      Bad("点无效。");
    }
  }

  // A point, or Enter (false).
  bool PointOrEnter(const char* prompt, AcGePoint3d& p, const AcGePoint3d* base = nullptr) {
    // An empty string is Enter, whether it was typed or passed by a program as "". It has to be
    // tested before ParsePoint so that it is not refused as a bad point, and the false result
    // tells the caller not to use p.
    for (;;) {
      Token t = Next(prompt);
      if (t.kind == Token::Point) {
        p = t.pt;
        return true;
      }
      if (t.kind == Token::Str && Trim(t.s).empty()) return false;
      if (t.kind == Token::Str && ParsePoint(t.s, p, base)) return true;
      Bad("点无效。");
    }
  }

  // Whole numbers are widened, so an Int token of 2 comes back as 2.0, and text goes through
  // ParseReal. When entered is given, it ends as false for Enter and as true for a number, which
  // lets a caller tell a typed default from an accepted one.
  double Real(const char* prompt, double def, bool* entered = nullptr) {
    for (;;) {
      Token t = Next(prompt);
      if (entered) *entered = true;
      if (t.kind == Token::Real) return t.r;
      if (t.kind == Token::Int) return double(t.i);
      if (t.kind == Token::Str) {
        std::string s = Trim(t.s);
        if (s.empty()) {
          if (entered) *entered = false;
          return def;
        }
        double v;
        if (ParseReal(s, v)) return v;
      }
      Bad("需要数值。");
    }
  }

  // A number above zero (Enter: def); another is told and asked again.
  double Positive(const char* prompt, double def, const char* message) {
    // The default goes through the same test as an answer. CmdCircle uses this: it passes 0 as the
    // default for the diameter, so Enter there is refused with the message rather than giving a
    // circle of no size.
    for (;;) {
      const double v = Real(prompt, def);
      if (v > 0) return v;
      Bad(message);
    }
  }

  // A number other than zero (Enter: def); zero is told and asked again.
  double NonZero(const char* prompt, double def) {
    // Negative numbers pass, unlike in Positive. CmdInsert needs that, since a scale factor of -1
    // mirrors the block, while 0 would flatten it.
    for (;;) {
      const double v = Real(prompt, def);
      if (v != 0) return v;
      Bad("值必须非零。");
    }
  }

  // Y or N (Enter: def); another answer is told and asked again.
  bool YesNo(const char* prompt, bool def) {
    for (;;) {
      const std::string k = Keyword(prompt);
      if (k.empty()) return def;
      if (k == "Y" || k == "YES") return true;
      if (k == "N" || k == "NO") return false;
      Bad("无效选项关键字。");
    }
  }

  // An answer the command did not take: a program's argument ends the
  // command with the message; the person's is told and asked again.
  void Bad(const std::string& message) {
    // Answers still waiting in the list were written for the prompts after this one. Asking the
    // person again would leave them to be read by the wrong prompts, so a refusal with tokens left
    // ends even an interactive run. Callers may go on after this call as if the prompt is to be
    // repeated.
    if (!m_interactive || m_pos < m_tokens.size()) throw Failed{message, true};
    TellRefusal(message.empty() ? "" : message + "\n");   // empty: told before
  }

  // Lets prompts that read text take numbers and points too. The 16 significant digits let a point
  // survive the trip through text: CmdRotate3d reads its first answer as a keyword and then parses
  // the same string as a point.
  static std::string AsText(const Token& t) {
    char buf[128];
    switch (t.kind) {
      case Token::Str:
        return t.s;
      case Token::Real:
        std::snprintf(buf, sizeof buf, "%.16g", t.r);
        return buf;
      case Token::Int:
        return std::to_string(t.i);
      case Token::Point:
        std::snprintf(buf, sizeof buf, "%.16g,%.16g,%.16g", t.pt.x, t.pt.y, t.pt.z);
        return buf;
      // Entity names, selection sets and pauses have no text form. They give an empty string,
      // which the text prompts treat like Enter.
      default:
        return "";
    }
  }

  // Objects up to Enter: names, sets, picks, windows, L, P, ALL.
  void Selection(std::vector<AcDbObjectId>& ids, bool single = false) {
    // Collects ids until Enter, or until the first hit when single is set. Ids already in the
    // vector are kept, and new ones are added behind them in the order given. CmdDraworder depends
    // on that order when it takes the first or last reference object.
    for (;;) {
      if (!HasTokens() && m_interactive) {
        // With the tokens used up, the rest of the selection is left to InteractiveSelect, which
        // continues the same ids vector. Cancelling there throws, so the calling command stops
        // before it changes something and the previous selection stays as it was.
        int status = RTNORM;
        InteractiveSelect("", ids, single, nullptr, status);
        if (status == RTCAN) throw Cancelled();
        break;
      }
      Token t = Next("选择对象: ");
      if (t.kind == Token::Ename) {
        AcDbObjectId id;
        // A name that no longer leads to a live entity, or one that is already in the list, is
        // passed over without a message, and the loop goes on to the next answer.
        if (acdbGetObjectId(id, t.name) == Acad::eOk && !id.isErased() &&
            std::find(ids.begin(), ids.end(), id) == ids.end())
          ids.push_back(id);
      } else if (t.kind == Token::Picks) {
        std::vector<AcDbObjectId> set;
        if (SelectionSetIds(t.name, set)) {
          // A set can hold thousands of entities. Hashing the ids once and testing each new one
          // against the hash avoids a search through the whole vector for every member.
          std::unordered_set<Adesk::IntDbId> have;
          for (auto& id : ids) have.insert(id.asOldId());
          for (auto& id : set)
            if (have.insert(id.asOldId()).second) ids.push_back(id);
        }
      } else if (t.kind == Token::Point) {
        std::vector<AcDbObjectId> found;
        // Of the entities under the pick box just the first is taken. A pick on empty space adds
        // nothing and is not an error; the loop asks for the next answer.
        PickEntities(t.pt, PickBoxSize(), found);
        if (!found.empty() && std::find(ids.begin(), ids.end(), found[0]) == ids.end())
          ids.push_back(found[0]);
      } else {
        std::string s = Upper(Trim(AsText(t)));
        AcGePoint3d p;
        if (s.empty()) break;
        if (s == "L") {
          ads_name last;
          AcDbObjectId id;
          if (acdbEntLast(last) == RTNORM && acdbGetObjectId(id, last) == Acad::eOk) ids.push_back(id);
        } else if (s == "P") {
          std::vector<AcDbObjectId> prev;
          ads_name ss;
          if (acedSSGet("P", nullptr, nullptr, nullptr, ss) == RTNORM) {
            SelectionSetIds(ss, prev);
            acedSSFree(ss);
          }
          for (auto& id : prev) ids.push_back(id);
        } else if (s == "ALL" || s == "W" || s == "C") {
          ads_name ss;
          int st;
          if (s == "ALL") {
            // The mode "X" runs through the whole drawing without asking for points. The ids are
            // copied out of the set before acedSSFree, because the set's name is of no use after
            // that.
            st = acedSSGet("X", nullptr, nullptr, nullptr, ss);
          } else {
            // Both corners come from the same answer stream as the option letter, so a program's
            // list reads "W", point, point and then "" to end the selection. Running out of tokens
            // between the corners throws NeedMore like at other prompts.
            AcGePoint3d a = Point("指定第一个角点: ");
            AcGePoint3d b = Point("指定对角点: ");
            double pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
            st = acedSSGet(s.c_str(), pa, pb, nullptr, ss);
          }
          std::vector<AcDbObjectId> set;
          if (st == RTNORM) {
            SelectionSetIds(ss, set);
            acedSSFree(ss);
          }
          for (auto& id : set)
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        } else if (ParsePoint(s, p)) {
          std::vector<AcDbObjectId> found;
          PickEntities(p, PickBoxSize(), found);
          if (!found.empty()) ids.push_back(found[0]);
        } else {
          Bad("*无效选择*");
        }
      }
      if (single && !ids.empty()) break;
    }
    // Reached when the selection has ended normally; NeedMore, Cancelled and Failed leave by
    // exception before this line. It is what a later "P" answer finds, and it includes the second
    // selection that CmdDraworder makes for its reference object.
    SetPreviousSelection(ids);
  }

 private:
  // Returns what the person typed as a Str token, whatever it looks like, so the typed readers
  // have to parse text as well as take ready numbers and points. An entry of another kind than
  // text is taken as a cancel and unwinds the command.
  Token FromUser(const char* prompt) {
    for (;;) {
      ShowPrompt(prompt);
      Entry e = ReadEntry(false);
      if (e.kind != EntryKind::Text) {
        Echo("*取消*");
        throw Cancelled();
      }
      Echo(e.text);
      // A transparent command typed at the prompt is run here and is not an answer. The loop then
      // shows the same prompt again, so the waiting command does not notice it.
      if (RunTransparent(e.text)) continue;
      Token t;
      t.kind = Token::Str;
      t.s = e.text;
      return t;
    }
  }

  std::vector<Token> m_tokens;
  // Index of the next unread token. It moves forward and is not set back; a restarted command gets
  // a new Args and so begins at 0.
  size_t m_pos = 0;
  bool m_interactive;
  bool m_refusalsCount;
};

// ---- helpers over the database ----

AcDbDatabase* Db() {
  // Throws instead of returning null, so the commands use the result without a check and Execute
  // turns the missing drawing into a message.
  AcDbDatabase* db = CurDb();
  if (!db) throw Failed{"没有打开的图形。"};
  return db;
}

// Takes over ent in every case: it is closed after a successful append and deleted before a throw,
// so a caller must not touch the pointer afterwards and uses the returned id. Pass defaults as
// false for clones and converted entities; setDatabaseDefaults would replace the layer, colour and
// other properties they carry over.
AcDbObjectId AppendToModelSpace(AcDbEntity* ent, bool defaults = true) {
  AcDbDatabase* db = Db();
  if (defaults) ent->setDatabaseDefaults(db);
  AcDbBlockTableRecord* ms = nullptr;
  AcDbObjectId id;
  if (acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) {
    delete ent;
    throw Failed{"无法打开模型空间。"};
  }
  Acad::ErrorStatus es = ms->appendAcDbEntity(id, ent);
  ms->close();
  if (es != Acad::eOk) {
    delete ent;
    throw Failed{"无法添加对象。"};
  }
  ent->close();
  return id;
}

// The one loop of the edits over selected entities: each is opened for
// write and given to f. Those on locked layers are skipped, the others
// changed, and the skip told once after them (a refused line when typed).
template <class F>
void ForEachEntity(const Args& a, const std::vector<AcDbObjectId>& ids, F f) {
  // The callback gets an entity open for write and must leave it open, since it is closed here on
  // both paths. If the callback throws, the loop ends there: ids after it are not visited, and
  // those before it have already been changed.
  bool locked = false;
  for (auto& id : ids) {
    AcDbEntity* ent = nullptr;
    const Acad::ErrorStatus es = acdbOpenAcDbEntity(ent, id, AcDb::kForWrite);
    // Just the locked layer is remembered and reported. Other failures to open, such as an entity
    // erased in the meantime, are skipped without a word.
    locked = locked || es == Acad::eOnLockedLayer;
    if (es != Acad::eOk) continue;
    try {
      f(ent);
    } catch (...) {
      ent->close();   // a failed edit leaves nothing open
      throw;
    }
    ent->close();
  }
  if (locked) {
    EnsureLineStart();
    if (a.Interactive()) TellRefusal("对象在锁定的图层上。\n");
    else Print("对象在锁定的图层上。\n");
  }
}

// Whether every entity of ids, transformed by m, keeps values the drawing holds.
bool TransformFits(const std::vector<AcDbObjectId>& ids, const AcGeMatrix3d& m) {
  // Opens the entities for read and changes none, so a command can test an answer, refuse it and
  // ask for another. Entities that do not open are left out of the test, and the first that does
  // not fit settles the result.
  for (auto& id : ids) {
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) continue;
    bool fits = true;
    try {
      fits = ent->transformKeepsValues(m);
    } catch (...) {
      ent->close();
      throw;
    }
    ent->close();
    if (!fits) return false;
  }
  return true;
}

void Transform(const Args& a, const std::vector<AcDbObjectId>& ids, const AcGeMatrix3d& m) {
  ForEachEntity(a, ids, [&](AcDbEntity* e) { e->transformBy(m); });
}

// A missing name and a table that will not open both reach the caller as a null id. Callers treat
// that as "not there" and either ask again or make a new record.
AcDbObjectId FindSymbol(AcDbObjectId tableId, const std::string& name) {
  AcDbSymbolTable* t = nullptr;
  AcDbObjectId id;
  if (acdbOpenObject(t, tableId, AcDb::kForRead) != Acad::eOk) return id;
  t->getAt(name.c_str(), id);
  t->close();
  return id;
}

// Follows the ownership rule of AppendToModelSpace: the record is closed after it has been added
// and deleted before a throw. The caller must set the record's name and values first, and must not
// close or use it afterwards.
AcDbObjectId AddSymbol(AcDbObjectId tableId, AcDbSymbolTableRecord* rec) {
  AcDbSymbolTable* t = nullptr;
  AcDbObjectId id;
  if (acdbOpenObject(t, tableId, AcDb::kForWrite) != Acad::eOk) {
    delete rec;
    throw Failed{"无法打开符号表。"};
  }
  Acad::ErrorStatus es = t->add(id, rec);
  t->close();
  if (es != Acad::eOk) {
    delete rec;
    throw Failed{"无法添加符号表记录。"};
  }
  rec->close();
  return id;
}

// ---- the commands ----

int CmdErase(Args& a) {
  std::vector<AcDbObjectId> ids;
  a.Selection(ids);
  ForEachEntity(a, ids, [](AcDbEntity* e) { e->erase(); });
  return RTNORM;
}

// Base point and displacement of copy and move; Enter at the second point
// takes the first as the displacement.
AcGeVector3d Displacement(Args& a) {
  // With base 3,4,0 and Enter, the displacement is the vector (3,4,0) itself. With base 3,4,0 and
  // second point 5,5,0 it is the difference, (2,1,0).
  AcGePoint3d base = a.Point("指定基点或位移: ");
  AcGePoint3d second;
  if (!a.PointOrEnter("指定位移的第二点或 <用第一点作位移>: ", second, &base)) return base.asVector();
  return second - base;
}

// The transform of the answers ask takes, asked again until it leaves the
// selection where the drawing holds it.
template <class Ask>
AcGeMatrix3d FittingTransform(Args& a, const std::vector<AcDbObjectId>& ids, Ask ask) {
  // The whole selection is tested before the caller applies the matrix, so a value that is too
  // large for one entity does not leave the others already moved. ask is called anew on each round
  // and must take its answers from the Args again; for a program's argument Bad throws and there
  // is no second round.
  for (;;) {
    const AcGeMatrix3d m = ask();
    if (TransformFits(ids, m)) return m;
    a.Bad(kBeyondDrawing);
  }
}

AcGeMatrix3d FittingDisplacement(Args& a, const std::vector<AcDbObjectId>& ids) {
  return FittingTransform(a, ids, [&] { return AcGeMatrix3d::translation(Displacement(a)); });
}

int CmdMove(Args& a) {
  std::vector<AcDbObjectId> ids;
  a.Selection(ids);
  if (ids.empty()) return RTNORM;
  Transform(a, ids, FittingDisplacement(a, ids));
  return RTNORM;
}

int CmdCopy(Args& a) {
  std::vector<AcDbObjectId> ids;
  a.Selection(ids);
  if (ids.empty()) return RTNORM;
  const AcGeMatrix3d m = FittingDisplacement(a, ids);
  for (auto& id : ids) {
    AcDbEntity* ent = nullptr;
    // Opened for read, unlike the sources in CmdMirror that go through ForEachEntity. Copying
    // changes nothing in the source, so one on a locked layer can still be copied.
    if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) continue;
    AcDbEntity* copy = nullptr;
    try {
      copy = AcDbEntity::cast(ent->clone());
    } catch (...) {
      ent->close();   // short of memory: the original is not left open
      throw;
    }
    ent->close();
    if (!copy) continue;
    copy->transformBy(m);
    AppendToModelSpace(copy, false);
  }
  return RTNORM;
}

int CmdRotate(Args& a) {
  std::vector<AcDbObjectId> ids;
  a.Selection(ids);
  if (ids.empty()) return RTNORM;
  AcGePoint3d base = a.Point("指定基点: ");
  Transform(a, ids, FittingTransform(a, ids, [&] {
              // The answer is in degrees and the matrix wants radians: 90 becomes about 1.5708.
              // The axis is world Z through the base point, so positive angles turn
              // counter-clockwise seen from above.
              return AcGeMatrix3d::rotation(DegreesToRadians(a.Real("指定旋转角度或 [参照(R)]: ", 0)),
                                            AcGeVector3d(0, 0, 1), base);
            }));
  return RTNORM;
}

int CmdRotate3d(Args& a) {
  std::vector<AcDbObjectId> ids;
  a.Selection(ids);
  if (ids.empty()) return RTNORM;
  std::string opt;
  AcGePoint3d p1;
  for (;;) {
    opt = a.Keyword("指定轴上的第一个点或定义轴依据 [对象(O)/最近的(L)/视图(V)/X 轴(X)/Y 轴(Y)/Z 轴(Z)/两点(2)]: ");
    // A point is accepted in place of an option letter and is kept in p1 as the first axis point.
    // The letters O, L and V, though shown in the prompt, do not pass this test and go to Bad.
    if (opt == "X" || opt == "Y" || opt == "Z" || opt == "2" || opt.empty() || ParsePoint(opt, p1)) break;
    a.Bad("无效选项。");
  }
  AcGeVector3d axis;
  AcGePoint3d p;
  if (opt == "X" || opt == "Y" || opt == "Z") {
    axis = opt == "X" ? AcGeVector3d(1, 0, 0) : opt == "Y" ? AcGeVector3d(0, 1, 0) : AcGeVector3d(0, 0, 1);
    p = a.Point(("指定 " + opt + " 轴上的点 <0,0,0>: ").c_str());
  } else {
    // Asked just when the first answer was "2" or Enter. If it was a point, as in 1,2,0, p1 is
    // already filled and the next answer is the second point. The direction from p1 to p2 decides
    // which way a positive angle turns.
    if (opt == "2" || opt.empty()) p1 = a.Point("指定轴上的第一点: ");
    AcGePoint3d p2 = a.Point("指定轴上的第二点: ");
    // Two equal points give no direction, and normal() further down needs one.
    while (p2.isEqualTo(p1)) {
      a.Bad("轴无效。");
      p2 = a.Point("指定轴上的第二点: ");
    }
    axis = p2 - p1;
    p = p1;
  }
  if (axis.length() == 0) throw Failed{"轴无效。"};
  Transform(a, ids, FittingTransform(a, ids, [&] {
              return AcGeMatrix3d::rotation(DegreesToRadians(a.Real("指定旋转角度或 [参照(R)]: ", 0)),
                                            axis.normal(), p);
            }));
  return RTNORM;
}

int CmdScale(Args& a) {
  std::vector<AcDbObjectId> ids;
  a.Selection(ids);
  if (ids.empty()) return RTNORM;
  AcGePoint3d base = a.Point("指定基点: ");
  Transform(a, ids, FittingTransform(a, ids, [&] {
              // The scaling is uniform about the base point. Positive keeps out zero and negative
              // factors, and Enter gives 1.0, which leaves the entities as they are.
              return AcGeMatrix3d::scaling(a.Positive("指定比例因子或 [参照(R)]: ", 1.0, "需要正的非零值。"), base);
            }));
  return RTNORM;
}

int CmdMirror(Args& a) {
  std::vector<AcDbObjectId> ids;
  a.Selection(ids);
  if (ids.empty()) return RTNORM;
  AcGePoint3d p1 = a.Point("指定镜像线的第一点: ");
  AcGeMatrix3d m;
  for (;;) {
    const AcGePoint3d p2 = a.Point("指定镜像线的第二点: ");
    if (p1.isEqualTo(p2)) {
      a.Bad("镜像线无效。");
      continue;
    }
    // A vertical plane through the mirror line.
    AcGeVector3d dir = p2 - p1;
    // The direction turned by 90 degrees in plan is the plane's normal; z is left out, so heights
    // of the two points do not tilt the mirror.
    AcGeVector3d n(-dir.y, dir.x, 0);
    n = n.normal();
    double nx = n.x, ny = n.y;
    double dd = -(nx * p1.x + ny * p1.y);
    // Starting again from the identity on each round clears the values of a refused answer and
    // leaves the z row alone. Example: a mirror line from 2,0 to 2,5 has the normal (-1,0) and dd
    // = 2, so m(0,0) = -1 and m(0,3) = 4. A point at x = 5 goes to -5 + 4 = -1, as far left of 2
    // as it was right of it.
    m = AcGeMatrix3d();
    m(0, 0) = 1 - 2 * nx * nx; m(0, 1) = -2 * nx * ny; m(0, 3) = -2 * nx * dd;
    m(1, 0) = -2 * nx * ny;    m(1, 1) = 1 - 2 * ny * ny; m(1, 3) = -2 * ny * dd;
    if (TransformFits(ids, m)) break;
    a.Bad(kBeyondDrawing);
  }
  const bool erase = a.YesNo("是否删除源对象？[是(Y)/否(N)] <N>: ", false);
  // Each copy appended as its source is mirrored (a source on a locked layer
  // is neither copied nor erased).
  ForEachEntity(a, ids, [&](AcDbEntity* ent) {
    AcDbEntity* copy = AcDbEntity::cast(ent->clone());
    if (erase) ent->erase();
    if (!copy) return;
    copy->transformBy(m);
    AppendToModelSpace(copy, false);
  });
  return RTNORM;
}

// ---- pedit ----
using Vert = JoinVert;

// Turns a line, an arc or an open polyline into plan vertices with bulges, the common form in
// which JoinPieces and WritePolyline work. A bulge belongs to the segment that starts at its
// vertex. False means the entity cannot be used; v may then still hold a single vertex, so a
// caller that keeps the vector has to clear it.
bool CurveVerts(AcDbEntity* e, std::vector<Vert>& v, double& elevation) {
  v.clear();
  if (AcDbLine* l = AcDbLine::cast(e)) {
    v.push_back({AcGePoint2d(l->startPoint().x, l->startPoint().y), 0});
    v.push_back({AcGePoint2d(l->endPoint().x, l->endPoint().y), 0});
    elevation = l->startPoint().z;
    return true;
  }
  if (AcDbArc* arc = AcDbArc::cast(e)) {
    // Arcs run counter-clockwise and may pass through angle 0, where the end angle is smaller than
    // the start. From 270 to 90 degrees the difference is -180; adding a full turn gives the true
    // sweep of 180.
    double sweep = arc->endAngle() - arc->startAngle();
    while (sweep <= 0) sweep += 2 * kPi;
    AcGePoint3d c = arc->center();
    double r = arc->radius();
    // The bulge is the tangent of a quarter of the sweep: a half circle gives tan(45 degrees) = 1,
    // a quarter circle about 0.414. It is positive because the vertices are written from start to
    // end, counter-clockwise. The end vertex starts no segment and gets 0.
    v.push_back({AcGePoint2d(c.x + r * std::cos(arc->startAngle()), c.y + r * std::sin(arc->startAngle())),
                 std::tan(sweep / 4)});
    v.push_back({AcGePoint2d(c.x + r * std::cos(arc->endAngle()), c.y + r * std::sin(arc->endAngle())), 0});
    elevation = c.z;
    return true;
  }
  if (AcDbPolyline* p = AcDbPolyline::cast(e)) {
    if (p->isClosed()) return false;
    for (unsigned i = 0; i < p->numVerts(); ++i) {
      Vert x;
      p->getPointAt(i, x.pt);
      p->getBulgeAt(i, x.bulge);
      v.push_back(x);
    }
    elevation = p->elevation();
    return v.size() >= 2;
  }
  return false;
}

// Replaces the whole vertex list. Just points and bulges pass through Vert; elevation, closed flag
// and general properties belong to the polyline and are set by the caller.
void WritePolyline(AcDbPolyline* p, const std::vector<Vert>& v) {
  while (p->numVerts() > 0) p->removeVertexAt(p->numVerts() - 1);
  for (unsigned i = 0; i < v.size(); ++i) p->addVertexAt(i, v[i].pt, v[i].bulge);
}

// Works in two stages: first find one polyline, converting a line or an arc if the person agrees,
// then apply options to it until Enter or X. Between the options the polyline is held by its id in
// target and not by an open pointer, since prompts and selections come in between.
int CmdPedit(Args& a) {
  AcDbObjectId target;
  bool isPoly = false, convertible = false;
  for (;;) {
    Token t = a.Next("选择多段线或 [多条(M)]: ");
    target = AcDbObjectId();
    if (t.kind == Token::Ename) {
      acdbGetObjectId(target, t.name);
    } else {
      AcGePoint3d p;
      std::vector<AcDbObjectId> found;
      if (t.kind == Token::Point) p = t.pt;
      // A point, given or typed, picks the first entity under it. When nothing is found, target
      // stays null, the open below fails and the answer is refused there, so there is one place
      // for this refusal.
      if (t.kind == Token::Point || ParsePoint(Args::AsText(t), p)) PickEntities(p, PickBoxSize(), found);
      if (!found.empty()) target = found[0];
    }
    AcDbEntity* ent = nullptr;
    if (acdbOpenAcDbEntity(ent, target, AcDb::kForRead) != Acad::eOk) {
      a.Bad("未选择对象。");
      continue;
    }
    isPoly = AcDbPolyline::cast(ent) != nullptr;
    convertible = AcDbLine::cast(ent) || AcDbArc::cast(ent);
    ent->close();
    if (isPoly || convertible) break;
    a.Bad("选定的对象不是多段线。");
  }
  // The conversion is made at once, before the first option is asked. Leaving with Enter right
  // after it therefore keeps the new polyline.
  if (convertible) {
    if (!a.YesNo("选定的对象不是多段线\n是否将其转换为多段线? <Y> ", true)) return RTNORM;
    AcDbEntity* src = nullptr;
    Acad::ErrorStatus es = acdbOpenAcDbEntity(src, target, AcDb::kForWrite);
    if (es == Acad::eOnLockedLayer) throw Failed{"对象在锁定的图层上。"};
    if (es != Acad::eOk) throw Failed{"无法打开多段线。"};
    std::vector<Vert> v;
    double elev = 0;
    CurveVerts(src, v, elev);
    AcDbPolyline* pl = new AcDbPolyline();
    WritePolyline(pl, v);
    pl->setElevation(elev);
    // Properties and extended data must be copied while the source is open and before it is
    // erased. After the append, target changes to the new entity, so the options below act on the
    // polyline and not on the erased line or arc.
    pl->setPropertiesFrom(src);
    pl->setXDataItems(src->xDataItems());
    src->erase();
    src->close();
    target = AppendToModelSpace(pl, false);
  }
  for (;;) {
    std::string opt = a.Keyword("输入选项 [闭合(C)/合并(J)/宽度(W)/编辑顶点(E)/拟合(F)/样条曲线(S)/非曲线化(D)/线型生成(L)/放弃(U)]: ");
    if (opt.empty() || opt == "X") break;
    static const std::set<std::string> kOptions = {"C", "O", "J", "W", "E", "F", "S", "D", "L", "U"};
    if (!kOptions.count(opt)) {
      a.Bad("无效选项关键字。");
      continue;
    }
    // These letters are valid in the prompt but have no action here. They end the command instead
    // of asking again, and the true flag makes it count as a refused answer.
    if (opt != "C" && opt != "O" && opt != "J" && opt != "W") throw Failed{"不支持的多段线编辑选项: " + opt, true};
    AcDbPolyline* pl = nullptr;
    // Opens target for write or ends the command. The first call comes before the follow-up
    // questions of an option, so a locked layer is reported before the person has answered them. W
    // and J then close the polyline while they ask and call this a second time.
    auto openTarget = [&] {
      Acad::ErrorStatus es = acdbOpenObject(pl, target, AcDb::kForWrite);
      if (es == Acad::eOnLockedLayer) throw Failed{"对象在锁定的图层上。"};
      if (es != Acad::eOk) throw Failed{"无法打开多段线。"};
    };
    openTarget();
    if (opt == "C" || opt == "O") {
      pl->setClosed(opt == "C");
      pl->close();
    } else if (opt == "W") {
      pl->close();
      double w;
      for (;;) {
        w = a.Real("指定所有线段的新宽度: ", 0);
        // A throwaway polyline tries the width, so the rule stays in the setter and is not
        // repeated here. The real polyline is opened after a width has been accepted.
        AcDbPolyline probe;
        if (probe.setConstantWidth(w) == Acad::eOk) break;
        a.Bad(w < 0 ? "值必须为正。" : kBeyondDrawing);
      }
      openTarget();
      pl->setConstantWidth(w);
      pl->close();
    } else if (opt == "J") {
      pl->close();
      std::vector<AcDbObjectId> ids;
      a.Selection(ids);
      openTarget();
      std::vector<Vert> chain;
      double elev = 0;
      CurveVerts(pl, chain, elev);
      // Each piece's vertices; none for the target, what is not a curve, what
      // cannot be opened to be erased (a locked layer) and an entity selected
      // again (it is erased once joined).
      std::vector<JoinVerts> pieces(ids.size());
      if (!pl->isClosed()) {
        std::unordered_map<AcDbStub*, size_t> index;
        std::vector<AcDbObjectId> candidates;
        for (size_t k = 0; k < ids.size(); ++k)
          if (ids[k] != target && index.emplace(ids[k], k).second) candidates.push_back(ids[k]);
        ForEachEntity(a, candidates, [&](AcDbEntity* c) {
          const size_t k = index.at(c->objectId());
          double e2 = 0;
          if (!CurveVerts(c, pieces[k], e2)) pieces[k].clear();
        });
      }
      // JoinPieces gives back positions in pieces. That vector has one slot for each selected id,
      // with empty slots for those left out, so position k is also the index of the entity in ids
      // that has to be erased.
      std::vector<size_t> taken = JoinPieces(chain, pieces);
      for (size_t k : taken) {
        AcDbEntity* c = nullptr;
        if (acdbOpenAcDbEntity(c, ids[k], AcDb::kForWrite) != Acad::eOk) continue;
        c->erase();
        c->close();
      }
      int joined = int(taken.size());
      // Four lines around a unit square end as five vertices, with 0,0 first and last. The
      // repeated one is removed and the closed flag draws the fourth side instead; that side's
      // bulge sits on the vertex before and is not lost. Two vertices enclose nothing, hence the
      // test for more than two.
      bool closed = chain.size() > 2 && JoinEndsMeet(chain.front().pt, chain.back().pt);
      if (closed) chain.pop_back();
      WritePolyline(pl, chain);
      if (closed) pl->setClosed(true);
      pl->close();
      a.Note(std::to_string(joined) + " 条线段已添加到多段线\n");
    }
  }
  return RTNORM;
}

// ---- insert ----
bool FileExists(const std::string& path) {
  return access(path.c_str(), R_OK) == 0;
}

// Cuts at the last dot: "plan.v2.dwg" gives "plan.v2". The caller has to strip the directories
// first, as a dot in a folder name would count too.
std::string WithoutExtension(const std::string& base) {
  size_t dot = base.find_last_of('.');
  return dot == std::string::npos ? base : base.substr(0, dot);
}

int CmdInsert(Args& a) {
  AcDbObjectId blockId;
  while (blockId.isNull()) {
    std::string spec = Trim(a.Text("输入块名或 [?]: "));
    if (spec.empty()) return RTNORM;
    std::string name = spec, path;
    // Three forms are told apart. "DOOR=lib/d.dwg" names the block DOOR and reads that file;
    // "lib/door.dwg" takes the block name door from the file name; plain "DOOR" uses the block if
    // it is defined and looks for a file of that name otherwise. A path makes the file be read
    // even when the block exists.
    size_t eq = spec.find('=');
    if (eq != std::string::npos) {
      name = spec.substr(0, eq);
      path = spec.substr(eq + 1);
      if (path.empty()) path = name;  // "name=": from the file of that name
    } else if (spec.find_first_of("/\\") != std::string::npos) {
      path = spec;
      size_t slash = spec.find_last_of("/\\");
      name = WithoutExtension(spec.substr(slash + 1));
    }
    AcDbDatabase* db = Db();
    blockId = FindSymbol(db->blockTableId(), name);
    if (!path.empty() || blockId.isNull()) {
      if (path.empty()) path = name;
      std::string file = KdPath(path.c_str());   // the system writes paths with backslashes
      std::string lower = file;
      for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // The extension is looked for in the lower-case copy, while file keeps its own spelling for
      // use as a path. A name without one of the two extensions gets ".dwg".
      if (lower.size() < 4 || (lower.compare(lower.size() - 4, 4, ".dwg") != 0 &&
                               lower.compare(lower.size() - 4, 4, ".dxf") != 0))
        file += ".dwg";
      // A ".dwg" is read from the ".dxf" beside it: messages name the file read.
      const bool dxfNamed = lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".dxf") == 0;
      // At this point file ends in a four-character extension in either case, so cutting four
      // characters is valid. "plan" has become "plan.dwg" and is read from "plan.dxf"; "plan.dxf"
      // is read as it is.
      const std::string read = dxfNamed ? file : file.substr(0, file.size() - 4) + ".dxf";
      if (!FileExists(read)) {
        // FindSymbol may have found a block of this name. The id has to be null again before the
        // prompt is repeated, or the outer loop would end and insert the old definition in place
        // of the file that was asked for.
        blockId = AcDbObjectId();
        a.Bad("找不到文件: " + KdSystemPath(read));
        continue;
      }
      // The side database starts without the default contents and is not tied to a document, since
      // the file supplies everything. It lives until the end of this round, after its contents
      // have been brought into the drawing below.
      AcDbDatabase source(false, true);
      if (source.readDwgFile(read.c_str()) != Acad::eOk) {
        const std::string message = "无法读取图形 " + KdSystemPath(read) +
                                    (source.lastDxfError().empty() ? "" : ": " + source.lastDxfError());
        // An application's command that inserts the block at every pick is
        // told each time; the person sees the failure once in that command.
        static long run = 0;
        static std::set<std::string> told;
        // The set of messages already shown lasts for one command run; a new run number empties
        // it. A repeated message becomes a Failed with no text, so the insert still fails and the
        // calling program still gets RTERROR.
        if (CommandRun() != run) {
          run = CommandRun();
          told.clear();
        }
        if (!a.Interactive() && run != 0 && !told.insert(message).second) throw Failed{""};
        blockId = AcDbObjectId();
        a.Bad(message);
        continue;
      }
      // A file named for a block already defined redefines it; the insert goes on.
      Acad::ErrorStatus es = blockId.isNull() ? db->insert(blockId, name.c_str(), &source)
                                              : db->redefineBlock(blockId, &source);
      if (es == Acad::eOnLockedLayer) throw Failed{"对象在锁定的图层上。"};
      if (es != Acad::eOk) throw Failed{"无效的块名: " + name};
    }
  }
  AcGePoint3d at = a.Point("指定插入点或 [比例(S)/X/Y/Z/旋转(R)/预览比例(PS)/PX/PY/PZ/预览旋转(PR)]: ");
  double x = a.NonZero("输入 X 比例因子，指定对角点，或 [角点(C)/XYZ] <1>: ", 1.0);
  // Enter at Y repeats X, and Z follows X in the reference below. X = 2 with Enter gives 2,2,2; X
  // = 2 and Y = 3 gives 2,3,2.
  double y = a.NonZero("输入 Y 比例因子或 <使用 X 比例因子>: ", x);
  double rot = DegreesToRadians(a.Real("指定旋转角度 <0>: ", 0.0));
  // The position goes through its setter and not through the constructor, because the setter
  // reports a value that the drawing does not take. Until AppendToModelSpace gets the reference it
  // belongs to this function, which deletes it on refusal.
  AcDbBlockReference* ref = new AcDbBlockReference(AcGePoint3d(), blockId);
  if (ref->setPosition(at) != Acad::eOk || ref->setScaleFactors(AcGeScale3d(x, y, x)) != Acad::eOk ||
      ref->setRotation(rot) != Acad::eOk) {
    delete ref;
    throw Failed{kBeyondDrawing, true};
  }
  AppendToModelSpace(ref);
  return RTNORM;
}

// ---- group, draworder, chprop ----
int CmdGroup(Args& a) {
  static const std::set<std::string> kOptions = {"?", "O", "A", "R", "E", "REN", "S", "C", ""};
  std::string opt = a.Keyword("输入编组选项 [?/排序(O)/添加(A)/删除(R)/分解(E)/重命名(REN)/可选择(S)/创建(C)] <创建>: ");
  while (!kOptions.count(opt)) {
    a.Bad("无效选项关键字。");
    opt = a.Keyword("输入编组选项 [?/排序(O)/添加(A)/删除(R)/分解(E)/重命名(REN)/可选择(S)/创建(C)] <创建>: ");
  }
  if (!opt.empty() && opt != "C") throw Failed{"不支持的编组选项: " + opt};
  std::string name;
  for (;;) {
    name = Trim(a.Text("输入编组名或 [?]: "));
    AcDbDictionary* groups = nullptr;
    bool taken = false;
    if (!name.empty() && name != "*" && Db()->getGroupDictionary(groups, AcDb::kForRead) == Acad::eOk) {
      // Group names are compared and stored in upper case, so "Wall" and "WALL" are the same
      // group. The dictionary is closed again before the next prompt.
      taken = groups->has(Upper(name).c_str());
      groups->close();
    }
    if (!taken) break;
    a.Bad("编组名已存在: " + name);
  }
  std::string desc = a.Text("输入组说明: ");
  std::vector<AcDbObjectId> ids;
  a.Selection(ids);
  if (ids.empty()) return RTNORM;
  AcDbDatabase* db = Db();
  AcDbDictionary* groups = nullptr;
  if (db->getGroupDictionary(groups, AcDb::kForWrite) != Acad::eOk) throw Failed{"无法打开编组字典。"};
  AcDbGroup* g = new AcDbGroup(desc.c_str(), true);
  bool anonymous = name.empty() || name == "*";
  if (anonymous) g->setAnonymous();
  AcDbObjectId gid;
  // An unnamed group is stored under "*", for which the dictionary makes up a unique name. The
  // string made by Upper lives until the call has returned, so its c_str() is valid for setAt. If
  // setAt fails, the group has no owner and is deleted here.
  Acad::ErrorStatus es = groups->setAt(anonymous ? "*" : Upper(name).c_str(), g, gid);
  groups->close();
  if (es != Acad::eOk) {
    delete g;
    throw Failed{"编组名已存在: " + name};
  }
  for (auto& id : ids) g->append(id);
  g->close();
  return RTNORM;
}

int CmdDraworder(Args& a) {
  std::vector<AcDbObjectId> ids;
  a.Selection(ids);
  if (ids.empty()) return RTNORM;
  std::string opt = a.Keyword("输入对象排序选项 [对象上(A)/对象下(U)/最前(F)/最后(B)] <最后>: ");
  while (opt != "A" && opt != "U" && opt != "F" && opt != "B" && !opt.empty()) {
    a.Bad("无效选项关键字。");
    opt = a.Keyword("输入对象排序选项 [对象上(A)/对象下(U)/最前(F)/最后(B)] <最后>: ");
  }
  AcDbSortentsTable table;
  AcDbSortentsTable::getFor(table, Db()->modelSpaceId());
  AcDbObjectIdArray arr;
  for (auto& id : ids) arr.append(id);
  if (opt == "F") {
    table.moveToTop(arr);
  } else if (opt == "A" || opt == "U") {
    // The reference objects come from a second selection. One of them counts: the last for
    // "above", the first for "below". An empty selection ends the command with the order
    // unchanged.
    std::vector<AcDbObjectId> ref;
    a.Selection(ref);
    if (ref.empty()) return RTNORM;
    if (opt == "A") table.moveAbove(arr, ref.back());
    else table.moveBelow(arr, ref.front());
  } else {
    table.moveToBottom(arr);
  }
  return RTNORM;
}

// Gives 256 for ByLayer, 0 for ByBlock, the number itself from 0 to 256, and -1 for what it cannot
// read, so callers test for a negative result. "red" gives 1, and "300" gives -1.
int ColorIndex(const std::string& s) {
  std::string u = Upper(Trim(s));
  if (u == "BYLAYER" || u == "随层") return 256;
  if (u == "BYBLOCK" || u == "随块") return 0;
  static const char* names[] = {"", "RED", "YELLOW", "GREEN", "CYAN", "BLUE", "MAGENTA", "WHITE"};
  // The position in the array is the colour number. Entry 0 is a filler and is not compared, since
  // an empty text would otherwise match it.
  for (int i = 1; i <= 7; ++i)
    if (u == names[i]) return i;
  long v;
  if (ParseInt(u, v) && v >= 0 && v <= 256) return static_cast<int>(v);
  return -1;
}

// The name of a record of the table (Enter: def); one not found is told
// ("找不到<what>“name”。") and asked again.
std::string RecordName(Args& a, const char* prompt, const char* def, AcDbObjectId table, const char* what) {
  // The default is looked up like a typed name, so what comes back is a name the table holds and
  // the setters of CmdChprop can use it directly.
  for (;;) {
    std::string name = Trim(a.Text(prompt));
    if (name.empty()) name = def;
    if (!FindSymbol(table, name).isNull()) return name;
    a.Bad(std::string("找不到") + what + "“" + name + "”。");
  }
}

int CmdChprop(Args& a) {
  std::vector<AcDbObjectId> ids;
  a.Selection(ids);
  // Each property is applied to the selection as soon as its value is known, and the loop then
  // asks for another one. Colour and layer can thus be changed in one run; a refused answer later
  // on comes after the earlier changes have been made.
  for (;;) {
    std::string opt = a.Keyword("输入要更改的特性 [颜色(C)/图层(LA)/线型(LT)/线型比例(S)/线宽(LW)/厚度(T)]: ");
    if (opt.empty()) break;
    if (opt == "C") {
      int c;
      for (;;) {
        const std::string answer = Trim(a.Text("新颜色 [真彩色(T)/配色系统(CO)] <随层>: "));
        c = answer.empty() ? 256 : ColorIndex(answer);
        if (c >= 0) break;
        a.Bad("颜色无效。");
      }
      ForEachEntity(a, ids, [&](AcDbEntity* e) { e->setColorIndex(static_cast<Adesk::UInt16>(c)); });
    } else if (opt == "LA") {
      const std::string layer = RecordName(a, "输入新图层名 <0>: ", "0", Db()->layerTableId(), "图层");
      ForEachEntity(a, ids, [&](AcDbEntity* e) { e->setLayer(layer.c_str()); });
    } else if (opt == "LT") {
      const std::string lt = RecordName(a, "输入新线型名 <随层>: ", "ByLayer", Db()->linetypeTableId(), "线型");
      ForEachEntity(a, ids, [&](AcDbEntity* e) { e->setLinetype(lt.c_str()); });
    } else if (opt == "S") {
      double s;
      for (;;) {
        s = a.Real("指定新线型比例 <1.0000>: ", 1.0);
        // A line outside the drawing tries the scale, so an unsuitable value is refused once at
        // the prompt and not by every entity in turn.
        AcDbLine probe;
        if (probe.setLinetypeScale(s) == Acad::eOk) break;
        a.Bad("需要正的非零值。");
      }
      ForEachEntity(a, ids, [&](AcDbEntity* e) { e->setLinetypeScale(s); });
    } else if (opt == "LW") {
      // A line weight the drawing holds, whole (hundredths of a millimetre).
      AcDb::LineWeight w;
      for (;;) {
        // Enter gives -1, the value for ByLayer. The tests run from left to right: a fraction such
        // as 0.25 fails the first, and the limit of 1000 keeps the later casts to whole numbers
        // within range. 25 stands for 0.25 mm.
        const double v = a.Real("输入新线宽 <随层>: ", -1);
        // The setter's rule, asked before the number becomes a weight.
        if (v == std::floor(v) && std::fabs(v) <= 1000 && acdbHoldsLineWeight(static_cast<long long>(v), true)) {
          w = static_cast<AcDb::LineWeight>(static_cast<int>(v));
          break;
        }
        a.Bad("线宽无效。");
      }
      ForEachEntity(a, ids, [&](AcDbEntity* e) { e->setLineWeight(w); });
    } else if (opt == "T") {
      double t = a.Real("指定新厚度 <0.0000>: ", 0);
      // Thickness is a member of these four classes and not of AcDbEntity, so the entity is tried
      // against each. Others in the selection are opened and left as they are.
      ForEachEntity(a, ids, [&](AcDbEntity* e) {
        if (AcDbPolyline* p = AcDbPolyline::cast(e)) p->setThickness(t);
        else if (AcDbLine* l = AcDbLine::cast(e)) l->setThickness(t);
        else if (AcDbCircle* c = AcDbCircle::cast(e)) c->setThickness(t);
        else if (AcDbArc* r = AcDbArc::cast(e)) r->setThickness(t);
      });
    } else {
      a.Bad("无效选项: " + opt);
    }
  }
  return RTNORM;
}

// ---- hatch ----
// The patterns of the host's standard pattern file.
bool KnownPattern(const std::string& name) {
  // The names are in upper case and the comparison is exact, so the caller has to convert the
  // answer first, as CmdHatch does.
  static const std::set<std::string> kPatterns = {
      "ANGLE",   "ANSI31",  "ANSI32",  "ANSI33",   "ANSI34",   "ANSI35",   "ANSI36",   "ANSI37",  "ANSI38",
      "AR-B816", "AR-B816C", "AR-B88", "AR-BRELM", "AR-BRSTD", "AR-CONC",  "AR-HBONE", "AR-PARQ1", "AR-RROOF",
      "AR-RSHKE", "AR-SAND", "BOX",    "BRASS",    "BRICK",    "BRSTONE",  "CLAY",     "CORK",    "CROSS",
      "DASH",    "DOLMIT",  "DOTS",    "EARTH",    "ESCHER",   "FLEX",     "GRASS",    "GRATE",   "HEX",
      "HONEY",   "HOUND",   "INSUL",   "LINE",     "MUDST",    "NET",      "NET3",     "PLAST",   "PLASTI",
      "SACNCR",  "SQUARE",  "STARS",   "STEEL",    "SWAMP",    "TRANS",    "TRIANG",   "ZIGZAG"};
  return kPatterns.count(name) > 0;
}

int CmdHatch(Args& a) {
  std::string pattern;
  bool solid = false;
  for (;;) {
    pattern = Upper(Trim(a.Text("输入图案名或 [?/实体(S)/用户定义(U)] <ANSI31>: ")));
    if (pattern.empty()) pattern = "ANSI31";
    solid = pattern == "S" || pattern == "SOLID";
    if (pattern == "?" || pattern == "U") throw Failed{"不支持的图案填充选项: " + pattern, true};
    if (solid || KnownPattern(pattern)) break;
    a.Bad("找不到图案“" + pattern + "”。");
  }
  double scale = 1.0, angle = 0.0;
  // A solid fill has no scale and no angle, and the prompts are left out for it. A program's list
  // must match: after "SOLID" the next argument is already the selection, while after a pattern
  // name come scale and angle.
  if (!solid) {
    scale = a.Positive("指定图案比例 <1.0000>: ", 1.0, "需要正的非零值。");
    angle = DegreesToRadians(a.Real("指定图案角度 <0>: ", 0.0));
  }
  std::vector<AcDbObjectId> ids;
  a.Selection(ids);
  if (ids.empty()) return RTNORM;
  AcDbHatch* h = new AcDbHatch();
  h->setPattern(AcDbHatch::kPreDefined, solid ? "SOLID" : pattern.c_str());
  if (h->setPatternScale(scale) != Acad::eOk || h->setPatternAngle(angle) != Acad::eOk) {
    delete h;
    throw Failed{kBeyondDrawing, true};
  }
  // Counts the loops appended so far over all boundaries. The first one is marked as external and
  // the later ones are plain polyline loops; still zero at the end means that nothing in the
  // selection could bound a hatch.
  int loops = 0;
  for (auto& id : ids) {
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) continue;
    AcGePoint2dArray pts;
    AcGeDoubleArray bulges;
    if (AcDbPolyline* p = AcDbPolyline::cast(e)) {
      for (unsigned i = 0; i < p->numVerts(); ++i) {
        AcGePoint2d q;
        double b;
        p->getPointAt(i, q);
        p->getBulgeAt(i, b);
        pts.append(q);
        bulges.append(b);
      }
      h->setElevation(p->elevation());
    } else if (AcDbCircle* c = AcDbCircle::cast(e)) {
      AcGePoint3d ctr = c->center();
      // A circle becomes two vertices at the ends of its horizontal diameter, joined by two half
      // circles, each with bulge 1. For centre 5,5 and radius 2 these are 3,5 and 7,5.
      pts.append(AcGePoint2d(ctr.x - c->radius(), ctr.y));
      pts.append(AcGePoint2d(ctr.x + c->radius(), ctr.y));
      bulges.append(1.0);
      bulges.append(1.0);
    }
    if (AcDbRegion::cast(e)) {
      // A region: one polyline loop per boundary loop (outer first), its vertices in order.
      AcBrBrep brep;
      if (brep.set(*e) == AcBr::eOk) {
        AcBrBrepFaceTraverser faces;
        for (faces.setBrep(brep); !faces.done(); faces.next()) {
          AcBrFaceLoopTraverser faceLoops;
          for (faceLoops.setFace(faces); !faceLoops.done(); faceLoops.next()) {
            AcGePoint2dArray ring;
            AcGeDoubleArray flat;
            AcBrLoopVertexTraverser vertices;
            double z = 0;
            for (vertices.setLoop(faceLoops); !vertices.done(); vertices.next()) {
              AcBrVertex v;
              AcGePoint3d q;
              if (vertices.getVertex(v) != AcBr::eOk || v.getPoint(q) != AcBr::eOk) continue;
              ring.append(AcGePoint2d(q.x, q.y));
              flat.append(0.0);
              z = q.z;
            }
            // With zero bulges the sides are straight, and fewer than three vertices enclose no
            // area. The first loop also gives the hatch its elevation, taken from the last vertex
            // read.
            if (ring.length() >= 3) {
              if (loops == 0) h->setElevation(z);
              h->appendLoop(loops == 0 ? (AcDbHatch::kExternal | AcDbHatch::kPolyline) : AcDbHatch::kPolyline, ring,
                            flat);
              ++loops;
            }
          }
        }
      }
    }
    e->close();
    // Regions have added their loops above and leave pts empty, so they are not added twice;
    // entities of other kinds leave it empty too. Two vertices are enough here, unlike for a
    // region, because bulges can enclose an area between them.
    if (pts.length() >= 2) {
      h->appendLoop(loops == 0 ? (AcDbHatch::kExternal | AcDbHatch::kPolyline) : AcDbHatch::kPolyline, pts, bulges);
      ++loops;
    }
  }
  if (loops == 0) {
    delete h;
    throw Failed{"未找到有效的图案填充边界。"};
  }
  AppendToModelSpace(h);
  return RTNORM;
}

// ---- style, view, ucs, zoom, linetype ----
int CmdStyle(Args& a) {
  std::string name;
  for (;;) {
    name = Trim(a.Text("输入文字样式名或 [?] <Standard>: "));
    if (name.empty()) name = "Standard";
    if (acdbSNValid(name.c_str(), 1) == RTNORM) break;
    a.Bad("无效的文字样式名: " + name);
  }
  std::string font = Trim(a.Text("指定完整的字体名或字体文件名(TTF 或 SHX) <txt>: "));
  // Each value asked until a style record takes it.
  AcDbTextStyleTableRecord probe;
  double height, width, oblique;
  for (;;) {
    height = a.Real("指定文字高度 <0.0000>: ", 0.0);
    if (probe.setTextSize(height) == Acad::eOk) break;
    a.Bad("值必须为正。");
  }
  for (;;) {
    width = a.Real("指定宽度因子 <1.0000>: ", 1.0);
    if (probe.setXScale(width) == Acad::eOk) break;
    a.Bad("需要正的非零值。");
  }
  for (;;) {
    oblique = DegreesToRadians(a.Real("指定文字倾斜角度 <0>: ", 0.0));
    if (probe.setObliquingAngle(oblique) == Acad::eOk) break;
    a.Bad("倾斜角度必须在 -85 和 85 度之间。");
  }
  const bool back = a.YesNo("是否反向显示文字？[是(Y)/否(N)] <N>: ", false);
  const bool upside = a.YesNo("是否颠倒显示文字？[是(Y)/否(N)] <N>: ", false);
  AcDbDatabase* db = Db();
  AcDbObjectId id = FindSymbol(db->textStyleTableId(), name);
  AcDbTextStyleTableRecord* rec = nullptr;
  bool fresh = id.isNull();
  // A new record is filled before AddSymbol takes it over, since it needs a name to be added. An
  // existing style is opened and changed in place, so it keeps its id.
  if (fresh) {
    rec = new AcDbTextStyleTableRecord();
    rec->setName(name.c_str());
  } else if (acdbOpenObject(rec, id, AcDb::kForWrite) != Acad::eOk) {
    throw Failed{"无法修改文字样式。"};
  }
  // Enter at the font prompt leaves the font as it is: an existing style keeps its file, and a new
  // one keeps what its constructor set.
  if (!font.empty()) rec->setFileName(font.c_str());
  // The three values have been accepted by the probe record under the same setters, so their
  // results are not tested again.
  rec->setTextSize(height);
  rec->setXScale(width);
  rec->setObliquingAngle(oblique);
  // Bit 2 is backward text and bit 4 is upside-down text; both together give 6. The byte is
  // written whole, so answering N to both clears earlier flags.
  rec->setFlagBits(static_cast<Adesk::UInt8>((back ? 2 : 0) | (upside ? 4 : 0)));
  if (fresh) id = AddSymbol(db->textStyleTableId(), rec);
  else rec->close();
  db->setTextstyle(id);
  a.Note("“" + name + "”是当前文字样式。\n");
  return RTNORM;
}

int CmdView(Args& a) {
  const char* const prompt = "输入选项 [?/正交(O)/删除(D)/恢复(R)/保存(S)/设置(E)/窗口(W)]: ";
  std::string opt = a.Keyword(prompt);
  static const std::set<std::string> kOptions = {"", "?", "O", "D", "R", "S", "E", "W"};
  while (!kOptions.count(opt)) {
    a.Bad("无效选项: " + opt);
    opt = a.Keyword(prompt);
  }
  if (opt.empty()) return RTNORM;
  AcDbDatabase* db = Db();
  if (opt == "S" || opt == "W") {
    std::string name = Trim(a.Text("输入视图名称: "));
    // A copy of the current view. The window option changes centre and height in the copy, so
    // saving a view does not move what is on the screen.
    View v = CurrentView();
    if (opt == "W") {
      AcGePoint3d p1 = a.Point("指定第一个角点: ");
      AcGePoint3d p2 = a.Point("指定对角点: ");
      v.center = AcGePoint3d((p1.x + p2.x) / 2, (p1.y + p2.y) / 2, 0);
      v.height = std::fabs(p2.y - p1.y);
    }
    if (name.empty()) return RTNORM;
    AcDbObjectId id = FindSymbol(db->viewTableId(), name);
    AcDbViewTableRecord* rec = nullptr;
    bool fresh = id.isNull();
    if (fresh) {
      rec = new AcDbViewTableRecord();
      rec->setName(name.c_str());
    } else if (acdbOpenObject(rec, id, AcDb::kForWrite) != Acad::eOk) {
      throw Failed{"无法修改视图。"};
    }
    rec->setCenterPoint(AcGePoint2d(v.center.x, v.center.y));
    rec->setHeight(v.height);
    // The width follows from the height and the shape of the screen, so for a window just its
    // vertical extent counts. v.height is a floating-point number and comes first, which keeps the
    // division from being cut to whole numbers.
    rec->setWidth(v.height * kScreenWidthPixels / kScreenHeightPixels);
    rec->setViewDirection(AcGeVector3d(0, 0, 1));
    if (fresh) AddSymbol(db->viewTableId(), rec);
    else rec->close();
    return RTNORM;
  }
  if (opt == "R") {
    AcDbViewTableRecord* rec = nullptr;
    for (;;) {
      std::string name = Trim(a.Text("输入要恢复的视图名称: "));
      AcDbObjectId id = FindSymbol(db->viewTableId(), name);
      if (!id.isNull() && acdbOpenObject(rec, id, AcDb::kForRead) == Acad::eOk) break;
      a.Bad("找不到视图“" + name + "”。");
    }
    // A reference this time: writing to it changes the view in use. The record was left open by
    // the loop above and is closed once its values have been read.
    View& v = CurrentView();
    v.center = AcGePoint3d(rec->centerPoint().x, rec->centerPoint().y, 0);
    v.height = rec->height();
    rec->close();
    return RTNORM;
  }
  if (opt == "D") {
    AcDbObject* rec = nullptr;
    for (;;) {
      std::string names = Trim(a.Text("输入要删除的视图名称: "));
      AcDbObjectId id = FindSymbol(db->viewTableId(), names);
      if (!id.isNull() && acdbOpenObject(rec, id, AcDb::kForWrite) == Acad::eOk) break;
      a.Bad("找不到视图“" + names + "”。");
    }
    rec->erase();
    rec->close();
    return RTNORM;
  }
  throw Failed{"无效选项: " + opt};   // ?, O, E: not done here
}

int CmdUcs(Args& a) {
  const char* const prompt = "输入选项 [新建(N)/移动(M)/正交(G)/上一个(P)/恢复(R)/保存(S)/删除(D)/应用(A)/?/世界(W)] <世界>: ";
  static const std::set<std::string> kOptions = {"", "N", "M", "G", "P", "R", "S", "D", "A", "?", "W"};
  std::string opt = a.Keyword(prompt);
  while (!kOptions.count(opt)) {
    a.Bad("无效选项关键字。");
    opt = a.Keyword(prompt);
  }
  // "P" does the same as "W", as no earlier coordinate system is kept here. The origin, both axes,
  // the WORLDUCS flag and the name are set together because they describe one state and readers
  // may look at just one of them.
  if (opt.empty() || opt == "W" || opt == "P") {
    SetSysVarPoint("UCSORG", AcGePoint3d(0, 0, 0));
    SetSysVarPoint("UCSXDIR", AcGePoint3d(1, 0, 0));
    SetSysVarPoint("UCSYDIR", AcGePoint3d(0, 1, 0));
    SetSysVarInt("WORLDUCS", 1);
    SetSysVarText("UCSNAME", "");
    return RTNORM;
  }
  throw Failed{"不支持的 UCS 选项: " + opt};
}

// One answer to the zoom prompt; false when it is none of its answers.
bool ZoomOnce(Args& a) {
  Token t = a.Next("指定窗口的角点，输入比例因子 (nX 或 nXP)，或者\n[全部(A)/中心(C)/动态(D)/范围(E)/上一个(P)/比例(S)/窗口(W)/对象(O)] <实时>: ");
  View& v = CurrentView();
  std::string s = t.kind == Token::Str ? Upper(Trim(t.s)) : "";
  AcGePoint3d p1;
  bool point = t.kind == Token::Point || (t.kind == Token::Str && ParsePoint(t.s, p1));
  if (t.kind == Token::Point) p1 = t.pt;
  if (point || s == "W") {
    if (!point) p1 = a.Point("指定第一个角点: ");
    AcGePoint3d p2 = a.Point("指定对角点: ");
    v.center = AcGePoint3d((p1.x + p2.x) / 2, (p1.y + p2.y) / 2, 0);
    double aspect = double(kScreenWidthPixels) / kScreenHeightPixels;
    // The height must show the whole window, also when the window is wider than the screen's
    // shape. For an aspect of 2, a window 200 wide and 50 high needs max(50, 200 / 2) = 100. A
    // window without size would give 0, and the next line replaces that with 1.
    v.height = std::max(std::fabs(p2.y - p1.y), std::fabs(p2.x - p1.x) / aspect);
    if (v.height <= 0) v.height = 1.0;
  } else if (s == "E" || s == "A") {
    ZoomExtents();
  } else if (s == "C") {
    v.center = a.Point("指定中心点: ");
    v.height = a.Positive("输入比例或高度: ", v.height, "需要正的非零值。");
  } else if (s.empty() || s == "P" || s == "D" || s == "O") {
    // Real-time zoom and the others change nothing here.
  } else {
    double f;
    // Removing X first and P second leaves the number of "2X" alone; what is still not a positive
    // number makes CmdZoom refuse the answer. A larger factor shows less of the drawing: at height
    // 100, "2X" gives 50 and "0.5X" gives 200.
    std::string num = s;
    if (!num.empty() && num.back() == 'X') num.pop_back();
    if (!num.empty() && num.back() == 'P') num.pop_back();
    if (!ParseReal(num, f) || f <= 0) return false;
    v.height /= f;
  }
  return true;
}

int CmdZoom(Args& a) {
  for (;;) {
    if (ZoomOnce(a)) return RTNORM;
    a.Bad("需要点或选项关键字。");
  }
}

int CmdRegen(Args& a) {
  a.Note("正在重生成模型。\n");
  return RTNORM;
}

int CmdRedraw(Args&) { return RTNORM; }

// The definitions of a linetype file: the host's standard file by its name
// (or no name), else the file at that path; false when it cannot be read.
bool LinetypeFileDefs(const std::string& file, std::vector<LinetypeDef>& defs) {
  // Without a slash find_last_of returns npos, and npos + 1 wraps round to 0, so the whole string
  // is taken as the file name.
  std::string base = file.substr(file.find_last_of("/\\") + 1);
  // The standard file is recognised by its name in any folder and in any case. Its text then comes
  // from the host itself, and the path given is not opened.
  if (file.empty() || Upper(base) == Upper(StandardLinetypeFileName())) {
    defs = ParseLinetypes(StandardLinetypeFileText());
    return true;
  }
  KdInStream in(KdPath(file.c_str()));
  if (!in) return false;
  // Read whole: no memory for it throws (a stream would end the text short).
  std::string text;
  try {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    text.clear();   // unreadable: as an empty file
  }
  defs = ParseLinetypes(text);
  return true;
}

int CmdLinetype(Args& a) {
  for (;;) {
    std::string opt = a.Keyword("输入选项 [?/创建(C)/加载(L)/设置(S)]: ");
    if (opt.empty()) break;
    AcDbDatabase* db = Db();
    if (opt == "L") {
      std::string names = Trim(a.Text("输入要加载的线型: "));
      const std::string filePrompt = std::string("<") + StandardLinetypeFileName() + ">: ";
      std::string file = Trim(a.Text(filePrompt.c_str()));
      std::vector<LinetypeDef> defs;
      if (!LinetypeFileDefs(file, defs)) {
        // Printed directly and not sent through Bad, so that a missing file does not end a
        // program's command. The loop goes on to the next option, and the program's remaining
        // answers still meet the prompts they were written for.
        Print("找不到文件“" + file + "”。\n");
        a.Refused();
        continue;
      }
      bool any = false;
      for (auto& def : defs) {
        // The answer is a pattern that is compared with every definition in the file, so one
        // answer can load several linetypes. One that the drawing already has keeps its definition
        // and is just reported.
        if (!WcMatch(def.name, names)) continue;
        any = true;
        if (!FindSymbol(db->linetypeTableId(), def.name).isNull()) {
          a.Note("线型“" + def.name + "”已加载。\n");
          continue;
        }
        AcDbLinetypeTableRecord* rec = new AcDbLinetypeTableRecord();
        rec->setName(def.name.c_str());
        rec->setComments(def.text.c_str());
        rec->setNumDashes(static_cast<int>(def.dashes.size()));
        // The pattern length is the sum of the strokes without their signs, because gaps are
        // stored as negative lengths. Dashes of 0.5 and -0.25 give 0.75.
        double len = 0;
        for (size_t i = 0; i < def.dashes.size(); ++i) {
          rec->setDashLengthAt(static_cast<int>(i), def.dashes[i]);
          len += std::fabs(def.dashes[i]);
        }
        rec->setPatternLength(len);
        AddSymbol(db->linetypeTableId(), rec);
        a.Note("线型“" + def.name + "”已加载。\n");
      }
      if (!any) {
        Print("找不到线型“" + names + "”。\n");
        a.Refused();
      }
    } else if (opt == "S") {
      std::string name = Trim(a.Text("指定线型名或 [?] <BYLAYER>: "));
      AcDbObjectId id = FindSymbol(db->linetypeTableId(), name.empty() ? "ByLayer" : name);
      if (id.isNull()) {
        Print("找不到线型“" + name + "”。\n");
        a.Refused();
      } else {
        db->setCeltype(id);
      }
    } else if (opt == "?" || opt == "C") {
      throw Failed{"不支持的线型选项: " + opt};
    } else {
      a.Bad("无效选项关键字。");
    }
  }
  return RTNORM;
}

// ---- dimlinear ----
int CmdDimlinear(Args& a) {
  AcGePoint3d p1 = a.Point("指定第一条尺寸界线原点或 <选择对象>: ");
  AcGePoint3d p2 = a.Point("指定第二条尺寸界线原点: ");
  // -1 stands for "no direction chosen". H, V and R replace it; if it is still there once the
  // position is known, the direction is worked out below from where the dimension line lies.
  double rotation = -1;
  std::string text;
  AcGePoint3d at;
  for (;;) {
    Token t = a.Next("指定尺寸线位置或\n[多行文字(M)/文字(T)/角度(A)/水平(H)/垂直(V)/旋转(R)]: ");
    AcGePoint3d p;
    if (t.kind == Token::Point || (t.kind == Token::Str && ParsePoint(t.s, p))) {
      at = t.kind == Token::Point ? t.pt : p;
      break;
    }
    std::string k = Upper(Trim(Args::AsText(t)));
    if (k == "H") rotation = 0;
    else if (k == "V") rotation = kPi / 2;
    else if (k == "R") rotation = DegreesToRadians(a.Real("指定尺寸线的角度 <0>: ", 0));
    else if (k == "T" || k == "M") text = a.Text("输入标注文字: ");
    else if (k == "A") a.Real("指定标注文字的角度: ", 0);
    else a.Bad("需要点或选项关键字。");
  }
  if (rotation < 0) {
    // Horizontal or vertical by where the dimension line lies.
    double dx = std::fabs(p2.x - p1.x), dy = std::fabs(p2.y - p1.y);
    // Looks at x alone. For points 0,0 and 4,10, a dimension line placed at x = 2 lies between
    // them and is horizontal. Placed at x = -3 it does not, and since the height of 10 exceeds the
    // width of 4 it becomes vertical.
    bool between = at.x > std::min(p1.x, p2.x) && at.x < std::max(p1.x, p2.x);
    rotation = (between || dx >= dy) ? 0 : kPi / 2;
  }
  AcDbDatabase* db = Db();
  AcDbRotatedDimension* dim = new AcDbRotatedDimension(rotation, p1, p2, at, text.empty() ? nullptr : text.c_str(),
                                                       db->dimstyle());
  AppendToModelSpace(dim);
  // The distance between the points along the dimension's direction. For 0,0 and 4,10 that is 4
  // when horizontal and 10 when vertical, while the straight distance would be about 10.77.
  double measured = std::fabs((p2 - p1).dotProduct(AcGeVector3d(std::cos(rotation), std::sin(rotation), 0)));
  char buf[64];
  std::snprintf(buf, sizeof buf, "标注文字 = %g\n", measured);
  a.Note(buf);
  return RTNORM;
}

int CmdCircle(Args& a) {
  AcGePoint3d c = a.Point("指定圆的圆心或 [三点(3P)/两点(2P)/相切、相切、半径(T)]: ");
  const char* const notPositive = "值必须为正且非零。";
  AcDbCircle* circle = nullptr;
  double r = 0;
  while (!circle) {
    r = 0;
    Token t = a.Next("指定圆的半径或 [直径(D)]: ");
    std::string s = Upper(Trim(Args::AsText(t)));
    AcGePoint3d p;
    if (t.kind == Token::Point) r = c.distanceTo(t.pt);
    else if (s == "D") r = a.Positive("指定圆的直径: ", 0, notPositive) / 2;
    else if (ParseReal(s, r)) {
    } else if (ParsePoint(s, p, &c)) r = c.distanceTo(p);
    else {
      a.Bad("需要数值距离、第二点或选项关键字。");
      continue;
    }
    if (r <= 0) {
      a.Bad(notPositive);
      continue;
    }
    circle = new AcDbCircle();
    // The circle's own setters decide on the range. It is deleted before Bad is called, since Bad
    // may throw; the null pointer keeps the loop asking for a radius with the same centre.
    if (circle->setCenter(c) != Acad::eOk || circle->setRadius(r) != Acad::eOk) {
      delete circle;
      circle = nullptr;
      a.Bad(kBeyondDrawing);
    }
  }
  AppendToModelSpace(circle);
  return RTNORM;
}

// Segment by segment to Enter: C closes (after two), U takes the last
// segment back and asks again from its start.
int CmdLine(Args& a) {
  AcGePoint3d from = a.Point("指定第一点: ");
  const AcGePoint3d first = from;
  // Every segment is added to the drawing as soon as its end is known, so that it shows at once
  // and U has something to erase. The id is kept and not a pointer, because AppendToModelSpace
  // closes the line.
  std::vector<std::pair<AcDbObjectId, AcGePoint3d>> drawn;   // each segment and its start
  for (;;) {
    AcGePoint3d to;
    Token t = a.Next(drawn.size() >= 2 ? "指定下一点或 [闭合(C)/放弃(U)]: " : "指定下一点或 [放弃(U)]: ");
    if (t.kind == Token::Point) {
      to = t.pt;
    } else {
      const std::string s = Upper(Trim(Args::AsText(t)));
      if (s.empty()) break;
      // Closing takes two segments, as with one the closing line would lie on top of it. With
      // fewer, "C" falls through to the point parser and is refused there.
      if (s == "C" && drawn.size() >= 2) {
        AppendToModelSpace(new AcDbLine(from, first));
        break;
      }
      if (s == "U" || s == "UNDO") {
        if (drawn.empty()) {
          Print("全部放弃。\n");
          continue;
        }
        AcDbEntity* last = nullptr;
        if (acdbOpenAcDbEntity(last, drawn.back().first, AcDb::kForWrite) != Acad::eOk) {
          a.Bad("对象在锁定的图层上。");
          continue;
        }
        last->erase();
        last->close();
        // After 0,0 to 5,0 to 5,5, U erases the second segment and the next one starts at 5,0
        // again. Repeated U goes back to the first point, which stays fixed.
        from = drawn.back().second;
        drawn.pop_back();
        continue;
      }
      if (!ParsePoint(s, to, &from)) {
        a.Bad("需要点或选项关键字。");
        continue;
      }
    }
    AcDbLine* line = new AcDbLine();
    // A point the drawing does not take leaves from unchanged, so the next answer continues from
    // the same place. The line is deleted before Bad, which may throw.
    if (line->setStartPoint(from) != Acad::eOk || line->setEndPoint(to) != Acad::eOk) {
      delete line;
      a.Bad(kBeyondDrawing);
      continue;
    }
    drawn.emplace_back(AppendToModelSpace(line), from);
    from = to;
  }
  return RTNORM;
}

// ---- undo ----
int CmdU(Args&) {
  if (UndoBack(1) == 0) Print("已放弃所有操作\n");
  return RTNORM;
}

int CmdUndo(Args& a) {
  const char* const prompt = "输入要放弃的操作数目或 [自动(A)/控制(C)/开始(BE)/结束(E)/标记(M)/后退(B)] <1>: ";
  static const std::set<std::string> kOptions = {"",  "BE", "BEGIN", "E",    "END",  "M",      "MARK",
                                                 "B", "BACK", "A",   "AUTO", "C",    "CONTROL"};
  const long kMaxCount = 32767;   // the host's whole numbers at a prompt
  std::string opt = a.Keyword(prompt);
  int n = 1;
  // Keywords are tested first, then a whole number from 1 to 32767, which ParseIntIn puts into n.
  // "0" and "40000" are neither and are refused.
  while (!kOptions.count(opt) && !ParseIntIn(opt, 1, kMaxCount, n)) {
    a.Bad("需要正整数或选项关键字。");
    opt = a.Keyword(prompt);
  }
  if (opt.empty()) {
    UndoBack(1);
  } else if (ParseIntIn(opt, 1, kMaxCount, n)) {
    UndoBack(n);
  } else if (opt == "BE" || opt == "BEGIN") {
    UndoGroupBegin();
  } else if (opt == "E" || opt == "END") {
    UndoGroupEnd();
  } else if (opt == "M" || opt == "MARK") {
    UndoMark();
  } else if (opt == "B" || opt == "BACK") {
    if (UndoToMark() == 0) Print("已放弃所有操作\n");
  } else {
    a.Text("输入选项: ");   // auto and control: their answer is taken, nothing changes
  }
  return RTNORM;
}

using CmdFn = int (*)(Args&);
// Built on the first call. Keys are in upper case and without the prefixes that CommandName
// strips, so look names up after passing them through it. Several names may lead to one function,
// as the entries with and without "-" do.
const std::map<std::string, CmdFn>& Table() {
  static const std::map<std::string, CmdFn> t = {
      {"INSERT", CmdInsert},     {"-INSERT", CmdInsert},     {"ERASE", CmdErase},
      {"COPY", CmdCopy},         {"MOVE", CmdMove},          {"ROTATE", CmdRotate},
      {"ROTATE3D", CmdRotate3d}, {"SCALE", CmdScale},        {"MIRROR", CmdMirror},
      {"PEDIT", CmdPedit},       {"GROUP", CmdGroup},        {"-GROUP", CmdGroup},
      {"DRAWORDER", CmdDraworder}, {"CHPROP", CmdChprop},    {"HATCH", CmdHatch},
      {"-HATCH", CmdHatch},      {"BHATCH", CmdHatch},       {"STYLE", CmdStyle},
      {"-STYLE", CmdStyle},      {"VIEW", CmdView},          {"-VIEW", CmdView},
      {"UCS", CmdUcs},           {"ZOOM", CmdZoom},          {"REGEN", CmdRegen},
      {"REGENALL", CmdRegen},    {"REDRAW", CmdRedraw},      {"REDRAWALL", CmdRedraw},
      {"LINETYPE", CmdLinetype}, {"-LINETYPE", CmdLinetype}, {"DIMLINEAR", CmdDimlinear},
      {"CIRCLE", CmdCircle},     {"LINE", CmdLine},          {"U", CmdU},
      {"UNDO", CmdUndo},
  };
  return t;
}

// Strips any run of leading "_" and ".", so "_.erase" becomes "ERASE". A "-" is part of the name
// and stays, which is why the table lists "-INSERT" and others of that form separately.
std::string CommandName(const std::string& text) {
  std::string n = Upper(Trim(text));
  while (!n.empty() && (n[0] == '_' || n[0] == '.')) n = n.substr(1);
  return n;
}

bool IsUndoCommand(const std::string& name) { return name == "U" || name == "UNDO"; }

// Runs a host command; RTNORM, RTCAN, RTERROR. NeedMore passes through.
int Execute(const std::string& name, Args& args) {
  auto it = Table().find(name);
  if (it == Table().end()) {
    EnsureLineStart();
    TellRefusal("未知命令“" + name + "”。按 F1 查看帮助。\n");
    return RTERROR;
  }
  try {
    return it->second(args);
  } catch (const Cancelled&) {
    return RTCAN;
  } catch (const Failed& f) {
    // A message starts on a line of its own and gets its newline here, so the commands throw it
    // without one. The return value is RTERROR with or without text.
    const std::string told = f.message.empty() ? "" : f.message + "\n";   // empty: told before
    if (!told.empty()) EnsureLineStart();
    // Typed, or an argument of a typed form refused: a refused line.
    if (args.Interactive() || (f.refused && args.RefusalsCount())) TellRefusal(told);
    else Print(told);
    return RTERROR;
  }
}

// The one command that may be waiting. Its tokens are the whole command from its name on, since it
// is not continued in the middle but started again with a longer list.
struct Pending {
  bool active = false;
  std::vector<Token> tokens;
};

Pending& ThePending() {
  static Pending p;
  return p;
}

// Copies the values out of the list, strings included, so the tokens can outlive it; a waiting
// command relies on that after acedCommand has released the list. False means that a type is
// unknown, and the caller then runs none of it.
bool TokensFromResbuf(const resbuf* rb, std::vector<Token>& out) {
  for (; rb; rb = rb->rbnext) {
    Token t;
    switch (rb->restype) {
      case RTSTR:
        t.kind = (rb->resval.rstring && std::strcmp(rb->resval.rstring, PAUSE) == 0) ? Token::Pause : Token::Str;
        t.s = rb->resval.rstring ? rb->resval.rstring : "";
        break;
      case RTREAL:
      case RTANG:
      case RTORINT:
        t.kind = Token::Real;
        t.r = rb->resval.rreal;
        // Angles arrive in radians while the commands ask for degrees. RTANG with pi / 2 becomes
        // 90 here and is turned back by the command that reads it.
        if (rb->restype == RTANG || rb->restype == RTORINT) t.r = t.r * 180.0 / kPi;
        break;
      case RTSHORT:
        t.kind = Token::Int;
        t.i = rb->resval.rint;
        break;
      case RTLONG:
        t.kind = Token::Int;
        t.i = rb->resval.rlong;
        break;
      case RTPOINT:
      case RT3DPOINT:
        t.kind = Token::Point;
        t.pt = AcGePoint3d(rb->resval.rpoint[0], rb->resval.rpoint[1],
                           rb->restype == RT3DPOINT ? rb->resval.rpoint[2] : 0.0);
        break;
      case RTENAME:
      case RTPICKS:
        t.kind = rb->restype == RTENAME ? Token::Ename : Token::Picks;
        t.name[0] = rb->resval.rlname[0];
        t.name[1] = rb->resval.rlname[1];
        break;
      case RTNONE:
        return true;
      // List brackets, nil and T carry no answer for a prompt and are passed over without making a
      // token.
      case RTLB:
      case RTLE:
      case RTNIL:
      case RTT:
        continue;
      default:
        return false;
    }
    out.push_back(t);
  }
  return true;
}

// Runs the command of the collected tokens; a command that needs more stays pending.
int RunTokens(std::vector<Token> tokens, bool interactive, bool refusalsCount = false) {
  if (tokens.empty()) return RTNORM;
  if (tokens[0].kind != Token::Str) {
    EnsureLineStart();
    Print("需要命令名。\n");
    return RTERROR;
  }
  std::string name = CommandName(tokens[0].s);
  if (name.empty()) return RTNORM;
  std::vector<Token> rest(tokens.begin() + 1, tokens.end());
  Args args(rest, interactive, refusalsCount);
  // Depth 0 means that no other command is running around this one. That decides two things below:
  // whether it gets an undo level of its own and which guard its exceptions meet.
  const bool outer = CommandDepth() == 0;
  CommandScope::Options options;
  // A command run inside another belongs to that one's undo level. U and UNDO get none, because
  // they work on the levels themselves.
  options.undoLevel = outer && !IsUndoCommand(name);
  options.hostCommand = true;
  // Stays at RTERROR if an exception other than NeedMore ends the command and the guard absorbs
  // it, so the caller does not take that for success.
  int st = RTERROR;
  bool needMore = false;
  auto run = [&] {
    // NeedMore is caught inside the function given to the scope or guard, so waiting for more
    // answers does not look like a failed command to them.
    try {
      st = Execute(name, args);
    } catch (const NeedMore&) {
      needMore = true;
    }
  };
  // Typed at the idle prompt, the command has the last guard of its own; one
  // that an application's command runs fails with that command.
  if (outer) {
    RunCommandGuarded(name, options, name, run);
  } else {
    CommandScope scope(name, options);
    scope.Run(run);
  }
  if (needMore) {
    // Keeps tokens, with the command name, and not rest, because the next run starts here again
    // and needs the name. The result becomes RTNORM: a program that hands over a command in parts
    // sees each part succeed.
    ThePending().active = true;
    ThePending().tokens = tokens;
    st = RTNORM;
  }
  return st;
}

}  // namespace

bool IsHostCommand(const std::string& name) { return Table().count(CommandName(name)) > 0; }

int RunHostCommandInteractive(const std::string& name) {
  Token t;
  t.kind = Token::Str;
  t.s = name;
  return RunTokens({t}, true);
}

bool HasPendingCommand() { return ThePending().active; }

void DropPendingCommand() {
  ThePending().active = false;
  ThePending().tokens.clear();
}

bool ResumePendingCommand() {
  if (!ThePending().active) return false;
  std::vector<Token> tokens = ThePending().tokens;
  // The waiting state is cleared before the run, so that a command started during it is not added
  // to the old tokens. The run is interactive and takes missing answers from the person. The
  // second call clears what may have been left waiting in the meantime.
  DropPendingCommand();
  RunTokens(tokens, true);
  DropPendingCommand();
  return true;
}

int RunCommandResbuf(const resbuf* rb, bool refusalsCount) {
  std::vector<Token> tokens;
  // The list is converted before the waiting command is touched, so a list with an unknown type
  // leaves that command waiting as it was.
  if (!TokensFromResbuf(rb, tokens)) return RTERROR;
  if (ThePending().active) {
    // While a command waits, the new list is read as its answers and not as a command. "MOVE", a
    // set and "" wait for a point; a second list with two points makes one list of five tokens,
    // which runs from the start. If it is still too short, RunTokens sets it waiting again.
    std::vector<Token> all = ThePending().tokens;
    all.insert(all.end(), tokens.begin(), tokens.end());
    DropPendingCommand();
    return RunTokens(all, false, refusalsCount);
  }
  return RunTokens(tokens, false, refusalsCount);
}

}  // namespace kdhost

// The list stays the caller's to release; the tokens hold copies.
int acedCmd(const resbuf* rbp) { return kdhost::RunCommandResbuf(rbp); }

int acedCommand(int rtype, ...) {
  // Build the list the way acutBuildList reads its arguments.
  va_list ap;
  va_start(ap, rtype);
  // The list is released however the command ends (a refusal throws).
  struct List {
    resbuf* head = nullptr;
    ~List() { acutRelRb(head); }
  } list;
  // A reference to the member, so a node linked in through head is known to the destructor at
  // once, also when something throws half-way.
  resbuf*& head = list.head;
  resbuf* tail = nullptr;
  int type = rtype;
  bool bad = false;
  while (type != 0 && type != RTNONE) {
    resbuf* rb = acutNewRb(type);
    if (!rb) {
      bad = true;
      break;
    }
    switch (type) {
      case RTSTR: {
        const char* s = va_arg(ap, const char*);
        // The node gets its own copy of the string, which is released with the list; the caller's
        // buffer is not kept. Null is passed on as "", which the prompts read as Enter.
        rb->resval.rstring = acutNewString(s ? s : "");
        break;
      }
      case RTREAL:
      case RTANG:
      case RTORINT:
        rb->resval.rreal = va_arg(ap, double);
        break;
      case RTSHORT:
        // A short passed through "..." arrives as an int, and reading it as a short would be
        // undefined.
        rb->resval.rint = static_cast<short>(va_arg(ap, int));
        break;
      case RTLONG:
        // Read as 32 bits, so the caller has to pass a 32-bit integer with RTLONG even where long
        // is wider.
        rb->resval.rlong = va_arg(ap, std::int32_t);
        break;
      case RTPOINT:
      case RT3DPOINT: {
        // Points come as a pointer to doubles. With RTPOINT two are read, so an array of two is
        // enough, and z is set to 0.
        const double* p = va_arg(ap, const double*);
        rb->resval.rpoint[0] = p[0];
        rb->resval.rpoint[1] = p[1];
        rb->resval.rpoint[2] = type == RT3DPOINT ? p[2] : 0.0;
        break;
      }
      case RTENAME:
      case RTPICKS: {
        // A name is a pointer to two 64-bit numbers, which are copied into the node.
        const std::int64_t* n = va_arg(ap, const std::int64_t*);
        rb->resval.rlname[0] = n[0];
        rb->resval.rlname[1] = n[1];
        break;
      }
      case RTLB:
      case RTLE:
      case RTNIL:
      case RTT:
        break;
      default:
        // The size of the argument behind an unknown type is not known, so nothing after it can be
        // read. The node is still linked in below so that it is released with the others, and the
        // command is not run.
        bad = true;
        break;
    }
    if (!head) head = rb;
    else tail->rbnext = rb;
    tail = rb;
    if (bad) break;
    type = va_arg(ap, int);
  }
  va_end(ap);
  return bad ? RTERROR : acedCmd(head);
}
