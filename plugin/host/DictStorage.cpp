/*
 * Keeps plugin values in and around an AutoCAD drawing: extended data on objects, Xrecords in
 * named dictionaries, registry settings and named views. Values travel as resbuf chains. The
 * WriteRb functions append items to a chain, SetDictXrecordChain stores it, GetDictXrecord hands
 * it back, and the ReadRb functions take the items off in the same order through a moving cursor.
 * Whole numbers are kept as decimal text in group 1 and reals in group 40. ChainBytes and
 * BytesChain turn such chains into text and back. The caller releases the chains it builds or
 * receives.
 */
#include "DictStorage.h"

#include "ActVars.h"
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SettingsFiles.h"
#include "kdregistry.h"
#include "radove60.h"
#include "razod60.h"
#include "CommandLine.h"

namespace {

// A null argument means the working database. The result can still be null, so callers test it.
AcDbDatabase* Db(AcDbDatabase* db) {
  if (db) return db;
  AcDbHostApplicationServices* services = acdbHostApplicationServices();
  return services ? services->workingDatabase() : nullptr;
}

// The slot after the chain's last item (the head when it is empty).
resbuf** EndOf(resbuf** chain) {
  while (*chain) chain = &(*chain)->rbnext;
  return chain;
}

// On an empty chain EndOf returns the address of the head itself, so the first item needs no
// special case.
void Append(resbuf** chain, resbuf* item) { *EndOf(chain) = item; }

resbuf* NewLongText(long value) {
  char text[24];
  snprintf(text, sizeof text, "%ld", value);
  resbuf* rb = acutNewRb(1);
  rb->resval.rstring = acutNewString(text);
  return rb;
}

// Null becomes an empty text, so the item still passes IsText and can be read back.
resbuf* NewText(const char* text) {
  resbuf* rb = acutNewRb(1);
  rb->resval.rstring = acutNewString(text ? text : "");
  return rb;
}

// The code is tested before rstring because resval is a union: in an item of another type those
// bytes are no pointer.
bool IsText(const resbuf* rb) { return rb && rb->restype == 1 && rb->resval.rstring; }

// A text item that holds a whole number of the type and nothing else (as
// "%d" or "%ld" wrote it); anything else is no number of that type.
bool IntText(const resbuf* rb, int* out) {
  int v = 0;
  if (!IsText(rb) || !ParseIntField(rb->resval.rstring, INT_MIN, INT_MAX, v)) return false;
  // With a null out the call only tells whether the text is a number.
  if (out) *out = v;
  return true;
}
bool LongText(const resbuf* rb, long* out) {
  if (!IsText(rb)) return false;
  const char* text = rb->resval.rstring;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would spoil a
  // good number.
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  // No digits at all, or a value outside long. Trailing blanks pass below, so "12 " reads as 12
  // while "12x" is refused.
  if (end == text || errno == ERANGE) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  if (out) *out = v;
  return true;
}

}  // namespace

// ---- Extended data of one application ----

size_t XdataBytes(const resbuf* chain) {
  size_t bytes = 0;
  for (const resbuf* rb = chain; rb; rb = rb->rbnext) {
    // 1004 lies within the text codes but holds a binary chunk, so rstring must not be read there.
    const bool text = (rb->restype >= 1000 && rb->restype <= 1005) && rb->restype != 1004;
    const size_t length = text && rb->resval.rstring ? std::strlen(rb->resval.rstring) : 0;
    bytes += 2 + (length ? length : 8);
  }
  return bytes;
}

bool ReplaceXdataTexts(AcDbObjectId id, const char* app, const KeyedTexts& texts, CString* why) {
  return ReplaceXdataItems(id, app, texts, KeyedShorts(), why);
}

