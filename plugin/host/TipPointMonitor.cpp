/*
 * Shows a tooltip for the entity under the cursor, built from the records stored on it. On an
 * input point the monitor hands the first aperture entity to TipTextForEntity, which tries the
 * kinds of record in a fixed order; an empty text means no tip. Monitors come from a factory
 * registered while the module loads, attach to the document's input point manager and its DocData
 * record, and detach in their destructor. A replaceable reader chooses between Beijing and solar
 * time in the shadow texts.
 */
#include "TipPointMonitor.h"

#include <afx.h>

#include <cmath>
#include <cstring>
#include <string>

#include "DocData.h"
#include "DocEvents.h"
#include "LabelRecords.h"
#include "MaxShadowRecord.h"
#include "ResultLineRecords.h"
#include "ModelRecords.h"
#include "SettingsFiles.h"
#include "SinglePointRecords.h"
#include "TimeLabelCodecs.h"
#include "UnitsAndPaths.h"
#include "acdb.h"
#include "acdocman.h"
#include "acutads.h"
#include "adscodes.h"
#include "razod60.h"
#include "vuruve60.h"

namespace {

TipTimeBasisReader g_basisReader = nullptr;

// Beijing time applies until a reader is registered, and again after it is set to null.
bool BeijingBasis() { return g_basisReader == nullptr || g_basisReader(); }

CTipPointMonitor* CreateMonitor(AcApDocument* doc) { return new CTipPointMonitor(true, doc); }
void DeleteMonitor(CTipPointMonitor* monitor) { delete monitor; }

// The entity's own DXF groups we need: layer, point, elevation, thickness.
struct EntityGroups {
  CString layer;
  AcGePoint3d point;
  // DXF may leave out group 39 when the thickness is 0, so the flag tells a given thickness from
  // the default; the level outline's tip depends on it.
  bool hasThickness = false;
  double thickness = 0.0;
  double elevation = 0.0;
};

// On false g keeps its defaults. A group that occurs several times overwrites the earlier value,
// so of several group 10 points the last one stays.
bool ReadGroups(const AcDbObjectId& id, EntityGroups& g) {
  ads_name ent;
  if (acdbGetAdsName(ent, id) != Acad::eOk) return false;
  resbuf* list = acdbEntGet(ent);
  if (list == nullptr) return false;
  for (resbuf* rb = list; rb != nullptr; rb = rb->rbnext) {
    switch (rb->restype) {
      case 8: g.layer = rb->resval.rstring; break;
      case 10: g.point = AcGePoint3d(rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]); break;
      case 38: g.elevation = rb->resval.rreal; break;
      case 39: g.thickness = rb->resval.rreal; g.hasThickness = true; break;
      default: break;
    }
  }
  // The list from acdbEntGet is the caller's to release. The layer name was copied into a CString,
  // so nothing in g points into the freed list.
  acutRelRb(list);
  return true;
}

// Whole hours drop the minutes: 120 reads 2小时, 125 reads 2小时05分钟.
CString Duration(const char* lead, int m, const char* tail) {
  CString s;
  int h = m / 60, r = m % 60;
  if (r == 0) {
    s.Format("%s%d小时%s", lead, h, tail);
  } else if (r < 10) {
    s.Format("%s%d小时0%d分钟%s", lead, h, r, tail);
  } else {
    s.Format("%s%d小时%d分钟%s", lead, h, r, tail);
  }
  return s;
}

// Unlike Duration this keeps zero minutes: 120 reads 2小时00分钟.
CString HoursMinutes(const char* lead, int m, const char* tail) {
  CString s;
  int h = m / 60, r = m % 60;
  if (r < 10) {
    s.Format("%s%d小时0%d分钟%s", lead, h, r, tail);
  } else {
    s.Format("%s%d小时%d分钟%s", lead, h, r, tail);
  }
  return s;
}

// The minute is not wrapped into the day, so 1460 of the other basis reads 24:20.
CString ShadowTime(const char* lead, int m) {
  CString s;
  int h = m / 60, r = m % 60;
  s.Format(r < 10 ? "%s%d:0%d的阴影图" : "%s%d:%d的阴影图", lead, h, r);
  return s;
}

// Splits at every occurrence of sep (lead-byte aware through CString::Find).
int Split(const CString& text, const char* sep, CString parts[], int max) {
  // A text without sep comes back whole as one part, which is why callers treat a count below 2 as
  // malformed. Text after the max-th part is dropped.
  int n = 0, start = 0;
  while (n < max) {
    int at = text.Find(sep, start);
    if (at < 0) {
      parts[n++] = text.Mid(start);
      break;
    }
    parts[n++] = text.Mid(start, at - start);
    start = at + (int)strlen(sep);
  }
  return n;
}

