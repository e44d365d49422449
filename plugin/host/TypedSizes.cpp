/*
 * Keeps sizes typed at the command line within the bounds of their kind. The prompt functions
 * share one loop that converts an answer to metres, checks it, and either stores it or prints the
 * kind's refusal and asks again. A new kind needs a case in each switch here: without one in
 * TypedSizeFits every number is refused and the loop never accepts an answer.
 */
#include "TypedSizes.h"

#include <cmath>

#include "AskAgain.h"
#include "TextTools.h"
#include "acedads.h"
#include "acutads.h"

const char* const kPlaneHeightText = "受影面高度应在0到1000米之间,请重新输入!";

bool TypedSizeFits(TypedSize kind, double metres) {
  if (!std::isfinite(metres)) return false;
  switch (kind) {
    case TypedSize::kPlaneHeight:
      return metres >= 0 && metres <= kMaxPlaneHeight;
    case TypedSize::kLevel:
    case TypedSize::kRadius:
      // Either sign is accepted, for the radius as well: -1e7 fits.
      return std::fabs(metres) <= kMaxBuildingLevel;
    case TypedSize::kSpacing:
      return metres > 0 && metres <= kMaxStoreyLength;
    case TypedSize::kDrawnSize:
      return metres > 0 && metres <= kMaxFontStandardHeight;
  }
  return false;
}

const char* TypedSizeText(TypedSize kind) {
  switch (kind) {
    case TypedSize::kPlaneHeight:
      return kPlaneHeightText;
    case TypedSize::kLevel:
      return "高度和标高不能大于10000000米!";
    case TypedSize::kRadius:
      return "半径不能大于10000000米!";
    case TypedSize::kSpacing:
      return "间距应大于0且不大于10000米,请重新输入!";
    case TypedSize::kDrawnSize:
      return "尺寸应大于0且不大于1000000,请重新输入!";
  }
  return "";
}

bool TypedSizeTakenBack(TypedSize kind, double metres) {
  if (TypedSizeFits(kind, metres)) return true;
  AskAgain(TypedSizeText(kind));
  return false;
}

namespace {

// The largest value of the kind.
double UpperBound(TypedSize kind) {
  switch (kind) {
    case TypedSize::kPlaneHeight:
      return kMaxPlaneHeight;
    case TypedSize::kLevel:
    case TypedSize::kRadius:
      return kMaxBuildingLevel;
    case TypedSize::kSpacing:
      return kMaxStoreyLength;
    case TypedSize::kDrawnSize:
      return kMaxFontStandardHeight;
  }
  return 0;
}

template <class Ask>
int AskUntilFits(TypedSize kind, double scale, double& value, int initBits, bool upperOnly, Ask ask) {
  for (;;) {
    // The prompt writes into a copy, so a refused or cancelled answer leaves value as the caller
    // set it.
    double answer = value;
    // acedInitGet holds for the next input call only, so it is repeated on every round.
    acedInitGet(initBits, nullptr);
    const int rc = ask(answer);
    // Cancel, empty input and keywords end the loop here, unchecked.
    if (rc != RTNORM) return rc;
    const double metres = answer / scale;
    // With upperOnly the magnitude is compared: for a plane height -5 passes to the caller, while
    // -1001 is asked again.
    if (upperOnly ? std::isfinite(metres) && std::fabs(metres) <= UpperBound(kind) : TypedSizeFits(kind, metres)) {
      // The answer is kept in the units typed, not in metres: at scale 1000, 900000 is checked as
      // 900 and stored as 900000.
      value = answer;
      return rc;
    }
    AskAgain(TypedSizeText(kind));
  }
}

}  // namespace

int GetTypedReal(TypedSize kind, const char* prompt, double& value, int initBits) {
  return AskUntilFits(kind, 1.0, value, initBits, false,
                      [&](double& answer) { return acedGetReal(prompt, &answer); });
}

int GetRealBelowBound(TypedSize kind, const char* prompt, double& value) {
  return AskUntilFits(kind, 1.0, value, 0, true, [&](double& answer) { return acedGetReal(prompt, &answer); });
}

int GetTypedDist(TypedSize kind, const ads_point base, const char* prompt, double unitScale, double& value,
                 int initBits) {
  // A zero or negative scale counts as 1, which also keeps the division defined.
  const double scale = unitScale > 0 ? unitScale : 1.0;
  return AskUntilFits(kind, scale, value, initBits, false,
                      [&](double& answer) { return acedGetDist(base, prompt, &answer); });
}
