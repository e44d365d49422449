/*
 * Drives the start-up dialog through scripted user actions against a registry kept in a text file,
 * then checks the list, the messages and the stored values. A fixture test writes the registry
 * file and calls Run, which queues the actions in g_lines and opens the dialog; the modal loop
 * hook Next takes them one by one. Value reads back what the dialog stored. One test starts the
 * built program instead, and the last exercises the key path functions without a dialog.
 */
#include "HostSelectDlg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "HostKeyPath.h"
#include "headless.h"

namespace fs = std::filesystem;

namespace {

// The dialog's strings are GBK, while the expected texts here are UTF-8 literals.
std::string U(const CString& gbk) { return headless::GbkToUtf8((LPCSTR)gbk); }

// Shared by Run, which fills it, and Next, which is a plain function pointer to the hook and so
// can take no argument of its own.
std::deque<std::string> g_lines;
BOOL Next() {
  // FALSE tells the modal loop that no action is left, which cancels the open dialog.
  if (g_lines.empty()) return FALSE;
  std::string line = g_lines.front();
  g_lines.pop_front();
  std::string error;
  // The leading '@' is not part of the verb. A failed action does not fail the test by itself; its
  // error goes into the captured output, which the expectations print.
  if (!headless::RunVerb(line.substr(1), error)) headless::OutLine(line + ": " + error);
  return TRUE;
}

// Installations: R15.0 and R16.1 listed, R14.0 ignored, R16.15 as R16, an
// "Unknown" product and a folder without the executable dropped.
class HostSelect : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / "cadpicker";
    // Leftovers of an earlier run, such as the folder that blocks writes in the failure test,
    // would change the results.
    fs::remove_all(dir_);
    for (const char* d : {"a2000", "a2004", "a14", "a2005", "unknown", "noexe"}) {
      fs::create_directories(dir_ / d);
      // "noexe" gets its folder but no executable, so that its installation must be dropped by the
      // file check and not for a missing folder.
      if (std::string(d) != "noexe") std::ofstream(dir_ / d / "acad.exe") << "x";
    }
    registry_ = (dir_ / "registry.txt").string();
    AfxRegisterScriptVerbs();
    AfxSetModalLoopHook(Next);
  }
  void TearDown() override {
    // The hook is global and outlives the fixture, so it is taken out again here.
    AfxSetModalLoopHook(nullptr);
    RegSetStorageFile("");
  }
  // One registry section as text. key joins release and installation, e.g. "R15.0\ACAD-1:804". The
  // text ends with a newline, so sections can simply be put one after another.
  std::string Install(const char* key, const char* product, const char* folder) {
    return std::string("[HKEY_LOCAL_MACHINE\\Software\\Autodesk\\AutoCAD\\") + key + "]\n\"AcadLocation\"=\"" +
           (dir_ / folder).string() + "\"\n\"Language\"=\"Chinese\"\n\"ProductName\"=\"" + product + "\"\n";
  }
  void WriteRegistry(const std::string& productValues) {
    // The product's section comes last so that productValues, appended after it, land under that
    // key. The stream is a temporary: the file is complete and closed before the next statement
    // uses it.
    std::ofstream(registry_) << Install("R15.0\\ACAD-1:804", "AutoCAD 2000", "a2000")
                             << Install("R14.0\\ACAD-8:804", "AutoCAD R14", "a14")
                             << Install("R15.0\\ACAD-2:804", "Unknown", "unknown")
                             << Install("R16.1\\ACAD-201:804", "AutoCAD 2004", "a2004")
                             << Install("R16.1\\ACAD-202:804", "AutoCAD 2004 LT", "noexe")
                             << Install("R16.15\\ACAD-301:804", "AutoCAD 2005", "a2005")
                             << "[HKEY_LOCAL_MACHINE\\Software\\KELDARIX\\TamberLux]\n\"Path\"=\"/x/\"\n"
                             << productValues;
    RegSetStorageFile(registry_);
  }
  // Opens the dialog, plays the lines and returns the captured output. look is called once the
  // dialog has initialised and before the modal loop takes the first line, so it sees the list as
  // the user first would.
  std::string Run(const std::vector<std::string>& lines, std::function<void(CHostSelectDlg&)> look = nullptr) {
    struct Looked : CHostSelectDlg {
      std::function<void(CHostSelectDlg&)> look;
      BOOL OnInitDialog() override {
        CHostSelectDlg::OnInitDialog();
        if (look) look(*this);
        return TRUE;
      }
    } dlg;
    dlg.look = look;
    for (const std::string& l : lines) g_lines.push_back(headless::Utf8ToGbk(l));
    headless::BeginCapture();
    dlg.DoModal();
    // A dialog that ends early leaves lines behind; they must not reach the next run.
    g_lines.clear();
    return headless::EndCapture();
  }
  // "-" stands for a missing key or value, which keeps it apart from a value that is stored but
  // empty.
  std::string Value(const char* name) {
    HKEY key;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux", 0, KEY_READ, &key) != ERROR_SUCCESS)
      return "-";
    char buf[512] = "";
    DWORD size = sizeof buf, type = 0;
    LONG err = RegQueryValueEx(key, name, NULL, &type, (LPBYTE)buf, &size);
    RegCloseKey(key);
    return err == ERROR_SUCCESS ? buf : "-";
  }
  fs::path dir_;
  std::string registry_;
};

