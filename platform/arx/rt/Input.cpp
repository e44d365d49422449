// User input read from the script: acedInitGet and the acedGet* family,
// entity picks, grread, drag, the break key, temporary graphics and the
// colour dialog. Every prompt is printed; every answer is echoed after it.
#include <cmath>
#include <cstring>

#include "Runtime.h"
#include "dbents.h"
#include "dbmain.h"
#include "headless.h"
#include "kdhostext.h"

namespace kdhost {

// Runs command-line prompts and related display calls for a program whose answers come from
// ReadEntry. A prompt made by acedInitGet options and a later request meet in one shared
// InputState: the options are stored there and used up by the next prompt. AskUser is the common
// loop behind the point, number, angle, keyword and pick requests; it echoes the answer, tries
// transparent commands, then keywords, then parsing, and asks again on refusal. A returned keyword
// or free text waits in the shared state until acedGetInput copies it out. acedGetString,
// acedGrRead and acedDragGen run loops of their own.
bool TakeBreakLine();

namespace {

const double kPi = 3.14159265358979323846;

// flags and keywords count only while initPending is true; a prompt copies them to locals and
// clears the mark, so they serve one request. lastInput holds the keyword or free text behind the
// latest RTKWORD.
struct InputState {
  int flags = 0;
  std::string keywords;
  bool initPending = false;
  std::string lastInput;
  bool breakFlag = false;
  std::vector<std::string> grDraws;
};

// A function-local static is built on first use, so the state exists even for a call made during
// static initialisation elsewhere.
InputState& In() {
  static InputState s;
  return s;
}

struct Keywords {
  std::vector<std::string> local, global;
};

// Splits the list into words before and after a lone "_". "Yes No _ Y N" gives local {Yes, No} and
// global {Y, N}, paired by position. A word such as "_Yes" does not switch lists, because only the
// exact word "_" does.
Keywords ParseKeywords(const std::string& list) {
  Keywords k;
  std::vector<std::string> words;
  std::string cur;
  // The added space ends the last word, which would otherwise stay in cur and be lost.
  for (char c : list + " ") {
    if (c == ' ' || c == ',' || c == '\t') {
      if (!cur.empty()) words.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  bool inGlobal = false;
  for (auto& w : words) {
    if (w == "_") {
      inGlobal = true;
      continue;
    }
    (inGlobal ? k.global : k.local).push_back(w);
  }
  return k;
}

// The keyword the answer stands for (the whole keyword, its capitals as the
// short form, or a longer prefix); empty when none.
std::string MatchKeyword(const std::string& list, const std::string& answer) {
  if (answer.empty()) return "";
  Keywords k = ParseKeywords(list);
  std::string up = Upper(answer);
  // An underscore answer is compared with the global words, ignoring case but in full: no short
  // forms here. When nothing fits, the local words are still tried with the underscore left on.
  if (!up.empty() && up[0] == '_' && !k.global.empty()) {
    std::string g = up.substr(1);
    for (auto& w : k.global)
      if (Upper(w) == g) return w;
  }
  for (size_t i = 0; i < k.local.size(); ++i) {
    const std::string& w = k.local[i];
    std::string wu = Upper(w);
    std::string abbrev;
    for (char c : w)
      if (c >= 'A' && c <= 'Z') abbrev += c;
    // The answer must be a prefix of the keyword and at least cover its capitals. For "LType" the
    // capitals are LT: "lt" and "lty" match, "l" is too short and "ltx" is no prefix. A keyword
    // without capitals matches only in full.
    bool match = wu == up || (!abbrev.empty() && up.size() >= abbrev.size() &&
                              wu.compare(0, up.size(), up) == 0 && up.compare(0, abbrev.size(), abbrev) == 0);
    // Callers get the global word at the same position when there is one, so their comparisons
    // don't depend on the local language. The first matching keyword wins.
    if (match) return i < k.global.size() ? k.global[i] : w;
  }
  return "";
}

enum class Ask { Point, Corner, Dist, Angle, Orient, Real, Int, String, StringLine, Kword, Pick };

const char* ErrorText(Ask kind, bool keywords) {
  switch (kind) {
    case Ask::Point:
    case Ask::Corner:
    case Ask::Pick:
      return keywords ? "需要点或选项关键字。" : "点无效。";
    case Ask::Dist:
      return keywords ? "需要距离或两点或选项关键字。" : "需要距离或两点。";
    case Ask::Angle:
    case Ask::Orient:
      return keywords ? "需要有效的角度或两点或选项关键字。" : "需要有效的角度或两点。";
    case Ask::Real:
      return keywords ? "需要数值或选项关键字。" : "需要数值。";
    case Ask::Int:
      return keywords ? "需要整数值或选项关键字。" : "需要 -32768 和 32767 之间的整数。";
    case Ask::Kword:
      return "无效选项关键字。";
    default:
      return "";
  }
}

// Which field is filled depends on the kind: pt for points and picks, value for distances, angles
// and reals, both value and ivalue for integers. Callers read it only after RTNORM.
struct Answer {
  AcGePoint3d pt;
  double value = 0;
  long ivalue = 0;
  std::string text;
};

// With RSG_2D the heights are ignored: from (0,0,0) to (3,4,12) the result is 5, otherwise 13.
double PlanOrSpaceDist(const AcGePoint3d& a, const AcGePoint3d& b, int flags) {
  if (flags & RSG_2D) return std::hypot(b.x - a.x, b.y - a.y);
  return a.distanceTo(b);
}

// Asks until the answer fits: RTNORM, RTKWORD, RTNONE (Enter), RTCAN.
int AskUser(const char* prompt, Ask kind, const ads_point base, Answer& out) {
  // Copied to locals because a nested AskUser call, or a command run from the prompt, may change
  // the shared state while this loop still needs its own rules.
  int flags = In().initPending ? In().flags : 0;
  std::string kw = In().initPending ? In().keywords : "";
  In().initPending = false;
  In().lastInput.clear();
  AcGePoint3d basePt;
  if (base) basePt = AcGePoint3d(base[0], base[1], base[2]);
  for (;;) {
    ShowPrompt(prompt ? prompt : "");
    Entry e = ReadEntry(false);
    if (e.kind != EntryKind::Text) {
      Echo("*取消*");
      return RTCAN;
    }
    std::string text = e.text;
    Echo(text);
    // A transparent command is not an answer. The prompt is shown again with the same flags and
    // keywords.
    if (RunTransparent(text)) continue;
    if (text.empty()) {
      if (flags & RSG_NONULL) {
        TellRefusal(std::string(ErrorText(kind, !kw.empty())) + "\n");
        continue;
      }
      return RTNONE;
    }
    // Keywords come before parsing, so an answer that is both a keyword and a valid value is
    // returned as the keyword.
    std::string k = MatchKeyword(kw, text);
    if (!k.empty()) {
      In().lastInput = k;
      return RTKWORD;
    }
    bool ok = false;
    switch (kind) {
      case Ask::Point:
      case Ask::Corner:
      case Ask::Pick:
        ok = ParsePoint(text, out.pt, base ? &basePt : nullptr);
        if (ok) SetSysVarPoint("LASTPOINT", out.pt);
        break;
      case Ask::Dist: {
        AcGePoint3d p;
        // A plain number is tried first; only text that is no number is read as a point, from
        // which the distance is measured.
        if (ParseReal(text, out.value)) {
          ok = true;
        } else if (ParsePoint(text, p, base ? &basePt : nullptr)) {
          if (base) {
            out.value = PlanOrSpaceDist(basePt, p, flags);
            ok = true;
          } else {
            Answer second;
            In().initPending = false;
            // Without a base point, the point just given becomes the first end and a nested prompt
            // asks for the other. That prompt has no flags or keywords, so Enter there ends the
            // whole request with RTNONE.
            int st = AskUser("\n指定第二点: ", Ask::Point, nullptr, second);
            if (st != RTNORM) return st == RTNONE ? RTNONE : st;
            out.value = PlanOrSpaceDist(p, second.pt, flags);
            ok = true;
          }
        }
        break;
      }
      case Ask::Angle:
      case Ask::Orient: {
        AcGePoint3d p;
        double deg;
        if (ParseReal(text, deg)) {
          // Typed angles are in degrees and results in radians: 90 becomes about 1.5708.
          out.value = DegreesToRadians(deg);
          ok = true;
        } else if (ParsePoint(text, p, base ? &basePt : nullptr)) {
          AcGePoint3d from = basePt;
          if (!base) {
            Answer second;
            int st = AskUser("\n指定第二点: ", Ask::Point, nullptr, second);
            if (st != RTNORM) return st;
            from = p;
            p = second.pt;
          }
          // Only x and y count, so the direction is taken in the plan even when the points differ
          // in height.
          out.value = std::atan2(p.y - from.y, p.x - from.x);
          ok = true;
        }
        if (ok) {
          double a = out.value;
          // Angle is measured from ANGBASE, Orient from the x axis. With ANGBASE at pi/2, an entry
          // of 30 degrees gives -60, which the loops below turn into 300 degrees, about 5.236.
          if (kind == Ask::Angle) a -= GetSysVarReal("ANGBASE", 0);
          // A huge entry (1e300 degrees): a turn added or taken would not change it.
          if (std::fabs(a) > 1e6) a = std::fmod(a, 2 * kPi);
          while (a < 0) a += 2 * kPi;
          while (a >= 2 * kPi) a -= 2 * kPi;
          out.value = a;
        }
        break;
      }
      case Ask::Real:
        ok = ParseReal(text, out.value);
        break;
      case Ask::Int:
        ok = ParseInt(text, out.ivalue) && out.ivalue >= -32768 && out.ivalue <= 32767;
        // The copy in value lets the zero and sign tests below serve integers as well.
        out.value = double(out.ivalue);
        break;
      case Ask::String:
      case Ask::StringLine:
        out.text = text;
        return RTNORM;
      case Ask::Kword:
        // A valid keyword has already returned above, so whatever arrives here is refused or, with
        // RSG_OTHER, handed back as free text.
        ok = false;
        break;
    }
    if (ok && (kind == Ask::Real || kind == Ask::Int || kind == Ask::Dist)) {
      // These refusals ask again before the RSG_OTHER test is reached. With RSG_NOZERO and
      // RSG_OTHER both set, "0" is therefore refused and not returned as free text.
      if ((flags & RSG_NOZERO) && out.value == 0) {
        TellRefusal("值必须非零。\n");
        continue;
      }
      if ((flags & RSG_NONEG) && out.value < 0) {
        TellRefusal("值必须为正。\n");
        continue;
      }
    }
    if (ok) return RTNORM;
    // Text that fits neither a keyword nor the kind is passed on unchanged; the caller sees
    // RTKWORD and fetches it with acedGetInput.
    if (flags & RSG_OTHER) {
      In().lastInput = text;
      return RTKWORD;
    }
    TellRefusal(std::string(ErrorText(kind, !kw.empty())) + "\n");
  }
}

void SetPoint(ads_point out, const AcGePoint3d& p) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

}  // namespace

// index is the keyword's position among the local words, or -1 when nothing matches. For "Yes No _
// Y N" and the answer "no", MatchKeyword returns "N", which is found in the global list at index
// 1. Both lists are compared because the returned word can come from either.
std::string MatchKeywordIndex(const std::string& list, const std::string& answer, int& index) {
  std::string k = MatchKeyword(list, answer);
  index = -1;
  if (k.empty()) return k;
  Keywords kw = ParseKeywords(list);
  for (size_t i = 0; i < kw.local.size(); ++i)
    if (kw.local[i] == k || (i < kw.global.size() && kw.global[i] == k)) index = static_cast<int>(i);
  return k;
}

void BreakRequested() { In().breakFlag = true; }

// Resets everything at once: pending options, last input, a waiting break and the recorded
// temporary vectors.
void DropInputState() {
  In() = InputState();
}

// Entity under a point for acedEntSel and relatives; RTNORM, RTERROR when
// nothing lies within the pick box, RTKWORD, RTCAN.
static int PickOne(const char* prompt, ads_name ent, ads_point pt) {
  Answer a;
  int st = AskUser(prompt ? prompt : "\n选择对象: ", Ask::Pick, nullptr, a);
  if (st == RTNONE) {
    // An empty answer and a pick that hits nothing both return RTERROR; ERRNO tells them apart, 52
    // for the first and 7 for the second.
    SetSysVarInt("ERRNO", 52);
    return RTERROR;
  }
  if (st != RTNORM) return st;
  std::vector<AcDbObjectId> ids;
  PickEntities(a.pt, PickBoxSize(), ids);
  if (ids.empty()) {
    SetSysVarInt("ERRNO", 7);
    Print("未选择对象。\n");
    return RTERROR;
  }
  // When several entities lie in the pick box, the first one in the list is taken.
  acdbGetAdsName(ent, ids.front());
  SetPoint(pt, a.pt);
  return RTNORM;
}

}  // namespace kdhost

using namespace kdhost;

void kdhostAnswerRefused() { TellRefusal(""); }

// Only stores the options. A second call before any prompt replaces the first, and null keywords
// become an empty list, which matches nothing.
int acedInitGet(int flags, const char* keywords) {
  In().flags = flags;
  In().keywords = keywords ? keywords : "";
  In().initPending = true;
  return RTNORM;
}

int acedGetPoint(const ads_point base, const char* prompt, ads_point result) {
  Answer a;
  int st = AskUser(prompt, Ask::Point, base, a);
  if (st == RTNORM) SetPoint(result, a.pt);
  return st;
}

int acedGetCorner(const ads_point base, const char* prompt, ads_point result) {
  if (!base) return RTERROR;
  Answer a;
  int st = AskUser(prompt, Ask::Corner, base, a);
  if (st == RTNORM) SetPoint(result, a.pt);
  return st;
}

int acedGetDist(const ads_point base, const char* prompt, ads_real* result) {
  Answer a;
  int st = AskUser(prompt, Ask::Dist, base, a);
  if (st == RTNORM && result) *result = a.value;
  return st;
}

int acedGetAngle(const ads_point base, const char* prompt, ads_real* result) {
  Answer a;
  int st = AskUser(prompt, Ask::Angle, base, a);
  if (st == RTNORM && result) *result = a.value;
  return st;
}

int acedGetOrient(const ads_point base, const char* prompt, ads_real* result) {
  Answer a;
  int st = AskUser(prompt, Ask::Orient, base, a);
  if (st == RTNORM && result) *result = a.value;
  return st;
}

int acedGetReal(const char* prompt, ads_real* result) {
  Answer a;
  int st = AskUser(prompt, Ask::Real, nullptr, a);
  if (st == RTNORM && result) *result = a.value;
  return st;
}

int acedGetInt(const char* prompt, int* result) {
  Answer a;
  int st = AskUser(prompt, Ask::Int, nullptr, a);
  if (st == RTNORM && result) *result = static_cast<int>(a.ivalue);
  return st;
}

int acedGetString(int crOnly, const char* prompt, char* result) {
  if (!result) return RTERROR;
  // Options from acedInitGet don't apply to strings; clearing the mark keeps them from leaking
  // into the next request.
  In().initPending = false;
  Entry e;
  do {
    ShowPrompt(prompt ? prompt : "");
    e = ReadEntry(false);
    if (e.kind != EntryKind::Text) {
      Echo("*取消*");
      return RTCAN;
    }
    Echo(e.text);
  } while (RunTransparent(e.text));
  std::string text = e.text;
  // With crOnly zero a space ends the input: "hello world" gives "hello", and a leading space
  // gives an empty string.
  if (!crOnly) {
    size_t sp = text.find(' ');
    if (sp != std::string::npos) text = text.substr(0, sp);
  }
  // The host's limit: 132 bytes, whatever the caller's buffer.
  if (text.size() > 132) text = text.substr(0, 132);
  // The copy includes the terminator, so result must have room for 133 bytes.
  std::memcpy(result, text.c_str(), text.size() + 1);
  return RTNORM;
}

int acedGetKword(const char* prompt, char* result) {
  Answer a;
  int st = AskUser(prompt, Ask::Kword, nullptr, a);
  // Here a keyword is the normal result, so RTKWORD becomes RTNORM and the word is copied from the
  // shared state. Enter and cancel leave an empty string in result.
  if (st == RTKWORD) {
    if (result) acedGetInput(result);
    return RTNORM;
  }
  if (result && st != RTNORM) result[0] = '\0';
  return st;
}

int acedGetInput(char* result) {
  if (!result) return RTERROR;
  // Reading doesn't clear the stored input, so it can be fetched again until the next prompt
  // empties it.
  std::string s = In().lastInput.substr(0, 132);
  std::memcpy(result, s.c_str(), s.size() + 1);
  return RTNORM;
}

int acedEntSel(const char* prompt, ads_name entity, ads_point point) {
  return PickOne(prompt, entity, point);
}

int acedNEntSelP(const char* prompt, ads_name entity, ads_point point, int pickFlag,
                 ads_matrix xform, resbuf** refStack) {
  int st = pickFlag ? RTNORM : PickOne(prompt, entity, point);
  // With pickFlag set, point is an input: nothing is asked, and a miss returns RTERROR without a
  // message or a change to ERRNO.
  if (pickFlag) {
    std::vector<AcDbObjectId> ids;
    PickEntities(AcGePoint3d(point[0], point[1], point[2]), PickBoxSize(), ids);
    if (ids.empty()) return RTERROR;
    acdbGetAdsName(entity, ids.front());
  }
  if (st != RTNORM) return st;
  // Entities are picked at the top level: identity transform, no containers.
  if (xform)
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) xform[i][j] = i == j ? 1.0 : 0.0;
  if (refStack) *refStack = nullptr;
  return RTNORM;
}

int acedNEntSel(const char* prompt, ads_name entity, ads_point point, ads_point xform[4],
                resbuf** refStack) {
  int st = PickOne(prompt, entity, point);
  if (st != RTNORM) return st;
  // Four rows of three: the first three are the unit axes, and the last, the origin, is all zeros.
  if (xform)
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 3; ++j) xform[i][j] = i == j ? 1.0 : 0.0;
  if (refStack) *refStack = nullptr;
  return RTNORM;
}

