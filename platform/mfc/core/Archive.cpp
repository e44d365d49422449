// CArchive: the framework's binary layout, byte for byte, with bounded reads.
#include "afx.h"

#include <cstring>

#include "headless.h"

namespace {
// Tags for the object format, where classes and objects share one numbering. A WORD of 0 is a null
// object, 1 to 0x7FFE the index of a stored object, 0x8001 and up a stored class, and 0xFFFF a
// class written out in full. 0x7FFF is an escape: the index follows as a DWORD, whose top bit
// marks a class.
const WORD wNullTag = 0;
const WORD wNewClassTag = 0xFFFF;
const WORD wClassTag = 0x8000;
const DWORD dwBigClassTag = 0x80000000;
const WORD wBigObjectTag = 0x7FFF;
const DWORD nMaxMapCount = 0x3FFFFFFE;

// Shifting rather than copying memory gives the same bytes on a host of either byte order: 0x0203
// with n = 2 becomes 03 02.
inline void PutLE(BYTE* p, unsigned long long v, int n) {
  for (int i = 0; i < n; ++i) p[i] = (BYTE)(v >> (8 * i));
}
inline unsigned long long GetLE(const BYTE* p, int n) {
  unsigned long long v = 0;
  // The cast comes before the shift because a BYTE would be promoted to int, too narrow for the
  // shifts of 32 and more that an 8-byte value needs.
  for (int i = 0; i < n; ++i) v |= (unsigned long long)p[i] << (8 * i);
  return v;
}

// UTF-16LE to GBK, for strings stored by a wide-character build.
std::string Utf16ToGbk(const std::vector<BYTE>& bytes) {
  std::string utf8;
  // Stops before an odd last byte, which forms no whole unit.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    unsigned c = bytes[i] | (bytes[i + 1] << 8);
    // A high surrogate joins the low one after it: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
    // = 0x1F600. One without a partner is left in c and takes the three-byte branch below.
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
      unsigned d = bytes[i + 2] | (bytes[i + 3] << 8);
      if (d >= 0xDC00 && d < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
        i += 2;
      }
    }
    if (c < 0x80) {
      utf8 += (char)c;
    } else if (c < 0x800) {
      utf8 += (char)(0xC0 | (c >> 6));
      utf8 += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      utf8 += (char)(0xE0 | (c >> 12));
      utf8 += (char)(0x80 | ((c >> 6) & 0x3F));
      utf8 += (char)(0x80 | (c & 0x3F));
    } else {
      utf8 += (char)(0xF0 | (c >> 18));
      utf8 += (char)(0x80 | ((c >> 12) & 0x3F));
      utf8 += (char)(0x80 | ((c >> 6) & 0x3F));
      utf8 += (char)(0x80 | (c & 0x3F));
    }
  }
  return headless::Utf8ToGbk(utf8);
}
}  // namespace

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf)
    : m_nMode(nMode), m_pFile(pFile) {
  (void)lpBuf;
  // The floor matters elsewhere: ReadString reads single bytes and steps m_cur back, which works
  // only while such reads go through the buffer and not straight to the file.
  if (nBufSize < 128) nBufSize = 128;
  m_buf.resize((size_t)nBufSize);
  // Kept as a copy so that exceptions can still name the file after Close or Abort has dropped
  // m_pFile.
  if (pFile) m_strFileName = pFile->GetFilePath();
}

// Only releases: what a storing archive still buffers is written by Close
// (or Flush), which callers use and which tells its failure; a destructor
// that wrote could only throw while a failure unwinds it.
CArchive::~CArchive() { Abort(); }

void CArchive::CheckMode(bool wantLoad) const {
  // Close and Abort set m_pFile to NULL, so a read or write after either ends here.
  if (m_pFile == NULL) AfxThrowArchiveException(CArchiveException::generic, m_strFileName);
  if (wantLoad && !IsLoading()) AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
  if (!wantLoad && IsLoading()) AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName);
}

// While loading, m_cur to m_max are the unread bytes. While storing, m_cur alone counts the bytes
// waiting to be written and m_max stays 0.
BOOL CArchive::IsBufferEmpty() const { return m_cur == m_max; }

// Upper bound on what a load can still deliver: the unread buffer plus the rest of the file. Once
// m_eof is set, only the buffer counts. The string reader checks lengths against it before
// allocating.
unsigned long long CArchive::BytesLeft() const {
  unsigned long long n = m_max - m_cur;
  if (m_pFile && !m_eof) {
    DWORD len = m_pFile->GetLength(), pos = m_pFile->GetPosition();
    if (len > pos) n += len - pos;
  }
  return n;
}

