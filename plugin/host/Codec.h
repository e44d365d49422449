// One codec per format that the system both writes and reads back (settings
// files of the install folder, records kept in a drawing, the envelope
// project): bytes -> value, or the reason the bytes cannot be used; value ->
// bytes. A format's reader and its writers use its codec and nothing else.
//
// Writers never hand bytes to a file or record themselves: KdWriteChecked
// formats the value, parses the bytes back with the same codec and passes them
// to the commit (the file or record replaced whole) only when they read back
// as the same value. Otherwise nothing is written and the caller tells the
// user in its own way, with the reason.
//
// Each module lists its codecs for the round-trip property test with an
// Add...Codecs(std::vector<KdCodecEntry>&) routine of its own.
#pragma once

#include <afx.h>

#include <functional>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

template <class T>
struct KdCodec {
  const char* name;  // the format as the user knows it: a file name or a record
  // bytes -> value; false with why (value left unspecified) when unusable.
  bool (*parse)(const std::string& bytes, T& out, CString& why);
  // value -> bytes.
  std::string (*format)(const T& value);
  // The value that parse gives back equals the one that was formatted.
  bool (*same)(const T& a, const T& b);
};

class KdRecordPass;
template <class T, class Commit>
bool KdWriteChecked(const KdCodec<T>& codec, const T& value, Commit&& commit, CString* why = nullptr);

// What the raw write of a format's bytes asks for (a drawing record's
// commits in DrawingRecords.h, a settings file's KdCommitFileWhole, the
// envelope files' commits): only KdWriteChecked makes one, and hands it to
// its commit, so such a format cannot be written but through its codec.
// It is handed by const reference only: it cannot be copied, moved or kept
// past the commit.
class KdRecordPass {
 public:
  KdRecordPass(const KdRecordPass&) = delete;
  KdRecordPass(KdRecordPass&&) = delete;
  KdRecordPass& operator=(const KdRecordPass&) = delete;
  KdRecordPass& operator=(KdRecordPass&&) = delete;

 private:
  KdRecordPass() {}
  template <class T, class Commit>
  friend bool KdWriteChecked(const KdCodec<T>& codec, const T& value, Commit&& commit, CString* why);
};

// Formats value, reads the bytes back and commits them when they read back the
// same. False (why set, nothing committed) when they do not, or when commit
// answers false (why then names the failed write). The commit takes the bytes,
// or the bytes and the KdRecordPass that a drawing record's write needs.
template <class T, class Commit>
bool KdWriteChecked(const KdCodec<T>& codec, const T& value, Commit&& commit, CString* why) {
  std::string bytes = codec.format(value);
  T back{};
  CString reason;
  if (!codec.parse(bytes, back, reason)) {
    if (why) why->Format("%s: %s", codec.name, (const char*)reason);
    return false;
  }
  if (!codec.same(value, back)) {
    if (why) why->Format("%s: 写出的值读回不同", codec.name);
    return false;
  }
  bool committed;
  if constexpr (std::is_invocable_v<Commit, const std::string&, const KdRecordPass&>)
    committed = commit(static_cast<const std::string&>(bytes), KdRecordPass());
  else
    committed = commit(static_cast<const std::string&>(bytes));
  if (!committed) {
    if (why) why->Format("%s: 保存失败", codec.name);
    return false;
  }
  return true;
}

// ---- Settings files of the install folder ----

enum class KdFileRead { Missing, Read, Damaged };

// The whole file's bytes; false when it cannot be opened or read.
bool KdReadFileBytes(const CString& path, std::string& bytes);
// The commit of KdWriteSettingsFile: the bytes replace the file whole (written
// beside it and moved over it); FALSE keeps the previous file.
BOOL KdCommitFileWhole(const KdRecordPass&, const CString& path, const std::string& bytes);
// The commit of KdWriteNewSettingsFile: the bytes written whole under the
// name only while no file has it (an atomic create); TRUE when a file of the
// name is there, this one or one another process made meanwhile.
BOOL KdCommitNewFileWhole(const KdRecordPass&, const CString& path, const std::string& bytes);

// The one read of a settings file: Missing (out untouched), Read (out = the
// value) or Damaged (out untouched, why set when asked).
template <class T>
KdFileRead KdReadSettingsFile(const KdCodec<T>& codec, const CString& path, T& out, CString* why = nullptr) {
  std::string bytes;
  if (!KdReadFileBytes(path, bytes)) return KdFileRead::Missing;
  T value{};
  CString reason;
  if (!codec.parse(bytes, value, reason)) {
    if (why) *why = reason;
    return KdFileRead::Damaged;
  }
  out = value;
  return KdFileRead::Read;
}

