#include "DrawingCleanup.h"

#include "DrawingToolHooks.h"
#include "DrawingToolsTesting.h"
#include "UnitsAndPaths.h"
#include "acutads.h"

#include <atomic>

using namespace drawtools_test;

namespace {

int g_panelShown = 0;
void CountPanelShow() { ++g_panelShown; }

class DrawingCleanupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kdhost::LoadApplication("drawtools", Entry));
    g_panelShown = 0;
    SetPanelUnitScaleSource(&m_unitScale);
    SetMainPanelShower(CountPanelShow);
  }
  void TearDown() override {
    SetMainPanelShower(nullptr);
    SetPanelUnitScaleSource(nullptr);
  }
  kdhost::HostFixture host;
  int m_unitScale = 1;
};

// Single-point results: a marker block reference, a numbering text carrying
// the numbering application, a result polyline, and a building outline.
struct SinglePointDrawing {
  AcDbObjectId marker, numbering, plainText, pline, outline, roof;
  SinglePointDrawing() {
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbBlockTableRecord* def = new AcDbBlockTableRecord();
    def->setName("sptamber");
    AcDbBlockTable* blocks = nullptr;
    db->getBlockTable(blocks, AcDb::kForWrite);
    AcDbObjectId defId;
    blocks->add(defId, def);
    def->close();
    blocks->close();
    AcDbBlockReference* ref = new AcDbBlockReference(AcGePoint3d(50, 50, 0), defId);
    AddToDb(ref, marker);
    OnLayer(marker, "KD_RZ_SFX");
    numbering = TextOn("KD_RZ_SFX", 52, 50, "1");
    acdbRegApp("ztamberspbh");
    resbuf* data = acutBuildList(-3, 1001, "ztamberspbh", 1000, "1", 0);
    AcDbEntity* entity = nullptr;
    acdbOpenObject(entity, numbering, AcDb::kForWrite);
    entity->setXData(data->rbnext);
    entity->close();
    acutRelRb(data);
    plainText = TextOn("KD_RZ_SFX", 54, 50, "3:20");
    pline = PlineOn("KD_RZ_SFX", 56, 50);
    outline = PlineOn("KD_RZ_LK", 60, 50);
    roof = LineOn("KD_RZ_WD", 60, 55, 61, 56);
  }
};

}  // namespace

TEST(ClearCategories, FilterChainsAndSwitchingCalls) {
  EXPECT_EQ("(SETLAYERONOFF \"KD_RZ_SML;KD_RZ_DIMSML\" 4)\n",
            std::string(LayerSwitchCall(ClearCategoryLayers(6), 4)));
  EXPECT_STREQ("KD_RZ_WINFX;KD_RZ_WINGRP;", ClearCategoryLayers(2));
  EXPECT_EQ(nullptr, ClearCategoryFilter(17));
  // Row 2: three "<AND" ... "AND>" groups, the second naming the block.
  resbuf* chain = ClearCategoryFilter(2);
  int ands = 0;
  bool block = false;
  for (resbuf* rb = chain; rb != nullptr; rb = rb->rbnext) {
    if (rb->restype == -4 && std::string(rb->resval.rstring) == "<AND") ++ands;
    if (rb->restype == 2) block = std::string(rb->resval.rstring) == "tambertimeb";
  }
  acutRelRb(chain);
  EXPECT_EQ(3, ands);
  EXPECT_TRUE(block);
}

