#include "StoreyTableFiles.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <afxwin.h>

#include "DrawingRoutines.h"
#include "FileBeside.h"
#include "SettingsFiles.h"
#include "UnitsAndPaths.h"
#include "radove60.h"

namespace {

CString FormatNumber(double value) {
  char buf[64];
  snprintf(buf, sizeof buf, "%.*g", DBL_DIG, value);
  return CString(buf);
}

double Value(const CString& text) { return atof(text); }

// Uniform rebuild from the committed count and the current edit values.
void UniformRebuild(CStoreyTableState& st) {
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
};
const StoreyEdit kStoreyEdits[] = {
    {IDC_STOREY_COUNT, &CStoreyEditTexts::m_strCount, IsStoreyCountValue, "层数应在0到200之间,请重新输入"},
    {IDC_STOREY_HEIGHT, &CStoreyEditTexts::m_strStoreyHeight, IsStoreyHeightValue,
     "层高应在0.001到10000之间,请重新输入"},
    {IDC_INDOOR_OUTDOOR, &CStoreyEditTexts::m_strIndoorOutdoor, IsStoreyOffsetValue,
     "室内外高差应在0到10000之间,请重新输入"},
    {IDC_STOREY_SILL, &CStoreyEditTexts::m_strSill, IsStoreyOffsetValue, "窗台高应在0到10000之间,请重新输入"},
};

// The committed field of an edit, as the edit shows it.
CString CommittedText(const CStoreyTableState& st, int id) {
  CStoreyTableState shown;
  shown.m_fields = st.m_fields;
  shown.ShowFields();
  for (const StoreyEdit& e : kStoreyEdits)
    if (e.id == id) return shown.m_edits.*e.text;
  return CString();
}

// An edit's text that a window may commit: only digits, signs and points,
// and a value within its limits.
bool GoodEditText(const StoreyEdit& e, const CString& text) {
  return IsNumberChars(text) && e.good(Value(text));
}

// The edits committed to the fields, each only when its text is good.
void CommitGoodEdits(CStoreyTableState& st) {
  CStoreySettings& f = st.m_fields;
  const CStoreyEditTexts& t = st.m_edits;
  if (GoodEditText(kStoreyEdits[0], t.m_strCount)) f.m_nStoreyCount = (int)Value(t.m_strCount);
  if (GoodEditText(kStoreyEdits[1], t.m_strStoreyHeight)) f.m_dStoreyHeight = Value(t.m_strStoreyHeight);
  if (GoodEditText(kStoreyEdits[2], t.m_strIndoorOutdoor)) f.m_dIndoorOutdoorDiff = Value(t.m_strIndoorOutdoor);
  if (GoodEditText(kStoreyEdits[3], t.m_strSill)) f.m_dSillHeight = Value(t.m_strSill);
}

}  // namespace

bool IsValidStoreySettings(const CStoreySettings& f) {
  return IsSpacingValue(f.m_dSpacing) && IsControlHoursValue(f.m_nControlHours) &&
         IsStoreyCountValue(f.m_nStoreyCount) && IsStoreyHeightValue(f.m_dStoreyHeight) &&
         IsStoreyOffsetValue(f.m_dIndoorOutdoorDiff) && IsStoreyOffsetValue(f.m_dSillHeight);
}

void CStoreyTableState::ShowFields() {
  CString count;
  count.Format("%d", m_fields.m_nStoreyCount);
  m_edits.m_strCount = count;
  m_edits.m_strStoreyHeight = FormatNumber(m_fields.m_dStoreyHeight);
  m_edits.m_strIndoorOutdoor = FormatNumber(m_fields.m_dIndoorOutdoorDiff);
  m_edits.m_strSill = FormatNumber(m_fields.m_dSillHeight);
}

void BuildUniformStoreyTable(int n, double h, double s, double d, CStoreyRowArray& rows) {
  rows.RemoveAll();
  for (int i = 1; i <= n; ++i) {
    CStoreyRow row;
    row.m_nFloor = i;
    row.m_dFloorHeight = h;
    row.m_dSillHeight = s;
    row.m_dAbsHeight = (i - 1) * h + d + s;
    rows.Add(row);
  }
}

int CheckStoreyEdits(CStoreyTableState& st) {
  for (const StoreyEdit& e : kStoreyEdits) {
    CString& text = st.m_edits.*e.text;
    const char* box = !IsNumberChars(text) ? "参数无效,请重新输入" : !e.good(Value(text)) ? e.outside : nullptr;
    if (box == nullptr) continue;
    text = CommittedText(st, e.id);
    AfxMessageBox(box);
    return e.id;
  }
  return 0;
}

int RecheckStoreys(CStoreyTableState& st) {
  if (const int refused = CheckStoreyEdits(st)) return refused;
  if (st.m_bRowsPending == 1) {
    st.m_bRowsPending = 0;
    UniformRebuild(st);
  } else if (Value(st.m_edits.m_strStoreyHeight) != st.m_fields.m_dStoreyHeight) {
    UniformRebuild(st);
  }
  CommitGoodEdits(st);
  return 0;
}

