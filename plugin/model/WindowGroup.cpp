/*
 * Turns a window group into the text record kept in its block's extended data and back, and works
 * out levels, widths and comparisons from the group's values. Writing formats a header and one
 * line per override, parses that text again to prove that no value changes, stores it and then
 * turns the block to the facing. Reading collects the same texts, runs them through the same
 * parser into a scratch copy and hands the result over once every value is within its limits. The
 * formatters and parsers rely on one field order, so they have to change together.
 */
#include "WindowGroup.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include <string>
#include <vector>

#include "DictStorage.h"
#include "DrawingRecords.h"
#include "GeomHelpers.h"
#include "TamberNames.h"
#include "WindowNumbers.h"
#include "radove60.h"
#include "acedads.h"
#include "razod60.h"
#include "CommandLine.h"

namespace {

const double kHalfPi = 1.5707963267948966;
const int kHeaderKey = 10000;
// Written as the ninth header field. The parser looks at eight at most, so a record with another
// version text, or none, is read the same way.
const char* const kVersion = "8.0";

// The value with that many decimals, without trailing zeros and then without
// a trailing point: 3.000 -> 3, 0.450 -> 0.45, 0.000 -> 0.
CString Trimmed(int decimals, double value) {
  // Zeros go before the point, so 3.000 becomes "3." and then "3". The number of decimals must be
  // at least 1: without a point in the text, 100 would shrink to 1.
  CString s;
  s.Format("%.*f", decimals, value);
  s.TrimRight('0');
  s.TrimRight('.');
  return s;
}
CString Length(double value) { return Trimmed(kWindowLengthDecimals, value); }


}  // namespace

// The floor parser starts from this state too, so a field its text does not have reads as 0.
void CWindowGroupFloor::Clear() {
  m_nFloor = 0;
  m_dFloorHeight = 0;
  m_dSillHeight = 0;
  m_dWindowWidth = 0;
  for (AcGePoint3d& p : m_pt) p.set(0, 0, 0);
  m_dWindowHeight = 0;
}

// A new group has floor count 0, below the record's minimum of 1, so it cannot be written until a
// count is set.
CWindowGroup::CWindowGroup()
    : m_nNumber(0),
      m_nFloorCount(0),
      m_dHeightDiff(0),
      m_dFloorHeight(0),
      m_dSillHeight(0),
      m_dWindowWidth(0),
      m_dAngle(0),
      m_bModified(false),
      m_dWindowHeight(0),
      m_ptInsert(0, 0, 0),
      m_pt2(0, 0, 0),
      m_pt3(0, 0, 0) {}

CWindowGroup::CWindowGroup(const CWindowGroup& other) : m_bModified(false) { CopyValues(other); }

CWindowGroup& CWindowGroup::operator=(const CWindowGroup& other) {
  // CopyValues empties the target's overrides before it reads the source's, so assigning a group
  // to itself would lose them.
  if (this != &other) CopyValues(other);
  return *this;
}

// A member added to the class must be added here as well, or copies lose it. m_bModified is left
// out because the copy constructor and the assignment treat it differently.
void CWindowGroup::CopyValues(const CWindowGroup& other) {
  m_strAppName = other.m_strAppName;
  m_idBlock = other.m_idBlock;
  m_nNumber = other.m_nNumber;
  m_nFloorCount = other.m_nFloorCount;
  m_dHeightDiff = other.m_dHeightDiff;
  m_dFloorHeight = other.m_dFloorHeight;
  m_dSillHeight = other.m_dSillHeight;
  m_dWindowWidth = other.m_dWindowWidth;
  m_dAngle = other.m_dAngle;
  m_dWindowHeight = other.m_dWindowHeight;
  m_ptInsert = other.m_ptInsert;
  m_pt2 = other.m_pt2;
  m_pt3 = other.m_pt3;
  m_floors.RemoveAll();
  for (INT_PTR i = 0; i < other.m_floors.GetSize(); ++i) {
    // The array's Add takes a non-const reference, which an element of a const group cannot give,
    // hence the local copy.
    CWindowGroupFloor floor = other.m_floors[i];
    m_floors.Add(floor);
  }
}

// With two overrides for one floor the earlier one wins; out is left untouched when nothing
// matches.
bool CWindowGroup::FindFloor(int floor, CWindowGroupFloor& out) const {
  for (INT_PTR i = 0; i < m_floors.GetSize(); ++i) {
    if (m_floors[i].m_nFloor == floor) {
      out = m_floors[i];
      return true;
    }
  }
  return false;
}

