#include "headless.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Headless, ConvertsGbkBothWaysAndReplacesBadBytes) {
  std::string gbk = "日照分析";  // compiled as GBK
  EXPECT_EQ(gbk.size(), 8u);
  EXPECT_EQ(headless::GbkToUtf8(gbk), u8"日照分析");
  EXPECT_EQ(headless::Utf8ToGbk(u8"日照分析"), gbk);
  EXPECT_EQ(headless::GbkToUtf8(std::string("a\xff" "b")), "a?b");
  EXPECT_EQ(headless::GbkToUtf8(std::string("ab\xc8")), "ab?");  // cut lead byte
}

TEST(Headless, CapturesOutputAsUtf8) {
  headless::BeginCapture();
  headless::OutLine("\n命令:");
  EXPECT_EQ(headless::EndCapture(), u8"\n命令:\n");
}

TEST(Headless, AnswersAreTakenOldestFirstByKind) {
  headless::ClearAnswers();
  headless::PushAnswer(headless::Answer::MessageBox, "IDNO");
  headless::PushAnswer(headless::Answer::FileDialog, "/tmp/a.txt");
  headless::PushAnswer(headless::Answer::MessageBox, "IDYES");
  std::string v;
  ASSERT_TRUE(headless::TakeAnswer(headless::Answer::MessageBox, v));
  EXPECT_EQ(v, "IDNO");
  ASSERT_TRUE(headless::TakeAnswer(headless::Answer::MessageBox, v));
  EXPECT_EQ(v, "IDYES");
  EXPECT_FALSE(headless::TakeAnswer(headless::Answer::MessageBox, v));
  ASSERT_TRUE(headless::TakeAnswer(headless::Answer::FileDialog, v));
  EXPECT_EQ(v, "/tmp/a.txt");
}

TEST(Headless, PumpRunsPostsFromOtherThreadsAndNestedPosts) {
  std::vector<int> order;
  std::thread t([&] { headless::Post([&] { order.push_back(1); }); });
  t.join();
  headless::Post([&] {
    order.push_back(2);
    headless::Post([&] { order.push_back(3); });
  });
  EXPECT_EQ(headless::Pump(), 3);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(headless::PumpPending());
}

TEST(Headless, VerbsDispatchByFirstWord) {
  std::string got;
  headless::RegisterVerb("echo", [&](const std::string& args, std::string&) {
    got = args;
    return true;
  });
  std::string err;
  EXPECT_TRUE(headless::RunVerb("echo  a b", err));
  EXPECT_EQ(got, "a b");
  EXPECT_FALSE(headless::RunVerb("nosuch 1", err));
  EXPECT_EQ(err, "unknown verb @nosuch");
}
