// CString: GBK bytes with the multibyte build's lead-byte-aware operations.
#include "afx.h"

#include <cstring>
#include <map>
#include <mutex>

// A lead byte right before the terminator counts as one byte, so a loop that steps by the result
// cannot jump over the zero.
int KdCharLen(const char* p) {
  if (!*p) return 0;
  if (KdIsLeadByte((unsigned char)*p) && p[1]) return 2;
  return 1;
}

namespace {

// Length of the character at s[i] within a string of n bytes.
inline size_t CharLen(const std::string& s, size_t i) {
  // A lead byte that ends the string or stands before a zero byte is a one-byte character, so i
  // plus the result stays within s.size().
  if (KdIsLeadByte((unsigned char)s[i]) && i + 1 < s.size() && s[i + 1] != '\0') return 2;
  return 1;
}

// Whether the character (1 or 2 bytes at p) occurs as a character in set.
bool InSet(const char* p, size_t len, const char* set) {
  // The set is walked by whole characters: a set holding only D5 5C does not contain a backslash.
  // A zero byte at p matches nothing, because the walk ends at the set's terminator.
  for (const char* q = set; *q;) {
    int ql = KdCharLen(q);
    if ((size_t)ql == len && memcmp(p, q, len) == 0) return true;
    q += ql;
  }
  return false;
}

bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Bytes above 0x7F fall outside the letter range whether char is signed or not, so they pass
// through unchanged.
char ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c; }
char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 32) : c; }

// Byte offset of the first occurrence of sub at a character boundary from start.
size_t FindSub(const std::string& s, const char* sub, size_t start) {
  size_t n = strlen(sub);
  size_t end = strlen(s.c_str());   // the runtime's search stops at a zero byte
  // A start at the end is still accepted, so an empty sub is found there; a start past the first
  // zero byte fails even for an empty sub.
  if (start > end) return std::string::npos;
  if (n == 0) return start;
  // Only character boundaries are tried, provided start is one itself. In 41 D5 5C 5C 42 a search
  // for a backslash from 0 visits 0, 1 and 3, and returns 3.
  for (size_t i = start; i + n <= end; i += CharLen(s, i))
    if (memcmp(s.data() + i, sub, n) == 0) return i;
  return std::string::npos;
}

// Bytes of leading characters that are (including) / are not (excluding) in set.
size_t SpanChars(const std::string& s, size_t start, const char* set, bool including) {
  size_t end = strlen(s.c_str());
  size_t i = start;
  while (i < end) {
    size_t l = CharLen(s, i);
    // One test serves both modes: the span ends at the first character whose membership differs
    // from the one wanted.
    if (InSet(s.data() + i, l, set) != including) break;
    i += l;
  }
  return i - start;
}

// Guards the string table; AfxSetResourceString and LoadString hold it for their whole body.
std::mutex g_stringsMutex;
// The table is built on first use, so static initializers in other files can already store or load
// strings.
std::map<UINT, std::string>& Strings() {
  static std::map<UINT, std::string> strings;
  return strings;
}

}  // namespace

