// Application framework, window half: command targets and message maps, CWnd,
// CDialog with its template tables, the standard controls, menus, data exchange
// and validation, message boxes, threads, and the inert drawing objects.
//
// Windows are headless. A window is a record in memory keyed by its HWND; a CWnd
// object is attached to it (as with the real framework, several C++ wrappers may
// reach the same window). Controls keep their state in the window record, so a
// CComboBox* obtained from GetDlgItem and a subclassed member control see the
// same items.
//
// Decisions (the platform is silent on them here):
//  - Geometry: one dialog unit is one pixel (MapDialogRect is the identity). A
//    window has no frame: its window rectangle equals its client area placed on
//    the screen. Top-level windows open where their template puts them.
//  - Text metrics (CDC::GetTextExtent): 6 pixels per byte (GBK characters are
//    two bytes, 12 pixels) and 12 pixels high, or half the font height per byte
//    and the font height when a font with a height is selected.
//  - SendMessage calls the window procedure at once on the window's own thread;
//    from another thread it waits until the user-interface thread pumps it
//    (headless::Pump), as a cross-thread send does. PostMessage and timers go
//    through headless::Post. Timers fire only when the script asks (@timer) or a
//    test calls AfxFireTimers: nothing here runs on wall-clock time.
//  - Programmatic changes notify as the real controls do: an edit's SetWindowText
//    sends EN_CHANGE; SetCurSel/SetCheck/SetPos send nothing; CListCtrl item state
//    changes send LVN_ITEMCHANGED.
//  - Modal loops (DoModal, TrackPopupMenu-free): a modal dialog runs the hook set
//    with AfxSetModalLoopHook (the script runner gives it the following script
//    lines) until the dialog ends; with no hook, or when the hook has no more
//    input, the dialog is cancelled (IDCANCEL) as Escape would do.
//  - Message boxes print "[caption] text" then the buttons with the chosen one
//    (see AfxMessageBox); the answer comes from headless::Answer::MessageBox.
//  - Data exchange prompts are the framework's texts as its Chinese build
//    words them: "请输入一个整数。", "请输入一个数字。", "请输入一个在 %1 和 %2
//    之间的整数。", "请输入一个在 %1 和 %2 之间的数字。", "请输入不超过 %1 个字符。",
//    "请选择一个按钮。", "请输入一个在 0 和 255 之间的整数。", "请输入一个正整数。",
//    "请输入一个有效的日期和/或时间。"; exception texts (file, archive, memory)
//    are Chinese too.
#pragma once

#include "afx.h"
#include "afxres.h"
#include "afxcoll.h"

#include <functional>
#include <type_traits>
#include <vector>

// A member call through a null pointer is undefined: where an object pointer
// may be null, take its handle with the free helpers below (KdSafeHwnd(pWnd),
// KdSafeHandle(pFont), KdSafeHmenu(pMenu)); a null object gives a null handle.

class CWnd;
class CDialog;
class CMenu;
class CDC;
class CCmdUI;
class CWinThread;
class CScrollBar;
class CFont;
class CBitmap;
class CBrush;
class CImageList;

// ============================ Geometry ============================
class CSize : public tagSIZE {
 public:
  CSize() { cx = cy = 0; }
  CSize(int x, int y) { cx = x; cy = y; }
  CSize(SIZE s) { cx = s.cx; cy = s.cy; }
  CSize(POINT p) { cx = p.x; cy = p.y; }
  BOOL operator==(SIZE s) const { return cx == s.cx && cy == s.cy; }
  BOOL operator!=(SIZE s) const { return !(*this == s); }
  void operator+=(SIZE s) { cx += s.cx; cy += s.cy; }
  void operator-=(SIZE s) { cx -= s.cx; cy -= s.cy; }
  CSize operator+(SIZE s) const { return CSize(cx + s.cx, cy + s.cy); }
  CSize operator-(SIZE s) const { return CSize(cx - s.cx, cy - s.cy); }
  CSize operator-() const { return CSize(-cx, -cy); }
};

// Adds no data to POINT. CRect::TopLeft and BottomRight depend on that when they view two
// neighbouring fields of a RECT as a CPoint.
class CPoint : public tagPOINT {
 public:
  CPoint() { x = y = 0; }
  CPoint(int ix, int iy) { x = ix; y = iy; }
  CPoint(POINT p) { x = p.x; y = p.y; }
  CPoint(SIZE s) { x = s.cx; y = s.cy; }
  // The casts to short keep the sign of each half: lParam 0x0014FFF6 gives x = -10 and y = 20.
  // Without them a point left of or above the origin would read as a large positive number. Being
  // explicit, it cannot turn a plain integer into a point by accident.
  explicit CPoint(LPARAM l) { x = (short)LOWORD(l); y = (short)HIWORD(l); }
  void Offset(int dx, int dy) { x += dx; y += dy; }
  void Offset(POINT p) { x += p.x; y += p.y; }
  void Offset(SIZE s) { x += s.cx; y += s.cy; }
  void SetPoint(int ix, int iy) { x = ix; y = iy; }
  BOOL operator==(POINT p) const { return x == p.x && y == p.y; }
  BOOL operator!=(POINT p) const { return !(*this == p); }
  void operator+=(SIZE s) { x += s.cx; y += s.cy; }
  void operator-=(SIZE s) { x -= s.cx; y -= s.cy; }
  void operator+=(POINT p) { x += p.x; y += p.y; }
  void operator-=(POINT p) { x -= p.x; y -= p.y; }
  CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
  CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
  CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
  // Point minus point is a distance, hence a CSize; subtracting a SIZE from a point gives a point
  // again.
  CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
  CPoint operator-() const { return CPoint(-x, -y); }
};

// The rectangle holds its left and top edges but not right and bottom, which makes the width
// exactly right - left. Nothing keeps the corners in order: a reversed rectangle is allowed, has a
// negative width or height, counts as empty and contains no point until NormalizeRect swaps its
// sides.
class CRect : public tagRECT {
 public:
  CRect() { left = top = right = bottom = 0; }
  CRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
  CRect(const RECT& r) { left = r.left; top = r.top; right = r.right; bottom = r.bottom; }
  CRect(LPCRECT r) { *this = *r; }
  // The second argument is a size here and a corner in the next constructor: from (10, 20), SIZE
  // (30, 40) ends at (40, 60), while POINT (30, 40) ends at (30, 40).
  CRect(POINT p, SIZE s) { left = p.x; top = p.y; right = p.x + s.cx; bottom = p.y + s.cy; }
  CRect(POINT a, POINT b) { left = a.x; top = a.y; right = b.x; bottom = b.y; }
  CRect& operator=(const RECT& r) { left = r.left; top = r.top; right = r.right; bottom = r.bottom; return *this; }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  // Looks at left and top in place as x and y, so writing through the reference moves that corner
  // and leaves the other, which changes the size. It relies on the two fields lying side by side
  // in the order of a POINT.
  CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
  CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
  const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
  const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
  // Integer division drops the fraction: sides 0 and 5 give 2.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
  // Empty means no area, wherever the rectangle lies, and reversed sides count too; IsRectNull
  // asks for four zeros. (5, 5, 5, 9) is empty but not null.
  BOOL IsRectEmpty() const { return left >= right || top >= bottom; }
  BOOL IsRectNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
  // With (0, 0, 10, 10) the point (9, 9) is inside and (10, 10) is not, so two rectangles that
  // only share an edge never both claim a point.
  BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
  void SetRectEmpty() { left = top = right = bottom = 0; }
  void CopyRect(LPCRECT r) { *this = *r; }
  BOOL EqualRect(LPCRECT r) const { return left == r->left && top == r->top && right == r->right && bottom == r->bottom; }
  // Moves both opposite sides, so the width grows by twice dx: (10, 10, 20, 20) with 2 and 3
  // becomes (8, 7, 22, 23).
  void InflateRect(int dx, int dy) { left -= dx; top -= dy; right += dx; bottom += dy; }
  void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
  void InflateRect(int l, int t, int r, int b) { left -= l; top -= t; right += r; bottom += b; }
  void InflateRect(LPCRECT r) { InflateRect(r->left, r->top, r->right, r->bottom); }
  // Shrinks by growing with negated amounts and does not stop at zero: (0, 0, 10, 10) less 6 on
  // each side becomes (6, 6, 4, 4), which is reversed and so empty.
  void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  void DeflateRect(SIZE s) { InflateRect(-s.cx, -s.cy); }
  void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
  void DeflateRect(LPCRECT r) { DeflateRect(r->left, r->top, r->right, r->bottom); }
  void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
  void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
  void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
  // right is set first because Width still needs the old left. Sides 10 and 30 moved to 5 become 5
  // and 25; with left set first the width would read 25 and right would stay at 30. MoveToY keeps
  // the same order.
  void MoveToX(int x) { right = Width() + x; left = x; }
  void MoveToY(int y) { bottom = Height() + y; top = y; }
  void MoveToXY(int x, int y) { MoveToX(x); MoveToY(y); }
  // Swaps each pair on its own: (30, 5, 10, 15) becomes (10, 5, 30, 15). Call it after building a
  // rectangle from two arbitrary corners, since PtInRect fails on reversed sides.
  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }
  BOOL IntersectRect(LPCRECT a, LPCRECT b);
  BOOL UnionRect(LPCRECT a, LPCRECT b);
  BOOL operator==(const RECT& r) const { return EqualRect(&r); }
  BOOL operator!=(const RECT& r) const { return !EqualRect(&r); }
  void operator+=(POINT p) { OffsetRect(p); }
  void operator-=(POINT p) { OffsetRect(-p.x, -p.y); }
  CRect operator+(POINT p) const { CRect r(*this); r.OffsetRect(p); return r; }
  CRect operator-(POINT p) const { CRect r(*this); r.OffsetRect(-p.x, -p.y); return r; }
};

// ============================ Drawing objects (inert) ============================
// They exist so that painting code compiles and runs; nothing is drawn.
typedef struct tagLOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  // Room for 31 bytes of the face name and the closing zero; a name in GBK takes two bytes a
  // character.
  CHAR lfFaceName[32];
} LOGFONT, *LPLOGFONT, *PLOGFONT;
typedef struct tagLOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
} LOGPEN, *LPLOGPEN;
typedef struct tagLOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
} LOGBRUSH, *LPLOGBRUSH;
typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *LPBITMAP;
typedef struct tagTEXTMETRICA {
  LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading, tmAveCharWidth,
      tmMaxCharWidth, tmWeight, tmOverhang, tmDigitizedAspectX, tmDigitizedAspectY;
  BYTE tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar, tmItalic, tmUnderlined, tmStruckOut,
      tmPitchAndFamily, tmCharSet;
} TEXTMETRIC, *LPTEXTMETRIC;

// The constants from here on keep the numbers of the Windows headers, so a value kept in a LOGFONT
// or written as a literal means the same.
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define GB2312_CHARSET 134
#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
// The family sits in the high four bits and the pitch in the low ones, so both fit one
// lfPitchAndFamily: FIXED_PITCH | FF_MODERN is 0x31.
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define TRUETYPE_FONTTYPE 0x004
#define RASTER_FONTTYPE 0x001
#define DEVICE_FONTTYPE 0x002
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_NULL 5
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define TRANSPARENT 1
#define OPAQUE 2
#define R2_COPYPEN 13
#define R2_NOT 6
#define R2_XORPEN 7
#define SRCCOPY 0x00CC0020
// Stock brushes, pens and fonts share one numbering, because GetStockObject takes only the number:
// WHITE_BRUSH is 0 and WHITE_PEN is 6.
#define NULL_BRUSH 5
#define NULL_PEN 8
#define WHITE_BRUSH 0
#define BLACK_BRUSH 4
#define WHITE_PEN 6
#define BLACK_PEN 7
#define DEFAULT_GUI_FONT 17
#define SYSTEM_FONT 13
#define ANSI_VAR_FONT 12
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define TA_LEFT 0
#define TA_RIGHT 2
// Contains the bit of TA_RIGHT (6 = 4 + 2), as TA_BASELINE contains that of TA_BOTTOM (24 = 16 +
// 8), so test an alignment by comparing the masked value and not by a single bit.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define LR_DEFAULTCOLOR 0x0000
#define LR_LOADFROMFILE 0x0010
#define LR_DEFAULTSIZE 0x0040
#define LR_SHARED 0x8000
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define DI_NORMAL 0x0003

