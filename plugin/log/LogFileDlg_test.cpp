/*
 * Drives the analysis log window end to end on a headless host. Tests store entries with the real
 * writers or by hand in the drawing's dictionaries, open the window through its panel body, then
 * play clicks, commands and prompt answers as script lines through Run. Results are read back from
 * the list, the record lists, the dictionaries, the view and the settings. The window is reached
 * through g_pLogFileDlg, which is null whenever none is open, so helpers that read the list need
 * an earlier successful opening. The refill is a typed host command, so its effect shows only once
 * the host has run it.
 */
#include "LogFileDlg.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DictStorage.h"
#include "DocEvents.h"
#include "FileSizeLimitTesting.h"
#include "LogEntries.h"
#include "MainDialog.h"
#include "ModelessRegistry.h"
#include "PanelHooks.h"
#include "PanelTestSupport.h"
#include "accmd.h"
#include "acedhost.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"

namespace {

// Dialog and drawing texts are GBK while the expected literals are UTF-8, so one side has to be
// converted before a comparison. U brings program text to UTF-8.
std::string U(const CString& gbk) { return headless::GbkToUtf8(std::string((LPCSTR)gbk)); }
// The opposite direction of U, for searching the raw GBK bytes of an exported file.
std::string G(const char* utf8) { return headless::Utf8ToGbk(utf8); }

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A command body returns nothing, but the LISP function returns a result code, so this wrapper
// drops the code to make it registrable as a command.
void DeleteAllCommand() { c_kdDelAllLogItem(); }

// Fixture that gives a test its own host, main panel and set of log commands. Its helpers write
// entries, run script lines and read the window's state back. A test may leave the window open,
// because TearDown closes it.
class LogFileDlgTest : public ::testing::Test {
 protected:
  // The order matters: the settings location and the host come first, then the main panel, whose
  // pointer the entry writers receive, and then the log window's registration and its commands.
  void SetUp() override {
    install_ = ::testing::TempDir() + "kdtamber_logwin_install/";
    ASSERT_EQ(0, system(("mkdir -p " + install_).c_str()));
    std::ofstream(install_ + "lockpara.dat", std::ios::binary).write(std::string(36, '\0').data(), 36);
    ASSERT_TRUE(PointRegistryAt(install_, ::testing::TempDir() + "kdtamber_logwin_registry.txt"));
    host_ = new kdhost::HostFixture();
    // The capture keeps whatever creating the panel prints out of the test's output.
    headless::BeginCapture();
    ASSERT_TRUE(CreateMainDialog());
    headless::EndCapture();
    RegisterLogWindow();
    const char* group = "KD_LOGWIN_TEST";
    // The window changes the drawing by typing these names at the host, so they have to be
    // registered before the first opening; otherwise the typed refill would find no command and
    // the list would stay empty. One group name lets TearDown remove them together.
    acedRegCmds->addCommand(group, "LOGDLGFILLCHECKLIST", "LOGDLGFILLCHECKLIST", ACRX_CMD_MODAL, LOGDLGFILLCHECKLIST);
    acedRegCmds->addCommand(group, "LOGDLGANSWERCHECKLIST", "LOGDLGANSWERCHECKLIST", ACRX_CMD_MODAL, LOGDLGANSWERCHECKLIST);
    acedRegCmds->addCommand(group, "LOGDLGINSERTPARA", "LOGDLGINSERTPARA", ACRX_CMD_MODAL, LOGDLGINSERTPARA);
    acedRegCmds->addCommand(group, "LOGDLGDELITEM", "LOGDLGDELITEM", ACRX_CMD_MODAL, LOGDLGDELITEM);
    acedRegCmds->addCommand(group, "SHOWOPERATEVIEW", "SHOWOPERATEVIEW", ACRX_CMD_MODAL, SHOWOPERATEVIEW);
    acedRegCmds->addCommand(group, "kdDelAllLogItem", "kdDelAllLogItem", ACRX_CMD_MODAL, DeleteAllCommand);
  }
  // Undoes SetUp from the top down: the window goes while the commands, the panel and the host it
  // relies on still exist, and the host is deleted last.
  void TearDown() override {
    CloseLogFileDlg();
    acedRegCmds->removeGroup("KD_LOGWIN_TEST");
    DestroyMainDialog();
    delete host_;
  }

