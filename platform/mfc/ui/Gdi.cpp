// Inert drawing objects: handles exist, nothing is drawn.
#include "WndImpl.h"

#include "afxcmn.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace {
std::atomic<uintptr_t> g_nextGdi{0x50000};
HGDIOBJ NewGdi() { return (HGDIOBJ)(g_nextGdi += 0x10); }
std::mutex g_gdiMx;
std::map<HGDIOBJ, CGdiObject*>& GdiObjects() {
  static std::map<HGDIOBJ, CGdiObject*> m;
  return m;
}
template <class T>
T* Wrap(HGDIOBJ h) {
  if (!h) return NULL;
  std::lock_guard<std::mutex> lock(g_gdiMx);
  auto& m = GdiObjects();
  auto it = m.find(h);
  if (it != m.end()) return static_cast<T*>(it->second);
  static std::map<HGDIOBJ, std::unique_ptr<T>> temps;
  auto& p = temps[h];
  if (!p) {
    p = std::make_unique<T>();
    p->m_hObject = h;
  }
  return p.get();
}
}  // namespace

HGDIOBJ GetStockObject(int i) { return (HGDIOBJ)(uintptr_t)(0x48000 + i * 0x10); }
BOOL DeleteObject(HGDIOBJ) { return TRUE; }
HFONT CreateFontIndirect(const LOGFONT*) { return (HFONT)NewGdi(); }
HANDLE LoadImage(HINSTANCE, LPCSTR, UINT, int, int, UINT) { return NewGdi(); }
int GetObject(HANDLE, int, LPVOID) { return 0; }
namespace {
// The window each device context was taken from (WindowFromDC; the GL layer sizes
// its buffers by the window's client area).
std::map<HDC, HWND>& DcWindows() {
  static std::map<HDC, HWND> m;
  return m;
}
}  // namespace
HDC GetDC(HWND h) {
  HDC dc = (HDC)NewGdi();
  std::lock_guard<std::mutex> lock(g_gdiMx);
  DcWindows()[dc] = h;
  return dc;
}
HWND WindowFromDC(HDC dc) {
  std::lock_guard<std::mutex> lock(g_gdiMx);
  auto it = DcWindows().find(dc);
  return it == DcWindows().end() ? NULL : it->second;
}
HDC GetWindowDC(HWND h) { return GetDC(h); }
int ReleaseDC(HWND, HDC dc) {
  std::lock_guard<std::mutex> lock(g_gdiMx);
  DcWindows().erase(dc);
  return 1;
}
HDC BeginPaint(HWND, LPPAINTSTRUCT ps) {
  if (ps) *ps = PAINTSTRUCT{};
  return (HDC)NewGdi();
}
BOOL EndPaint(HWND, const PAINTSTRUCT*) { return TRUE; }

BOOL CGdiObject::Make() {
  if (m_hObject) DeleteObject();
  m_hObject = NewGdi();
  std::lock_guard<std::mutex> lock(g_gdiMx);
  GdiObjects()[m_hObject] = this;
  return TRUE;
}
BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  std::lock_guard<std::mutex> lock(g_gdiMx);
  auto it = GdiObjects().find(m_hObject);
  if (it != GdiObjects().end() && it->second == this) GdiObjects().erase(it);
  m_hObject = NULL;
  return TRUE;
}
int CGdiObject::GetObject(int, LPVOID) const { return 0; }
CPen* CPen::FromHandle(HPEN h) { return Wrap<CPen>(h); }
CBrush* CBrush::FromHandle(HBRUSH h) { return Wrap<CBrush>(h); }
BOOL CBrush::CreateSysColorBrush(int i) { return CreateSolidBrush(GetSysColor(i)); }
CFont* CFont::FromHandle(HFONT h) { return Wrap<CFont>(h); }
BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename) {
  LOGFONT lf{};
  lf.lfHeight = nHeight;
  lf.lfWidth = nWidth;
  lf.lfEscapement = nEscapement;
  lf.lfOrientation = nOrientation;
  lf.lfWeight = nWeight;
  lf.lfItalic = bItalic;
  lf.lfUnderline = bUnderline;
  lf.lfStrikeOut = cStrikeOut;
  lf.lfCharSet = nCharSet;
  lf.lfOutPrecision = nOutPrecision;
  lf.lfClipPrecision = nClipPrecision;
  lf.lfQuality = nQuality;
  lf.lfPitchAndFamily = nPitchAndFamily;
  if (lpszFacename) strncpy(lf.lfFaceName, lpszFacename, sizeof lf.lfFaceName - 1);
  return CreateFontIndirect(&lf);
}
BOOL CFont::CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC*) {
  LOGFONT lf{};
  lf.lfHeight = -(nPointSize * 96 / 720);   // tenths of a point at 96 dots per inch
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  if (lpszFaceName) strncpy(lf.lfFaceName, lpszFaceName, sizeof lf.lfFaceName - 1);
  return CreateFontIndirect(&lf);
}
BOOL CFont::CreatePointFontIndirect(const LOGFONT* lf, CDC*) {
  LOGFONT l = *lf;
  l.lfHeight = -(lf->lfHeight * 96 / 720);
  return CreateFontIndirect(&l);
}
BOOL CBitmap::LoadBitmap(UINT) {
  m_size = CSize(16, 16);
  return Make();
}
BOOL CBitmap::LoadBitmap(LPCSTR) { return LoadBitmap(0u); }
BOOL CBitmap::CreateBitmap(int w, int h, UINT planes, UINT bitsPerPixel, const void* bits) {
  m_size = CSize(w, h);
  m_mono.clear();
  if (planes == 1 && bitsPerPixel == 1 && w > 0 && h > 0) {
    m_mono.assign((size_t)w * h, 0);
    if (bits) {  // word-aligned rows, top row first
      const BYTE* b = (const BYTE*)bits;
      int stride = ((w + 15) / 16) * 2;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) m_mono[(size_t)y * w + x] = (b[y * stride + x / 8] >> (7 - x % 8)) & 1;
    }
  }
  return Make();
}

