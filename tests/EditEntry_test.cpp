// A script's "@dlg ... set" on the panel's edits against a person's typed
// entry: key by key into the focused edit, then the focus moves on. The panel
// must hand the same values to the analyses either way, and a value the edit
// does not take is reported by the verb.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "AnalysisParams.h"
#include "MainDialog.h"
#include "PanelTestSupport.h"

namespace {

// What the analyses take from the panel: the site's degrees and the interval.
struct Taken {
  double latitude = 0, longitude = 0;
  int step = 0;
  std::string text;  // what the edit shows
};

class EditEntry : public PanelHostTest {
 protected:
  EditEntry() : PanelHostTest("editentry") {}

  // Back to the panel's values before each entry.
  void Reset() {
    g_pMainDlg->m_editLatitude.SetDms(0, 39, 57, 0);
    g_pMainDlg->m_editLongitude.SetDms(0, 116, 19, 0);
    g_pMainDlg->m_editLatitude.m_szSeconds[0] = 0;  // the seconds typed so far
    g_pMainDlg->m_editLongitude.m_szSeconds[0] = 0;
    g_pMainDlg->m_editInterval.SetWindowText("10");
    g_pMainDlg->GetDlgItem(IDC_SOLAR_TERM)->SetFocus();
  }

  Taken Read(int id) {
    Taken t;
    CString shown;
    g_pMainDlg->GetDlgItem(id)->GetWindowText(shown);
    t.text = (LPCSTR)shown;
    EXPECT_EQ(RTNORM, CheckPanelQuietly());
    g_pMainDlg->ShowWindow(SW_SHOW);  // the guard hides the panel
    CAnalysisParams params;
    EXPECT_TRUE(GetAnalysisParams(params));
    t.latitude = g_pMainDlg->m_editLatitude.GetDegrees();
    t.longitude = g_pMainDlg->m_editLongitude.GetDegrees();
    t.step = params.m_nStep;
    return t;
  }

  // A person: focus on the edit with its whole text selected, each key
  // pressed (its character follows), then Tab to the next control.
  void Keys(int id, const std::string& text) {
    CWnd* edit = g_pMainDlg->GetDlgItem(id);
    edit->SetFocus();
    edit->SendMessage(EM_SETSEL, 0, -1);
    for (char c : text) {
      UINT vk = c == ' ' ? VK_SPACE : (UINT)toupper((unsigned char)c);
      bool key = c == ' ' || isalnum((unsigned char)c);
      if (key) edit->SendMessage(WM_KEYDOWN, vk, 1);
      edit->SendMessage(WM_CHAR, (WPARAM)(unsigned char)c, 1);
      if (key) edit->SendMessage(WM_KEYUP, vk, 0xC0000001);
    }
    g_pMainDlg->GetNextDlgTabItem(edit)->SetFocus();
  }
  Taken Typed(int id, const std::string& text) {
    Reset();
    Keys(id, text);
    return Read(id);
  }
  // The edit's text form of an angle.
  static std::string Dms(int d, int m, float s, bool latitude) {
    char buf[32];
    snprintf(buf, sizeof buf, latitude ? "%02d:%02d:%06.3f" : "%03d:%02d:%06.3f", d, m, (double)s);
    return buf;
  }

