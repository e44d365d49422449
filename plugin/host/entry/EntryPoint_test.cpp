#include "EntryPoint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <set>
#include <string>
#include <thread>

#include <sys/wait.h>

#include "acdocman.h"
#include "acedads.h"
#include "acedhost.h"
#include "DocData.h"
#include "DocReactor.h"
#include "MainDialog.h"
#include "ModelessRegistry.h"
#include "TipPointMonitor.h"
#include "dbents.h"
#include "razod60.h"
#include "radove60.h"

namespace {

const char kInstallPath[] = "/opt/kdtamber/install\\";

// Host errors that a call of an unregistered name would print.
bool ShowsHostError(const std::string& out) {
  return out.find("未知命令") != std::string::npos || out.find("无函数定义") != std::string::npos;
}

class EntryPointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string registry = ::testing::TempDir() + "kdtamber_entry_registry.txt";
    std::remove(registry.c_str());
    RegSetStorageFile(registry);
    CKey key;
    ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux"));
    key.SetStringValue(kInstallPath, "Path");
    key.Close();
  }
};

}  // namespace

TEST(EntryTables, NamesFlagsAndSharedFunctions) {
  std::set<std::string> commands;
  for (const CommandRecord& c : g_CommandTable) {
    EXPECT_NE(nullptr, c.function) << c.name;
    EXPECT_EQ(std::string(c.name) == "TAMBERREPORT" ? 1 : 3, c.flags) << c.name;
    EXPECT_TRUE(commands.insert(c.name).second) << "duplicate " << c.name;
  }
  std::set<std::string> names;
  for (int i = 0; i < kLispFunctionCount; ++i) {
    const LispFunctionRecord& f = g_LispFunctionTable[i];
    EXPECT_NE(nullptr, f.function) << f.name;
    EXPECT_EQ(0, f.registerFlag);
    EXPECT_EQ(0, f.reserved);
    if (i != 94) {
      EXPECT_TRUE(names.insert(f.name).second) << "duplicate " << f.name;
    }
  }
  EXPECT_STREQ("c:kdDimJzw", g_LispFunctionTable[93].name);
  EXPECT_STREQ("c:kdDimJzw", g_LispFunctionTable[94].name);
  EXPECT_EQ(g_LispFunctionTable[93].function, g_LispFunctionTable[94].function);
  EXPECT_EQ(g_LispFunctionTable[107].function, g_LispFunctionTable[108].function);
  EXPECT_STREQ("getpath", g_LispFunctionTable[1].name);
  EXPECT_STREQ("c:mlfxn", g_LispFunctionTable[109].name);
  EXPECT_EQ(g_CommandTable[57].function, g_CommandTable[60].function);  // YYFX2 .. NEWTIMELINE2
}