// The single-point marker's tip, from its record (T is its cumulative text);
// a record the codec refuses shows no tip.
CString LuxPointText(const AcDbObjectId& id) {
  SinglePointMarkerRecord marker;
  CString why;
  if (!ReadSinglePointMarker(id, marker, why)) return CString();
  const CString& total = marker.cumulative;
  EntityGroups g;
  ReadGroups(id, g);
  double z = g.point.z;
  double scale = GetUnitScale();
  // Only a marker with the unit mark in a drawing of scale 1000 is converted, so z 12500 becomes
  // 12.5; otherwise z is shown as stored.
  if (ReadUnitMark(id) && std::fabs(scale - 1000.0) < 0.00001)
    z /= scale;
  CString zText;
  zText.Format("%.3f", z);
  zText = StrTrim0(zText);

  CString text;
  CString parts[8];
  // The cumulative text has two forms, "3:20" and "3:20(8:00 - 11:20)", told apart by the closing
  // parenthesis. Both need hours and minutes around a colon, or no tip is shown.
  if (total.Right(1) != ")") {
    if (Split(total, ":", parts, 8) < 2) return CString();
    CString a, b;
    a.Format("该点计算标高为:%s米,", (const char*)zText);
    b.Format("累计日照:%s小时%s分钟", (const char*)parts[0], (const char*)parts[1]);
    text = a + b;
  } else {
    // With the last ")" cut off, the split at "(" leaves "3:20" in halves[0] and the intervals in
    // halves[1].
    CString body = total.Left(total.GetLength() - 1);
    CString halves[8];
    if (Split(body, "(", halves, 8) < 2) return CString();
    if (Split(halves[0], ":", parts, 8) < 2) return CString();
    CString a, b, c;
    a.Format("该点计算标高为：%s米,", (const char*)zText);
    b.Format("累计日照:%s小时%s分钟,", (const char*)parts[0], (const char*)parts[1]);
    c.Format("时间段:%s", (const char*)halves[1]);
    text = a + b + c;
  }
  if (!marker.longest.IsEmpty()) text += ",最大连续日照:" + marker.longest;
  return text;
}

}  // namespace

// The order decides when an entity carries several records. From the shadow step down to the
// max-shadow record, a kind that is present ends the search even when its content is refused, so
// damage gives no tip instead of the text of a later kind.
CString TipTextForEntity(const AcDbObjectId& id) {
  int m = 0, m2 = 0;
  // Times and durations are minutes of one day; anything else is damage and
  // shows no tip.
  const KdRecordRead shadeTime = KdReadXdataItem(kShadeTimeRecord, id, m);
  if (shadeTime != KdRecordRead::Missing) {
    ShadowBothTimes both;
    bool present = false;
    CString why;
    const bool read = ReadShadowBothTimes(id, both, present, why);
    // A stored pair decides alone, even if the step minute is damaged. Without a pair the step
    // minute is shown with no basis named, since nothing on the outline tells the other time.
    if (present) {
      if (!read) return CString();
      bool beijing = BeijingBasis();
      return ShadowTime(beijing ? "北京时" : "太阳时", beijing ? both.beijing : both.solar);
    }
    return shadeTime == KdRecordRead::Read ? ShadowTime("", m) : CString();
  }
  const KdRecordRead total = KdReadXdataItem(kLitTotalRecord, id, m);
  if (total != KdRecordRead::Missing) {
    if (total == KdRecordRead::Damaged) return CString();
    CString text = HoursMinutes("该点累计日照时间为:", m, "");
    // The longest duration is optional: if it is missing or damaged, the total is still shown and
    // the sentence simply ends.
    if (KdReadXdataItem(kLitLongestRecord, id, m2) == KdRecordRead::Read) {
      text += HoursMinutes(";最大连续日照时间为:", m2, "。");
    } else {
      text += "。";
    }
    return text;
  }
  int isoKey = 0;
  switch (ReadIsochroneMinutes(id, m, &isoKey)) {
    case KdRecordRead::Read:
      return Duration(isoKey == kIsochroneTotalKey ? "累计日照时间为" : "连续日照时间为", m, "的等时线");
    case KdRecordRead::Damaged:
      return CString();
    case KdRecordRead::Missing:
      break;
  }
  if (HasSinglePointMarker(id)) return LuxPointText(id);
  std::string record;
  KdRecordRead read = KdReadXdataItem(kConeTextRecord, id, record);
  if (read != KdRecordRead::Missing) return read == KdRecordRead::Read ? CString(record.c_str()) : CString();
  MaxShadowRange range;
  read = KdReadXdataItem(kMaxShadowRecord, id, range);
  if (read != KdRecordRead::Missing)
    return read == KdRecordRead::Read ? CString(MaxShadowText(range, BeijingBasis()).c_str()) : CString();
  EntityGroups g;
  if (!ReadGroups(id, g)) return CString();
  double scale = GetUnitScale();
  // Avoids dividing by zero below; heights then appear in drawing units.
  if (scale == 0.0) scale = 1.0;
  KdMark levelOutline;
  // A marked outline without a thickness has no height to show and goes on to the layer check.
  if (KdReadXdataItem(kLevelOutlineMark, id, levelOutline) == KdRecordRead::Read && g.hasThickness) {
    CString v;
    v.Format("%f", g.thickness / scale);
    // Zeros go first, then the point: 3000 / 1000 prints as 3.000000 and becomes 3. For 10.000000
    // the point stops the trimming, so the 0 of 10 survives.
    v.TrimRight('0');
    v.TrimRight('.');
    return "高度" + v + "米";
  }
  // A building outline is recognised by its layer alone. A name that is missing or unreadable
  // leaves its line blank, and the height and elevation still follow.
  if (g.layer.CompareNoCase("KD_RZ_LK") == 0) {
    CString text, rest;
    std::string name;
    if (KdReadXdataItem(kBuildingNameRecord, id, name) == KdRecordRead::Read) {
      text.Format("建筑物名称: %s\n", name.c_str());
    } else {
      text = "建筑物名称:\n";
    }
    rest.Format("建筑物高度: %.3f\n建筑物标高: %.3f", g.thickness / scale, g.elevation / scale);
    return text + rest;
  }
  return CString();
}

