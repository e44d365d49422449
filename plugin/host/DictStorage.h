// Per-drawing records and small settings: Xrecords of sub-dictionaries of the
// named-objects dictionary, typed items of result-buffer chains, id / handle /
// selection conversions, highlighting, registry settings and named views.
//
// Item encodings (a record is read by calling the readers in the order its
// writer called the writers):
//   int, long      one group 1 item, decimal text ("%d" / "%ld")
//   real           one group 40 item
//   string         one group 1 item
//   point          three group 40 items x, y, z
//   handle (pair)  two long items: the high 32 bits first, then the low 32 bits,
//                  each as signed decimal text
//   arrays         an int item with the count, then the elements
//   date and time  int items: mode 0 year..second, mode 1 year, month, day,
//                  mode 2 hour, minute, second
// Readers leave the cursor where it is when they fail; composite readers stop
// at the first failing element (the elements read so far stay). Nothing here
// shows a message. A null database means the working database.
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <afxdisp.h>
#include <windows.h>

#include "arx.h"

#include <string>
#include <utility>
#include <vector>

// ---- Xrecords NOD[dictionary][key] ----
int GetDictXrecord(const char* dictionary, const char* key, resbuf** out, AcDbDatabase* db);
// The chain stays the caller's (the Xrecord keeps a copy).
int SetDictXrecordChain(const char* dictionary, const char* key, resbuf* chain, AcDbDatabase* db);
int SetDictChain(const char* dictionary, const char* key, resbuf* chain, AcDbDatabase* db);
int SetDictInt(const char* dictionary, const char* key, int value, AcDbDatabase* db);
int GetDictInt(const char* dictionary, const char* key, int* out, AcDbDatabase* db);
int SetDictString(const char* dictionary, const char* key, CString value, AcDbDatabase* db);
int GetDictString(const char* dictionary, const char* key, CString& out, AcDbDatabase* db);
// Removes and erases the entry; the sub-dictionary stays.
int RemoveDictEntry(const char* dictionary, const char* key, AcDbDatabase* db);

// ---- An Xrecord's item chain as bytes (the bytes of the Xrecords' codecs) ----
// One line an item: the group code in decimal and ':', then for a text item
// (group 1) its length in decimal, ':' and its bytes, for a real item
// (group 40) the 16 lower-case hex digits of its bits; then '\n'. Other
// groups, and a text without its string, are written as the code and "?",
// which BytesChain refuses.
std::string ChainBytes(const resbuf* chain);
// The chain that ChainBytes wrote these bytes from (the caller releases it);
// false, with *out null, for any other bytes (a NUL, CR or LF in a text,
// which a saved drawing does not keep; a number not in its shortest form,
// bytes left over).
bool BytesChain(const std::string& bytes, resbuf** out);

// ---- Extended data of one application, replaced whole ----
// The extended data one object may hold, counted as the host counts it: per
// item 2 bytes and its text (8 bytes for a number, a point or an empty text).
constexpr size_t kMaxXdataBytes = 16383;
size_t XdataBytes(const resbuf* chain);
// Keyed texts: (1070 key, 1000 text) pairs, as ArxDbgAppXdata stores them.
typedef std::vector<std::pair<int, std::string>> KeyedTexts;
// Replaces the object's data of the application with the texts, in one
// write: either all of them are stored and nothing else of the application
// stays, or nothing changes. False (why says why) when the object cannot be
// opened for write, a key is not 1..32767, or the object's extended data
// with them would pass kMaxXdataBytes.
bool ReplaceXdataTexts(AcDbObjectId id, const char* app, const KeyedTexts& texts, CString* why);
// The same with (1070 key, 1070 integer) pairs after the texts.
typedef std::vector<std::pair<int, short>> KeyedShorts;
bool ReplaceXdataItems(AcDbObjectId id, const char* app, const KeyedTexts& texts, const KeyedShorts& shorts,
                       CString* why);