int acedUsrBrk() {
  // A flag set by BreakRequested is enough; TakeBreakLine is called only when it is not set.
  // Clearing the flag makes each request report once.
  if (In().breakFlag || TakeBreakLine()) {
    In().breakFlag = false;
    EnsureLineStart();
    Print("*取消*\n");
    return 1;
  }
  return 0;
}

int acedGrRead(int, int* type, resbuf* result) {
  if (!type || !result) return RTERROR;
  Entry e;
  do {
    e = ReadEntry(true);
    // Drag positions return at once, without an echo and without changing LASTPOINT; a typed point
    // below does change it.
    if (e.kind == EntryKind::Drag) {
      *type = GR_DRAG;
      result->restype = RT3DPOINT;
      SetPoint(result->resval.rpoint, e.point);
      return RTNORM;
    }
    if (e.kind != EntryKind::Text) return RTCAN;
    Echo(e.text);
  } while (RunTransparent(e.text));
  AcGePoint3d p;
  if (ParsePoint(e.text, p)) {
    *type = GR_PICK;
    result->restype = RT3DPOINT;
    SetPoint(result->resval.rpoint, p);
    SetSysVarPoint("LASTPOINT", p);
    return RTNORM;
  }
  *type = GR_KEY;
  result->restype = RTSHORT;
  // Text that is no point is reported as a key by its first byte, "A" as 65, and an empty line as
  // 13, the carriage return. The cast keeps bytes above 127 positive.
  result->resval.rint = e.text.empty() ? 13 : static_cast<unsigned char>(e.text[0]);
  return RTNORM;
}