// The plug-in loads into an empty drawing, answers every command and LISP
// function, and unloads without leaving anything behind.
TEST_F(EntryPointTest, LoadCallEverythingAndUnload) {
  kdhost::HostFixture host;
  ASSERT_TRUE(kdhost::LoadApplication("kdtamber", acrxEntryPoint));
  ASSERT_NE(nullptr, g_pDocReactor);
  EXPECT_TRUE(g_pDocReactor->IsAttached());
  ASSERT_NE(nullptr, acedRegCmds->lookupCmd("RZ", true, true));
  EXPECT_STREQ("KDTAMBER", acedRegCmds->lookupCmd("newtimeline2", true, true)->groupName());

  std::string out = host.Run("(getpath)");
  EXPECT_NE(std::string::npos, out.find("/opt/kdtamber/install")) << out;

  for (const CommandRecord& c : g_CommandTable) {
    out = host.Run(c.name);
    EXPECT_FALSE(ShowsHostError(out)) << c.name << ": " << out;
  }
  for (const LispFunctionRecord& f : g_LispFunctionTable) {
    std::string name = f.name;
    out = host.Run(name.compare(0, 2, "c:") == 0 ? name.substr(2) : "(" + name + ")");
    EXPECT_FALSE(ShowsHostError(out)) << name << ": " << out;
  }

  // A second drawing gets its own definitions; closing it leaves the first's.
  AcApDocument* first = host.Document();
  AcApDocument* second = kdhost::NewDocument();
  EXPECT_NE(std::string::npos, host.Run("(getpath)").find("/opt/kdtamber/install"));
  kdhost::CloseDocument(second);
  ASSERT_EQ(first, acDocManager->curDocument());
  EXPECT_FALSE(ShowsHostError(host.Run("(c:kdDimJzw)")));

  // Entry 95 redefined entry 94: the name carries code 95.
  EXPECT_EQ(RTERROR, acedUndef("c:kdDimJzw", 94));
  EXPECT_EQ(RTNORM, acedUndef("c:kdDimJzw", 95));

  // Something of a higher module still open at unload: a window and a thread.
  int* window = new int(1);
  RegisterModelessWindow(&window, [&window] {
    delete window;
    window = nullptr;
  });
  std::atomic<bool> stop{false};
  std::thread worker([&stop] {
    while (!stop) std::this_thread::yield();
  });
  RegisterWorkerThread(&worker, [&] {
    stop = true;
    worker.join();
  });

  kdhost::Quit();  // drawings closed, then quit (8) and unload (2)
  EXPECT_EQ(nullptr, window);
  EXPECT_FALSE(worker.joinable());
  EXPECT_EQ(0, ModelessWindowCount());
  EXPECT_EQ(0, WorkerThreadCount());
  EXPECT_EQ(nullptr, g_pDocReactor);
  EXPECT_EQ(nullptr, acedRegCmds->lookupCmd("RZ", true, true));

  // Another unload after both finds nothing left to undo.
  EXPECT_EQ(AcRx::kRetOK, acrxEntryPoint(AcRx::kUnloadAppMsg, nullptr));
  EXPECT_EQ(nullptr, g_pDocReactor);
}

// Drawings already open when the plug-in loads get their tip monitors, each
// on its own drawing; the unload takes them off again.
TEST_F(EntryPointTest, DrawingsOpenAtLoadGetTheirTipMonitors) {
  kdhost::HostFixture host;
  AcApDocument* first = host.Document();
  AcDbObjectId shadow;
  ASSERT_EQ(Acad::eOk, AddToDb(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 10, 0)), shadow));
  SetXdata(shadow, "tambershadetime", 10701, 1070, 545);
  AcDbObjectId otherShadow;
  AcApDocument* second = kdhost::NewDocument();
  ASSERT_EQ(Acad::eOk, AddToDb(new AcDbLine(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 10, 0)), otherShadow));
  SetXdata(otherShadow, "tambershadetime", 10701, 1070, 605);
  ASSERT_TRUE(kdhost::LoadApplication("kdtamber", acrxEntryPoint));
  for (AcApDocument* doc : {first, second}) {
    ASSERT_TRUE(g_DocDataManager.HasRecord(doc));
    CTipPointMonitor* monitor = g_DocDataManager.DocData(doc).m_pMonitor;
    ASSERT_NE(nullptr, monitor);
    EXPECT_EQ(doc, monitor->m_pDocument);
  }
  EXPECT_NE(std::string::npos, host.Run("@hover 0,5").find(u8"10:05的阴影图"));
  ASSERT_EQ(Acad::eOk, acDocManager->setCurDocument(first));
  EXPECT_NE(std::string::npos, host.Run("@hover 0,5").find(u8"9:05的阴影图"));

  EXPECT_EQ(AcRx::kRetOK, acrxEntryPoint(AcRx::kUnloadAppMsg, nullptr));
  for (AcApDocument* doc : {first, second}) EXPECT_EQ(nullptr, g_DocDataManager.DocData(doc).m_pMonitor);
  EXPECT_EQ(std::string::npos, host.Run("@hover 0,5").find(u8"的阴影图"));
  kdhost::Quit();
}