// With attach false m_pDocument stays null, and the destructor then has nothing to undo.
CTipPointMonitor::CTipPointMonitor(bool attach, AcApDocument* document) : m_pDocument(nullptr) {
  m_szTip[0] = '\0';
  if (!attach) return;
  m_pDocument = document;
  if (document != nullptr && document->inputPointManager() != nullptr)
    document->inputPointManager()->addPointMonitor(this);
  if (document != nullptr) g_DocDataManager.DocData(document).m_pMonitor = this;
}

// The document is used here, so an attached monitor has to be deleted before its document goes
// away.
CTipPointMonitor::~CTipPointMonitor() {
  if (m_pDocument == nullptr) return;
  if (m_pDocument->inputPointManager() != nullptr) m_pDocument->inputPointManager()->removePointMonitor(this);
  // While the record is being removed it is no longer found here.
  if (g_DocDataManager.HasRecord(m_pDocument)) {
    CDocData& data = g_DocDataManager.DocData(m_pDocument);
    // Another monitor may have taken the slot in the meantime, and its pointer must stay.
    if (data.m_pMonitor == this) data.m_pMonitor = nullptr;
  }
}

Acad::ErrorStatus CTipPointMonitor::monitorInputPoint(
    bool& appendToTooltipStr, char*& additionalTooltipString, AcGiViewportDraw*, AcApDocument* document,
    bool pointComputed, int, const AcGePoint3d&, const AcGePoint3d&, const AcGePoint3d&, const AcGePoint3d&,
    const AcGePoint3d&, AcDb::OsnapMask, const AcArray<AcDbCustomOsnapMode*>&, AcDb::OsnapMask,
    const AcArray<AcDbCustomOsnapMode*>&, const AcArray<AcDbObjectId>& apertureEntities,
    const AcArray<AcDbObjectIdArray>&, const AcArray<int>&, const AcArray<AcDbObjectId>&,
    const AcArray<AcDbObjectIdArray>&, const AcArray<int>&, const AcArray<AcGeCurve3d*>&, const AcGePoint3d&,
    const char*) {
  if (!pointComputed || apertureEntities.length() == 0 || document == nullptr || document->database() == nullptr)
    return Acad::eOk;
  CString text = TipTextForEntity(apertureEntities[0]);
  if (text.IsEmpty()) return Acad::eOk;
  // The host receives a bare pointer, so the text is kept in a member; the local CString is gone
  // on return. strncpy adds no terminator when the text fills the buffer, hence the next line.
  strncpy(m_szTip, text, sizeof(m_szTip) - 1);
  m_szTip[sizeof(m_szTip) - 1] = '\0';
  appendToTooltipStr = true;
  additionalTooltipString = m_szTip;
  return Acad::eOk;
}

bool CTipPointMonitor::excludeFromOsnapCalculation(const AcArray<AcDbObjectId>&, int) { return false; }

void SetTipTimeBasisReader(TipTimeBasisReader reader) { g_basisReader = reader; }

// Factory and deleter are registered as a pair, so each monitor is deleted by the module that
// allocated it.
void RegisterTipPointMonitor() {
  SetTipMonitorFactory(CreateMonitor);
  SetTipMonitorDeleter(DeleteMonitor);
}

namespace {
// Every document gets its monitor as soon as this module is loaded.
struct AutoRegister {
  // Runs during static initialisation, whose order across source files C++ leaves open, so it
  // should do no more than hand over function pointers.
  AutoRegister() { RegisterTipPointMonitor(); }
} g_autoRegister;
}  // namespace