TEST_F(HostSelect, ListsReleasesFifteenAndSixteenWithTheirFolders) {
  WriteRegistry("");
  std::vector<std::string> rows, versions;
  int widths[2] = {0, 0};
  DWORD style = 0;
  // No actions are queued: the lambda copies what it needs while the dialog exists, and the dialog
  // is then cancelled.
  Run({}, [&](CHostSelectDlg& d) {
    for (int i = 0; i < d.m_list.GetItemCount(); ++i)
      rows.push_back(U(d.m_list.GetItemText(i, 0)) + " | " + fs::path(U(d.m_list.GetItemText(i, 1))).filename().string());
    for (int i = 0; i < d.m_arrVersions.GetSize(); ++i) versions.push_back(U(d.m_arrVersions[i]));
    widths[0] = d.m_list.GetColumnWidth(0);
    widths[1] = d.m_list.GetColumnWidth(1);
    style = d.m_list.GetExtendedStyle();
    EXPECT_EQ(-1, d.m_nSelected);
    // The key paths must shrink along with the deleted rows, or OnOK would record another
    // installation's key.
    EXPECT_EQ(d.m_list.GetItemCount(), (int)d.m_arrKeyPaths.GetSize());
  });
  std::vector<std::string> wantRows = {"AutoCAD 2000(Chinese) | a2000", "AutoCAD 2004(Chinese) | a2004",
                                       "AutoCAD 2005(Chinese) | a2005"};
  EXPECT_EQ(wantRows, rows);
  // The last one comes from R16.15, whose name contains both numbers.
  EXPECT_EQ((std::vector<std::string>{"R15", "R16", "R16"}), versions);
  // The window is as wide as the template's 266, which gives 115 and 150.
  EXPECT_EQ(266 * 4 / 9 - 3, widths[0]);
  EXPECT_EQ(266 * 21 / 36 - 5, widths[1]);
  EXPECT_EQ(0x121u, style & 0x121u);
}

