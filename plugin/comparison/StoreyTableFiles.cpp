/*
 * Keeps a window's storey rows, the texts of its four edits and its committed fields in step, and
 * stores the fields in a settings file. The handlers first refuse bad texts, then change rows by
 * comparing the edits with the fields, which still hold the old values, and commit the edits last.
 * Loading runs the other way: a validated file replaces the fields, the fields fill the edits, and
 * a recheck builds the rows from them. Reading, writing and the round-trip test share one codec.
 */
#include "StoreyTableFiles.h"

#include "Refusal.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <afxwin.h>

#include "ComparePoints.h"
#include "DrawingRoutines.h"
#include "FileBeside.h"
#include "SettingsFiles.h"
#include "StoreySettingsCodec.h"
#include "UnitsAndPaths.h"
#include "radove60.h"

namespace {

}  // namespace

CString FormatStoreyNumber(double value) {
  // The shortest of 15 and 17 digits that reads back as the same value.
  char buf[64];
  snprintf(buf, sizeof buf, "%.*g", DBL_DIG, value);
  // 3.0000000000000004 prints as "3" with 15 digits, which reads back as another value, so it gets
  // 17. The handlers compare edits with fields exactly; a text that lost digits would look like a
  // change and rebuild the table. 0.1 passes with 15 and is not shown as 0.10000000000000001.
  if (std::strtod(buf, nullptr) != value) snprintf(buf, sizeof buf, "%.17g", value);
  return CString(buf);
}

namespace {

// atof answers 0 for a text without a number, so 0 here does not prove that a zero was typed;
// check with NumberText first.
double Value(const CString& text) { return atof(text); }

// Uniform rebuild from the committed count and the current edit values.
void UniformRebuild(CStoreyTableState& st) {
  // The sill goes before the indoor/outdoor difference, unlike the order of the edits. Both are
  // doubles, so the compiler would accept them swapped and the rows would carry the wrong sill
  // height.
  BuildUniformStoreyTable(st.m_fields.m_nStoreyCount, Value(st.m_edits.m_strStoreyHeight),
                          Value(st.m_edits.m_strSill), Value(st.m_edits.m_strIndoorOutdoor),
                          st.m_rows);
}

// The four storey edits with their limits, the box of a value outside them
// and the committed field they show again when refused.
struct StoreyEdit {
  int id;
  CString CStoreyEditTexts::*text;
  bool (*good)(double);
  const char* outside;
  const char* digits;  // a length with more decimals than a point's record keeps
};
// The order matters twice: CheckStoreyEdits reports the first bad edit in it, and CommitGoodEdits
// picks entries by index 0 to 3.
const StoreyEdit kStoreyEdits[] = {
    {IDC_STOREY_COUNT, &CStoreyEditTexts::m_strCount, IsStoreyCountValue, "层数应在0到200之间,请重新输入", nullptr},
    {IDC_STOREY_HEIGHT, &CStoreyEditTexts::m_strStoreyHeight, IsStoreyHeightValue,
     "层高应在0.001到10000之间,请重新输入", "层高最多三位小数!"},
    {IDC_INDOOR_OUTDOOR, &CStoreyEditTexts::m_strIndoorOutdoor, IsStoreyOffsetValue,
     "室内外高差应在0到10000之间,请重新输入", "室内外高差最多三位小数!"},
    {IDC_STOREY_SILL, &CStoreyEditTexts::m_strSill, IsStoreyOffsetValue, "窗台高应在0到10000之间,请重新输入",
     "窗台高最多三位小数!"},
};

// The committed field of an edit, as the edit shows it.
CString CommittedText(const CStoreyTableState& st, int id) {
  // A scratch state formats the fields through ShowFields, so a restored edit has the same text as
  // a freshly shown one and the typed texts in st stay untouched.
  CStoreyTableState shown;
  shown.m_fields = st.m_fields;
  shown.ShowFields();
  for (const StoreyEdit& e : kStoreyEdits)
    if (e.id == id) return shown.m_edits.*e.text;
  return CString();
}

// An edit's text is a number, read as every typed number is; the storey
// count a whole one.
bool NumberText(const StoreyEdit& e, const CString& text) {
  double v = 0;
  if (!ParseRealText(text, v)) return false;
  // For the count "7.0" passes and "5.5" does not; the lengths may have a fraction.
  return e.id != IDC_STOREY_COUNT || v == std::floor(v);
}

// An edit's text that a window may commit: a number within its limits.
bool GoodEditText(const StoreyEdit& e, const CString& text) { return NumberText(e, text) && e.good(Value(text)); }

// The edits committed to the fields, each only when its text is good.
void CommitGoodEdits(CStoreyTableState& st) {
  CStoreySettings& f = st.m_fields;
  const CStoreyEditTexts& t = st.m_edits;
  // The cast loses nothing: GoodEditText has already established a whole number within the count's
  // limits.
  if (GoodEditText(kStoreyEdits[0], t.m_strCount)) f.m_nStoreyCount = (int)Value(t.m_strCount);
  if (GoodEditText(kStoreyEdits[1], t.m_strStoreyHeight)) f.m_dStoreyHeight = Value(t.m_strStoreyHeight);
  if (GoodEditText(kStoreyEdits[2], t.m_strIndoorOutdoor)) f.m_dIndoorOutdoorDiff = Value(t.m_strIndoorOutdoor);
  if (GoodEditText(kStoreyEdits[3], t.m_strSill)) f.m_dSillHeight = Value(t.m_strSill);
}

}  // namespace