namespace {
// 5 x 7 glyphs, top row first.
const char* Glyph(char c) {
  static const char* digits[10] = {
      "01110100011001110101110011000101110", "00100011000010000100001000010001110",
      "01110100010000100010001000100011111", "11111000100010000010000011000101110",
      "00010001100101010010111110001000010", "11111100001111000001000011000101110",
      "00110010001000011110100011000101110", "11111000010001000100010000100001000",
      "01110100011000101110100011000101110", "01110100011000101111000010001001100"};
  if (c >= '0' && c <= '9') return digits[c - '0'];
  if (c == ':') return "00000011000110000000011000110000000";
  return nullptr;  // blank (and anything the font lacks)
}
}  // namespace

BOOL CDC::TextOut(int x, int y, LPCSTR text, int n) {
  if (!m_pBitmap || m_pBitmap->m_mono.empty() || !text) return TRUE;
  if (n < 0) n = (int)strlen(text);
  CBitmap& bm = *m_pBitmap;
  const int bw = bm.m_size.cx, bh = bm.m_size.cy;
  CSize cell = GetTextExtent("0", 1);
  const BYTE ink = m_text != 0, paper = m_bk != 0;
  // The glyph fills the cell less one column on the right and a sixth of the height above and below.
  const int gw = std::max(1, (int)cell.cx - 1), top = cell.cy / 6, gh = std::max(1, (int)cell.cy - 2 * top);
  for (int i = 0; i < n; ++i) {
    const char* g = Glyph(text[i]);
    for (int cy = 0; cy < cell.cy; ++cy)
      for (int cx = 0; cx < cell.cx; ++cx) {
        int px = x + i * cell.cx + cx, py = y + cy;
        if (px < 0 || py < 0 || px >= bw || py >= bh) continue;
        bool on = false;
        if (g && cx < gw && cy >= top && cy < top + gh) on = g[((cy - top) * 7 / gh) * 5 + cx * 5 / gw] == '1';
        if (on)
          bm.m_mono[(size_t)py * bw + px] = ink;
        else if (m_bkMode == OPAQUE)
          bm.m_mono[(size_t)py * bw + px] = paper;
      }
  }
  return TRUE;
}

int GetDIBits(HDC, HBITMAP hbm, UINT start, UINT lines, LPVOID bits, BITMAPINFO* bmi, UINT) {
  CBitmap* bm = CBitmap::FromHandle(hbm);
  if (!bm || bm->m_mono.empty() || !bmi) return 0;
  const int w = bm->m_size.cx, h = bm->m_size.cy;
  BITMAPINFOHEADER& ih = bmi->bmiHeader;
  ih.biWidth = w;
  ih.biHeight = h;
  ih.biPlanes = 1;
  ih.biBitCount = 1;
  ih.biCompression = BI_RGB;
  const int stride = ((w + 31) / 32) * 4;
  ih.biSizeImage = (DWORD)(stride * h);
  if (!bits) return h;
  BYTE* out = (BYTE*)bits;
  int copied = 0;
  for (UINT r = start; r < start + lines && (int)r < h; ++r, ++copied) {
    BYTE* row = out + (size_t)(r - start) * stride;
    std::memset(row, 0, stride);
    const BYTE* src = &bm->m_mono[(size_t)(h - 1 - r) * w];  // bottom row first
    for (int x = 0; x < w; ++x)
      if (src[x]) row[x / 8] |= (BYTE)(0x80 >> (x % 8));
  }
  return copied;
}
int CBitmap::GetBitmap(BITMAP* p) {
  if (!m_hObject) return 0;
  *p = BITMAP{};
  p->bmWidth = m_size.cx;
  p->bmHeight = m_size.cy;
  p->bmPlanes = 1;
  p->bmBitsPixel = 24;
  p->bmWidthBytes = ((m_size.cx * 3) + 3) & ~3;
  return sizeof(BITMAP);
}
CBitmap* CBitmap::FromHandle(HBITMAP h) { return Wrap<CBitmap>(h); }