// OK writes the five values of the chosen row; Cancel writes nothing; OK
// without a row asks for one and writes nothing; "cadname" preselects.
TEST_F(HostSelect, OkWritesTheChoiceAndCancelNothing) {
  // Row numbers in the clicks count the rows left after dropping: 0 is AutoCAD 2000, 1 is 2004 and
  // 2 is 2005. Row 5 is therefore outside the list and chooses nothing, and "AutoCAD 9" matches no
  // row, so both cases end in the request to choose. The second case confirms the preselected row
  // without a click and with the box clear, hence "no".
  struct Case {
    const char* cadname;  // nullptr: none stored
    std::vector<std::string> lines;
    const char* written;  // cadname written, nullptr: nothing
    const char* configOk;
    bool asked = false;  // OK without a row: the message, the dialog stays
  } cases[] = {
      {nullptr, {u8"@dlg 日照分析启动配置 click 1002 1", u8"@dlg 日照分析启动配置 check 1001 1",
                 u8"@dlg 日照分析启动配置 click IDOK"}, "AutoCAD 2004", "ok"},
      {"AutoCAD 2005", {u8"@dlg 日照分析启动配置 click IDOK"}, "AutoCAD 2005", "no"},
      {"AutoCAD 2005", {u8"@dlg 日照分析启动配置 check 1001 1", u8"@dlg 日照分析启动配置 click IDCANCEL"},
       nullptr, nullptr},
      {"AutoCAD 9", {u8"@dlg 日照分析启动配置 click IDOK", u8"@dlg 日照分析启动配置 dump",
                      u8"@dlg 日照分析启动配置 click IDCANCEL"}, nullptr, nullptr,
       true},
      {nullptr, {u8"@dlg 日照分析启动配置 click 1002 5", u8"@dlg 日照分析启动配置 click IDOK",
                 u8"@dlg 日照分析启动配置 dump", u8"@dlg 日照分析启动配置 click IDCANCEL"}, nullptr, nullptr, true},
  };
  for (const Case& c : cases) {
    // Written afresh for each case, so that values stored by one case cannot satisfy the next.
    WriteRegistry(c.cadname ? std::string("\"cadname\"=\"") + c.cadname + "\"\n" : "");
    std::string out = Run(c.lines);
    EXPECT_EQ(c.asked, out.find(u8"请先选择一个CAD平台！") != std::string::npos) << out;
    // The dialog was still open after the message: its dump shows.
    EXPECT_EQ(c.asked, out.find(u8"下次启动日照分析系统时不显示启动配置") != std::string::npos) << out;
    if (!c.written) {
      // WriteRegistry never stores IsConfigOK, so its absence shows that OnOK wrote nothing.
      // cadname may have been there before and must be unchanged.
      EXPECT_EQ("-", Value("IsConfigOK")) << out;
      EXPECT_EQ(c.cadname ? c.cadname : "-", Value("cadname"));
      continue;
    }
    EXPECT_EQ(c.configOk, Value("IsConfigOK")) << out;
    EXPECT_EQ(c.written, Value("cadname"));
    bool r16 = std::string(c.written) != "AutoCAD 2000";
    EXPECT_EQ(r16 ? "R16" : "R15", Value("cadversion"));
    std::string folder = std::string(c.written) == "AutoCAD 2004" ? "a2004" : "a2005";
    EXPECT_EQ((dir_ / folder).string(), Value("cadpath"));
    // The stored path names the real release key, R16.15, although cadversion is just R16.
    EXPECT_EQ(std::string("Software\\Autodesk\\AutoCAD\\") + (folder == "a2004" ? "R16.1\\ACAD-201:804" : "R16.15\\ACAD-301:804"),
              Value("cadkeypath"));
  }
}

// A registry without the host's key or without the product's: the program
// ends with its message and the registry file is left as it was (no empty
// key made); with both keys, Cancel leaves it as it was too.
TEST_F(HostSelect, MissingKeysAreNotCreated) {
  struct Case {
    std::string registry;
    const char* message;  // nullptr: none, the dialog is cancelled
  } cases[] = {
      {"[HKEY_LOCAL_MACHINE\\Software\\KELDARIX\\TamberLux]\n\"Path\"=\"/x/\"\n", u8"读取注册表失败！"},
      {Install("R15.0\\ACAD-1:804", "AutoCAD 2000", "a2000"), u8"请重新安装日照分析！"},
      {Install("R15.0\\ACAD-1:804", "AutoCAD 2000", "a2000") +
           "[HKEY_LOCAL_MACHINE\\Software\\KELDARIX\\TamberLux]\n\"Path\"=\"/x/\"\n",
       nullptr},
  };
  for (const Case& c : cases) {
    std::ofstream(registry_) << c.registry;
    RegSetStorageFile(registry_);
    std::ifstream in(registry_);
    std::string before((std::istreambuf_iterator<char>(in)), {});
    // The box is checked first so that Cancel has a change to throw away. In the two cases with a
    // message the dialog ends during its start, and Run clears the lines that are left.
    std::string out = Run({u8"@dlg 日照分析启动配置 check 1001 1", u8"@dlg 日照分析启动配置 click IDCANCEL"});
    if (c.message) {
      EXPECT_NE(std::string::npos, out.find(c.message)) << out;
    }
    std::ifstream again(registry_);
    // The whole file is compared, so a key added without any values would show too.
    EXPECT_EQ(before, std::string((std::istreambuf_iterator<char>(again)), {})) << out;
  }
}