TEST_F(EntryPointTest, UnknownFunctionCodeCallsNothing) {
  kdhost::HostFixture host;
  ASSERT_TRUE(kdhost::LoadApplication("kdtamber", acrxEntryPoint));
  // Outside a LISP call the host has no function code: nothing is called.
  EXPECT_EQ(AcRx::kRetOK, acrxEntryPoint(AcRx::kInvkSubrMsg, nullptr));
  kdhost::Quit();
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// FailingNew_test.cpp: armed with n, the n-th allocation after it fails (and
// every later one while g_failStays).
extern std::atomic<long> g_failIn;
extern std::atomic<bool> g_failStays;

// Memory short from before the quit to its end: the parameters typed into
// the panel, and taken as the cursor went onto the drawing, are stored whole
// after it, as a quit with memory to spare stores them (never the earlier
// file alone, nor a half file).
TEST_F(EntryPointTest, AQuitRunningShortStoresThePanelsParametersWhole) {
  const std::string install = ::testing::TempDir() + "kdtamber_entry_install/";
  ASSERT_EQ(0, system(("rm -rf " + install + " && mkdir -p " + install).c_str()));
  std::ofstream(install + "lockpara.dat", std::ios::binary).write(std::string(36, '\0').data(), 36);
  CKey key;
  ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux"));
  key.SetStringValue(install.c_str(), "Path");
  key.Close();
  const std::string file = install + "kdTamber.sbd";
  auto read = [&file] {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  std::string earlier;  // the defaults, as a quit stores them
  {
    kdhost::HostFixture host;
    ASSERT_TRUE(kdhost::LoadApplication("kdtamber", acrxEntryPoint));
    kdhost::Quit();
    earlier = read();
    ASSERT_FALSE(earlier.empty());
  }
  std::string whole;
  for (bool shortOfMemory : {false, true}) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << earlier;
    kdhost::HostFixture host;
    ASSERT_TRUE(kdhost::LoadApplication("kdtamber", acrxEntryPoint));
    if (g_pMainDlg == nullptr) host.Run("RZ");
    ASSERT_NE(nullptr, g_pMainDlg);
    host.Run("@dlg Ctamberdlg set 1021 \"31 14 27.5\"\n@dlg Ctamberdlg set 203 2027-01-20\n"
             "@dlg Ctamberdlg set 1020 15\n@mouse 1000,750");
    if (shortOfMemory) {
      g_failStays = true;
      g_failIn = 1;
    }
    try {
      kdhost::Quit();
    } catch (const std::bad_alloc&) {
    }
    g_failStays = false;
    g_failIn = 0;
    if (!shortOfMemory) {
      whole = read();
      ASSERT_NE(earlier, whole);  // the values typed are in it
    } else {
      EXPECT_EQ(whole, read());
    }
  }
}
#endif

// The same through the program a person runs: cadhost loads kdtamber.so into
// an empty drawing and runs a script that calls every entry.
TEST_F(EntryPointTest, CadhostScriptCallsEveryEntry) {
  std::string cadhost = KD_CADHOST_PATH;
  std::string plugin = KD_PLUGIN_PATH;
  if (!std::ifstream(cadhost).good() || !std::ifstream(plugin).good())
    GTEST_SKIP() << "cadhost or kdtamber.so not built";

  std::string script = ::testing::TempDir() + "kdtamber_all_entries.scr";
  {
    std::ofstream out(script);
    out << "(getpath)\n";
    for (const CommandRecord& c : g_CommandTable) out << c.name << "\n";
    for (const LispFunctionRecord& f : g_LispFunctionTable) {
      std::string name = f.name;
      out << (name.compare(0, 2, "c:") == 0 ? name.substr(2) : "(" + name + ")") << "\n";
    }
  }
  std::string command = cadhost + " --registry " + RegGetStorageFile() + " --plugin " + plugin +
                        " --script " + script + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(nullptr, pipe);
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int status = pclose(pipe);
  // Each command takes the next lines as its answers, so some are refused: status 6.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 6) << out;
  EXPECT_NE(std::string::npos, out.find("/opt/kdtamber/install")) << out;
  EXPECT_FALSE(ShowsHostError(out)) << out;
}
