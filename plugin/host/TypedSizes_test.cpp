// The bounds of typed sizes at their edges, and values no run can hold.
#include "TypedSizes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(TypedSizes, BothBoundsOfEachKind) {
  // NaN and infinity test the finiteness rule, while 1e308 is finite and must be refused by the
  // range itself. The other rows pair a bound with a value just past it: 1000 fits and 1000.001
  // does not. Spacing and drawn size exclude zero, so 0 fails where 1e-9 fits.
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  const struct {
    TypedSize kind;
    double value;
    bool fits;
  } cases[] = {
      {TypedSize::kPlaneHeight, 0, true},      {TypedSize::kPlaneHeight, 1000, true},
      {TypedSize::kPlaneHeight, 1000.001, false}, {TypedSize::kPlaneHeight, -0.01, false},
      {TypedSize::kPlaneHeight, 1e308, false}, {TypedSize::kPlaneHeight, nan, false},
      {TypedSize::kLevel, -1e7, true},         {TypedSize::kLevel, 1e7, true},
      {TypedSize::kLevel, 1.0000001e7, false}, {TypedSize::kLevel, -inf, false},
      {TypedSize::kSpacing, 1e-9, true},       {TypedSize::kSpacing, 10000, true},
      {TypedSize::kSpacing, 0, false},         {TypedSize::kSpacing, -1, false},
      {TypedSize::kSpacing, 10000.5, false},   {TypedSize::kSpacing, 1e308, false},
      {TypedSize::kSpacing, inf, false},
      {TypedSize::kDrawnSize, 1e-9, true},     {TypedSize::kDrawnSize, 1e6, true},
      {TypedSize::kDrawnSize, 0, false},       {TypedSize::kDrawnSize, 1000000.5, false},
      {TypedSize::kDrawnSize, 1e308, false},
      {TypedSize::kRadius, 1e7, true},         {TypedSize::kRadius, 1.0000001e7, false},
      {TypedSize::kRadius, nan, false},
  };
  // The kind is cast to int because a scoped enum has no stream output of its own.
  for (const auto& c : cases)
    EXPECT_EQ(c.fits, TypedSizeFits(c.kind, c.value)) << int(c.kind) << " " << c.value;
}

// Each refusal speaks of what was typed.
TEST(TypedSizes, EachKindIsRefusedInItsOwnWords) {
  const struct {
    TypedSize kind;
    const char* words;
  } cases[] = {{TypedSize::kPlaneHeight, "受影面高度"}, {TypedSize::kLevel, "高度和标高"},
               {TypedSize::kSpacing, "间距"},           {TypedSize::kDrawnSize, "尺寸"},
               {TypedSize::kRadius, "半径"}};
  for (const auto& c : cases) {
    const std::string text = TypedSizeText(c.kind);
    // Position 0 means the message starts with the words; an empty message fails too. The
    // comparison is by bytes, so this file and TypedSizes.cpp must be compiled with the same
    // character set.
    EXPECT_EQ(0u, text.find(c.words)) << text;
  }
}
