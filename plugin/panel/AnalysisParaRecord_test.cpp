/*
 * Checks the record's text, its reset, its way through a resbuf chain and the refusal of bad
 * values. Sample supplies one valid record, which the tests alter one aspect at a time. The chains
 * are built by Write and then cut or edited by hand, so each test must also release what it
 * detaches.
 */
#include "AnalysisParaRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DictStorage.h"

namespace {

// Literals here are compiled to GBK, like the record's text.
std::string Text(const CString& gbk) { return std::string((LPCSTR)gbk); }

CAnalysisParaRecord Sample() {
  CAnalysisParaRecord r;
  r.m_strCity = "北京";
  r.m_nLonDeg = 116;
  r.m_nLonMin = 19;
  r.m_dLonSec = 1.5;
  r.m_nLatDeg = 39;
  r.m_nLatMin = 57;
  r.m_dLatSec = 0;
  // The date carries a time and the times below carry a date on purpose, to show that the chain
  // drops these parts.
  r.m_date = COleDateTime(1987, 12, 22, 13, 4, 5);
  r.m_strSolarTerm = "冬至";
  r.m_nBeijingTime = 1;
  r.m_timeStart = COleDateTime(2001, 3, 3, 9, 0, 0);
  r.m_timeEnd = COleDateTime(2001, 3, 3, 15, 30, 7);
  r.m_nMinAltitudeOn = 1;
  r.m_dMinAltitude = 12.34;
  r.m_nUnitScale = 1;
  r.m_nStatMode = 1;
  r.m_nInterval = 10;
  return r;
}

TEST(AnalysisParaRecord, FormatText) {
  CAnalysisParaRecord r = Sample();
  EXPECT_EQ(
      "城市: 北京\r\n经度: 116 度 19 分 1.500 秒\r\n纬度:  39 度 57 分 0.000 秒\r\n日期: 87-12-22"
      "\r\n节气: 冬至\r\n开始时间(北京时): 09:00:00\r\n结束时间(北京时): 15:30:07"
      "\r\n采样间隔(分钟): 10\r\n图形单位: 米\r\n统计方式: 连续\r\n最小有效太阳高度角(度): 12.3",
      Text(r.FormatText()));

  r.m_nBeijingTime = 0;
  // Neither 0 nor 1, to show that only 1 counts as switched on.
  r.m_nMinAltitudeOn = 2;
  r.m_nUnitScale = 1000;
  r.m_nStatMode = 0;
  std::string text = Text(r.FormatText());
  EXPECT_NE(std::string::npos, text.find("\r\n开始时间(太阳时): 09:00:00\r\n结束时间(太阳时): 15:30:07"));
  EXPECT_NE(std::string::npos,
            text.find("\r\n图形单位: 毫米\r\n统计方式: 累计\r\n最小有效太阳高度角:未限定"));
  // In GBK the last character takes two bytes, so it starts at size - 2 when nothing follows it.
  EXPECT_EQ(text.size() - 2, text.rfind("定"));  // no line break at the end
}

TEST(AnalysisParaRecord, ResetAndNullPanel) {
  CAnalysisParaRecord r = Sample();
  r.CaptureFromDialog(nullptr);
  EXPECT_STREQ("", r.m_strCity);
  EXPECT_STREQ("", r.m_strSolarTerm);
  EXPECT_EQ(0, r.m_nLonDeg);
  EXPECT_EQ(0, r.m_nMinAltitudeOn);
  EXPECT_EQ(1, r.m_nUnitScale);
  EXPECT_EQ(1, r.m_nStatMode);
  EXPECT_EQ(5, r.m_nInterval);
  EXPECT_EQ(1987, r.m_date.GetYear());  // date-times kept
}

TEST(AnalysisParaRecord, ChainRoundTripAndShortChain) {
  resbuf* head = nullptr;
  Sample().Write(&head);
  int count = 0;
  for (resbuf* rb = head; rb; rb = rb->rbnext) ++count;
  EXPECT_EQ(23, count);

  CAnalysisParaRecord r;
  resbuf* cursor = head;
  ASSERT_EQ(1, r.Read(&cursor));
  // The cursor ends at null because Read consumed the whole chain, item 23 being the last.
  EXPECT_EQ(nullptr, cursor);
  EXPECT_EQ(Text(Sample().FormatText()), Text(r.FormatText()));
  // The sample's 13:04:05 is gone, and the times come back on 1 January 1900 instead of the
  // sample's 3 March 2001.
  EXPECT_EQ(0, r.m_date.GetHour());
  EXPECT_EQ(1900, r.m_timeStart.GetYear());
  EXPECT_EQ(1, r.m_timeStart.GetMonth());
  EXPECT_EQ(1, r.m_timeStart.GetDay());
  EXPECT_EQ(7, r.m_timeEnd.GetSecond());

  // Cut after item 22: 0, and the interval is left 0.
  resbuf* rb = head;
  // Starting at item 1, 21 steps lead to item 22; the tail then holds only the interval.
  for (int i = 1; i < 22; ++i) rb = rb->rbnext;
  resbuf* tail = rb->rbnext;
  rb->rbnext = nullptr;
  cursor = head;
  EXPECT_EQ(0, r.Read(&cursor));
  // The earlier successful read had left 10 here, so the 0 was set by the failed read itself.
  EXPECT_EQ(0, r.m_nInterval);
  EXPECT_EQ(1, r.m_nStatMode);
  // The tail is no longer linked to head, so releasing head at the end would not free it.
  acutRelRb(tail);

  // A real where the first integer belongs.
  rb = head->rbnext;
  // Integers are stored as text, so the string has to be freed before the real overwrites its
  // pointer in the union. Changing restype to 40 also keeps acutRelRb from treating the real as a
  // string.
  acutDelString(rb->resval.rstring);
  rb->restype = 40;
  rb->resval.rreal = 116;
  cursor = head;
  EXPECT_EQ(0, r.Read(&cursor));
  acutRelRb(head);
}

// A record with a value no control of the panel holds is refused.
TEST(AnalysisParaRecord, ValuesOutOfThePanelsRangesAreRefused) {
  const struct {
    const char* what;
    void (*change)(CAnalysisParaRecord&);
  } cases[] = {
      {"longitude 181", [](CAnalysisParaRecord& r) { r.m_nLonDeg = 181; }},
      {"longitude 180 1'", [](CAnalysisParaRecord& r) { r.m_nLonDeg = 180, r.m_nLonMin = 1; }},
      {"latitude minutes 60", [](CAnalysisParaRecord& r) { r.m_nLatMin = 60; }},
      {"latitude -1", [](CAnalysisParaRecord& r) { r.m_nLatDeg = -1; }},
      {"longitude seconds 60", [](CAnalysisParaRecord& r) { r.m_dLonSec = 60; }},
      {"latitude seconds NaN", [](CAnalysisParaRecord& r) { r.m_dLatSec = std::nan(""); }},
      {"basis 2", [](CAnalysisParaRecord& r) { r.m_nBeijingTime = 2; }},
      {"minimum altitude 1e300", [](CAnalysisParaRecord& r) { r.m_dMinAltitude = 1e300; }},
      {"unit scale 10", [](CAnalysisParaRecord& r) { r.m_nUnitScale = 10; }},
      {"interval 100000", [](CAnalysisParaRecord& r) { r.m_nInterval = 100000; }},
      {"interval -5", [](CAnalysisParaRecord& r) { r.m_nInterval = -5; }},
  };
  for (const auto& c : cases) {
    // Write does not check values, so the bad one reaches the chain and the refusal has to come
    // from Read.
    CAnalysisParaRecord written = Sample();
    c.change(written);
    resbuf* head = nullptr;
    written.Write(&head);
    CAnalysisParaRecord r;
    resbuf* cursor = head;
    EXPECT_EQ(0, r.Read(&cursor)) << c.what;
    acutRelRb(head);
  }
}

}  // namespace