// Makes at least nBytesNeeded unread bytes available, or throws endOfFile.
void CArchive::FillBuffer(UINT nBytesNeeded) {
  size_t have = m_max - m_cur;
  if (have >= nBytesNeeded) return;
  // Moves the unread tail to the front so that the file's next bytes land directly behind it; a
  // value split across two file reads then lies in one piece.
  if (m_cur > 0) {
    memmove(m_buf.data(), m_buf.data() + m_cur, have);
    m_cur = 0;
    m_max = have;
  }
  if (m_buf.size() < nBytesNeeded) m_buf.resize(nBytesNeeded);
  // Loops because one file read may return less than asked; only a read of 0 bytes counts as the
  // end.
  while (m_max < nBytesNeeded && !m_eof) {
    UINT r = m_pFile->Read(m_buf.data() + m_max, (UINT)(m_buf.size() - m_max));
    if (r == 0) m_eof = true;
    m_max += r;
  }
  if (m_max - m_cur < nBytesNeeded) AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
}

// Returns fewer bytes than asked only at the end of the file, and does not throw for that.
// EnsureRead is the variant for callers that need the full count.
UINT CArchive::Read(void* lpBuf, UINT nMax) {
  CheckMode(true);
  BYTE* out = (BYTE*)lpBuf;
  UINT done = 0;
  while (done < nMax) {
    if (m_cur == m_max) {
      if (m_eof) break;
      // Large reads go straight to the file once the buffer is empty.
      if (nMax - done >= m_buf.size()) {
        UINT r = m_pFile->Read(out + done, nMax - done);
        if (r == 0) m_eof = true;
        done += r;
        continue;
      }
      m_cur = m_max = 0;
      UINT r = m_pFile->Read(m_buf.data(), (UINT)m_buf.size());
      if (r == 0) {
        m_eof = true;
        break;
      }
      m_max = r;
    }
    size_t n = std::min((size_t)(nMax - done), m_max - m_cur);
    memcpy(out + done, m_buf.data() + m_cur, n);
    m_cur += n;
    done += (UINT)n;
  }
  return done;
}

void CArchive::EnsureRead(void* lpBuf, UINT nCount) {
  if (Read(lpBuf, nCount) != nCount) AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
}

// Bytes reach the file only when the buffer is full and more arrive. A buffer filled exactly to
// its end waits for the next Write or for Flush.
void CArchive::Write(const void* lpBuf, UINT nMax) {
  CheckMode(false);
  const BYTE* p = (const BYTE*)lpBuf;
  while (nMax > 0) {
    size_t room = m_buf.size() - m_cur;
    if (room == 0) {
      m_pFile->Write(m_buf.data(), (UINT)m_cur);
      // Reset only after the file has taken the bytes, so a write that throws leaves them counted
      // as pending.
      m_cur = 0;
      continue;
    }
    size_t n = std::min((size_t)nMax, room);
    memcpy(m_buf.data() + m_cur, p, n);
    m_cur += n;
    p += n;
    nMax -= (UINT)n;
  }
}

void CArchive::Flush() {
  if (m_pFile == NULL) return;
  if (IsLoading()) {
    // Give the unread bytes back to the file, as the framework does.
    if (m_max != m_cur) m_pFile->Seek(-(LONG)(m_max - m_cur), CFile::current);
    m_cur = m_max = 0;
    // The seek may have moved the file back from its end, so the end has to be found anew.
    m_eof = false;
  } else {
    if (m_cur) m_pFile->Write(m_buf.data(), (UINT)m_cur);
    m_cur = 0;
    m_pFile->Flush();
  }
}

// Flush can throw; m_pFile is then still set and the archive is not yet closed. The CFile itself
// stays open, for its owner to close.
void CArchive::Close() {
  Flush();
  m_pFile = NULL;
}

// Drops pending bytes without writing them and, while loading, leaves the file position where the
// last buffer read put it.
void CArchive::Abort() {
  m_cur = m_max = 0;
  m_pFile = NULL;
}

// Answers once for each object: the value is replaced by (UINT)-1, which a second call then
// returns. ReadObject sets it just before Serialize.
UINT CArchive::GetObjectSchema() {
  UINT n = m_nObjectSchema;
  m_nObjectSchema = (UINT)-1;
  return n;
}

