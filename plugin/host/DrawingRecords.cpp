#include "DrawingRecords.h"

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstring>

#include "SettingsFiles.h"
#include "razod60.h"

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

bool KdCommitXrecord(const KdRecordPass&, const char* dictionary, const char* key, resbuf* chain) {
  return SetDictXrecordChain(dictionary, key, chain, nullptr) == 1;
}

bool KdCommitDictInt(const KdRecordPass&, const char* dictionary, const char* key, int value) {
  return SetDictInt(dictionary, key, value, nullptr) == 1;
}

bool KdCommitDictString(const KdRecordPass&, const char* dictionary, const char* key, const CString& value) {
  return SetDictString(dictionary, key, value, nullptr) == 1;
}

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

KdCodec<KdMark> KdMarkCodec(const char* name) {
  return {name, [](const std::string& bytes, KdMark&, CString& why) { return KdTextWithoutNul(bytes, why); },
          [](const KdMark&) { return std::string(); }, [](const KdMark&, const KdMark&) { return true; }};
}

bool KdParseWholeNumber(const std::string& bytes, int lo, int hi, int& out, CString& why) {
  if (bytes.find('\0') == std::string::npos && ParseIntField(bytes.c_str(), lo, hi, out)) return true;
  why.Format("不是 %d ~ %d 之间的整数", lo, hi);
  return false;
}
