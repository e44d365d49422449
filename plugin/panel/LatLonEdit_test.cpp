#include "LatLonEdit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "MainDialog.h"
#include "acedhost.h"
#include "headless.h"

namespace {

// The panel's two edits are the controls under test: real windows of the
// window layer, fed keys and characters as a person's would arrive.
class DmsEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = new kdhost::HostFixture();
    ASSERT_TRUE(CreateMainDialog());
  }
  void TearDown() override {
    DestroyMainDialog();
    delete host_;
  }
  static void Keys(CDmsEdit& e, const std::string& keys) {
    for (char c : keys) {
      switch (c) {
        case '>': e.SendMessage(WM_KEYDOWN, VK_RIGHT); break;
        case '<': e.SendMessage(WM_KEYDOWN, VK_LEFT); break;
        case '^': e.SendMessage(WM_KEYDOWN, VK_UP); break;
        case 'v': e.SendMessage(WM_KEYDOWN, VK_DOWN); break;
        case 'b':
          e.SendMessage(WM_KEYDOWN, VK_BACK);
          e.SendMessage(WM_CHAR, VK_BACK);
          break;
        default: e.SendMessage(WM_CHAR, (unsigned char)c); break;
      }
    }
  }
  static std::string Text(CDmsEdit& e) {
    CString t;
    e.GetWindowText(t);
    return (const char*)t;
  }
  kdhost::HostFixture* host_ = nullptr;
};

TEST_F(DmsEditTest, TypingAndSteppingFields) {
  struct Case {
    bool longitude;
    int deg, min;
    float sec;
    const char* keys;  // typed from the degrees field
    const char* text;
    int beeps;  // digits past a field's limit, told
  } cases[] = {
      {false, 0, 30, 10, "90", "90:00:00.000", 0},        // the limit zeroes minutes and seconds
      {false, 0, 0, 0, "90>45^", "90:00:00.000", 2},     // nothing moves at the limit
      {false, 0, 0, 0, "91", "01:00:00.000", 1},          // 91 exceeds the limit: the digit alone
      {false, 1, 0, 0, "90", "90:00:00.000", 0},          // typed over the 1: 9, then 90
      {false, 1, 0, 0, "9^0", "00:00:00.000", 0},         // 9, 10 by Up, then a new entry: 0
      {false, 8, 0, 0, "7", "07:00:00.000", 0},           // a digit typed over the field replaces it
      {false, 32, 3, 0, ">54", "32:54:00.000", 0},
      {true, 0, 0, 0, "181", "001:00:00.000", 1},         // 1, 18, 181 > 180: 1
      {false, 90, 0, 0, "^", "00:00:00.000", 0},          // Up wraps the degrees
      {true, 0, 5, 0, "v", "180:00:00.000", 0},           // Down wraps to the limit
      {false, 10, 0, 0, ">59", "10:59:00.000", 0},
      {false, 10, 0, 0, ">65", "10:05:00.000", 1},        // 65 is 60 or more: 6, then 5
      {false, 10, 0, 0, "<v", "10:00:59.999", 0},         // seconds below 0 wrap
      {false, 10, 0, 59.999f, "<^", "10:00:00.000", 0},
      {false, 10, 0, 0, "<.5", "10:00:00.500", 0},
      {false, 10, 0, 0, "<59.9997", "10:00:07.000", 0},   // a full entry starts again
      {false, 10, 0, 0, "<61", "10:00:01.000", 0},        // a 6 cannot begin two-digit seconds
      {false, 10, 20, 0, ">b", "10:00:00.000", 0},        // Backspace zeroes the field
  };
  for (const Case& c : cases) {
    CDmsEdit& e = c.longitude ? (CDmsEdit&)g_pMainDlg->m_editLongitude
                              : (CDmsEdit&)g_pMainDlg->m_editLatitude;
    ASSERT_EQ(1, e.SetDms(0, c.deg, c.min, c.sec));
    e.m_szSeconds[0] = 0;
    e.SetFocus();
    e.SendMessage(WM_SETFOCUS);
    headless::BeginCapture();
    Keys(e, c.keys);
    const std::string out = headless::EndCapture();
    EXPECT_EQ(c.text, Text(e)) << c.keys;
    size_t beeps = 0;
    for (size_t at = out.find("[beep]"); at != std::string::npos; at = out.find("[beep]", at + 1)) ++beeps;
    EXPECT_EQ(size_t(c.beeps), beeps) << c.keys;
  }
}