// ---- Numbers ----
CArchive& CArchive::operator<<(WORD w) {
  BYTE b[2];
  PutLE(b, w, 2);
  return PutRaw(b, 2);
}
CArchive& CArchive::operator<<(DWORD dw) {
  BYTE b[4];
  PutLE(b, dw, 4);
  return PutRaw(b, 4);
}
CArchive& CArchive::operator<<(long long ll) {
  BYTE b[8];
  PutLE(b, (unsigned long long)ll, 8);
  return PutRaw(b, 8);
}
CArchive& CArchive::operator<<(float f) {
  uint32_t v;
  // Copies the bit pattern, so no numeric conversion takes place: 1.5f is 0x3FC00000 and is stored
  // as 00 00 C0 3F.
  memcpy(&v, &f, 4);
  return *this << (DWORD)v;
}
CArchive& CArchive::operator<<(double d) {
  unsigned long long v;
  memcpy(&v, &d, 8);
  return *this << (long long)v;
}
CArchive& CArchive::operator>>(WORD& w) {
  BYTE b[2];
  GetRaw(b, 2);
  w = (WORD)GetLE(b, 2);
  return *this;
}
CArchive& CArchive::operator>>(DWORD& dw) {
  BYTE b[4];
  GetRaw(b, 4);
  dw = (DWORD)GetLE(b, 4);
  return *this;
}
CArchive& CArchive::operator>>(long long& ll) {
  BYTE b[8];
  GetRaw(b, 8);
  ll = (long long)GetLE(b, 8);
  return *this;
}
CArchive& CArchive::operator>>(float& f) {
  DWORD v;
  *this >> v;
  memcpy(&f, &v, 4);
  return *this;
}
CArchive& CArchive::operator>>(double& d) {
  long long v;
  *this >> v;
  memcpy(&d, &v, 8);
  return *this;
}

// ---- Strings: 1 byte below 255; else 0xFF + WORD below 0xFFFE; else 0xFF 0xFFFF + DWORD.
CArchive& CArchive::operator<<(const CString& s) {
  // The length counts bytes, not characters. 0xFFFE must take the long form, because as a WORD it
  // would read back as the wide-string marker.
  DWORD n = (DWORD)s.GetLength();
  if (n < 255) {
    *this << (BYTE)n;
  } else if (n < 0xFFFE) {
    *this << (BYTE)0xFF << (WORD)n;
  } else {
    *this << (BYTE)0xFF << (WORD)0xFFFF << n;
  }
  Write(s.str().data(), n);
  return *this;
}

CArchive& CArchive::operator>>(CString& s) {
  // The length; 0xFFFE marks a wide-character string (then the length again).
  bool wide = false;
  DWORD n;
  BYTE b;
  *this >> b;
  if (b < 0xFF) {
    n = b;
  } else {
    WORD w;
    *this >> w;
    // After the marker the length starts again in the usual form: FF FE FF 02 means two UTF-16
    // units, so four bytes follow. The marker is not looked for a second time.
    if (w == 0xFFFE) {
      wide = true;
      *this >> b;
      if (b < 0xFF) {
        n = b;
        goto haveLength;
      }
      *this >> w;
    }
    if (w < 0xFFFF) {
      n = w;
    } else {
      *this >> n;
    }
  }
haveLength:
  // Computed in 64 bits: in 32 bits a count of 0x80000001 would double to 2 and pass the check
  // below.
  unsigned long long bytes = wide ? 2ULL * n : n;
  // A corrupt length must not allocate or read beyond the archive.
  if (bytes > BytesLeft()) AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
  std::vector<BYTE> data((size_t)bytes);
  if (bytes) EnsureRead(data.data(), (UINT)bytes);
  if (wide)
    s = CString(Utf16ToGbk(data));
  else
    s = CString(std::string(data.begin(), data.end()));
  return *this;
}

// ---- Counts: WORD below 0xFFFF, else 0xFFFF + DWORD ----
void CArchive::WriteCount(DWORD dwCount) {
  // 0xFFFF itself needs the long form, FF FF FF FF 00 00, since as a WORD it announces the DWORD.
  if (dwCount < 0xFFFF) {
    *this << (WORD)dwCount;
  } else {
    *this << (WORD)0xFFFF << dwCount;
  }
}

DWORD CArchive::ReadCount() {
  WORD w;
  *this >> w;
  if (w != 0xFFFF) return w;
  DWORD dw;
  *this >> dw;
  return dw;
}

