#include "AssayLog.h"

// Writers answer 0 until the store is in place.

int StoreAssayLogEntry(const CString&, CAssayLog&, const std::function<void(resbuf**)>&) { return 0; }
int WriteGeneralAssayLog(const AcDbHandleArray&, const AcDbHandleArray&, const AcDbHandleArray&,
                         const CString&, Ctamberdlg*, double, double, int) {
  return 0;
}
int LogShadowAnalysis(const AcDbHandleArray&, const AcDbHandleArray&, const CString&, Ctamberdlg*,
                      double) {
  return 0;
}
int LogPointAnalysis(const AcDbHandleArray&, const AcDbHandleArray&, const CString&, Ctamberdlg*,
                     double) {
  return 0;
}
int LogLineAnalysis(const AcDbHandleArray&, const AcDbHandleArray&, const AcDbHandleArray&,
                    const CString&, Ctamberdlg*, double, double) {
  return 0;
}
int LogAreaAnalysis(const AcDbHandleArray&, const AcDbHandleArray&, const AcDbHandleArray&,
                    const CString&, Ctamberdlg*, double, double) {
  return 0;
}
int LogSingleHourIsochrone(const AcDbHandleArray&, const AcDbHandleArray&, const CString&,
                           Ctamberdlg*, double, int) {
  return 0;
}
int LogPartIsochrone(const AcDbHandleArray&, const AcDbHandleArray&, const AcDbHandleArray&,
                     const CString&, Ctamberdlg*, double, int) {
  return 0;
}
int LogFullIsochrone(const AcDbHandleArray&, const AcDbHandleArray&, const CString&, Ctamberdlg*,
                     double, int) {
  return 0;
}
int LogGridIsochrone(const AcDbHandleArray&, const AcDbHandleArray&, const AcDbHandleArray&,
                     const CString&, Ctamberdlg*, double, double, int) {
  return 0;
}
int WriteLogEntryWithEmptyList(const AcDbHandleArray&, const AcDbHandleArray&, const CString&,
                               Ctamberdlg*, double) {
  return 0;
}

static const char* const kKinds1[ASSAY_KIND1_COUNT] = {
    "阴影分析",         "单点分析",         "多点沿线分析", "多点区域分析",
    "单时阴影法等时线", "阴影法局部等时线", "阴影法全部等时线", "网格法等时线",
    "多层单点分析",     "最大阴影范围分析", "阴影差集"};
static const char* const kKinds2[ASSAY_KIND2_COUNT] = {
    "立面等时线", "位置推算", "高度推算", "窗户分析", "多层沿线比较", "多层单点比较", "立面多点区域"};

void GetAssayKindLists(CStringArray& list1, CStringArray& list2) {
  list1.RemoveAll();
  list2.RemoveAll();
  for (const char* k : kKinds1) list1.Add(k);
  for (const char* k : kKinds2) list2.Add(k);
}

CString GetAssayKindName(int list, int position) {
  if (list == 1 && position >= 0 && position < ASSAY_KIND1_COUNT) return kKinds1[position];
  if (list == 2 && position >= 0 && position < ASSAY_KIND2_COUNT) return kKinds2[position];
  return CString();
}