// Adds the heights of the floors below to the indoor/outdoor difference; the floor's own height
// does not count. With difference 0.45, standard height 3 and floor 1 overridden to 4.2, floor 3
// lies at 0.45 + 4.2 + 3 = 7.65.
double CWindowGroup::GetFloorLevel(int floor) const {
  int n = floor < m_nFloorCount ? floor : m_nFloorCount;
  double level = m_dHeightDiff;
  CWindowGroupFloor over;
  for (int i = 1; i <= n - 1; ++i)
    level += FindFloor(i, over) ? over.m_dFloorHeight : m_dFloorHeight;
  return level;
}

double CWindowGroup::GetSillLevel(int floor) const {
  // The floor is clamped here too, so that the sill comes from the same floor as the level. A
  // floor above the top one gets the top floor's override.
  int n = floor < m_nFloorCount ? floor : m_nFloorCount;
  CWindowGroupFloor over;
  double sill = FindFloor(n, over) ? over.m_dSillHeight : m_dSillHeight;
  return GetFloorLevel(n) + sill;
}

double CWindowGroup::GetMaxWindowWidth() const {
  double width = m_dWindowWidth;
  // Overrides count whatever their floor number, even one above the floor count.
  for (INT_PTR i = 0; i < m_floors.GetSize(); ++i)
    if (m_floors[i].m_dWindowWidth > width) width = m_floors[i].m_dWindowWidth;
  return width;
}

bool CWindowGroup::IsSameParams(const CWindowGroup& other) const {
  // The override counts are compared before the loop, which indexes both arrays with one counter.
  // The same overrides in another order are not equal.
  if (m_nFloorCount != other.m_nFloorCount || m_dHeightDiff != other.m_dHeightDiff ||
      m_dFloorHeight != other.m_dFloorHeight || m_dSillHeight != other.m_dSillHeight ||
      m_dWindowWidth != other.m_dWindowWidth || m_dWindowHeight != other.m_dWindowHeight ||
      m_floors.GetSize() != other.m_floors.GetSize())
    return false;
  for (INT_PTR i = 0; i < m_floors.GetSize(); ++i) {
    const CWindowGroupFloor& a = m_floors[i];
    const CWindowGroupFloor& b = other.m_floors[i];
    if (a.m_nFloor != b.m_nFloor || a.m_dFloorHeight != b.m_dFloorHeight ||
        a.m_dSillHeight != b.m_dSillHeight || a.m_dWindowWidth != b.m_dWindowWidth ||
        a.m_dWindowHeight != b.m_dWindowHeight)
      return false;
  }
  return true;
}

namespace {


// "Unparsable numbers read as 0": the leading number of the text, as atoi
// and atof take it; false for a number out of the type (or not finite).
bool LeadingInt(const CString& s, int& out) {
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would refuse
  // a good number.
  errno = 0;
  const long v = strtol((LPCTSTR)s, nullptr, 10);
  // Where long is as wide as int, an overflow shows as ERANGE; where it is wider, the comparison
  // with the int limits catches it. Text such as "12ab" gives 12 and an empty text gives 0.
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  out = (int)v;
  return true;
}
bool LeadingReal(const CString& s, double& out) {
  out = strtod((LPCTSTR)s, nullptr);
  // Refuses overflow such as 1e400, which strtod returns as infinity, as well as the texts "inf"
  // and "nan", which it accepts.
  return std::isfinite(out);
}
// Both limits are included. out may already hold the refused value when the result is false, so
// callers must not use it then.
bool IntIn(const CString& s, int& out, int lo, int hi) { return LeadingInt(s, out) && out >= lo && out <= hi; }
bool RealIn(const CString& s, double& out, double lo, double hi) {
  return LeadingReal(s, out) && out >= lo && out <= hi;
}

// The header's fields; false when a value is out of its limits.
bool ParseWindowGroupHeader(const CStringArray& fields, CWindowGroup& g) {
  if (fields.GetSize() < 7) return false;
  // Example: "7|2|3|0.45|0.9|1.2|4.712388980|1.5|8.0" is number 7 with 2 floors, floor height 3,
  // difference 0.45, sill 0.9, width 1.2, facing 1.5 pi and window height 1.5. The chain stops at
  // the first bad field, so on false the group is partly filled.
  bool sound = IntIn(fields[0], g.m_nNumber, 0, kMaxWindowNumber) &&
               IntIn(fields[1], g.m_nFloorCount, 1, kMaxWindowFloors) &&
               RealIn(fields[2], g.m_dFloorHeight, 0, kMaxWindowLength) &&
               RealIn(fields[3], g.m_dHeightDiff, -kMaxWindowLength, kMaxWindowLength) &&
               RealIn(fields[4], g.m_dSillHeight, -kMaxWindowLength, kMaxWindowLength) &&
               RealIn(fields[5], g.m_dWindowWidth, 0, kMaxWindowLength) &&
               RealIn(fields[6], g.m_dAngle, -kMaxWindowAngle, kMaxWindowAngle);
  // A header of 7 fields leaves the window height as it was in g; the reader then puts in its own
  // default.
  if (sound && fields.GetSize() >= 8) sound = RealIn(fields[7], g.m_dWindowHeight, 0, kMaxWindowLength);
  return sound;
}

// The override of one stored text; false when a value is out of its limits.
bool ParseWindowGroupFloor(const CString& text, CWindowGroupFloor& floor) {
  CStringArray parts;
  Str2StrArr(text, parts, '|');
  floor.Clear();
  // A text of fewer than four parts is not refused: it gives a cleared override with floor number
  // 0.
  if (parts.GetSize() >= 4 &&
      !(IntIn(parts[0], floor.m_nFloor, 0, kMaxWindowFloorNumber) &&
        RealIn(parts[1], floor.m_dFloorHeight, 0, kMaxWindowLength) &&
        RealIn(parts[2], floor.m_dSillHeight, -kMaxWindowLength, kMaxWindowLength) &&
        RealIn(parts[3], floor.m_dWindowWidth, 0, kMaxWindowLength)))
    return false;
  return parts.GetSize() < 5 || RealIn(parts[4], floor.m_dWindowHeight, 0, kMaxWindowLength);
}

}  // namespace