TEST_F(DrawingCleanupTest, WindowErasesTheTickedCategoriesOnly) {
  AcDbObjectId shade = PlineOn("KD_RZ_SHADE", 0, 0);
  AcDbObjectId shadeText = TextOn("KD_RZ_SHADE", 5, 0, "x");
  AcDbObjectId label = CircleOn("KD_RZ_JZBG", 10, 0);
  AcDbObjectId isochrone = LineOn("KD_RZ_SML", 0, 10, 5, 10);
  AcDbObjectId outline = PlineOn("KD_RZ_LK", 20, 0);

  host.Run("STARTCLEAR");
  ASSERT_NE(nullptr, g_pClearScrDlg);
  EXPECT_EQ(17, g_pClearScrDlg->m_list.GetCount());

  // Nothing ticked: the box, no command typed.
  std::string out = host.Run("@dlg CClearScr click 510");
  EXPECT_TRUE(Contains(out, u8"没有选择要清除的类别!")) << out;
  EXPECT_FALSE(g_pClearScrDlg->HasFilter());

  // Selecting the ticked isochrone row hides both isochrone layers.
  LineOn("KD_RZ_DIMSML", 0, 12, 5, 12);
  host.Run(Lines{"@dlg CClearScr check 509 6 1", "@dlg CClearScr choose 509 #6"});
  EXPECT_TRUE(GetLayerState("KD_RZ_SML").off);
  EXPECT_TRUE(GetLayerState("KD_RZ_DIMSML").off);
  host.Run(Lines{"@dlg CClearScr check 509 6 0", "@dlg CClearScr choose 509 #0",
            "@dlg CClearScr choose 509 #6"});
  EXPECT_FALSE(GetLayerState("KD_RZ_SML").off);

  host.Run(Lines{"(setlayeronoff \"KD_RZ_SHADE\" 0)", "@dlg CClearScr check 509 1 1",
            "@dlg CClearScr check 509 13 1", "@dlg CClearScr click 510"});
  EXPECT_TRUE(IsErased(shade));
  EXPECT_TRUE(IsErased(label));
  EXPECT_FALSE(IsErased(shadeText));
  EXPECT_FALSE(IsErased(isochrone));
  EXPECT_FALSE(IsErased(outline));
  EXPECT_FALSE(GetLayerState("KD_RZ_SHADE").off);  // every result layer on again
  ASSERT_NE(nullptr, g_pClearScrDlg);
  EXPECT_TRUE(g_pClearScrDlg->IsWindowVisible());
  EXPECT_TRUE(g_pClearScrDlg->GetDlgItem(IDC_CLEAR_ERASE)->IsWindowEnabled());
  EXPECT_FALSE(g_pClearScrDlg->HasFilter());

  // The same again erases nothing more and still shows the result layers.
  host.Run(Lines{"(setlayeronoff \"KD_RZ_JZBG\" 0)", "@dlg CClearScr click 510"});
  EXPECT_FALSE(IsErased(shadeText));
  EXPECT_FALSE(GetLayerState("KD_RZ_JZBG").off);
  EXPECT_EQ(1, g_pClearScrDlg->m_list.GetCheck(1));  // ticks stay

  // CLEARSCR without a stored filter never selects.
  host.Run("CLEARSCR");
  EXPECT_FALSE(IsErased(shadeText));

  // Closing turns the result layers on and brings the panel back.
  host.Run(Lines{"(setlayeronoff \"KD_RZ_SML\" 0)", "@dlg CClearScr click 2"});
  EXPECT_EQ(nullptr, g_pClearScrDlg);
  EXPECT_FALSE(GetLayerState("KD_RZ_SML").off);
  EXPECT_EQ(1, g_panelShown);
}

TEST_F(DrawingCleanupTest, SinglePointRowKeepsTheSiteModel) {
  SinglePointDrawing d;
  host.Run(Lines{"STARTCLEAR", "@dlg CClearScr check 509 3 1", "@dlg CClearScr click 510"});
  EXPECT_TRUE(IsErased(d.marker));
  EXPECT_TRUE(IsErased(d.numbering));
  EXPECT_TRUE(IsErased(d.plainText));
  EXPECT_TRUE(IsErased(d.pline));
  EXPECT_FALSE(IsErased(d.outline));
  EXPECT_FALSE(IsErased(d.roof));
}

TEST_F(DrawingCleanupTest, KdClearByKeyword) {
  SinglePointDrawing d;
  AcDbObjectId shade = PlineOn("KD_RZ_SHADE", 0, 0);

  // "H" has no filter of its own: nothing is selected or erased.
  std::string out = host.Run(Lines{"kdClear", "H", "ALL", ""});
  EXPECT_FALSE(IsErased(shade));
  EXPECT_FALSE(IsErased(d.outline));

  // B: everything on the single-point layer except block references.
  out = host.Run(Lines{"kdClear", "B", "ALL", ""});
  EXPECT_TRUE(Contains(out, u8"回车退出 / 选择要删除的部分")) << out;
  EXPECT_FALSE(IsErased(d.marker));
  EXPECT_TRUE(IsErased(d.numbering));
  EXPECT_TRUE(IsErased(d.plainText));
  EXPECT_TRUE(IsErased(d.pline));
  EXPECT_FALSE(IsErased(shade));

  // Enter with an empty selection erases and types nothing.
  host.Run(Lines{"(setlayeronoff \"KD_RZ_SHADE\" 0)", "kdClear", "", ""});
  EXPECT_FALSE(IsErased(shade));
  EXPECT_TRUE(GetLayerState("KD_RZ_SHADE").off);

  // Enter and a selection: every category, then the result layers on.
  host.Run(Lines{"kdClear", "", "ALL", ""});
  EXPECT_TRUE(IsErased(shade));
  EXPECT_TRUE(IsErased(d.marker));
  EXPECT_FALSE(IsErased(d.outline));
  EXPECT_FALSE(IsErased(d.roof));
  EXPECT_FALSE(GetLayerState("KD_RZ_SHADE").off);
}