// ---- Comparison ----
int CString::Compare(LPCSTR psz) const {
  // The comparison ends at the first zero byte, and a null psz counts as an empty string.
  int r = strcmp(m_str.c_str(), psz ? psz : "");
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int CString::CompareNoCase(LPCSTR psz) const {
  const unsigned char* a = (const unsigned char*)m_str.c_str();
  const unsigned char* b = (const unsigned char*)(psz ? psz : "");
  for (;;) {
    unsigned ca, cb;
    if (KdIsLeadByte(*a) && a[1]) {
      // Both bytes are joined unfolded, so B0 41 and B0 61 stay different characters. The value is
      // above 0xFF, which marks it as double-byte below.
      ca = (a[0] << 8) | a[1];
      a += 2;
    } else {
      ca = (unsigned char)ToLowerAscii((char)*a);
      if (*a) ++a;
    }
    if (KdIsLeadByte(*b) && b[1]) {
      cb = (b[0] << 8) | b[1];
      b += 2;
    } else {
      cb = (unsigned char)ToLowerAscii((char)*b);
      if (*b) ++b;
    }
    // A double-byte character compares by its lead byte first.
    unsigned ka = ca > 0xFF ? ca : ca << 8;
    unsigned kb = cb > 0xFF ? cb : cb << 8;
    // A single byte was shifted to where a lead byte sits: 'a' becomes 0x6100 and sorts before
    // 0xB0A1.
    if (ka != kb) return ka < kb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

// ---- Extraction ----
CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength() - (nFirst < 0 ? 0 : nFirst)); }

CString CString::Mid(int nFirst, int nCount) const {
  // The sum below needs 64 bits: Mid(1, 0x7FFFFFFF) would overflow an int. For "hello" the count
  // becomes 5 - 1 = 4.
  long long len = GetLength();
  long long first = nFirst < 0 ? 0 : nFirst;
  long long count = nCount < 0 ? 0 : nCount;
  if (first + count > len) count = len - first;
  // A start past the end must give a count of zero here, because substr throws for such a
  // position.
  if (first > len) count = 0;
  if (count <= 0) return CString();
  return CString(m_str.substr((size_t)first, (size_t)count));
}

// The count is in bytes, so it can cut a two-byte character in half. The Span methods pass a
// length that ends on a character boundary.
CString CString::Left(int nCount) const {
  if (nCount < 0) nCount = 0;
  if (nCount >= GetLength()) return *this;
  return CString(m_str.substr(0, nCount));
}

CString CString::Right(int nCount) const {
  if (nCount < 0) nCount = 0;
  if (nCount >= GetLength()) return *this;
  return CString(m_str.substr(m_str.size() - nCount));
}

CString CString::SpanIncluding(LPCSTR lpszCharSet) const {
  return Left((int)SpanChars(m_str, 0, lpszCharSet ? lpszCharSet : "", true));
}

CString CString::SpanExcluding(LPCSTR lpszCharSet) const {
  return Left((int)SpanChars(m_str, 0, lpszCharSet ? lpszCharSet : "", false));
}

// iStart is both the cursor and the end flag: start at 0 and pass the same variable back until it
// becomes -1.
CString CString::Tokenize(LPCSTR pszTokens, int& iStart) const {
  if (iStart < 0) {
    iStart = -1;
    return CString();
  }
  // Without delimiters the rest of the string is returned and iStart stays as it was.
  if (pszTokens == nullptr || *pszTokens == '\0') {
    if (iStart < GetLength()) return CString(m_str.c_str() + iStart);
  } else if (iStart < GetLength()) {
    size_t including = SpanChars(m_str, iStart, pszTokens, true);
    // If only delimiters are left, control falls through to the -1 and the empty result.
    if (iStart + including < strlen(m_str.c_str())) {
      size_t from = iStart + including;
      size_t excluding = SpanChars(m_str, from, pszTokens, false);
      // The extra 1 steps over the delimiter byte. In "%First Second#Third" the first token starts
      // at 1 with length 5, so iStart becomes 7. After the last token iStart may lie past the end,
      // which the next call turns into -1.
      iStart = (int)(from + excluding + 1);
      return Mid((int)from, (int)excluding);
    }
  }
  iStart = -1;
  return CString();
}

// ---- Changes ----
CString& CString::MakeUpper() {
  // The step measures the character again after the change; this works because a letter only turns
  // into another letter, not into a lead byte.
  for (size_t i = 0; i < m_str.size(); i += CharLen(m_str, i))
    if (CharLen(m_str, i) == 1) m_str[i] = ToUpperAscii(m_str[i]);
  return *this;
}

CString& CString::MakeLower() {
  for (size_t i = 0; i < m_str.size(); i += CharLen(m_str, i))
    if (CharLen(m_str, i) == 1) m_str[i] = ToLowerAscii(m_str[i]);
  return *this;
}

CString& CString::MakeReverse() {
  std::string r;
  r.reserve(m_str.size());
  for (size_t i = 0; i < m_str.size();) {
    size_t l = CharLen(m_str, i);
    // Each character goes to the front as a unit, so its two bytes keep their order: 61 B0 A1 62
    // becomes 62 B0 A1 61.
    r.insert(0, m_str, i, l);
    i += l;
  }
  m_str.swap(r);
  return *this;
}

int CString::Replace(char chOld, char chNew) {
  int n = 0;
  if (chOld == chNew) return 0;
  for (size_t i = 0; i < m_str.size(); i += CharLen(m_str, i)) {
    if (CharLen(m_str, i) == 1 && m_str[i] == chOld) {
      m_str[i] = chNew;
      ++n;
    }
  }
  return n;
}

int CString::Replace(LPCSTR lpszOld, LPCSTR lpszNew) {
  // An empty search text must leave here: FindSub would match it at i each time, and the loop
  // would never advance.
  if (!lpszOld || !*lpszOld) return 0;
  if (!lpszNew) lpszNew = "";
  size_t oldLen = strlen(lpszOld);
  std::string out;
  int n = 0;
  size_t i = 0;
  for (;;) {
    size_t at = FindSub(m_str, lpszOld, i);
    if (at == std::string::npos) break;
    out.append(m_str, i, at - i);
    out += lpszNew;
    // The search goes on behind the match in the old text, so inserted text is not searched again:
    // "a" to "aa" turns "aa" into "aaaa" and returns 2.
    i = at + oldLen;
    ++n;
  }
  // Without a match out is still empty, so it must not be swapped in.
  if (n == 0) return 0;
  out.append(m_str, i, std::string::npos);
  // m_str stays untouched until this swap, so both arguments may point into this string.
  m_str.swap(out);
  return n;
}

int CString::Remove(char chRemove) {
  std::string out;
  int n = 0;
  for (size_t i = 0; i < m_str.size();) {
    size_t l = CharLen(m_str, i);
    if (l == 1 && m_str[i] == chRemove)
      ++n;
    else
      out.append(m_str, i, l);
    i += l;
  }
  m_str.swap(out);
  return n;
}

int CString::Insert(int nIndex, char ch) {
  if (nIndex < 0) nIndex = 0;
  // Positions are clamped, so a negative index inserts at the front and one that is too large
  // appends.
  if (nIndex > GetLength()) nIndex = GetLength();
  m_str.insert((size_t)nIndex, 1, ch);
  return GetLength();
}

int CString::Insert(int nIndex, LPCSTR pstr) {
  if (nIndex < 0) nIndex = 0;
  if (nIndex > GetLength()) nIndex = GetLength();
  if (pstr) m_str.insert((size_t)nIndex, pstr);
  return GetLength();
}

int CString::Delete(int nIndex, int nCount) {
  if (nIndex < 0) nIndex = 0;
  if (nCount > 0 && nIndex < GetLength()) {
    // Widened because nIndex plus a very large nCount would overflow an int.
    long long count = nCount;
    if (nIndex + count > GetLength()) count = GetLength() - nIndex;
    m_str.erase((size_t)nIndex, (size_t)count);
  }
  return GetLength();
}

CString& CString::TrimRight() {
  // Start of the current run of white space, or npos. The scan goes forward because, seen from the
  // end, a trail byte cannot be told from an ASCII character. For "a b " cut is 1, is reset at
  // 'b', and ends as 3.
  size_t cut = std::string::npos;
  for (size_t i = 0; i < m_str.size(); i += CharLen(m_str, i)) {
    if (CharLen(m_str, i) == 1 && IsSpace((unsigned char)m_str[i])) {
      if (cut == std::string::npos) cut = i;
    } else {
      cut = std::string::npos;
    }
  }
  if (cut != std::string::npos) m_str.resize(cut);
  return *this;
}

CString& CString::TrimRight(char chTarget) {
  // A zero chTarget makes an empty set, so nothing is trimmed.
  char set[2] = {chTarget, 0};
  return TrimRight(set);
}

CString& CString::TrimRight(LPCSTR lpszTargets) {
  if (!lpszTargets) return *this;
  size_t cut = std::string::npos;
  for (size_t i = 0; i < m_str.size(); i += CharLen(m_str, i)) {
    if (InSet(m_str.data() + i, CharLen(m_str, i), lpszTargets)) {
      if (cut == std::string::npos) cut = i;
    } else {
      cut = std::string::npos;
    }
  }
  if (cut != std::string::npos) m_str.resize(cut);
  return *this;
}

CString& CString::TrimLeft() {
  size_t i = 0;
  while (i < m_str.size() && CharLen(m_str, i) == 1 && IsSpace((unsigned char)m_str[i])) ++i;
  m_str.erase(0, i);
  return *this;
}

CString& CString::TrimLeft(char chTarget) {
  char set[2] = {chTarget, 0};
  return TrimLeft(set);
}

CString& CString::TrimLeft(LPCSTR lpszTargets) {
  if (!lpszTargets) return *this;
  size_t i = 0;
  while (i < m_str.size() && InSet(m_str.data() + i, CharLen(m_str, i), lpszTargets)) i += CharLen(m_str, i);
  m_str.erase(0, i);
  return *this;
}

// Trimming the right side first leaves fewer bytes for the erase in TrimLeft to move.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char chTarget) { return TrimRight(chTarget).TrimLeft(chTarget); }
CString& CString::Trim(LPCSTR lpszTargets) { return TrimRight(lpszTargets).TrimLeft(lpszTargets); }

// ---- Searching ----
int CString::Find(char ch, int nStart) const {
  if (nStart < 0) nStart = 0;
  size_t end = strlen(m_str.c_str());
  if (ch == '\0' || (size_t)nStart >= end) return -1;
  for (size_t i = nStart; i < end; i += CharLen(m_str, i))
    if (CharLen(m_str, i) == 1 && m_str[i] == ch) return (int)i;
  return -1;
}

int CString::Find(LPCSTR lpszSub, int nStart) const {
  if (nStart < 0) nStart = 0;
  // A start equal to the length passes, so an empty lpszSub can be found at the end.
  if (!lpszSub || nStart > GetLength()) return -1;
  size_t at = FindSub(m_str, lpszSub, (size_t)nStart);
  return at == std::string::npos ? -1 : (int)at;
}

int CString::ReverseFind(char ch) const {
  // The scan runs from the front to stay on character boundaries and keeps the last match.
  int found = -1;
  size_t end = strlen(m_str.c_str());
  for (size_t i = 0; i < end; i += CharLen(m_str, i))
    if (CharLen(m_str, i) == 1 && m_str[i] == ch) found = (int)i;
  return found;
}

int CString::FindOneOf(LPCSTR lpszCharSet) const {
  if (!lpszCharSet) return -1;
  size_t end = strlen(m_str.c_str());
  for (size_t i = 0; i < end; i += CharLen(m_str, i))
    if (InSet(m_str.data() + i, CharLen(m_str, i), lpszCharSet)) return (int)i;
  return -1;
}

// ---- Buffers ----
LPSTR CString::GetBuffer(int nMinBufLength) {
  // The string really grows and is filled with zeros, so GetLength counts them until ReleaseBuffer
  // sets the length. A smaller request does not shrink it.
  if (nMinBufLength > GetLength()) m_str.resize((size_t)nMinBufLength);
  return &m_str[0];
}

LPSTR CString::GetBufferSetLength(int nNewLength) {
  m_str.resize(nNewLength < 0 ? 0 : (size_t)nNewLength);
  return &m_str[0];
}

void CString::ReleaseBuffer(int nNewLength) {
  if (nNewLength < 0)
    m_str.resize(strlen(m_str.c_str()));
  else
    m_str.resize((size_t)nNewLength);
}

// ---- String resources ----
void AfxSetResourceString(UINT nID, LPCSTR text) {
  std::lock_guard<std::mutex> lock(g_stringsMutex);
  // A known id is overwritten. Null is stored as empty text, for which LoadString still returns
  // TRUE.
  Strings()[nID] = text ? text : "";
}

BOOL CString::LoadString(UINT nID) {
  std::lock_guard<std::mutex> lock(g_stringsMutex);
  auto it = Strings().find(nID);
  if (it == Strings().end()) {
    m_str.clear();
    return FALSE;
  }
  // The copy is made under the lock, so another thread cannot replace the text halfway.
  m_str = it->second;
  return TRUE;
}

BOOL AfxLoadString(UINT nID, LPSTR buffer, UINT maxBuf) {
  CString s;
  if (!buffer || maxBuf == 0) return FALSE;
  BOOL ok = s.LoadString(nID);
  // strncpy writes no terminator when the text fills the space, hence the next line. With maxBuf
  // 5, "Hello" becomes "Hell" and the result is 4.
  strncpy(buffer, s, maxBuf - 1);
  buffer[maxBuf - 1] = '\0';
  return ok ? (BOOL)strlen(buffer) : FALSE;
}

namespace {
// Replaces %1 and %2 with the given texts.
void FormatStrings(CString& rString, UINT nIDS, LPCSTR const* args, int count) {
  CString fmt;
  fmt.LoadString(nIDS);
  std::string out;
  const char* p = fmt;
  while (*p) {
    if (*p == '%' && p[1] >= '1' && p[1] <= '9') {
      int i = p[1] - '1';
      // A number beyond count or a null text prints nothing, but its two characters are still
      // consumed.
      if (i < count && args[i]) out += args[i];
      p += 2;
    } else {
      int l = KdCharLen(p);
      out.append(p, l);
      p += l;
    }
  }
  // rString is assigned last, so the texts in args may point into it.
  rString = CString(out);
}
}  // namespace

void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR lpsz1) {
  LPCSTR args[1] = {lpsz1};
  FormatStrings(rString, nIDS, args, 1);
}