CString FormatWindowGroupHeader(const CWindowGroup& g) {
  CString angle;
  // The angle keeps its nine decimals untrimmed, the form in which SameWindowGroupValues compares
  // facings.
  angle.Format("%.9f", g.m_dAngle);
  CString text;
  text.Format("%d|%d|", g.m_nNumber, g.m_nFloorCount);
  text += Length(g.m_dFloorHeight) + "|" + Length(g.m_dHeightDiff) + "|" + Length(g.m_dSillHeight) + "|" +
          Length(g.m_dWindowWidth) + "|" + angle + "|" + Trimmed(kWindowHeightDecimals, g.m_dWindowHeight) + "|" +
          kVersion;
  return text;
}

CString FormatWindowGroupFloor(const CWindowGroupFloor& f) {
  CString text;
  text.Format("%d|", f.m_nFloor);
  text += Length(f.m_dFloorHeight) + "|" + Length(f.m_dSillHeight) + "|" + Length(f.m_dWindowWidth) + "|" +
          Trimmed(kWindowHeightDecimals, f.m_dWindowHeight);
  return text;
}

// A window facing down the plan, 1.5 pi, needs a rotation of 2 pi, that is 0: the unturned block
// stands for that facing.
double WindowBlockRotation(double facing) { return NormalizeAngle(facing + kHalfPi); }

