/*
 * Holds one uncompressed picture in memory and moves it between .bmp bytes and the buffers for
 * header block, pixel rows and palette entries. Load opens a path and hands the file to Read,
 * which checks the headers before it allocates and takes the buffers over once the pixels are in.
 * Save runs Write on a file beside the target; Write pads the rows, then puts out headers, colour
 * table and rows. m_bPadded decides which row length holds, so it must change together with
 * m_pBits.
 */
#include "Dib.h"

#include <cstring>

#include "FileBeside.h"

namespace {
const DWORD kBlockSize = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);  // 1064
const WORD kTypeBM = 0x4D42;

// Bits rounded up to whole bytes: 3 pixels of 24 bits are 72 bits, so 9 bytes. The width is
// widened before it is negated, so the lowest LONG does not overflow.
DWORD UnpaddedRowBytes(LONG width, WORD bits) {
  return (DWORD)(((unsigned long long)(width < 0 ? -(long long)width : width) * bits + 7) / 8);
}
// Bits rounded up to whole 32-bit units: 72 bits give (72 + 31) / 32 = 3 units, so 12 bytes.
unsigned long long PaddedRowBytes64(LONG width, WORD bits) {
  return (((unsigned long long)(width < 0 ? -(long long)width : width) * bits + 31) / 32) * 4;
}
DWORD PaddedRowBytes(LONG width, WORD bits) { return (DWORD)PaddedRowBytes64(width, bits); }
unsigned long long Rows(LONG height) { return (unsigned long long)(height < 0 ? -(long long)height : height); }
bool KnownBitCount(WORD bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }
}  // namespace

CDib::CDib() : m_pBMI(NULL), m_pBits(NULL), m_pPalette(NULL), m_bPadded(FALSE) {}

CDib::~CDib() {
  Free();
}

// Pointers go back to NULL, so a second call, or the destructor after it, deletes nothing twice.
void CDib::Free() {
  delete[] m_pBMI;
  m_pBMI = NULL;
  delete[] m_pBits;
  m_pBits = NULL;
  delete m_pPalette;
  m_pPalette = NULL;
  m_paletteEntries.clear();
  m_nBitsSize = 0;
  m_bPadded = FALSE;
}

int CDib::GetWidth() const {
  return m_pBMI ? (int)GetHeader()->biWidth : 0;
}
int CDib::GetHeight() const {
  if (!m_pBMI) return 0;
  LONG h = GetHeader()->biHeight;
  // A top-down picture has a negative height. Read lets no height through that cannot be negated:
  // 2^31 rows of at least 4 bytes exceed a 32-bit bits size.
  return h < 0 ? -h : h;
}
int CDib::GetBitCount() const {
  return m_pBMI ? GetHeader()->biBitCount : 0;
}

DWORD CDib::RowBytes() const {
  if (!m_pBMI) return 0;
  const BITMAPINFOHEADER* h = GetHeader();
  return m_bPadded ? PaddedRowBytes(h->biWidth, h->biBitCount) : UnpaddedRowBytes(h->biWidth, h->biBitCount);
}

BOOL CDib::Draw(CDC* pDC, const CRect& dest, const CPoint& src) {
  (void)src;
  return m_pBits != NULL && pDC != NULL && !dest.IsRectNull();
}
BOOL CDib::DrawStretched(CDC* pDC, const CRect& rect) {
  return m_pBits != NULL && pDC != NULL && !rect.IsRectNull();
}
BOOL CDib::Draw(CDC* pDC, const CPoint& pt) {
  return Draw(pDC, CRect(pt, CSize(GetWidth(), GetHeight())), CPoint(0, 0));
}

BOOL CDib::Load(LPCSTR lpszFileName) {
  CFile file;
  if (!file.Open(lpszFileName, CFile::modeRead | CFile::shareDenyWrite)) return FALSE;  // input: written by other programs
  return Read(file);
}

