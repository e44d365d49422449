/*
 * Checks the headless layer through its public functions: text conversion, captured output, queued
 * answers, posted calls, script verbs and the clock. Much of that state outlives a test, so
 * several tests reset it first or put it back through guard objects. In the stepping tests the
 * test's own thread plays the host that pumps, and a second thread is a worker blocked inside
 * Post. Chinese literals without u8 must compile to GBK bytes, as the functions take GBK.
 */
#include "headless.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

TEST(Headless, ConvertsGbkBothWaysAndReplacesBadBytes) {
  std::string gbk = "日照分析";  // compiled as GBK
  // Four characters of two bytes each; a literal left in UTF-8 would have 12 bytes and fail here.
  EXPECT_EQ(gbk.size(), 8u);
  EXPECT_EQ(headless::GbkToUtf8(gbk), u8"日照分析");
  EXPECT_EQ(headless::Utf8ToGbk(u8"日照分析"), gbk);
  // The literal is split because "\xffb" would read the b as a third hex digit.
  EXPECT_EQ(headless::GbkToUtf8(std::string("a\xff" "b")), "a?b");
  EXPECT_EQ(headless::GbkToUtf8(std::string("ab\xc8")), "ab?");  // cut lead byte
}

TEST(Headless, CapturesOutputAsUtf8) {
  headless::BeginCapture();
  headless::OutLine("\n命令:");
  EXPECT_EQ(headless::EndCapture(), u8"\n命令:\n");
}

// A line of its own (a box's transcript) starts on a fresh line when the
// output stops inside one, as after a typed command; a capture starts fresh.
TEST(Headless, OutLineStartsOnALineOfItsOwn) {
  // Only an OutLine that finds the output inside a line puts a newline first: the one after "spfx"
  // does, the next does not. The blank line before the prompt comes from the prompt's own "\n".
  headless::BeginCapture();
  headless::Out("命令: spfx");
  headless::OutLine("[AutoCAD] 请注意");
  headless::OutLine("[确定] -> 确定");
  headless::Out("\n指定点: ");
  headless::OutLine("[file dialog] Open -> cancel");
  EXPECT_EQ(headless::EndCapture(),
            u8"命令: spfx\n[AutoCAD] 请注意\n[确定] -> 确定\n\n指定点: \n[file dialog] Open -> cancel\n");
  headless::BeginCapture();
  headless::OutLine("[AutoCAD] x");
  EXPECT_EQ(headless::EndCapture(), u8"[AutoCAD] x\n");
}

TEST(Headless, AnswersAreTakenOldestFirstByKind) {
  // The queues are shared by the whole process, and an answer left in one would be taken before
  // these.
  headless::ClearAnswers();
  headless::PushAnswer(headless::Answer::MessageBox, "IDNO");
  headless::PushAnswer(headless::Answer::FileDialog, "/tmp/a.txt");
  headless::PushAnswer(headless::Answer::MessageBox, "IDYES");
  std::string v;
  ASSERT_TRUE(headless::TakeAnswer(headless::Answer::MessageBox, v));
  EXPECT_EQ(v, "IDNO");
  ASSERT_TRUE(headless::TakeAnswer(headless::Answer::MessageBox, v));
  EXPECT_EQ(v, "IDYES");
  // The file answer is still queued here, but one kind never falls back on another.
  EXPECT_FALSE(headless::TakeAnswer(headless::Answer::MessageBox, v));
  ASSERT_TRUE(headless::TakeAnswer(headless::Answer::FileDialog, v));
  EXPECT_EQ(v, "/tmp/a.txt");
}

