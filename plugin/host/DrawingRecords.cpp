/*
 * Moves record data between drawing objects and plain byte strings, and checks the bytes before
 * anything is written. The read functions turn xdata into bytes, the parse functions decide
 * whether bytes are acceptable, and the commit functions parse first and only then touch the
 * drawing. For whole applications the text form is made by KdReadAppItemsBytes or KdFormatAppItems
 * and taken by KdParseAppItems, on which KdCommitAppItems relies. Commits demand a KdRecordPass
 * from the caller but never read it.
 */
#include "DrawingRecords.h"

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SettingsFiles.h"
#include "razod60.h"

// Writes one keyed value, with bytes read according to group: 1000 text, 1070 a 16-bit whole
// number, 1010 a point. Every check comes before SetXdata, so refused bytes change nothing. why
// may be null and is left alone on success.
bool KdCommitXdataItem(const KdRecordPass&, AcDbObjectId id, const char* app, int key, short group,
                       const std::string& bytes, CString* why) {
  auto fail = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (id.isNull() || !id.isValid() || id.isErased()) return fail("对象不存在");
  if (key < 1 || key > 32767) return fail("扩展数据的键超出范围");
  bool stored;
  if (group == 1000) {
    // The text is passed on as a C string, which would end at the first NUL and lose the rest.
    if (bytes.find('\0') != std::string::npos) return fail("文字中有空字符");
    stored = SetXdata(id, app, key, group, bytes.c_str());
  } else if (group == 1070) {
    int value = 0;
    if (!ParseIntField(bytes.c_str(), SHRT_MIN, SHRT_MAX, value)) return fail("整数超出16位的范围");
    stored = SetXdata(id, app, key, group, value);
  } else if (group == 1010) {
    double x = 0, y = 0, z = 0;
    if (!KdParsePointBytes(bytes, x, y, z)) return fail("点的坐标不是有限的数");
    stored = SetXdata(id, app, key, group, AcGePoint3d(x, y, z));
  } else {
    return fail("扩展数据的组码不可写");
  }
  return stored || fail("扩展数据写入失败(对象无法打开或超过一个对象可存的 16383 字节)");
}

bool KdCommitXdataItems(const KdRecordPass&, AcDbObjectId id, const char* app, const KeyedTexts& texts,
                        const KeyedShorts& shorts, CString* why) {
  return ReplaceXdataItems(id, app, texts, shorts, why);
}

// Only a result of exactly 1 counts as written. The chain is not released in this function.
bool KdCommitXrecord(const KdRecordPass&, const char* dictionary, const char* key, resbuf* chain) {
  return SetDictXrecordChain(dictionary, key, chain, nullptr) == 1;
}

bool KdCommitDictString(const KdRecordPass&, const char* dictionary, const char* key, const CString& value) {
  return SetDictString(dictionary, key, value, nullptr) == 1;
}

namespace {

// A whole number as "%d" writes it, within lo..hi.
bool CanonicalWhole(const std::string& text, long lo, long hi, long& out) {
  // Six characters are enough for "-32768" and keep strtol far from overflow. Comparing with
  // to_string then refuses other spellings of a number: "007" reads as 7, but "7" is not "007".
  if (text.empty() || text.size() > 6) return false;
  char* end = nullptr;
  out = std::strtol(text.c_str(), &end, 10);
  return end == text.c_str() + text.size() && out >= lo && out <= hi && std::to_string(out) == text;
}

}  // namespace

// Gives two lines for an application and four for each item: "1070", key, group, value. Key 3 with
// the number 5 becomes "1070\n3\n1070\n5\n". Nothing is escaped, so a name or value must hold no
// line break.
std::string KdFormatAppItems(const std::vector<KdAppItems>& apps) {
  std::string out;
  for (const KdAppItems& a : apps) {
    out += "1001\n" + a.app + "\n";
    for (const KdKeyedItem& it : a.items)
      out += "1070\n" + std::to_string(it.key) + "\n" + std::to_string(it.group) + "\n" + it.value + "\n";
  }
  return out;
}