  AcDbObjectId AddLine(double y) {
    AcDbObjectId id;
    AddToDb(new AcDbLine(AcGePoint3d(0, y, 0), AcGePoint3d(10, y, 0)), id);
    return id;
  }
  AcDbHandle HandleOf(AcDbObjectId id) {
    AcDbHandle h;
    IdToHandle(&h, id);
    return h;
  }
  // A general entry of a kind of list 1 with the line as its analysed entity.
  void WriteGeneral(int position, AcDbObjectId line, double height = 1.35) {
    // The handle list stays empty for a null id, which gives an entry without analysed entities. A
    // line gives a list of one, hence a count of 1 in the last column.
    AcDbHandleArray analysed;
    if (!line.isNull()) analysed.append(HandleOf(line));
    headless::BeginCapture();
    ASSERT_EQ(1, WriteGeneralAssayLog(analysed, AcDbHandleArray(), AcDbHandleArray(),
                                      GetAssayKindName(1, position), g_pMainDlg, height, 0, 0));
    headless::EndCapture();
  }
  // Opens the window the way DISPHISTORY does and runs the refill it types.
  CTamberAllLogFileDlg* Open() {
    // The first Run lets the host finish anything still pending. The panel body then opens the
    // window and types the refill, and the second Run executes it. Without that last step a caller
    // would look at a list that is not filled yet. The return value is null when no window came
    // up.
    std::string out = Run({});
    EXPECT_EQ(1, RunPanelBody(kBodyLogChecklist));
    out = Run({});
    return g_pLogFileDlg;
  }
  std::string Run(const std::vector<std::string>& lines) { return host_->Run(lines); }
  // Reads one column from top to bottom as UTF-8, so a whole column can be compared with a vector
  // in one check. It needs an open window.
  std::vector<std::string> Column(int col) {
    std::vector<std::string> out;
    for (int row = 0; row < g_pLogFileDlg->m_list.GetItemCount(); ++row)
      out.push_back(U(g_pLogFileDlg->m_list.GetItemText(row, col)));
    return out;
  }
  // Copies the row map into a vector. Its element i belongs to row i, so comparing it with a list
  // of numbers checks both which entries are shown and their order.
  std::vector<int> RowMap() {
    const CArray<int, int>& map = g_pLogFileDlg->m_list.m_rowMap;
    return std::vector<int>(map.GetData(), map.GetData() + map.GetSize());
  }
  std::string Read(const std::string& path) {
    // Binary mode keeps the CR LF pairs as they are on disk. A file that cannot be opened reads as
    // an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The view's centre is how the tests tell which saved view is current, since the entries are
  // written under different centres.
  AcGePoint3d ViewCentre() {
    AcGePoint3d c;
    GetSysVar("VIEWCTR", c);
    return c;
  }
  // An entity that cannot be opened for reading, for instance an erased one, counts as not
  // highlighted. The entity is closed again before returning, so later commands can open it for
  // writing.
  bool Highlighted(AcDbObjectId id) {
    AcDbEntity* e = nullptr;
    if (acdbOpenAcDbEntity(e, id, AcDb::kForRead) != Acad::eOk) return false;
    bool on = e->isHighlighted();
    e->close();
    return on;
  }

  std::string install_;
  kdhost::HostFixture* host_ = nullptr;
};

}  // namespace

TEST_F(LogFileDlgTest, OpensFoldedWithItsColumnsAndAnEmptyList) {
  headless::BeginCapture();
  CTamberAllLogFileDlg* dlg = Open();
  std::string out = headless::EndCapture();
  ASSERT_NE(nullptr, dlg);
  EXPECT_FALSE(Contains(out, "Error")) << out;
  EXPECT_FALSE(Contains(out, "[AutoCAD]")) << out;
  EXPECT_EQ(0, dlg->m_list.GetItemCount());
  EXPECT_TRUE(dlg->IsWindowVisible());
  CString caption;
  dlg->GetWindowText(caption);
  EXPECT_EQ(u8"分析日志：", U(caption));

  // List width 330: 26, 107, 119, 59.
  const char* titles[] = {u8"序", u8"分析类别", u8"分析时间", u8"相关实体"};
  // Integer division makes these widths: 330 / 18 is 18, plus 8 gives 26; 1980 / 18 is 110, less 3
  // gives 107; 4290 / 36 is 119; 2310 / 36 is 64, less 5 gives 59. Together they take 311 of the
  // 330 pixels.
  const int widths[] = {330 / 18 + 8, 6 * 330 / 18 - 3, 13 * 330 / 36, 7 * 330 / 36 - 5};
  for (int i = 0; i < 4; ++i) {
    LVCOLUMN item = {};
    char text[64] = {};
    // GetColumn fills only the fields named in the mask, and the title goes into the caller's
    // buffer, so the buffer and its size have to be set before the call.
    item.mask = LVCF_TEXT | LVCF_FMT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ASSERT_TRUE(dlg->m_list.GetColumn(i, &item));
    EXPECT_EQ(titles[i], headless::GbkToUtf8(text)) << i;
    EXPECT_EQ(widths[i], dlg->m_list.GetColumnWidth(i)) << i;
    // The format word can carry other header bits, so only the justification part is compared. The
    // time column alone is centred.
    EXPECT_EQ(i == 2 ? LVCFMT_CENTER : LVCFMT_LEFT, item.fmt & LVCFMT_JUSTIFYMASK) << i;
  }
  const DWORD ex = dlg->m_list.GetExtendedStyle();
  // The mask limits the check to the three styles required here, leaving the list free to carry
  // further ones.
  EXPECT_EQ(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES,
            ex & (LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES));
  EXPECT_EQ(1, dlg->m_bAutoRestore);
  EXPECT_EQ(u8"插入相关参数", U(dlg->m_labelInsert.GetTipText()));
  EXPECT_EQ(u8"折叠恢复对话框", U(dlg->m_labelFold.GetTipText()));
  EXPECT_EQ(u8"导出日志", U(dlg->m_labelExport.GetTipText()));

  // Folded: down to the hidden default button; the fold label toggles.
  CRect rect;
  dlg->GetWindowRect(&rect);
  EXPECT_EQ(148, rect.Height());
  // The unfolded height is kept while the window stands at 148 pixels, which is what lets the fold
  // label bring it back to 277.
  EXPECT_EQ(277, dlg->m_nFullHeight);
  Run({"@dlg CTamberAllLogFileDlg click 496"});
  dlg->GetWindowRect(&rect);
  EXPECT_EQ(277, rect.Height());
  EXPECT_EQ(1, dlg->m_bExpanded);
  Run({"@dlg CTamberAllLogFileDlg click 496"});
  dlg->GetWindowRect(&rect);
  EXPECT_EQ(148, rect.Height());

  // Export and insert do nothing with an empty detail text.
  out = Run({"@dlg CTamberAllLogFileDlg click 589", "@dlg CTamberAllLogFileDlg click 494"});
  // The export would ask for a file named ParseLog, so the missing name shows that no file dialog
  // was reached.
  EXPECT_FALSE(Contains(out, "ParseLog")) << out;
  AcDbObjectIdArray notes;
  // The notes are TEXT entities on this layer, so an empty result means the insert label drew
  // nothing.
  GetObjIdArrOnLayer("KD_RZ_FXSM", notes, "TEXT");
  EXPECT_EQ(0, notes.length());
}

// One entry of every kind loads whole, in the order written, each into the
// list of its class.
TEST_F(LogFileDlgTest, ADrawingWithEveryKindLoadsWhole) {
  const AcDbObjectId a = AddLine(0), b = AddLine(5), c = AddLine(10);
  // These become entries 1 to 11, one for each kind of list 1, so the kinds of list 2 start at row
  // index 11.
  for (int i = 0; i < ASSAY_KIND1_COUNT; ++i) WriteGeneral(i, a);
  headless::BeginCapture();
  AcDbHandleArray one;
  one.append(HandleOf(a));
  for (int pos : {ASSAY_FACADE_ISO, ASSAY_FACADE_AREA})
    ASSERT_EQ(1, WriteFacadeAssayLog(one, AcDbHandleArray(), GetAssayKindName(2, pos), g_pMainDlg,
                                     AcGePoint3d(), AcGePoint3d(10, 0, 0), 0, 10, 1, 60, 0, 0));
  CPosAssaySource position;
  // Three of the position lists get one entity each, and the related-entities column is expected
  // to show their sum, 3.
  position.m_lists[0].append(a);
  position.m_lists[2].append(b);
  position.m_lists[3].append(c);
  ASSERT_EQ(1, WritePosAssayLog(GetAssayKindName(2, ASSAY_POSITION), g_pMainDlg, &position));
  CHeightAssaySource height;
  height.m_nWindowMode = 1;
  height.m_lists[0].append(a);
  height.m_lists[1].append(b);
  height.m_heights.append(30);
  ASSERT_EQ(1, WriteHeightAssayLog(GetAssayKindName(2, ASSAY_HEIGHT), g_pMainDlg, &height));
  CWindowAssaySource window;
  window.m_obstructions.append(a);
  window.m_windows.append(b);
  window.m_windows.append(c);
  ASSERT_EQ(1, WriteWindowAssayLog(GetAssayKindName(2, ASSAY_WINDOW), g_pMainDlg, &window));
  CCompareAssaySource compare;
  compare.m_lists[1].append(c);
  ASSERT_EQ(1, WriteLineCompareAssayLog(GetAssayKindName(2, ASSAY_LINE_COMPARE), g_pMainDlg, &compare));
  ASSERT_EQ(1, WritePointCompareAssayLog(GetAssayKindName(2, ASSAY_POINT_COMPARE), g_pMainDlg, &compare));
  headless::EndCapture();

  CTamberAllLogFileDlg* dlg = Open();
  // 11 general entries, 2 facade, 1 position, 1 height, 1 window and 2 compare entries make 18.
  ASSERT_EQ(18, dlg->m_list.GetItemCount());
  const std::vector<std::string> kinds = Column(1);
  for (int i = 0; i < ASSAY_KIND1_COUNT; ++i) EXPECT_EQ(U(GetAssayKindName(1, i)), kinds[i]);
  EXPECT_EQ(u8"多层单点分析", kinds[8]);  // written by nothing, loaded as general
  const std::vector<std::string> counts = Column(3);
  // Expected entity counts from row index 11 on: one line for each facade entry, three for the
  // position, one plus one for the height, one obstruction plus two windows, and one for each
  // comparison.
  const std::vector<std::string> wantTail = {"1", "1", "3", "2", "3", "1", "1"};
  EXPECT_EQ(wantTail, std::vector<std::string>(counts.begin() + 11, counts.end()));
  EXPECT_EQ("18", Column(0)[17]);
  std::vector<int> map = RowMap();
  // Nothing was skipped or deleted, so here the total entry number equals the row's position.
  for (int i = 0; i < 18; ++i) EXPECT_EQ(i + 1, map[i]);
  EXPECT_EQ(11u, dlg->m_general.size());
  EXPECT_EQ(2u, dlg->m_facade.size());
  EXPECT_EQ(1u, dlg->m_pos.size());
  EXPECT_EQ(1u, dlg->m_height.size());
  EXPECT_EQ(1u, dlg->m_window.size());
  EXPECT_EQ(2u, dlg->m_compare.size());
  // No kind written above lands in the spare list.
  EXPECT_EQ(0u, dlg->m_spare.size());

  // Refilling again gives the same list, not a doubled one.
  Run({"LOGDLGFILLCHECKLIST"});
  EXPECT_EQ(18, dlg->m_list.GetItemCount());
  EXPECT_EQ(11u, dlg->m_general.size());
}

// What the loader skips, silently or with its one message.
TEST_F(LogFileDlgTest, LoaderSkipsGapsOfTheStore) {
  const AcDbObjectId a = AddLine(0);
  for (int i = 0; i < 3; ++i) WriteGeneral(ASSAY_POINT, a);
  // Removing the middle entry leaves a gap: the numbers of entries 1 and 3 do not move up, and the
  // loader has to step over 2 without a message.
  DeleteAssayLogEntry(GetAssayKindName(1, ASSAY_POINT), 2, "tamberview_2");

  // An earlier-version position entry: no block lines, all three lists counted.
  CPosAssayLog earlier;
  earlier.m_strTitle = "Keldar日照分析7.5";
  earlier.m_strKind = "位置推算";
  earlier.m_nTotalNumber = 4;
  earlier.m_nKindNumber = 1;
  resbuf* chain = nullptr;
  // The qualified call writes only the base class's header values, not the position class's own
  // layout. The values after it are appended by hand in the earlier order, and since a chain is
  // read in sequence, that order must not change.
  earlier.CAssayLog::ToRb(&chain);
  AcDbHandleArray lists[3];
  lists[0].append(AcDbHandle(0x501u, 0u));
  lists[2].append(AcDbHandle(0x502u, 0u));
  // With one handle in the first list, none in the second and two in the third, the count shown
  // for this entry has to be 3.
  lists[2].append(AcDbHandle(0x503u, 0u));
  for (const AcDbHandleArray& l : lists) WriteRbPairArr(l, &chain);
  for (int i = 0; i < 3; ++i) WriteRbReal(i, &chain);
  WriteRbInt(1, &chain);
  WriteRbInt(2, &chain);
  WriteRbString("x", &chain);
  WriteRbInt(3, &chain);
  WriteRbString("y", &chain);
  WriteRbString("z", &chain);
  ASSERT_EQ(1, SetDictXrecordChain("位置推算", "1", chain, nullptr));
  // The chain still belongs to the test after it has been stored, so it is released here.
  acutRelRb(chain);
  // A height entry whose chain its class cannot read.
  resbuf* broken = nullptr;
  // The chain ends after a single string, so reading it as a height record fails and the entry is
  // left out of both the list and m_height.
  WriteRbString("Keldar日照分析8.1", &broken);
  ASSERT_EQ(1, SetDictXrecordChain("高度推算", "1", broken, nullptr));
  acutRelRb(broken);
  // An index maps a total number to "kind,number in that kind". Entry 4 points to the earlier
  // position record, 5 to the broken chain, 6 cannot be split, 7 names a kind with no record here,
  // 8 a record number that was not written, and 9 record 3 a second time.
  struct Index {
    const char* key;
    const char* text;
  } indexes[] = {{"4", "位置推算,1"}, {"5", "高度推算,1"}, {"6", "no comma"}, {"7", "其他分析,1"},
                 {"8", "单点分析,9"}, {"9", "单点分析,3"}};
  for (const Index& i : indexes) ASSERT_EQ(1, SetDictString("Log_TotalCmdNumber", i.key, i.text, nullptr));
  // The indexes above bypass the writers, so the total counter has to be raised by hand for the
  // loader to reach entry 9.
  ASSERT_EQ(1, SetDictInt("Log_TotalCmdNumber", "Log_TotalCmdNumber", 9, nullptr));

  headless::BeginCapture();
  CTamberAllLogFileDlg* dlg = Open();
  std::string out = headless::EndCapture();
  EXPECT_FALSE(Contains(out, "GetFromDictXrecord Error!")) << out;
  // Entries 1 and 3, the position entry, and entry 9 (a second index of
  // record 3).
  EXPECT_EQ((std::vector<int>{1, 3, 4, 3}), RowMap());
  EXPECT_EQ((std::vector<std::string>{"1", "2", "3", "4"}), Column(0));
  EXPECT_EQ("3", Column(3)[2]);
  ASSERT_EQ(1u, dlg->m_pos.size());
  // The full text is the header, a line break and the parameter text, closed by two line breaks
  // that separate it from the next entry's text when several rows are selected.
  EXPECT_EQ(U(dlg->m_pos[0].GetHeaderText() + "\r\n" + dlg->m_pos[0].m_para.FormatText()) +
                "\r\n\r\n",
            U(dlg->m_pos[0].GetText()));
  EXPECT_EQ(0u, dlg->m_height.size());

  // An index string that is missing altogether is the one message.
  ASSERT_EQ(1, SetDictInt("Log_TotalCmdNumber", "Log_TotalCmdNumber", 10, nullptr));
  // The message waits for an answer, so the script supplies one ahead of the command that raises
  // it.
  out = Run({"@answer ok", "LOGDLGFILLCHECKLIST"});
  EXPECT_TRUE(Contains(out, "GetFromDictXrecord Error!")) << out;
  EXPECT_EQ(4, dlg->m_list.GetItemCount());

  // A damaged counter far beyond the index strings: still the one message.
  ASSERT_EQ(1, SetDictInt("Log_TotalCmdNumber", "Log_TotalCmdNumber", 100000, nullptr));
  out = Run({"@answer ok", "LOGDLGFILLCHECKLIST"});
  // When the first and the last occurrence are at the same place, the message is not repeated for
  // each of the numbers without an index string.
  EXPECT_EQ(out.find("GetFromDictXrecord Error!"), out.rfind("GetFromDictXrecord Error!")) << out.substr(0, 300);
  EXPECT_EQ(4, dlg->m_list.GetItemCount());

  // An index string far beyond the rest, within the counter: it loads, and the
  // numbers missing before it are still the one message.
  ASSERT_EQ(1, SetDictString("Log_TotalCmdNumber", "300000", "位置推算,1", nullptr));
  ASSERT_EQ(1, SetDictInt("Log_TotalCmdNumber", "Log_TotalCmdNumber", 400000, nullptr));
  out = Run({"@answer ok", "LOGDLGFILLCHECKLIST"});
  EXPECT_EQ(out.find("GetFromDictXrecord Error!"), out.rfind("GetFromDictXrecord Error!")) << out.substr(0, 300);
  EXPECT_TRUE(Contains(out, "GetFromDictXrecord Error!")) << out.substr(0, 300);
  // The four rows from before, plus one for index 300000, which points to the position record
  // again.
  EXPECT_EQ(5, dlg->m_list.GetItemCount());
}

// A total counter outside the numbers' range (as an overflow left it), or
// no number at all, does not hide the entries.
TEST_F(LogFileDlgTest, CounterOutOfItsRangeListsEveryEntry) {
  const AcDbObjectId a = AddLine(0);
  for (int i = 0; i < 2; ++i) WriteGeneral(ASSAY_POINT, a);
  for (const char* counter : {"-2147483648", "1000000000", "0", "abc", ""}) {
    // The counter is written as a string because values such as "abc" and the empty one could not
    // be stored as an integer.
    ASSERT_EQ(1, SetDictString("Log_TotalCmdNumber", "Log_TotalCmdNumber", counter, nullptr));
    // Closing first makes each counter value go through a fresh opening and not just a refill of
    // the list left by the previous one.
    CloseLogFileDlg();
    headless::BeginCapture();
    Open();
    const std::string out = headless::EndCapture();
    ASSERT_NE(nullptr, g_pLogFileDlg) << out;
    EXPECT_EQ((std::vector<int>{1, 2}), RowMap()) << counter << out.substr(0, 300);
  }
}

TEST_F(LogFileDlgTest, SelectionShowsDetailTextsAndRestoresTheView) {
  const AcDbObjectId a = AddLine(0);
  Run({"ZOOM", "C", "100,100", "50"});
  // An entry keeps the view that is current when it is written. The zooms between the writes give
  // the two entries different centres, and the last zoom moves away from both, so a restored view
  // can be told from an unchanged one.
  WriteGeneral(ASSAY_POINT, a, 1.5);
  Run({"ZOOM", "C", "300,-40", "50"});
  WriteGeneral(ASSAY_SHADOW, a, 2.5);
  Run({"ZOOM", "C", "0,0", "80"});
  CTamberAllLogFileDlg* dlg = Open();
  ASSERT_EQ(2, dlg->m_list.GetItemCount());
  const CString first = dlg->m_general[0].GetKindText();
  const CString second = dlg->m_general[1].GetKindText();

  // One row: its text; the auto-restore brings back its view.
  Run({"@dlg CTamberAllLogFileDlg click 490 0 1"});
  // The member and the edit control are checked separately, since the text has to reach both.
  EXPECT_EQ(U(first), U(dlg->m_strDetail));
  CString shown;
  dlg->GetDlgItemText(CTamberAllLogFileDlg::IDC_DETAIL, shown);
  EXPECT_EQ(U(first), U(shown));
  EXPECT_TRUE(ViewCentre().isEqualTo(AcGePoint3d(100, 100, 0))) << ViewCentre().x;
  // Restoring the view uses up the remembered entry, so no restore is left pending.
  EXPECT_EQ(0, dlg->m_bRemembered);

  // Both rows: both texts in row order, the view of the last one.
  dlg->m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  dlg->m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  // Setting a second row's state leaves the first one selected. The empty script then gives the
  // host the chance to run the view command that the selection typed.
  Run({});
  EXPECT_EQ(U(first + second), U(dlg->m_strDetail));
  EXPECT_TRUE(ViewCentre().isEqualTo(AcGePoint3d(300, -40, 0))) << ViewCentre().x;

  // Auto-restore off: the text, no view; SHOWOPERATEVIEW reads the flag
  // when it runs.
  Run({"ZOOM", "C", "0,0", "80", "@dlg CTamberAllLogFileDlg check 493 0",
       "@dlg CTamberAllLogFileDlg click 490 0 1"});
  EXPECT_EQ(U(first), U(dlg->m_strDetail));
  // With auto-restore off, the selected entry is remembered but its view is not applied.
  EXPECT_EQ(1, dlg->m_bRemembered);
  Run({"SHOWOPERATEVIEW"});
  // The command finds the flag off and leaves the centre at 0,0, yet it still clears the
  // remembered entry, so a later run has nothing old to restore.
  EXPECT_TRUE(ViewCentre().isEqualTo(AcGePoint3d(0, 0, 0)));
  EXPECT_EQ(0, dlg->m_bRemembered);

  // The hidden button shows the text in a message box.
  dlg->GetDlgItem(CTamberAllLogFileDlg::IDC_POPUP)->ShowWindow(SW_SHOW);
  std::string out = Run({"@dlg CTamberAllLogFileDlg click 492"});
  // The first 40 bytes are enough to recognise the text without depending on how the message box
  // output continues.
  EXPECT_TRUE(Contains(out, U(first).substr(0, 40))) << out;
}

TEST_F(LogFileDlgTest, TickingABoxHighlightsTheEntrysEntities) {
  const AcDbObjectId a = AddLine(0), b = AddLine(5);
  WriteGeneral(ASSAY_POINT, a);
  CPosAssaySource position;
  position.m_nMode = 1;
  position.m_lists[0].append(a);
  position.m_lists[1].append(b);
  headless::BeginCapture();
  ASSERT_EQ(1, WritePosAssayLog(GetAssayKindName(2, ASSAY_POSITION), g_pMainDlg, &position));
  headless::EndCapture();
  CTamberAllLogFileDlg* dlg = Open();
  ASSERT_EQ(2, dlg->m_list.GetItemCount());
  // A cell reads 2 while its box is unticked, 1 once it is ticked and 0 where the column has no
  // box. Only column 3 carries one.
  EXPECT_EQ(2, dlg->m_list.GetCellCheck(1, 3));
  EXPECT_EQ(0, dlg->m_list.GetCellCheck(1, 1));

  std::string out = Run({"@dlg CTamberAllLogFileDlg click 490 1 3"});
  EXPECT_EQ(1, dlg->m_list.GetCellCheck(1, 3));
  // The entry's entities are spread over two lists, and both lists have to be highlighted by the
  // one tick.
  EXPECT_TRUE(Highlighted(a));
  EXPECT_TRUE(Highlighted(b));
  EXPECT_FALSE(Contains(out, u8"警告")) << out;
  Run({"@dlg CTamberAllLogFileDlg click 490 1 3"});
  EXPECT_FALSE(Highlighted(a));
  EXPECT_FALSE(Highlighted(b));

  // A click outside column 3 changes nothing.
  Run({"@dlg CTamberAllLogFileDlg click 490 0 2"});
  // Row 0 analysed the same line, so a click that wrongly toggled its box would show up here.
  EXPECT_FALSE(Highlighted(a));

  // Erased since the analysis: the warning with their number when ticked,
  // nothing when unticked.
  AcDbEntity* e = nullptr;
  // The line is erased directly in the drawing, so the log entry still holds its handle. That is
  // the state in which a tick finds fewer entities than were recorded.
  ASSERT_EQ(Acad::eOk, acdbOpenAcDbEntity(e, a, AcDb::kForWrite));
  e->erase();
  e->close();
  out = Run({"@dlg CTamberAllLogFileDlg click 490 1 3"});
  EXPECT_TRUE(Contains(out, u8"\n警告: 有 1 个实体未找到,可能已被删除!\n")) << out;
  // One missing entity does not stop the rest: of the two recorded, a is counted in the warning
  // and b is still highlighted.
  EXPECT_TRUE(Highlighted(b));
  out = Run({"@dlg CTamberAllLogFileDlg click 490 1 3"});
  EXPECT_FALSE(Contains(out, u8"警告")) << out;
  EXPECT_FALSE(Highlighted(b));
}

TEST_F(LogFileDlgTest, ExportWritesTheDetailTextUnchanged) {
  WriteGeneral(ASSAY_POINT, AddLine(0));
  CTamberAllLogFileDlg* dlg = Open();
  Run({"@dlg CTamberAllLogFileDlg click 490 0 1"});
  const std::string path = install_ + "ParseLog.txt";
  // Any file from an earlier run is removed, so the text compared below can only come from this
  // export.
  std::remove(path.c_str());
  // The file answer comes before the click because the click opens the file dialog that takes it.
  std::string out = Run({"@file " + path, "@dlg CTamberAllLogFileDlg click 589"});
  // Both sides are compared as raw bytes, so a conversion of the encoding or of the line ends
  // would fail here.
  EXPECT_EQ(std::string((LPCSTR)dlg->m_strDetail), Read(path));
  EXPECT_TRUE(Contains(Read(path), G(u8"分析类别: 单点分析\r\n")));
  out = Run({"@file " + install_ + "no/such/folder/x.txt", "@dlg CTamberAllLogFileDlg click 589"});
  EXPECT_TRUE(Contains(out, u8"创建文件失败!\n" + install_ + "no/such/folder/x.txt")) << out;

  // A full disk: the earlier export stays whole and the failure is told.
  const std::string earlier = Read(path);
  {
    // Writes beyond 16 bytes fail while this object lives, and the detail text is longer than
    // that. The inner block ends the limit before the checks run.
    FileSizeLimit full(16);
    out = Run({"@file " + path, "@dlg CTamberAllLogFileDlg click 589"});
  }
  EXPECT_TRUE(Contains(out, u8"创建文件失败!")) << out;
  // The target must not be emptied before the new text is complete, or a failed export would
  // destroy the one already there.
  EXPECT_EQ(earlier, Read(path));
}

TEST_F(LogFileDlgTest, DeletingRowsRemovesTheirEntriesAndRenumbers) {
  const AcDbObjectId a = AddLine(0);
  for (int i = 0; i < 3; ++i) WriteGeneral(ASSAY_POINT, a);
  CTamberAllLogFileDlg* dlg = Open();
  ASSERT_EQ(3, dlg->m_list.GetItemCount());

  // Row 2 of 3 through the context menu.
  std::string out = Run({"@dlg CTamberAllLogFileDlg click 490 1 1", "@popup 32892",
                         "@dlg CTamberAllLogFileDlg rclick 490 1 1"});
  // Positions and entry numbers part ways after a deletion: the rows read 1 and 2, while the map
  // keeps 1 and 3, which later deletions need to find the right entries.
  EXPECT_EQ((std::vector<std::string>{"1", "2"}), Column(0));
  EXPECT_EQ((std::vector<int>{1, 3}), RowMap());
  resbuf* rb = nullptr;
  EXPECT_EQ(0, GetDictXrecord("单点分析", "2", &rb, nullptr));
  // The view's name ends in the total entry number. It is removed with its entry, while the view
  // of entry 3 stays.
  EXPECT_EQ(0, HasNamedView("tamberview_2", nullptr));
  EXPECT_EQ(1, HasNamedView("tamberview_3", nullptr));
  EXPECT_TRUE(dlg->IsWindowVisible());
  EXPECT_EQ(0, dlg->m_bDeleting);
  // The kind and key of the last deletion remain readable after the command has finished.
  EXPECT_EQ(u8"单点分析", U(dlg->m_strDelKind));
  EXPECT_EQ("2", std::string((LPCSTR)dlg->m_strDelKey));

  // Loading again shows entries 1 and 3 without a message.
  out = Run({"LOGDLGFILLCHECKLIST"});
  // The refill numbers the rows anew but leaves the stored entry numbers alone, so 3 does not
  // become 2.
  EXPECT_EQ((std::vector<int>{1, 3}), RowMap());
  EXPECT_FALSE(Contains(out, "Error")) << out;

  // "全部删除" takes only the rows shown: an entry written after the refill
  // stays and shows after the next one; the counters stay.
  WriteGeneral(ASSAY_SHADOW, a);
  Run({"@dlg CTamberAllLogFileDlg click 490 0 1", "@popup 32929",
       "@dlg CTamberAllLogFileDlg rclick 490 0 1"});
  EXPECT_EQ(0, dlg->m_list.GetItemCount());
  EXPECT_EQ(0, GetDictXrecord("单点分析", "1", &rb, nullptr));
  EXPECT_EQ(0, GetDictXrecord("单点分析", "3", &rb, nullptr));
  int total = 0, perKind = 0;
  EXPECT_EQ(1, GetDictInt("Log_TotalCmdNumber", "Log_TotalCmdNumber", &total, nullptr));
  // Three single-point entries and one shadow entry were written, so the total is 4 and the
  // per-kind counter 3. Deletion lowers neither.
  EXPECT_EQ(4, total);
  EXPECT_EQ(1, GetDictInt("单点分析", "NO_Number", &perKind, nullptr));
  EXPECT_EQ(3, perKind);
  Run({"LOGDLGFILLCHECKLIST"});
  EXPECT_EQ((std::vector<std::string>{u8"阴影分析"}), Column(1));
  WriteGeneral(ASSAY_POINT, a);
  Run({"LOGDLGFILLCHECKLIST"});
  // The shadow entry is 4 and the new one gets 5. Numbers 1 to 3 are not handed out again, so a
  // new entry cannot collide with an old number.
  EXPECT_EQ((std::vector<int>{4, 5}), RowMap());

  // Without a selection the menu does not open; without the window the
  // LISP function answers RTNORM.
  dlg->m_list.SetItemState(-1, 0, LVIS_SELECTED);
  // The list has two rows, so a right click on row 5 hits none and selects nothing by itself.
  out = Run({"@dlg CTamberAllLogFileDlg rclick 490 5"});
  EXPECT_FALSE(Contains(out, "[popup menu]")) << out;
  CloseLogFileDlg();
  EXPECT_EQ(RTNORM, c_kdDelAllLogItem());
}

TEST_F(LogFileDlgTest, AnalysisNotesSkipBlankLines) {
  // The two heights differ so that the title and the lines below it can be told apart by both
  // their size and their spacing.
  g_pMainDlg->m_dTextHeight = 2;
  g_pMainDlg->m_dTitleTextHeight = 4;
  WriteGeneral(ASSAY_POINT, AddLine(0));
  CTamberAllLogFileDlg* dlg = Open();
  Run({"@dlg CTamberAllLogFileDlg click 490 0 1"});
  ASSERT_FALSE(dlg->m_strDetail.IsEmpty());
  // The detail text is replaced by one with outer spaces, an empty line and a line of spaces, the
  // cases the notes have to trim or drop.
  dlg->m_strDetail = "  first\r\n\r\n   \r\nsecond  \r\n";
  SetSysVar("CMDECHO", 1);
  // The second script line answers the insertion point prompt that the click's command raises.
  std::string out = Run({"@dlg CTamberAllLogFileDlg click 494", "10,20"});
  EXPECT_TRUE(Contains(out, u8"请输入插入点")) << out;
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer("KD_RZ_FXSM", ids, "TEXT");
  // The title stands at the picked y of 20. The next line is 6 lower, 1.5 times the title height
  // of 4, and the one after it 3 lower, 1.5 times the text height of 2. A blank line that took up
  // space would push "second" below 11.
  struct Want {
    const char* text;
    double y, height;
  } want[] = {{u8"分析说明", 20, 4}, {"first", 14, 2}, {"second", 11, 2}};
  ASSERT_EQ(3, ids.length());
  for (int i = 0; i < 3; ++i) {
    AcDbText* t = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(t, ids[i], AcDb::kForRead));
    EXPECT_EQ(want[i].text, headless::GbkToUtf8(t->textStringConst()));
    EXPECT_NEAR(10, t->position().x, 1e-9);
    EXPECT_NEAR(want[i].y, t->position().y, 1e-9);
    EXPECT_NEAR(want[i].height, t->height(), 1e-12);
    t->close();
  }
  // The command restores the saved variables (the notes layer stays
  // current) and shows the window again.
  CString layer;
  GetSysVar("CLAYER", layer);
  EXPECT_EQ("KD_RZ_FXSM", std::string((LPCSTR)layer));
  EXPECT_EQ(1, GetSysVar("CMDECHO"));
  EXPECT_TRUE(dlg->IsWindowVisible());