TEST(Headless, PumpRunsPostsFromOtherThreadsAndNestedPosts) {
  std::vector<int> order;
  // Stepping is off, so Post returns at once and the join needs no pump; joining first also fixes
  // call 1 ahead of call 2.
  std::thread t([&] { headless::Post([&] { order.push_back(1); }); });
  t.join();
  headless::Post([&] {
    order.push_back(2);
    headless::Post([&] { order.push_back(3); });
  });
  // Call 3 is queued while call 2 runs; Pump goes on until the queue is empty, so it counts too.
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

// ---- Stepped workers ----

namespace {
// Stepping on for one test, off whatever it ends with.
struct Stepping {
  // The constructing thread becomes the one whose posts are not held, so build this on the thread
  // that pumps.
  Stepping() { headless::StepWorkers(true); }
  ~Stepping() {
    // Switching off first frees a waiting poster but leaves its call queued; Pump then clears it
    // out.
    headless::StepWorkers(false);
    headless::Pump();
  }
};
}  // namespace

TEST(Headless, SteppedWorkerWaitsForItsPostAndTheHostsLoopPassesItOver) {
  // Must come before the worker starts, or its first post would not be held.
  Stepping stepping;
  std::atomic<int> posted{0};
  std::vector<int> order;
  std::thread worker([&] {
    for (int i = 1; i <= 3; ++i) {
      headless::Post([&order, i] { order.push_back(i); });
      ++posted;  // only once the call ran
    }
  });
  // The worker's first post waits; the host's own loop runs the host's
  // posts but not the worker's.
  while (!headless::PumpPending()) std::this_thread::yield();
  headless::Post([&] { order.push_back(10); });
  // The worker's call is older, yet it is passed over and only the host's one is counted.
  EXPECT_EQ(1, headless::PumpHost());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(0, posted.load());
  EXPECT_EQ(order, (std::vector<int>{10}));
  // One at a time until the second ran: the third is not run, the worker
  // cannot have gone past its post.
  EXPECT_TRUE(headless::PumpUntil([&] { return order.size() == 3; }, 5000));
  // The 10 counts towards the size of 3, so pumping stopped after the worker's second call.
  EXPECT_EQ(order, (std::vector<int>{10, 1, 2}));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // After call 2 the worker may or may not have reached its increment, but the third Post blocks
  // it: 1 or 2.
  EXPECT_LE(posted.load(), 2);
  // A program's own loop delivers everything.
  while (posted.load() < 3) headless::Pump();
  // Joining before the loop above would hang: the worker waits in Post for this thread to run its
  // call.
  worker.join();
  EXPECT_EQ(order, (std::vector<int>{10, 1, 2, 3}));
}

TEST(Headless, StoppingTheSteppingLetsAWaitingPosterGoOn) {
  headless::StepWorkers(true);
  std::atomic<bool> back{false};
  bool ran = false;
  std::thread worker([&] {
    headless::Post([&] { ran = true; });
    back = true;
  });
  while (!headless::PumpPending()) std::this_thread::yield();
  EXPECT_EQ(0, headless::PumpHost());
  // Wakes the worker, whose Post returns although its call has not run.
  headless::StepWorkers(false);
  worker.join();
  EXPECT_TRUE(back.load());
  EXPECT_FALSE(ran);  // still queued, now for any loop
  // A held mark counts only while stepping is on, so the host's loop now takes the call.
  EXPECT_EQ(1, headless::PumpHost());
  EXPECT_TRUE(ran);
}

TEST(Headless, PumpUntilGivesUpAfterItsTime) {
  Stepping stepping;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(headless::PumpUntil([] { return false; }, 50));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  // The test is tried before the time is looked at, so even a timeout of 0 can succeed.
  EXPECT_TRUE(headless::PumpUntil([] { return true; }, 0));
}

// ---- The calendar clock ----

namespace {
// A failed ASSERT returns from the test early; the destructor still unpins.
struct PinnedClock {
  ~PinnedClock() { headless::UnpinClock(); }
};
}  // namespace

TEST(Headless, ParsesClockTexts) {
  // The first three texts name one moment: 09:30 less 8 hours is 01:30 UTC, and 20:00 plus 5:30 is
  // 01:30 the next day.
  struct Case {
    const char* text;
    bool ok;
    long long utc;  // when a zone is given
    int east;
  } cases[] = {
      {"2027-01-20 09:30:00 +08:00", true, 1800408600LL, 480},
      {"2027-01-20 01:30:00 Z", true, 1800408600LL, 0},
      {"2027-01-19 20:00:00 -05:30", true, 1800408600LL, -330},
      {"2028-02-29 00:00:00 +00:00", true, 1835395200LL, 0},
      {"2027-02-29 00:00:00 +08:00", false, 0, 0},  // no such day
      {"2027-13-01 00:00:00 +08:00", false, 0, 0},
      {"2027-01-20 24:00:00 +08:00", false, 0, 0},
      {"2027-01-20 09:30 +08:00", false, 0, 0},     // seconds missing
      {"2027-01-20 09:30:00 +8", false, 0, 0},
      {"2027-01-20 09:30:00 +08:00x", false, 0, 0},
      {"2027-01-20 09:30:00 +15:00", false, 0, 0},
      {"1969-12-31 23:59:59 Z", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    // No good case expects these starting values, so a result left unwritten shows.
    long long utc = -1;
    bool zone = false;
    int east = -1;
    ASSERT_EQ(c.ok, headless::ParseClock(c.text, utc, zone, east)) << c.text;
    if (!c.ok) continue;
    EXPECT_TRUE(zone) << c.text;
    EXPECT_EQ(c.utc, utc) << c.text;
    EXPECT_EQ(c.east, east) << c.text;
  }
  // Without a zone: a local time of the machine's zone, whatever is pinned.
  PinnedClock pinned;
  // A zone unlike most machines' own, so using it by mistake would shift the result.
  headless::PinZone(-120);
  long long utc = 0;
  bool zone = true;
  int east = 0;
  ASSERT_TRUE(headless::ParseClock("2027-01-20 09:30:00", utc, zone, east));
  EXPECT_FALSE(zone);
  struct tm machine = {};
  machine.tm_year = 127, machine.tm_mon = 0, machine.tm_mday = 20, machine.tm_hour = 9, machine.tm_min = 30;
  // Lets mktime decide whether daylight saving applies on that date.
  machine.tm_isdst = -1;
  EXPECT_EQ((long long)mktime(&machine), utc);
}

TEST(Headless, PinnedClockStandsStillAndItsZoneGivesLocalTimes) {
  PinnedClock pinned;
  headless::PinClock(1800408600LL);  // 2027-01-20 01:30:00 UTC
  headless::PinZone(480);
  EXPECT_TRUE(headless::ClockPinned());
  int ms = -1;
  EXPECT_EQ(1800408600LL, headless::Now(&ms));
  EXPECT_EQ(0, ms);
  // Longer than a second, since Now counts whole seconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(1800408600LL, headless::Now());
  struct tm t;
  ASSERT_TRUE(headless::LocalTime(headless::Now(), t));
  EXPECT_EQ(127, t.tm_year);
  EXPECT_EQ(0, t.tm_mon);
  EXPECT_EQ(20, t.tm_mday);
  EXPECT_EQ(9, t.tm_hour);
  EXPECT_EQ(30, t.tm_min);
  // Back from the local parts, normalised.
  t.tm_min += 90;
  // 09:30 plus 90 minutes is 11:00; the call also rewrites t, from minute 120 of hour 9 to 11:00.
  EXPECT_EQ(1800408600LL + 90 * 60, headless::MakeLocalTime(t));
  EXPECT_EQ(11, t.tm_hour);
  EXPECT_EQ(0, t.tm_min);
  headless::UnpinClock();
  EXPECT_FALSE(headless::ClockPinned());
  EXPECT_GT(std::llabs(headless::Now() - 1800408600LL), 1000);
}
