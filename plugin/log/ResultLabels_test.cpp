// Result labels (plan and facade) and the step-by-step shadow display on
// small drawings, with the panel's statistics mode and time basis.
#include "ResultLabels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "LabelRecords.h"
#include "MainDialog.h"
#include "PanelTestSupport.h"
#include "TestDrawing.h"
#include "accmd.h"
#include "acedhost.h"
#include "dbents.h"
#include "headless.h"
#include "razod60.h"
#include "DxfCheck.h"

using namespace engine_test;

namespace {

bool Has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }

CUIntArray TestColours() {
  CUIntArray c;
  for (int h = 0; h < 24; ++h) c.Add(10 + h);
  return c;
}

CSamplePoint Sample(double x, double y, double z, int total, int longest) {
  CSamplePoint s;
  s.m_pt = AcGePoint3d(x, y, z);
  s.m_nTotalLit = total;
  s.m_nLongestLit = longest;
  return s;
}

// The object's extended data in order: "<app>: <group>=<value> ..." an
// application a line.
std::string XdataChain(AcDbObjectId id) {
  AcDbObject* obj = nullptr;
  if (acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk) return "?";
  resbuf* chain = obj->xData(nullptr);
  obj->close();
  std::string out;
  for (resbuf* rb = chain; rb != nullptr; rb = rb->rbnext) {
    if (rb->restype == 1001) {
      out += std::string(out.empty() ? "" : "\n") + rb->resval.rstring + ":";
    } else if (rb->restype == 1070) {
      out += " 1070=" + std::to_string(rb->resval.rint);
    } else if (rb->restype == 1000) {
      out += std::string(" 1000=") + rb->resval.rstring;
    } else {
      out += " " + std::to_string(rb->restype) + "=?";
    }
  }
  acutRelRb(chain);
  return out;
}

AcDbObjectId LastText() {
  AcDbObjectIdArray ids;
  GetObjIdArrOnLayer("0", ids, "TEXT");
  return ids.isEmpty() ? AcDbObjectId() : ids.last();
}

std::vector<std::pair<AcDbObjectId, int>> g_redraws;
void Watch(AcDbObjectId id, int mode) { g_redraws.emplace_back(id, mode); }

void SsshowCommand() { ShowShadowsStepByStep(); }

class ResultLabels : public PanelHostTest {
 protected:
  ResultLabels() : PanelHostTest("labels") {}
  void SetUp() override {
    PanelHostTest::SetUp();
    if (HasFatalFailure()) return;
    g_pMainDlg->m_nStatMode = 0;
    g_pMainDlg->m_bBeijingTime = 1;
    g_redraws.clear();
    SetRedrawObserver(Watch);
    acedRegCmds->addCommand("KD_LABEL_TEST", "KDSSSHOW", "KDSSSHOW", ACRX_CMD_MODAL, SsshowCommand);
  }
  void TearDown() override {
    SetRedrawObserver(nullptr);
    PanelHostTest::TearDown();
  }

  // A shadow outline with its minute (none when minute < 0) and, when given,
  // its "Beijing,solar" text.
  AcDbObjectId Outline(int minute, const char* both) {
    AcDbObjectId id = AddPline({{0, 0}, {4, 0}, {4, 4}}, true, 0, 0, kShadeLayer);
    if (minute >= 0)
      SetXdata(id, kShadeTimeApp, kShadeTimeKey, 1070, minute);
    else
      SetXdata(id, kShadeTimeApp, 10702, 1070, 0);  // the application without the minute
    if (both != nullptr) SetXdata(id, kShadeBothTimesApp, kShadeBothTimesKey, 1000, both);
    return id;
  }

  // The redraws as letters of the outlines and their modes, e.g. "a2 b2 a1 ".
  std::string Trace(const std::vector<AcDbObjectId>& names) {
    std::string s;
    for (auto& r : g_redraws) {
      for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == r.first) s += std::string(1, char('a' + i)) + std::to_string(r.second) + " ";
    }
    return s;
  }
};

}  // namespace

