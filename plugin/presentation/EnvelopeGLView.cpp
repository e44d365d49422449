/*
 * Draws the plot outlines of one generation as solids over a ground grid, using OpenGL on an
 * existing window. Showing a generation reads the plot file, compares a memory estimate with the
 * room left, copies the outlines into m_shown and compiles them into a display list, which Render
 * replays from the current camera. m_shown is kept beside the list so that Bind can compile it
 * again after a lost context is replaced. One view exists at a time, reached through the hooks
 * registered at the end.
 */
#include "EnvelopeGLView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "EnvelopePreview.h"
#include "PlotFile.h"
#include "UnitsAndPaths.h"
#include "ViewPixelFormat.h"

namespace {

const char* const kNoMemoryToShow = "内存不足，三维预览未能显示!";

// A local static is constructed on first use, so the holder does not depend on initialisation
// order between source files.
std::unique_ptr<CEnvelopeGLView>& View() {
  static std::unique_ptr<CEnvelopeGLView> view;
  return view;
}

CVector3d Normalized(CVector3d v) {
  v.Normalize();
  return v;
}

}  // namespace

// The spacing is cut to a whole number and w counts the steps on each side of the centre: extent
// 123 at scale 1 gives step 5 and w 24. A scale below 0.2 gives step 0, and w is then 0 instead of
// a division by zero.
void PreviewGridSpacing(double extent, double unitScale, int& step, int& w) {
  step = (int)(5 * unitScale);
  w = step > 0 ? (int)(extent / step) : 0;
}

// Estimates what the list will take before it is built. A closed square stored as five points
// counts as n = 4, giving 6 faces and 24 vertices; a hexagon gives 6 + 8 = 14 faces and 24 + 24 =
// 48 vertices. The sums are doubles so that large plans cannot overflow them.
size_t PreviewListBytes(const CPlotCellArray& cells, double extent, double unitScale) {
  double faces = 0, vertices = 0;
  for (INT_PTR i = 0; i < cells.GetSize(); ++i) {
    const AcGePoint3dArray& pts = cells[i].m_points;
    int n = pts.length();
    // An outline may repeat its first point at the end; that point adds no side.
    if (n > 1 && pts[n - 1].distanceTo(pts[0]) <= 1e-6) --n;
    if (n < 2) continue;
    // n sides of four vertices; a bottom and a top of one face each up to
    // four points, else of n - 2 triangles.
    faces += n + (n <= 4 ? 2 : 2 * (n - 2));
    vertices += 4.0 * n + (n <= 4 ? 2 * n : 6 * (n - 2));
  }
  const int step = (int)(5 * unitScale);
  // Each of the 2w + 1 grid positions has two lines of two vertices, hence the factor 4.
  if (step > 0) vertices += 4 * (2 * std::floor(extent / step) + 1);  // the ground grid's lines
  const double bytes = faces * kPreviewBytesPerFace + vertices * kPreviewBytesPerVertex;
  // Capped before the cast, since converting a double too large for size_t is undefined.
  return bytes < (double)SIZE_MAX / 2 ? (size_t)bytes : SIZE_MAX / 2;
}

bool CEnvelopeGLView::Setup(CWnd* area) {
  m_hArea = area != nullptr ? area->m_hWnd : NULL;
  if (m_hArea == NULL) return false;
  CRect rect;
  ::GetWindowRect(m_hArea, &rect);
  // At least 1, because the height divides the aspect ratio in SetUpState.
  m_nWidth = rect.Width() > 0 ? rect.Width() : 1;
  m_nHeight = rect.Height() > 0 ? rect.Height() : 1;
  m_hDC = ::GetDC(m_hArea);
  PIXELFORMATDESCRIPTOR pfd = ViewPixelFormat(1);
  const int format = ChoosePixelFormat(m_hDC, &pfd);
  if (format == 0) AfxMessageBox("没找到合适的显示模式!", MB_OK | MB_ICONSTOP);
  if (!SetPixelFormat(m_hDC, format, &pfd)) AfxMessageBox("Can't Set The PixelFormat.", MB_OK | MB_ICONSTOP);
  m_hRC = wglCreateContext(m_hDC);
  if (m_hRC == NULL) {
    if (const char* why = CreationRefusal()) AfxMessageBox(why, MB_OK | MB_ICONSTOP);
    return false;
  }
  if (!wglMakeCurrent(m_hDC, m_hRC)) {
    if (const char* why = BindingRefusal(kNoMemoryToShow)) AfxMessageBox(why, MB_OK | MB_ICONSTOP);
    return false;
  }
  // A provisional viewpoint; Build replaces it while m_bCameraSet is false.
  m_eye.Set(1, 10, 10);
  SetUpState();
  wglMakeCurrent(NULL, NULL);
  return true;
}

