/*
 * Checks the alignment table against its own copy of the twelve rows, then makes texts in a
 * drawing and reads them back. The second test needs the host fixture before its first call, since
 * the text makers work on the current drawing.
 */
#include "TextSpec.h"

#include <gtest/gtest.h>

#include "acedhost.h"
#include "adscodes.h"
#include "dbents.h"
#include "dbmain.h"

TEST(TextSpec, AlignmentRowsAndOutOfRangeIndex) {
  const int horizontal[12] = {1, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
  const int vertical[12] = {1, 2, 1, 3, 3, 3, 2, 2, 2, 1, 1, 1};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(horizontal[i], CTextSpec::HorizontalMode(i)) << i;
    EXPECT_EQ(vertical[i], CTextSpec::VerticalMode(i)) << i;
  }
  // 12 is the first index past the table, so the constructor must store 0; -1 and 11 then try the
  // setter at both ends.
  CTextSpec spec(AcGePoint3d(1, 2, 0), "x", 3.0, 0.0, 1.0, 12);
  EXPECT_EQ(0, spec.m_nAlignIndex);
  spec.SetAlignIndex(-1);
  EXPECT_EQ(0, spec.m_nAlignIndex);
  spec.SetAlignIndex(11);
  EXPECT_EQ(11, spec.m_nAlignIndex);
}

TEST(TextSpec, MakesTextsInTheCurrentDrawing) {
  kdhost::HostFixture host;
  CTextSpec spec(AcGePoint3d(10, 20, 0), "日照", 2.5, 0.5, 0.8, 3);  // top-left
  AcDbObjectId id;
  ASSERT_TRUE(spec.MakeText(&id));
  AcDbText* text = nullptr;
  ASSERT_EQ(Acad::eOk, acdbOpenObject(text, id, AcDb::kForRead));
  EXPECT_STREQ("日照", text->textStringConst());
  EXPECT_EQ(AcDb::kTextLeft, text->horizontalMode());
  EXPECT_EQ(AcDb::kTextTop, text->verticalMode());
  EXPECT_TRUE(text->alignmentPoint() == AcGePoint3d(10, 20, 0));
  EXPECT_DOUBLE_EQ(2.5, text->height());
  EXPECT_DOUBLE_EQ(0.8, text->widthFactor());
  // The text is closed before the pointer is used for the next one.
  text->close();

  AcDbObjectId centred;
  EXPECT_EQ(RTNORM, MakeCenteredTextOnLayer(AcGePoint3d(1, 1, 0), "9:05", 1.0, 0.0, 255, &centred));
  ASSERT_EQ(Acad::eOk, acdbOpenObject(text, centred, AcDb::kForRead));
  EXPECT_EQ(AcDb::kTextCenter, text->horizontalMode());
  EXPECT_EQ(AcDb::kTextVertMid, text->verticalMode());
  // 255 shows that the colour passes through the 16-bit index unchanged.
  EXPECT_EQ(255, text->colorIndex());
  text->close();

  EXPECT_TRUE(TextStyleExists("Standard"));
  EXPECT_FALSE(TextStyleExists("NoSuchStyle"));
}