// Builds one section for app: the name, then each text as a 1070 key and a 1000 value, then each
// short as a 1070 key and a 1070 value. It takes the place of the application's earlier data. On
// failure the result is false and why, if given, holds the reason.
bool ReplaceXdataItems(AcDbObjectId id, const char* app, const KeyedTexts& texts, const KeyedShorts& shorts,
                       CString* why) {
  auto fail = [&](const CString& reason) {
    if (why) *why = reason;
    return false;
  };
  if (!app || !*app) return fail("没有应用名");
  // Keys are stored as 16-bit shorts, hence the upper bound. Both lists are checked before
  // anything is allocated, so these returns have nothing to release.
  for (const auto& t : texts)
    if (t.first < 1 || t.first > 32767) return fail("扩展数据的键超出范围");
  for (const auto& t : shorts)
    if (t.first < 1 || t.first > 32767) return fail("扩展数据的键超出范围");
  resbuf* head = acutBuildList(1001, app, 0);
  resbuf* tail = head;
  for (const auto& t : texts) {
    resbuf* key = acutNewRb(1070);
    key->resval.rint = (short)t.first;
    resbuf* value = acutNewRb(1000);
    value->resval.rstring = acutNewString(t.second.c_str());
    key->rbnext = value;
    tail->rbnext = key;
    tail = value;
  }
  for (const auto& t : shorts) {
    resbuf* key = acutNewRb(1070);
    key->resval.rint = (short)t.first;
    resbuf* value = acutNewRb(1070);
    value->resval.rint = t.second;
    key->rbnext = value;
    tail->rbnext = key;
    tail = value;
  }
  AcDbObject* obj = nullptr;
  if (id.isNull() || acdbOpenObject(obj, id, AcDb::kForWrite) != Acad::eOk || !obj) {
    acutRelRb(head);
    return fail("对象无法打开");
  }
  // The object's other applications stay: they count too.
  size_t bytes = XdataBytes(head);
  // A null name asks for the data of all applications on the object.
  resbuf* all = obj->xData(nullptr);
  // True while the loop is inside the old section of app. That section is about to be replaced, so
  // its bytes do not count.
  bool in = false;
  for (const resbuf* rb = all; rb; rb = rb->rbnext) {
    // Each 1001 item opens a section that lasts until the next one; names are compared without
    // regard to case.
    if (rb->restype == 1001) in = rb->resval.rstring && _stricmp(rb->resval.rstring, app) == 0;
    if (in) continue;
    // A copy cut off from its successors, because XdataBytes would otherwise count the rest of the
    // chain with every item.
    resbuf one = *rb;
    one.rbnext = nullptr;
    bytes += XdataBytes(&one);
  }
  acutRelRb(all);
  CString reason;
  // Above the limit nothing is written: the object is closed with its old data.
  if (bytes > kMaxXdataBytes) {
    reason.Format("扩展数据共 %u 字节，超过一个对象可存的 %u 字节", (unsigned)bytes, (unsigned)kMaxXdataBytes);
  } else {
    // The name must be in the drawing's table of registered applications before data under it is
    // accepted.
    acdbRegApp(app);
    const Acad::ErrorStatus es = obj->setXData(head);
    if (es != Acad::eOk) reason.Format("扩展数据写入失败(%d)", (int)es);
  }
  obj->close();
  acutRelRb(head);
  // An empty reason means success; otherwise fail passes the text on and gives false. Object and
  // chain are already closed and released by then.
  return reason.IsEmpty() || fail(reason);
}

// An object without data for app counts as success; false means that the arguments were unusable
// or the object could not be opened.
bool RemoveXdataApplication(AcDbObjectId id, const char* app) {
  if (id.isNull() || !id.isValid() || id.isErased() || !app || !*app) return false;
  AcDbObject* obj = nullptr;
  if (acdbOpenObject(obj, id, AcDb::kForWrite) != Acad::eOk || !obj) return false;
  resbuf* data = obj->xData(app);
  if (data) {
    acutRelRb(data);
    // The application's name alone removes its data.
    resbuf* name = acutBuildList(1001, app, 0);
    obj->setXData(name);
    acutRelRb(name);
  }
  obj->close();
  return true;
}

// ---- Xrecords ----

