// libzip as the document reader and writer use it: an archive opened with its
// whole error, and the errors that mean memory ran short.
#pragma once

#include <zip.h>
#include <zlib.h>

#include <cerrno>
#include <string>

namespace wordimpl {

// Memory, whichever layer ran short: libzip's own allocations, zlib's stream
// state and window (ZIP_ER_ZLIB with Z_MEM_ERROR), or a system call's ENOMEM.
inline bool ZipShortOfMemory(const zip_error_t* e) {
  const int type = zip_error_system_type(e), sys = zip_error_code_system(e);
  return zip_error_code_zip(e) == ZIP_ER_MEMORY || (type == ZIP_ET_ZLIB && sys == Z_MEM_ERROR) ||
         (type == ZIP_ET_SYS && sys == ENOMEM);
}

struct ZipError {
  zip_error_t e;
  ZipError() { zip_error_init(&e); }
  ~ZipError() { zip_error_fini(&e); }
  ZipError(const ZipError&) = delete;
  ZipError& operator=(const ZipError&) = delete;
};

// The archive at path, as zip_open opens it; null with error set when it
// cannot be opened.
inline zip_t* ZipOpen(const std::string& path, int flags, ZipError& error) {
  zip_source_t* src = zip_source_file_create(path.c_str(), 0, -1, &error.e);
  if (!src) return nullptr;
  zip_t* z = zip_open_from_source(src, flags, &error.e);
  if (!z) zip_source_free(src);
  return z;
}

}  // namespace wordimpl