// Removes the application's data from the object (its other applications
// stay); true also when it had none. False when the object is null, erased
// or cannot be opened for write.
bool RemoveXdataApplication(AcDbObjectId id, const char* app);

// ---- Chain writers (append at the tail; all answer 1) ----
int WriteRbInt(int value, resbuf** chain);
int WriteRbLong(long value, resbuf** chain);
int WriteRbReal(double value, resbuf** chain);
int WriteRbString(CString value, resbuf** chain);
int WriteRbPoint(double x, double y, double z, resbuf** chain);
// The second member first, then the first.
int WriteRbLongPair(long first, long second, resbuf** chain);
int WriteRbPairArr(const AcDbHandleArray& pairs, resbuf** chain);
int WriteRbRealArr(const AcGeDoubleArray& values, resbuf** chain);
int WriteRbIntArr(const AcGeIntArray& values, resbuf** chain);
int WriteRbDateTime(COleDateTime time, resbuf** chain, int mode);

// ---- Chain readers (cursor moved past what was read) ----
// An int or long item is a group 1 text holding a whole number of the type
// and nothing else; any other text reads as no item (0, the cursor stays).
// GetDictInt and GetSettingInt read their text the same way. A real item
// must be finite.
int ReadRbInt(int* out, resbuf** cursor);
int ReadRbLong(long* out, resbuf** cursor);
int ReadRbReal(double* out, resbuf** cursor);
int ReadRbString(CString& out, resbuf** cursor);
int ReadRbPoint(AcGePoint3d& out, resbuf** cursor);
// A handle is the pair (low = first member, high = second member).
int ReadRbLongPair(AcDbHandle& out, resbuf** cursor);
int ReadRbPairArr(AcDbHandleArray& out, resbuf** cursor);
int ReadRbRealArr(AcGeDoubleArray& out, resbuf** cursor);
int ReadRbIntArr(AcGeIntArray& out, resbuf** cursor);
// Parts not read are 1900-01-01 00:00:00; 1 when the result is a valid date.
int ReadRbDateTime(COleDateTime& out, resbuf** cursor, int mode);

// ---- Ids, handles, selections, highlighting ----
int IdToHandle(AcDbHandle* out, AcDbObjectId id);
// Looks the handle up in the working database (never creates an id).
int HandleToId(AcDbObjectId* out, AcDbHandle handle);
// Both answer the number of elements that did not convert.
int IdArrToHandleArr(AcDbHandleArray& out, const AcDbObjectIdArray& ids);
int HandleArrToIdArr(AcDbObjectIdArray& out, const AcDbHandleArray& handles);
int SSToIdArr(AcDbObjectIdArray& out, ads_name ss);
int HighlightId(AcDbObjectId id);
int UnhighlightId(AcDbObjectId id);
// Number of entities that could not be opened.
int HighlightIdArr(const AcDbObjectIdArray& ids);
int UnhighlightIdArr(const AcDbObjectIdArray& ids);
void ClearIdArr(AcDbObjectIdArray& ids);
void ClearPairArr(AcDbHandleArray& pairs);
int AppendPairArr(AcDbHandleArray& dst, const AcDbHandleArray& src);
// exact 1: with case (lead-byte aware); anything else: without case.
int FindInStrArr(const CStringArray& items, CString text, int exact);

// ---- Registry settings (HKEY_LOCAL_MACHINE Software\keldarix\tamberlux\setting) ----
extern const char* const kSettingKey;
bool RegReadString(HKEY root, const char* key, CString name, CString& out);
bool RegWriteString(HKEY root, const char* key, CString name, CString value);
bool ReadSettingString(CString name, CString& out);
bool WriteSettingString(CString name, CString value);
int GetSettingInt(CString name, int* out);
int SetSettingInt(CString name, int value);

// ---- Named views of the working database (host command "-view") ----
int HasNamedView(CString name, AcDbDatabase* db);
int SaveNamedView(CString name);
int RestoreNamedView(CString name);
int DeleteNamedView(CString name);