int GetDictXrecord(const char* dictionary, const char* key, resbuf** out, AcDbDatabase* db) {
  if (!out) return 0;
  *out = nullptr;
  db = Db(db);
  if (!db || !dictionary || !key) return 0;
  AcDbDictionary* nod = nullptr;
  if (db->getNamedObjectsDictionary(nod, AcDb::kForRead) != Acad::eOk) return 0;
  AcDbObject* obj = nullptr;
  Acad::ErrorStatus es = nod->getAt(dictionary, obj, AcDb::kForRead);
  // The parent is closed as soon as the child is open, so none of the returns below leaves it
  // open.
  nod->close();
  if (es != Acad::eOk) return 0;
  AcDbDictionary* sub = AcDbDictionary::cast(obj);
  if (!sub) {
    obj->close();
    return 0;
  }
  AcDbObject* recObj = nullptr;
  es = sub->getAt(key, recObj, AcDb::kForRead);
  sub->close();
  if (es != Acad::eOk) return 0;
  AcDbXrecord* rec = AcDbXrecord::cast(recObj);
  int ok = 0;
  if (rec && rec->rbChain(out) == Acad::eOk) ok = 1;
  // Closed through recObj, because rec is null when the entry is something other than an Xrecord.
  recObj->close();
  return ok;
}

// Makes the dictionary and the record when they are missing. The chain stays the caller's to
// release, as SetDictInt and SetDictString do after the call.
int SetDictXrecordChain(const char* dictionary, const char* key, resbuf* chain, AcDbDatabase* db) {
  db = Db(db);
  if (!db || !dictionary || !key || !*dictionary || !*key) return 0;
  AcDbDictionary* nod = nullptr;
  if (db->getNamedObjectsDictionary(nod, AcDb::kForWrite) != Acad::eOk) return 0;

  AcDbDictionary* sub = nullptr;
  AcDbObject* obj = nullptr;
  if (nod->getAt(dictionary, obj, AcDb::kForWrite) == Acad::eOk) {
    sub = AcDbDictionary::cast(obj);
    if (!sub) {  // the name is taken by something else
      obj->close();
      nod->close();
      return 0;
    }
  } else {
    sub = new AcDbDictionary;
    AcDbObjectId subId;
    // Once setAt succeeds the new dictionary belongs to the database and is closed, not deleted;
    // delete is right only when it was refused.
    if (nod->setAt(dictionary, sub, subId) != Acad::eOk) {
      delete sub;
      nod->close();
      return 0;
    }
  }
  nod->close();

  AcDbXrecord* rec = nullptr;
  AcDbObject* recObj = nullptr;
  AcDbObjectId recId;
  // A key that is missing or whose object does not open gets a new record. An entry of another
  // type is left alone and the call fails.
  if (sub->getAt(key, recId) == Acad::eOk && !recId.isNull() &&
      acdbOpenObject(recObj, recId, AcDb::kForWrite) == Acad::eOk) {
    rec = AcDbXrecord::cast(recObj);
    if (!rec) {
      recObj->close();
      sub->close();
      return 0;
    }
  } else {
    rec = new AcDbXrecord;
    if (sub->setAt(key, rec, recId) != Acad::eOk) {
      delete rec;
      sub->close();
      return 0;
    }
  }
  sub->close();
  // The new chain replaces the whole content of the record; nothing is appended to earlier items.
  Acad::ErrorStatus es = rec->setFromRbChain(chain);
  rec->close();
  return es == Acad::eOk ? 1 : 0;
}

int SetDictChain(const char* dictionary, const char* key, resbuf* chain, AcDbDatabase* db) {
  return SetDictXrecordChain(dictionary, key, chain, db);
}

int SetDictInt(const char* dictionary, const char* key, int value, AcDbDatabase* db) {
  resbuf* chain = nullptr;
  WriteRbInt(value, &chain);
  int ok = SetDictChain(dictionary, key, chain, db);
  acutRelRb(chain);
  return ok;
}

// Looks at the first item of the record only. A missing record and a text that is no int both give
// 0 with out set to 0.
int GetDictInt(const char* dictionary, const char* key, int* out, AcDbDatabase* db) {
  if (out) *out = 0;
  resbuf* chain = nullptr;
  if (!GetDictXrecord(dictionary, key, &chain, db)) return 0;
  const int ok = IntText(chain, out) ? 1 : 0;
  acutRelRb(chain);
  return ok;
}