bool IsValidStoreySettings(const CStoreySettings& f) {
  // Loading and saving both apply this test, so a file written here passes it again when read.
  return IsSpacingValue(f.m_dSpacing) && IsControlHoursValue(f.m_nControlHours) &&
         IsStoreyCountValue(f.m_nStoreyCount) && IsStoreyHeightValue(f.m_dStoreyHeight) &&
         IsStoreyOffsetValue(f.m_dIndoorOutdoorDiff) && IsStoreyOffsetValue(f.m_dSillHeight);
}

void CStoreyTableState::ShowFields() {
  CString count;
  count.Format("%d", m_fields.m_nStoreyCount);
  // Whatever was typed is overwritten. Afterwards each edit reads back as exactly its field, so a
  // recheck sees no difference between them.
  m_edits.m_strCount = count;
  m_edits.m_strStoreyHeight = FormatStoreyNumber(m_fields.m_dStoreyHeight);
  m_edits.m_strIndoorOutdoor = FormatStoreyNumber(m_fields.m_dIndoorOutdoorDiff);
  m_edits.m_strSill = FormatStoreyNumber(m_fields.m_dSillHeight);
}

void BuildUniformStoreyTable(int n, double h, double s, double d, CStoreyRowArray& rows) {
  rows.RemoveAll();
  for (int i = 1; i <= n; ++i) {
    CStoreyRow row;
    row.m_nFloor = i;
    row.m_dFloorHeight = h;
    row.m_dSillHeight = s;
    // With h = 3, d = 0.45 and s = 0.9, storey 1 gets 1.35 and storey 3 gets 2 * 3 + 1.35 = 7.35.
    row.m_dAbsHeight = (i - 1) * h + d + s;
    rows.Add(row);
  }
}

int CheckStoreyEdits(CStoreyTableState& st) {
  for (const StoreyEdit& e : kStoreyEdits) {
    CString& text = st.m_edits.*e.text;
    // The order of the tests counts: Value is meaningful only once NumberText has passed, and the
    // decimals are looked at only for a value within its limits. The count has no digits text, so
    // it skips that last test.
    const char* box = !NumberText(e, text)                                            ? "参数无效,请重新输入"
                      : !e.good(Value(text))                                           ? e.outside
                      : st.m_bRecorded && e.digits && !CmpPtRecordKeeps(Value(text)) ? e.digits
                                                                                       : nullptr;
    if (box == nullptr) continue;
    // text refers into st.m_edits, so this puts the committed value back into the edit itself; the
    // other edits keep what was typed.
    text = CommittedText(st, e.id);
    TellRefusal(box, {});
    return e.id;
  }
  return 0;
}

int RecheckStoreys(CStoreyTableState& st) {
  if (const int refused = CheckStoreyEdits(st)) return refused;
  if (st.m_bRowsPending == 1) {
    // Cleared only after the check has passed, so a refused edit leaves the rebuild pending.
    st.m_bRowsPending = 0;
    UniformRebuild(st);
  } else if (Value(st.m_edits.m_strStoreyHeight) != st.m_fields.m_dStoreyHeight) {
    UniformRebuild(st);
  }
  // Must come last: once committed, the height edit equals its field and the comparison above
  // could no longer notice a change.
  CommitGoodEdits(st);
  return 0;
}

