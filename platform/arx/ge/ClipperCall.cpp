/*
 * Sizes the memory reserve of a ClipperCall from its vertex count and runs an optional test hook
 * as each call starts.
 */
#include "ClipperCall.h"

namespace geregion {

namespace {

constexpr std::size_t kBase = std::size_t(256) << 10;  // bytes per call
constexpr std::size_t kPerVertex = 512;                // edges, output points, joins

std::function<void()>& Hook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

// 1000 vertices need 262144 + 512000 = 774144 bytes.
std::size_t ClipperCall::Need(std::size_t vertices) { return kBase + kPerVertex * vertices; }

ClipperCall::ClipperCall(std::size_t vertices) : m_room(Need(vertices)) {
  if (Hook()) Hook()();
}

void SetClipperCallHookForTest(std::function<void()> hook) { Hook() = std::move(hook); }

}  // namespace geregion