// All or nothing: each failure empties out again. Empty bytes are accepted and give no
// applications; KdCommitAppItems refuses that case itself.
bool KdParseAppItems(const std::string& bytes, std::vector<KdAppItems>& out, CString& why) {
  out.clear();
  auto fail = [&](const char* reason) {
    why = reason;
    out.clear();
    return false;
  };
  if (bytes.find('\0') != std::string::npos) return fail("文字中有空字符");
  if (bytes.find('\r') != std::string::npos) return fail("文字中有回车符(存盘后成为空格)");
  // With the last byte known to be a line end, the find in the loop below always succeeds.
  if (!bytes.empty() && bytes.back() != '\n') return fail("扩展数据不全");
  std::vector<std::string> lines;
  for (size_t from = 0; from < bytes.size();) {
    const size_t end = bytes.find('\n', from);
    lines.push_back(bytes.substr(from, end - from));
    from = end + 1;
  }
  size_t i = 0;
  while (i < lines.size()) {
    if (lines[i] != "1001" || i + 1 >= lines.size() || lines[i + 1].empty())
      return fail("扩展数据没有应用名");
    KdAppItems app;
    app.app = lines[i + 1];
    // Names differing only in case count as the same application.
    for (const KdAppItems& seen : out)
      if (_stricmp(seen.app.c_str(), app.app.c_str()) == 0) return fail("扩展数据的应用名重复");
    i += 2;
    // The marker is looked for only where an item may start. As items are taken four lines at a
    // time, a text value that reads "1001" is not mistaken for a new application.
    while (i < lines.size() && lines[i] != "1001") {
      long key = 0, group = 0;
      if (lines[i] != "1070" || i + 3 >= lines.size() || !CanonicalWhole(lines[i + 1], 1, 32767, key))
        return fail("扩展数据的键有误");
      // Points (1010) are refused here, although the single item functions handle them.
      if (!CanonicalWhole(lines[i + 2], 1000, 1070, group) || (group != 1000 && group != 1070))
        return fail("扩展数据的组码不可读");
      KdKeyedItem it;
      it.key = int(key);
      it.group = short(group);
      it.value = lines[i + 3];
      long number = 0;
      if (group == 1070 && !CanonicalWhole(it.value, SHRT_MIN, SHRT_MAX, number))
        return fail("整数超出16位的范围");
      app.items.push_back(it);
      i += 4;
    }
    // In setXData a name with nothing after it removes that application's data, so an empty
    // application must not get through.
    if (app.items.empty()) return fail("扩展数据的应用没有数据");
    out.push_back(app);
  }
  return true;
}

// Runs to the end without stopping, so the last item wins when a key is repeated, which the parse
// allows. The pointer leads into app.items and lasts only as long as that vector is unchanged.
const KdKeyedItem* KdFindKeyedItem(const KdAppItems& app, int key) {
  const KdKeyedItem* found = nullptr;
  for (const KdKeyedItem& it : app.items)
    if (it.key == key) found = &it;
  return found;
}

// Builds one resbuf list for all applications and hands it over in a single setXData call.
// Applications not named in bytes keep their data.
bool KdCommitAppItems(const KdRecordPass&, AcDbObjectId id, const std::string& bytes, CString* why) {
  auto fail = [&](const CString& reason) {
    if (why) *why = reason;
    return false;
  };
  std::vector<KdAppItems> apps;
  CString reason;
  if (!KdParseAppItems(bytes, apps, reason)) return fail(reason);
  if (apps.empty()) return fail("没有扩展数据");
  if (id.isNull() || !id.isValid() || id.isErased()) return fail("对象不存在");
  resbuf* head = nullptr;
  resbuf* tail = nullptr;
  auto append = [&](resbuf* rb) {
    (tail ? tail->rbnext : head) = rb;
    tail = rb;
  };
  for (const KdAppItems& a : apps) {
    // An application name must be registered before setXData accepts it. The result is not looked
    // at, since a name registered earlier is no obstacle.
    acdbRegApp(a.app.c_str());
    resbuf* name = acutNewRb(1001);
    // acutRelRb frees the strings with the list, so each has to be a copy from acutNewString.
    name->resval.rstring = acutNewString(a.app.c_str());
    append(name);
    for (const KdKeyedItem& it : a.items) {
      resbuf* key = acutNewRb(1070);
      key->resval.rint = short(it.key);
      append(key);
      // Key and value go in as neighbours, the pairing KdReadAppItemsBytes expects. The parse has
      // already held numbers to 16 bits, so the narrowing below loses nothing.
      resbuf* value = acutNewRb(it.group);
      if (it.group == 1000)
        value->resval.rstring = acutNewString(it.value.c_str());
      else
        value->resval.rint = short(std::atoi(it.value.c_str()));
      append(value);
    }
  }
  AcDbObject* obj = nullptr;
  if (acdbOpenObject(obj, id, AcDb::kForWrite) != Acad::eOk || !obj) {
    // setXData does not take over the list, so it is released here as well as after the call.
    acutRelRb(head);
    return fail("对象无法打开");
  }
  const Acad::ErrorStatus es = obj->setXData(head);
  obj->close();
  acutRelRb(head);
  if (es == Acad::eXdataSizeExceeded) return fail("扩展数据超过一个对象可存的 16383 字节");
  if (es != Acad::eOk) {
    reason.Format("扩展数据写入失败(%d)", (int)es);
    return fail(reason);
  }
  return true;
}