int SetDictString(const char* dictionary, const char* key, CString value, AcDbDatabase* db) {
  resbuf* chain = nullptr;
  WriteRbString(value, &chain);
  int ok = SetDictChain(dictionary, key, chain, db);
  acutRelRb(chain);
  return ok;
}

// The result tells a stored empty text (1) from a missing one (0); out is empty in both cases.
int GetDictString(const char* dictionary, const char* key, CString& out, AcDbDatabase* db) {
  out.Empty();
  resbuf* chain = nullptr;
  if (!GetDictXrecord(dictionary, key, &chain, db)) return 0;
  int ok = 0;
  if (IsText(chain)) {
    out = chain->resval.rstring;
    ok = 1;
  }
  acutRelRb(chain);
  return ok;
}

int RemoveDictEntry(const char* dictionary, const char* key, AcDbDatabase* db) {
  db = Db(db);
  if (!db || !dictionary || !key) return 0;
  AcDbDictionary* nod = nullptr;
  if (db->getNamedObjectsDictionary(nod, AcDb::kForRead) != Acad::eOk) return 0;
  AcDbObject* obj = nullptr;
  // Opened for writing, because removing an entry changes the dictionary.
  Acad::ErrorStatus es = nod->getAt(dictionary, obj, AcDb::kForWrite);
  nod->close();
  if (es != Acad::eOk) return 0;
  AcDbDictionary* sub = AcDbDictionary::cast(obj);
  int ok = 0;
  AcDbObjectId removed;
  // The id of the removed entry is needed below, since the key no longer leads to it.
  if (sub && sub->remove(key, removed) == Acad::eOk) ok = 1;
  obj->close();
  // The removed entry is owned by nobody now: erase it so it is not saved.
  AcDbObject* gone = nullptr;
  if (ok && acdbOpenObject(gone, removed, AcDb::kForWrite) == Acad::eOk) {
    gone->erase();
    gone->close();
  }
  return ok;
}

// ---- Chain bytes ----

std::string ChainBytes(const resbuf* chain) {
  std::string out;
  char number[32];
  for (const resbuf* rb = chain; rb; rb = rb->rbnext) {
    snprintf(number, sizeof number, "%d:", int(rb->restype));
    out += number;
    if (IsText(rb)) {
      const size_t length = std::strlen(rb->resval.rstring);
      snprintf(number, sizeof number, "%zu:", length);
      out += number;
      out.append(rb->resval.rstring, length);
    } else if (rb->restype == 40) {
      // The bit pattern is written instead of a decimal, so the value comes back without rounding.
      std::uint64_t bits = 0;
      std::memcpy(&bits, &rb->resval.rreal, sizeof bits);
      snprintf(number, sizeof number, "%016llx", (unsigned long long)bits);
      out += number;
    } else {
      // Marks an item that has no byte form; BytesChain refuses a line like this.
      out += '?';
    }
    out += '\n';
  }
  return out;
}

namespace {

// A decimal of at most nine digits in its shortest form, ending at stop.
bool ShortDecimal(const std::string& bytes, size_t& at, char stop, size_t& out) {
  const size_t from = at;
  out = 0;
  while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && at - from < 10) out = out * 10 + size_t(bytes[at++] - '0');
  const size_t digits = at - from;
  // "0" passes, but "007" does not: with one spelling per number, a chain cannot have two
  // different byte forms. The tenth digit is read just to notice that the number is too long.
  if (digits == 0 || digits > 9 || (digits > 1 && bytes[from] == '0')) return false;
  if (at >= bytes.size() || bytes[at] != stop) return false;
  ++at;
  return true;
}

