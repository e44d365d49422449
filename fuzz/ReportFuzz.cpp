// Report parameter files (*.srp) through the routine the report dialog reads
// them with: DataIO calling CReportDlg::Serialize. A file is taken whole or
// refused with its problem and the dialog's fields as they were; what was
// taken stores and reads back to the same bytes.
#include "FuzzTarget.h"

#include "ReportDlg.h"
#include "ReportTesting.h"
#include "radove60.h"

KD_FUZZ_TARGET(srp) {
  std::string path = kdfuzz::WriteInstallFile("TamberReport.srp", data, size);
  CReportDlg dlg;
  dlg.m_data.reportUnit = "kept";
  const std::string before = StoredReportBytes(dlg.m_data);
  DataIO(path.c_str(), false, &dlg);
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