int OnKillFocusStoreyCount(CStoreyTableState& st) {
  if (const int refused = CheckStoreyEdits(st)) return refused;
  const int n = (int)Value(st.m_edits.m_strCount);
  const int old = st.m_fields.m_nStoreyCount;
  if (n < old) {
    // The table can be shorter than the committed count, as it is before the first recheck, so the
    // loop also stops at an empty table.
    for (int i = 0; i < old - n && st.m_rows.GetSize() > 0; ++i) st.m_rows.RemoveAt(st.m_rows.GetSize() - 1);
  } else if (n > old) {
    const double h = Value(st.m_edits.m_strStoreyHeight);
    const double s = Value(st.m_edits.m_strSill);
    double below = 0;
    // Sums the floor heights the rows hold, not old * h, because single rows may have been given
    // their own. Seven rows of 3 give 21, so storey 8 lies at 21 + 0.45 + 0.9 = 22.35.
    for (INT_PTR i = 0; i < st.m_rows.GetSize(); ++i) below += st.m_rows[i].m_dFloorHeight;
    for (int k = old + 1; k <= n; ++k) {
      CStoreyRow row;
      row.m_nFloor = k;
      row.m_dFloorHeight = h;
      row.m_dSillHeight = s;
      row.m_dAbsHeight = below + st.m_fields.m_dIndoorOutdoorDiff + s;
      st.m_rows.Add(row);
      below += h;
    }
  }
  // The new count reaches the field only in here, which is why the comparison with the old one is
  // done before.
  return RecheckStoreys(st);
}

int OnKillFocusSill(CStoreyTableState& st) {
  if (const int refused = CheckStoreyEdits(st)) return refused;
  // RecheckStoreys compares only the storey height and then commits all good edits, so a changed
  // sill has to be noticed before that call. An unchanged sill keeps rows edited one by one.
  if (Value(st.m_edits.m_strSill) != st.m_fields.m_dSillHeight) UniformRebuild(st);
  return RecheckStoreys(st);
}

int OnKillFocusIndoorOutdoor(CStoreyTableState& st) {
  if (const int refused = CheckStoreyEdits(st)) return refused;
  // Compared before the recheck commits it, as with the sill.
  if (Value(st.m_edits.m_strIndoorOutdoor) != st.m_fields.m_dIndoorOutdoorDiff) UniformRebuild(st);
  return RecheckStoreys(st);
}

// An unknown id is answered like a bad text: false, with value left as it was.
bool StoreyEditValue(int id, const CString& text, double& value) {
  for (const StoreyEdit& e : kStoreyEdits)
    if (e.id == id && GoodEditText(e, text)) {
      value = Value(text);
      return true;
    }
  return false;
}

void StoreyElevations(const CStoreyRowArray& rows, int storeyCount, CArray<double, double>& heights) {
  heights.RemoveAll();
  for (INT_PTR i = 0; i < storeyCount && i < rows.GetSize(); ++i) heights.Add(rows[i].m_dAbsHeight);
}

CString StoreySettingsPath(const CString& fileName) {
  CString folder = GetInstallPath();
  // An empty path is a defined answer: saving to it returns false and loading from it leaves the
  // fields alone. The bare file name would instead point into the current directory.
  if (folder.IsEmpty()) return CString();
  ConfirmBackslash(folder);
  return folder + fileName;
}

namespace {

// smlp.dat and mptcmp.dat as a value: the fields and the row texts an older
// writer left (storey height, sill elevation; none or one per storey).
struct StoreyFile {
  CStoreySettings fields;
  std::vector<std::pair<CString, CString>> rows;
};

bool ParseStoreyFile(const std::string& bytes, StoreyFile& out, CString& why) {
  // Filled aside and copied to out only at the end, so a file refused halfway leaves nothing
  // behind in out.
  StoreyFile v;
  bool fits = false, extra = false;
  if (!KdArchiveLoad(bytes, [&](CArchive& ar) {
        CStoreySettings& f = v.fields;
        int rowTexts = 0;
        ar >> f.m_dSpacing >> f.m_nControlHours >> f.m_nStoreyCount >> f.m_dStoreyHeight >> f.m_dIndoorOutdoorDiff >>
            f.m_dSillHeight >> rowTexts;
        // Values no window could hold, or row texts of another count: not our file.
        fits = IsValidStoreySettings(f) && (rowTexts == 0 || rowTexts == f.m_nStoreyCount);
        // Leaving before the loop means a damaged count never drives it: past this point rowTexts
        // is 0 or a storey count within its limits.
        if (!fits) return;
        for (int i = 0; i < rowTexts; ++i) {
          CString storeyHeight, sillElevation;
          ar >> storeyHeight >> sillElevation;
          v.rows.push_back({storeyHeight, sillElevation});
        }
        BYTE byte = 0;
        extra = ar.Read(&byte, 1) != 0;  // bytes past the layout
      }) ||
      !fits || extra) {
    why = "文件格式错误";
    return false;
  }
  out = v;
  return true;
}

std::string FormatStoreyFile(const StoreyFile& v) {
  return KdArchiveBytes([&](CArchive& ar) {
    const CStoreySettings& f = v.fields;
    // The order and widths must match the reads in ParseStoreyFile. size() is cast because the
    // layout has a 32-bit count there.
    ar << f.m_dSpacing << f.m_nControlHours << f.m_nStoreyCount << f.m_dStoreyHeight << f.m_dIndoorOutdoorDiff
       << f.m_dSillHeight << int(v.rows.size());
    for (const auto& row : v.rows) ar << row.first << row.second;
  });
}

bool SameStoreyFile(const StoreyFile& a, const StoreyFile& b) {
  const CStoreySettings &x = a.fields, &y = b.fields;
  // Exact comparison is intended, as the archive stores doubles bit for bit.
  return x.m_dSpacing == y.m_dSpacing && x.m_nControlHours == y.m_nControlHours &&
         x.m_nStoreyCount == y.m_nStoreyCount && x.m_dStoreyHeight == y.m_dStoreyHeight &&
         x.m_dIndoorOutdoorDiff == y.m_dIndoorOutdoorDiff && x.m_dSillHeight == y.m_dSillHeight && a.rows == b.rows;
}

// smlp.dat, mptcmp.dat: the six fields (each within StoreyLimits.h), the
// count of row texts (0 or the storey count), those texts, nothing after.
const KdCodec<StoreyFile> kStoreyCodec = {"smlp.dat/mptcmp.dat", ParseStoreyFile, FormatStoreyFile, SameStoreyFile};

}  // namespace