// Lower case only, as ChainBytes writes it; -1 for other characters.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// The reverse of ChainBytes, for text and real items. An empty string gives true and a null chain.
// On any error the items built so far are released and out stays null, so the caller has nothing
// to free.
bool BytesChain(const std::string& bytes, resbuf** out) {
  if (!out) return false;
  *out = nullptr;
  resbuf* head = nullptr;
  resbuf* tail = nullptr;
  auto fail = [&]() {
    acutRelRb(head);
    return false;
  };
  size_t at = 0;
  while (at < bytes.size()) {
    size_t code = 0;
    if (!ShortDecimal(bytes, at, ':', code)) return fail();
    resbuf* rb = nullptr;
    if (code == 1) {
      size_t length = 0;
      // The length is compared with what is left, not added to at, so the test cannot overflow.
      if (!ShortDecimal(bytes, at, ':', length) || length > bytes.size() - at) return fail();
      const std::string text = bytes.substr(at, length);
      // A saved drawing keeps no NUL, and writes CR and LF as blanks.
      if (text.find_first_of(std::string("\0\r\n", 3)) != std::string::npos) return fail();
      at += length;
      rb = NewText(text.c_str());
    } else if (code == 40) {
      if (bytes.size() - at < 16) return fail();
      std::uint64_t bits = 0;
      for (int i = 0; i < 16; ++i) {
        const int digit = HexDigit(bytes[at++]);
        if (digit < 0) return fail();
        // Most significant digit first; 16 digits of 4 bits fill the 64 exactly.
        bits = (bits << 4) | std::uint64_t(digit);
      }
      rb = acutNewRb(40);
      std::memcpy(&rb->resval.rreal, &bits, sizeof bits);
    } else {
      return fail();
    }
    (tail ? tail->rbnext : head) = rb;
    // The item joins the chain before its line end is checked, so a failure there releases it too.
    tail = rb;
    if (at >= bytes.size() || bytes[at] != '\n') return fail();
    ++at;
  }
  *out = head;
  return true;
}

// ---- Writers ----

int WriteRbInt(int value, resbuf** chain) {
  // Room for the longest int, "-2147483648", with its terminator.
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  Append(chain, NewText(text));
  return 1;
}

int WriteRbLong(long value, resbuf** chain) {
  char text[24];
  snprintf(text, sizeof text, "%ld", value);
  Append(chain, NewText(text));
  return 1;
}

int WriteRbReal(double value, resbuf** chain) {
  resbuf* rb = acutNewRb(40);
  rb->resval.rreal = value;
  Append(chain, rb);
  return 1;
}

int WriteRbString(CString value, resbuf** chain) {
  Append(chain, NewText(value));
  return 1;
}

int WriteRbPoint(double x, double y, double z, resbuf** chain) {
  WriteRbReal(x, chain);
  WriteRbReal(y, chain);
  WriteRbReal(z, chain);
  return 1;
}

// The second value goes first into the chain; ReadRbLongPair relies on this order.
int WriteRbLongPair(long first, long second, resbuf** chain) {
  WriteRbLong(second, chain);
  WriteRbLong(first, chain);
  return 1;
}

// The arrays find the chain's end once and append after the item last
// written, so a long array costs its length, not its length squared.
int WriteRbPairArr(const AcDbHandleArray& pairs, resbuf** chain) {
  // The count comes first, then high and low of each handle, the order that ReadRbLongPair expects
  // for an element.
  WriteRbInt(pairs.length(), chain);
  resbuf** end = EndOf(chain);
  // The halves go through a signed 32-bit type: 0xFFFFFFFF is written as "-1" and turns back into
  // 0xFFFFFFFF when the reader casts it to UInt32.
  for (int i = 0; i < pairs.length(); ++i) {
    *end = NewLongText(long(std::int32_t(pairs[i].high())));
    end = &(*end)->rbnext;
    *end = NewLongText(long(std::int32_t(pairs[i].low())));
    end = &(*end)->rbnext;
  }
  return 1;
}

int WriteRbRealArr(const AcGeDoubleArray& values, resbuf** chain) {
  WriteRbInt(values.length(), chain);
  resbuf** end = EndOf(chain);
  for (int i = 0; i < values.length(); ++i) {
    // end points at the empty slot after the last item, so the search inside Append stops at once.
    WriteRbReal(values[i], end);
    end = &(*end)->rbnext;
  }
  return 1;
}

int WriteRbIntArr(const AcGeIntArray& values, resbuf** chain) {
  WriteRbInt(values.length(), chain);
  resbuf** end = EndOf(chain);
  for (int i = 0; i < values.length(); ++i) {
    WriteRbInt(values[i], end);
    end = &(*end)->rbnext;
  }
  return 1;
}