int acedDragGen(const ads_name ss, const char* prompt, int, int (*sampler)(ads_point, ads_matrix),
                ads_point result) {
  int flags = In().initPending ? In().flags : 0;
  std::string kw = In().initPending ? In().keywords : "";
  In().initPending = false;
  In().lastInput.clear();
  (void)ss;
  ads_matrix m;
  for (;;) {
    ShowPrompt(prompt ? prompt : "");
    bool refused = true;   // false: a transparent command ran, the prompt asks again
    // The inner loop reads on without printing the prompt again, so a run of drag positions stays
    // under one prompt. Leaving it by break returns to the outer loop, which shows the prompt
    // anew.
    for (;;) {
      Entry e = ReadEntry(true);
      if (e.kind == EntryKind::Drag) {
        ads_point p;
        SetPoint(p, e.point);
        CallPointMonitors(e.point, true);
        if (sampler) sampler(p, m);
        continue;
      }
      if (e.kind != EntryKind::Text) {
        Echo("*取消*");
        return RTCAN;
      }
      Echo(e.text);
      if (RunTransparent(e.text)) {
        refused = false;
        break;
      }
      if (e.text.empty()) {
        // The break leaves refused true, so Enter is answered with the error text and the prompt
        // returns.
        if (flags & RSG_NONULL) break;
        return RTNONE;
      }
      std::string k = MatchKeyword(kw, e.text);
      if (!k.empty()) {
        In().lastInput = k;
        return RTKWORD;
      }
      AcGePoint3d p;
      if (ParsePoint(e.text, p)) {
        SetPoint(result, p);
        SetSysVarPoint("LASTPOINT", p);
        // The sampler runs once more with the accepted point, so its last call matches the point
        // returned.
        if (sampler) sampler(result, m);
        return RTNORM;
      }
      if (flags & RSG_OTHER) {
        In().lastInput = e.text;
        return RTKWORD;
      }
      break;
    }
    if (refused) TellRefusal(std::string(ErrorText(Ask::Point, !kw.empty())) + "\n");
  }
}