// ---- Device contexts ----
CDC::CDC() {}
CDC::~CDC() {}
CDC* CDC::FromHandle(HDC h) {
  if (!h) return NULL;
  static std::mutex mx;
  static std::map<HDC, std::unique_ptr<CDC>> temps;
  std::lock_guard<std::mutex> lock(mx);
  auto& p = temps[h];
  if (!p) {
    p = std::make_unique<CDC>();
    p->Attach(h);
  }
  return p.get();
}
BOOL CDC::CreateCompatibleDC(CDC*) { return Attach((HDC)NewGdi()); }
BOOL CDC::CreateDC(LPCSTR, LPCSTR, LPCSTR, const void*) { return Attach((HDC)NewGdi()); }
BOOL CDC::DeleteDC() {
  Detach();
  return TRUE;
}
CGdiObject* CDC::SelectStockObject(int) { return NULL; }
CPen* CDC::SelectObject(CPen* p) {
  CPen* o = m_pPen;
  m_pPen = p;
  return o;
}
CBrush* CDC::SelectObject(CBrush* p) {
  CBrush* o = m_pBrush;
  m_pBrush = p;
  return o;
}
CFont* CDC::SelectObject(CFont* p) {
  CFont* o = m_pFont;
  m_pFont = p;
  return o;
}
CBitmap* CDC::SelectObject(CBitmap* p) {
  CBitmap* o = m_pBitmap;
  m_pBitmap = p;
  return o;
}
HGDIOBJ CDC::SelectObject(HGDIOBJ h) { return h; }
int CDC::GetDeviceCaps(int index) const {
  switch (index) {
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    case HORZRES: return 1024;
    case VERTRES: return 768;
    case BITSPIXEL: return 24;
  }
  return 0;
}
CSize CDC::GetTextExtent(LPCSTR text, int n) const {
  if (n < 0) n = text ? (int)strlen(text) : 0;
  int h = 12;
  if (m_pFont && m_pFont->m_log.lfHeight) h = m_pFont->m_log.lfHeight < 0 ? -m_pFont->m_log.lfHeight : m_pFont->m_log.lfHeight;
  return CSize(n * (h == 12 ? 6 : h / 2), h);
}
int CDC::DrawText(LPCSTR text, int n, LPRECT rect, UINT format) {
  CSize s = GetTextExtent(text, n);
  if (format & DT_CALCRECT) {
    rect->right = rect->left + s.cx;
    rect->bottom = rect->top + s.cy;
  }
  return s.cy;
}
BOOL CDC::GetTextMetrics(LPTEXTMETRIC tm) const {
  *tm = TEXTMETRIC{};
  CSize s = GetTextExtent("x", 1);
  tm->tmHeight = s.cy;
  tm->tmAscent = s.cy * 4 / 5;
  tm->tmDescent = s.cy - tm->tmAscent;
  tm->tmAveCharWidth = s.cx;
  tm->tmMaxCharWidth = s.cx * 2;
  tm->tmWeight = FW_NORMAL;
  tm->tmCharSet = GB2312_CHARSET;
  return TRUE;
}
int CDC::GetClipBox(LPRECT r) const {
  if (m_pWnd)
    m_pWnd->GetClientRect(r);
  else
    ::SetRectEmpty(r);
  return 1;
}
CClientDC::CClientDC(CWnd* pWnd) {
  m_pWnd = pWnd;
  Attach(::GetDC(KdSafeHwnd(pWnd)));
  if (pWnd) m_pFont = pWnd->GetFont();
}
CClientDC::~CClientDC() { Detach(); }
CWindowDC::CWindowDC(CWnd* pWnd) {
  m_pWnd = pWnd;
  Attach(::GetWindowDC(KdSafeHwnd(pWnd)));
}
CWindowDC::~CWindowDC() { Detach(); }
CPaintDC::CPaintDC(CWnd* pWnd) {
  m_pWnd = pWnd;
  Attach(::BeginPaint(KdSafeHwnd(pWnd), &m_ps));
  if (pWnd) pWnd->GetClientRect(&m_ps.rcPaint);
}
CPaintDC::~CPaintDC() { Detach(); }

// ---- Image lists ----
CImageList* CImageList::FromHandle(HIMAGELIST h) {
  static std::map<HIMAGELIST, std::unique_ptr<CImageList>> temps;
  if (!h) return NULL;
  auto& p = temps[h];
  if (!p) {
    p = std::make_unique<CImageList>();
    p->m_hImageList = h;
  }
  return p.get();
}
BOOL CImageList::Create(int cx, int cy, UINT, int nInitial, int) {
  m_cx = cx;
  m_cy = cy;
  m_nCount = 0;
  (void)nInitial;
  m_hImageList = (HIMAGELIST)NewGdi();
  return TRUE;
}
BOOL CImageList::Create(UINT, int cx, int, COLORREF) {
  m_cx = m_cy = cx;
  m_nCount = 1;
  m_hImageList = (HIMAGELIST)NewGdi();
  return TRUE;
}
BOOL CImageList::Create(LPCSTR, int cx, int nGrow, COLORREF crMask) { return Create(0u, cx, nGrow, crMask); }
BOOL CImageList::DeleteImageList() {
  m_hImageList = NULL;
  m_nCount = 0;
  return TRUE;
}
