#include "ParamFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>
#include <string>

#include "DictStorage.h"
#include "MainDialog.h"
#include "PanelTestSupport.h"
#include "acedhost.h"
#include "headless.h"
#include "radove60.h"

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern std::atomic<long> g_failIn;
#endif

namespace {

std::string Gbk(const char* text) { return std::string((LPCSTR)CString(text)); }

template <typename T>
std::string Bytes(T v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

// A host whose install folder is a temporary one; the panel is opened and
// closed as the plug-in's load and unload do.
class ParamFileTest : public PanelHostTest {
 protected:
  ParamFileTest() : PanelHostTest("paramfile") { open_panel_ = false; }
  void PrepareInstall() override { std::remove(File().c_str()); }
  std::string File() const { return install_ + "kdTamber.sbd"; }
  Ctamberdlg* Open() {
    headless::BeginCapture();
    EXPECT_TRUE(CreateMainDialog());
    opened_ = headless::EndCapture();
    return g_pMainDlg;
  }
  // The line that names the file when its defaults are used.
  std::string Told() const {
    return headless::GbkToUtf8("\n文件") + File() + headless::GbkToUtf8("不能使用，将使用默认值");
  }
  std::string opened_;  // what the last Open showed
  void Close() {
    if (g_pMainDlg) DestroyMainDialog();
  }
  std::string ReadFile() const {
    std::ifstream in(File(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void WriteFile(const std::string& bytes) const {
    std::ofstream(File(), std::ios::binary).write(bytes.data(), bytes.size());
  }
};

std::string DefaultFile() {
  std::string f = "\x0a" "2002_09_26";
  f += "\x04" + Gbk("北京");
  for (int v : {39, 57, 116, 19}) f += Bytes(v);
  f += Bytes(0.0f) + Bytes(0.0f);
  for (int v : {1987, 12, 22}) f += Bytes(v);
  f += "\x04" + Gbk("冬至");
  for (int v : {9, 0, 0, 15, 0, 0, 0}) f += Bytes(v);
  f += Bytes(0.0);
  for (int v : {1, 0, 1, 0, 60, 10, 0, 0}) f += Bytes(v);
  f += std::string(1, '\0');
  return f;
}

TEST_F(ParamFileTest, DefaultsWriteTheByteExactFile) {
  ASSERT_NE(nullptr, Open());
  EXPECT_EQ(std::string::npos, opened_.find(Told())) << opened_;  // a missing file is not told
  Close();
  std::string bytes = ReadFile();
  EXPECT_EQ(126u, bytes.size());
  EXPECT_EQ(DefaultFile(), bytes);
}

// Values set through the controls survive an unload and a reload.
TEST_F(ParamFileTest, ParametersSurviveAReload) {
  Ctamberdlg* panel = Open();
  ASSERT_NE(nullptr, panel);
  panel->m_editLatitude.SetDms(1, 22, 33, 30.123f);  // south: comes back north
  panel->m_editLongitude.SetDms(1, 100, 5, 1.5f);
  panel->SetDlgItemText(IDC_CITY_NAME, "  广州  ");
  panel->m_dtpDate.SetTime(COleDateTime(2003, 6, 21, 0, 0, 0));
  panel->m_comboSolarTerm.SetWindowText("夏至");
  panel->m_dtpStart.SetTime(COleDateTime(1899, 12, 30, 8, 15, 30));
  panel->m_dtpEnd.SetTime(COleDateTime(1899, 12, 30, 16, 45, 5));
  panel->m_btnUnitMetre.SetCheck(0);
  panel->m_btnUnitMillimetre.SetCheck(1);
  panel->m_btnContinuous.SetCheck(0);
  panel->m_btnCumulative.SetCheck(1);
  panel->m_editContinuousStd.SetWindowText("120");
  panel->m_editInterval.SetWindowText("5");
  panel->m_svBeijingTime = 1;
  panel->m_chkMinAltitude.SetCheck(1);
  panel->m_svMinAltitude = 12.5;  // in force, and the edit showing it
  panel->m_editMinAltitude.SetWindowText("12.5");
  Close();
  std::string first = ReadFile();

  panel = Open();
  ASSERT_NE(nullptr, panel);
  EXPECT_EQ(1, panel->m_bSavedLoaded);
  CString text;
  panel->GetDlgItemText(IDC_CITY_NAME, text);
  EXPECT_STREQ("  广州  ", text);
  int hemi = -1, deg = 0, min = 0;
  float sec = 0;
  panel->m_editLatitude.GetDms(&hemi, &deg, &min, &sec);
  EXPECT_EQ(0, hemi);
  EXPECT_EQ(22, deg);
  EXPECT_EQ(33, min);
  EXPECT_EQ(30.123f, sec);
  EXPECT_EQ(2003, panel->m_svYear);
  EXPECT_EQ(6, panel->m_svMonth);
  EXPECT_EQ(21, panel->m_svDay);
  EXPECT_STREQ("夏至", panel->m_svSolarTerm);
  EXPECT_EQ(8, panel->m_svStartHour);
  EXPECT_EQ(30, panel->m_svStartSecond);
  EXPECT_EQ(16, panel->m_svEndHour);
  EXPECT_EQ(1000, panel->m_nUnitScale);
  EXPECT_EQ(1, panel->m_nStatMode);
  EXPECT_EQ(120, panel->m_svContinuousStd);
  EXPECT_EQ(5, panel->m_svInterval);
  EXPECT_EQ(1, panel->m_bBeijingTime);
  EXPECT_EQ(12.5, panel->m_dMinAltitude);
  Close();
  EXPECT_EQ(first, ReadFile());
}

// Another version, a file cut anywhere, or a damaged string length: the
// defaults, whole, one line naming the file, and the file is rewritten in
// the current form.
TEST_F(ParamFileTest, ForeignShortOrDamagedFilesGiveTheDefaults) {
  std::string good = DefaultFile();
  std::string changed = good;
  changed.replace(12, 4, Gbk("上海"));   // the city, same length
  changed.replace(16, 4, Bytes(31));      // latitude degrees
  std::string older = changed;
  older[1] = '1';                          // "1002_09_26"
  std::string damaged = changed;
  damaged[11] = '\xff';                    // city length escapes past the end
  // A whole file with one value outside its field's range.
  auto with = [&](size_t at, const std::string& bytes) { return std::string(changed).replace(at, bytes.size(), bytes); };
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {{"older version", older},
               {"cut in the city", changed.substr(0, 14)},
               {"cut in the last string", changed.substr(0, 125)},
               {"damaged length", damaged},
               {"empty", ""},
               {"latitude 200", with(16, Bytes(200))},
               {"latitude seconds NaN", with(32, Bytes(std::numeric_limits<float>::quiet_NaN()))},
               {"longitude seconds -1e30", with(36, Bytes(-1e30f))},
               {"month 13", with(44, Bytes(13))},
               {"day 31 of November", with(44, Bytes(11) + Bytes(31))},
               {"start hour 99", with(57, Bytes(99))},
               {"minimum altitude 1e300", with(85, Bytes(1e300))},
               {"interval 0", with(113, Bytes(0))}};
  for (const auto& c : cases) {
    WriteFile(c.bytes);
    Ctamberdlg* panel = Open();
    ASSERT_NE(nullptr, panel) << c.what;
    EXPECT_EQ(0, panel->m_bSavedLoaded) << c.what;
    EXPECT_NE(std::string::npos, opened_.find(Told())) << c.what << ": " << opened_;
    EXPECT_STREQ("北京", panel->m_svCity) << c.what;
    EXPECT_EQ(39, panel->m_svLatDeg) << c.what;
    Close();
    EXPECT_EQ(good, ReadFile()) << c.what;
  }
  // The whole changed file does load.
  WriteFile(changed);
  Ctamberdlg* panel = Open();
  ASSERT_NE(nullptr, panel);
  EXPECT_EQ(1, panel->m_bSavedLoaded);
  EXPECT_EQ(std::string::npos, opened_.find(Told())) << opened_;
  EXPECT_STREQ("上海", panel->m_svCity);
  EXPECT_EQ(31, panel->m_svLatDeg);
}

// Location seconds as the edits show them: a file holding thousandths up to
// 59.999 loads and the edit shows and holds them; a float beside one (as
// steps of earlier versions left) or with more digits is taken as the
// thousandth shown; seconds no edit shows (60.000, a negative) are refused
// whole (told, the defaults), never shown, logged and used apart.
TEST_F(ParamFileTest, LocationSecondsAsTheEditsShowThem) {
  std::string changed = DefaultFile();
  auto with = [&](size_t at, float seconds) { return std::string(changed).replace(at, 4, Bytes(seconds)); };
  const struct {
    const char* what;
    std::string bytes;
    bool loaded;
    const char* lat;
    const char* lon;
    std::string written;  // what the close writes back
  } cases[] = {
      {"longitude 59.999", with(36, 59.999f), true, "39:57:00.000", "116:19:59.999", with(36, 59.999f)},
      {"longitude a float past 59.999", with(36, std::nextafter(59.999f, 60.0f)), true, "39:57:00.000",
       "116:19:59.999", with(36, 59.999f)},
      {"latitude a float below 30.123", with(32, std::nextafter(30.123f, 0.0f)), true, "39:57:30.123",
       "116:19:00.000", with(32, 30.123f)},
      {"latitude 59.999", with(32, 59.999f), true, "39:57:59.999", "116:19:00.000", with(32, 59.999f)},
      {"latitude 59.9999", with(32, 59.9999f), false, "39:57:00.000", "116:19:00.000", DefaultFile()},
      {"longitude 59.9995", with(36, 59.9995f), false, "39:57:00.000", "116:19:00.000", DefaultFile()},
      {"latitude 30.12345", with(32, 30.12345f), true, "39:57:30.123", "116:19:00.000", with(32, 30.123f)},
      {"longitude 0.0004", with(36, 0.0004f), true, "39:57:00.000", "116:19:00.000", DefaultFile()},
      // Twenty steps of 0.001 added to a float, as earlier versions stepped.
      {"latitude 30.019989 (stepped)", with(32, 30.019989f), true, "39:57:30.020", "116:19:00.000",
       with(32, 30.02f)},
      {"longitude -0.0001", with(36, -0.0001f), false, "39:57:00.000", "116:19:00.000", DefaultFile()},
  };
  for (const auto& c : cases) {
    WriteFile(c.bytes);
    Ctamberdlg* panel = Open();
    ASSERT_NE(nullptr, panel) << c.what;
    EXPECT_EQ(c.loaded ? 1 : 0, panel->m_bSavedLoaded) << c.what;
    EXPECT_EQ(!c.loaded, opened_.find(Told()) != std::string::npos) << c.what << ": " << opened_;
    CString text;
    panel->m_editLatitude.GetWindowText(text);
    EXPECT_STREQ(c.lat, text) << c.what;
    panel->m_editLongitude.GetWindowText(text);
    EXPECT_STREQ(c.lon, text) << c.what;
    Close();
    EXPECT_EQ(c.written, ReadFile()) << c.what;
  }
}

// The settings files the panel reads as it opens, each damaged: the panel
// takes their defaults (text heights, every group locked), and a line names
// each file.
TEST_F(ParamFileTest, OpeningTellsEachDamagedSettingsFile) {
  const std::string lock = Bytes(0) + Bytes(0) + Bytes(0) + Bytes(0) + Bytes(0) + Bytes(0) + Bytes(1) + Bytes(1) + Bytes(2);
  const struct {
    const char* file;
    std::string bytes;
  } files[] = {{"kdfont.dat", Gbk("宋体;nan;-5;TAMBERTXT;\r\n")},
               {"lockpara.dat", lock},
               {"sysset.dat", "1\r\n0\r\n1\r\n-30\r\n1\r\n0\r\n1\r\nnan\r\n1\r\n"}};
  for (const auto& f : files) std::ofstream(install_ + f.file, std::ios::binary) << f.bytes;
  Ctamberdlg* panel = Open();
  ASSERT_NE(nullptr, panel);
  // Each named once, on a line of its own (lockpara.dat by its box).
  for (const auto& f : files) {
    const std::string told = std::string(f.file) == "lockpara.dat"
                                 ? headless::GbkToUtf8("运行时偶然错误，将使用默认值\n") + install_ + f.file + "\n"
                                 : headless::GbkToUtf8("\n文件") + install_ + f.file +
                                       headless::GbkToUtf8("不能使用，将使用默认值\n");
    EXPECT_NE(std::string::npos, opened_.find(told)) << f.file << "\n" << opened_;
    EXPECT_EQ(opened_.find(install_ + f.file), opened_.rfind(install_ + f.file)) << f.file << "\n" << opened_;
  }
  EXPECT_EQ(2.5, panel->m_dTextHeight);
  EXPECT_EQ(5.0, panel->m_dTitleTextHeight);
  EXPECT_FALSE(panel->m_editInterval.IsWindowEnabled());
  EXPECT_FALSE(panel->m_editLatitude.IsWindowEnabled());
  Close();
  for (const auto& f : files) std::remove((install_ + f.file).c_str());
  std::ofstream(install_ + "lockpara.dat", std::ios::binary).write(std::string(36, '\0').data(), 36);
}

// The parameter Xrecord of the drawing: all 29 items reload the panel; a
// chain one item short or of another version answers 0 and leaves the
// controls alone.
TEST_F(ParamFileTest, ReloadFromTheDrawingsXrecord) {
  Ctamberdlg* panel = Open();
  ASSERT_NE(nullptr, panel);
  auto chain = [](const char* version, int items) {
    resbuf* rb = nullptr;
    WriteRbString(version, &rb);
    WriteRbString("上海", &rb);
    WriteRbString("夏至", &rb);
    WriteRbString("", &rb);
    const int ints[] = {31, 14, 121, 28, 2003, 6, 21, 8, 30, 0, 16, 0, 0, 0, 0, 1, 0, 1, 90, 5, 1, 0};
    for (int v : ints) WriteRbInt(v, &rb);
    WriteRbReal(12.5, &rb);
    WriteRbReal(0.25, &rb);
    WriteRbReal(20.0, &rb);
    // Cut to the wanted number of items.
    resbuf* last = rb;
    for (int i = 1; i < items; ++i) last = last->rbnext;
    acutRelRb(last->rbnext);
    last->rbnext = nullptr;
    return rb;
  };
  // Items by their place in the chain (1-based), as the record has them.
  auto set = [](resbuf* rb, int item, const char* text) {
    for (int i = 1; i < item; ++i) rb = rb->rbnext;
    acutDelString(rb->resval.rstring);
    acutNewString(text, rb->resval.rstring);
  };
  auto setReal = [](resbuf* rb, int item, double v) {
    for (int i = 1; i < item; ++i) rb = rb->rbnext;
    rb->resval.rreal = v;
  };
  const struct {
    const char* what;
    const char* version;
    int items;
    int answer;
    int item;              // an item changed, 0 none
    const char* text;      // an integer item's text
    double real;           // or a real item's value
  } cases[] = {{"one item short", "2002_09_26", 28, 0, 0, nullptr, 0},
               {"another version", "2002_09_27", 29, 0, 0, nullptr, 0},
               {"month 13", "2002_09_26", 29, 0, 10, "13", 0},
               {"day 40", "2002_09_26", 29, 0, 11, "40", 0},
               {"standard 5000", "2002_09_26", 29, 0, 23, "5000", 0},
               {"interval 100000", "2002_09_26", 29, 0, 24, "100000", 0},
               {"interval 0", "2002_09_26", 29, 0, 24, "0", 0},
               {"seconds -7", "2002_09_26", 29, 0, 14, "-7", 0},
               {"latitude 95", "2002_09_26", 29, 0, 5, "95", 0},
               {"a flag of 2", "2002_09_26", 29, 0, 19, "2", 0},
               {"year beyond an int", "2002_09_26", 29, 0, 9, "99999999999", 0},
               {"no number", "2002_09_26", 29, 0, 12, "8h", 0},
               {"latitude seconds 60", "2002_09_26", 29, 0, 27, nullptr, 60},
               {"latitude seconds 59.9999", "2002_09_26", 29, 0, 27, nullptr, 59.9999},
               {"longitude seconds -0.0001", "2002_09_26", 29, 0, 28, nullptr, -0.0001},
               {"longitude seconds NaN", "2002_09_26", 29, 0, 28, nullptr, std::nan("")},
               {"minimum altitude 1e300", "2002_09_26", 29, 0, 29, nullptr, 1e300},
               {"minimum altitude -1", "2002_09_26", 29, 0, 29, nullptr, -1},
               // Taken (the panel then holds the record): seconds as the edit shows them.
               {"longitude seconds 30.12345", "2002_09_26", 29, 1, 28, nullptr, 30.12345},
               {"longitude seconds 30.019989", "2002_09_26", 29, 1, 28, nullptr, 30.019989},
               {"whole", "2002_09_26", 29, 1, 0, nullptr, 0}};
  for (const auto& c : cases) {
    resbuf* rb = chain(c.version, c.items);
    if (c.item && c.text) set(rb, c.item, c.text);
    if (c.item && !c.text) setReal(rb, c.item, c.real);
    ASSERT_EQ(1, SetDictXrecordChain("kdtamber", "kdtamber", rb, host_->Database()));
    acutRelRb(rb);
    headless::BeginCapture();
    EXPECT_EQ(c.answer, panel->ReloadFromDrawing()) << c.what;
    const std::string out = headless::EndCapture();
    EXPECT_EQ(c.answer, panel->m_bSavedLoaded);
    // Refused whole: nothing of it in the saved block or the controls.
    EXPECT_EQ(c.answer ? 2003 : 1987, panel->m_svYear) << c.what;
    EXPECT_STREQ(c.answer ? "上海" : "北京", panel->m_svCity) << c.what;
    EXPECT_EQ(c.answer ? 5 : 10, panel->m_svInterval) << c.what;
    EXPECT_EQ(c.answer ? std::string::npos : 0u,
              out.find(headless::GbkToUtf8("\n图中的参数记录kdtamber不能使用，面板参数未改变")))
        << c.what << ": " << out;
    CString text;
    panel->m_editLatitude.GetWindowText(text);
    EXPECT_STREQ(c.answer ? "31:14:12.500" : "39:57:00.000", text) << c.what;
  }
  // A reload cut short by memory at any point leaves the panel taking its
  // controls' changes.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  for (long n = 1; n <= 600; n += 3) {
    g_failIn = n;
    try {
      panel->ReloadFromDrawing();
    } catch (const std::bad_alloc&) {
    }
    g_failIn = 0;
    EXPECT_EQ(1, panel->m_bReady) << n;
    EXPECT_EQ(0, panel->m_bLoading) << n;
  }
#endif
  // No record at all: nothing to tell.
  RemoveDictEntry("kdtamber", "kdtamber", host_->Database());
  headless::BeginCapture();
  EXPECT_EQ(0, panel->ReloadFromDrawing());
  EXPECT_EQ("", headless::EndCapture());
  CString text;
  panel->GetDlgItemText(IDC_CITY_NAME, text);
  EXPECT_STREQ("上海", text);
  panel->m_editInterval.GetWindowText(text);
  EXPECT_STREQ("5", text);
  EXPECT_EQ(1, panel->m_bBeijingTime);
  EXPECT_EQ(1000, panel->m_nUnitScale);
  EXPECT_EQ(1, panel->m_nStatMode);
  EXPECT_EQ(20.0, panel->m_dMinAltitude);  // taken although the switch is off
  EXPECT_EQ(1, panel->m_bReady);
}

// What the panel's edits hold when it is left: a value the panel takes is
// saved and read back; any other (0, empty, beyond the range, not a number)
// keeps the value saved before, so the file still reads and place, date and
// times stay the planner's.
TEST_F(ParamFileTest, LeavingThePanelSavesOnlyWhatItsReaderTakes) {
  const struct {
    const char* interval;
    const char* standard;
    int savedInterval;  // read at the next start
    int savedStandard;
  } cases[] = {{"0", "60", 7, 60},      {"", "60", 7, 60},      {"121", "60", 7, 60},
               {"-5", "60", 7, 60},     {"abc", "60", 7, 60},   {"5x", "60", 7, 60},
               {"99999999999", "60", 7, 60}, {"30", "59", 30, 90}, {"30", "", 30, 90},
               {"30", "181", 30, 90},   {"1", "60", 1, 60},     {"120", "180", 120, 180},
               {" 15 ", "120", 15, 120}};
  for (const auto& c : cases) {
    std::remove(File().c_str());
    Ctamberdlg* panel = Open();
    ASSERT_NE(nullptr, panel);
    panel->SetDlgItemText(IDC_CITY_NAME, "广州");
    panel->m_editInterval.SetWindowText("7");
    panel->m_editContinuousStd.SetWindowText("90");
    Close();  // saved with 7 and 90
    panel = Open();
    ASSERT_NE(nullptr, panel);
    panel->m_editInterval.SetWindowText(c.interval);
    panel->m_editContinuousStd.SetWindowText(c.standard);
    Close();
    panel = Open();
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(std::string::npos, opened_.find(Told())) << c.interval << "/" << c.standard << ": " << opened_;
    EXPECT_EQ(1, panel->m_bSavedLoaded) << c.interval << "/" << c.standard;
    EXPECT_STREQ("广州", panel->m_svCity) << c.interval << "/" << c.standard;
    EXPECT_EQ(c.savedInterval, panel->m_svInterval) << c.interval << "/" << c.standard;
    EXPECT_EQ(c.savedStandard, panel->m_svContinuousStd) << c.interval << "/" << c.standard;
    Close();
  }
}

// Any block the writer is handed: when it writes a file, the reader takes
// that file back equal; a block the reader would refuse leaves the previous
// file as it was (the failure told).
TEST_F(ParamFileTest, WhatTheWriterWritesTheReaderTakesBackEqual) {
  Ctamberdlg* panel = Open();
  ASSERT_NE(nullptr, panel);
  ASSERT_EQ(1, WritePanelParamFile(*panel));
  const std::string before = ReadFile();
  unsigned seed = 12345;
  auto next = [&](int lo, int hi) {
    seed = seed * 1103515245u + 12345u;
    return lo + int((seed >> 8) % unsigned(hi - lo + 1));
  };
  int written = 0, refused = 0;
  for (int round = 0; round < 400; ++round) {
    panel->LoadDefaults();
    // Mostly values within their fields' limits, now and then one just outside.
    panel->m_svInterval = next(-2, 125);
    panel->m_svContinuousStd = next(55, 185);
    panel->m_svLatDeg = next(0, 91);
    panel->m_svLatMin = next(0, 60);
    panel->m_svLonDeg = next(0, 181);
    panel->m_svStartHour = next(0, 24);
    panel->m_svEndMinute = next(0, 60);
    panel->m_svMinAltitudeOn = next(0, 2);
    panel->m_svMinAltitude = next(-1, 91) + 0.5;
    panel->m_svLatSec = float(next(0, 60));
    panel->m_svMonth = next(1, 13);
    const Ctamberdlg& want = *panel;
    const int interval = want.m_svInterval, standard = want.m_svContinuousStd, lat = want.m_svLatDeg,
              latMin = want.m_svLatMin, lon = want.m_svLonDeg, start = want.m_svStartHour,
              endMin = want.m_svEndMinute, altOn = want.m_svMinAltitudeOn, month = want.m_svMonth;
    const double alt = want.m_svMinAltitude;
    const float latSec = want.m_svLatSec;
    WriteFile(before);
    headless::BeginCapture();
    const int ok = WritePanelParamFile(*panel);
    headless::EndCapture();
    panel->LoadDefaults();
    headless::BeginCapture();
    const int read = ReadPanelParamFile(*panel);
    const std::string out = headless::EndCapture();
    EXPECT_EQ(std::string::npos, out.find(Told())) << "round " << round;
    ASSERT_EQ(1, read) << "round " << round;
    if (!ok) {
      ++refused;
      EXPECT_EQ(before, ReadFile()) << "round " << round;
      continue;
    }
    ++written;
    EXPECT_EQ(interval, panel->m_svInterval);
    EXPECT_EQ(standard, panel->m_svContinuousStd);
    EXPECT_EQ(lat, panel->m_svLatDeg);
    EXPECT_EQ(latMin, panel->m_svLatMin);
    EXPECT_EQ(latSec, panel->m_svLatSec);
    EXPECT_EQ(lon, panel->m_svLonDeg);
    EXPECT_EQ(start, panel->m_svStartHour);
    EXPECT_EQ(endMin, panel->m_svEndMinute);
    EXPECT_EQ(altOn, panel->m_svMinAltitudeOn);
    EXPECT_EQ(alt, panel->m_svMinAltitude);
    EXPECT_EQ(month, panel->m_svMonth);
  }
  EXPECT_GT(written, 0);
  EXPECT_GT(refused, 0);
  Close();
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
}  // namespace
// FailingNew_test.cpp: armed with n, the n-th allocation after it fails.
extern std::atomic<long> g_failIn;
namespace {

// Loaded values that run short of memory on their way into the controls: the
// controls' handlers work again after it (a term chosen later sets its date).
TEST_F(ParamFileTest, AFailedApplyLeavesTheControlsLive) {
  Ctamberdlg* panel = Open();
  ASSERT_NE(nullptr, panel);
  int failed = 0;
  for (long n = 1;; n = n * 3 / 2 + 1) {
    g_failIn = n;
    try {
      panel->ApplyLoadedParams();
    } catch (const std::bad_alloc&) {
    }
    // Failed inside a handler (told by its guard) or passed on out: either way
    // the controls work after it. A point past the apply's end fails nothing.
    const bool reached = g_failIn <= 0;
    g_failIn = 0;
    EXPECT_EQ(1, panel->m_bReady) << n;
    EXPECT_EQ(0, panel->m_bLoading) << n;
    if (!reached) break;
    ++failed;
  }
  EXPECT_LT(0, failed);
  const std::string out = host_->Run(u8"@dlg Ctamberdlg choose 222 夏至");
  COleDateTime date;
  panel->m_dtpDate.GetTime(date);
  EXPECT_EQ(6, date.GetMonth()) << out;
}
#endif

}  // namespace
