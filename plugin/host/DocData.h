// Per-drawing data: CDocData (the drawing's north angle and the document's
// cursor tooltip monitor) kept by CDocDataManager, one record per document,
// and RefreshNorthAngle, which reads the north angle from the drawing's one
// north-arrow insert.
//
// The manager is a document-manager reactor: it erases a document's record
// when the document is about to be destroyed. The host's reactor list can be
// reset (a fresh headless session), so every look-up registers it again; the
// host ignores a reactor that is already registered.
#pragma once

#include <map>

#include "acdocman.h"

class CTipPointMonitor;

class CDocData {
 public:
  CDocData();
  ~CDocData();
  CDocData(const CDocData& other);
  CDocData& operator=(const CDocData& other);

  double m_dNorthAngle;              // radians, pi/2 when the drawing's +Y is north
  CTipPointMonitor* m_pMonitor;      // owned; null until the tooltip monitor exists
};

// Deletes a tooltip monitor; set by the module that defines the monitor.
typedef void (*TipMonitorDeleter)(CTipPointMonitor* monitor);
void SetTipMonitorDeleter(TipMonitorDeleter deleter);

class CDocDataManager : public AcApDocManagerReactor {
 public:
  CDocDataManager();
  ~CDocDataManager() override;
  // The document's record, created with the defaults when missing.
  CDocData& DocData(AcApDocument* doc);
  // The current document's record.
  CDocData& Current();
  bool HasRecord(AcApDocument* doc) const { return m_records.count(doc) != 0; }
  int RecordCount() const { return (int)m_records.size(); }

  void documentToBeDestroyed(AcApDocument* doc) override;

 private:
  std::map<AcApDocument*, CDocData> m_records;
};

extern CDocDataManager g_DocDataManager;

// Sets the current drawing's north angle from its one "TAMBER_NORTH_ANG"
// insert (pi/2 without one; with several, a message and pi/2).
void RefreshNorthAngle();
