#include "LayerTools.h"

#include "DrawingToolsTesting.h"

using namespace drawtools_test;

namespace {

class LayerToolsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(kdhost::LoadApplication("drawtools", Entry)); }
  kdhost::HostFixture host;
};

}  // namespace

TEST_F(LayerToolsTest, SetLayerOnOffModes) {
  for (const char* layer : {"KD_RZ_SML", "KD_RZ_DIMSML", "KD_RZ_SHADE", "KD_RZ_LK", "OTHER"})
    LineOn(layer, 0, 0, 1, 1);

  // Mode 0 takes the text as one name: no layer is called that.
  host.Run("(setlayeronoff \"KD_RZ_SML;KD_RZ_DIMSML\" 0)");
  EXPECT_FALSE(GetLayerState("KD_RZ_SML").off);
  host.Run("(setlayeronoff \"KD_RZ_SML;KD_RZ_DIMSML\" 4)");
  EXPECT_TRUE(GetLayerState("KD_RZ_SML").off);
  EXPECT_TRUE(GetLayerState("KD_RZ_DIMSML").off);
  EXPECT_FALSE(GetLayerState("KD_RZ_SHADE").off);
  host.Run("(setlayeronoff \"kd_rz_sml\" 1)");  // no case
  EXPECT_FALSE(GetLayerState("KD_RZ_SML").off);

  host.Run("(setlayeronoff \"KD_RZ_LK\" 0)");
  host.Run("(setlayeronoff \"ALL\" 2)");  // result layers only
  EXPECT_TRUE(GetLayerState("KD_RZ_SHADE").off);
  EXPECT_TRUE(GetLayerState("KD_RZ_SML").off);
  EXPECT_FALSE(GetLayerState("OTHER").off);
  host.Run("(setlayeronoff \"ALL\" 3)");  // drawing lacks most result layers: no error
  EXPECT_FALSE(GetLayerState("KD_RZ_SHADE").off);
  EXPECT_FALSE(GetLayerState("KD_RZ_DIMSML").off);
  EXPECT_TRUE(GetLayerState("KD_RZ_LK").off);

  // A name without a mode, or no argument at all, changes nothing.
  host.Run("(setlayeronoff \"KD_RZ_SHADE\")");
  host.Run("(setlayeronoff)");
  EXPECT_FALSE(GetLayerState("KD_RZ_SHADE").off);
}

TEST_F(LayerToolsTest, PickedLayersAskOnceAndHonourTheAnswer) {
  LineOn("A", 0, 0, 10, 0);
  LineOn("A", 0, 5, 10, 5);
  LineOn("B", 0, 10, 10, 10);
  LineOn("C", 0, 15, 10, 15);

  // Escape at the first pick changes nothing.
  host.Run(Lines{"LAYOFFSEL", "^C"});
  EXPECT_FALSE(GetLayerState("A").off);

  // A twice (asked once, Enter takes it), B refused with "n", C taken with "Y".
  std::string out = host.Run(Lines{"LAYOFFSEL", "5,0", "", "5,5", "5,10", "n", "5,15", "Y", ""});
  EXPECT_TRUE(Contains(out, u8"请选择要关闭层上的图形:")) << out;
  size_t first = out.find(u8"选中A层,是否选择该层(Y or N):<Y>");
  ASSERT_NE(std::string::npos, first) << out;
  EXPECT_EQ(std::string::npos, out.find(u8"选中A层", first + 1)) << out;
  EXPECT_TRUE(GetLayerState("A").off);
  EXPECT_FALSE(GetLayerState("B").off);
  EXPECT_TRUE(GetLayerState("C").off);
}

TEST_F(LayerToolsTest, CommandsOnTheOtherLayers) {
  LineOn("A", 0, 0, 10, 0);
  LineOn("B", 0, 10, 10, 10);
  LineOn("C", 0, 20, 10, 20);
  host.Run(Lines{"LAYFSELOUT", "5,0", "", ""});
  EXPECT_FALSE(GetLayerState("A").frozen);
  EXPECT_TRUE(GetLayerState("B").frozen);
  EXPECT_TRUE(GetLayerState("C").frozen);
  EXPECT_FALSE(GetLayerState("0").frozen);  // the current layer cannot be frozen

  host.Run(Lines{"LAYLOCKSELOUT", "5,0", "", ""});
  EXPECT_FALSE(GetLayerState("A").locked);
  EXPECT_TRUE(GetLayerState("0").locked);

  host.Run(Lines{"LAYOFFSELOUT", "5,0", "N", ""});  // nothing taken: nothing done
  EXPECT_FALSE(GetLayerState("0").off);
}

TEST_F(LayerToolsTest, ManagerWindowTogglesAndRestoresAllLayers) {
  LineOn("A", 0, 0, 10, 0);
  LineOn("B", 0, 10, 10, 10);
  host.Run("TCGL");
  ASSERT_NE(nullptr, g_pLayerDlg);
  EXPECT_TRUE(g_pLayerDlg->IsWindowVisible());
  host.Run("TCGL");
  ASSERT_NE(nullptr, g_pLayerDlg);
  EXPECT_FALSE(g_pLayerDlg->IsWindowVisible());
  host.Run("TCGL");
  EXPECT_TRUE(g_pLayerDlg->IsWindowVisible());

  // A button types its command; the buttons below switch every layer back.
  host.Run(Lines{"@dlg CLayerMgrDlg click 272", "5,0", "", "5,10", "", ""});
  EXPECT_TRUE(GetLayerState("A").frozen);
  EXPECT_TRUE(GetLayerState("B").frozen);
  host.Run(Lines{"(setlayeronoff \"A\" 0)", "LAYLOCKSEL", "5,10", "", ""});
  EXPECT_TRUE(GetLayerState("A").off);
  host.Run(Lines{"@dlg CLayerMgrDlg click 274", "@dlg CLayerMgrDlg click 275",
            "@dlg CLayerMgrDlg click 276"});
  EXPECT_FALSE(GetLayerState("A").off);
  EXPECT_FALSE(GetLayerState("B").locked);
  EXPECT_FALSE(GetLayerState("A").frozen);
  EXPECT_FALSE(GetLayerState("B").frozen);

  host.Run("@dlg CLayerMgrDlg close");
  EXPECT_EQ(nullptr, g_pLayerDlg);
  EXPECT_TRUE(DestroyLayerMgrDlg());
}
