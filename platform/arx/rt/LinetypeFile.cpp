// Linetype files in the host's .lin form, and the standard file the host
// carries (acadiso.lin of this folder, built into the library).
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "Runtime.h"

namespace kdhost {

std::vector<LinetypeDef> ParseLinetypes(const std::string& text) {
  std::vector<LinetypeDef> defs;
  std::istringstream in(text);
  in.exceptions(std::ios::badbit);   // a line that finds no memory throws, not ends the file
  std::string line;
  LinetypeDef current;
  bool open = false;   // a "*NAME" line waits for its pattern
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, 2, ";;") == 0) continue;
    line = line.substr(start);
    if (line[0] == '*') {
      size_t comma = line.find(',');
      current = LinetypeDef();
      current.name = Trim(line.substr(1, comma == std::string::npos ? std::string::npos : comma - 1));
      if (comma != std::string::npos) current.text = line.substr(comma + 1);
      open = !current.name.empty();
      continue;
    }
    if (!open) continue;
    open = false;
    // "A,dash,dash,...": alignment A, then the lengths; complex elements
    // ("[...]", text or shapes) are not offered and leave the definition out.
    if (line.find('[') != std::string::npos || std::toupper(static_cast<unsigned char>(line[0])) != 'A') continue;
    bool ok = true;
    std::vector<double> dashes;
    size_t at = line.find(',');
    while (ok && at != std::string::npos) {
      size_t next = line.find(',', at + 1);
      std::string field = Trim(line.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
      char* end = nullptr;
      double v = std::strtod(field.c_str(), &end);
      ok = !field.empty() && end && *end == 0 && std::isfinite(v) && std::fabs(v) < 1e6;
      dashes.push_back(v);
      at = next;
    }
    if (!ok || dashes.empty() || dashes.size() > 12) continue;
    current.dashes = dashes;
    defs.push_back(current);
  }
  return defs;
}

}  // namespace kdhost
