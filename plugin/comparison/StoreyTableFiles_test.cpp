/*
 * Tests the storey table handlers on plain states, then the settings file byte by byte. Opened
 * gives a state whose table is already built from the defaults; tests then write 99 into one row
 * as a mark, which a uniform rebuild would wipe, so its survival shows that the rows were kept.
 * Layout composes the expected bytes without the codec, so an error made alike in its reader and
 * writer would still show. Boxes and reports are caught as text between BeginCapture and
 * EndCapture.
 */
#include "StoreyTableFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "FileSizeLimitTesting.h"
#include "headless.h"

namespace {

// A window just opened on the defaults, its table built by the first recheck.
CStoreyTableState Opened() {
  CStoreyTableState st;
  // A new state has empty edits, which the recheck would refuse, so the fields must be shown
  // first.
  st.ShowFields();
  EXPECT_EQ(0, RecheckStoreys(st));
  return st;
}

std::string TempFile(const char* name) { return ::testing::TempDir() + name; }

std::string ReadBytes(const std::string& path) {
  // Binary mode keeps the bytes untranslated. A file that cannot be opened reads as an empty
  // string, which no comparison with a full layout accepts.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // The unnamed stream closes at the end of the statement, so the bytes are written out before the
  // next load opens the file.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

template <typename T>
std::string Le(T v) {
  // Copies the value as it lies in memory, which is the file's little-endian form only on a
  // little-endian machine.
  std::string s(sizeof v, '\0');
  memcpy(&s[0], &v, sizeof v);
  return s;
}

std::string Layout(double spacing, int hours, int count, double h, double d, double s, int r) {
  // Four doubles and three 32-bit integers make 44 bytes, with R at offset 40. The order must
  // follow FormatStoreyFile.
  return Le(spacing) + Le(int32_t(hours)) + Le(int32_t(count)) + Le(h) + Le(d) + Le(s) + Le(int32_t(r));
}

}  // namespace

TEST(StoreyTable, UniformTableAndCountChanges) {
  CStoreyTableState st = Opened();
  ASSERT_EQ(7, st.m_rows.GetSize());
  EXPECT_NEAR(1.35, st.m_rows[0].m_dAbsHeight, 1e-9);
  // Six storeys of 3 below it plus 0.45 + 0.9 give 19.35.
  EXPECT_NEAR(19.35, st.m_rows[6].m_dAbsHeight, 1e-9);
  EXPECT_EQ(0, st.m_bRowsPending);

  // A per-storey edit of the floor parameter window, then 7 -> 10.
  st.m_rows[2].m_dAbsHeight = 99;
  st.m_edits.m_strCount = "10";
  EXPECT_EQ(0, OnKillFocusStoreyCount(st));
  ASSERT_EQ(10, st.m_rows.GetSize());
  EXPECT_EQ(10, st.m_fields.m_nStoreyCount);
  // The seven rows below sum to 21, so storey 8 lies at 21 + 1.35 and each further one 3 higher.
  // The 99 does not shift them: it was put in the elevation, not in the floor height that is
  // summed.
  const double expected[] = {22.35, 25.35, 28.35};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(8 + i, st.m_rows[7 + i].m_nFloor);
    EXPECT_NEAR(expected[i], st.m_rows[7 + i].m_dAbsHeight, 1e-9);
  }
  // Adding rows must not rebuild the table, as the storey height edit still equals its field.
  EXPECT_EQ(99, st.m_rows[2].m_dAbsHeight);

  // 10 -> 5: the last rows go, the edit stays.
  st.m_edits.m_strCount = "5";
  EXPECT_EQ(0, OnKillFocusStoreyCount(st));
  ASSERT_EQ(5, st.m_rows.GetSize());
  EXPECT_EQ(99, st.m_rows[2].m_dAbsHeight);

  CArray<double, double> heights;
  StoreyElevations(st.m_rows, st.m_fields.m_nStoreyCount, heights);
  ASSERT_EQ(5, heights.GetSize());
  EXPECT_NEAR(1.35, heights[0], 1e-9);
  // The elevations are copied from the rows, so one set by hand reaches the analysis line too.
  EXPECT_EQ(99, heights[2]);
}