// Texts, hour colours and the duration data of plan labels; the duration is
// the longest run in continuous mode and the total in cumulative mode.
TEST_F(ResultLabels, PlanLabelTextsAndColours) {
  struct Case {
    int total, longest, statMode;
    bool simple;
    const char* text;
    int colour;
  } cases[] = {
      {89, 89, 0, true, "1", 11},      {90, 90, 0, true, "1+", 11},
      {29, 29, 0, true, "0", 10},
      {90, 90, 0, false, "01:30", 11}, {125, 125, 0, false, "02:05", 12},
      {750, 750, 0, false, "12:30", 22},
      {90, 50, 1, false, "01:30", 11},  // runs of 50 and 40, cumulative
      {90, 50, 0, false, "00:50", 10},  // the same, continuous
      // Beyond the list: the last colour; minutes no day holds are not
      // written (their readers take minutes of one day).
      {1500, 1500, 0, false, "25:00", 33},
  };
  CUIntArray colours = TestColours();
  for (const Case& c : cases) {
    g_pMainDlg->m_nStatMode = c.statMode;
    CAnalysisParams params;
    params.m_bSimpleDisplay = c.simple;
    LabelAreaResults(Sample(3, 4, 9, c.total, c.longest), colours, 0.4, params);
    AcDbObjectId id = LastText();
    AcDbText* t = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(t, id, AcDb::kForRead));
    EXPECT_EQ(c.text, headless::GbkToUtf8(t->textStringConst())) << c.total;
    EXPECT_EQ(c.colour, t->colorIndex()) << c.total;
    EXPECT_EQ(AcDb::kTextCenter, t->horizontalMode());
    EXPECT_EQ(AcDb::kTextVertMid, t->verticalMode());
    EXPECT_DOUBLE_EQ(0.4, t->height());
    EXPECT_TRUE(t->alignmentPoint().isEqualTo(AcGePoint3d(3, 4, 0)));  // plane height 0
    t->close();
    int total = -1, longest = -1;
    const bool written = c.total <= kMaxLitMinutes;
    EXPECT_EQ(written, GetXdata(id, kLabelTimeApp, 10701, 1070, total)) << c.total;
    EXPECT_EQ(written, GetXdata(id, kLabelTimeApp, 10702, 1070, longest)) << c.total;
    if (!written) continue;
    EXPECT_EQ(c.total, total);
    EXPECT_EQ(c.longest, longest);
  }
}

// The plane height goes to z, times 1000 in a millimetre drawing.
TEST_F(ResultLabels, PlanLabelAtPlaneHeight) {
  struct Case {
    int unitScale;
    double z;
  } cases[] = {{1000, 1350}, {1, 1.35}};
  for (const Case& c : cases) {
    g_pMainDlg->m_nUnitScale = c.unitScale;
    CAnalysisParams params;
    params.m_dPlaneHeight = 1.35;
    LabelAreaResults(Sample(1, 2, 0, 60, 60), TestColours(), 1, params);
    AcDbText* t = nullptr;
    ASSERT_EQ(Acad::eOk, acdbOpenObject(t, LastText(), AcDb::kForRead));
    EXPECT_NEAR(c.z, t->alignmentPoint().z, 1e-9) << c.unitScale;
    t->close();
  }
}

// A facade label stands up and faces along the wall's outward side; it keeps
// its position and carries the wall angle and the facade flag.
TEST_F(ResultLabels, FacadeLabelStandsOnTheWall) {
  CAnalysisParams params;
  params.m_bSimpleDisplay = false;
  AcDbObjectId id;
  LabelFacadeResults(Sample(10, 5, 3, 130, 70), TestColours(), 0.5, M_PI / 2, params, id);
  ASSERT_FALSE(id.isNull());
  AcDbText* t = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(t, id, AcDb::kForRead));
  EXPECT_EQ("01:10", headless::GbkToUtf8(t->textStringConst()));
  EXPECT_EQ(11, t->colorIndex());
  EXPECT_TRUE(t->alignmentPoint().isEqualTo(AcGePoint3d(10, 5, 3)));
  EXPECT_TRUE(t->normal().isEqualTo(AcGeVector3d(1, 0, 0), AcGeTol())) << t->normal().x << ","
                                                                      << t->normal().y << ","
                                                                      << t->normal().z;
  t->close();
  CString angle, flag = "x";
  int total = 0;
  EXPECT_TRUE(GetXdata(id, kLabelTimeApp, 10703, 1000, angle));
  EXPECT_STREQ("1.570796", angle);
  EXPECT_TRUE(GetXdata(id, kLabelTimeApp, 10701, 1070, total));
  EXPECT_EQ(130, total);
  EXPECT_TRUE(GetXdata(id, "LMFLAG", 10009, 1000, flag));
  EXPECT_STREQ("", flag);
  // The items and their order as they have always been.
  EXPECT_EQ("tamberluxtime: 1070=10701 1070=130 1070=10702 1070=70 1070=10703 1000=1.570796\nLMFLAG: 1070=10009 1000=",
            XdataChain(id));

  // The labels and their data (the empty flag text included) save clean.
  LabelAreaResults(Sample(1, 2, 0, 60, 60), TestColours(), 1, params);
  std::string path = ::testing::TempDir() + "kd_result_labels.dxf", error;
  ASSERT_TRUE(kdhost::SaveDocument(host_->Document(), path, error)) << error;
  EXPECT_EQ("", KdDxfCheck(path));
}

