// Records the plug-in keeps in drawings (extended data of entities, Xrecords
// of the named-objects dictionary): every write goes through the record's
// codec (Codec.h). The raw writes below ask for the KdRecordPass that only
// KdWriteChecked makes, so a record written without its codec does not
// compile; the host's own setters (SetXdata, ReplaceXdataTexts, SetDict...)
// are called from here and from DictStorage.cpp only, which the test
// CodecWrites holds.
//
// A record of one keyed item (KdXdataItem) is written and read whole by
// KdWriteXdataItem and KdReadXdataItem. A record of several items formats its
// items into the codec's bytes and commits them through KdCommitXdataItems,
// inside its own KdWriteChecked.
#pragma once

#include <afx.h>

#include <string>
#include <vector>

#include "Codec.h"
#include "DictStorage.h"
#include "dbid.h"

// ---- Raw writes: the commits of KdWriteChecked ----

// One keyed item of the application (the other items stay): group 1000 holds
// the bytes as its text, group 1070 the bytes as a decimal whole number of
// 16 bits, group 1010 the bytes as a point (KdParsePointBytes). False (why set, nothing changed) when the object cannot be written,
// the bytes do not fit the group, or the object's extended data would pass
// kMaxXdataBytes.
bool KdCommitXdataItem(const KdRecordPass&, AcDbObjectId id, const char* app, int key, short group,
                       const std::string& bytes, CString* why = nullptr);
// The application's data replaced whole (ReplaceXdataItems).
bool KdCommitXdataItems(const KdRecordPass&, AcDbObjectId id, const char* app, const KeyedTexts& texts,
                        const KeyedShorts& shorts, CString* why = nullptr);
// An Xrecord NOD[dictionary][key] replaced by the chain (the chain stays the
// caller's).
bool KdCommitXrecord(const KdRecordPass&, const char* dictionary, const char* key, resbuf* chain);
bool KdCommitDictString(const KdRecordPass&, const char* dictionary, const char* key, const CString& value);

// ---- Records of several items: the items as the entity keeps them ----

// One keyed item of an application: group 1000 holds value as its text, group
// 1070 value as the decimal of a 16-bit whole number.
struct KdKeyedItem {
  int key = 0;
  short group = 1000;
  std::string value;
};
struct KdAppItems {
  std::string app;
  std::vector<KdKeyedItem> items;
};
// The bytes of such a record are its groups as a saved drawing writes them,
// code and value one a line each: "1001\n<app>\n", then per item
// "1070\n<key>\n<group>\n<value>\n"; applications follow each other.
std::string KdFormatAppItems(const std::vector<KdAppItems>& apps);
// False with why for bytes that no saved drawing holds so: groups out of
// that order, an application twice or without items, a key out of 1..32767,
// a whole number out of 16 bits or not as "%d" writes it, a text with NUL, CR
// or LF (a saved drawing writes CR and LF as blanks).
bool KdParseAppItems(const std::string& bytes, std::vector<KdAppItems>& out, CString& why);
// The item of the key (the last one when the key is there twice), nullptr
// when there is none.
const KdKeyedItem* KdFindKeyedItem(const KdAppItems& app, int key);
// The commit of such a record: each application of the bytes replaces the
// object's data of that application whole, in one write; nothing changes
// when the bytes do not parse or the object cannot be written (why set).
bool KdCommitAppItems(const KdRecordPass&, AcDbObjectId id, const std::string& bytes, CString* why = nullptr);
// The object's data of the applications as such bytes, in the object's
// order (an application it lacks is left out; an item that the bytes cannot
// hold is written so that the parse refuses it). False when the object
// cannot be opened.
bool KdReadAppItemsBytes(AcDbObjectId id, const std::vector<std::string>& apps, std::string& bytes);

// ---- Records of one keyed item ----

// Item bytes as read: the text of a group 1000 item, the decimal of a
// group 1070 item, the point of a group 1010 item (KdFormatPointBytes). False when the object has no such item.
bool KdReadXdataItemBytes(AcDbObjectId id, const char* app, int key, short group, std::string& bytes);

template <class T>
struct KdXdataItem {
  const char* app;
  int key;
  short group;  // 1000 (text), 1070 (whole number) or 1010 (point)
  KdCodec<T> codec;
};

// Formats the value, reads it back and stores the item only when it reads
// back the same; false (nothing changed, why set) otherwise.
template <class T>
bool KdWriteXdataItem(const KdXdataItem<T>& item, AcDbObjectId id, const T& value, CString* why = nullptr) {
  CString commitWhy;
  const bool written = KdWriteChecked<T>(
      item.codec, value,
      [&](const std::string& bytes, const KdRecordPass& pass) {
        return KdCommitXdataItem(pass, id, item.app, item.key, item.group, bytes, &commitWhy);
      },
      why);
  if (!written && why && !commitWhy.IsEmpty()) why->Format("%s: %s", item.codec.name, (const char*)commitWhy);
  return written;
}

enum class KdRecordRead { Missing, Read, Damaged };

// The item read through its codec: Missing (out untouched), Read, or Damaged
// (out untouched, why set when asked).
template <class T>
KdRecordRead KdReadXdataItem(const KdXdataItem<T>& item, AcDbObjectId id, T& out, CString* why = nullptr) {
  std::string bytes;
  if (!KdReadXdataItemBytes(id, item.app, item.key, item.group, bytes)) return KdRecordRead::Missing;
  T value{};
  CString reason;
  if (!item.codec.parse(bytes, value, reason)) {
    if (why) *why = reason;
    return KdRecordRead::Damaged;
  }
  out = value;
  return KdRecordRead::Read;
}

// ---- Common codecs of one item ----

// The bytes of a point: x, y and z with "%.17g", separated by commas (each
// double read back exactly). Parse: three finite reals, false otherwise.
std::string KdFormatPointBytes(double x, double y, double z);
bool KdParsePointBytes(const std::string& bytes, double& x, double& y, double& z);

// A text without NUL; why set otherwise.
bool KdTextWithoutNul(const std::string& bytes, CString& why);
// A text that a group 1000 item keeps through a save: without NUL, CR or LF
// (a saved drawing writes CR and LF as blanks); why set otherwise.
bool KdTextAsSaved(const std::string& bytes, CString& why);

// A mark whose presence is all it says (an empty text is written; any text
// reads as the mark).
struct KdMark {};
KdCodec<KdMark> KdMarkCodec(const char* name);

// A text of at most maxBytes bytes that a save keeps (KdTextAsSaved).
template <size_t MaxBytes>
KdCodec<std::string> KdTextCodec(const char* name) {
  return {name,
          [](const std::string& bytes, std::string& out, CString& why) {
            if (!KdTextAsSaved(bytes, why)) return false;
            if (bytes.size() > MaxBytes) {
              why.Format("文字超过 %u 字节", unsigned(MaxBytes));
              return false;
            }
            out = bytes;
            return true;
          },
          [](const std::string& v) { return v; }, [](const std::string& a, const std::string& b) { return a == b; }};
}

// A whole number in Lo..Hi, written in decimal (ParseIntField's rules).
bool KdParseWholeNumber(const std::string& bytes, int lo, int hi, int& out, CString& why);
template <int Lo, int Hi>
KdCodec<int> KdWholeNumberCodec(const char* name) {
  return {name, [](const std::string& bytes, int& out, CString& why) { return KdParseWholeNumber(bytes, Lo, Hi, out, why); },
          [](const int& v) { return std::to_string(v); }, [](const int& a, const int& b) { return a == b; }};
}