BOOL CDib::Read(CFile& file) {
  Free();
  // Offsets in the headers count from here, so a picture may begin in the middle of a file.
  const DWORD start = file.GetPosition();
  const DWORD length = file.GetLength();
  const DWORD avail = length > start ? length - start : 0;

  BITMAPFILEHEADER bf;
  if (file.Read(&bf, sizeof bf) != sizeof bf || bf.bfType != kTypeBM) return FALSE;
  BITMAPINFOHEADER bi;
  if (file.Read(&bi, sizeof bi) != sizeof bi || bi.biSize != sizeof(BITMAPINFOHEADER)) return FALSE;

  // The headers must agree with the file they came in.
  const DWORD headers = sizeof bf + sizeof bi;
  // An offset below the file size keeps the subtraction for bitsSize from wrapping and leaves at
  // least one byte.
  if (bf.bfOffBits < headers || bf.bfSize > avail || bf.bfOffBits >= bf.bfSize) return FALSE;
  // Uncompressed pictures of the standard depths only: the rows of any other
  // kind would not have the size written back.
  if (bi.biWidth <= 0 || bi.biHeight == 0 || !KnownBitCount(bi.biBitCount)) return FALSE;
  if (bi.biCompression != BI_RGB) return FALSE;
  const unsigned long long entries = bi.biBitCount <= 8 ? 1ull << bi.biBitCount : 256;
  unsigned long long colours = bi.biClrUsed;
  if (colours == 0 && bi.biBitCount <= 8) colours = entries;
  if (colours > entries) return FALSE;
  // The table must end before the bits begin: 256 colours need 54 + 1024 = 1078 bytes, so an
  // offset of 118 is refused.
  if (bi.biBitCount <= 8 && headers + colours * sizeof(RGBQUAD) > bf.bfOffBits) return FALSE;
  const DWORD bitsSize = bf.bfSize - bf.bfOffBits;
  // Sizes in 64 bits: wide or tall pictures cannot wrap round.
  if (PaddedRowBytes64(bi.biWidth, bi.biBitCount) * Rows(bi.biHeight) > bitsSize) return FALSE;

  BYTE* bmi = new BYTE[kBlockSize];
  std::memset(bmi, 0, kBlockSize);
  std::memcpy(bmi, &bi, sizeof bi);
  file.Read(bmi + sizeof bi, 256 * sizeof(RGBQUAD));  // what is there of the colour table
  BYTE* bits = new BYTE[bitsSize];
  // The table read asks for 1024 bytes and can run on into the pixels, so the position is set
  // anew.
  file.Seek((LONG)(start + bf.bfOffBits), CFile::begin);
  if (file.Read(bits, bitsSize) != bitsSize) {
    delete[] bmi;
    delete[] bits;
    return FALSE;
  }
  // The members take ownership only now; a failure above leaves the picture as empty as Free made
  // it.
  m_pBMI = bmi;
  m_pBits = bits;
  m_nBitsSize = bitsSize;

  if (bi.biBitCount <= 8) {
    const RGBQUAD* table = (const RGBQUAD*)(m_pBMI + sizeof bi);
    m_paletteEntries.resize((size_t)colours);
    for (size_t i = 0; i < m_paletteEntries.size(); ++i) {
      m_paletteEntries[i].peRed = table[i].rgbRed;
      m_paletteEntries[i].peGreen = table[i].rgbGreen;
      m_paletteEntries[i].peBlue = table[i].rgbBlue;
      m_paletteEntries[i].peFlags = 0;
    }
    m_pPalette = new CPalette;
  }
  m_bPadded = TRUE;
  return TRUE;
}

// Does nothing after Read, which marks its rows as padded. Otherwise 2 rows of 9 bytes become 24
// bytes, the second row moving from offset 9 to 12.
void CDib::PadRows() {
  if (m_bPadded || !m_pBits) return;
  const BITMAPINFOHEADER* h = GetHeader();
  const DWORD from = UnpaddedRowBytes(h->biWidth, h->biBitCount);
  const DWORD to = PaddedRowBytes(h->biWidth, h->biBitCount);
  const DWORD rows = (DWORD)GetHeight();
  BYTE* bits = new BYTE[(size_t)to * rows];
  std::memset(bits, 0, (size_t)to * rows);
  // Stops at the last row the old buffer holds in full; later rows stay zero.
  for (DWORD r = 0; r < rows && (size_t)(r + 1) * from <= m_nBitsSize; ++r)
    std::memcpy(bits + (size_t)r * to, m_pBits + (size_t)r * from, from);
  delete[] m_pBits;
  m_pBits = bits;
  m_nBitsSize = to * rows;
  m_bPadded = TRUE;
}

BOOL CDib::Save(LPCSTR lpszFileName) {
  if (!m_pBits) return FALSE;
  // Written beside the file and moved over it: a failed save keeps the old one.
  // output: read by other programs
  CFileBeside out(lpszFileName);
  if (!out.Open()) return FALSE;
  try {
    // A FALSE and an exception both end in Fail, so Commit is reached either way and gives the
    // result.
    if (!Write(out.File())) out.Fail();
  } catch (CException* e) {
    e->Delete();
    out.Fail();
  }
  return out.Commit();
}

BOOL CDib::Write(CFile& file) {
  if (!m_pBits) return FALSE;
  PadRows();
  // A copy, so that clearing biSizeImage below does not touch the picture in memory.
  BITMAPINFOHEADER bi = *GetHeader();
  DWORD tableEntries = 0;
  // The table size follows the depth, not biClrUsed; 256 entries are also what the block has room
  // for.
  if (bi.biBitCount == 1) tableEntries = 2;
  else if (bi.biBitCount == 4) tableEntries = 16;
  else if (bi.biBitCount == 8) tableEntries = 256;
  const DWORD table = tableEntries * sizeof(RGBQUAD);
  const unsigned long long image = (unsigned long long)RowBytes() * Rows(bi.biHeight);
  // Tested before the first write: the rows must be in the buffer, and the total must fit the
  // 32-bit file size field.
  if (image > m_nBitsSize || image + table + sizeof bi + sizeof(BITMAPFILEHEADER) > 0xFFFFFFFFull) return FALSE;
  const DWORD imageBytes = (DWORD)image;
  BITMAPFILEHEADER bf;
  bf.bfType = kTypeBM;
  bf.bfSize = imageBytes + table + sizeof bi + sizeof bf;
  bf.bfReserved1 = 0;
  bf.bfReserved2 = 0;
  bf.bfOffBits = sizeof bi + table + sizeof bf;
  bi.biSizeImage = 0;
  file.Write(&bf, sizeof bf);
  file.Write(&bi, sizeof bi);
  if (table) file.Write(m_pBMI + sizeof bi, table);
  file.Write(m_pBits, imageBytes);
  return TRUE;
}