  // A cancelled point draws nothing.
  Run({"@dlg CTamberAllLogFileDlg click 494", "^C"});
  // The array is emptied so that the count covers only this query. It is still 3 because the notes
  // drawn before the cancelled point remain.
  ids.setLogicalLength(0);
  GetObjIdArrOnLayer("KD_RZ_FXSM", ids, "TEXT");
  EXPECT_EQ(3, ids.length());
}

TEST_F(LogFileDlgTest, ClosingRemembersThePlaceAndDocumentsCloseTheWindow) {
  CTamberAllLogFileDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  // A second opening returns the same window and does not create another.
  EXPECT_EQ(dlg, Open());  // one at a time
  // The registry knows the window by the address of its global pointer, and the entry has to be
  // gone once the window is closed.
  EXPECT_TRUE(IsModelessWindowRegistered(&g_pLogFileDlg));
  dlg->MoveWindow(50, 60, 340, 277);
  Run({"@dlg CTamberAllLogFileDlg close"});
  EXPECT_EQ(nullptr, g_pLogFileDlg);
  EXPECT_FALSE(IsModelessWindowRegistered(&g_pLogFileDlg));
  int x = 0, y = 0;
  EXPECT_EQ(1, GetSettingInt("xpos", &x));
  EXPECT_EQ(1, GetSettingInt("ypos", &y));
  EXPECT_EQ(50, x);
  EXPECT_EQ(60, y);

  dlg = Open();
  CRect rect;
  dlg->GetWindowRect(&rect);
  // The window was closed at a height of 277 but opens at 148: only the corner is stored, and the
  // height comes from the folded start.
  EXPECT_EQ(CRect(50, 60, 50 + 340, 60 + 148), rect);
  // What the reader refuses the writer does not store, and a stored value
  // the reader refuses is not taken.
  const struct {
    int left, top;             // the window's corner at closing
    const char *xpos, *ypos;   // then stored (nullptr: as the closing left it)
    const char *keptX, *keptY; // what the registry holds after the closing
    int openX, openY;          // the corner at the next opening
  } cases[] = {
      {70, 80, nullptr, nullptr, "70", "80", 70, 80},
      {40000, 80, nullptr, nullptr, "70", "80", 70, 80},
      {90, -40000, nullptr, nullptr, "70", "80", 70, 80},
      {90, 100, "2147483647", nullptr, "90", "100", -1, -1},
      {90, 100, nullptr, "12abc", "90", "100", -1, -1},
  };
  // The rows build on one another. 40000 and -40000 lie outside -32767..32767, so neither
  // coordinate is written and 70,80 from the first row stays in the settings, even where the other
  // coordinate was valid. In the last two rows 90,100 is written at closing, then one value is
  // spoiled by hand.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top));
    dlg->MoveWindow(c.left, c.top, 340, 148);
    Run({"@dlg CTamberAllLogFileDlg close"});
    CString kept;
    EXPECT_TRUE(ReadSettingString("xpos", kept));
    EXPECT_STREQ(c.keptX, kept);
    EXPECT_TRUE(ReadSettingString("ypos", kept));
    EXPECT_STREQ(c.keptY, kept);
    // The bad value goes in between closing and opening. Written any earlier, it would be
    // overwritten by the corner stored at closing.
    if (c.xpos) WriteSettingString("xpos", c.xpos);
    if (c.ypos) WriteSettingString("ypos", c.ypos);
    dlg = Open();
    dlg->GetWindowRect(&rect);
    // A negative openX marks the rows where the stored corner must not be used. Where the window
    // opens by itself is not fixed here, so only the stored values are ruled out. The valid 100 is
    // refused along with the bad xpos, because the corner is taken as a pair.
    if (c.openX >= 0) {
      EXPECT_EQ(CPoint(c.openX, c.openY), rect.TopLeft());
    } else {
      EXPECT_NE(2147483647, rect.left);
      EXPECT_NE(100, rect.top);
    }
  }
  // Enter leaves it open.
  Run({"@dlg CTamberAllLogFileDlg key enter"});
  EXPECT_EQ(dlg, g_pLogFileDlg);

  // Keep-focus query: the answer is where the cursor was at the last check.
  Run({"@mouse CTamberAllLogFileDlg 490"});
  EXPECT_TRUE(dlg->m_bMouseInside);
  EXPECT_EQ(1, dlg->SendMessage(WM_HOST_KEEPFOCUS));
  Run({"@mouse 3000,3000"});
  EXPECT_EQ(1, dlg->SendMessage(WM_HOST_KEEPFOCUS));
  // The cursor left before the previous query, which still answered 1 and only then took note of
  // the new place. This is the first query to answer 0.
  EXPECT_EQ(0, dlg->SendMessage(WM_HOST_KEEPFOCUS));

  // Both messages close the window and answer 1. Each pass opens it again because the one before
  // left none.
  for (UINT message : {WM_DOC_CREATED, WM_DOC_TO_BE_DESTROYED}) {
    dlg = Open();
    ASSERT_NE(nullptr, dlg);
    EXPECT_EQ(1, DocWindow(kDocWndAnalysisLog)->SendMessage(message));
    EXPECT_EQ(nullptr, g_pLogFileDlg);
  }
  // A document becoming current closes it too.
  Open();
  OnDocumentBecameCurrent(host_->Document());
  EXPECT_EQ(nullptr, g_pLogFileDlg);

  // The unload destroys a window left open.
  Open();
  // Besides destroying the window, the unload has to clear the global pointer, or later code would
  // use a window that is gone.
  DestroyModelessWindows();
  EXPECT_EQ(nullptr, g_pLogFileDlg);
}