// False means the object could not be opened. An application without data on it is skipped, so
// bytes may be empty on success.
bool KdReadAppItemsBytes(AcDbObjectId id, const std::vector<std::string>& apps, std::string& bytes) {
  bytes.clear();
  AcDbObject* obj = nullptr;
  if (id.isNull() || acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk || !obj) return false;
  for (const std::string& app : apps) {
    resbuf* data = obj->xData(app.c_str());
    if (!data) continue;
    bytes += "1001\n" + app + "\n";
    // Starts behind the first node, which holds the application name, and takes two nodes a round
    // when they form a pair.
    for (const resbuf* rb = data->rbnext; rb; rb = rb->rbnext) {
      const resbuf* value = rb->rbnext;
      if (rb->restype != 1070 || !value) {
        bytes += "?\n";  // out of step: the parse refuses it
        continue;
      }
      bytes += "1070\n" + std::to_string(rb->resval.rint) + "\n";
      // A value the line format cannot hold, such as text with a line break, becomes two "?"
      // lines: the item keeps its four lines, and the parse fails on its group.
      if (value->restype == 1000 && value->resval.rstring &&
          std::strpbrk(value->resval.rstring, "\r\n") == nullptr)
        bytes += "1000\n" + std::string(value->resval.rstring) + "\n";
      else if (value->restype == 1070)
        bytes += "1070\n" + std::to_string(value->resval.rint) + "\n";
      else
        bytes += "?\n?\n";
      rb = value;
    }
    acutRelRb(data);
  }
  obj->close();
  return true;
}

// Groups other than 1000 and 1010 are all read as whole numbers. bytes changes only on success.
bool KdReadXdataItemBytes(AcDbObjectId id, const char* app, int key, short group, std::string& bytes) {
  if (group == 1000) {
    CString text;
    if (!GetXdata(id, app, key, group, text)) return false;
    bytes.assign((const char*)text, size_t(text.GetLength()));
    return true;
  }
  if (group == 1010) {
    AcGePoint3d p;
    if (!GetXdata(id, app, key, group, p)) return false;
    bytes = KdFormatPointBytes(p.x, p.y, p.z);
    return true;
  }
  int value = 0;
  if (!GetXdata(id, app, key, group, value)) return false;
  bytes = std::to_string(value);
  return true;
}

// 17 significant digits bring a double back exactly when parsed. The longest number takes 24
// characters, so three with two commas and the end need 75 of the 96 bytes.
std::string KdFormatPointBytes(double x, double y, double z) {
  char text[3 * 32];
  std::snprintf(text, sizeof text, "%.17g,%.17g,%.17g", x, y, z);
  return text;
}

bool KdParsePointBytes(const std::string& bytes, double& x, double& y, double& z) {
  if (bytes.find('\0') != std::string::npos) return false;
  double* out[3] = {&x, &y, &z};
  size_t from = 0;
  for (int i = 0; i < 3; ++i) {
    // The last field takes all that remains, so "1,2,3,4" leaves "3,4" there and is refused for
    // its comma. Coordinates parsed before a failure have already been written to the outputs.
    const size_t end = i < 2 ? bytes.find(',', from) : bytes.size();
    if (end == std::string::npos) return false;
    const std::string field = bytes.substr(from, end - from);
    if (field.find(',') != std::string::npos || !ParseRealField(field.c_str(), -DBL_MAX, DBL_MAX, *out[i]))
      return false;
    from = end + 1;
  }
  return true;
}

bool KdTextWithoutNul(const std::string& bytes, CString& why) {
  if (bytes.find('\0') == std::string::npos) return true;
  why = "文字中有空字符";
  return false;
}

// Stricter than KdTextWithoutNul: line breaks are refused too, as they would not come back the
// same from a saved drawing.
bool KdTextAsSaved(const std::string& bytes, CString& why) {
  if (!KdTextWithoutNul(bytes, why)) return false;
  if (bytes.find_first_of("\r\n") == std::string::npos) return true;
  why = "文字中有换行符(存盘后成为空格)";
  return false;
}

// Codec for a record whose presence is all that counts: any text without NUL parses, the written
// form is empty, and any two marks are equal.
KdCodec<KdMark> KdMarkCodec(const char* name) {
  return {name, [](const std::string& bytes, KdMark&, CString& why) { return KdTextWithoutNul(bytes, why); },
          [](const KdMark&) { return std::string(); }, [](const KdMark&, const KdMark&) { return true; }};
}

// The NUL test comes first because ParseIntField sees a C string, in which digits followed by a
// NUL and more bytes would look like a plain number.
bool KdParseWholeNumber(const std::string& bytes, int lo, int hi, int& out, CString& why) {
  if (bytes.find('\0') == std::string::npos && ParseIntField(bytes.c_str(), lo, hi, out)) return true;
  why.Format("不是 %d ~ %d 之间的整数", lo, hi);
  return false;
}