// A label's records read back as they were written, or are not written at
// all: a wall angle beyond a turn loses whole turns; minutes no day holds or
// an angle that is no number leave the label without data and are named.
TEST_F(ResultLabels, LabelRecordsReadBackOrAreNotWritten) {
  CAnalysisParams params;
  struct Case {
    bool facade;
    int total;
    double wallAngle;
    const char* angle;  // stored; null: nothing written
  } cases[] = {
      {true, 130, 2 * M_PI + 0.5, "0.500000"},
      {true, 130, -7.0, "-0.716815"},
      {true, 130, 2 * M_PI, "6.283185"},  // a full turn stays as it is
      {true, 1500, 1.0, nullptr},
      {true, 130, std::nan(""), nullptr},
      {false, 1441, 0, nullptr},
      {false, -1, 0, nullptr},
  };
  for (const Case& c : cases) {
    headless::BeginCapture();
    AcDbObjectId id;
    if (c.facade) {
      LabelFacadeResults(Sample(10, 5, 3, c.total, 70), TestColours(), 0.5, c.wallAngle, params, id);
    } else {
      LabelAreaResults(Sample(1, 2, 0, c.total, 60), TestColours(), 1, params);
      id = LastText();
    }
    const std::string out = headless::EndCapture();
    ASSERT_FALSE(id.isNull());
    const std::string what = std::to_string(c.total) + " " + std::to_string(c.wallAngle);
    if (c.angle == nullptr) {
      EXPECT_EQ("", XdataChain(id)) << what;
      EXPECT_TRUE(Has(out, u8"的日照数据(" + std::to_string(c.total))) << what << out;
      EXPECT_TRUE(Has(out, u8"未写入！")) << what << out;
      continue;
    }
    EXPECT_EQ("", out) << what;
    int total = 0;
    double angle = 0;
    EXPECT_EQ(KdRecordRead::Read, KdReadXdataItem(kLitTotalRecord, id, total)) << what;
    EXPECT_EQ(KdRecordRead::Read, KdReadXdataItem(kLabelFacadeAngleRecord, id, angle)) << what;
    CString text;
    EXPECT_TRUE(GetXdata(id, kLabelTimeApp, kFacadeAngleItemKey, 1000, text));
    EXPECT_STREQ(c.angle, text) << what;
  }
}