  // The script's line; refused: the verb's message ("" when taken).
  Taken Set(int id, const std::string& text, std::string& refused) {
    Reset();
    std::string out = host_->Run({"@dlg Ctamberdlg set " + std::to_string(id) + " \"" + text + "\""});
    size_t at = out.find("@dlg");
    refused = at == std::string::npos ? "" : out.substr(at);
    return Read(id);
  }
};

TEST_F(EditEntry, ScriptSetEqualsATypedEntry) {
  struct Case {
    int id;
    const char* text;
    const char* shown;  // what the edit then shows
    double latitude, longitude;
    int step;
    bool refused;
  } cases[] = {
      // Degrees, a blank to the next field, minutes, seconds.
      {IDC_LATITUDE, "31 14 00", "31:14:00.000", 31 + 14 / 60.0, 116 + 19 / 60.0, 10, false},
      {IDC_LATITUDE, "31 14 27.5", "31:14:27.500", 31 + 14 / 60.0 + 27.5 / 3600, 116 + 19 / 60.0, 10, false},
      // A letter key picks a field: m minutes.
      {IDC_LATITUDE, "22m30", "22:30:00.000", 22.5, 116 + 19 / 60.0, 10, false},
      // Colons are no keys of the edit: the digits run on in the degrees field
      // (the entry replaces the whole angle, so the minutes are 0).
      {IDC_LATITUDE, "31:14:00", "00:00:00.000", 0, 116 + 19 / 60.0, 10, true},
      // 95 is beyond the limit: the 5 starts the field again.
      {IDC_LATITUDE, "95", "05:00:00.000", 5, 116 + 19 / 60.0, 10, true},
      {IDC_LONGITUDE, "121 28 30", "121:28:30.000", 39 + 57 / 60.0, 121 + 28 / 60.0 + 30 / 3600.0, 10, false},
      {IDC_LONGITUDE, "200", "000:00:00.000", 39 + 57 / 60.0, 0, 10, true},
      // A field picked by its letter after the degrees: the field skipped shows
      // 0, so the value shown is the value typed.
      {IDC_LATITUDE, "39x30", "39:00:30.000", 39 + 30 / 3600.0, 116 + 19 / 60.0, 10, false},
      {IDC_LONGITUDE, "121x15", "121:00:15.000", 39 + 57 / 60.0, 121 + 15 / 3600.0, 10, false},
      // A letter first keeps the fields before it (no digit replaced the
      // angle): not the value typed.
      {IDC_LATITUDE, "x30", "39:57:30.000", 39 + 57 / 60.0 + 30 / 3600.0, 116 + 19 / 60.0, 10, true},
      // 60 minutes are beyond the limit: the 0 starts the field again.
      {IDC_LATITUDE, "m60", "39:00:00.000", 39, 116 + 19 / 60.0, 10, true},
      // The interval edit: digits within its range; letters and a digit beyond are refused.
      {IDC_INTERVAL, "5", "5", 39 + 57 / 60.0, 116 + 19 / 60.0, 5, false},
      {IDC_INTERVAL, "60", "60", 39 + 57 / 60.0, 116 + 19 / 60.0, 60, false},
      {IDC_INTERVAL, "abc", "10", 39 + 57 / 60.0, 116 + 19 / 60.0, 10, true},
      {IDC_INTERVAL, "500", "50", 39 + 57 / 60.0, 116 + 19 / 60.0, 50, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.text);
    std::string refused;
    Taken set = Set(c.id, c.text, refused);
    Taken typed = Typed(c.id, c.text);
    EXPECT_EQ(c.shown, set.text);
    EXPECT_EQ(typed.text, set.text);
    EXPECT_NEAR(c.latitude, set.latitude, 1e-4);
    EXPECT_NEAR(c.longitude, set.longitude, 1e-4);
    EXPECT_EQ(typed.latitude, set.latitude);
    EXPECT_EQ(typed.longitude, set.longitude);
    EXPECT_EQ(c.step, set.step);
    EXPECT_EQ(typed.step, set.step);
    EXPECT_EQ(c.refused, !refused.empty()) << refused;
    if (c.refused) {
      EXPECT_NE(std::string::npos, refused.find("shows \"" + std::string(c.shown) + "\" after typing")) << refused;
    }
  }
}

// Keys into the edit that has the focus go on from where the last key left
// it: a field is picked by its letter or an arrow, cleared with Backspace and
// typed, the other fields keep what they showed. Only the verb that gives the
// edit the focus selects its whole text, as Tab does.
TEST_F(EditEntry, FieldByFieldEntryGoesOnFromTheLastKey) {
  struct Case {
    std::vector<std::string> lines;  // after "@dlg Ctamberdlg "
    int id;
    const char* shown;
  } cases[] = {
      {{"key d 1021", "key backspace", "type 1021 23", "key m", "key backspace", "type 1021 8"}, IDC_LATITUDE,
       "23:08:27.500"},
      {{"key m 1021", "type 1021 5"}, IDC_LATITUDE, "32:05:27.500"},
      {{"key x 1021", "key backspace", "type 1021 9"}, IDC_LATITUDE, "32:03:09.000"},
      {{"type 1021 31", "key right 1021", "type 1021 14"}, IDC_LATITUDE, "31:14:00.000"},
      {{"type 1021 31", "type 1021 \" 14\""}, IDC_LATITUDE, "31:14:00.000"},
      {{"type 1023 116", "key m 1023", "type 1023 23"}, IDC_LONGITUDE, "116:23:00.000"},
      {{"key m 1023", "type 1023 46", "key x", "type 1023 3"}, IDC_LONGITUDE, "118:46:03.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front() + " ... " + c.lines.back());
    g_pMainDlg->m_editLatitude.SetDms(0, 32, 3, 27.5f);
    g_pMainDlg->m_editLongitude.SetDms(0, 118, 46, 27.5f);
    g_pMainDlg->m_editLatitude.m_szSeconds[0] = 0;
    g_pMainDlg->m_editLongitude.m_szSeconds[0] = 0;
    g_pMainDlg->GetDlgItem(IDC_SOLAR_TERM)->SetFocus();
    std::vector<std::string> script;
    for (const std::string& line : c.lines) script.push_back("@dlg Ctamberdlg " + line);
    std::string out = host_->Run(script);
    EXPECT_EQ(std::string::npos, out.find("@dlg")) << out;
    EXPECT_EQ(c.shown, Read(c.id).text);
  }
}

// Whatever the edit showed before (a value loaded from the last run, or one
// typed earlier in this run, its seconds entry included), an entry over the
// whole text gives exactly the typed value: the fields not typed are 0. Three
// forms: the script's set and type, and a person's keys after the edit's
// whole text was selected (as Tab selects it).
TEST_F(EditEntry, TypedAngleDoesNotDependOnTheShownValue) {
  struct Shown {
    int deg, min;
    float sec;
    const char* typed;  // typed before instead of loaded: "" none
  };
  const std::vector<Shown> latShown = {{32, 3, 27.5f, ""}, {32, 3, 0, ""}, {5, 5, 0, ""}, {3, 0, 0, ""}, {90, 0, 0, ""},
                            {0, 0, 0, "5 5 27.5"}, {0, 0, 0, "3 1 2"}};
  const std::vector<Shown> lonShown = {{114, 3, 27.5f, ""}, {5, 5, 0, ""}, {1, 1, 0, ""}, {180, 0, 0, ""},
                            {0, 0, 0, "5 5 27.5"}, {0, 0, 0, "12 1 2"}};
  enum Form { kSet, kType, kKeys };
  struct Entry {
    int id;
    Form form;
    const char* text;
    const char* shown;  // what the edit then shows
  } entries[] = {
      {IDC_LATITUDE, kSet, "39 54", "39:54:00.000"},
      {IDC_LATITUDE, kSet, "39 54 00", "39:54:00.000"},
      {IDC_LATITUDE, kSet, "22 30 15.5", "22:30:15.500"},
      {IDC_LATITUDE, kSet, "8 7 6", "08:07:06.000"},
      {IDC_LATITUDE, kSet, "39", "39:00:00.000"},
      {IDC_LATITUDE, kType, "39 54", "39:54:00.000"},
      {IDC_LATITUDE, kType, "39m54", "39:54:00.000"},
      {IDC_LATITUDE, kKeys, "39 54", "39:54:00.000"},
      {IDC_LATITUDE, kKeys, "4x7", "04:00:07.000"},
      {IDC_LONGITUDE, kSet, "116 23", "116:23:00.000"},
      {IDC_LONGITUDE, kSet, "121 28 30", "121:28:30.000"},
      {IDC_LONGITUDE, kType, "116m23", "116:23:00.000"},
      {IDC_LONGITUDE, kKeys, "116 23", "116:23:00.000"},
  };
  for (const Entry& e : entries) {
    bool lat = e.id == IDC_LATITUDE;
    CDmsEdit& edit = lat ? (CDmsEdit&)g_pMainDlg->m_editLatitude : (CDmsEdit&)g_pMainDlg->m_editLongitude;
    const std::string id = std::to_string(e.id);
    for (const Shown& s : lat ? latShown : lonShown) {
      SCOPED_TRACE(id + " \"" + e.text + "\" (form " + std::to_string(e.form) + ") over " + std::to_string(s.deg) +
                   " " + std::to_string(s.min) + " " + std::to_string(s.sec) + " " + s.typed);
      g_pMainDlg->GetDlgItem(IDC_SOLAR_TERM)->SetFocus();
      if (*s.typed) {
        host_->Run({"@dlg Ctamberdlg set " + id + " \"" + s.typed + "\""});
      } else {
        edit.SetDms(0, s.deg, s.min, s.sec);
      }
      if (e.form == kKeys) {
        Keys(e.id, e.text);
      } else {
        std::string out = host_->Run(
            {"@dlg Ctamberdlg " + std::string(e.form == kSet ? "set " : "type ") + id + " \"" + e.text + "\""});
        EXPECT_EQ(std::string::npos, out.find("@dlg")) << out;
      }
      Taken t = Read(e.id);
      EXPECT_EQ(e.shown, t.text);
      int h = 0, d = 0, m = 0;
      float sec = 0;
      edit.GetDms(&h, &d, &m, &sec);
      EXPECT_EQ(e.shown, Dms(d, m, sec, lat));
    }
  }
}

}  // namespace