int OnKillFocusStoreyCount(CStoreyTableState& st) {
  if (const int refused = CheckStoreyEdits(st)) return refused;
  const int n = (int)Value(st.m_edits.m_strCount);
  const int old = st.m_fields.m_nStoreyCount;
  if (n < old) {
    for (int i = 0; i < old - n && st.m_rows.GetSize() > 0; ++i) st.m_rows.RemoveAt(st.m_rows.GetSize() - 1);
  } else if (n > old) {
    const double h = Value(st.m_edits.m_strStoreyHeight);
    const double s = Value(st.m_edits.m_strSill);
    double below = 0;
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
  return RecheckStoreys(st);
}

int OnKillFocusSill(CStoreyTableState& st) {
  if (const int refused = CheckStoreyEdits(st)) return refused;
  if (Value(st.m_edits.m_strSill) != st.m_fields.m_dSillHeight) UniformRebuild(st);
  return RecheckStoreys(st);
}

int OnKillFocusIndoorOutdoor(CStoreyTableState& st) {
  if (const int refused = CheckStoreyEdits(st)) return refused;
  if (Value(st.m_edits.m_strIndoorOutdoor) != st.m_fields.m_dIndoorOutdoorDiff) UniformRebuild(st);
  return RecheckStoreys(st);
}

void StoreyElevations(const CStoreyRowArray& rows, int storeyCount, CArray<double, double>& heights) {
  heights.RemoveAll();
  for (INT_PTR i = 0; i < storeyCount && i < rows.GetSize(); ++i) heights.Add(rows[i].m_dAbsHeight);
}

CString StoreySettingsPath(const CString& fileName) {
  CString folder = GetInstallPath();
  if (folder.IsEmpty()) return CString();
  ConfirmBackslash(folder);
  return folder + fileName;
}

bool SaveStoreySettings(const CString& path, const CStoreySettings& fields) {
  if (path.IsEmpty()) return false;
  const CStoreySettings defaults;
  CStoreySettings f = fields;
  if (!IsSpacingValue(f.m_dSpacing)) f.m_dSpacing = defaults.m_dSpacing;
  if (!IsControlHoursValue(f.m_nControlHours)) f.m_nControlHours = defaults.m_nControlHours;
  if (!IsStoreyCountValue(f.m_nStoreyCount)) f.m_nStoreyCount = defaults.m_nStoreyCount;
  if (!IsStoreyHeightValue(f.m_dStoreyHeight)) f.m_dStoreyHeight = defaults.m_dStoreyHeight;
  if (!IsStoreyOffsetValue(f.m_dIndoorOutdoorDiff)) f.m_dIndoorOutdoorDiff = defaults.m_dIndoorOutdoorDiff;
  if (!IsStoreyOffsetValue(f.m_dSillHeight)) f.m_dSillHeight = defaults.m_dSillHeight;
  CFileBeside out(path);
  if (!out.Open()) return false;
  try {
    CArchive ar(&out.File(), CArchive::store);
    ar << f.m_dSpacing << f.m_nControlHours << f.m_nStoreyCount << f.m_dStoreyHeight << f.m_dIndoorOutdoorDiff
       << f.m_dSillHeight << int(0);
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    out.Fail();
  }
  return out.Commit() != FALSE;
}

bool SaveStoreySettings(const CString& path, CStoreyTableState& st) {
  CommitGoodEdits(st);
  return SaveStoreySettings(path, st.m_fields);
}

StoreySettingsLoad LoadStoreySettings(const CString& path, CStoreySettings& fields) {
  if (path.IsEmpty()) return kStoreySettingsDefaults;
  CFile file;
  if (!file.Open(path, CFile::modeRead)) return kStoreySettingsDefaults;
  CStoreySettings read;  // filled apart, kept only when the whole file read
  StoreySettingsLoad result = kStoreySettingsRead;
  try {
    CArchive ar(&file, CArchive::load);
    int rowTexts = 0;
    ar >> read.m_dSpacing >> read.m_nControlHours >> read.m_nStoreyCount >> read.m_dStoreyHeight >>
        read.m_dIndoorOutdoorDiff >> read.m_dSillHeight >> rowTexts;
    // Values no window could hold, row texts of another count, or bytes
    // past the layout: not our file.
    if (!IsValidStoreySettings(read) || (rowTexts != 0 && rowTexts != read.m_nStoreyCount))
      AfxThrowArchiveException(CArchiveException::badIndex);
    if (rowTexts > 0) {
      for (int i = 0; i < rowTexts; ++i) {
        CString storeyHeight, sillElevation;
        ar >> storeyHeight >> sillElevation;
      }
      result = kStoreySettingsRowTexts;
    }
    BYTE extra = 0;
    if (ar.Read(&extra, 1) != 0) result = kStoreySettingsDefaults;
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    result = kStoreySettingsDefaults;
  }
  file.Close();
  if (result == kStoreySettingsDefaults) {
    ReportSettingsDefaults(path);
    fields = CStoreySettings();
    return result;
  }
  fields = read;
  return result;
}

StoreySettingsLoad LoadStoreySettings(const CString& path, CStoreyTableState& st) {
  StoreySettingsLoad result = LoadStoreySettings(path, st.m_fields);
  st.ShowFields();
  if (result != kStoreySettingsRowTexts) RecheckStoreys(st);
  st.ShowFields();
  return result;
}