TEST_F(DrawingCleanupTest, DoubleClickTogglesEveryRow) {
  LineOn("KD_RZ_SHADE", 0, 0, 1, 1);
  LineOn("KD_RZ_LK", 0, 0, 1, 1);
  host.Run("STARTCLEAR");
  ASSERT_NE(nullptr, g_pClearScrDlg);
  CClearScr* dlg = g_pClearScrDlg;
  WPARAM dblclk = MAKEWPARAM(IDC_CLEAR_LIST, LBN_DBLCLK);
  LPARAM list = (LPARAM)dlg->GetDlgItem(IDC_CLEAR_LIST)->m_hWnd;
  dlg->SendMessage(WM_COMMAND, dblclk, list);
  host.Run("");
  for (int row = 0; row < kClearCategoryCount; ++row) EXPECT_EQ(1, dlg->m_list.GetCheck(row));
  EXPECT_TRUE(GetLayerState("KD_RZ_SHADE").off);
  EXPECT_FALSE(GetLayerState("KD_RZ_LK").off);
  EXPECT_EQ(0, dlg->m_nToggleAll);
  dlg->SendMessage(WM_COMMAND, dblclk, list);
  host.Run("");
  EXPECT_EQ(0, dlg->m_list.GetCheck(16));
  EXPECT_FALSE(GetLayerState("KD_RZ_SHADE").off);
  EXPECT_EQ(1, dlg->m_nToggleAll);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// FailingNew_test.cpp: armed with n, the n-th allocation after it fails.
extern std::atomic<long> g_failIn;

namespace {

long g_clearFailAt = 0;
void FailingClearScr() {
  g_failIn = g_clearFailAt;
  CLEARSCR();
  g_failIn = 0;
}

}  // namespace

// Whichever allocation of the erase fails, the command's guard ends it and
// the window comes back with its erase button enabled.
TEST_F(DrawingCleanupTest, AFailedAllocationInTheEraseShowsTheWindowAgain) {
  host.Run("STARTCLEAR");
  CClearScr* dlg = g_pClearScrDlg;
  ASSERT_NE(nullptr, dlg);
  acedRegCmds->addCommand("KD_CLEAR_TEST", "KDCLEARFAIL", "KDCLEARFAIL", ACRX_CMD_MODAL, FailingClearScr);
  int guarded = 0;
  for (g_clearFailAt = 1; g_clearFailAt < 1000000; g_clearFailAt = g_clearFailAt * 3 / 2 + 1) {
    PlineOn("KD_RZ_SHADE", 0, 0);
    dlg->m_filters.Add(ClearCategoryFilter(1));
    const std::string out = host.Run("KDCLEARFAIL");
    g_failIn = 0;
    dlg->ReleaseFilters();
    if (!Contains(out, u8"内存不足")) break;  // it ran through
    ++guarded;
    EXPECT_TRUE(dlg->IsWindowVisible()) << g_clearFailAt << "\n" << out;
    EXPECT_TRUE(dlg->GetDlgItem(IDC_CLEAR_ERASE)->IsWindowEnabled()) << g_clearFailAt;
    dlg->ShowWindow(SW_SHOW);
    dlg->GetDlgItem(IDC_CLEAR_ERASE)->EnableWindow(TRUE);
  }
  acedRegCmds->removeGroup("KD_CLEAR_TEST");
  EXPECT_GE(guarded, 3);
  EXPECT_TRUE(dlg->IsWindowVisible());
}
#endif