HGDIOBJ GetStockObject(int i);
BOOL DeleteObject(HGDIOBJ obj);
HFONT CreateFontIndirect(const LOGFONT* lf);
HANDLE LoadImage(HINSTANCE inst, LPCSTR name, UINT type, int cx, int cy, UINT load);
int GetObject(HANDLE h, int c, LPVOID pv);

// Owns the handle it holds: the destructor deletes it, and Detach is the way to let the handle
// outlive the object. CPen, CBrush and CFont store a description of themselves first and then call
// Make for a handle, so a null m_hObject tells that nothing has been created yet.
class CGdiObject : public CObject {
 public:
  HGDIOBJ m_hObject = NULL;
  CGdiObject() {}
  virtual ~CGdiObject() { DeleteObject(); }
  operator HGDIOBJ() const { return m_hObject; }
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  // Takes over h without deleting a handle already held, so Detach or DeleteObject comes first on
  // an object in use.
  BOOL Attach(HGDIOBJ h) { m_hObject = h; return h != NULL; }
  // Clears m_hObject so that the destructor has no handle to delete; the caller owns the result.
  HGDIOBJ Detach() { HGDIOBJ h = m_hObject; m_hObject = NULL; return h; }
  BOOL DeleteObject();
  BOOL CreateStockObject(int i) { return Attach(GetStockObject(i)); }
  int GetObject(int n, LPVOID p) const;
 protected:
  BOOL Make();   // gives the object a fresh inert handle
};
inline HGDIOBJ KdSafeHandle(const CGdiObject* p) { return p ? p->m_hObject : NULL; }

class CPen : public CGdiObject {
 public:
  CPen() {}
  CPen(int style, int width, COLORREF c) { CreatePen(style, width, c); }
  BOOL CreatePen(int style, int width, COLORREF c) { m_log.lopnStyle = style; m_log.lopnWidth.x = width; m_log.lopnColor = c; return Make(); }
  BOOL CreatePenIndirect(LPLOGPEN p) { m_log = *p; return Make(); }
  operator HPEN() const { return (HPEN)m_hObject; }
  static CPen* FromHandle(HPEN h);
  LOGPEN m_log{};
};

class CBrush : public CGdiObject {
 public:
  CBrush() {}
  explicit CBrush(COLORREF c) { CreateSolidBrush(c); }
  BOOL CreateSolidBrush(COLORREF c) { m_color = c; return Make(); }
  // The hatch pattern is ignored: nothing is drawn, and only the colour can be asked for later
  // through m_color.
  BOOL CreateHatchBrush(int, COLORREF c) { m_color = c; return Make(); }
  BOOL CreateSysColorBrush(int i);
  operator HBRUSH() const { return (HBRUSH)m_hObject; }
  static CBrush* FromHandle(HBRUSH h);
  COLORREF m_color = 0;
};

class CFont : public CGdiObject {
 public:
  CFont() {}
  // Copies the whole description, so lf may point to a local variable. The height kept here is
  // what the text metrics rule at the top works from.
  BOOL CreateFontIndirect(const LOGFONT* lf) { m_log = *lf; return Make(); }
  BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                  BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                  BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename);
  BOOL CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC* pDC = NULL);
  BOOL CreatePointFontIndirect(const LOGFONT* lf, CDC* pDC = NULL);
  // Fills *lf even when no font was created; the result tells the two cases apart. A font never
  // given a description yields zeros, because m_log is value-initialised.
  int GetLogFont(LOGFONT* lf) { *lf = m_log; return m_hObject != NULL; }
  operator HFONT() const { return (HFONT)m_hObject; }
  static CFont* FromHandle(HFONT h);
  LOGFONT m_log{};
};

class CBitmap : public CGdiObject {
 public:
  CBitmap() {}
  BOOL LoadBitmap(UINT nIDResource);
  BOOL LoadBitmap(LPCSTR lpszResourceName);
  BOOL LoadOEMBitmap(UINT) { return Make(); }
  // A bitmap of 1 bit a pixel keeps its pixels (TextOut draws into it, GetDIBits reads it).
  BOOL CreateBitmap(int w, int h, UINT planes, UINT bitsPerPixel, const void* bits);
  // Records the size alone and gives no pixel buffer; m_mono is for the monochrome bitmaps of
  // CreateBitmap.
  BOOL CreateCompatibleBitmap(CDC*, int w, int h) { m_size = CSize(w, h); return Make(); }
  int GetBitmap(BITMAP* pBitMap);
  CSize GetBitmapDimension() const { return m_size; }
  operator HBITMAP() const { return (HBITMAP)m_hObject; }
  static CBitmap* FromHandle(HBITMAP h);
  CSize m_size;
  std::vector<BYTE> m_mono;  // one byte a pixel, top row first; empty unless monochrome
};

class CRgn : public CGdiObject {
 public:
  BOOL CreateRectRgn(int l, int t, int r, int b) { m_rect.SetRect(l, t, r, b); return Make(); }
  BOOL CreateRectRgnIndirect(LPCRECT r) { m_rect = *r; return Make(); }
  // Kept as the enclosing rectangle, so PtInRegion also accepts the corners outside the curve.
  BOOL CreateEllipticRgn(int l, int t, int r, int b) { return CreateRectRgn(l, t, r, b); }
  BOOL CreatePolygonRgn(const POINT*, int, int) { return Make(); }
  BOOL PtInRegion(POINT p) const { return m_rect.PtInRect(p); }
  operator HRGN() const { return (HRGN)m_hObject; }
  CRect m_rect;
};

class CPalette : public CGdiObject {};

// A device context that draws nothing. Text extents follow the rule of the
// header comment; selections are remembered so that GetCurrentFont works.
class CDC : public CObject {
 public:
  HDC m_hDC = NULL;
  HDC m_hAttribDC = NULL;
  CDC();
  virtual ~CDC();
  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const { return m_hDC; }
  static CDC* FromHandle(HDC h);
  // Drawing handle and attribute handle are set together here and cleared together by Detach, so
  // they agree between those calls.
  BOOL Attach(HDC h) { m_hDC = m_hAttribDC = h; return h != NULL; }
  HDC Detach() { HDC h = m_hDC; m_hDC = m_hAttribDC = NULL; return h; }
  BOOL CreateCompatibleDC(CDC*);
  BOOL CreateDC(LPCSTR, LPCSTR, LPCSTR, const void*);
  BOOL DeleteDC();
  CWnd* GetWindow() const { return m_pWnd; }

  CGdiObject* SelectStockObject(int i);
  CPen* SelectObject(CPen* p);
  CBrush* SelectObject(CBrush* p);
  CFont* SelectObject(CFont* p);
  CBitmap* SelectObject(CBitmap* p);
  int SelectObject(CRgn*) { return 1; }
  HGDIOBJ SelectObject(HGDIOBJ h);
  CFont* GetCurrentFont() const { return m_pFont; }
  // Nothing is stacked: a colour, font or position changed after SaveDC stays changed after
  // RestoreDC. Painting code gets the old values back through the results of the Set calls.
  int SaveDC() { return 1; }
  BOOL RestoreDC(int) { return TRUE; }

  // Like the setters after it, returns the value it replaces, so a caller can put it back when
  // done: old = SetTextColor(c), then SetTextColor(old).
  COLORREF SetTextColor(COLORREF c) { COLORREF o = m_text; m_text = c; return o; }
  COLORREF GetTextColor() const { return m_text; }
  COLORREF SetBkColor(COLORREF c) { COLORREF o = m_bk; m_bk = c; return o; }
  COLORREF GetBkColor() const { return m_bk; }
  int SetBkMode(int m) { int o = m_bkMode; m_bkMode = m; return o; }
  int GetBkMode() const { return m_bkMode; }
  int SetROP2(int m) { int o = m_rop; m_rop = m; return o; }
  UINT SetTextAlign(UINT a) { UINT o = m_align; m_align = a; return o; }
  int SetMapMode(int m) { int o = m_map; m_map = m; return o; }
  // No origin is kept. The answer (0, 0) fits the identity mapping that DPtoLP and LPtoDP apply
  // below, so putting the old origin back changes nothing.
  CPoint SetViewportOrg(int, int) { return CPoint(); }
  CPoint SetWindowOrg(int, int) { return CPoint(); }
  int GetDeviceCaps(int index) const;

  // The current position is the one effect of MoveTo and LineTo. MoveTo(3, 4) followed by
  // LineTo(7, 4) leaves it at (7, 4), and the next MoveTo returns that point.
  CPoint MoveTo(int x, int y) { CPoint o = m_pos; m_pos = CPoint(x, y); return o; }
  CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  BOOL LineTo(int x, int y) { m_pos = CPoint(x, y); return TRUE; }
  BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
  // The shape calls from here on report success without touching the context, so painting code
  // that checks its results runs to the end.
  BOOL Rectangle(int, int, int, int) { return TRUE; }
  BOOL Rectangle(LPCRECT) { return TRUE; }
  BOOL RoundRect(LPCRECT, POINT) { return TRUE; }
  BOOL Ellipse(int, int, int, int) { return TRUE; }
  BOOL Ellipse(LPCRECT) { return TRUE; }
  BOOL Polygon(const POINT*, int) { return TRUE; }
  BOOL Polyline(const POINT*, int) { return TRUE; }
  BOOL Arc(int, int, int, int, int, int, int, int) { return TRUE; }
  void FillRect(LPCRECT, CBrush*) {}
  void FillSolidRect(LPCRECT, COLORREF) {}
  void FillSolidRect(int, int, int, int, COLORREF) {}
  void FrameRect(LPCRECT, CBrush*) {}
  void InvertRect(LPCRECT) {}
  void Draw3dRect(LPCRECT, COLORREF, COLORREF) {}
  void Draw3dRect(int, int, int, int, COLORREF, COLORREF) {}
  BOOL DrawEdge(LPRECT, UINT, UINT) { return TRUE; }
  void DrawFocusRect(LPCRECT) {}
  BOOL DrawIcon(int, int, HICON) { return TRUE; }
  BOOL DrawIcon(POINT, HICON) { return TRUE; }
  BOOL DrawState(CPoint, CSize, HICON, UINT, HBRUSH = NULL) { return TRUE; }
  BOOL DrawState(CPoint, CSize, HICON, UINT, CBrush*) { return TRUE; }
  BOOL DrawState(CPoint, CSize, LPCSTR, UINT, BOOL = TRUE, int = 0, HBRUSH = NULL) { return TRUE; }
  BOOL DrawState(CPoint, CSize, LPCSTR, UINT, BOOL, int, CBrush*) { return TRUE; }
  BOOL SetPixel(int, int, COLORREF) { return TRUE; }
  // Answers 0, the value of black, whatever SetPixel was given before, so code cannot read back
  // what it painted.
  COLORREF GetPixel(int, int) const { return 0; }
  BOOL BitBlt(int, int, int, int, CDC*, int, int, DWORD) { return TRUE; }
  BOOL StretchBlt(int, int, int, int, CDC*, int, int, int, int, DWORD) { return TRUE; }
  // Into a selected monochrome bitmap: the built-in font (digits, colon, blank),
  // cells as wide and high as GetTextExtent gives; elsewhere nothing is drawn.
  BOOL TextOut(int x, int y, LPCSTR text, int n);
  BOOL TextOut(int x, int y, const CString& text) { return TextOut(x, y, text, text.GetLength()); }
  BOOL ExtTextOut(int, int, UINT, LPCRECT, LPCSTR, UINT, LPINT) { return TRUE; }
  int DrawText(LPCSTR text, int n, LPRECT rect, UINT format);
  int DrawText(const CString& text, LPRECT rect, UINT format) { return DrawText(text, text.GetLength(), rect, format); }
  // n counts bytes. By the rule at the top, three bytes (a Chinese character and a letter) measure
  // 18 by 12; with a selected font of height 20 they measure 30 by 20.
  CSize GetTextExtent(LPCSTR text, int n) const;
  CSize GetTextExtent(const CString& text) const { return GetTextExtent(text, text.GetLength()); }
  CSize GetOutputTextExtent(const CString& text) const { return GetTextExtent(text); }
  BOOL GetTextMetrics(LPTEXTMETRIC tm) const;
  int GetClipBox(LPRECT r) const;
  int IntersectClipRect(int, int, int, int) { return 1; }
  int ExcludeClipRect(int, int, int, int) { return 1; }
  int SelectClipRgn(CRgn*) { return 1; }
  // Device and logical units are the same here, so points and rectangles come back as they went
  // in.
  void DPtoLP(LPPOINT, int = 1) const {}
  void LPtoDP(LPPOINT, int = 1) const {}
  void DPtoLP(LPRECT) const {}
  void LPtoDP(LPRECT) const {}

