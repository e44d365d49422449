/*
 * Checks the order of messages and closings for each document event, and the life of the
 * per-document records. Recording windows fill all the slots and append "slot:message" to one
 * shared log, to which the destroy routines add their own lines. Each step clears the log, fires
 * one event and compares the whole list, so a missing, extra or misplaced message fails. The
 * windows carry over from step to step: one closed by an earlier event stays silent later.
 */
#include "DocEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocData.h"
#include "acedhost.h"

namespace {

std::vector<std::string> g_log;

// A window that writes down the document messages it receives.
class RecordingWnd : public CWnd {
 public:
  explicit RecordingWnd(int slot) : m_slot(slot) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= WM_DOC_CREATED && message <= WM_DOC_ACTIVATED)
      g_log.push_back(std::to_string(m_slot) + ":" + std::to_string(message));
    return CWnd::WindowProc(message, wParam, lParam);
  }
  int m_slot;
};

RecordingWnd* g_windows[kDocWndSlotCount] = {};

// Registration takes plain function pointers, which carry no data, so the slot number is built
// into a separate function for each slot.
template <int S>
CWnd* Get() {
  return g_windows[S];
}
template <int S>
void Destroy() {
  g_log.push_back(std::to_string(S) + ":destroyed");
  // The pointer is cleared only when the destruction succeeds, as the registration contract asks.
  if (g_windows[S]->DestroyWindow()) {
    delete g_windows[S];
    g_windows[S] = nullptr;
  }
}

// The sequence runs from 0 to 13 and the slots from 1 to 14, hence the + 1.
template <int... S>
void RegisterAll(std::integer_sequence<int, S...>) {
  (RegisterDocWindow((DocWindowSlot)(S + 1), Get<S + 1>, Destroy<S + 1>), ...);
}

TEST(DocEvents, MessagesGoInTheFixedOrder) {
  kdhost::HostFixture host;
  for (int s = 1; s < kDocWndSlotCount; ++s) {
    g_windows[s] = new RecordingWnd(s);
    ASSERT_TRUE(g_windows[s]->CreateEx(0, "Static", "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  }
  RegisterAll(std::make_integer_sequence<int, kDocWndSlotCount - 1>());

  OnDocumentCreated(host.Document());
  std::vector<std::string> created = {"1:1003", "2:1003", "2:destroyed"};
  for (int s = 3; s <= 12; ++s) created.push_back(std::to_string(s) + ":1003");
  EXPECT_EQ(created, g_log);
  EXPECT_EQ(nullptr, DocWindow(kDocWndBuildingHeight));

  g_log.clear();
  OnDocumentBecameCurrent(host.Document());
  // Slot 2 is missing because the created event closed it; slot 6 gets 1004 where its neighbours
  // get 1005.
  std::vector<std::string> current = {"1:1005", "3:1005", "4:1005", "5:1005", "6:1004"};
  for (int s = 7; s <= 12; ++s) current.push_back(std::to_string(s) + ":1005");
  EXPECT_EQ(current, g_log);

  g_log.clear();
  OnDocumentActivated(host.Document());
  // Index 4 holds "6:1004", the one entry that differs between becoming current and being
  // activated.
  current.erase(current.begin() + 4);  // the log window hears nothing
  EXPECT_EQ(current, g_log);

  g_log.clear();
  OnDocumentToBeDestroyed(host.Document());
  std::vector<std::string> closing = {"1:1004", "3:1004", "4:1004", "5:1004", "6:1004",
                                      "13:destroyed", "14:destroyed"};
  for (int s = 7; s <= 12; ++s) closing.push_back(std::to_string(s) + ":1004");
  EXPECT_EQ(closing, g_log);

  // The slot table outlives the test, so each slot is emptied before its window is deleted. Slots
  // 2, 13 and 14 are already null here.
  for (int s = 1; s < kDocWndSlotCount; ++s) {
    UnregisterDocWindow((DocWindowSlot)s);
    if (g_windows[s]) g_windows[s]->DestroyWindow();
    delete g_windows[s];
    g_windows[s] = nullptr;
  }
  g_log.clear();
}

// Records are made on demand, erased when the drawing closes, and the north
// angle defaults to pi/2 without an arrow.
TEST(DocEvents, RecordsFollowTheDocuments) {
  kdhost::HostFixture host;
  AcApDocument* second = kdhost::NewDocument();
  RefreshNorthAngle();
  // DocData creates the record if need be, so the HasRecord check below holds whichever document
  // was current for the refresh.
  EXPECT_DOUBLE_EQ(1.5707963267948966, g_DocDataManager.DocData(second).m_dNorthAngle);
  EXPECT_TRUE(g_DocDataManager.HasRecord(second));
  kdhost::CloseDocument(second);
  EXPECT_FALSE(g_DocDataManager.HasRecord(second));
}

}  // namespace
