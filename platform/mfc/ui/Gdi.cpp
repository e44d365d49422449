// Inert drawing objects: handles exist, nothing is drawn.
#include "WndImpl.h"

#include "afxcmn.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {
// Shared source of made-up handle values for drawing objects, device contexts and image lists.
// Each request adds 0x10 and uses the sum, so the first handle is 0x50010, no handle is null, and
// objects of different kinds do not collide. Being atomic, it needs no lock.
std::atomic<uintptr_t> g_nextGdi{0x50000};
HGDIOBJ NewGdi() { return (HGDIOBJ)(g_nextGdi += 0x10); }
// Guards the object table, the wrapper maps in Wrap and the window table of the device contexts.
// It is not recursive, so code holding it must not call another function that takes it.
std::mutex g_gdiMx;
// Maps a handle to the object that made it through CGdiObject::Make. It holds plain pointers and
// owns nothing; DeleteObject takes an entry out.
std::map<HGDIOBJ, CGdiObject*>& GdiObjects() {
  static std::map<HGDIOBJ, CGdiObject*> m;
  return m;
}
// Turns a handle into an object. One registered by Make is returned itself; otherwise a wrapper is
// created once per handle and reused. The cast is unchecked, so T must be the kind of object the
// handle was made for.
template <class T>
T* Wrap(HGDIOBJ h) {
  if (!h) return NULL;
  std::lock_guard<std::mutex> lock(g_gdiMx);
  auto& m = GdiObjects();
  auto it = m.find(h);
  if (it != m.end()) return static_cast<T*>(it->second);
  // Each T has its own map. The wrappers stay in it until the program ends, so callers must not
  // delete the pointer they get.
  static std::map<HGDIOBJ, std::unique_ptr<T>> temps;
  auto& p = temps[h];
  if (!p) {
    p = std::make_unique<T>();
    // The handle is set directly rather than through Make, which would issue a new one and enter
    // the wrapper in the object table.
    p->m_hObject = h;
  }
  return p.get();
}
}  // namespace

// The handle is computed from the index, so the same index gives the same value each time: index 2
// gives 0x48020, below the range NewGdi starts from.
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
// Every call issues a new handle, even for the same window, and records the window for
// WindowFromDC until ReleaseDC erases the entry.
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
// Clears the whole paint structure, so a caller wanting a paint rectangle must fill it in
// afterwards, as CPaintDC does. The handle is not entered in the window table.
HDC BeginPaint(HWND, LPPAINTSTRUCT ps) {
  if (ps) *ps = PAINTSTRUCT{};
  return (HDC)NewGdi();
}
BOOL EndPaint(HWND, const PAINTSTRUCT*) { return TRUE; }

BOOL CGdiObject::Make() {
  // The old handle is dropped before the lock is taken because DeleteObject locks the same mutex.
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
  // The entry is erased only if it points to this object, so a wrapper that merely shares the
  // handle cannot unregister the object that made it.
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
  // Zeroing the structure also supplies the terminator for the face name: strncpy below copies at
  // most one byte less than the array and adds no zero to a longer name.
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
  // For example 90, meaning 9 points, gives 90 * 96 / 720 = 12 and is stored as -12. GetTextExtent
  // drops the sign again.
  lf.lfHeight = -(nPointSize * 96 / 720);   // tenths of a point at 96 dots per inch
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  if (lpszFaceName) strncpy(lf.lfFaceName, lpszFaceName, sizeof lf.lfFaceName - 1);
  return CreateFontIndirect(&lf);
}
BOOL CFont::CreatePointFontIndirect(const LOGFONT* lf, CDC*) {
  // Works on a copy because the height passed in is in tenths of a point and the caller's
  // structure must keep it.
  LOGFONT l = *lf;
  l.lfHeight = -(lf->lfHeight * 96 / 720);
  return CreateFontIndirect(&l);
}
BOOL CBitmap::LoadBitmap(UINT) {
  // Every resource loads as a 16 by 16 picture, whatever its id; GetBitmap reports this size.
  m_size = CSize(16, 16);
  return Make();
}
// The suffix in 0u selects the UINT overload; a plain 0 would fit the string pointer equally well
// and not compile.
BOOL CBitmap::LoadBitmap(LPCSTR) { return LoadBitmap(0u); }
int CBitmap::GetBitmap(BITMAP* p) {
  if (!m_hObject) return 0;
  *p = BITMAP{};
  p->bmWidth = m_size.cx;
  p->bmHeight = m_size.cy;
  p->bmPlanes = 1;
  p->bmBitsPixel = 24;
  // Three bytes per pixel, rounded up to a multiple of four: a width of 16 gives 48, a width of 5
  // gives 15 and then 16.
  p->bmWidthBytes = ((m_size.cx * 3) + 3) & ~3;
  return sizeof(BITMAP);
}
CBitmap* CBitmap::FromHandle(HBITMAP h) { return Wrap<CBitmap>(h); }