// ---- Text lines ----
void CArchive::WriteString(LPCSTR lpsz) {
  // Writes the characters alone, with no length and no terminating zero; a caller that wants lines
  // must include the line ends. NULL writes nothing.
  if (lpsz) Write(lpsz, (UINT)strlen(lpsz));
}

// Stores no line end in the buffer. A blank line gives an empty string and a non-NULL result,
// while NULL tells that no byte was left. A line longer than nMax - 1 characters goes on in the
// next call.
LPSTR CArchive::ReadString(LPSTR lpsz, UINT nMax) {
  CheckMode(true);
  if (!lpsz || nMax == 0) return NULL;
  UINT n = 0;
  bool any = false;
  while (n + 1 < nMax) {
    BYTE c;
    if (Read(&c, 1) != 1) break;
    any = true;
    if (c == '\n') break;
    if (c == '\r') {
      // "\r\n" ends the line; a lone '\r' too, and the byte after it stays.
      BYTE d;
      // Stepping back is possible because a one-byte read always comes out of the buffer, so m_cur
      // is at least 1 here, even right after a refill.
      if (Read(&d, 1) == 1 && d != '\n') --m_cur;
      break;
    }
    lpsz[n++] = (char)c;
  }
  lpsz[n] = '\0';
  return any ? lpsz : NULL;
}

// The same line rules without a length limit. The result is FALSE only if not one byte could be
// read, so a last line without a line end still counts.
BOOL CArchive::ReadString(CString& rString) {
  CheckMode(true);
  std::string line;
  bool any = false;
  for (;;) {
    BYTE c;
    if (Read(&c, 1) != 1) break;
    any = true;
    if (c == '\n') break;
    if (c == '\r') {
      BYTE d;
      if (Read(&d, 1) == 1 && d != '\n') --m_cur;
      break;
    }
    line += (char)c;
  }
  rString = CString(line);
  return any;
}

// ---- Objects (tags of the framework's object format) ----
void CArchive::WriteClass(const CRuntimeClass* pClassRef) {
  // A schema of 0xFFFF marks a class without serialization support.
  if (pClassRef->m_wSchema == 0xFFFF) AfxThrowNotSupportedException();
  auto it = m_storeMap.find(pClassRef);
  if (it != m_storeMap.end()) {
    DWORD nClassIndex = it->second;
    if (nClassIndex < wBigObjectTag)
      *this << (WORD)(wClassTag | nClassIndex);
    else
      *this << wBigObjectTag << (DWORD)(dwBigClassTag | nClassIndex);
    return;
  }
  *this << wNewClassTag;
  pClassRef->Store(*this);
  // Numbered after its description is written and before the object that follows, the same order
  // in which ReadClass and ReadObject append to m_loadArray. The indexes match only while both
  // sides keep it.
  m_storeMap[pClassRef] = m_nMapCount++;
}

