#include "StoreyTableFiles.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <afxwin.h>

#include "DrawingRoutines.h"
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

bool Finite(double v) { return std::isfinite(v); }

bool Plausible(const CStoreySettings& f) {
  return f.m_nStoreyCount >= 0 && f.m_nStoreyCount <= kMaxStoreyCount && Finite(f.m_dSpacing) &&
         Finite(f.m_dStoreyHeight) && Finite(f.m_dIndoorOutdoorDiff) && Finite(f.m_dSillHeight);
}

}  // namespace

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

int RecheckStoreys(CStoreyTableState& st) {
  struct {
    int id;
    CString* text;
  } edits[] = {{IDC_STOREY_COUNT, &st.m_edits.m_strCount},
               {IDC_STOREY_HEIGHT, &st.m_edits.m_strStoreyHeight},
               {IDC_INDOOR_OUTDOOR, &st.m_edits.m_strIndoorOutdoor},
               {IDC_STOREY_SILL, &st.m_edits.m_strSill}};
  for (auto& e : edits) {
    if (!IsNumberChars(*e.text)) {
      *e.text = "0";
      AfxMessageBox("参数无效,请重新输入");
      return e.id;
    }
  }
  if (st.m_bRowsPending == 1) {
    st.m_bRowsPending = 0;
    UniformRebuild(st);
  } else if (Value(st.m_edits.m_strStoreyHeight) != st.m_fields.m_dStoreyHeight) {
    UniformRebuild(st);
  }
  st.m_fields.m_nStoreyCount = atoi(st.m_edits.m_strCount);
  st.m_fields.m_dStoreyHeight = Value(st.m_edits.m_strStoreyHeight);
  st.m_fields.m_dIndoorOutdoorDiff = Value(st.m_edits.m_strIndoorOutdoor);
  st.m_fields.m_dSillHeight = Value(st.m_edits.m_strSill);
  return 0;
}

int OnKillFocusStoreyCount(CStoreyTableState& st) {
  int n = int(Value(st.m_edits.m_strCount));
  int old = st.m_fields.m_nStoreyCount;
  if (n < old) {
    for (int i = 0; i < old - n && st.m_rows.GetSize() > 0; ++i)
      st.m_rows.RemoveAt(st.m_rows.GetSize() - 1);
  } else if (n > old) {
    double h = Value(st.m_edits.m_strStoreyHeight);
    double s = Value(st.m_edits.m_strSill);
    for (int k = old + 1; k <= n; ++k) {
      double below = 0;
      for (INT_PTR i = 0; i < st.m_rows.GetSize(); ++i) below += st.m_rows[i].m_dFloorHeight;
      CStoreyRow row;
      row.m_nFloor = k;
      row.m_dFloorHeight = h;
      row.m_dSillHeight = s;
      row.m_dAbsHeight = below + st.m_fields.m_dIndoorOutdoorDiff + s;
      st.m_rows.Add(row);
    }
  }
  return RecheckStoreys(st);
}

int OnKillFocusSill(CStoreyTableState& st) {
  if (Value(st.m_edits.m_strSill) != st.m_fields.m_dSillHeight) UniformRebuild(st);
  return RecheckStoreys(st);
}

int OnKillFocusIndoorOutdoor(CStoreyTableState& st) {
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

bool SaveStoreySettings(const CString& path, const CStoreySettings& f) {
  if (path.IsEmpty()) return false;
  CFile file;
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)) return false;
  bool ok = true;
  try {
    CArchive ar(&file, CArchive::store);
    ar << f.m_dSpacing << f.m_nControlHours << f.m_nStoreyCount << f.m_dStoreyHeight
       << f.m_dIndoorOutdoorDiff << f.m_dSillHeight << int(0);
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    ok = false;
  }
  file.Close();
  return ok;
}

bool SaveStoreySettings(const CString& path, CStoreyTableState& st) {
  st.m_fields.m_nStoreyCount = atoi(st.m_edits.m_strCount);
  st.m_fields.m_dStoreyHeight = Value(st.m_edits.m_strStoreyHeight);
  st.m_fields.m_dIndoorOutdoorDiff = Value(st.m_edits.m_strIndoorOutdoor);
  st.m_fields.m_dSillHeight = Value(st.m_edits.m_strSill);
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
    if (rowTexts > 0 && rowTexts == read.m_nStoreyCount) {
      for (int i = 0; i < rowTexts; ++i) {
        CString storeyHeight, sillElevation;
        ar >> storeyHeight >> sillElevation;
      }
      result = kStoreySettingsRowTexts;
    }
    // Bytes past the layout, or values no window could hold: not our file.
    BYTE extra = 0;
    if (ar.Read(&extra, 1) != 0 || !Plausible(read)) result = kStoreySettingsDefaults;
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    result = kStoreySettingsDefaults;
  }
  file.Close();
  if (result == kStoreySettingsDefaults) {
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