 protected:
  CWnd* m_pWnd = NULL;
  CFont* m_pFont = NULL;
  CPen* m_pPen = NULL;
  CBrush* m_pBrush = NULL;
  CBitmap* m_pBitmap = NULL;
  CPoint m_pos;
  COLORREF m_text = 0, m_bk = RGB(255, 255, 255);
  int m_bkMode = OPAQUE, m_rop = R2_COPYPEN, m_map = 1;
  UINT m_align = 0;
  friend class CWnd;
};

class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* pWnd);
  ~CClientDC() override;
};
class CWindowDC : public CDC {
 public:
  explicit CWindowDC(CWnd* pWnd);
  ~CWindowDC() override;
};
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps{};
};

// ============================ Command targets and message maps ============================
#define WM_REFLECT_BASE 0xBC00
// The value of BN_CLICKED as well, so a button and a menu item with the same id reach the same
// ON_COMMAND row.
#define CN_COMMAND 0
// The macros below cut it to a WORD, 0xFFFF, which is the form an update row holds in nCode.
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))
#define CN_EVENT 0xFFFB
#define WM_IDLEUPDATECMDUI 0x0363
#define WM_KICKIDLE 0x036A
#define WM_SETMESSAGESTRING 0x0362

class CCmdTarget;
// Carries the notification and the place for its answer through one pointer-sized argument; the
// notify thunks take the two apart again. It points to the sender's data and owns neither.
struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
  void* pmf;
};

// A handler thunk: unpacks the arguments for the member function it was made for.
// For command-style entries wParam carries the control id and lParam the extra
// record (CCmdUI*, AFX_NOTIFY*); *pHandled is cleared by the _EX handlers that
// answer FALSE.
typedef LRESULT (*AFX_PMSG)(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam, BOOL* pHandled);

// One row of a message map. For a range nID and nLastID differ; for a single control they are
// equal; for a window message or a reflected row both are 0. The table has no count, so a walk
// must stop at the row of zeros that END_MESSAGE_MAP adds.
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;   // window message (WM_COMMAND, WM_NOTIFY, reflected, or any WM_)
  UINT nCode;      // control or notification code (low word)
  UINT nID;        // control id (0 for window messages)
  UINT nLastID;    // last id of a range
  UINT_PTR nSig;   // 0, or the address of the message number of ON_REGISTERED_MESSAGE
  AFX_PMSG pfn;    // NULL ends the table
};

// Links a class's rows to its base class. The link is a function and not a pointer to the base's
// table, so the tables, which are static variables inside functions, are ready when first asked
// for, whatever the order in which source files are initialised.
struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define afx_msg
// GetThisMessageMap is static so that a derived class can reach its base's table by name, without
// an object. GetMessageMap is virtual so that a lookup begins at the object's real class. The
// macro switches to protected: members written after it in a class are protected until another
// label.
#define DECLARE_MESSAGE_MAP()                         \
 protected:                                           \
  static const AFX_MSGMAP* GetThisMessageMap();       \
  virtual const AFX_MSGMAP* GetMessageMap() const override;

// Opens a function body and an array that END_MESSAGE_MAP must close. The two typedefs give the
// other macros fixed names: KD_THUNK takes handlers from ThisClass, and the end macro takes the
// base table from TheBaseClass. The sizeof line uses ThisClass even in a map without rows, which
// avoids an unused-typedef warning.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                  \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                             \
    typedef theClass ThisClass;                                                 \
    typedef baseClass TheBaseClass;                                             \
    (void)sizeof(ThisClass*);                                                   \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// Adds the row of zeros whose null pfn ends the table. The map is a static variable, so the
// returned pointer stays valid for the whole run.
#define END_MESSAGE_MAP()                                                       \
    {0, 0, 0, 0, 0, (AFX_PMSG)0}};                                              \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                         \
  }

// Handlers are named as the framework of the time wrote them, without '&' and
// class: ON_BN_CLICKED(IDC_CITY, OnCity); the macros add &ThisClass::.
// Thunks, one per handler signature. The static_asserts make a handler of the
// wrong signature a compile error, as the framework's casts do.
template <class T>
struct AfxThunk {
  // F is a template argument, so each handler gets a plain function of its own and the table
  // stores just that address. The static_cast assumes that p is a T, which holds as long as a map
  // is searched only for objects of its class or of a class derived from it.
  template <auto F>
  static LRESULT v(CCmdTarget* p, WPARAM, LPARAM, BOOL*) {
    static_assert(std::is_void<decltype((std::declval<T*>()->*F)())>::value, "handler must be void f()");
    (static_cast<T*>(p)->*F)();
    return 0;
  }
  // For handlers that may decline: FALSE goes into *pHandled and marks the message as still open.
  // The thunks for void handlers leave *pHandled as the caller set it.
  template <auto F>
  static LRESULT b(CCmdTarget* p, WPARAM, LPARAM, BOOL* pHandled) {
    BOOL r = (static_cast<T*>(p)->*F)();
    if (pHandled) *pHandled = r;
    return r;
  }
  // Hands on the id from wParam, so one handler can serve a range of controls and tell which one
  // acted.
  template <auto F>
  static LRESULT vId(CCmdTarget* p, WPARAM w, LPARAM, BOOL*) {
    static_assert(std::is_void<decltype((std::declval<T*>()->*F)(0u))>::value, "handler must be void f(UINT)");
    (static_cast<T*>(p)->*F)((UINT)w);
    return 0;
  }
  template <auto F>
  static LRESULT bId(CCmdTarget* p, WPARAM w, LPARAM, BOOL* pHandled) {
    BOOL r = (static_cast<T*>(p)->*F)((UINT)w);
    if (pHandled) *pHandled = r;
    return r;
  }
  // The handler answers by calling members of the CCmdUI that lParam points to; neither a result
  // nor *pHandled is used.
  template <auto F>
  static LRESULT ui(CCmdTarget* p, WPARAM, LPARAM l, BOOL*) {
    (static_cast<T*>(p)->*F)((CCmdUI*)l);
    return 0;
  }
  // The handler writes its answer to *pResult, the sender's variable, so the 0 returned here is
  // not the notification's answer.
  template <auto F>
  static LRESULT notify(CCmdTarget* p, WPARAM, LPARAM l, BOOL*) {
    AFX_NOTIFY* n = (AFX_NOTIFY*)l;
    static_assert(std::is_void<decltype((std::declval<T*>()->*F)((NMHDR*)0, (LRESULT*)0))>::value,
                  "handler must be void f(NMHDR*, LRESULT*)");
    (static_cast<T*>(p)->*F)(n->pNMHDR, n->pResult);
    return 0;
  }
  template <auto F>
  static LRESULT notifyEx(CCmdTarget* p, WPARAM, LPARAM l, BOOL* pHandled) {
    AFX_NOTIFY* n = (AFX_NOTIFY*)l;
    BOOL r = (static_cast<T*>(p)->*F)(n->pNMHDR, n->pResult);
    if (pHandled) *pHandled = r;
    return r;
  }
  template <auto F>
  static LRESULT notifyId(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*) {
    AFX_NOTIFY* n = (AFX_NOTIFY*)l;
    (static_cast<T*>(p)->*F)((UINT)w, n->pNMHDR, n->pResult);
    return 0;
  }
  // Two answers leave here: *pResult for the sender of the notification and *pHandled for whether
  // the routing is finished.
  template <auto F>
  static LRESULT notifyIdEx(CCmdTarget* p, WPARAM w, LPARAM l, BOOL* pHandled) {
    AFX_NOTIFY* n = (AFX_NOTIFY*)l;
    BOOL r = (static_cast<T*>(p)->*F)((UINT)w, n->pNMHDR, n->pResult);
    if (pHandled) *pHandled = r;
    return r;
  }
  // The handler's result is the message's result, so a sender waiting in SendMessage receives it.
  template <auto F>
  static LRESULT msg(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*) {
    static_assert(std::is_convertible<decltype((std::declval<T*>()->*F)(WPARAM(), LPARAM())), LRESULT>::value,
                  "handler must be LRESULT f(WPARAM, LPARAM)");
    return (LRESULT)(static_cast<T*>(p)->*F)(w, l);
  }
  // Window messages with the framework's cracked arguments.
  template <auto F> static LRESULT wmTimer(CCmdTarget* p, WPARAM w, LPARAM, BOOL*) { (static_cast<T*>(p)->*F)(w); return 0; }
  template <auto F> static LRESULT wmSize(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*) { (static_cast<T*>(p)->*F)((UINT)w, (short)LOWORD(l), (short)HIWORD(l)); return 0; }
  // Goes through short so that a window left of the screen keeps its sign: 0xFFFB arrives as -5.
  template <auto F> static LRESULT wmMove(CCmdTarget* p, WPARAM, LPARAM l, BOOL*) { (static_cast<T*>(p)->*F)((short)LOWORD(l), (short)HIWORD(l)); return 0; }
  // The handler's answer is passed back unchanged; on Windows -1 from WM_CREATE refuses the
  // window.
  template <auto F> static LRESULT wmCreate(CCmdTarget* p, WPARAM, LPARAM l, BOOL*) { return (LRESULT)(static_cast<T*>(p)->*F)((LPCREATESTRUCT)l); }
  template <auto F> static LRESULT wmMouse(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*) { (static_cast<T*>(p)->*F)((UINT)w, CPoint((short)LOWORD(l), (short)HIWORD(l))); return 0; }
  // The low word of wParam holds the key state and the high word the signed turn: 0xFF88 is -120,
  // one notch towards the user. The point is in screen coordinates, unlike that of the button
  // messages.
  template <auto F> static LRESULT wmWheel(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*) { return (LRESULT)(static_cast<T*>(p)->*F)((UINT)LOWORD(w), (short)HIWORD(w), CPoint((short)LOWORD(l), (short)HIWORD(l))); }
  // lParam splits into the repeat count and the flags: 0x001E0001 gives a count of 1 and flags of
  // 0x1E, the scan code.
  template <auto F> static LRESULT wmKey(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*) { (static_cast<T*>(p)->*F)((UINT)w, (UINT)LOWORD(l), (UINT)HIWORD(l)); return 0; }
  // Only declared here, since the body needs the complete CWnd; it follows that class further
  // down.
  template <auto F> static LRESULT wmFocus(CCmdTarget* p, WPARAM w, LPARAM, BOOL*);
  template <auto F> static LRESULT wmSysCommand(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*) { (static_cast<T*>(p)->*F)((UINT)w, l); return 0; }
  template <auto F> static LRESULT wmHCursor(CCmdTarget* p, WPARAM, LPARAM, BOOL*) { return (LRESULT)(static_cast<T*>(p)->*F)(); }
  template <auto F> static LRESULT wmScroll(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*);
  template <auto F> static LRESULT wmCtlColor(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*);
  template <auto F> static LRESULT wmCtlColorReflect(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*);
  template <auto F> static LRESULT wmSetCursor(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*);
  template <auto F> static LRESULT wmEraseBkgnd(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*);
  // TRUE tells the sender that the item was drawn. The reflected form below leaves the id out,
  // because there the control draws itself.
  template <auto F> static LRESULT wmDrawItem(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*) { (static_cast<T*>(p)->*F)((int)w, (LPDRAWITEMSTRUCT)l); return TRUE; }
  template <auto F> static LRESULT wmMeasureItem(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*) { (static_cast<T*>(p)->*F)((int)w, (LPMEASUREITEMSTRUCT)l); return TRUE; }
  template <auto F> static LRESULT wmDrawItemReflect(CCmdTarget* p, WPARAM, LPARAM l, BOOL*) { (static_cast<T*>(p)->*F)((LPDRAWITEMSTRUCT)l); return TRUE; }
  template <auto F> static LRESULT wmMeasureItemReflect(CCmdTarget* p, WPARAM, LPARAM l, BOOL*) { (static_cast<T*>(p)->*F)((LPMEASUREITEMSTRUCT)l); return TRUE; }
  template <auto F> static LRESULT wmShowWindow(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*) { (static_cast<T*>(p)->*F)((BOOL)w, (UINT)l); return 0; }
  template <auto F> static LRESULT wmMinMax(CCmdTarget* p, WPARAM, LPARAM l, BOOL*) { (static_cast<T*>(p)->*F)((MINMAXINFO*)l); return 0; }
  template <auto F> static LRESULT wmActivate(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*);
  template <auto F> static LRESULT wmContextMenu(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*);
  template <auto F> static LRESULT wmWnd(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*);
  template <auto F> static LRESULT wmNcHitTest(CCmdTarget* p, WPARAM, LPARAM l, BOOL*) { return (LRESULT)(static_cast<T*>(p)->*F)(CPoint((short)LOWORD(l), (short)HIWORD(l))); }
  template <auto F> static LRESULT wmHelpInfo(CCmdTarget* p, WPARAM, LPARAM l, BOOL*) { return (LRESULT)(static_cast<T*>(p)->*F)((HELPINFO*)l); }
  template <auto F> static LRESULT wmWindowPos(CCmdTarget* p, WPARAM, LPARAM l, BOOL*) { (static_cast<T*>(p)->*F)((WINDOWPOS*)l); return 0; }
  // The handler gets the sender's own rectangle and may change it in place to limit the drag; TRUE
  // reports that the message was processed.
  template <auto F> static LRESULT wmSizing(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*) { (static_cast<T*>(p)->*F)((UINT)w, (LPRECT)l); return TRUE; }
  template <auto F> static LRESULT wmInitMenuPopup(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*);
  template <auto F> static LRESULT wmGetDlgCode(CCmdTarget* p, WPARAM, LPARAM, BOOL*) { return (LRESULT)(static_cast<T*>(p)->*F)(); }
  template <auto F> static LRESULT wmDropFiles(CCmdTarget* p, WPARAM w, LPARAM, BOOL*) { (static_cast<T*>(p)->*F)((HDROP)w); return 0; }
};