// Registry failures: the two at start end the program after their message;
// the one at OK closes without writing. The registry substitute writes a
// temporary file first, so a folder of that name makes every write fail.
TEST_F(HostSelect, RegistryFailuresShowTheirMessages) {
  struct Case {
    const char* what;
    // before prepares the registry ahead of the dialog; afterInit changes it while the dialog is
    // already open.
    std::function<void()> before, afterInit;
    std::vector<std::string> lines;
    const char* message;
    bool quit;
  };
  // The name carries the process id, which is this test's own because the dialog runs in the same
  // process.
  std::string blocked = registry_ + ".tmp" + std::to_string(getpid());
  // Only an installation and no product section, which lets the list fill but makes the later
  // lookup of the product key fail.
  auto withoutProduct = [&] {
    std::string all = Install("R15.0\\ACAD-1:804", "AutoCAD 2000", "a2000");
    std::ofstream(registry_) << all;
  };
  Case cases[] = {
      {"unreadable", [&] { RegSetStorageFile((dir_ / "registry-folder").string()); }, nullptr, {}, u8"读取注册表失败！",
       true},
      {"no product key", [&] {
         withoutProduct();
         RegSetStorageFile(registry_);
         fs::create_directories(blocked);
       }, nullptr, {}, u8"请重新安装日照分析！", true},
      {"product key gone before OK", [&] { WriteRegistry(""); },
       [&] {
         // The file is replaced behind the open dialog. Row 0's key path still parses, so the
         // message has to come from the product key no longer opening in OnOK.
         withoutProduct();
         fs::create_directories(blocked);
       },
       {u8"@dlg 日照分析启动配置 click 1002 0", u8"@dlg 日照分析启动配置 click IDOK"}, u8"注册表操作失败，请重试！", false},
  };
  // The first case uses this folder as its storage file; a folder cannot be read as a file, so the
  // host key is not found.
  fs::create_directories(dir_ / "registry-folder");
  for (Case& c : cases) {
    // Clears the blocking folder of the case before, as before() may need a registry that can be
    // written.
    fs::remove_all(blocked);
    c.before();
    bool quit = false;
    std::string out = Run(c.lines, [&](CHostSelectDlg& d) {
      // OnInitDialog of the dialog has already run at this point, so m_bQuit has its final value.
      quit = d.m_bQuit;
      if (c.afterInit) c.afterInit();
    });
    EXPECT_EQ(c.quit, quit) << c.what;
    EXPECT_NE(std::string::npos, out.find(c.message)) << c.what << "\n" << out;
    fs::remove_all(blocked);
    EXPECT_EQ("-", Value("cadname")) << c.what;
  }
}

// The about box of the system menu's item 0x10.
TEST_F(HostSelect, AboutBoxFromTheSystemCommand) {
  WriteRegistry("");
  std::string out = Run({u8"@dlg \"关于 cadpicker\" dump", u8"@dlg \"关于 cadpicker\" click IDOK"},
                        [](CHostSelectDlg& d) { d.SendMessage(WM_SYSCOMMAND, CHostSelectDlg::IDM_ABOUTBOX, 0); });
  EXPECT_NE(std::string::npos, out.find(u8"cadpicker 1.0 版")) << out;
  CString about;
  // The string stays registered after the dialog object is gone.
  EXPECT_TRUE(about.LoadString(CHostSelectDlg::IDS_ABOUTBOX));
  EXPECT_EQ(u8"关于 cadpicker(&A)...", U(about));
}