// The one write of a settings file: KdWriteChecked with the whole-file
// replace as its commit. False (why set, the file as it was) when the value
// does not read back the same or the file cannot be written.
template <class T>
bool KdWriteSettingsFile(const KdCodec<T>& codec, const T& value, const CString& path, CString* why = nullptr) {
  return KdWriteChecked<T>(
      codec, value,
      [&](const std::string& bytes, const KdRecordPass& pass) { return KdCommitFileWhole(pass, path, bytes) != FALSE; },
      why);
}

// KdWriteSettingsFile for a default stored when the file is missing: it never
// replaces a file, so a file another process wrote meanwhile is kept.
template <class T>
bool KdWriteNewSettingsFile(const KdCodec<T>& codec, const T& value, const CString& path, CString* why = nullptr) {
  return KdWriteChecked<T>(
      codec, value,
      [&](const std::string& bytes, const KdRecordPass& pass) { return KdCommitNewFileWhole(pass, path, bytes) != FALSE; },
      why);
}

// Framework archives in memory, for the codecs of archive files: the bytes
// that store writes, and a load over bytes (false when the archive fails, a
// short file; bytes left over after it are not read).
std::string KdArchiveBytes(const std::function<void(CArchive&)>& store);
bool KdArchiveLoad(const std::string& bytes, const std::function<void(CArchive&)>& load);

// A real compared as a settings file holds it once written with the printf
// format (e.g. "%.1f"): equal texts.
bool KdSameAsWritten(double a, double b, const char* format);

// Whether the value, formatted, reads back the same (what KdWriteChecked
// checks before it commits); why, when it does not, is the codec's own
// reason (a window's message) without the format's name.
template <class T>
bool KdTakesBack(const KdCodec<T>& codec, const T& value, CString* why = nullptr) {
  T back{};
  CString reason;
  if (!codec.parse(codec.format(value), back, reason)) {
    if (why) *why = reason;
    return false;
  }
  if (!codec.same(value, back)) {
    if (why) why->Format("%s: 写出的值读回不同", codec.name);
    return false;
  }
  return true;
}

// A codec as the round-trip property test sees it.
struct KdCodecEntry {
  const char* name;
  // A random value over the whole range that the writers can produce (the
  // windows' typing filters and the panel's accepted range): formatted and
  // read back equal. False with why.
  std::function<bool(std::mt19937_64& random, CString& why)> roundTripRandomValue;
  // Bytes that the codec takes are formatted and read back equal; bytes it
  // refuses pass. False with why.
  std::function<bool(const std::string& bytes, CString& why)> roundTripBytes;
  // The bytes of a random value over the writers' range (seeds for bytes
  // that the codec takes).
  std::function<std::string(std::mt19937_64& random)> formatRandomValue;
};

// The entry of a codec with a generator of random values over its writers' range.
template <class T>
KdCodecEntry KdMakeCodecEntry(const KdCodec<T>& codec, std::function<T(std::mt19937_64&)> generate) {
  KdCodecEntry e;
  e.name = codec.name;
  e.roundTripRandomValue = [codec, generate](std::mt19937_64& random, CString& why) {
    T value = generate(random);
    std::string bytes = codec.format(value);
    T back{};
    CString reason;
    if (!codec.parse(bytes, back, reason)) {
      why.Format("%s: written value refused on reading: %s", codec.name, (const char*)reason);
      return false;
    }
    if (!codec.same(value, back)) {
      why.Format("%s: written value reads back different", codec.name);
      return false;
    }
    return true;
  };
  e.roundTripBytes = [codec](const std::string& bytes, CString& why) {
    T value{};
    CString reason;
    if (!codec.parse(bytes, value, reason)) return true;
    std::string again = codec.format(value);
    T back{};
    if (!codec.parse(again, back, reason)) {
      why.Format("%s: taken bytes, formatted again, refused: %s", codec.name, (const char*)reason);
      return false;
    }
    if (!codec.same(value, back)) {
      why.Format("%s: taken bytes, formatted again, read back different", codec.name);
      return false;
    }
    return true;
  };
  e.formatRandomValue = [codec, generate](std::mt19937_64& random) { return codec.format(generate(random)); };
  return e;
}