// Names the thunk of one kind for one handler. &ThisClass::memberFxn is formed inside the class's
// own static function, so protected handlers are allowed. The name must not be overloaded in the
// class, because an auto template argument gives the compiler no type to choose by.
#define KD_THUNK(kind, memberFxn) (&AfxThunk<ThisClass>::template kind<&ThisClass::memberFxn>)

// Commands and control notifications
#define ON_COMMAND(id, memberFxn) {WM_COMMAND, CN_COMMAND, (UINT)(WORD)(id), (UINT)(WORD)(id), 0, KD_THUNK(v, memberFxn)},
// The handler takes the id and answers a BOOL; FALSE leaves the command open for the next target.
#define ON_COMMAND_EX(id, memberFxn) {WM_COMMAND, CN_COMMAND, (UINT)(WORD)(id), (UINT)(WORD)(id), 0, KD_THUNK(bId, memberFxn)},
// Both ends belong to the range: ids 100 to 109 serve ten commands through one handler, which
// learns the id from its argument.
#define ON_COMMAND_RANGE(id, idLast, memberFxn) {WM_COMMAND, CN_COMMAND, (UINT)(WORD)(id), (UINT)(WORD)(idLast), 0, KD_THUNK(vId, memberFxn)},
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn) {WM_COMMAND, CN_COMMAND, (UINT)(WORD)(id), (UINT)(WORD)(idLast), 0, KD_THUNK(bId, memberFxn)},
// The row is told from an ordinary command by its code alone, 0xFFFF against 0, so both may stand
// in one map for the same id.
#define ON_UPDATE_COMMAND_UI(id, memberFxn) {WM_COMMAND, (UINT)(WORD)CN_UPDATE_COMMAND_UI, (UINT)(WORD)(id), (UINT)(WORD)(id), 0, KD_THUNK(ui, memberFxn)},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn) {WM_COMMAND, (UINT)(WORD)CN_UPDATE_COMMAND_UI, (UINT)(WORD)(id), (UINT)(WORD)(idLast), 0, KD_THUNK(ui, memberFxn)},
#define ON_CONTROL(code, id, memberFxn) {WM_COMMAND, (UINT)(WORD)(code), (UINT)(WORD)(id), (UINT)(WORD)(id), 0, KD_THUNK(v, memberFxn)},
#define ON_CONTROL_RANGE(code, id, idLast, memberFxn) {WM_COMMAND, (UINT)(WORD)(code), (UINT)(WORD)(id), (UINT)(WORD)(idLast), 0, KD_THUNK(vId, memberFxn)},
// Adding WM_REFLECT_BASE gives the reflected message a number of its own: 0x0111 + 0xBC00 =
// 0xBD11. The id is 0 because the map belongs to the control itself.
#define ON_CONTROL_REFLECT(code, memberFxn) {WM_COMMAND + WM_REFLECT_BASE, (UINT)(WORD)(code), 0, 0, 0, KD_THUNK(v, memberFxn)},
#define ON_CONTROL_REFLECT_EX(code, memberFxn) {WM_COMMAND + WM_REFLECT_BASE, (UINT)(WORD)(code), 0, 0, 0, KD_THUNK(b, memberFxn)},
// Common control codes are negative, so the cast to WORD keeps their low 16 bits: NM_CLICK, -2, is
// stored as 0xFFFE.
#define ON_NOTIFY(code, id, memberFxn) {WM_NOTIFY, (UINT)(WORD)(int)(code), (UINT)(WORD)(id), (UINT)(WORD)(id), 0, KD_THUNK(notify, memberFxn)},
#define ON_NOTIFY_RANGE(code, id, idLast, memberFxn) {WM_NOTIFY, (UINT)(WORD)(int)(code), (UINT)(WORD)(id), (UINT)(WORD)(idLast), 0, KD_THUNK(notifyId, memberFxn)},
#define ON_NOTIFY_EX(code, id, memberFxn) {WM_NOTIFY, (UINT)(WORD)(int)(code), (UINT)(WORD)(id), (UINT)(WORD)(id), 0, KD_THUNK(notifyIdEx, memberFxn)},
#define ON_NOTIFY_EX_RANGE(code, id, idLast, memberFxn) {WM_NOTIFY, (UINT)(WORD)(int)(code), (UINT)(WORD)(id), (UINT)(WORD)(idLast), 0, KD_THUNK(notifyIdEx, memberFxn)},
#define ON_NOTIFY_REFLECT(code, memberFxn) {WM_NOTIFY + WM_REFLECT_BASE, (UINT)(WORD)(int)(code), 0, 0, 0, KD_THUNK(notify, memberFxn)},
// FALSE clears *pHandled, which marks the notification as still open for the parent; TRUE ends it
// at the control.
#define ON_NOTIFY_REFLECT_EX(code, memberFxn) {WM_NOTIFY + WM_REFLECT_BASE, (UINT)(WORD)(int)(code), 0, 0, 0, KD_THUNK(notifyEx, memberFxn)},

// The macros from here on only put a code into ON_CONTROL, so their handlers are void and take no
// arguments: ON_BN_CLICKED(1001, OnGo) becomes the row {WM_COMMAND, 0, 1001, 1001, 0, thunk}.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)
// CLBN_CHKCHANGE is defined further down, beside CCheckListBox; that is enough, because a macro is
// expanded where it is used.
#define ON_CLBN_CHKCHANGE(id, memberFxn) ON_CONTROL(CLBN_CHKCHANGE, id, memberFxn)

// User and registered messages
#define ON_MESSAGE(message, memberFxn) {(UINT)(message), 0, 0, 0, 0, KD_THUNK(msg, memberFxn)},
// A registered message gets its number at run time, so the row keeps the address of the variable,
// and 0xC000, the start of that number range, marks the kind. The variable must be a UINT that
// lives as long as the table, and the number must be registered before a lookup can match it.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn) {0xC000, 0, 0, 0, (UINT_PTR)(UINT*)(&nMessageVariable), KD_THUNK(msg, memberFxn)},
#define ON_THREAD_MESSAGE(message, memberFxn) ON_MESSAGE(message, memberFxn)

// Window messages
#define KD_ON_WM(msgId, kind, fxn) {msgId, 0, 0, 0, 0, KD_THUNK(kind, fxn)},
// These macros fix the handler's name and arguments. CWnd declares the usual ones, so
// &ThisClass::OnCreate also compiles for a class that inherits the handler instead of writing its
// own.
#define ON_WM_CREATE() KD_ON_WM(WM_CREATE, wmCreate, OnCreate)
#define ON_WM_DESTROY() KD_ON_WM(WM_DESTROY, v, OnDestroy)
#define ON_WM_NCDESTROY() KD_ON_WM(WM_NCDESTROY, v, OnNcDestroy)
#define ON_WM_CLOSE() KD_ON_WM(WM_CLOSE, v, OnClose)
#define ON_WM_PAINT() KD_ON_WM(WM_PAINT, v, OnPaint)
#define ON_WM_TIMER() KD_ON_WM(WM_TIMER, wmTimer, OnTimer)
#define ON_WM_SIZE() KD_ON_WM(WM_SIZE, wmSize, OnSize)
#define ON_WM_MOVE() KD_ON_WM(WM_MOVE, wmMove, OnMove)
#define ON_WM_SIZING() KD_ON_WM(WM_SIZING, wmSizing, OnSizing)
#define ON_WM_MOUSEMOVE() KD_ON_WM(WM_MOUSEMOVE, wmMouse, OnMouseMove)
#define ON_WM_LBUTTONDOWN() KD_ON_WM(WM_LBUTTONDOWN, wmMouse, OnLButtonDown)
#define ON_WM_LBUTTONUP() KD_ON_WM(WM_LBUTTONUP, wmMouse, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() KD_ON_WM(WM_LBUTTONDBLCLK, wmMouse, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() KD_ON_WM(WM_RBUTTONDOWN, wmMouse, OnRButtonDown)
#define ON_WM_RBUTTONUP() KD_ON_WM(WM_RBUTTONUP, wmMouse, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() KD_ON_WM(WM_RBUTTONDBLCLK, wmMouse, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() KD_ON_WM(WM_MBUTTONDOWN, wmMouse, OnMButtonDown)
#define ON_WM_MBUTTONUP() KD_ON_WM(WM_MBUTTONUP, wmMouse, OnMButtonUp)
#define ON_WM_MOUSEWHEEL() KD_ON_WM(WM_MOUSEWHEEL, wmWheel, OnMouseWheel)
#define ON_WM_KEYDOWN() KD_ON_WM(WM_KEYDOWN, wmKey, OnKeyDown)
#define ON_WM_KEYUP() KD_ON_WM(WM_KEYUP, wmKey, OnKeyUp)
#define ON_WM_CHAR() KD_ON_WM(WM_CHAR, wmKey, OnChar)
#define ON_WM_SYSKEYDOWN() KD_ON_WM(WM_SYSKEYDOWN, wmKey, OnSysKeyDown)
#define ON_WM_SETFOCUS() KD_ON_WM(WM_SETFOCUS, wmFocus, OnSetFocus)
#define ON_WM_KILLFOCUS() KD_ON_WM(WM_KILLFOCUS, wmFocus, OnKillFocus)
#define ON_WM_SYSCOMMAND() KD_ON_WM(WM_SYSCOMMAND, wmSysCommand, OnSysCommand)
#define ON_WM_QUERYDRAGICON() KD_ON_WM(WM_QUERYDRAGICON, wmHCursor, OnQueryDragIcon)
#define ON_WM_HSCROLL() KD_ON_WM(WM_HSCROLL, wmScroll, OnHScroll)
#define ON_WM_VSCROLL() KD_ON_WM(WM_VSCROLL, wmScroll, OnVScroll)
// One handler serves five messages, because Windows asks for the colours of each kind of control
// by a message of its own. The macro therefore adds five rows.
#define ON_WM_CTLCOLOR() \
  KD_ON_WM(WM_CTLCOLOREDIT, wmCtlColor, OnCtlColor) KD_ON_WM(WM_CTLCOLORSTATIC, wmCtlColor, OnCtlColor) \
  KD_ON_WM(WM_CTLCOLORBTN, wmCtlColor, OnCtlColor) KD_ON_WM(WM_CTLCOLORDLG, wmCtlColor, OnCtlColor) \
  KD_ON_WM(WM_CTLCOLORLISTBOX, wmCtlColor, OnCtlColor)
