// CDib: a device-independent bitmap read from and written to .bmp files.
//
// The information block is the 40-byte header followed by room for 256 colour
// entries (1064 bytes). Reading checks the sizes the headers give against the
// file: a colour count above what the depth allows, a bits offset or file size
// beyond the end of the file, or rows that do not fit in the bits make the read
// fail and leave the picture empty. Only uncompressed pictures of 1, 4, 8, 16, 24
// or 32 bits are read, so what is saved loads again. Drawing goes to the (inert) device context and answers
// whether there was a picture to draw.
#pragma once

#include <afxwin.h>

#include <vector>

static_assert(sizeof(BITMAPFILEHEADER) == 14, "file header layout");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "info header layout");

class CDib {
 public:
  CDib();
  virtual ~CDib();
  CDib(const CDib&) = delete;
  CDib& operator=(const CDib&) = delete;

  // Draws the part src of the picture at dest in its own size.
  virtual BOOL Draw(CDC* pDC, const CRect& dest, const CPoint& src);
  // Draws the picture stretched to rect.
  virtual BOOL DrawStretched(CDC* pDC, const CRect& rect);
  // Draws the picture at pt in its own size.
  virtual BOOL Draw(CDC* pDC, const CPoint& pt);
  virtual BOOL Load(LPCSTR lpszFileName);
  virtual BOOL Read(CFile& file);
  // The file written whole: FALSE (the previous file kept) when any write,
  // the flush or the close fails.
  virtual BOOL Save(LPCSTR lpszFileName);
  // Throws the framework's file exception when a write fails.
  virtual BOOL Write(CFile& file);

  BOOL IsEmpty() const { return m_pBits == NULL; }
  int GetWidth() const;
  int GetHeight() const;   // rows, whatever the direction
  int GetBitCount() const;
  const BITMAPINFOHEADER* GetHeader() const { return (const BITMAPINFOHEADER*)m_pBMI; }
  const BYTE* GetBits() const { return m_pBits; }
  DWORD GetBitsSize() const { return m_nBitsSize; }
  CPalette* GetPalette() const { return m_pPalette; }
  // The entries of the palette built for pictures of 8 bits or fewer.
  const std::vector<PALETTEENTRY>& GetPaletteEntries() const { return m_paletteEntries; }
  // Bytes of one row as stored (padded to 4 when m_bPadded).
  DWORD RowBytes() const;
  void Free();

 protected:
  BYTE* m_pBMI;          // information block, 1064 bytes
  BYTE* m_pBits;         // pixel rows
  CPalette* m_pPalette;  // only for 8 bits per pixel or fewer
  BOOL m_bPadded;        // rows padded to multiples of 4 bytes
  DWORD m_nBitsSize = 0;
  std::vector<PALETTEENTRY> m_paletteEntries;

  void PadRows();
};