int acedGrDraw(const ads_point from, const ads_point to, int color, int highlight) {
  char buf[200];
  // A vector is kept as a text record without its z values, for example "0,0-10,5 c1 h0".
  std::snprintf(buf, sizeof buf, "%g,%g-%g,%g c%d h%d", from[0], from[1], to[0], to[1], color, highlight);
  In().grDraws.push_back(buf);
  return RTNORM;
}

int acedGrVecs(const resbuf*, ads_matrix) { return RTNORM; }

int acedGrText(int, const char*, int) { return RTNORM; }

int acedRedraw(const ads_name entity, int mode) {
  if (!entity) {
    In().grDraws.clear();   // a redraw of the screen clears temporary vectors
    return RTNORM;
  }
  AcDbObjectId id;
  if (acdbGetObjectId(id, entity) != Acad::eOk) return RTERROR;
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk) return RTERROR;
  // Other modes change nothing: the entity is opened and closed again. The close is needed on each
  // path after a successful open, or the entity stays open for read.
  if (mode == RD_HIGHLIGHT) ent->highlight();
  else if (mode == RD_UNHIGHLIGHT) ent->unhighlight();
  ent->close();
  return RTNORM;
}

int acedTextBox(const resbuf* args, ads_point lowerLeft, ads_point upperRight) {
  // Box of a text from its entity list: ASCII characters 0.6, others (GBK
  // double bytes) 1.0 text heights wide, times the width factor.
  std::string text;
  // TEXTSIZE and a factor of 1 stand in when the list has no group 40 or 41. If a group occurs
  // twice, the later one counts.
  double height = GetSysVarReal("TEXTSIZE", 2.5), width = 1.0;
  bool found = false;
  for (const resbuf* rb = args; rb; rb = rb->rbnext) {
    if (rb->restype == 1 && rb->resval.rstring) {
      text = rb->resval.rstring;
      found = true;
    } else if (rb->restype == 40) {
      height = rb->resval.rreal;
    } else if (rb->restype == 41) {
      width = rb->resval.rreal;
    }
  }
  if (!found) return RTERROR;
  double w = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A high byte and the byte after it count as one wide character. One ASCII and one double-byte
    // character at height 2.5 and factor 1 give (0.6 + 1.0) * 2.5 = 4. A high byte at the very end
    // has no partner and counts 0.6.
    if (static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size()) {
      w += 1.0;
      ++i;
    } else {
      w += 0.6;
    }
  }
  lowerLeft[0] = lowerLeft[1] = lowerLeft[2] = 0;
  upperRight[0] = w * height * width;
  upperRight[1] = height;
  upperRight[2] = 0;
  return RTNORM;
}

int acedSetColorDialog(int& color, bool allowMetaColor, int) {
  std::string answer;
  EnsureLineStart();
  Print("[选择颜色] ");
  long v = -1;
  // No answer, text that is no integer or a number out of range all count as cancel, and color
  // keeps its old value. 0 and 256 pass only with allowMetaColor.
  if (headless::TakeAnswer(headless::Answer::Color, answer) && ParseInt(answer, v) &&
      ((v >= 1 && v <= 255) || (allowMetaColor && (v == 0 || v == 256)))) {
    color = static_cast<int>(v);
    Print(std::to_string(v) + "\n");
    return 1;
  }
  Print("取消\n");
  return 0;
}
