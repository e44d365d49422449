// The settings and record files of the install folder, each through the
// routine that reads it. Any content gives the values read or the defaults.
#include "FuzzTarget.h"

#include <afxcmn.h>

#include "CityDlg.h"
#include "ColorTable.h"
#include "LayWindowDlg.h"
#include "LockParaDlg.h"
#include "MainDialog.h"
#include "ParamFile.h"
#include "SettingsFiles.h"
#include "StoreyTableFiles.h"
#include "SysSettings.h"
#include "TextTools.h"
#include "WindowDefine.h"
#include "radove60.h"

KD_FUZZ_TARGET(kdtamber_sbd) {
  kdfuzz::WriteInstallFile("kdTamber.sbd", data, size);
  Ctamberdlg dlg;
  if (!ReadPanelParamFile(dlg)) return 0;
  // What the reader takes the writer writes, and it reads back the same.
  KD_FUZZ_REQUIRE(WritePanelParamFile(dlg) == 1);
  Ctamberdlg again;
  KD_FUZZ_REQUIRE(ReadPanelParamFile(again) == 1);
  KD_FUZZ_REQUIRE(again.m_svInterval == dlg.m_svInterval && again.m_svContinuousStd == dlg.m_svContinuousStd &&
                  again.m_svLatDeg == dlg.m_svLatDeg && again.m_svLatSec == dlg.m_svLatSec &&
                  again.m_svMinAltitude == dlg.m_svMinAltitude && again.m_svCity == dlg.m_svCity);
  return 0;
}

KD_FUZZ_TARGET(sysset) {
  CSysSettings settings;
  if (!ReadSysSettings(settings, kdfuzz::WriteInstallFile("sysset.dat", data, size).c_str())) return 0;
  // What is read lies within the window's limits and, written as the window
  // writes it, reads back equal.
  KD_FUZZ_REQUIRE(SysSettingsWithinLimits(settings));
  settings.dMinIncidenceDeg = IncidenceAsWritten(settings.dMinIncidenceDeg);
  KD_FUZZ_REQUIRE(SysSettingsWithinLimits(settings));
  CStringArray items;
  SysSettingsItems(settings, items);
  const CString again = (kdfuzz::InstallFolder() + "sysset2.dat").c_str();
  KD_FUZZ_REQUIRE(Writeline(again, items) == 1);
  CSysSettings back;
  KD_FUZZ_REQUIRE(ReadSysSettings(back, again));
  KD_FUZZ_REQUIRE(back.nWindowRule == settings.nWindowRule && back.nRoofMode == settings.nRoofMode &&
                  back.bMinRunCheck == settings.bMinRunCheck && back.nMinRunMinutes == settings.nMinRunMinutes &&
                  back.bMaxRunsCheck == settings.bMaxRunsCheck && back.nMaxRuns == settings.nMaxRuns &&
                  back.bIncidenceCheck == settings.bIncidenceCheck &&
                  back.dMinIncidenceDeg == settings.dMinIncidenceDeg && back.nDisplayMode == settings.nDisplayMode);
  return 0;
}

KD_FUZZ_TARGET(lockpara) {
  int flags[LOCK_FLAG_COUNT] = {0};
  const std::string path = kdfuzz::WriteInstallFile("lockpara.dat", data, size);
  if (ReadLockParaFile(path.c_str(), flags) != LockFileRead::Read) return 0;
  // Flags read are flags the writer takes, and they read back equal.
  for (int f : flags) KD_FUZZ_REQUIRE(LockFlagValid(f));
  KD_FUZZ_REQUIRE(WriteLockParaFile(path.c_str(), flags));
  int back[LOCK_FLAG_COUNT] = {0};
  KD_FUZZ_REQUIRE(ReadLockParaFile(path.c_str(), back) == LockFileRead::Read);
  for (int i = 0; i < LOCK_FLAG_COUNT; ++i) KD_FUZZ_REQUIRE(back[i] == flags[i]);
  return 0;
}