bool SaveStoreySettings(const CString& path, const CStoreySettings& fields) {
  // Refusing before the write leaves an earlier file as it was.
  if (path.IsEmpty() || !IsValidStoreySettings(fields)) return false;
  StoreyFile v;
  v.fields = fields;
  // v.rows is empty here, so the count of row texts is written as 0.
  return KdWriteSettingsFile(kStoreyCodec, v, path);
}

bool SaveStoreySettings(const CString& path, CStoreyTableState& st) {
  // The commit stays in st even when the save then fails.
  CommitGoodEdits(st);
  return SaveStoreySettings(path, st.m_fields);
}

StoreySettingsLoad LoadStoreySettings(const CString& path, CStoreySettings& fields) {
  if (path.IsEmpty()) return kStoreySettingsDefaults;
  StoreyFile v;
  switch (KdReadSettingsFile(kStoreyCodec, path, v)) {
    case KdFileRead::Missing:
      // The fields are not touched, so whatever the caller set before the call stays.
      return kStoreySettingsDefaults;
    case KdFileRead::Damaged:
      ReportSettingsDefaults(path);
      // Resets every field, including any the caller had changed.
      fields = CStoreySettings();
      return kStoreySettingsDefaults;
    case KdFileRead::Read:
      break;
  }
  fields = v.fields;
  // Only the presence of row texts is passed on; the texts themselves are dropped with v.
  return v.rows.empty() ? kStoreySettingsRead : kStoreySettingsRowTexts;
}

void AddStoreySettingsCodecs(std::vector<KdCodecEntry>& out) {
  // What the comparison windows' edits take (StoreyLimits.h); the row texts an
  // older writer left are read and written back as they were.
  out.push_back(KdMakeCodecEntry<StoreyFile>(kStoreyCodec, [](std::mt19937_64& random) {
    std::uniform_real_distribution<double> unit(0, 1);
    StoreyFile v;
    CStoreySettings& f = v.fields;
    // Samples stay within the limits because ParseStoreyFile refuses anything else, which would
    // break the round trip.
    f.m_dSpacing = kMinSpacing + unit(random) * (kMaxStoreyLength - kMinSpacing);
    f.m_nControlHours = std::uniform_int_distribution<int>(0, kMaxControlHours)(random);
    f.m_nStoreyCount = std::uniform_int_distribution<int>(0, kMaxStoreyCount)(random);
    f.m_dStoreyHeight = kMinStoreyHeight + unit(random) * (kMaxStoreyLength - kMinStoreyHeight);
    f.m_dIndoorOutdoorDiff = unit(random) * kMaxStoreyLength;
    f.m_dSillHeight = unit(random) * kMaxStoreyLength;
    // About one sample in five with storeys carries row texts, one pair per storey, since only 0
    // or the storey count is accepted.
    if (f.m_nStoreyCount > 0 && unit(random) < 0.2)
      for (int i = 0; i < f.m_nStoreyCount; ++i) v.rows.push_back({"3", "0.9"});
    return v;
  }));
}

StoreySettingsLoad LoadStoreySettings(const CString& path, CStoreyTableState& st) {
  StoreySettingsLoad result = LoadStoreySettings(path, st.m_fields);
  // Has to precede the recheck, which reads the edits. With edit and field now equal, the recheck
  // builds the table only while m_bRowsPending is 1, as in a new state.
  st.ShowFields();
  if (result != kStoreySettingsRowTexts) RecheckStoreys(st);
  st.ShowFields();
  return result;
}
