// The 3D preview of an envelope generation in the envelope window's static
// 641: every cell a lit prism from the ground to its height over a white
// ground grid of 5 m, a perspective camera turned with the left button and
// zoomed with the wheel. It registers itself with the envelope window's
// preview interface (the window lives in a lower layer).
#pragma once

#include <afxwin.h>

#include "EnvelopeRecords.h"
#include "RenderModel.h"
#include "wgl.h"

// What a preview's display list takes in the renderer, each face (one
// begin-end) and each vertex (a four-point cell, 6 faces of 24 vertices,
// measured at about 2.6 KB; these give 3.4 KB).
constexpr size_t kPreviewBytesPerFace = 400;
constexpr size_t kPreviewBytesPerVertex = 40;
// The most one preview may take: some 75,000 cells of four points, more than
// the preview's pixels show.
constexpr size_t kPreviewBudget = 256u << 20;

class CEnvelopeGLView {
 public:
  HDC m_hDC = NULL;
  HGLRC m_hRC = NULL;
  int m_nWidth = 1, m_nHeight = 1;
  double m_dExtent = 100.0;     // drawing units
  double m_dMaxHeight = 100.0;  // drawing units
  int m_nList = -1;
  CVector3d m_eye{0, -100, 0}, m_target{0, 0, 0}, m_up{0, 0, 1};
  bool m_bCameraSet = false;

  HWND m_hArea = NULL;  // static 641
  bool m_bDragging = false;
  CPoint m_last;
  bool m_bRenderFailed = false;  // told until a frame is drawn again

  // Context on the area's device context, GL state, camera and projection.
  bool Setup(CWnd* area);
  // False when the file does not hold the generation. A generation whose
  // preview does not fit (its counted memory above the budget or, with the
  // renderer's reserve, above the address space left) or that runs out of
  // memory is told in a box and leaves an empty preview; a failed context
  // leaves it as it was.
  bool BuildPreview(const CString& path, int generation);
  // A frame that cannot be drawn is told once until one is drawn again; a
  // context lost at it is replaced at the next frame or preview.
  void Render();
  void Orbit(int dx, int dy);
  // +120 closer, -120 farther by 1.5; any other delta nothing.
  void Zoom(short delta);
  // Window mouse messages; the point in screen coordinates.
  void Mouse(UINT message, CPoint screen, short wheel);
  void Release();

 private:
  bool Build(const CString& path, int generation);
  // Deletes the display list.
  void DropList();
  // Makes the context current to draw: one refused for memory (its renderer
  // lost, or no room for it) is replaced by a new context holding the old
  // one's state and, withList, its list. False, the last error set, when no
  // context can be made current.
  bool Bind(bool withList = true);
  void SetUpState();
  // Compiles the list of what is shown; false when memory ran out.
  bool CompileList();

  // What the list holds, to compile it again in a new context.
  struct Shown {
    CPlotCellArray cells;
    AcGePoint3d centre;
    double extent = 0, unitScale = 1;
  } m_shown;
  bool m_bStale = false;  // the context does not hold the view's state yet
};

// Ground grid of an extent (drawing units): step = 5 m in drawing units
// (whole), w = whole steps in the extent; lines from -w x step to w x step.
void PreviewGridSpacing(double extent, double unitScale, int& step, int& w);

// Bytes the preview's display list of the cells takes, with the ground grid
// of the extent (drawing units).
size_t PreviewListBytes(const CPlotCellArray& cells, double extent, double unitScale);

// The view of the envelope window (null while none); for tests.
CEnvelopeGLView* EnvelopePreviewView();
// Registers the preview with the envelope window's preview interface.
void RegisterEnvelopeGLView();