// Here the control picks its own colours, in a handler named CtlColor without the On; the macro
// adds rows for the edit and static messages.
#define ON_WM_CTLCOLOR_REFLECT() \
  KD_ON_WM(WM_CTLCOLOREDIT + WM_REFLECT_BASE, wmCtlColorReflect, CtlColor) \
  KD_ON_WM(WM_CTLCOLORSTATIC + WM_REFLECT_BASE, wmCtlColorReflect, CtlColor)
#define ON_WM_SETCURSOR() KD_ON_WM(WM_SETCURSOR, wmSetCursor, OnSetCursor)
#define ON_WM_ERASEBKGND() KD_ON_WM(WM_ERASEBKGND, wmEraseBkgnd, OnEraseBkgnd)
#define ON_WM_DRAWITEM() KD_ON_WM(WM_DRAWITEM, wmDrawItem, OnDrawItem)
#define ON_WM_MEASUREITEM() KD_ON_WM(WM_MEASUREITEM, wmMeasureItem, OnMeasureItem)
// Names DrawItem, which the control classes declare virtual; a member pointer to a virtual
// function still calls the override of the object's real class.
#define ON_WM_DRAWITEM_REFLECT() KD_ON_WM(WM_DRAWITEM + WM_REFLECT_BASE, wmDrawItemReflect, DrawItem)
#define ON_WM_MEASUREITEM_REFLECT() KD_ON_WM(WM_MEASUREITEM + WM_REFLECT_BASE, wmMeasureItemReflect, MeasureItem)
#define ON_WM_SHOWWINDOW() KD_ON_WM(WM_SHOWWINDOW, wmShowWindow, OnShowWindow)
#define ON_WM_GETMINMAXINFO() KD_ON_WM(WM_GETMINMAXINFO, wmMinMax, OnGetMinMaxInfo)
#define ON_WM_ACTIVATE() KD_ON_WM(WM_ACTIVATE, wmActivate, OnActivate)
#define ON_WM_CONTEXTMENU() KD_ON_WM(WM_CONTEXTMENU, wmContextMenu, OnContextMenu)
#define ON_WM_CAPTURECHANGED() KD_ON_WM(WM_CAPTURECHANGED, wmWnd, OnCaptureChanged)
#define ON_WM_NCHITTEST() KD_ON_WM(WM_NCHITTEST, wmNcHitTest, OnNcHitTest)
#define ON_WM_HELPINFO() KD_ON_WM(WM_HELP, wmHelpInfo, OnHelpInfo)
#define ON_WM_WINDOWPOSCHANGED() KD_ON_WM(WM_WINDOWPOSCHANGED, wmWindowPos, OnWindowPosChanged)
#define ON_WM_WINDOWPOSCHANGING() KD_ON_WM(WM_WINDOWPOSCHANGING, wmWindowPos, OnWindowPosChanging)
#define ON_WM_INITMENUPOPUP() KD_ON_WM(WM_INITMENUPOPUP, wmInitMenuPopup, OnInitMenuPopup)
#define ON_WM_GETDLGCODE() KD_ON_WM(WM_GETDLGCODE, wmGetDlgCode, OnGetDlgCode)
#define ON_WM_DROPFILES() KD_ON_WM(WM_DROPFILES, wmDropFiles, OnDropFiles)
#define ON_WM_CANCELMODE() KD_ON_WM(WM_CANCELMODE, v, OnCancelMode)
#define ON_WM_MOUSELEAVE() {WM_MOUSELEAVE, 0, 0, 0, 0, KD_THUNK(v, OnMouseLeave)},

// Base of the objects that can receive commands. A lookup starts with the virtual GetMessageMap,
// which gives the table of the real class, and goes to each base through pfnGetBaseMap, so a
// derived class's row is found before its base's row for the same message.
class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget() {}
  virtual ~CCmdTarget() {}
  // Routes a command or notification through the message map (and, for
  // windows, the usual owners). nCode: low word the code, high word the
  // message (0 = WM_COMMAND, WM_NOTIFY, reflected ...), or CN_UPDATE_COMMAND_UI.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
  void BeginWaitCursor() {}
  void EndWaitCursor() {}
  void RestoreWaitCursor() {}
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  // First entry of the map chain for a window message (nCode = nID = 0).
  static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMsg);
};

// Stands for one menu item or control while its state is being asked for. The handler gets it
// through the ui thunk and sets the state by calling Enable, SetCheck, SetRadio or SetText;
// derived classes may override these for other kinds of item.
class CCmdUI {
 public:
  UINT m_nID = 0;
  UINT m_nIndex = 0;
  CMenu* m_pMenu = NULL;
  CMenu* m_pSubMenu = NULL;
  CWnd* m_pOther = NULL;
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;
  UINT m_nIndexMax = 0;
  CMenu* m_pParentMenu = NULL;
  CCmdUI() {}
  virtual ~CCmdUI() {}
  virtual void Enable(BOOL bOn = TRUE);
  virtual void SetCheck(int nCheck = 1);
  // A nonzero bOn of whatever value becomes a check of exactly 1, since SetCheck takes a state
  // number and not a truth value.
  virtual void SetRadio(BOOL bOn = TRUE) { SetCheck(bOn ? 1 : 0); }
  virtual void SetText(LPCSTR lpszText);
  void ContinueRouting() { m_bContinueRouting = TRUE; }
  BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

// ============================ Resources ============================
// Dialog templates are static tables. A control row gives the window class
// ("Button", "Edit", "Static", "ComboBox", "ListBox", "ScrollBar", or a common
// control class such as WC_LISTVIEW), its text, id, rectangle in dialog units
// and its full style (WS_CHILD is implied; give WS_VISIBLE for a visible
// control, WS_TABSTOP, WS_GROUP and the class styles as a resource script
// would produce them). The DLG_* helpers below add a resource script's
// defaults for the common statements.
struct AFX_DLGITEM {
  LPCSTR lpszClass;
  LPCSTR lpszText;
  int nID;
  int x, y, cx, cy;
  DWORD dwStyle;
  DWORD dwExStyle;
};
// The template points at its texts and rows instead of holding them, so they belong in static
// storage. DLG_ITEMS fills the last two fields together and keeps the count in step with the
// table.
struct AFX_DLGTEMPLATE {
  UINT nID;
  LPCSTR lpszCaption;
  int x, y, cx, cy;
  DWORD dwStyle;      // WS_POPUP/WS_CHILD, WS_VISIBLE, WS_CAPTION, DS_*
  DWORD dwExStyle;
  LPCSTR lpszFontName;
  int nPointSize;
  UINT nMenuID;       // 0: no menu
  const AFX_DLGITEM* pItems;
  int nItems;
};

// These are the class names Windows itself uses, so a name from a resource script or a Create call
// matches them letter for letter.
#define WC_BUTTON "Button"
#define WC_EDIT "Edit"
#define WC_STATIC "Static"
#define WC_COMBOBOX "ComboBox"
#define WC_LISTBOX "ListBox"
#define WC_SCROLLBAR "ScrollBar"
#define WC_LISTVIEW "SysListView32"
#define WC_TREEVIEW "SysTreeView32"
#define WC_HEADER "SysHeader32"
#define WC_TABCONTROL "SysTabControl32"
#define DATETIMEPICK_CLASS "SysDateTimePick32"
#define MONTHCAL_CLASS "SysMonthCal32"
#define UPDOWN_CLASS "msctls_updown32"
#define PROGRESS_CLASS "msctls_progress32"
#define TRACKBAR_CLASS "msctls_trackbar32"
#define TOOLBARCLASSNAME "ToolbarWindow32"
#define STATUSCLASSNAME "msctls_statusbar32"
#define TOOLTIPS_CLASS "tooltips_class32"

// Resource-script statements with their implied styles.
#define DLG_DEFPUSHBUTTON(text, id, x, y, cx, cy, style) {WC_BUTTON, text, id, x, y, cx, cy, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON | (style), 0}
#define DLG_PUSHBUTTON(text, id, x, y, cx, cy, style) {WC_BUTTON, text, id, x, y, cx, cy, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | (style), 0}
// The auto style means that a click changes the mark by itself, without code in the dialog.
#define DLG_CHECKBOX(text, id, x, y, cx, cy, style) {WC_BUTTON, text, id, x, y, cx, cy, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | (style), 0}
// Has no WS_TABSTOP or WS_GROUP. The first button of a group should pass WS_GROUP in style, since
// that bit is what parts one group of radio buttons from the one before.
#define DLG_RADIOBUTTON(text, id, x, y, cx, cy, style) {WC_BUTTON, text, id, x, y, cx, cy, WS_VISIBLE | BS_AUTORADIOBUTTON | (style), 0}
#define DLG_GROUPBOX(text, id, x, y, cx, cy, style) {WC_BUTTON, text, id, x, y, cx, cy, WS_VISIBLE | BS_GROUPBOX | (style), 0}
// WS_GROUP on a label also ends a group of radio buttons placed before it.
#define DLG_LTEXT(text, id, x, y, cx, cy, style) {WC_STATIC, text, id, x, y, cx, cy, WS_VISIBLE | WS_GROUP | SS_LEFT | (style), 0}
#define DLG_CTEXT(text, id, x, y, cx, cy, style) {WC_STATIC, text, id, x, y, cx, cy, WS_VISIBLE | WS_GROUP | SS_CENTER | (style), 0}
#define DLG_RTEXT(text, id, x, y, cx, cy, style) {WC_STATIC, text, id, x, y, cx, cy, WS_VISIBLE | WS_GROUP | SS_RIGHT | (style), 0}
#define DLG_EDITTEXT(id, x, y, cx, cy, style) {WC_EDIT, "", id, x, y, cx, cy, WS_VISIBLE | WS_TABSTOP | WS_BORDER | (style), 0}
// The style must name the kind of box, such as CBS_DROPDOWNLIST; none is implied.
#define DLG_COMBOBOX(id, x, y, cx, cy, style) {WC_COMBOBOX, "", id, x, y, cx, cy, WS_VISIBLE | WS_TABSTOP | (style), 0}
// LBS_NOTIFY is included because without it a list box does not send its selection and
// double-click notifications.
#define DLG_LISTBOX(id, x, y, cx, cy, style) {WC_LISTBOX, "", id, x, y, cx, cy, WS_VISIBLE | WS_TABSTOP | WS_BORDER | LBS_NOTIFY | (style), 0}
// The order follows the CONTROL statement: class and style come before the rectangle. WS_VISIBLE
// is the one style added, so a tab stop must be asked for.
#define DLG_CONTROL(text, id, cls, style, x, y, cx, cy) {cls, text, id, x, y, cx, cy, WS_VISIBLE | (style), 0}
// Expands to two initialisers, the address and the number of rows, for pItems and nItems. It needs
// the array itself: with a pointer, sizeof would measure the pointer and the count would be wrong.
#define DLG_ITEMS(table) table, (int)(sizeof(table) / sizeof((table)[0]))

// Menus are static tables in the order of a resource script: a MF_POPUP row
// opens a sub-menu that the next row with MF_END closes (an MF_END row carries
// no item). Rows: {flags, command id, text}.
struct AFX_MENUITEM {
  // A File menu with two commands takes four rows: {MF_POPUP, 0, "File"}, {0, 101, "Open"}, {0,
  // 102, "Save"}, {MF_END, 0, NULL}.
  UINT nFlags;
  UINT nID;
  LPCSTR lpszText;
};

void AfxRegisterDialogTemplate(const AFX_DLGTEMPLATE* pTemplate);
// Looks up by id, so the template must have been registered before a dialog is created from its
// id.
const AFX_DLGTEMPLATE* AfxFindDialogTemplate(UINT nID);
void AfxRegisterMenu(UINT nID, const AFX_MENUITEM* pItems, int nItems);
// Tool bar resources: the command ids of the buttons, 0 for a separator.
void AfxRegisterToolBar(UINT nID, const UINT* pButtons, int nButtons);
BOOL AfxFindToolBar(UINT nID, CUIntArray& buttons);
// Icons, cursors and bitmaps exist when registered (any id is accepted when
// none was registered for that kind, so code that only loads them runs).
void AfxRegisterImageResource(UINT nID);
// Symbols of resource ids for the script ("IDC_CITY" → 226).
void AfxRegisterResourceSymbol(LPCSTR lpszName, int nID);
BOOL AfxLookupResourceSymbol(LPCSTR lpszName, int& nID);

// Window classes: registration is recorded; any class name creates a window.
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = 0, HBRUSH hbrBackground = 0, HICON hIcon = 0);
BOOL AfxRegisterClass(WNDCLASS* lpWndClass);

HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType);

// ============================ CWnd ============================
class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)
 public:
  // The tie between this object and the window record; NULL while nothing is attached. The members
  // that forward to a global function, such as GetWindowPlacement, pass it on as it is.
  HWND m_hWnd = NULL;

  CWnd();
  virtual ~CWnd();
  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }
  // Two different wrappers are equal when they stand for the same window. Compare addresses
  // instead when the object itself matters; two unattached wrappers are equal too.
  BOOL operator==(const CWnd& w) const { return m_hWnd == w.m_hWnd; }
  BOOL operator!=(const CWnd& w) const { return m_hWnd != w.m_hWnd; }

  // Handle map
  static CWnd* FromHandle(HWND hWnd);
  static CWnd* FromHandlePermanent(HWND hWnd);
  BOOL Attach(HWND hWndNew);
  HWND Detach();
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  HWND UnsubclassWindow();

  // Creation and destruction
  virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd, UINT nID, void* pContext = NULL);
  virtual BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                        int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                        LPVOID lpParam = NULL);
  BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = NULL);
  virtual BOOL DestroyWindow();
  // The place to change cs before the window is made; the default leaves it alone and answers TRUE
  // to go on.
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs) { (void)cs; return TRUE; }
  virtual void PreSubclassWindow() {}
  // Empty by default. It is the usual place for a window object made with new to delete itself,
  // because no message for the window comes after it.
  virtual void PostNcDestroy() {}
  // A window has no frame here, so the rectangle for a given client area is that area itself and
  // nothing is added.
  virtual void CalcWindowRect(LPRECT, UINT = 0) {}

  // Messages
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE,
                                BOOL bOnlyPerm = FALSE);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  static BOOL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = NULL);
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  LRESULT Default();
  const MSG* GetCurrentMessage();
  void UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
  BOOL ExecuteDlgInit(LPCSTR) { return TRUE; }
  BOOL ExecuteDlgInit(UINT) { return TRUE; }

  // State
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  static BOOL ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags);
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int nID);
  BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const;
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL IsIconic() const;
  BOOL IsZoomed() const;
  // The leading :: picks the Win32 function; without it the member would be found first and the
  // call would not compile.
  BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
  BOOL IsChild(const CWnd* pWnd) const;
  void SetWindowText(LPCSTR lpszString);
  int GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const;
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;
  void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
  CFont* GetFont() const;
  HICON SetIcon(HICON hIcon, BOOL bBigIcon);
  HICON GetIcon(BOOL bBigIcon) const;
  LONG_PTR GetWindowLongPtr(int index) const { return ::GetWindowLongPtr(m_hWnd, index); }
  BOOL SetWindowContextHelpId(DWORD) { return TRUE; }

  // Geometry (dialog units = pixels; see the header comment)
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  void GetWindowRect(LPRECT lpRect) const;
  void GetClientRect(LPRECT lpRect) const;
  void ClientToScreen(LPPOINT lpPoint) const;
  void ClientToScreen(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const;
  void ScreenToClient(LPRECT lpRect) const;
  void MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const;
  void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const;
  void CenterWindow(CWnd* pAlternateOwner = NULL);
  BOOL GetWindowPlacement(WINDOWPLACEMENT* wp) const { return ::GetWindowPlacement(m_hWnd, wp); }
  BOOL SetWindowPlacement(const WINDOWPLACEMENT* wp) { return ::SetWindowPlacement(m_hWnd, wp); }
  BOOL FlashWindow(BOOL bInvert) { return ::FlashWindow(m_hWnd, bInvert); }
  BOOL LockWindowUpdate() { return TRUE; }
  void UnlockWindowUpdate() {}
  void ScrollWindow(int, int, LPCRECT = NULL, LPCRECT = NULL) {}
  int SetWindowRgn(HRGN, BOOL) { return 1; }
  void CreateSolidCaret(int, int) {}
  void ShowCaret() {}
  void HideCaret() {}
  static void SetCaretPos(POINT) {}
  CWnd* GetSafeOwner(CWnd* pParent = NULL) const { return pParent ? pParent : GetTopLevelParent(); }
  BOOL FilterToolTipMessage(MSG*) { return FALSE; }
  void BringWindowToTop() {}
  void RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag = 0, LPRECT lpRectParam = NULL,
                      LPCRECT lpRectClient = NULL, BOOL bStretch = TRUE);

  // Painting (nothing is drawn)
  void Invalidate(BOOL bErase = TRUE);
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
  void ValidateRect(LPCRECT) {}
  void UpdateWindow();
  BOOL RedrawWindow(LPCRECT lpRectUpdate = NULL, CRgn* prgnUpdate = NULL,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  void SetRedraw(BOOL bRedraw = TRUE) { (void)bRedraw; }
  CDC* GetDC();
  CDC* GetWindowDC();
  int ReleaseDC(CDC* pDC);
  CDC* BeginPaint(LPPAINTSTRUCT lpPaint);
  void EndPaint(LPPAINTSTRUCT) {}
  BOOL ShowScrollBar(UINT, BOOL = TRUE) { return TRUE; }
  // The window's own scroll bars keep no state: position, range and limit read as 0. CScrollBar
  // has calls of its own for a scroll bar control.
  int GetScrollPos(int) const { return 0; }
  int SetScrollPos(int, int, BOOL = TRUE) { return 0; }
  void SetScrollRange(int, int, int, BOOL = TRUE) {}
  BOOL SetScrollInfo(int, LPSCROLLINFO, BOOL = TRUE) { return TRUE; }
  // Answers FALSE and leaves the structure as it was, so a caller must test the result before
  // using its fields.
  BOOL GetScrollInfo(int, LPSCROLLINFO, UINT = SIF_ALL) { return FALSE; }
  int GetScrollLimit(int) { return 0; }
  void DragAcceptFiles(BOOL = TRUE) {}

  // Relatives
  CWnd* GetParent() const;
  CWnd* SetParent(CWnd* pWndNewParent);
  CWnd* GetOwner() const;
  void SetOwner(CWnd* pOwnerWnd);
  CWnd* GetParentOwner() const;
  CWnd* GetTopLevelParent() const;
  CWnd* GetTopLevelOwner() const;
  CWnd* GetWindow(UINT nCmd) const;
  CWnd* GetNextWindow(UINT nFlag = GW_HWNDNEXT) const { return GetWindow(nFlag); }
  // The first child in the window order; from there GetNextWindow steps through the siblings.
  CWnd* GetTopWindow() const { return GetWindow(GW_CHILD); }
  CWnd* GetDescendantWindow(int nID, BOOL bOnlyPerm = FALSE) const;
  CWnd* GetDlgItem(int nID) const;
  void GetDlgItem(int nID, HWND* phWnd) const;
  CWnd* GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
  CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
  static CWnd* GetFocus();
  CWnd* SetFocus();
  static CWnd* GetActiveWindow();
  CWnd* SetActiveWindow();
  static CWnd* GetForegroundWindow();
  BOOL SetForegroundWindow();
  static CWnd* GetCapture();
  CWnd* SetCapture();
  static CWnd* GetDesktopWindow();
  static CWnd* WindowFromPoint(POINT point);
  CWnd* ChildWindowFromPoint(POINT point) const;

  // Dialog items
  void SetDlgItemText(int nID, LPCSTR lpszString);
  int GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const;
  int GetDlgItemText(int nID, CString& rString) const;
  void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
  // A result of 0 may be a real 0 or text that is no number; *lpTrans tells which, when lpTrans is
  // given.
  UINT GetDlgItemInt(int nID, BOOL* lpTrans = NULL, BOOL bSigned = TRUE) const;
  void CheckDlgButton(int nIDButton, UINT nCheck);
  UINT IsDlgButtonChecked(int nIDButton) const;
  void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
  int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton);
  LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // TRUE takes the values from the controls into the members, FALSE puts the members into the
  // controls. The work is in the class's DoDataExchange, which is the same code for both
  // directions.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  // The default exchanges nothing; a dialog overrides it with its DDX_ and DDV_ calls. The word
  // class in the parameter declares CDataExchange on the spot, as its definition comes much later.
  virtual void DoDataExchange(class CDataExchange* pDX) { (void)pDX; }

  // Menus
  CMenu* GetMenu() const;
  BOOL SetMenu(CMenu* pMenu);
  void DrawMenuBar() {}
  CMenu* GetSystemMenu(BOOL bRevert) const;

  // Timers (fired through the pump; see the header comment)
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, void (CALLBACK* lpfnTimer)(HWND, UINT, UINT_PTR, DWORD));
  BOOL KillTimer(UINT_PTR nIDEvent);

  // Message boxes
  int MessageBox(LPCSTR lpszText, LPCSTR lpszCaption = NULL, UINT nType = MB_OK);

  // Tool tips of child windows (CWnd::OnToolHitTest route)
  BOOL EnableToolTips(BOOL bEnable = TRUE) { m_bToolTips = bEnable; return TRUE; }
  virtual INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const;
  BOOL m_bToolTips = FALSE;

  // Message handlers whose default is the window's own handling.
  afx_msg int OnCreate(LPCREATESTRUCT);
  // These handlers are not virtual. One with the same name in a derived class is reached through
  // its row in that class's message map, and calls the version here by name, as CWnd::OnDestroy(),
  // when it wants the default handling too.
  afx_msg void OnDestroy();
  afx_msg void OnNcDestroy();
  afx_msg void OnClose();
  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnSizing(UINT, LPRECT);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMButtonUp(UINT nFlags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnMouseLeave();
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg HCURSOR OnQueryDragIcon();
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
  afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnDropFiles(HDROP hDropInfo);
  afx_msg void OnCancelMode();

  // Insert-after markers of SetWindowPos.
  static const CWnd wndTop;
  static const CWnd wndBottom;
  static const CWnd wndTopMost;
  static const CWnd wndNoTopMost;

  // Window name for the script (@dlg NAME ...); by default the C++ class name.
  void SetScriptName(LPCSTR lpszName);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  const AFX_MSGMAP* GetMessageMap() const override;
  friend struct KdWndAccess;
};
inline HWND KdSafeHwnd(const CWnd* p) { return p ? p->m_hWnd : NULL; }

