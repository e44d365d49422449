#include "FileNameLimits.h"

#include <windows.h>

#include <string>

namespace {

const size_t kNameMax = 255;   // bytes of one name
const size_t kPathMax = 4095;  // bytes of a whole path
const size_t kTempRoom = 24;   // ".<process id>.tmp.XXXXXX.made" at most (KdCreateBeside, its mark)

}  // namespace

bool FileNameFits(const CString& path) {
  std::string p = KdPath(path);  // the bytes the file system gets
  if (p.empty() || p.back() == '/') return false;
  size_t slash = p.rfind('/');
  size_t name = p.size() - (slash == std::string::npos ? 0 : slash + 1);
  return name + kTempRoom <= kNameMax && p.size() + kTempRoom <= kPathMax;
}
