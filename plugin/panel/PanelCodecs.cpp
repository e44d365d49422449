// The panel's settings codecs for the round-trip property test, with values
// over the range their writers produce.
#include "AsyDlg.h"
#include "CityDlg.h"
#include "ColorTable.h"
#include "LockParaDlg.h"
#include "ParamFile.h"

#include <cstdlib>

void AddPanelCodecs(std::vector<KdCodecEntry>& out) {
  AddParamFileCodec(out);
  AddLockParaCodec(out);
  AddAsyCodec(out);
  AddCityCodec(out);
  // colorDef.dat as the colour table window writes it: a table built from
  // the two heights its edits take, then bands edited in its grid.
  out.push_back(KdMakeCodecEntry<ColorDefTable>(kColorDefCodec, [](std::mt19937_64& random) {
    CColorBandTable t;
    std::uniform_real_distribution<double> unit(0, 1);
    do {
      t.m_dMaxHeight = ColorTableHeightAsWritten(0.001 + unit(random) * kMaxColorTableHeight);
      // At most a few hundred bands, mostly few.
      t.m_dBandHeight = ColorTableHeightAsWritten(t.m_dMaxHeight / (1 + 400 * unit(random) * unit(random)));
    } while (!ColorTableHeightsFit(t.m_dMaxHeight, t.m_dBandHeight));
    t.RebuildBands();
    std::uniform_int_distribution<int> edits(0, 5);
    for (int k = edits(random); k > 0 && t.m_bands.GetSize() > 0; --k) {
      std::uniform_int_distribution<int> row(1, (int)t.m_bands.GetSize());
      const int r = row(random);
      const double old = t.m_bands[r - 1].dHeight;
      t.RebalanceAfterEdit(r, old, std::atof(FormatBandHeight(unit(random) * t.m_dMaxHeight)));
    }
    return t.FileValue();
  }));
}