// ---- Device contexts ----
CDC::CDC() {}
CDC::~CDC() {}
// Keeps one wrapper per handle under its own mutex. It searches only these wrappers, so it does
// not return a CDC that the caller attached to the same handle.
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
// This and the next three overloads store the pointer without taking ownership and return the
// previous one, so the caller can select it back. The object must outlive its selection.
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
// Records nothing, so a font passed as a bare handle does not change what GetTextExtent measures.
HGDIOBJ CDC::SelectObject(HGDIOBJ h) { return h; }
int CDC::GetDeviceCaps(int index) const {
  switch (index) {
    // The same 96 dots per inch that the point size conversions in CFont use; the two must change
    // together.
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    case HORZRES: return 1024;
    case VERTRES: return 768;
    case BITSPIXEL: return 24;
  }
  return 0;
}
// Measures without real glyphs: each byte is half the font height wide. Five bytes at height -20
// give 50 by 20. Without a font, or with height 0, the height is 12 and the width 6. A two-byte
// character therefore comes out square.
CSize CDC::GetTextExtent(LPCSTR text, int n) const {
  if (n < 0) n = text ? (int)strlen(text) : 0;
  int h = 12;
  if (m_pFont && m_pFont->m_log.lfHeight) h = m_pFont->m_log.lfHeight < 0 ? -m_pFont->m_log.lfHeight : m_pFont->m_log.lfHeight;
  return CSize(n * (h == 12 ? 6 : h / 2), h);
}
int CDC::DrawText(LPCSTR text, int n, LPRECT rect, UINT format) {
  CSize s = GetTextExtent(text, n);
  // Only DT_CALCRECT changes the rectangle, keeping its left and top. The text is measured as a
  // single line, so line breaks and the given width have no effect.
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
  // Taken as the remainder so that ascent and descent add up to the height despite rounding:
  // height 12 gives 9 and 3.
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
  Attach(::GetDC(pWnd->GetSafeHwnd()));
  // Takes over the window's font so that text measured through this context matches the window.
  if (pWnd) m_pFont = pWnd->GetFont();
}
CClientDC::~CClientDC() { Detach(); }
CWindowDC::CWindowDC(CWnd* pWnd) {
  m_pWnd = pWnd;
  Attach(::GetWindowDC(pWnd->GetSafeHwnd()));
}
CWindowDC::~CWindowDC() { Detach(); }
CPaintDC::CPaintDC(CWnd* pWnd) {
  m_pWnd = pWnd;
  Attach(::BeginPaint(pWnd->GetSafeHwnd(), &m_ps));
  // Must follow BeginPaint, which blanks m_ps. The whole client area is reported as needing paint.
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
  // A new list starts empty; the initial size passed in does not count as images.
  m_nCount = 0;
  (void)nInitial;
  m_hImageList = (HIMAGELIST)NewGdi();
  return TRUE;
}
BOOL CImageList::Create(UINT, int cx, int, COLORREF) {
  // A list made from a resource is taken to hold one square image, with cx used for both sides.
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
