/*
 * Keeps one record per drawing in a map keyed by the document pointer and sets the current
 * record's north angle from the drawing. Current and RefreshNorthAngle reach a record through
 * DocData, which registers the manager and creates what is missing, so they never meet an absent
 * record. A record leaves the map when its document is about to be destroyed, and its monitor goes
 * through the routine given to SetTipMonitorDeleter, which must be set before that.
 */
#include "DocData.h"

#include <afxwin.h>

#include "acdb.h"
#include "acedads.h"
#include "acutads.h"
#include "adscodes.h"
#include "dbents.h"
#include "dbmain.h"

namespace {
const double kHalfPi = 1.5707963267948966;
TipMonitorDeleter g_deleter = nullptr;
}  // namespace

void SetTipMonitorDeleter(TipMonitorDeleter deleter) { g_deleter = deleter; }

CDocData::CDocData() : m_dNorthAngle(kHalfPi), m_pMonitor(nullptr) {}

CDocData::~CDocData() {
  if (m_pMonitor != nullptr && g_deleter != nullptr) g_deleter(m_pMonitor);
}

// Copies carry the angle; the monitor stays with the record that owns it.
CDocData::CDocData(const CDocData& other) : m_dNorthAngle(other.m_dNorthAngle), m_pMonitor(nullptr) {}

CDocData& CDocData::operator=(const CDocData& other) {
  m_dNorthAngle = other.m_dNorthAngle;
  return *this;
}

CDocDataManager g_DocDataManager;

CDocDataManager::CDocDataManager() {
  if (acDocManager != nullptr) acDocManager->addReactor(this);
}

CDocDataManager::~CDocDataManager() {
  if (acDocManager != nullptr) acDocManager->removeReactor(this);
}

CDocData& CDocDataManager::DocData(AcApDocument* doc) {
  if (acDocManager != nullptr) acDocManager->addReactor(this);
  // References into a std::map hold while other records come and go, so a caller may keep this one
  // until its own document's record is erased.
  return m_records[doc];
}

CDocData& CDocDataManager::Current() {
  return DocData(acDocManager != nullptr ? acDocManager->curDocument() : nullptr);
}

void CDocDataManager::documentToBeDestroyed(AcApDocument* doc) {
  auto it = m_records.find(doc);
  if (it == m_records.end()) return;
  // Take the record out first: the monitor's own destruction must not find it.
  CTipPointMonitor* monitor = it->second.m_pMonitor;
  it->second.m_pMonitor = nullptr;
  m_records.erase(it);
  if (monitor != nullptr && g_deleter != nullptr) g_deleter(monitor);
}

void RefreshNorthAngle() {
  CDocData& data = g_DocDataManager.Current();
  // Set before the search, so that no insert, several inserts or one that cannot be opened all end
  // at pi/2, not at an angle read earlier.
  data.m_dNorthAngle = kHalfPi;
  // Group 0 filters on the entity type and group 2 on the block name; "X" searches the whole
  // drawing, not just what is visible.
  resbuf* filter = acutBuildList(RTDXF0, "INSERT", 2, "TAMBER_NORTH_ANG", RTNONE);
  ads_name ss;
  if (acedSSGet("X", nullptr, nullptr, filter, ss) == RTNORM) {
    long count = 0;
    acedSSLength(ss, &count);
    if (count == 1) {
      ads_name ent;
      AcDbObjectId id;
      AcDbEntity* entity = nullptr;
      // The insert's rotation in radians, read from the entity itself.
      if (acedSSName(ss, 0, ent) == RTNORM && acdbGetObjectId(id, ent) == Acad::eOk &&
          acdbOpenAcDbEntity(entity, id, AcDb::kForRead) == Acad::eOk) {
        if (AcDbBlockReference* ref = AcDbBlockReference::cast(entity)) data.m_dNorthAngle = ref->rotation();
        entity->close();
      }
    } else if (count > 1) {
      CString text;
      text.Format("图中有 %ld 个指北针,请只保留一个，否则北方向按默认值90度计算.", count);
      AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);  // the default direction is used
    }
    acedSSFree(ss);
  }
  acutRelRb(filter);
}