// The program itself on a registry file: the script picks a row and confirms.
TEST_F(HostSelect, ProgramWritesTheRegistryFile) {
  WriteRegistry("");
  RegSetStorageFile("");
  std::string script = (dir_ / "pick.txt").string();
  // Written as UTF-8, which the program converts to GBK line by line.
  std::ofstream(script) << u8"@dlg 日照分析启动配置 click 1002 0\n@dlg 日照分析启动配置 click IDOK\n";
  // Error output is merged into the pipe, so that a failing run shows its reason in the
  // expectation's message.
  std::string cmd = std::string(KD_CADPICKER_PATH) + " --registry '" + registry_ + "' --script '" + script + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(nullptr, p);
  char buf[4096];
  std::string out;
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // The pipe has been read to its end before this, so the program cannot hang on a full pipe while
  // pclose waits for it.
  EXPECT_EQ(0, pclose(p)) << out;
  std::ifstream in(registry_);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  // The registry file doubles each backslash in a value, and the C++ literal doubles them once
  // more: four here stand for one in the stored path.
  for (const std::string& v : {std::string("\"IsConfigOK\"=\"no\""), std::string("\"cadname\"=\"AutoCAD 2000\""),
                               std::string("\"cadversion\"=\"R15\""), "\"cadpath\"=\"" + (dir_ / "a2000").string() + "\"",
                               std::string("\"cadkeypath\"=\"Software\\\\Autodesk\\\\AutoCAD\\\\R15.0\\\\ACAD-1:804\"")})
    EXPECT_NE(std::string::npos, text.find(v)) << v << "\n" << text << "\n" << out;
}

// The recorded key path as the plug-in reads it back: what the dialog lists
// is taken as written; anything else the reader refuses, and so the writer
// never records it.
TEST(HostKeyPath, OneParseForTheWriterAndTheReader) {
  // The second case ends in two backslashes, which are dropped, while its lower case letters are
  // kept as they are. The refused ones are in turn empty, one part short, one part too long, under
  // other fixed parts, with "..", with an empty part in the middle, with '/' and with a tab.
  const struct {
    const char* bytes;
    const char* read;  // nullptr: refused
  } cases[] = {
      {"Software\\Autodesk\\AutoCAD\\R16.0\\ACAD-201:804", "Software\\Autodesk\\AutoCAD\\R16.0\\ACAD-201:804"},
      {"software\\autodesk\\autocad\\r15.0\\acad-1:804\\\\", "software\\autodesk\\autocad\\r15.0\\acad-1:804"},
      {"", nullptr},
      {"Software\\Autodesk\\AutoCAD\\R16.0", nullptr},
      {"Software\\Autodesk\\AutoCAD\\R16.0\\ACAD-201:804\\Profiles", nullptr},
      {"Software\\KELDARIX\\TamberLux\\R16.0\\ACAD-201:804", nullptr},
      {"Software\\Autodesk\\AutoCAD\\..\\ACAD-201:804", nullptr},
      {"Software\\Autodesk\\AutoCAD\\\\ACAD-201:804", nullptr},
      {"Software\\Autodesk\\AutoCAD\\R16.0\\ACAD/201", nullptr},
      {"Software\\Autodesk\\AutoCAD\\R16.0\\ACAD\t201", nullptr},
  };
  for (const auto& c : cases) {
    CString path, why;
    const bool read = ParseHostKeyPath(c.bytes, path, why);
    EXPECT_EQ(c.read != nullptr, read) << c.bytes;
    if (!read) {
      // A refusal has to come with a reason.
      EXPECT_FALSE(why.IsEmpty()) << c.bytes;
      continue;
    }
    EXPECT_STREQ(c.read, path) << c.bytes;
    CString back;
    // The same round trip that OnOK demands before it records a path.
    EXPECT_TRUE(ParseHostKeyPath(FormatHostKeyPath(path), back, why));
    EXPECT_TRUE(SameHostKeyPath(path, back));
  }
}

}  // namespace