void AfxFormatString2(CString& rString, UINT nIDS, LPCSTR lpsz1, LPCSTR lpsz2) {
  LPCSTR args[2] = {lpsz1, lpsz2};
  FormatStrings(rString, nIDS, args, 2);
}

namespace {
// The first chSep at a character boundary, or NULL.
const char* FindCharAt(const char* p, char ch) {
  for (; *p; p += KdCharLen(p))
    if (*p == ch && KdCharLen(p) == 1) return p;
  return nullptr;
}
}  // namespace

BOOL AfxExtractSubString(CString& rString, LPCSTR lpszFullString, int iSubString, char chSep) {
  if (lpszFullString == nullptr) return FALSE;
  // Each round skips one field. Running out of separators empties rString, whereas a null input
  // leaves it alone.
  while (iSubString--) {
    lpszFullString = FindCharAt(lpszFullString, chSep);
    if (lpszFullString == nullptr) {
      rString.Empty();
      return FALSE;
    }
    lpszFullString++;
  }
  const char* end = FindCharAt(lpszFullString, chSep);
  // A field after a trailing separator is empty but exists: field 1 of "a|" returns TRUE.
  int n = end == nullptr ? (int)strlen(lpszFullString) : (int)(end - lpszFullString);
  rString = CString(lpszFullString, n);
  return TRUE;
}