// A text set in the edit's own form is the angle it shows (the window layer
// puts back a failed typed line this way); any other text leaves the value.
TEST_F(DmsEditTest, ATextInItsOwnFormIsTheAngleItShows) {
  CLatEdit& lat = g_pMainDlg->m_editLatitude;
  CLonEdit& lon = g_pMainDlg->m_editLongitude;
  const struct {
    CDmsEdit* edit;
    const char* text;
    int deg, min;
    float sec;
  } cases[] = {
      {&lat, "39:57:00.000", 39, 57, 0},     {&lon, "116:23:30.500", 116, 23, 30.5f},
      {&lat, "", 10, 20, 30},                {&lat, "91:00:00.000", 10, 20, 30},
      {&lat, "39 57", 10, 20, 30},           {&lon, "16:23:00.000", 10, 20, 30},
      {&lat, "39:57:00.000x", 10, 20, 30},   {&lat, "39:60:00.000", 10, 20, 30},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(1, c.edit->SetDms(1, 10, 20, 30));
    c.edit->SetWindowText(c.text);
    EXPECT_EQ(c.text, Text(*c.edit));
    int hemisphere = 0, degrees = 0, minutes = 0;
    float seconds = 0;
    c.edit->GetDms(&hemisphere, &degrees, &minutes, &seconds);
    EXPECT_EQ(1, hemisphere) << c.text;
    EXPECT_EQ(c.deg, degrees) << c.text;
    EXPECT_EQ(c.min, minutes) << c.text;
    EXPECT_EQ(c.sec, seconds) << c.text;
  }
}

TEST_F(DmsEditTest, SetDmsLimitsAndDegrees) {
  CLatEdit& lat = g_pMainDlg->m_editLatitude;
  CLonEdit& lon = g_pMainDlg->m_editLongitude;
  EXPECT_EQ(0, lat.SetDms(0, 91, 0, 0));
  EXPECT_EQ(0, lat.SetDms(0, -1, 0, 0));
  EXPECT_EQ(1, lon.SetDms(0, 180, 0, 0));
  EXPECT_EQ(0, lon.SetDms(0, 10, 60, 0));
  EXPECT_EQ(1, lat.SetDms(0, 10, 0, 59.9995f));
  EXPECT_EQ(0, lon.SetDms(0, 10, 0, 59.9995f));
  // Seconds are kept as floats: each edit takes its limit as the float holds
  // it (the float nearest 59.999 lies above the double 59.999), and nothing
  // beyond.
  const struct {
    CDmsEdit* edit;
    float seconds;
    int taken;
    const char* text;
  } limits[] = {{&lon, 59.999f, 1, "116:23:59.999"},
                {&lon, std::nextafter(59.999f, 60.0f), 0, nullptr},
                {&lat, 59.9999f, 1, "39:54:60.000"},
                {&lat, std::nextafter(59.9999f, 60.0f), 0, nullptr},
                {&lat, 59.999f, 1, "39:54:59.999"}};
  for (const auto& c : limits) {
    ASSERT_EQ(1, c.edit->SetDms(0, c.edit == &lon ? 116 : 39, c.edit == &lon ? 23 : 54, 0));
    EXPECT_EQ(c.taken, c.edit->SetDms(0, c.edit == &lon ? 116 : 39, c.edit == &lon ? 23 : 54, c.seconds))
        << c.seconds;
    if (c.text) {
      EXPECT_EQ(c.text, Text(*c.edit));
    }
  }
  // What Down on 0 seconds gives, SetDms takes back.
  ASSERT_EQ(1, lon.SetDms(0, 116, 23, 0));
  lon.SetFocus();
  lon.SendMessage(WM_SETFOCUS);
  Keys(lon, "<v");
  int hemisphere = 0, degrees = 0, minutes = 0;
  float seconds = 0;
  lon.GetDms(&hemisphere, &degrees, &minutes, &seconds);
  EXPECT_EQ(59.999f, seconds);
  EXPECT_EQ(1, lon.SetDms(0, 116, 23, seconds));
  EXPECT_EQ("116:23:59.999", Text(lon));
  EXPECT_TRUE(lon.HasAngle());
  lon.SetWindowText("");
  EXPECT_FALSE(lon.HasAngle());
  ASSERT_EQ(1, lat.SetDms(0, 39, 54, 27.0f));
  EXPECT_NEAR(39.9075, lat.GetDegrees(), 1e-12);
  ASSERT_EQ(1, lat.SetDms(1, 39, 54, 27.0f));
  EXPECT_NEAR(-39.9075, lat.GetDegrees(), 1e-12);
}

// Stepped seconds hold exactly the thousandth shown, never a float beside
// it (adding 0.001 to a float drifts from the fifth step on): the value
// used and saved is the one seen. Up and Down over the wrap at 59.999.
TEST_F(DmsEditTest, SteppedSecondsHoldWhatTheyShow) {
  CLonEdit& lon = g_pMainDlg->m_editLongitude;
  for (const char* key : {"^", "v"}) {
    ASSERT_EQ(1, lon.SetDms(0, 116, 23, 59.9f));
    lon.SetFocus();
    lon.SendMessage(WM_SETFOCUS);
    Keys(lon, "<");  // the seconds
    for (int step = 0; step < 300; ++step) {
      Keys(lon, key);
      int hemisphere = 0, degrees = 0, minutes = 0;
      float seconds = 0;
      lon.GetDms(&hemisphere, &degrees, &minutes, &seconds);
      const std::string text = Text(lon);
      ASSERT_EQ((float)std::atof(text.c_str() + 7), seconds) << key << " step " << step << ": " << text;
      ASSERT_TRUE(CDmsEdit::ShowsSeconds(seconds)) << text;
    }
  }
}

}  // namespace
