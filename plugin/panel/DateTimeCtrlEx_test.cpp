/*
 * Sends wheel messages to a picker that records its key messages and checks which arrow keys
 * arrive, then checks the run-time class of the property list.
 */
#include "DateTimeCtrlEx.h"

#include <gtest/gtest.h>

#include <vector>

#include "TamberPropList.h"
#include "acedhost.h"
#include "headless.h"

namespace {
class KeyRecordingPicker : public CDateTimeCtrlEx {
 public:
  std::vector<WPARAM> keys;
  // Records before handing on, so the base class still handles the key.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KEYDOWN) keys.push_back(wParam);
    return CDateTimeCtrlEx::WindowProc(message, wParam, lParam);
  }
};
}  // namespace

TEST(DateTimeCtrlEx, WheelPostsUpForwardAndDownBackward) {
  kdhost::HostFixture host;
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, "Static", "", WS_POPUP, CRect(0, 0, 200, 100), NULL, 0));
  KeyRecordingPicker picker;
  ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE | DTS_TIMEFORMAT, CRect(0, 0, 100, 20), &parent, 1000));
  // The delta goes in the high word, where WM_MOUSEWHEEL carries it; 0 counts as backward, hence
  // the second VK_DOWN.
  for (short delta : {120, -120, 0}) picker.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, delta), 0);
  EXPECT_TRUE(picker.keys.empty());  // posted, not sent
  headless::Pump();
  EXPECT_EQ(std::vector<WPARAM>({VK_UP, VK_DOWN, VK_DOWN}), picker.keys);
  picker.DestroyWindow();
  parent.DestroyWindow();
}

TEST(TamberPropList, IsAPropertyList) {
  CTamberPropList list;
  EXPECT_TRUE(list.IsKindOf(RUNTIME_CLASS(CPropertyList)));
  EXPECT_TRUE(list.IsKindOf(RUNTIME_CLASS(CTamberPropList)));
}