// The corner is stored as the keep-focus queries find it, both values at
// once, and the registry is written again only when it moved.
TEST_F(LogFileDlgTest, KeepFocusStoresTheCornerWhenItMoved) {
  CTamberAllLogFileDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  // The inode number identifies the settings file as last written: writing a new file and renaming
  // it over the old one changes the number. The result is -1 when the file does not exist.
  const auto fileId = [] {
    struct stat st;
    return stat(RegGetStorageFile().c_str(), &st) == 0 ? (long long)st.st_ino : -1LL;
  };
  // From the second corner on only one coordinate changes, first x and then y, so a move along a
  // single axis must also be noticed. -20 is a valid coordinate left of the screen's origin.
  for (CPoint corner : {CPoint(30, 40), CPoint(-20, 40), CPoint(-20, 75)}) {
    dlg->MoveWindow(corner.x, corner.y, 340, 148);
    dlg->SendMessage(WM_HOST_KEEPFOCUS);
    int x = 0, y = 0;
    EXPECT_TRUE(ReadLogWindowCorner(x, y));
    EXPECT_EQ(corner, CPoint(x, y));
    const long long written = fileId();
    dlg->SendMessage(WM_HOST_KEEPFOCUS);
    // The second query finds the corner where the first one stored it and must leave the file
    // alone.
    EXPECT_EQ(written, fileId()) << "written again unmoved";
  }
  CloseLogFileDlg();
}

