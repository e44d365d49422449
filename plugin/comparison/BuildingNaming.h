// Automatic naming of the buildings of an obstruction analysis: the prompt
// CZdfxTipDlg (dialog 603, modal), the naming order, the automatic names
// "start-n" that skip names in use (case aside), and the name labels.
// Names are read and written with ReadBuildingName / WriteBuildingName.
#pragma once

#include <afxwin.h>

#include "BuildingRecord.h"
#include "dbid.h"

class CZdfxTipDlg : public CDialog {
 public:
  enum { IDD = 603 };
  enum { IDC_TEXT = 631, IDC_START = 633, IDC_NAME_ALL = 632, IDC_NAME_RELATED = 630 };

  explicit CZdfxTipDlg(CWnd* pParent = NULL);

  CString m_strStartName;
  bool m_bCancelled;
  bool m_bRelatedOnly;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnNameAll();
  afx_msg void OnNameRelated();
  DECLARE_MESSAGE_MAP()

 private:
  void Choose(bool relatedOnly);
};

// Some record's name equals name, case aside.
bool IsBuildingNameUsed(const CBuildingRecordArray& records, const CString& name);

// Top to bottom by the lowest outline point, left to right (lowest x) where
// the lowest points lie level (within 1e-7); adjacent exchanges, equal keys
// stay. Sorted once by the keys unless two lowest points lie level within
// 1e-7 without being equal (or a key is not finite); plain, or in that case,
// by the adjacent exchanges themselves.
void SortBuildingsForNaming(CBuildingRecordArray& records, bool plain = false);

// The start name offered: from the first outline on KD_RZ_LK (drawing order)
// whose name is neither empty nor one blank, the part before its first "-"
// (the whole name without one); "A" when there is none.
CString DefaultStartName();
CString StartNameOf(const CString& name);

// Names the unnamed buildings in naming order start-1, start-2 ..., a
// number skipped while the name is used by a record of inUse. The ids named
// are appended to named.
void NameBuildingsInOrder(CBuildingRecordArray unnamed, const CBuildingRecordArray& inUse,
                          const CString& start, AcDbObjectIdArray& named);

// "命名相关": the collection named against all buildings, labels on the newly
// named. "命名全部": every unnamed building of all named against the named
// ones, labels on every building.
void NameRelatedBuildings(const CBuildingRecordArray& collection, const CBuildingRecordArray& all,
                          const CString& start);
void NameAllBuildings(const CBuildingRecordArray& all, const CString& start);

// Name labels (MakeNameLabel of the building model) of the ids that are
// named outlines on KD_RZ_LK; cmdecho off, object snap off meanwhile.
void DrawBuildingNameLabels(const AcDbObjectIdArray& ids);
