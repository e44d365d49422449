// Report parameter files (*.srp) through the routine the report dialog reads
// them with: CReportDlg::Serialize on the framework's archive, as DataIO
// calls it (here over the bytes in memory, so that a run needs no disk). A
// file is taken whole or refused with its problem and the dialog's fields as
// they were; what was taken stores and reads back to the same bytes.
#include "FuzzTarget.h"

#include "ReportDlg.h"
#include "ReportTesting.h"

KD_FUZZ_TARGET(srp) {
  CReportDlg dlg;
  dlg.m_data.reportUnit = "kept";
  const std::string before = StoredReportBytes(dlg.m_data);
  {
    CMemFile input(const_cast<BYTE*>(data), (UINT)size);
    CArchive ar(&input, CArchive::load);
    dlg.Serialize(ar);
  }
  if (dlg.m_load != CReportData::kLoaded) {
    KD_FUZZ_REQUIRE(StoredReportBytes(dlg.m_data) == before);
    KD_FUZZ_REQUIRE(dlg.m_load == CReportData::kOtherFile || !dlg.m_strLoadProblem.IsEmpty());
    return 0;
  }
  const std::string once = StoredReportBytes(dlg.m_data);
  CReportData again;
  CMemFile file((BYTE*)once.data(), (UINT)once.size());
  CArchive ar(&file, CArchive::load);
  KD_FUZZ_REQUIRE(again.Load(ar) == CReportData::kLoaded);
  KD_FUZZ_REQUIRE(StoredReportBytes(again) == once);
  return 0;
}