// Mode 1 writes the date, mode 2 the time, any other mode all six parts. ReadRbDateTime must be
// given the same mode, since the chain does not record it.
int WriteRbDateTime(COleDateTime time, resbuf** chain, int mode) {
  if (mode != 2) {
    WriteRbInt(time.GetYear(), chain);
    WriteRbInt(time.GetMonth(), chain);
    WriteRbInt(time.GetDay(), chain);
  }
  if (mode != 1) {
    WriteRbInt(time.GetHour(), chain);
    WriteRbInt(time.GetMinute(), chain);
    WriteRbInt(time.GetSecond(), chain);
  }
  return 1;
}

// ---- Readers ----

int ReadRbInt(int* out, resbuf** cursor) {
  if (out) *out = 0;
  if (!cursor || !IntText(*cursor, out)) return 0;
  *cursor = (*cursor)->rbnext;
  return 1;
}

int ReadRbLong(long* out, resbuf** cursor) {
  if (out) *out = 0;
  if (!cursor || !LongText(*cursor, out)) return 0;
  *cursor = (*cursor)->rbnext;
  return 1;
}

int ReadRbReal(double* out, resbuf** cursor) {
  if (out) *out = 0.0;
  // Infinities and NaN are refused as if the item were of the wrong type.
  if (!cursor || !*cursor || (*cursor)->restype != 40 || !std::isfinite((*cursor)->resval.rreal)) return 0;
  if (out) *out = (*cursor)->resval.rreal;
  *cursor = (*cursor)->rbnext;
  return 1;
}

int ReadRbString(CString& out, resbuf** cursor) {
  out.Empty();
  if (!cursor || !IsText(*cursor)) return 0;
  out = (*cursor)->resval.rstring;
  *cursor = (*cursor)->rbnext;
  return 1;
}

int ReadRbPoint(AcGePoint3d& out, resbuf** cursor) {
  out.set(0, 0, 0);
  if (!cursor) return 0;
  // A local cursor: if the second or third coordinate is missing, the caller's cursor still stands
  // at the first and out stays at the origin.
  resbuf* at = *cursor;
  double v[3];
  for (double& d : v)
    if (!ReadRbReal(&d, &at)) return 0;
  out.set(v[0], v[1], v[2]);
  *cursor = at;
  return 1;
}

int ReadRbLongPair(AcDbHandle& out, resbuf** cursor) {
  out.setNull();
  if (!cursor) return 0;
  resbuf* at = *cursor;
  long second = 0, first = 0;
  if (!ReadRbLong(&second, &at) || !ReadRbLong(&first, &at)) return 0;
  // The constructor takes the pair in the reverse of its chain order: the item read last is the
  // first argument.
  out = AcDbHandle(Adesk::UInt32(first), Adesk::UInt32(second));
  *cursor = at;
  return 1;
}

namespace {

// Count, then exactly count elements; the elements read so far stay.
template <class Array, class ReadOne>
int ReadCounted(Array& out, resbuf** cursor, ReadOne readOne) {
  out.removeAll();
  int count = 0;
  // From here on the caller's own cursor moves, so after a failure it stands at the element that
  // did not fit. The items "2", "5", "7" give the array 5, 7; with "7" missing the result is 0 and
  // the array holds 5.
  if (!ReadRbInt(&count, cursor)) return 0;
  // No space is reserved for count, so a huge number simply ends where the chain does. A negative
  // count reads as an empty array.
  for (int i = 0; i < count; ++i) {
    typename std::remove_reference<decltype(out[0])>::type value{};
    if (!readOne(value, cursor)) return 0;
    out.append(value);
  }
  return 1;
}

}  // namespace

int ReadRbPairArr(AcDbHandleArray& out, resbuf** cursor) {
  return ReadCounted(out, cursor, [](AcDbHandle& h, resbuf** c) { return ReadRbLongPair(h, c); });
}

int ReadRbRealArr(AcGeDoubleArray& out, resbuf** cursor) {
  return ReadCounted(out, cursor, [](double& d, resbuf** c) { return ReadRbReal(&d, c); });
}

