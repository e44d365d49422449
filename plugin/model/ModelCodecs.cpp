// The model's settings codecs for the round-trip property test, with values
// over the range the lay-out and definition windows let through.
#include "LayWindowDlg.h"
#include "WindowDefine.h"

#include <algorithm>

namespace {

// What the windows' edits hold when they close: floors 1 to 1000 (0 is
// refused before saving), lengths typed 0 to 1000 with the decimals a window
// group's record keeps (three, nine of a window height), a floor at least
// 1 mm high and a window at least 2 cm wide (the buttons' floor rule).
CWindowDefineParams RandomParams(std::mt19937_64& random) {
  std::uniform_int_distribution<int> floors(1, 1000);
  std::uniform_int_distribution<long long> millimetres(0, 1000 * 1000), nanometres(0, 1000LL * 1000000000);
  auto length = [&](long long least) { return WindowRecordValue(std::max(least, millimetres(random)) / 1e3, 3); };
  CWindowDefineParams p;
  p.m_nFloorCount = floors(random);
  p.m_dFloorHeight = length(1);
  p.m_dHeightDiff = length(0);
  p.m_dSillHeight = length(0);
  p.m_dWindowWidth = length(20);
  p.m_dWindowHeight = WindowRecordValue(nanometres(random) / 1e9, 9);
  return p;
}

}  // namespace

void AddModelCodecs(std::vector<KdCodecEntry>& out) {
  out.push_back(KdMakeCodecEntry<CLayWindowSettings>(kWindowParaCodec, [](std::mt19937_64& random) {
    CLayWindowSettings v;
    v.mode = std::uniform_int_distribution<int>(0, 1)(random);
    v.params = RandomParams(random);
    return v;
  }));
  out.push_back(KdMakeCodecEntry<CWindowDefineParams>(kDefWindowCodec, RandomParams));
}
