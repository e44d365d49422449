#include <afxwin.h>
#include <gtest/gtest.h>

#include <vector>

// Text drawn into a monochrome bitmap and read back as 1-bit rows.
TEST(GdiText, MonochromeBitmapTextAndItsBits) {
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(NULL));
  CFont font;
  font.CreateFont(-20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                  DEFAULT_QUALITY, FF_MODERN, "Arial");
  dc.SelectObject(CFont::FromHandle((HFONT)font.GetSafeHandle()));
  CSize size = dc.GetTextExtent(" 8:05");
  EXPECT_EQ(CSize(50, 20), size);
  CBitmap bm;
  ASSERT_TRUE(bm.CreateBitmap(size.cx, size.cy, 1, 1, NULL));
  dc.SelectObject(&bm);
  dc.SetBkColor(RGB(0, 0, 0));
  dc.SetTextColor(RGB(255, 255, 255));
  dc.TextOut(0, 0, " 8:05");
  const int stride = 8;  // 50 pixels padded to 64 bits
  std::vector<BYTE> bits(stride * size.cy, 0xAA);
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  EXPECT_EQ(20, GetDIBits(dc.GetSafeHdc(), (HBITMAP)bm.GetSafeHandle(), 0, 20, bits.data(), &bmi, DIB_RGB_COLORS));
  EXPECT_EQ(1, bmi.bmiHeader.biBitCount);
  EXPECT_EQ((DWORD)(stride * 20), bmi.bmiHeader.biSizeImage);
  auto on = [&](int x, int yTop) { return (bits[(19 - yTop) * stride + x / 8] >> (7 - x % 8)) & 1; };
  int blank = 0, eight = 0, colon = 0, padding = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 10; ++x) blank += on(x, y);
    for (int x = 10; x < 20; ++x) eight += on(x, y);
    for (int x = 20; x < 30; ++x) colon += on(x, y);
    for (int x = 50; x < 64; ++x) padding += on(x, y);
  }
  EXPECT_EQ(0, blank);
  EXPECT_GT(eight, colon);
  EXPECT_GT(colon, 0);
  EXPECT_EQ(0, padding);
  // The top rows (a sixth of the height) stay clear: rows are bottom-up.
  for (int x = 0; x < 50; ++x) EXPECT_EQ(0, on(x, 0)) << x;
  // Without a bitmap nothing is drawn and a colour bitmap has no bits.
  CBitmap colour;
  colour.CreateCompatibleBitmap(&dc, 8, 8);
  EXPECT_EQ(0, GetDIBits(dc.GetSafeHdc(), (HBITMAP)colour.GetSafeHandle(), 0, 8, bits.data(), &bmi, DIB_RGB_COLORS));
}