// These settings live in the GL context, so they are made again for each replacement context. The
// caller must have made the context current.
void CEnvelopeGLView::SetUpState() {
  glClearColor(0, 0, 0, 1);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  const GLfloat ambient[] = {0.2f, 0.2f, 0.2f, 1}, white[] = {1, 1, 1, 1};
  glEnable(GL_LIGHTING);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT0, GL_SPECULAR, white);
  glEnable(GL_LIGHT0);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  // The mode is chosen before the feature is enabled, because enabling it copies the current
  // colour at once into whichever material properties are then selected.
  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glViewport(0, 0, m_nWidth, m_nHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(60, (double)m_nWidth / m_nHeight, 1, 1000000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// On true the context is current and the caller has to unbind it. Only a memory error leads to a
// replacement context. m_bStale stays set until the state, and the list if wanted, are rebuilt, so
// a failure here is tried again at the next call. Build passes false because it is about to
// replace the outlines anyway.
bool CEnvelopeGLView::Bind(bool withList) {
  if (m_hRC == NULL) return false;
  if (!wglMakeCurrent(m_hDC, m_hRC)) {
    if (GetLastError() != ERROR_NOT_ENOUGH_MEMORY) return false;
    // The old context stays until a new one is made.
    HGLRC fresh = wglCreateContext(m_hDC);
    if (fresh == NULL) {
      if (RendererMissingTold()) {
        // Named by the layer: the view keeps no context and asks for none again.
        wglDeleteContext(m_hRC);
        m_hRC = NULL;
        m_nList = -1;
        SetLastError(ERROR_FILE_NOT_FOUND);
      }
      return false;
    }
    wglDeleteContext(m_hRC);
    m_hRC = fresh;
    m_nList = -1;  // went with the old context; what it held is kept in m_shown
    m_bStale = true;
    if (!wglMakeCurrent(m_hDC, m_hRC)) return false;
  }
  if (m_bStale) {
    SetUpState();
    if (withList && m_shown.cells.GetSize() > 0 && !CompileList()) {
      glDeleteLists(m_nList, 1);
      m_nList = -1;
      wglMakeCurrent(NULL, NULL);
      // Set after the unbinding, so that the caller finds the memory error and not whatever that
      // call left behind.
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    m_bStale = false;
  }
  return true;
}

void CEnvelopeGLView::Render() {
  if (m_hRC == NULL) return;
  // Told once until a frame is drawn again.
  auto refused = [this] {
    const char* why = BindingRefusal(kNoMemoryToShow);
    if (!m_bRenderFailed && why != nullptr) AfxMessageBox(why, MB_OK | MB_ICONSTOP);
    m_bRenderFailed = true;
  };
  if (!Bind()) {
    refused();
    return;
  }
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  gluLookAt(m_eye.x, m_eye.y, m_eye.z, m_target.x, m_target.y, m_target.z, m_up.x, m_up.y, m_up.z);
  // Positioned after gluLookAt because GL transforms a light by the matrix in force at that
  // moment. Placed at the eye, it follows the camera.
  const GLfloat light[] = {(GLfloat)m_eye.x, (GLfloat)m_eye.y, (GLfloat)m_eye.z, 1};
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  if (m_nList >= 0) glCallList(m_nList);
  glFinish();
  const bool drawn = SwapBuffers(m_hDC) != FALSE;  // the renderer lost at this frame: memory
  if (drawn)
    m_bRenderFailed = false;
  else
    refused();
  wglMakeCurrent(NULL, NULL);
}

// False means that the plot file could not be read. Running out of memory is reported here and
// answered with true.
bool CEnvelopeGLView::BuildPreview(const CString& path, int generation) {
  try {
    return Build(path, generation);
  } catch (const std::bad_alloc&) {
    // What was read or compiled is given back; the window goes on.
    DropList();
    AfxMessageBox(kNoMemoryToShow, MB_OK | MB_ICONSTOP);
    return true;
  }
}

bool CEnvelopeGLView::Build(const CString& path, int generation) {
  CPlotFile file(path);
  AcGePoint3d minPt, maxPt;
  double maxHeight = 0;
  bool cumulative = false;
  if (!file.ReadBase(minPt, maxPt, maxHeight, cumulative)) return false;
  m_dMaxHeight = maxHeight;
  const AcGePoint3d centre((minPt.x + maxPt.x) / 2, (minPt.y + maxPt.y) / 2, 0);
  m_dExtent = maxPt.x - minPt.x > maxPt.y - minPt.y ? maxPt.x - minPt.x : maxPt.y - minPt.y;
  if (!m_bCameraSet) {
    // Done for the first preview only, so a later generation keeps the viewpoint the user has
    // chosen. Extent 100 and height 30 put the eye at (0, -200, 60).
    m_eye.Set(0, -2 * m_dExtent, 2 * m_dMaxHeight);
    m_bCameraSet = true;
  }
  CPlotCellArray cells;
  if (!file.ReadGeneration(generation, cells)) return false;
  if (m_hRC == NULL) return true;  // no context: told at set-up
  // Counted before it is built: the renderer does not survive running out.
  const size_t need = PreviewListBytes(cells, m_dExtent, GetUnitScale());
  const size_t left = KdGlAddressSpaceLeft();
  size_t room = kPreviewBudget;
  // SIZE_MAX leaves the fixed budget as it is. When less than the reserve is left, the room
  // becomes 0, as the unsigned subtraction would wrap round to a huge value.
  if (left != SIZE_MAX) room = std::min(room, left > kKdGlRendererReserve ? left - kKdGlRendererReserve : 0);
  if (need > room) {
    // The previous generation is removed and the empty scene drawn, so that the old picture does
    // not pass for the one asked for.
    DropList();
    Render();
    CString text;
    text.Format("三维预览所需内存过多：第%d代的%d个网格需要约%.0f MB，可用%.0f MB，不显示预览!", generation,
                (int)cells.GetSize(), std::ceil(need / 1048576.0), std::floor(room / 1048576.0));
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    return true;
  }
  // A context lost earlier is replaced here, its old list not compiled again.
  if (!Bind(false)) {
    if (const char* why = BindingRefusal(kNoMemoryToShow)) AfxMessageBox(why, MB_OK | MB_ICONSTOP);
    return true;
  }
  // The old list goes before the new one is compiled, so the renderer need not hold both.
  if (m_nList >= 0) glDeleteLists(m_nList, 1);
  m_nList = -1;
  m_shown.cells.RemoveAll();
  m_shown.cells.Copy(cells);
  m_shown.centre = centre;
  m_shown.extent = m_dExtent;
  m_shown.unitScale = GetUnitScale();
  // Drains errors of earlier calls, so that the check at the end of CompileList sees only its own.
  // The loop relies on Bind having made the context current.
  while (glGetError() != GL_NO_ERROR) {
  }
  const bool built = CompileList();
  wglMakeCurrent(NULL, NULL);
  if (!built) {
    DropList();
    Render();
    AfxMessageBox(kNoMemoryToShow, MB_OK | MB_ICONSTOP);
    return true;
  }
  Render();
  return true;
}

// Compiles m_shown into a new list and needs the context current. On failure m_nList still names
// the incomplete list, and the caller has to delete it.
bool CEnvelopeGLView::CompileList() {
  m_nList = (int)glGenLists(1);
  glNewList(m_nList, GL_COMPILE);
  bool built = true;
  try {
    CRenderMesh mesh;
    const CVector3d colour(125, 186, 175);
    for (INT_PTR i = 0; i < m_shown.cells.GetSize(); ++i)
      if (AddPlotOutlineToMesh(m_shown.cells[i].m_points, m_shown.centre, colour, m_shown.cells[i].m_dHeight, mesh))
        mesh.Draw();
  } catch (const std::bad_alloc&) {
    built = false;
  }
  if (built) {
    int step = 0, w = 0;
    PreviewGridSpacing(m_shown.extent, m_shown.unitScale, step, w);
    // A whole number of steps, so lines fall on both borders: step 5 and w 24 run from -120 to 120
    // with 49 lines each way.
    const int half = w * step;
    glNormal3d(0, 0, 1);
    // Recorded in the list along with the lines, so the grid is plain white; lighting is switched
    // on again for the next replay.
    glDisable(GL_LIGHTING);
    glColor3ub(255, 255, 255);
    glBegin(GL_LINES);
    for (int k = 0; k <= 2 * w; ++k) {
      const int c = -half + k * step;
      glVertex3i(-half, c, 0);
      glVertex3i(half, c, 0);
      glVertex3i(c, -half, 0);
      glVertex3i(c, half, 0);
    }
    glEnd();
    glEnable(GL_LIGHTING);
  }
  // The list is always ended: a context left compiling blocks its later calls.
  glEndList();
  if (glGetError() == GL_OUT_OF_MEMORY) built = false;
  return built;
}

void CEnvelopeGLView::DropList() {
  // Cleared even when there is no list, so that a later Bind has nothing to compile again.
  m_shown.cells.RemoveAll();
  if (m_nList < 0) return;
  if (m_hRC != NULL && wglMakeCurrent(m_hDC, m_hRC)) {
    glDeleteLists(m_nList, 1);
    wglMakeCurrent(NULL, NULL);
  }
  m_nList = -1;
}

// Moves the eye sideways along r and upwards along u, then pulls it back to its old distance D
// from the target. Ten pixels shift it by 0.15 D, a turn of about 8.5 degrees when that shift is
// at right angles to the view.
void CEnvelopeGLView::Orbit(int dx, int dy) {
  const CVector3d v = Normalized(m_target - m_eye);
  const CVector3d u = Normalized(m_up);
  CVector3d r;
  r.Cross(v, u);
  r.Normalize();
  const double D = m_eye.Distance(m_target);
  const double s = 0.015 * D;
  const CVector3d p = m_eye + r * (s * dx) + u * (s * dy);
  m_eye = m_target + Normalized(p - m_target) * D;
}

// One wheel notch is 120. The eye vector is scaled from the origin, so a notch forward takes a
// distance of 300 to 200 and a notch back restores it.
void CEnvelopeGLView::Zoom(short delta) {
  if (delta == 120)
    m_eye /= 1.5;
  else if (delta == -120)
    m_eye *= 1.5;
}

void CEnvelopeGLView::Mouse(UINT message, CPoint screen, short wheel) {
  if (m_hArea == NULL || !::IsWindow(m_hArea)) return;
  CRect rect;
  ::GetWindowRect(m_hArea, &rect);
  if (!rect.PtInRect(screen)) return;
  const CPoint at(screen.x - rect.left, screen.y - rect.top);
  ::SetFocus(m_hArea);
  switch (message) {
    case WM_LBUTTONDOWN:
      m_bDragging = true;
      m_last = at;
      break;
    case WM_LBUTTONUP:
      m_bDragging = false;
      break;
    case WM_MOUSEMOVE:
      if (!m_bDragging) break;
      // The differences have opposite signs so that the scene follows the mouse: dragging right
      // moves the eye left, dragging down moves it up.
      Orbit(m_last.x - at.x, at.y - m_last.y);
      Render();
      m_last = at;
      break;
    case WM_MOUSEWHEEL:
      Zoom(wheel);
      Render();
      break;
  }
}

// The list is deleted while its context is current, and the context is unbound before its own
// deletion. The handles are cleared, so a repeated call finds nothing to free. The DC is given
// back only while its window still exists.
void CEnvelopeGLView::Release() {
  if (m_hRC != NULL && m_nList >= 0 && wglMakeCurrent(m_hDC, m_hRC)) glDeleteLists(m_nList, 1);
  m_nList = -1;
  m_shown.cells.RemoveAll();
  wglMakeCurrent(NULL, NULL);
  if (m_hRC != NULL) wglDeleteContext(m_hRC);
  m_hRC = NULL;
  if (m_hDC != NULL && ::IsWindow(m_hArea)) ::ReleaseDC(m_hArea, m_hDC);
  m_hDC = NULL;
}

CEnvelopeGLView* EnvelopePreviewView() { return View().get(); }

void RegisterEnvelopeGLView() {
  // Starts from the hooks already registered, so entries not assigned below keep their values.
  CEnvelopePreviewHooks hooks = EnvelopePreview();
  hooks.create = [](CWnd* area) {
    // The old view gives up its context and DC before the new one sets itself up, perhaps on the
    // same window.
    if (View()) View()->Release();
    View().reset(new CEnvelopeGLView);
    return View()->Setup(area);
  };
  hooks.show = [](const CString& path, int generation) { return View() && View()->BuildPreview(path, generation); };
  hooks.draw = [] {
    if (View()) View()->Render();
  };
  hooks.release = [] {
    if (!View()) return;
    View()->Release();
    View().reset();
  };
  hooks.mouse = [](UINT message, UINT, CPoint point, short wheel) {
    if (View()) View()->Mouse(message, point, wheel);
  };
  RegisterEnvelopePreview(hooks);
}