int ReadRbIntArr(AcGeIntArray& out, resbuf** cursor) {
  return ReadCounted(out, cursor, [](int& n, resbuf** c) { return ReadRbInt(&n, c); });
}

int ReadRbDateTime(COleDateTime& out, resbuf** cursor, int mode) {
  // Parts that the mode leaves out keep these values: a time alone falls on 1 January 1900, a date
  // alone at midnight.
  int part[6] = {1900, 1, 1, 0, 0, 0};
  int from = mode == 2 ? 3 : 0;
  int to = mode == 1 ? 3 : 6;
  for (int i = from; i < to; ++i)
    if (!ReadRbInt(&part[i], cursor)) return 0;
  out.SetDateTime(part[0], part[1], part[2], part[3], part[4], part[5]);
  // A date before the type's range (year below 100) is set but reads back as
  // an error: refused, so that what is read writes back the same.
  return out.GetStatus() == COleDateTime::valid && out.GetYear() == part[0] ? 1 : 0;
}

// ---- Ids, handles, selections ----

int IdToHandle(AcDbHandle* out, AcDbObjectId id) {
  AcDbObject* obj = nullptr;
  if (!out || acdbOpenObject(obj, id, AcDb::kForRead) != Acad::eOk) return 0;
  obj->getAcDbHandle(*out);
  obj->close();
  return 1;
}

// Searches the working database, whichever drawing the handle came from. out is written on success
// only.
int HandleToId(AcDbObjectId* out, AcDbHandle handle) {
  AcDbDatabase* db = Db(nullptr);
  if (!out || !db) return 0;
  AcDbObjectId id;
  if (db->getAcDbObjectId(id, false, handle) != Acad::eOk || !id.isValid()) return 0;
  *out = id;
  return 1;
}

// Returns the number of failures, so 0 is the good result here, unlike the 1 of IdToHandle. Failed
// ids leave no gap, so after a failure the positions in out no longer match those in ids.
int IdArrToHandleArr(AcDbHandleArray& out, const AcDbObjectIdArray& ids) {
  out.removeAll();
  int failed = 0;
  for (int i = 0; i < ids.length(); ++i) {
    AcDbHandle h;
    if (IdToHandle(&h, ids[i]))
      out.append(h);
    else
      ++failed;
  }
  return failed;
}

// Counts failures and closes gaps in the same way as IdArrToHandleArr.
int HandleArrToIdArr(AcDbObjectIdArray& out, const AcDbHandleArray& handles) {
  out.removeAll();
  int failed = 0;
  for (int i = 0; i < handles.length(); ++i) {
    AcDbObjectId id;
    if (HandleToId(&id, handles[i]))
      out.append(id);
    else
      ++failed;
  }
  return failed;
}

int SSToIdArr(AcDbObjectIdArray& out, ads_name ss) {
  out.removeAll();
  long n = 0;
  if (acedSSLength(ss, &n) != RTNORM) return 0;
  for (long i = 0; i < n; ++i) {
    ads_name ent;
    AcDbObjectId id;
    // Entries that cannot be resolved are passed over without affecting the result; 0 is returned
    // only when the set's length cannot be had.
    if (acedSSName(ss, i, ent) == RTNORM && acdbGetObjectId(id, ent) == Acad::eOk) out.append(id);
  }
  return 1;
}

namespace {

int Highlight(AcDbObjectId id, bool on) {
  AcDbEntity* ent = nullptr;
  if (acdbOpenObject(ent, id, AcDb::kForRead) != Acad::eOk) return 0;
  if (on)
    ent->highlight();
  else
    ent->unhighlight();
  ent->close();
  return 1;
}

}  // namespace

int HighlightId(AcDbObjectId id) { return Highlight(id, true); }
int UnhighlightId(AcDbObjectId id) { return Highlight(id, false); }

// Gives the number of entities that could not be opened, so 0 means that all were highlighted. One
// failure does not stop the rest.
int HighlightIdArr(const AcDbObjectIdArray& ids) {
  int failed = 0;
  for (int i = 0; i < ids.length(); ++i) failed += !Highlight(ids[i], true);
  return failed;
}