TEST(StoreyTable, FieldChangesRebuildAndUnchangedFieldsKeepEdits) {
  struct Case {
    const char* name;
    int (*handler)(CStoreyTableState&);
    CString CStoreyEditTexts::*edit;
    const char* text;
    // From h = 3, d = 0.45 and s = 0.9 the changed cases give 2 * 2.8 + 1.35 = 6.95, 6 + 0.45 + 1
    // = 7.45 and 6 + 0.3 + 0.9 = 7.2.
    double storey3;  // elevation of storey 3 afterwards; 99 = the edit kept
  } cases[] = {
      {"storey height changed", RecheckStoreys, &CStoreyEditTexts::m_strStoreyHeight, "2.8", 6.95},
      {"sill changed", OnKillFocusSill, &CStoreyEditTexts::m_strSill, "1", 7.45},
      {"difference changed", OnKillFocusIndoorOutdoor, &CStoreyEditTexts::m_strIndoorOutdoor, "0.3", 7.2},
      {"storey height unchanged", RecheckStoreys, &CStoreyEditTexts::m_strStoreyHeight, "3", 99},
      {"sill unchanged", OnKillFocusSill, &CStoreyEditTexts::m_strSill, "0.9", 99},
      {"difference unchanged", OnKillFocusIndoorOutdoor, &CStoreyEditTexts::m_strIndoorOutdoor, "0.45", 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CStoreyTableState st = Opened();
    // Opened has already used up the pending rebuild, so from here only a changed value can wipe
    // the mark.
    st.m_rows[2].m_dAbsHeight = 99;
    st.m_edits.*c.edit = c.text;
    EXPECT_EQ(0, c.handler(st));
    ASSERT_EQ(7, st.m_rows.GetSize());
    EXPECT_NEAR(c.storey3, st.m_rows[2].m_dAbsHeight, 1e-9);
  }
}

TEST(StoreyTable, RefusedEditsShowTheirFieldAgainAndChangeNothing) {
  struct Case {
    CString CStoreyEditTexts::*edit;
    const char* text;
    int id;
    const char* box;
    const char* shown;  // the committed field again
    bool recorded = false;  // the point window's: its points' records keep three decimals
  } cases[] = {
      {&CStoreyEditTexts::m_strCount, "", IDC_STOREY_COUNT, u8"参数无效,请重新输入", "7"},
      {&CStoreyEditTexts::m_strStoreyHeight, "3m", IDC_STOREY_HEIGHT, u8"参数无效,请重新输入", "3"},
      {&CStoreyEditTexts::m_strIndoorOutdoor, "0,45", IDC_INDOOR_OUTDOOR, u8"参数无效,请重新输入", "0.45"},
      {&CStoreyEditTexts::m_strSill, "1,5", IDC_STOREY_SILL, u8"参数无效,请重新输入", "0.9"},
      {&CStoreyEditTexts::m_strCount, "10000", IDC_STOREY_COUNT, u8"层数应在0到200之间,请重新输入", "7"},
      {&CStoreyEditTexts::m_strCount, "201", IDC_STOREY_COUNT, u8"层数应在0到200之间,请重新输入", "7"},
      {&CStoreyEditTexts::m_strCount, "-1", IDC_STOREY_COUNT, u8"层数应在0到200之间,请重新输入", "7"},
      {&CStoreyEditTexts::m_strCount, "5.5", IDC_STOREY_COUNT, u8"参数无效,请重新输入", "7"},
      {&CStoreyEditTexts::m_strSill, ".", IDC_STOREY_SILL, u8"参数无效,请重新输入", "0.9"},
      {&CStoreyEditTexts::m_strStoreyHeight, "0", IDC_STOREY_HEIGHT, u8"层高应在0.001到10000之间,请重新输入", "3"},
      {&CStoreyEditTexts::m_strStoreyHeight, "10000.5", IDC_STOREY_HEIGHT, u8"层高应在0.001到10000之间,请重新输入",
       "3"},
      {&CStoreyEditTexts::m_strIndoorOutdoor, "-0.1", IDC_INDOOR_OUTDOOR, u8"室内外高差应在0到10000之间,请重新输入",
       "0.45"},
      {&CStoreyEditTexts::m_strSill, "20000", IDC_STOREY_SILL, u8"窗台高应在0到10000之间,请重新输入", "0.9"},
      {&CStoreyEditTexts::m_strStoreyHeight, "2.9996", IDC_STOREY_HEIGHT, u8"层高最多三位小数!", "3", true},
      {&CStoreyEditTexts::m_strIndoorOutdoor, "0.4504", IDC_INDOOR_OUTDOOR, u8"室内外高差最多三位小数!", "0.45", true},
      {&CStoreyEditTexts::m_strSill, "0.9996", IDC_STOREY_SILL, u8"窗台高最多三位小数!", "0.9", true},
      {&CStoreyEditTexts::m_strSill, "1e-4", IDC_STOREY_SILL, u8"窗台高最多三位小数!", "0.9", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Every handler refuses before it changes a row.
    for (int (*handler)(CStoreyTableState&) :
         {RecheckStoreys, OnKillFocusStoreyCount, OnKillFocusSill, OnKillFocusIndoorOutdoor}) {
      // Not Opened on purpose: with the rebuild still pending and no rows, any rebuild before the
      // refusal would show in the flag and in the row count below.
      CStoreyTableState st;
      st.m_bRecorded = c.recorded;
      st.ShowFields();
      st.m_edits.*c.edit = c.text;
      headless::BeginCapture();
      // The answer is the id of the bad edit, not of the handler's own one, because each handler
      // checks all four edits first.
      EXPECT_EQ(c.id, handler(st));
      std::string out = headless::EndCapture();
      EXPECT_NE(std::string::npos, out.find(c.box)) << out;
      EXPECT_EQ(out.find(c.box), out.rfind(c.box)) << out;  // told once
      // The text expected is the default field as ShowFields formats it, so 3.0 comes back as "3".
      EXPECT_STREQ(c.shown, (const char*)(st.m_edits.*c.edit));
      EXPECT_EQ(1, st.m_bRowsPending);  // nothing rebuilt
      EXPECT_EQ(0, st.m_rows.GetSize());
      EXPECT_EQ(7, st.m_fields.m_nStoreyCount);
      EXPECT_EQ(3.0, st.m_fields.m_dStoreyHeight);
    }
  }
  // The limits themselves are taken.
  CStoreyTableState st = Opened();
  // 200 storeys and a height of 10000 are the upper ends, and both ends belong to the range; 201
  // and 10000.5 are refused above.
  st.m_edits.m_strCount = "200";
  EXPECT_EQ(0, OnKillFocusStoreyCount(st));
  EXPECT_EQ(200, st.m_rows.GetSize());
  st.m_edits.m_strStoreyHeight = "10000";
  EXPECT_EQ(0, RecheckStoreys(st));
  EXPECT_EQ(10000, st.m_fields.m_dStoreyHeight);
  // More decimals where no point's record keeps the value (the line window),
  // the record's three where one does.
  for (const bool recorded : {false, true}) {
    CStoreyTableState kept = Opened();
    // Set after the table is built, which makes no difference: the defaults have at most two
    // decimals and would pass either way.
    kept.m_bRecorded = recorded;
    const char* height = recorded ? "2.999" : "2.9996";
    const char* sill = recorded ? "0.001" : "0.0001";
    kept.m_edits.m_strStoreyHeight = height;
    kept.m_edits.m_strSill = sill;
    EXPECT_EQ(0, RecheckStoreys(kept)) << height;
    // Exact equality holds because the commit converts the same text with atof.
    EXPECT_EQ(atof(height), kept.m_fields.m_dStoreyHeight);
    EXPECT_EQ(atof(sill), kept.m_fields.m_dSillHeight);
  }
}

TEST(StoreySettingsFile, WritesTheLayoutAndReadsItBack) {
  std::string path = TempFile("smlp.dat");
  CStoreySettings f;
  f.m_dSpacing = 2.5;
  f.m_nControlHours = 3;
  f.m_nStoreyCount = 12;
  f.m_dStoreyHeight = 2.9;
  f.m_dIndoorOutdoorDiff = 0.3;
  f.m_dSillHeight = 1.0;
  ASSERT_TRUE(SaveStoreySettings(path.c_str(), f));
  // Comparing raw bytes fixes the order, the widths and R = 0, which reading the file back alone
  // would not show.
  EXPECT_EQ(Layout(2.5, 3, 12, 2.9, 0.3, 1.0, 0), ReadBytes(path));

  CStoreyTableState st;
  EXPECT_EQ(kStoreySettingsRead, LoadStoreySettings(path.c_str(), st));
  EXPECT_EQ(12, st.m_fields.m_nStoreyCount);
  EXPECT_EQ(2.5, st.m_fields.m_dSpacing);
  EXPECT_EQ(3, st.m_fields.m_nControlHours);
  EXPECT_STREQ("2.9", (const char*)st.m_edits.m_strStoreyHeight);
  ASSERT_EQ(12, st.m_rows.GetSize());  // rechecked at once
  // Storey 12 has eleven storeys below it, and 0.3 + 1.0 make the 1.3.
  EXPECT_NEAR(1.3 + 11 * 2.9, st.m_rows[11].m_dAbsHeight, 1e-9);
  EXPECT_EQ(0, st.m_bRowsPending);

  // Closing saves what the edits show.
  st.m_edits.m_strCount = "9";
  ASSERT_TRUE(SaveStoreySettings(path.c_str(), st));
  EXPECT_EQ(Layout(2.5, 3, 9, 2.9, 0.3, 1.0, 0), ReadBytes(path));

  // A folder that does not exist makes the write itself fail, although the fields are good.
  EXPECT_FALSE(SaveStoreySettings((TempFile("no/such/dir/") + "smlp.dat").c_str(), f));

  // A value outside its limits is never replaced: nothing is written, the
  // file saved before stays whole.
  const std::string before = ReadBytes(path);
  // 0.099 lies just under the smallest spacing of 0.1 and 10000.5 just over the greatest length,
  // so a limit moved slightly is noticed.
  const struct {
    double CStoreySettings::*field;
    double value;
  } outside[] = {{&CStoreySettings::m_dSpacing, 0},     {&CStoreySettings::m_dSpacing, 0.05},
                 {&CStoreySettings::m_dSpacing, 0.099}, {&CStoreySettings::m_dSpacing, -1},
                 {&CStoreySettings::m_dStoreyHeight, 0}, {&CStoreySettings::m_dSillHeight, 10000.5}};
  for (const auto& o : outside) {
    CStoreySettings bad = f;
    bad.*o.field = o.value;
    EXPECT_FALSE(SaveStoreySettings(path.c_str(), bad)) << o.value;
    // Checked after each refusal, so a write that truncated the file before testing the values
    // would be caught.
    EXPECT_EQ(before, ReadBytes(path)) << o.value;
  }
  // The count is an int and does not fit the table of double members above.
  CStoreySettings badCount = f;
  badCount.m_nStoreyCount = 5000;
  EXPECT_FALSE(SaveStoreySettings(path.c_str(), badCount));
  EXPECT_EQ(before, ReadBytes(path));
  // An edit the window would refuse keeps the committed field.
  st.m_edits.m_strStoreyHeight = "0";
  // Each edit is judged by itself: the height "0" is refused and 2.9 stays, while the sill 1.1 is
  // committed and saved.
  st.m_edits.m_strSill = "1.1";
  ASSERT_TRUE(SaveStoreySettings(path.c_str(), st));
  EXPECT_EQ(Layout(2.5, 3, 9, 2.9, 0.3, 1.1, 0), ReadBytes(path));

  // A full disk: the write fails and the previous file stays whole.
  {
    // The inner block ends the limit before the file is read again below.
    FileSizeLimit full(10);
    EXPECT_FALSE(SaveStoreySettings(path.c_str(), f));
  }
  EXPECT_EQ(Layout(2.5, 3, 9, 2.9, 0.3, 1.1, 0), ReadBytes(path));
}

TEST(StoreySettingsFile, EveryValueTheFileKeepsIsShownAsTheSameValue) {
  // Values whose 15 digits read back as another value are shown with 17.
  for (double v : {0.1, 1.05, 3.0000000000000004, 0.45000000000000001, 9999.9999999999982, 0.001}) {
    const CString shown = FormatStoreyNumber(v);
    // Exact, not EXPECT_NEAR: the recheck compares edit and field with !=, so a difference in the
    // last bit would already count as a change.
    EXPECT_EQ(v, atof(shown)) << (const char*)shown;
  }
  EXPECT_STREQ("1.05", (const char*)FormatStoreyNumber(1.05));
  EXPECT_STREQ("3.0000000000000004", (const char*)FormatStoreyNumber(3.0000000000000004));
}

TEST(StoreySettingsFile, RowTextsAreSkippedWithoutRecheck) {
  std::string path = TempFile("mptcmp.dat");
  std::string texts;
  // Each text is a length byte followed by its characters. The literals are split because a hex
  // escape takes in all hex digits after it, so "\x033.0" would not start with the byte 3.
  for (int i = 0; i < 2; ++i) texts += std::string("\x03" "3.0") + std::string("\x04" "1.35");
  WriteBytes(path, Layout(1.5, 4, 2, 3.1, 0.5, 0.8, 2) + texts);
  CStoreyTableState st;
  EXPECT_EQ(kStoreySettingsRowTexts, LoadStoreySettings(path.c_str(), st));
  EXPECT_EQ(2, st.m_fields.m_nStoreyCount);
  EXPECT_EQ(3.1, st.m_fields.m_dStoreyHeight);
  // The load skipped the recheck, so the rebuild is still waiting and the table is empty.
  EXPECT_EQ(1, st.m_bRowsPending);
  EXPECT_EQ(0, st.m_rows.GetSize());
  EXPECT_EQ(0, RecheckStoreys(st));  // the first later recheck builds the table
  ASSERT_EQ(2, st.m_rows.GetSize());
  // One storey of 3.1 below plus 0.5 + 0.8. The height comes from the field, not from the "3.0" in
  // the row texts, so the texts had no influence.
  EXPECT_NEAR(3.1 + 0.5 + 0.8, st.m_rows[1].m_dAbsHeight, 1e-9);
}

TEST(StoreySettingsFile, MissingOrDamagedFilesGiveTheDefaultsWhole) {
  // 44 bytes in full. The cut at 30 ends inside the indoor/outdoor difference and the one at 36
  // inside the sill height.
  std::string good = Layout(2.5, 3, 12, 2.9, 0.3, 1.0, 0);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"short", good.substr(0, 30)},
      {"no R", good.substr(0, 36)},
      {"trailing bytes", good + "x"},
      {"R = N but texts missing", Layout(2.5, 3, 2, 2.9, 0.3, 1.0, 2) + "\x03" "3.0"},
      {"huge storey count", Layout(2.5, 3, 2000000000, 2.9, 0.3, 1.0, 0)},
      {"negative storey count", Layout(2.5, 3, -4, 2.9, 0.3, 1.0, 0)},
      {"not a number", Layout(2.5, 3, 7, std::nan(""), 0.3, 1.0, 0)},
      {"infinite spacing", Layout(INFINITY, 3, 7, 2.9, 0.3, 1.0, 0)},
      {"storey count above 200", Layout(2.5, 3, 201, 2.9, 0.3, 1.0, 0)},
      {"storey count 10000", Layout(2.5, 3, 10000, 2.9, 0.3, 1.0, 0)},
      {"storey height 0", Layout(2.5, 3, 7, 0, 0.3, 1.0, 0)},
      {"storey height above 10000", Layout(2.5, 3, 7, 10001, 0.3, 1.0, 0)},
      {"spacing 0", Layout(0, 3, 7, 2.9, 0.3, 1.0, 0)},
      {"spacing below 0.1", Layout(0.05, 3, 7, 2.9, 0.3, 1.0, 0)},
      {"control hours 11", Layout(2.5, 11, 7, 2.9, 0.3, 1.0, 0)},
      {"negative control hours", Layout(2.5, -1, 7, 2.9, 0.3, 1.0, 0)},
      {"negative difference", Layout(2.5, 3, 7, 2.9, -0.3, 1.0, 0)},
      {"sill above 10000", Layout(2.5, 3, 7, 2.9, 0.3, 1e5, 0)},
      {"negative R", Layout(2.5, 3, 7, 2.9, 0.3, 1.0, -1)},
      {"R other than the count", Layout(2.5, 3, 7, 2.9, 0.3, 1.0, 1) + "\x03" "3.0" "\x04" "1.35"},
      {"foreign text", "COLORBEGIN|1|3.0|1\r\nCOLORBEGIN|2|6.0|6\r\nCOLORBEGIN|3|9.0|11\r\n"},
  };
  std::string path = TempFile("damaged.dat");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(path, c.bytes);
    CStoreySettings f;
    // 33 is neither the default nor a count in one of the cases, so finding 7 afterwards proves
    // that the fields were reset and not just left alone.
    f.m_nStoreyCount = 33;  // anything read would be dropped
    headless::BeginCapture();
    EXPECT_EQ(kStoreySettingsDefaults, LoadStoreySettings(path.c_str(), f));
    const std::string out = headless::EndCapture();
    // The report has to name the file, so the path is part of the text looked for.
    EXPECT_NE(std::string::npos, out.find(u8"文件" + path + u8"不能使用，将使用默认值")) << out;
    EXPECT_EQ(7, f.m_nStoreyCount);
    EXPECT_EQ(1.0, f.m_dSpacing);
    EXPECT_EQ(2, f.m_nControlHours);
    EXPECT_EQ(3.0, f.m_dStoreyHeight);
    EXPECT_EQ(0.45, f.m_dIndoorOutdoorDiff);
    EXPECT_EQ(0.9, f.m_dSillHeight);
  }

  // Missing: the defaults stay (without a word) and the table is built from them.
  std::remove(path.c_str());
  CStoreyTableState st;
  headless::BeginCapture();
  EXPECT_EQ(kStoreySettingsDefaults, LoadStoreySettings(path.c_str(), st));
  EXPECT_EQ("", headless::EndCapture());
  // A missing file still leads to the recheck, as only row texts hold it back, so the window gets
  // its seven rows.
  ASSERT_EQ(7, st.m_rows.GetSize());
  EXPECT_NEAR(19.35, st.m_rows[6].m_dAbsHeight, 1e-9);
  EXPECT_STREQ("7", (const char*)st.m_edits.m_strCount);
}