TEST_F(LogFileDlgTest, ShownAgainByTheMenuAndFailedCreation) {
  CTamberAllLogFileDlg* dlg = Open();
  dlg->ShowWindow(SW_HIDE);
  WriteGeneral(ASSAY_POINT, AddLine(0));
  Open();
  EXPECT_TRUE(dlg->IsWindowVisible());
  // The entry was written while the window was hidden, so a count of 1 shows that opening it again
  // also refills the list.
  EXPECT_EQ(1, dlg->m_list.GetItemCount());
  CloseLogFileDlg();

  headless::BeginCapture();
  // No dialog template has this id, so creation fails. The pointer has to stay null, or a later
  // opening would take the window as existing.
  EXPECT_EQ(0, OpenLogFileDlg(0x7FFF));
  std::string out = headless::EndCapture();
  EXPECT_TRUE(Contains(out, u8"\n不能创建对话框.\n")) << out;
  EXPECT_EQ(nullptr, g_pLogFileDlg);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// FailingNew_test.cpp: armed with n, the n-th allocation after it fails.
extern std::atomic<long> g_failIn;

namespace {

// A command body takes no arguments, so the allocation to fail and the body to run are handed over
// in these two variables. Both have to be set before KDLOGFAIL is run.
long g_logFailAt = 0;
void (*g_logFailBody)() = nullptr;
void FailingLogCmd() {
  // Arming happens directly before the body and disarming directly after it, so the count starts
  // inside the command under test and the allocations of the host and the test are not hit.
  g_failIn = g_logFailAt;
  g_logFailBody();
  g_failIn = 0;
}

// Whichever allocation of a deletion or of the inserted notes fails, the
// command's guard ends it and the window it hid is shown again.
TEST_F(LogFileDlgTest, AFailedAllocationInADeletionOrTheNotesShowsTheWindowAgain) {
  const AcDbObjectId a = AddLine(0);
  // A pass can use up one entry when its deletion gets far enough. The loop below makes at most 32
  // passes, so 40 entries leave a row to select each time.
  for (int i = 0; i < 40; ++i) WriteGeneral(ASSAY_POINT, a);
  CTamberAllLogFileDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  acedRegCmds->addCommand("KD_LOGWIN_TEST", "KDLOGFAIL", "KDLOGFAIL", ACRX_CMD_MODAL, FailingLogCmd);
  struct Case {
    const char* name;
    void (*body)();
    std::vector<std::string> answers;
  };
  // The notes command asks for a point, so its case brings an answer; the deletion needs none.
  for (const Case& c : {Case{"delete", LOGDLGDELITEM, {}}, Case{"notes", LOGDLGINSERTPARA, {"10,20"}}}) {
    g_logFailBody = c.body;
    int guarded = 0;
    // The failing allocation moves on in growing steps, 1, 2, 4, 7, 11, 17 and so on, which
    // samples the whole command without a pass for each single allocation.
    for (g_logFailAt = 1; g_logFailAt < 1000000; g_logFailAt = g_logFailAt * 3 / 2 + 1) {
      Run({"LOGDLGFILLCHECKLIST"});
      ASSERT_GT(dlg->m_list.GetItemCount(), 0);
      dlg->m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
      // Set after the row is selected, because the selection puts the entry's own text here. The
      // notes need at least one line that is not blank.
      dlg->m_strDetail = "first\r\nsecond";
      std::vector<std::string> lines{"KDLOGFAIL"};
      lines.insert(lines.end(), c.answers.begin(), c.answers.end());
      const std::string out = Run(lines);
      // Disarmed once more in case the body was left without reaching the reset that follows it.
      g_failIn = 0;
      // Without the out-of-memory text no allocation failed, which means the command made fewer
      // allocations than the number armed and larger numbers would add nothing.
      if (!Contains(out, u8"内存不足")) break;  // it ran through
      ++guarded;
      EXPECT_TRUE(dlg->IsWindowVisible()) << c.name << " " << g_logFailAt << "\n" << out;
      // The window is shown again after a failed check, so one bad pass does not make the
      // following ones fail as well.
      if (!dlg->IsWindowVisible()) dlg->ShowWindow(SW_SHOW);
    }
    // At least three passes must really have failed an allocation; otherwise the loop would have
    // ended early and shown nothing about the guard.
    EXPECT_GE(guarded, 3) << c.name;
    EXPECT_TRUE(dlg->IsWindowVisible()) << c.name;
  }
}

}  // namespace
#endif
