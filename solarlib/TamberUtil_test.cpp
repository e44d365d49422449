/*
 * Tests the registry readers, the word splitter and the message boxes without touching the
 * machine's real settings or waiting for a person. The fixture points the registry at a temporary
 * file, Write fills it, and the functions under test then read from it. The box test collects the
 * shown text between BeginCapture and EndCapture. Text goes in as GBK and is compared as UTF-8.
 */
#include "TamberUtil.h"

#include <gtest/gtest.h>
#include <headless.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::string Utf8(const CString& gbk) { return headless::GbkToUtf8(std::string((LPCSTR)gbk)); }

// A private registry file for the test, removed afterwards.
class TamberRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pathName = ::testing::TempDir() + "tamberregXXXXXX";
  char* path = &pathName[0];
        // mkstemp fills in the name and creates the file as well. Only the name is needed, so the
        // descriptor is closed at once.
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        m_path = path;
        // The old storage file is remembered before the switch, so that TearDown can put it back
        // for whatever runs later in the same process.
        m_previous = RegGetStorageFile();
        RegSetStorageFile(m_path);
    }
    void TearDown() override
    {
        // Switches the storage away first, so the file is no longer in use when it is removed.
        RegSetStorageFile(m_previous);
        std::remove(m_path.c_str());
    }
    static void Write(LPCSTR name, const std::string& value)
    {
        HKEY key = NULL;
        // A failed ASSERT leaves only this function, not the test that called it; the test goes on
        // and its own checks then fail.
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\keldarix\\tamber\\3.00", 0, NULL, 0,
                                 KEY_ALL_ACCESS, NULL, &key, NULL),
                  ERROR_SUCCESS);
        // The size counts the closing zero, as REG_SZ data should include it.
        RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                      static_cast<DWORD>(value.size() + 1));
        RegCloseKey(key);
    }

    std::string m_path;
    std::string m_previous;
};

}  // namespace

TEST_F(TamberRegistry, MissingKeyOrValueLeavesStringAlone)
{
    // Filled beforehand, so that a reader clearing its output on failure would be noticed.
    CString out = "unchanged";
    EXPECT_FALSE(tamberGetServer(out));
    EXPECT_FALSE(tamberGetClient(out));
    EXPECT_EQ(Utf8(out), "unchanged");

    // Now the key exists but holds only the other value, which is a different failure from the
    // missing key above.
    Write("TamberServer", "srv");
    EXPECT_FALSE(tamberGetClient(out));
    EXPECT_EQ(Utf8(out), "unchanged");
}

TEST_F(TamberRegistry, ReadsBothValues)
{
    // Chinese characters and leading backslashes must come through the registry byte for byte.
    Write("TamberServer", headless::Utf8ToGbk(u8"\\\\服务器\\tamber"));
    Write("TamberClient", "client-01");
    CString server, client;
    EXPECT_TRUE(tamberGetServer(server));
    EXPECT_TRUE(tamberGetClient(client));
    EXPECT_EQ(Utf8(server), u8"\\\\服务器\\tamber");
    EXPECT_EQ(Utf8(client), "client-01");
}

TEST(TamberDecStr, SplitsAtSpacesOnly)
{
    CStringArray words;
    // Leading, trailing and repeated spaces produce no empty words.
    EXPECT_EQ(tamberDecStr("   a  bb    c   ", words), 3);
    ASSERT_EQ(words.GetSize(), 3);
    EXPECT_EQ(Utf8(words[0]), "a");
    EXPECT_EQ(Utf8(words[1]), "bb");
    EXPECT_EQ(Utf8(words[2]), "c");

    // Appends; the count includes what was there before.
    EXPECT_EQ(tamberDecStr("x\ty z", words), 5);
    EXPECT_EQ(Utf8(words[3]), "x\ty");
    EXPECT_EQ(Utf8(words[4]), "z");

    // Blank text answers 0, not the size of the array, and leaves its five words in place.
    EXPECT_EQ(tamberDecStr("     ", words), 0);
    EXPECT_EQ(tamberDecStr("", words), 0);
    EXPECT_EQ(words.GetSize(), 5);

    CStringArray chinese;
    // The search for a space can't hit half a character, since the second byte of a GBK pair is
    // never 0x20.
    EXPECT_EQ(tamberDecStr(headless::Utf8ToGbk(u8"冬至 大寒").c_str(), chinese), 2);
    EXPECT_EQ(Utf8(chinese[1]), u8"大寒");
}

TEST(TamberInfo, ShowsBoxWithLibraryCaption)
{
    // Capture has to begin before the first box is shown, and EndCapture hands back the text of
    // both.
    headless::BeginCapture();
    tamberInfo(headless::Utf8ToGbk(u8"日照分析").c_str());
    ForTestDll();
    const std::string shown = headless::EndCapture();
    EXPECT_NE(shown.find(u8"Keldar软件 TAMBER 提示"), std::string::npos) << shown;
    EXPECT_NE(shown.find(u8"日照分析"), std::string::npos) << shown;
    EXPECT_NE(shown.find("-------in TamberBase ----"), std::string::npos) << shown;
}
