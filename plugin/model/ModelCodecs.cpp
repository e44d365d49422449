// The model's settings codecs for the round-trip property test, with values
// over the range the lay-out and definition windows let through.
#include "LayWindowDlg.h"
#include "WindowDefine.h"

namespace {

// What the windows' edits hold when they close: floors 1 to 1000 (0 is
// refused before saving), lengths typed 0 to 1000 with any decimals.
CWindowDefineParams RandomParams(std::mt19937_64& random) {
  std::uniform_int_distribution<int> floors(1, 1000);
  std::uniform_real_distribution<double> length(0, 1000);
  CWindowDefineParams p;
  p.m_nFloorCount = floors(random);
  p.m_dFloorHeight = length(random);
  p.m_dHeightDiff = length(random);
  p.m_dSillHeight = length(random);
  p.m_dWindowWidth = length(random);
  p.m_dWindowHeight = length(random);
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