void CArchive::WriteObject(const CObject* pOb) {
  if (pOb == NULL) {
    *this << wNullTag;
    return;
  }
  auto it = m_storeMap.find(pOb);
  if (it != m_storeMap.end()) {
    DWORD nObIndex = it->second;
    if (nObIndex < wBigObjectTag)
      *this << (WORD)nObIndex;
    else
      *this << wBigObjectTag << nObIndex;
    return;
  }
  WriteClass(pOb->GetRuntimeClass());
  // Must come before Serialize: an object reachable from itself is then found in the map and
  // written as an index. Otherwise a cycle would recurse without end.
  m_storeMap[pOb] = m_nMapCount++;
  const_cast<CObject*>(pOb)->Serialize(*this);
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema, DWORD* pObTag) {
  CheckMode(true);
  // Slot 0 stands for the null object, so tag 0 yields NULL through the ordinary lookup and real
  // entries start at 1.
  if (m_loadArray.empty()) {
    m_loadArray.push_back(nullptr);
    m_loadIsClass.push_back(false);
  }
  WORD wTag;
  *this >> wTag;
  DWORD obTag;
  if (wTag == wBigObjectTag)
    *this >> obTag;
  else
    obTag = ((DWORD)(wTag & wClassTag) << 16) | (wTag & ~wClassTag);
  if (!(obTag & dwBigClassTag)) {
    // The tag names an object. A caller that passes no pObTag accepts only a class; ReadObject
    // passes one and looks the index up itself.
    if (pObTag == NULL) AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
    *pObTag = obTag;
    return NULL;
  }
  CRuntimeClass* pClassRef;
  UINT nSchema = 0;
  if (wTag == wNewClassTag) {
    pClassRef = CRuntimeClass::Load(*this, &nSchema);
    if (pClassRef == NULL) AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    // Differing schema numbers are refused unless the class is marked VERSIONABLE_SCHEMA; such a
    // class gets the stored number and has to cope with it in Serialize.
    if ((pClassRef->m_wSchema & ~VERSIONABLE_SCHEMA) != nSchema && !(pClassRef->m_wSchema & VERSIONABLE_SCHEMA))
      AfxThrowArchiveException(CArchiveException::badSchema, m_strFileName);
    if (m_nMapCount >= nMaxMapCount) AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
    m_loadArray.push_back(pClassRef);
    m_loadIsClass.push_back(true);
    ++m_nMapCount;
  } else {
    DWORD nClassIndex = obTag & ~dwBigClassTag;
    if (nClassIndex == 0 || nClassIndex >= m_loadArray.size())
      AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
    // The entry must be a class record, not an object.
    if (!m_loadIsClass[nClassIndex]) AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
    pClassRef = (CRuntimeClass*)m_loadArray[nClassIndex];
    nSchema = pClassRef->m_wSchema & ~VERSIONABLE_SCHEMA;
  }
  if (pClassRefRequested != NULL && !pClassRef->IsDerivedFrom(pClassRefRequested))
    AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
  if (pSchema) *pSchema = nSchema;
  if (pObTag) *pObTag = obTag;
  return pClassRef;
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested) {
  UINT nSchema;
  DWORD obTag;
  CRuntimeClass* pClassRef = ReadClass(pClassRefRequested, &nSchema, &obTag);
  if (pClassRef == NULL) {
    // Index 0 is exempt from the class check because it is the null entry. For others, a class
    // record must not be handed out as a CObject.
    if (obTag >= m_loadArray.size() || (obTag != 0 && m_loadIsClass[obTag]))
      AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
    CObject* pOb = (CObject*)m_loadArray[obTag];
    if (pOb != NULL && pClassRefRequested != NULL && !pOb->IsKindOf(pClassRefRequested))
      AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    return pOb;
  }
  CObject* pOb = pClassRef->CreateObject();
  if (pOb == NULL) AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
  if (m_nMapCount >= nMaxMapCount) AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
  // Registered before Serialize, as in WriteObject, so that references back to this object resolve
  // while it is still being loaded.
  m_loadArray.push_back(pOb);
  m_loadIsClass.push_back(false);
  ++m_nMapCount;
  // Serialize may load nested objects, which set their own schema; the outer value is put back
  // once this object is done.
  UINT nSchemaSave = m_nObjectSchema;
  m_nObjectSchema = nSchema;
  pOb->Serialize(*this);
  m_nObjectSchema = nSchemaSave;
  return pOb;
}

// ---- Structures ----
CArchive& operator<<(CArchive& ar, const SIZE& s) { return ar << s.cx << s.cy; }
CArchive& operator<<(CArchive& ar, const POINT& p) { return ar << p.x << p.y; }
CArchive& operator<<(CArchive& ar, const RECT& r) { return ar << r.left << r.top << r.right << r.bottom; }
CArchive& operator>>(CArchive& ar, SIZE& s) { return ar >> s.cx >> s.cy; }
CArchive& operator>>(CArchive& ar, POINT& p) { return ar >> p.x >> p.y; }
CArchive& operator>>(CArchive& ar, RECT& r) { return ar >> r.left >> r.top >> r.right >> r.bottom; }
// CTime as the 32-bit time_t of the time.
CArchive& operator<<(CArchive& ar, CTime t) { return ar << (DWORD)(int32_t)t.GetTime(); }
CArchive& operator>>(CArchive& ar, CTime& t) {
  DWORD v;
  ar >> v;
  // Goes through int32_t so that the sign is extended: a stored FFFFFFFF is the time -1 and not
  // 4294967295.
  t = CTime((long long)(int32_t)v);
  return ar;
}
CArchive& operator<<(CArchive& ar, CTimeSpan t) { return ar << (DWORD)(int32_t)t.GetTimeSpan(); }
CArchive& operator>>(CArchive& ar, CTimeSpan& t) {
  DWORD v;
  ar >> v;
  t = CTimeSpan((long long)(int32_t)v);
  return ar;
}