KD_FUZZ_TARGET(colordef) {
  CString path = kdfuzz::WriteInstallFile("colorDef.dat", data, size).c_str();
  CColorBandArray bands;
  double maxHeight = 0, bandHeight = 0;
  bool hasBegin = false;
  ReadColorDefFile(path, bands, &maxHeight, &bandHeight, &hasBegin);
  // Never an empty table: the file's bands or the default table.
  KD_FUZZ_REQUIRE(bands.GetSize() > 0 && bands.GetSize() <= kMaxHeightColorBands);
  if (hasBegin) {
    KD_FUZZ_REQUIRE(ColorTableHeightsFit(maxHeight, bandHeight));
    // A table read whole, written as the window writes it, reads back equal.
    CColorBandTable t;
    t.m_dMaxHeight = maxHeight;
    t.m_dBandHeight = bandHeight;
    t.m_bands.Copy(bands);
    const CString text = t.FileText();
    if (t.WithinLimits()) {
      const std::string again = kdfuzz::WriteInstallFile("colorDef2.dat", (const uint8_t*)(LPCSTR)text, text.GetLength());
      CColorBandArray back;
      double m = 0, b = 0;
      bool begin = false;
      KD_FUZZ_REQUIRE(ReadColorDefFile(again.c_str(), back, &m, &b, &begin) && begin);
      KD_FUZZ_REQUIRE(ColorTableHeightAsWritten(maxHeight) == m && ColorTableHeightAsWritten(bandHeight) == b);
      KD_FUZZ_REQUIRE(back.GetSize() == bands.GetSize());
    }
  }
  CColorEntryArray entries;
  LoadHeightColorTable(path, entries);
  KD_FUZZ_REQUIRE(entries.GetSize() > 0);
  return 0;
}

KD_FUZZ_TARGET(citypos) {
  kdfuzz::WriteInstallFile("citypos.dat", data, size);
  CCityDlg dlg;
  dlg.m_tree.Create(WS_CHILD | TVS_HASLINES, CRect(0, 0, 200, 200), nullptr, 1);
  if (dlg.LoadTree()) {
    // The tree read, written as the window writes it, reads back the same.
    const CityFile tree = dlg.TreeValue();
    KD_FUZZ_REQUIRE(KdWriteSettingsFile(kCityCodec, tree, CityFilePath()));
    KD_FUZZ_REQUIRE(dlg.LoadTree() && kCityCodec.same(tree, dlg.TreeValue()));
  }
  dlg.m_tree.DestroyWindow();
  return 0;
}

KD_FUZZ_TARGET(kdfont) {
  kdfuzz::WriteInstallFile("kdfont.dat", data, size);
  FontFile font;
  ReadFontFile(font);
  KD_FUZZ_REQUIRE(font.standardHeight >= 0 && font.standardHeight <= kMaxFontStandardHeight);
  KD_FUZZ_REQUIRE(font.titleHeight >= 0 && font.titleHeight <= kMaxFontTitleHeight);
  KD_FUZZ_REQUIRE(font.style.GetLength() <= kMaxFontStyleLength);
  // What the window would write of it reads back equal.
  font.standardHeight = FontHeightAsWritten(font.standardHeight);
  font.titleHeight = FontHeightAsWritten(font.titleHeight);
  if (FontFileWithinLimits(font)) {
    const CString line = FontFileLine(font) + "\r\n";
    kdfuzz::WriteInstallFile("kdfont.dat", (const uint8_t*)(LPCSTR)line, line.GetLength());
    FontFile back;
    KD_FUZZ_REQUIRE(ReadFontFile(back) == FontFileRead::Read);
    KD_FUZZ_REQUIRE(back.face == font.face && back.standardHeight == font.standardHeight &&
                    back.titleHeight == font.titleHeight && back.style == font.style);
  }
  return 0;
}

KD_FUZZ_TARGET(storey) {
  const std::string path = kdfuzz::WriteInstallFile("storey.dat", data, size);
  CStoreySettings fields;
  LoadStoreySettings(path.c_str(), fields);
  KD_FUZZ_REQUIRE(IsValidStoreySettings(fields));
  // As a window opens on it: the table within the storey limit.
  CStoreyTableState st;
  LoadStoreySettings(path.c_str(), st);
  KD_FUZZ_REQUIRE(st.m_rows.GetSize() <= kMaxStoreyCount);
  return 0;
}

KD_FUZZ_TARGET(lsthn) {
  CKdIntArray values;
  ArchiveIntArray(kdfuzz::WriteInstallFile("lsthn.sbd", data, size).c_str(), &values, 1);
  int hours = 0;
  if (!LoadDefaultIsochroneHours(&hours)) return 0;
  // What the reader takes the writer writes, and it reads back the same.
  KD_FUZZ_REQUIRE(hours >= 0 && hours <= kMaxIsochroneMinutes && SaveDefaultIsochroneHours(hours) == 1);
  int again = -1;
  KD_FUZZ_REQUIRE(LoadDefaultIsochroneHours(&again) == 1 && again == hours);
  return 0;
}

KD_FUZZ_TARGET(clrchg) {
  kdfuzz::WriteInstallFile("clrchg.dat", data, size);
  CUIntArray colours;
  LoadHourColours(colours);
  return 0;
}

KD_FUZZ_TARGET(windowpara) {
  kdfuzz::WriteInstallFile("WindowPara.dat", data, size);
  CLayWindow dlg;
  dlg.ReadSettings();
  return 0;
}

KD_FUZZ_TARGET(defwindow) {
  CWindowDefineParams params;
  ReadDefWindowFile(kdfuzz::WriteInstallFile("defwindow.dat", data, size).c_str(), params);
  return 0;
}