// The step prompt: minutes of the day as written, the other basis beyond the
// day either way (a minute before the day keeps its sign before the hour).
TEST(ShadowStepPrompt, MinutesInAndBeyondTheDay) {
  const char* tail = "阴影区。回车显示下一时刻阴影";
  struct Case {
    int minute, basis;
    const char* text;
  } cases[] = {
      {485, 1, "\n  8:05(北京时)"},
      {1605, 1, "\n 26:45(北京时)"},
      {600, 2, "\n 10:00(太阳时)"},
      {-481, 2, "\n -8:01(太阳时)"},
      {-30, 2, "\n -0:30(太阳时)"},
      {-615, 0, "\n -10:15"},
      {0, 0, "\n  0:00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CString(c.text) + tail, ShadowStepPrompt(c.minute, c.basis)) << c.minute;
}

TEST(AssignValueRanks, EqualMinutesShareANumberWithoutGaps) {
  struct Case {
    std::vector<int> minutes, ranks;
  } cases[] = {
      {{540, 540, 630}, {1, 1, 2}},
      {{600, 540, 700, 540, 600}, {2, 1, 3, 1, 2}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    CShadowDisplayRecordArray records;
    for (int m : c.minutes) {
      CShadowDisplayRecord r;
      r.m_nMinute = m;
      records.Add(r);
    }
    AssignValueRanks(records);
    std::vector<int> got;
    for (INT_PTR i = 0; i < records.GetSize(); ++i) got.push_back(records[i].m_nOrder);
    EXPECT_EQ(c.ranks, got);
  }
}

TEST_F(ResultLabels, RedrawIgnoresModesOutsideTheRange) {
  AcDbObjectIdArray ids;
  ids.append(Outline(540, nullptr));
  RedrawEntities(ids, 5);
  RedrawEntities(ids, -1);
  EXPECT_TRUE(g_redraws.empty());
  RedrawEntities(ids, 2);
  ASSERT_EQ(1u, g_redraws.size());
  EXPECT_EQ(2, g_redraws[0].second);
}

// 09:00, 09:00 and 10:30 step in two stages; every outline is blanked first
// and shown again at the end.
TEST_F(ResultLabels, StepDisplayInBeijingTime) {
  std::vector<AcDbObjectId> o = {Outline(500, "540,528"), Outline(500, "540,528"),
                                 Outline(600, "630,618")};
  std::string out = host_->Run({"KDSSSHOW", "ALL", "", "", ""});
  EXPECT_TRUE(Has(out, u8"回车退出 / 请选择要逐时显示的阴影:")) << out;
  EXPECT_TRUE(Has(out, u8"\n  9:00(北京时)阴影区。回车显示下一时刻阴影")) << out;
  EXPECT_TRUE(Has(out, u8"\n 10:30(北京时)阴影区。回车显示下一时刻阴影")) << out;
  EXPECT_EQ("a2 b2 c2 a1 b1 a2 b2 c1 a1 b1 c1 ", Trace(o));
}

// The basis follows the panel; one outline without the two times leaves the
// prompts without a basis and steps by the stored minutes.
TEST_F(ResultLabels, StepDisplayTimeBasis) {
  struct Case {
    int beijing;
    bool allTimes;
    const char* prompt;
  } cases[] = {
      {0, true, u8"\n  8:48(太阳时)阴影区。"},
      {1, true, u8"\n  9:00(北京时)阴影区。"},
      {1, false, u8"\n  9:00阴影区。"},  // the text still gives the minute
      {1, false, u8"\n 10:20阴影区。"},
  };
  for (const Case& c : cases) {
    g_pMainDlg->m_bBeijingTime = c.beijing;
    AcDbObjectIdArray old;
    GetObjIdArrOnLayer(kShadeLayer, old, "LWPOLYLINE");
    for (int i = 0; i < old.length(); ++i) {
      AcDbEntity* e = nullptr;
      if (acdbOpenObject(e, old[i], AcDb::kForWrite) == Acad::eOk) e->erase(), e->close();
    }
    Outline(500, "540,528");
    Outline(620, c.allTimes ? "660,648" : nullptr);
    std::string out = host_->Run({"KDSSSHOW", "ALL", "", "", ""});
    EXPECT_TRUE(Has(out, c.prompt)) << out;
  }
}

// Outlines without a minute are blanked while the others step and come back
// at the end; alone, nothing steps and they are shown again.
TEST_F(ResultLabels, StepDisplayOutlinesWithoutMinute) {
  std::vector<AcDbObjectId> o = {Outline(-1, nullptr), Outline(540, "540,528")};
  std::string out = host_->Run({"KDSSSHOW", "ALL", "", ""});
  EXPECT_EQ("a2 b2 b1 a1 b1 ", Trace(o));
  EXPECT_TRUE(Has(out, u8"\n  9:00(北京时)阴影区")) << out;
}

TEST_F(ResultLabels, StepDisplayOnlyOutlinesWithoutMinute) {
  std::vector<AcDbObjectId> o = {Outline(-1, nullptr), Outline(-1, nullptr)};
  std::string out = host_->Run({"KDSSSHOW", "ALL", "", ""});
  EXPECT_EQ("a2 b2 a1 b1 ", Trace(o));
  EXPECT_FALSE(Has(out, u8"阴影区")) << out;
}

// Esc at the first stage stops the stepping and shows everything again; an
// empty selection does nothing.
TEST_F(ResultLabels, StepDisplayEscapeAndEmptySelection) {
  std::vector<AcDbObjectId> o = {Outline(540, "540,528"), Outline(600, "600,588")};
  std::string out = host_->Run({"KDSSSHOW", "ALL", "", "^C"});
  EXPECT_FALSE(Has(out, u8"10:00(北京时)")) << out;
  EXPECT_EQ("a2 b2 a1 a1 b1 ", Trace(o));
  g_redraws.clear();
  host_->Run(std::vector<std::string>{"KDSSSHOW", ""});
  EXPECT_TRUE(g_redraws.empty());
}
