// The host's settings codecs for the round-trip property test, with values
// over the range their writers produce.
#include <string>

#include "DrawingFrame.h"
#include "HostMenu.h"
#include "SettingsFiles.h"
#include "TextTools.h"

namespace {

// Text of 0..maxBytes bytes: printable ASCII but the separator, and whole
// GBK characters.
CString RandomGbkText(std::mt19937_64& random, int maxBytes, char separator) {
  std::uniform_int_distribution<int> length(0, maxBytes), kind(0, 2), ascii(0x20, 0x7E), lead(0x81, 0xFE),
      trail(0x40, 0xFE);
  const int n = length(random);
  std::string s;
  while ((int)s.size() < n) {
    if (kind(random) == 0 && (int)s.size() + 2 <= n) {
      int t = trail(random);
      if (t == 0x7F) t = 0x80;
      s += char(lead(random));
      s += char(t);
    } else {
      char c = char(ascii(random));
      if (c == separator) c = '_';
      s += c;
    }
  }
  return CString(s.c_str());
}

}  // namespace

void AddHostCodecs(std::vector<KdCodecEntry>& out) {
  AddDrawingFrameCodecs(out);
  // lsthn.sbd: the single-hour isochrone's duration, minutes of a day.
  out.push_back(KdMakeCodecEntry<int>(kLsthnCodec, [](std::mt19937_64& random) {
    return std::uniform_int_distribution<int>(0, kMaxIsochroneMinutes)(random);
  }));
  // The default table as WriteDefaultHeightColorTable makes it.
  out.push_back(KdMakeCodecEntry<ColorDefTable>(kColorDefCodec, [](std::mt19937_64& random) {
    ColorDefTable t;
    std::uniform_real_distribution<double> max(0.01, kMaxColorTableHeight);
    for (;;) {
      const double m = max(random);
      std::uniform_real_distribution<double> band(m / kMaxHeightColorBands, m);
      if (DefaultHeightColorBands(m, band(random), t.bands) && !t.bands.empty()) return t;
    }
  }));
  // The text settings window: a face of the list, heights of its edits, a style typed.
  out.push_back(KdMakeCodecEntry<FontFile>(kKdFontCodec, [](std::mt19937_64& random) {
    FontFile f;
    // From 0.1: a height written as 0.0 is refused.
    std::uniform_real_distribution<double> standard(0.1, kMaxFontStandardHeight), title(0.1, kMaxFontTitleHeight);
    f.face = RandomGbkText(random, 40, ';');
    f.standardHeight = FontHeightAsWritten(standard(random));
    f.titleHeight = FontHeightAsWritten(title(random));
    do f.style = RandomGbkText(random, kMaxFontStyleLength, ';');
    while (f.style.IsEmpty());
    return f;
  }));
  // cadpicker's "cadkeypath": an installation key it lists.
  out.push_back(KdMakeCodecEntry<CString>(kHostKeyPathCodec, [](std::mt19937_64& random) {
    std::uniform_int_distribution<int> release(15, 16), minor(0, 2), install(1, 999);
    CString path;
    path.Format("Software\\Autodesk\\AutoCAD\\R%d.%d\\ACAD-%d:804", release(random), minor(random), install(random));
    return path;
  }));
}