int UnhighlightIdArr(const AcDbObjectIdArray& ids) {
  int failed = 0;
  for (int i = 0; i < ids.length(); ++i) failed += !Highlight(ids[i], false);
  return failed;
}

void ClearIdArr(AcDbObjectIdArray& ids) { ids.setLogicalLength(0); }
void ClearPairArr(AcDbHandleArray& pairs) { pairs.setLogicalLength(0); }

int AppendPairArr(AcDbHandleArray& dst, const AcDbHandleArray& src) {
  int n = src.length();
  for (int i = 0; i < n; ++i) dst.append(src[i]);
  return n;
}

// Answers whether the text occurs, not where. Case matters for exact == 1 alone; any other value
// ignores it.
int FindInStrArr(const CStringArray& items, CString text, int exact) {
  for (INT_PTR i = 0; i < items.GetSize(); ++i) {
    int cmp = exact == 1 ? items[i].Compare(text) : items[i].CompareNoCase(text);
    if (cmp == 0) return 1;
  }
  return 0;
}

// ---- Registry settings ----

const char* const kSettingKey = "Software\\keldarix\\tamberlux\\setting";

bool RegReadString(HKEY root, const char* key, CString name, CString& out) {
  out.Empty();
  CKDRegistry reg;
  reg.SetHKey(root);
  if (!reg.Open(key)) return false;
  bool ok = reg.Read(name, out) != FALSE;
  reg.Close();
  // A failed read may have touched out, so it is emptied again: false comes with an empty string.
  if (!ok) out.Empty();
  return ok;
}

bool RegWriteString(HKEY root, const char* key, CString name, CString value) {
  // A key made for a value that was not stored is not left behind.
  return KdRegSetStrings(root, key, {{(const char*)name, (const char*)value}}) == ERROR_SUCCESS;
}

// The settings lie under the local machine key, shared by all users; Windows normally lets only
// elevated processes write there.
bool ReadSettingString(CString name, CString& out) {
  return RegReadString(HKEY_LOCAL_MACHINE, kSettingKey, name, out);
}

bool WriteSettingString(CString name, CString value) {
  return RegWriteString(HKEY_LOCAL_MACHINE, kSettingKey, name, value);
}

// A missing value and one that is no int look the same to the caller: 0, with out set to 0.
int GetSettingInt(CString name, int* out) {
  if (out) *out = 0;
  CString text;
  int v = 0;
  if (!ReadSettingString(name, text) || !ParseIntField(text, INT_MIN, INT_MAX, v)) return 0;
  if (out) *out = v;
  return 1;
}

int SetSettingInt(CString name, int value) {
  CString text;
  text.Format("%d", value);
  return WriteSettingString(name, text) ? 1 : 0;
}

// ---- Named views ----

int HasNamedView(CString name, AcDbDatabase* db) {
  db = Db(db);
  if (!db || name.IsEmpty()) return 0;
  AcDbViewTable* table = nullptr;
  if (db->getViewTable(table, AcDb::kForRead) != Acad::eOk) return 0;
  int has = table->has(name) ? 1 : 0;
  table->close();
  return has;
}

namespace {

// "-view" with its option and the name, quietly, the variables put back.
void RunViewCommand(const char* option, const CString& name) {
  {
    // The inner block ends the life of vars before the note is printed, so the note goes out with
    // the user's own variables in force.
    ActVars vars;
    vars.Quiet();
    acedCommand(RTSTR, "-view", RTSTR, option, RTSTR, (const char*)name, RTNONE);
  }
  TellNote("\n");
}

}  // namespace

// An existing view of that name is not overwritten: the result is 0 and no command runs. A result
// of 1 means that the command was issued.
int SaveNamedView(CString name) {
  if (name.IsEmpty() || HasNamedView(name, nullptr)) return 0;
  RunViewCommand("S", name);
  return 1;
}

// The name is looked up in the working database first, so the command is not sent for a view that
// does not exist.
int RestoreNamedView(CString name) {
  if (!HasNamedView(name, nullptr)) return 0;
  RunViewCommand("R", name);
  return 1;
}

int DeleteNamedView(CString name) {
  if (!HasNamedView(name, nullptr)) return 0;
  RunViewCommand("D", name);
  return 1;
}