namespace {

// The record's bytes: the header text, then one line per override.
std::string FormatWindowGroupRecord(const CWindowGroup& g) {
  std::string bytes = (const char*)FormatWindowGroupHeader(g);
  for (INT_PTR i = 0; i < g.m_floors.GetSize(); ++i) {
    bytes += '\n';
    bytes += (const char*)FormatWindowGroupFloor(g.m_floors[i]);
  }
  return bytes;
}

bool ParseWindowGroupRecord(const std::string& bytes, CWindowGroup& g, CString& why) {
  // The lines go on as C strings, which end at the first null character; the rest of such a line
  // would be dropped unnoticed.
  if (bytes.find('\0') != std::string::npos) {
    why = "文字中有空字符";
    return false;
  }
  std::vector<std::string> lines;
  size_t from = 0;
  // The last line has no newline after it, and even empty bytes give one line. So lines[0] exists
  // and the subtraction below cannot wrap round.
  for (;;) {
    const size_t end = bytes.find('\n', from);
    lines.push_back(bytes.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  if (lines.size() - 1 > size_t(kMaxWindowRecordFloors)) {
    why.Format("楼层数据超过 %d 条", kMaxWindowRecordFloors);
    return false;
  }
  CStringArray fields;
  Str2StrArr(lines[0].c_str(), fields, '|');
  // From here on g changes even if the parse fails, so callers here pass a scratch group.
  g.m_floors.RemoveAll();
  if (!ParseWindowGroupHeader(fields, g)) {
    why = "窗户组数据超出范围";
    return false;
  }
  for (size_t i = 1; i < lines.size(); ++i) {
    CWindowGroupFloor floor;
    if (!ParseWindowGroupFloor(lines[i].c_str(), floor)) {
      why.Format("第%d层数据超出范围", int(i));
      return false;
    }
    g.m_floors.Add(floor);
  }
  return true;
}

// The same record once formatted: the texts hold lengths to the millimetre
// and angles to 1e-9.
bool SameWindowGroupRecord(const CWindowGroup& a, const CWindowGroup& b) {
  return FormatWindowGroupRecord(a) == FormatWindowGroupRecord(b);
}

// The same values: numbers and lengths equal (a length the record rounds
// does not read back), the facing the same to the record's 1e-9.
bool SameWindowGroupValues(const CWindowGroup& a, const CWindowGroup& b) {
  // Comparing the angles as doubles would refuse nearly any facing: 1.5 pi comes back as
  // 4.712388980, cut to nine decimals.
  CString facingA, facingB;
  facingA.Format("%.9f", a.m_dAngle);
  facingB.Format("%.9f", b.m_dAngle);
  return a.m_nNumber == b.m_nNumber && facingA == facingB && a.IsSameParams(b);
}

}  // namespace

// The name also opens the reason texts of a refused write. The extern declaration in the header is
// what makes this constant visible to other sources, as const alone would keep it local.
const KdCodec<CWindowGroup> kWindowGroupCodec = {"KD_TAMBERWIN", ParseWindowGroupRecord, FormatWindowGroupRecord,
                                                 SameWindowGroupRecord};

// Parsing applies the limits as well, so this catches both rounding (width 1.2346 comes back as
// 1.235) and values out of range (width 10002).
bool WindowGroupReadsBack(const CWindowGroup& group) {
  CWindowGroup back;
  CString why;
  return ParseWindowGroupRecord(FormatWindowGroupRecord(group), back, why) &&
         SameWindowGroupValues(group, back);
}

bool IsWindowLengthValue(double v) { return std::isfinite(v) && v >= 0 && v <= kMaxWindowLength; }

double WindowRecordValue(double v, int decimals) {
  double back = 0;
  // NAN equals nothing, not even itself, so WindowRecordKeeps is false for a value that has no
  // finite text.
  return LeadingReal(Trimmed(decimals, v), back) ? back : NAN;
}

// The comparison is exact. 0.45 is kept, but a computed 5.4 - 3 differs from 2.4 in its last bits
// and is not; pass such a value through WindowRecordValue first.
bool WindowRecordKeeps(double v, int decimals) { return WindowRecordValue(v, decimals) == v; }

bool WriteWindowGroupXdata(const CWindowGroup& group, CString* why) {
  // Checked before anything is formatted, as the record and the rotation both go to this block.
  if (group.m_idBlock.isNull() || !group.m_idBlock.isValid() || group.m_idBlock.isErased()) {
    if (why) *why = "窗户块不存在";
    return false;
  }
  // The values read back, not only the texts: a length the record would
  // round is refused, never stored rounded.
  if (!WindowGroupReadsBack(group)) {
    if (why) why->Format("%s: 长度的小数位数多于记录所存(三位,窗高九位)", kWindowGroupCodec.name);
    return false;
  }
  // Holds the reason found inside the write step, which replaces the general one below if the
  // write fails.
  CString commitWhy;
  const bool written = KdWriteChecked<CWindowGroup>(
      kWindowGroupCodec, group,
      [&](const std::string& bytes, const KdRecordPass& pass) {
        // One write of the whole application: the header, then the overrides.
        KeyedTexts texts;
        size_t from = 0;
        for (int key = kHeaderKey;; ++key) {
          const size_t end = bytes.find('\n', from);
          texts.emplace_back(key, bytes.substr(from, end == std::string::npos ? std::string::npos : end - from));
          if (end == std::string::npos) break;
          from = end + 1;
        }
        // A group built in memory may have no application name yet.
        const CString app = group.m_strAppName.IsEmpty() ? KD_TAMBERWIN : group.m_strAppName;
        if (!KdCommitXdataItems(pass, group.m_idBlock, app, texts, {}, &commitWhy)) return false;
        // The block turned to the facing the record was written with.
        double rotation = 0;  // none stored: not turned
        GetEntData(group.m_idBlock, 50, rotation);
        // The remainder lies within -pi..pi, so whole turns do not count. Rotation 0 with facing
        // 1.5 pi gives -2 pi, which becomes 0, and the block is left alone.
        const double off = std::remainder(rotation - kHalfPi - group.m_dAngle, 2 * 3.14159265358979323846);
        // A block already at the right angle is not modified; the tolerance matches the nine
        // decimals of the stored angle.
        if (std::fabs(off) > 1e-9 && !SetEntData(group.m_idBlock, 50, WindowBlockRotation(group.m_dAngle))) {
          commitWhy = "窗户块无法旋转";
          return false;
        }
        return true;
      },
      why);
  if (!written && why && !commitWhy.IsEmpty()) why->Format("%s: %s", kWindowGroupCodec.name, (const char*)commitWhy);
  return written;
}

bool WriteWindowGroupXdata(const CWindowGroup& group) { return WriteWindowGroupXdata(group, nullptr); }

namespace {

// The header and override texts of the block under the application, read at
// once. False when the block has no header.
bool ReadWindowGroupTexts(const AcDbObjectId& block, const char* app, CString& header,
                          CStringArray& floors) {
  floors.RemoveAll();
  if (block.isNull()) return false;
  AcDbObject* obj = nullptr;
  if (acdbOpenObject(obj, block, AcDb::kForRead) != Acad::eOk || obj == nullptr) return false;
  ArxDbgAppXdata xd(app);
  const bool read = xd.getXdata(obj) == Acad::eOk && xd.getString(kHeaderKey, header);
  // Closed before the result is looked at, so that neither outcome leaves the object open.
  obj->close();
  if (!read) return false;
  // Overrides are read until the first missing key; the upper end agrees with
  // kMaxWindowRecordFloors.
  for (int key = kHeaderKey + 1; key <= 32767; ++key) {
    CString item;
    if (!xd.getString(key, item)) break;
    floors.Add(item);
  }
  return true;
}

void PrintDamagedGroup(const AcDbObjectId& block) {
  // The question mark is the text shown if no handle is filled in.
  char handle[32] = "?";
  block.handle().getIntoAsciiBuffer(handle, sizeof handle);
  TellNote("\n窗户<%s>的窗户组数据有误，已跳过！", handle);
}

}  // namespace

bool ReadWindowGroupXdata(AcDbObjectId block, CWindowGroup& group) {
  group.m_floors.RemoveAll();
  group.m_strAppName = KD_TAMBERWIN;
  // Points into the group's own string, so the name must not change until the texts are read.
  const char* app = group.m_strAppName;

  CString text;
  CStringArray floorTexts;
  if (!ReadWindowGroupTexts(block, app, text, floorTexts)) return false;
  CStringArray fields;
  Str2StrArr(text, fields, '|');
  // Too few fields counts as no group and is passed over silently; the damage note is for a full
  // header with bad values.
  if (fields.GetSize() < 7) return false;

  // Everything is read and checked before anything is taken.
  CWindowGroup g(group);
  g.m_idBlock = block;
  std::string bytes = (const char*)text;
  // The texts are joined with newlines for the codec, so a newline inside one would be split into
  // an extra override.
  bool sound = text.Find('\n') < 0;
  for (INT_PTR i = 0; i < floorTexts.GetSize(); ++i) {
    sound = sound && floorTexts[i].Find('\n') < 0;
    bytes += '\n';
    bytes += (const char*)floorTexts[i];
  }
  CString why;
  sound = sound && kWindowGroupCodec.parse(bytes, g, why);
  if (!sound) {
    PrintDamagedGroup(block);
    return false;
  }
  // The facing is the record's, whatever the block's rotation. An older
  // record (without window height or version) is taken as it is, records
  // without a window height with 1.8 m windows; it is written in this
  // version, and the block turned, only when a command writes the group.
  if (fields.GetSize() < 8) g.m_dWindowHeight = 1.8;
  // The insertion point is not part of the record; taking it from the block makes the group follow
  // a block that was moved.
  GetEntData(block, 10, g.m_ptInsert);
  group = g;  // the target keeps its own modified mark
  return true;
}

void ReadWindowGroups(const AcDbObjectIdArray& blocks, CArray<CWindowGroup, const CWindowGroup&>& out) {
  out.RemoveAll();
  for (int i = 0; i < blocks.length(); ++i) {
    // A fresh group for each block, so nothing carries over from the one before.
    CWindowGroup group;
    if (ReadWindowGroupXdata(blocks[i], group)) out.Add(group);
  }
}

bool ReadWindowGroupNumber(const AcDbObjectId& block, int& number) {
  CWindowGroup group;
  bool ok = ReadWindowGroupXdata(block, group);
  // After a failed read this is 0, because the reader fills in the number only on success.
  number = group.m_nNumber;
  return ok;
}

int GetMaxWindowNumber() { return NextFreeWindowNumber(ReadWindowGroupNumber); }

bool FindWindowBlockByNumber(int number) {
  // The call with two arguments goes to the overload that takes a reader, so this function does
  // not call itself.
  return FindWindowBlockByNumber(number, ReadWindowGroupNumber);
}
