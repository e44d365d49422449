// The failures applications told on the command line (kdhostFailureTold), for
// the host program's report at its end.
#pragma once

#include <string>
#include <vector>

namespace kdhost {
// Their texts (GBK) in order, since the host started or was reset.
std::vector<std::string> FailuresTold();
}  // namespace kdhost