// From here to the menus stand thunks that AfxThunk only declared: wmFocus and others like it call
// CWnd::FromHandle and so need CWnd to be complete. Both template lines are needed, the first for
// the class and the second for the handler.
template <class T>
template <auto F>
LRESULT AfxThunk<T>::wmFocus(CCmdTarget* p, WPARAM w, LPARAM, BOOL*) {
  (static_cast<T*>(p)->*F)(CWnd::FromHandle((HWND)w));
  return 0;
}
// The position goes through short before UINT, so a negative one keeps its value: 0xFFFF becomes
// 0xFFFFFFFF, which is -1 again when cast to int. Without that step it would read as 65535.
template <class T>
template <auto F>
LRESULT AfxThunk<T>::wmScroll(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*) {
  // The control that scrolled, as the framework passes it: a slider too, so the
  // pointer is only reinterpreted (a checked downcast would claim a scroll bar).
  (static_cast<T*>(p)->*F)((UINT)LOWORD(w), (UINT)(short)HIWORD(w),
                           reinterpret_cast<CScrollBar*>(CWnd::FromHandle((HWND)l)));
  return 0;
}
// wParam is the device context and lParam the control to colour. The brush the handler returns
// becomes the message result, so it has to stay alive after the handler ends.
template <class T>
template <auto F>
LRESULT AfxThunk<T>::wmCtlColor(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*) {
  return (LRESULT)(static_cast<T*>(p)->*F)(CDC::FromHandle((HDC)w), CWnd::FromHandle((HWND)l), 0u);
}
// The handler runs on the control itself, so lParam, which names the control, is not passed on.
template <class T>
template <auto F>
LRESULT AfxThunk<T>::wmCtlColorReflect(CCmdTarget* p, WPARAM w, LPARAM, BOOL*) {
  return (LRESULT)(static_cast<T*>(p)->*F)(CDC::FromHandle((HDC)w), 0u);
}
// The low word of lParam is the hit-test code and the high word the mouse message that caused the
// question.
template <class T>
template <auto F>
LRESULT AfxThunk<T>::wmSetCursor(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*) {
  return (LRESULT)(static_cast<T*>(p)->*F)(CWnd::FromHandle((HWND)w), (UINT)LOWORD(l), (UINT)HIWORD(l));
}
// The handler's BOOL is the message result; nonzero says that the background has been dealt with.
template <class T>
template <auto F>
LRESULT AfxThunk<T>::wmEraseBkgnd(CCmdTarget* p, WPARAM w, LPARAM, BOOL*) {
  return (LRESULT)(static_cast<T*>(p)->*F)(CDC::FromHandle((HDC)w));
}
// wParam carries two things: the low word says how the window changes and the high word is nonzero
// while it is minimised.
template <class T>
template <auto F>
LRESULT AfxThunk<T>::wmActivate(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*) {
  (static_cast<T*>(p)->*F)((UINT)LOWORD(w), CWnd::FromHandle((HWND)l), (BOOL)HIWORD(w));
  return 0;
}
// A menu asked for by the keyboard comes with lParam -1, which the signed halves turn into the
// point (-1, -1); a handler should then choose a place itself.
template <class T>
template <auto F>
LRESULT AfxThunk<T>::wmContextMenu(CCmdTarget* p, WPARAM w, LPARAM l, BOOL*) {
  (static_cast<T*>(p)->*F)(CWnd::FromHandle((HWND)w), CPoint((short)LOWORD(l), (short)HIWORD(l)));
  return 0;
}
template <class T>
template <auto F>
LRESULT AfxThunk<T>::wmWnd(CCmdTarget* p, WPARAM, LPARAM l, BOOL*) {
  (static_cast<T*>(p)->*F)(CWnd::FromHandle((HWND)l));
  return 0;
}

// ============================ Menus ============================
class CMenu : public CObject {
 public:
  HMENU m_hMenu = NULL;
  CMenu() {}
  // Does not destroy the menu: wrappers may come and go while a window still uses the handle, so a
  // menu that no window takes over needs DestroyMenu.
  virtual ~CMenu() {}
  operator HMENU() const { return m_hMenu; }
  HMENU GetSafeHmenu() const { return m_hMenu; }
  static CMenu* FromHandle(HMENU hMenu);
  BOOL Attach(HMENU hMenu) { m_hMenu = hMenu; return hMenu != NULL; }
  HMENU Detach() { HMENU h = m_hMenu; m_hMenu = NULL; return h; }
  BOOL CreateMenu();
  BOOL CreatePopupMenu();
  BOOL LoadMenu(UINT nIDResource);
  BOOL LoadMenu(LPCSTR lpszResourceName);
  BOOL DestroyMenu();
  // nIDNewItem is wide enough for a handle because with MF_POPUP it holds the sub-menu's HMENU and
  // not a command id.
  BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = NULL);
  BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = NULL);
  BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = NULL);
  BOOL RemoveMenu(UINT nPosition, UINT nFlags);
  BOOL DeleteMenu(UINT nPosition, UINT nFlags);
  UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
  UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
  BOOL CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags);
  UINT GetMenuItemCount() const;
  UINT GetMenuItemID(int nPos) const;
  // nFlags decides what nID means: a command id with MF_BYCOMMAND, a zero-based place with
  // MF_BYPOSITION.
  UINT GetMenuState(UINT nID, UINT nFlags) const;
  int GetMenuString(UINT nIDItem, LPSTR lpString, int nMaxCount, UINT nFlags) const;
  int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
  CMenu* GetSubMenu(int nPos) const;
  BOOL SetDefaultItem(UINT, BOOL = FALSE) { return TRUE; }
  BOOL SetMenuItemBitmaps(UINT, UINT, const CBitmap*, const CBitmap*) { return TRUE; }
  // The answer comes from the script (headless::Answer::PopupMenu); with none,
  // the menu is dismissed. With TPM_RETURNCMD the command id is answered,
  // otherwise it is sent to pWnd as WM_COMMAND and the answer is TRUE.
  BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = NULL);
};
inline HMENU KdSafeHmenu(const CMenu* p) { return p ? p->m_hMenu : NULL; }

// ============================ Dialogs ============================
class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog();
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);
  explicit CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd = NULL);
  ~CDialog() override;

  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = NULL);
  virtual BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = NULL);
  BOOL CreateIndirect(const AFX_DLGTEMPLATE* pTemplate, CWnd* pParentWnd = NULL);
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);
  virtual BOOL OnInitDialog();
  virtual void OnSetFont(CFont*) {}
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* pWndCtrl);
  void SetDefID(UINT nID) { m_nDefID = nID; }
  DWORD GetDefID() const;
  // A dialog unit is a pixel here, so the rectangle already has its final size.
  void MapDialogRect(LPRECT) const {}
  BOOL IsModal() const { return m_bModal; }
  int GetModalResult() const { return m_nModalResult; }

  UINT m_nIDHelp = 0;
  LPCSTR m_lpszTemplateName = NULL;
  UINT m_nIDTemplate = 0;
  CWnd* m_pParentWnd = NULL;

 protected:
  // Virtual, unlike the afx_msg handlers: an override works without a row in the derived map. An
  // override that should still close the dialog calls the base version.
  virtual void OnOK();
  virtual void OnCancel();
  afx_msg LRESULT HandleInitDialog(WPARAM, LPARAM);
  BOOL CreateFromTemplate(const AFX_DLGTEMPLATE* pTemplate, CWnd* pParentWnd);
  BOOL MakeFromTemplate(const AFX_DLGTEMPLATE* pTemplate, CWnd* pParentWnd, HWND& made);
  // -1 until a result is stored, so GetModalResult read too early gives -1 and not a button id.
  int m_nModalResult = -1;
  BOOL m_bModal = FALSE;
  BOOL m_bEnded = FALSE;
  UINT m_nDefID = IDOK;
  static const AFX_MSGMAP* GetThisMessageMap();
  const AFX_MSGMAP* GetMessageMap() const override;
  friend struct KdWndAccess;
};

// The function a modal loop calls to let the session act (run the next
// script line). FALSE: no more input; the dialog is then cancelled.
void AfxSetModalLoopHook(std::function<BOOL()> hook);
// Returns a copy, so a caller can keep the present hook, set its own and put the old one back. An
// empty function means that there is no hook.
std::function<BOOL()> AfxGetModalLoopHook();
// The function the window layer calls when it has told the refusal of a
// value given to a window (the data exchange's box): the session counts the
// script line as refused. AfxRefusalTold calls it (nothing without one).
void AfxSetRefusalHook(std::function<void()> hook);
void AfxRefusalTold();

// ============================ Standard controls ============================
class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  // The default id 0xffff suits a label the program never looks up; give a real id to one that
  // GetDlgItem must find.
  BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xffff);
  HICON SetIcon(HICON hIcon);
  HICON GetIcon() const;
  HBITMAP SetBitmap(HBITMAP hBitmap);
  HBITMAP GetBitmap() const;
  HCURSOR SetCursor(HCURSOR h);
  HCURSOR GetCursor();
};

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  BOOL Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetCheck() const;
  void SetCheck(int nCheck);
  UINT GetState() const;
  void SetState(BOOL bHighlight);
  UINT GetButtonStyle() const;
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);
  HICON SetIcon(HICON hIcon);
  HICON GetIcon() const;
  HBITMAP SetBitmap(HBITMAP hBitmap);
  HBITMAP GetBitmap() const;
  HCURSOR SetCursor(HCURSOR h);
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
};

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
  // The low word is the start and the high word the end, both signed: 0xFFFF0000 becomes SetSel(0,
  // -1), the Windows form for selecting everything.
  void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE) { SetSel((short)LOWORD(dwSelection), (short)HIWORD(dwSelection), bNoScroll); }
  DWORD GetSel() const;
  void GetSel(int& nStartChar, int& nEndChar) const;
  void ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo = FALSE);
  // Replacing the selection with an empty text removes it and leaves the rest.
  void Clear() { ReplaceSel(""); }
  void LimitText(int nChars = 0);
  void SetLimitText(UINT nMax) { LimitText((int)nMax); }
  UINT GetLimitText() const;
  BOOL SetReadOnly(BOOL bReadOnly = TRUE);
  BOOL GetModify() const;
  void SetModify(BOOL bModified = TRUE);
  int GetLineCount() const;
  int LineLength(int nLine = -1) const;
  int GetLine(int nIndex, LPSTR lpszBuffer, int nMaxLength) const;
  int LineIndex(int nLine = -1) const;
  // There is no undo history, so a program that asks here first will not call Undo.
  BOOL CanUndo() const { return FALSE; }
  BOOL Undo() { return FALSE; }
  // The clipboard is not used: Copy, Cut and Paste leave the text and the selection as they are.
  void Copy() {}
  void Cut() {}
  void Paste() {}
  void LineScroll(int, int = 0) {}
  void SetMargins(UINT, UINT) {}
  void SetPasswordChar(char) {}
  // The text area is the whole client area, with no margin taken off, as SetMargins keeps nothing.
  void GetRect(LPRECT r) const { GetClientRect(r); }
  CPoint PosFromChar(UINT nChar) const;
  int CharFromPos(CPoint pt) const;
};

class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  int AddString(LPCSTR lpszString);
  int InsertString(int nIndex, LPCSTR lpszString);
  int DeleteString(UINT nIndex);
  void ResetContent();
  // Has no parameter for the buffer's size; make it at least GetLBTextLen(nIndex) + 1 bytes, the
  // last one for the closing zero.
  int GetLBText(int nIndex, LPSTR lpszText) const;
  void GetLBText(int nIndex, CString& rString) const;
  int GetLBTextLen(int nIndex) const;
  int FindString(int nStartAfter, LPCSTR lpszString) const;
  int FindStringExact(int nIndexStart, LPCSTR lpszFind) const;
  int SelectString(int nStartAfter, LPCSTR lpszString);
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  // Uses the same slot as GetItemData, so an item holds either a number or a pointer. The box does
  // not own the object: DeleteItem is empty, and the program frees it.
  void* GetItemDataPtr(int nIndex) const { return (void*)GetItemData(nIndex); }
  int SetItemDataPtr(int nIndex, void* p) { return SetItemData(nIndex, (DWORD_PTR)p); }
  BOOL LimitText(int nMaxChars);
  DWORD GetEditSel() const;
  BOOL SetEditSel(int nStartChar, int nEndChar);
  void ShowDropDown(BOOL bShowIt = TRUE);
  BOOL GetDroppedState() const;
  int SetItemHeight(int, UINT) { return 0; }
  int GetItemHeight(int) const { return 14; }
  int SetDroppedWidth(UINT nWidth);
  int GetDroppedWidth() const;
  void GetDroppedControlRect(LPRECT lprect) const { GetWindowRect(lprect); }
  int SetExtendedUI(BOOL = TRUE) { return CB_OKAY; }
  int GetTopIndex() const { return 0; }
  int SetTopIndex(int) { return CB_OKAY; }
  void Clear() {}
  // Empty hooks for owner-drawn boxes; a derived class overrides those it needs. CompareItem
  // answers 0, which means equal, so without an override it gives no order.
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
  virtual int CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
  virtual void DeleteItem(LPDELETEITEMSTRUCT) {}
};

class CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  int GetSel(int nIndex) const;
  int SetSel(int nIndex, BOOL bSelect = TRUE);
  int GetSelCount() const;
  int GetSelItems(int nMaxItems, LPINT rgIndex) const;
  int AddString(LPCSTR lpszItem);
  int InsertString(int nIndex, LPCSTR lpszItem);
  int DeleteString(UINT nIndex);
  void ResetContent();
  int GetText(int nIndex, LPSTR lpszBuffer) const;
  void GetText(int nIndex, CString& rString) const;
  int GetTextLen(int nIndex) const;
  int FindString(int nStartAfter, LPCSTR lpszItem) const;
  int FindStringExact(int nIndexStart, LPCSTR lpszFind) const;
  int SelectString(int nStartAfter, LPCSTR lpszItem);
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  void* GetItemDataPtr(int nIndex) const { return (void*)GetItemData(nIndex); }
  int SetItemDataPtr(int nIndex, void* p) { return SetItemData(nIndex, (DWORD_PTR)p); }
  int GetTopIndex() const;
  int SetTopIndex(int nIndex);
  int GetItemRect(int nIndex, LPRECT lpRect) const;
  int GetItemHeight(int) const { return 13; }
  int SetItemHeight(int, UINT) { return 0; }
  UINT ItemFromPoint(CPoint pt, BOOL& bOutside) const;
  BOOL SetTabStops(int, LPINT) { return TRUE; }
  void SetHorizontalExtent(int) {}
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
  virtual int CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
  virtual void DeleteItem(LPDELETEITEMSTRUCT) {}
};

#define CLBN_CHKCHANGE 40
class CCheckListBox : public CListBox {
  DECLARE_DYNAMIC(CCheckListBox)
 public:
  void SetCheckStyle(UINT nStyle) { m_nStyle = nStyle; }
  UINT GetCheckStyle() { return m_nStyle; }
  void SetCheck(int nIndex, int nCheck);
  int GetCheck(int nIndex);
  void Enable(int nIndex, BOOL bEnabled = TRUE);
  BOOL IsEnabled(int nIndex);
  UINT m_nStyle = BS_AUTOCHECKBOX;
};

class CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)
 public:
  // Takes no bar argument and hides CWnd::GetScrollPos(int). The choice is made by the static
  // type: through a CWnd pointer the call needs a bar number and answers 0.
  int GetScrollPos() const;
  int SetScrollPos(int nPos, BOOL bRedraw = TRUE);
  void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const;
  void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
};

// ============================ Frames and the application ============================
class CFrameWnd : public CWnd {
  DECLARE_DYNAMIC(CFrameWnd)
 public:
  BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
              const RECT& rect = rectDefault, CWnd* pParentWnd = NULL, LPCSTR lpszMenuName = NULL,
              DWORD dwExStyle = 0, void* pContext = NULL);
  void RecalcLayout(BOOL = TRUE) {}
  // There is no status bar to give, so callers must expect NULL.
  CWnd* GetMessageBar() { return NULL; }
  void SetMessageText(LPCSTR) {}
  CFrameWnd* GetParentFrame() const { return NULL; }
  virtual CFrameWnd* GetActiveFrame() { return this; }
  static const CRect rectDefault;
};
// Adds its run-time class to CFrameWnd and nothing more, so IsKindOf can tell the kinds of frame
// apart.
class CMDIFrameWnd : public CFrameWnd {
  DECLARE_DYNAMIC(CMDIFrameWnd)
};
class CMDIChildWnd : public CFrameWnd {
  DECLARE_DYNAMIC(CMDIChildWnd)
};

class CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)
 public:
  CWinThread();
  CWinThread(UINT (*pfnThreadProc)(LPVOID), LPVOID pParam);
  ~CWinThread() override;
  BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
  DWORD ResumeThread();
  DWORD SuspendThread();
  int GetThreadPriority() { return m_nPriority; }
  // Only remembers the number for GetThreadPriority; the running thread is not affected.
  BOOL SetThreadPriority(int nPriority) { m_nPriority = nPriority; return TRUE; }
  BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL InitInstance() { return FALSE; }
  virtual int ExitInstance() { return 0; }
  // Returns at once with ExitInstance's code; there is no message loop here, so a class that wants
  // one overrides Run.
  virtual int Run() { return ExitInstance(); }
  virtual void Delete();
  operator HANDLE() const { return m_hThread; }

  HANDLE m_hThread = NULL;
  DWORD m_nThreadID = 0;
  // While it is TRUE the pointer from AfxBeginThread may be dead as soon as the function has
  // returned. To wait on m_hThread, start the thread with CREATE_SUSPENDED, set this to FALSE,
  // call ResumeThread, and delete the object afterwards.
  BOOL m_bAutoDelete = TRUE;
  CWnd* m_pMainWnd = NULL;
  CWnd* m_pActiveWnd = NULL;
  UINT (*m_pfnThreadProc)(LPVOID) = NULL;
  LPVOID m_pThreadParams = NULL;

 private:
  // Declared without a body: the class holds only a pointer to it, so its contents can change
  // without touching the users of this header.
  struct Gate;
  Gate* m_pGate = NULL;
  int m_nPriority = 0;
  static DWORD WINAPI Entry(LPVOID p);
};

typedef UINT (*AFX_THREADPROC)(LPVOID);
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_IDLE (-15)
// A worker thread over a real thread. CREATE_SUSPENDED holds it until
// ResumeThread. With m_bAutoDelete (the default) the object deletes itself
// when the function returns.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = NULL);
void AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);
CWinThread* AfxGetThread();

class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)
 public:
  explicit CWinApp(LPCSTR lpszAppName = NULL);
  ~CWinApp() override;
  HICON LoadIcon(UINT nIDResource) const;
  HICON LoadIcon(LPCSTR lpszResourceName) const;
  HICON LoadStandardIcon(LPCSTR lpszIconName) const;
  HCURSOR LoadCursor(UINT nIDResource) const;
  HCURSOR LoadCursor(LPCSTR lpszResourceName) const;
  HCURSOR LoadStandardCursor(LPCSTR lpszCursorName) const;
  HCURSOR LoadOEMCursor(UINT nIDCursor) const;
  virtual void DoWaitCursor(int) {}
  void BeginWaitCursor() {}
  void EndWaitCursor() {}
  virtual int DoMessageBox(LPCSTR lpszPrompt, UINT nType, UINT nIDPrompt);
  // Answers TRUE where CWinThread answers FALSE, so an application without an override counts as
  // started.
  BOOL InitInstance() override { return TRUE; }
  void SetRegistryKey(LPCSTR) {}
  CWnd* GetMainWnd() { return m_pMainWnd; }

  LPCSTR m_pszAppName = NULL;
  LPCSTR m_pszExeName = NULL;
  LPCSTR m_pszRegistryKey = NULL;
  LPCSTR m_pszProfileName = NULL;
  LPCSTR m_pszHelpFilePath = NULL;
  HINSTANCE m_hInstance = NULL;
  LPSTR m_lpCmdLine = NULL;
  int m_nCmdShow = SW_SHOWNORMAL;
 private:
  CString m_strAppName;
};

// The application object: the last CWinApp constructed, else a built-in one
// named "AutoCAD" (the host a plug-in runs in).
CWinApp* AfxGetApp();
LPCSTR AfxGetAppName();
CWnd* AfxGetMainWnd();

// The wait cursor is inert.
class CWaitCursor {
 public:
  // The empty constructor and destructor are written out, so a local CWaitCursor that is not
  // mentioned again draws no unused-variable warning.
  CWaitCursor() {}
  ~CWaitCursor() {}
  void Restore() {}
};

// ============================ Message boxes ============================
// Printed to standard output as
//   [caption] text
//   [确定] [取消] -> 确定
// (the buttons as the system's Chinese Windows labels them; no icon). The answer is the oldest queued answer of kind
// MessageBox that names one of the box's buttons (ok, cancel, abort, retry,
// ignore, yes, no — or the number of an IDOK... id), else the default button
// (MB_DEFBUTTONn). An answer that is not a button of the box is reported and
// the default is used. The caption of AfxMessageBox is the application's name.
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);

// ============================ Data exchange ============================
class CDataExchange {
 public:
  // Tells the exchange functions their direction; the range checks matter when it is TRUE, since
  // the value then comes from the person at the control.
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  // The last control prepared is kept here for the check that follows, whose call names no
  // control.
  HWND m_hWndLastControl = NULL;
  BOOL m_bEditLastControl = FALSE;
  UINT m_idLastControl = 0;
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  // Does not return, so the exchange calls after the failing one are skipped, while variables
  // filled before it keep their new values.
  [[noreturn]] void Fail();
};

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// The type of the variable chooses the overload and with it how the text is read: a BYTE is a
// number here and not a character.
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
void DDX_Text(CDataExchange* pDX, int nIDC, short& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, LPSTR value, int nMaxLen);
void DDX_Text(CDataExchange* pDX, int nIDC, float& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
// An int and not a BOOL, since a three-state box also has the value 2.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// nIDC is the first button of the group. value is the zero-based place of the chosen button in it:
// 1 is the second button and -1 means none.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);
// Exchanges the row number, which depends on the order of the items; in a sorted box the same text
// may get another number when items are added.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_Scroll(CDataExchange* pDX, int nIDC, int& value);

// A check has no control id, so it refers to the control last prepared in pDX: write it directly
// after the DDX_ call for the same control.
void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal);
void DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal);
void DDV_MinMaxFloat(CDataExchange* pDX, float const& value, float minVal, float maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, double const& value, double minVal, double maxVal);
void DDV_MaxChars(CDataExchange* pDX, CString const& value, int nChars);

// ============================ Session hooks ============================
// Registers the window layer's script verbs with headless::RegisterVerb:
//   @dlg <window> set|type|click|dblclick|check|choose|key|close|dump ...
//   @menu [<window>] <command id> [drop], @popup <command id>|none,
//   @answer <button>, @file <path>|cancel, @folder <path>|cancel,
//   @color <index or r,g,b>|cancel, @mouse <window> <control>|x,y,
//   @timer [<window> [<id>]], @pump (when the host has none).
// See the module README for the exact forms.
void AfxRegisterScriptVerbs();
// Fires every live timer once (or the timers of one window), through the pump.
int AfxFireTimers(CWnd* pWnd = NULL, UINT_PTR nIDEvent = 0);
// The live top-level window of that script name, class name or caption; NULL when none.
CWnd* AfxFindScriptWindow(LPCSTR lpszName);
// A script's condition on a control, "<window> <control> lines <n>" (a list
// box, combo box or list view holds at least n lines) or "<window> <control>
// enabled", as a test to repeat on the window's thread; false with a clear
// error for bad text or a window or control that does not exist.
bool AfxScriptCondition(const std::string& text, std::function<bool()>& test, std::string& error);
// Resets the window layer between tests: destroys remaining windows, timers, focus.
void AfxResetWindows();

// Sets the position of the mouse cursor (screen coordinates) without messages.
void AfxSetCursorPos(int x, int y);
