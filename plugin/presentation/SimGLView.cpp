/*
 * Draws the solar simulation through OpenGL: a lit scene with stencil shadows and a clock, seen
 * through an orthographic view. RenderFrame drives a frame: it binds the context, recompiles the
 * shadow list when the step changed, draws an ambient pass, counts shadow volumes in the stencil,
 * then draws the lit pass where the count is zero. Scene and shadow geometry live in display lists
 * that belong to the context, so a context replaced after a memory failure gets its state,
 * projection and both lists made again before drawing. CreateContext must succeed before anything
 * here can draw.
 */
#include "SimGLView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "GeomHelpers.h"
#include "ViewPixelFormat.h"

namespace {

const char* const kNoMemoryToShow = "内存不足，三维仿真未能显示!";
const double kPi = 3.14159265358979323846;
}  // namespace

// Overwrites the current matrix, so the caller pushes it first, as DrawScene does. The colour is
// set before the string is drawn because the raster position takes the colour current at that
// moment. Lighting is on afterwards whatever it was before.
void CGLBitmapText::DrawText(float x, float y, const CString& text, HFONT font, float r, float g, float b) {
  glLoadIdentity();
  glPushAttrib(GL_CURRENT_BIT);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glColor3f(r, g, b);
  glTranslatef(x, y, 100);
  DrawBitmapString(0, 0, text, font);
  glEnable(GL_LIGHTING);
  glPopAttrib();
}

// Renders the text through GDI into a monochrome bitmap and passes its bits to glBitmap. Both
// sides store rows bottom up here (biHeight is positive), so nothing has to be flipped. Empty text
// has no extent and draws nothing.
void CGLBitmapText::DrawBitmapString(int x, int y, const CString& text, HFONT font) {
  CDC dc;
  dc.CreateCompatibleDC(NULL);
  CFont* oldFont = dc.SelectObject(CFont::FromHandle(font));
  CSize size = dc.GetTextExtent(text);
  if (size.cx > 0 && size.cy > 0) {
    CBitmap bitmap;
    bitmap.CreateBitmap(size.cx, size.cy, 1, 1, NULL);
    CBitmap* oldBitmap = dc.SelectObject(&bitmap);
    dc.SetBkColor(RGB(0, 0, 0));
    dc.SetTextColor(RGB(255, 255, 255));
    dc.TextOut(0, 0, text);
    // DIB rows are padded to 32 bits: a text 50 pixels wide gives 64, or 8 bytes a row. The same
    // padded width goes to glBitmap, so its rows match with an unpack alignment of 1.
    int width = ((size.cx + 31) / 32) * 32;
    std::vector<unsigned char> bits((size_t)width / 8 * size.cy);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = size.cx;
    bmi.bmiHeader.biHeight = size.cy;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 1;
    bmi.bmiHeader.biCompression = BI_RGB;
    ::GetDIBits(dc.GetSafeHdc(), (HBITMAP)bitmap.GetSafeHandle(), 0, size.cy, bits.data(), &bmi, DIB_RGB_COLORS);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos2i(x, y);
    glBitmap(width, size.cy, 0, 0, 0, 0, bits.data());
    // GDI does not delete a bitmap still selected into a DC, so the old one goes back first.
    dc.SelectObject(oldBitmap);
    bitmap.DeleteObject();
  }
  dc.SelectObject(oldFont);
  dc.DeleteDC();
}

// Gives the direction towards the sun, opposite the shadow. The horizontal part has length 1, so
// the height is the tangent of the altitude in radians: at 45 degrees z is 1. The zero in light[3]
// marks a direction rather than a position.
void ComputeLightVector(const CSolarStep& step, float light[4]) {
  double a = NormalizeAngle(step.m_dShadowAzimuth + kPi);
  light[0] = (float)std::cos(a);
  light[1] = (float)std::sin(a);
  light[2] = (float)std::tan(step.m_dAltitude);
  light[3] = 0;
}

// Moves a point away from the light. For a direction, distance multiplies the light vector without
// normalizing it; for a position, it multiplies the offset from the light to the point.
CVector3d ExtrudePoint(const CVector3d& p, const float light[4], double distance) {
  CVector3d l(light[0], light[1], light[2]);
  if (light[3] == 0) return p - l * distance;
  return p + (p - l) * distance;
}

// Draws the faces turned to the light as the near cap, and a side quad for each edge left unpaired
// among them. The vertex order matters throughout, since RenderFrame separates front from back
// faces by culling.
void DrawShadowVolume(const CRenderMesh& mesh, const float light[4], double distance) {
  std::vector<std::pair<int, int>> edges;
  // An edge met a second time, in either direction, is erased: two accepted faces share it, so it
  // is not on the outline. The stored direction is that of the face that added it. The search is
  // linear, so the cost grows with the square of the outline.
  auto addEdge = [&edges](int a, int b) {
    for (size_t k = 0; k < edges.size(); ++k) {
      if ((edges[k].first == a && edges[k].second == b) || (edges[k].first == b && edges[k].second == a)) {
        edges.erase(edges.begin() + k);
        return;
      }
    }
    edges.push_back({a, b});
  };
  for (const CRenderFace& f : mesh.m_faces) {
    // Positive when the face looks towards the light. With light[3] zero the plane's offset drops
    // out. Faces edge on to the light count as lit; those turned away are taken only for two-sided
    // meshes, with their order reversed.
    double d = light[0] * f.plane[0] + light[1] * f.plane[1] + light[2] * f.plane[2] + light[3] * f.plane[3];
    if (!(d >= 0 || mesh.m_bTwoSided)) continue;
    bool rev = d < 0;
    const int* i = f.index;
    std::vector<int> order = f.kind == 7 ? std::vector<int>{i[0], i[1], i[2], i[3]} : std::vector<int>{i[0], i[1], i[2]};
    // For vertices 4, 5, 6, 7 the reversal gives 7, 6, 5, 4 and the rotation 4, 7, 6, 5, so the
    // edges run 4-7, 7-6, 6-5, 5-4.
    if (rev) std::reverse(order.begin(), order.end());
    // Edges: forward (i0, i1), ...; reversed (i0, i3), (i3, i2), ...: the same as walking the reversed order
    // starting from i0.
    if (rev) std::rotate(order.begin(), order.end() - 1, order.end());
    for (size_t k = 0; k < order.size(); ++k) addEdge(order[k], order[(k + 1) % order.size()]);
    glBegin(f.kind == 7 ? GL_QUADS : GL_TRIANGLES);
    std::vector<int> cap = f.kind == 7 ? std::vector<int>{i[0], i[1], i[2], i[3]} : std::vector<int>{i[0], i[1], i[2]};
    if (rev) std::reverse(cap.begin(), cap.end());
    for (int v : cap) GlVertex(mesh.m_vertices[v].x, mesh.m_vertices[v].y, mesh.m_vertices[v].z, true);
    glEnd();
  }
  glBegin(GL_QUADS);
  for (const auto& e : edges) {
    const CVector3d& p = mesh.m_vertices[e.first];
    const CVector3d& q = mesh.m_vertices[e.second];
    CVector3d pf = ExtrudePoint(p, light, distance), qf = ExtrudePoint(q, light, distance);
    // The side runs along the edge from q to p, against the cap's p to q, so cap and sides keep
    // one consistent orientation.
    GlVertex(q.x, q.y, q.z, true);
    GlVertex(p.x, p.y, p.z, true);
    GlVertex(pf.x, pf.y, pf.z, false);
    GlVertex(qf.x, qf.y, qf.z, false);
  }
  glEnd();
}

// Each floor gets two parallel panes, set off to opposite sides of the insertion point and facing
// apart. With angle 0, offset 0.1 and width 2, the first stands at x + 0.1 from y - 1 to y + 1
// with its normal along +x, the second at x - 0.1 facing -x.
void CSimWindowGroup::Draw() const {
  if (!m_bVisible) return;
  for (const CSimWindowFloor& fl : m_floors) {
    CVector3d base(m_insert.x, m_insert.y, fl.m_dElevation);
    double half = fl.m_dWidth / 2;
    auto at = [](const CVector3d& p, double angle, double dist) {
      return CVector3d(p.x + dist * std::cos(angle), p.y + dist * std::sin(angle), p.z);
    };
    CVector3d c1 = at(base, m_dAngle, m_dPaneOffset), c2 = at(base, m_dAngle + kPi, m_dPaneOffset);
    CVector3d up(0, 0, fl.m_dHeight);
    auto pane = [&](const CVector3d& c, double a1, double a2) {
      CVector3d p0 = at(c, a1, half), p1 = at(c, a2, half), p2 = p1 + up, p3 = p0 + up;
      CVector3d n;
      n.Cross(p1 - p0, p2 - p1);
      n.Normalize();
      glBegin(GL_QUADS);
      glNormal3d(n.x, n.y, n.z);
      GlVertex(p0.x, p0.y, p0.z, true);
      GlVertex(p1.x, p1.y, p1.z, true);
      GlVertex(p2.x, p2.y, p2.z, true);
      GlVertex(p3.x, p3.y, p3.z, true);
      glEnd();
    };
    pane(c1, m_dAngle - kPi / 2, m_dAngle + kPi / 2);
    pane(c2, m_dAngle + kPi / 2, m_dAngle - kPi / 2);
  }
}

CSimGLView::CSimGLView() {
  m_pText = new CGLBitmapText;
  m_clockFont.CreateFont(-20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_MODERN, "Arial");
  m_hClockFont = (HFONT)m_clockFont.GetSafeHandle();
}

// The lists are deleted while their context can still be bound; ReleaseContext then drops the
// context itself.
CSimGLView::~CSimGLView() {
  if (m_hRC && MakeCurrent()) {
    if (m_nShadowList != -1) glDeleteLists(m_nShadowList, 1);
    if (m_nSceneList != -1) glDeleteLists(m_nSceneList, 1);
  }
  m_meshes.clear();
  m_windows.clear();
  m_steps.RemoveAll();
  ReleaseContext();
  delete m_pText;
}

// The pixel format has to be set on the DC before a context is made for it. The DC is kept for
// later binding and swapping, so it must outlive the view's drawing. On failure m_hRC is left
// NULL.
bool CSimGLView::CreateContext(HDC dc) {
  m_hDC = dc;
  PIXELFORMATDESCRIPTOR pfd = ViewPixelFormat(8);  // overlapping volumes count past 1
  int format = ChoosePixelFormat(dc, &pfd);
  if (!format) {
    ::MessageBox(NULL, "没找到合适的显示模式", "Error", MB_OK | MB_ICONSTOP);
    return false;
  }
  if (!SetPixelFormat(dc, format, &pfd)) {
    ::MessageBox(NULL, "Can't Set The PixelFormat.", "ERROR", MB_OK | MB_ICONSTOP);
    return false;
  }
  m_hRC = wglCreateContext(dc);
  if (!m_hRC) {
    m_bRendererMissing = RendererMissingTold();
    if (const char* why = CreationRefusal()) ::MessageBox(NULL, why, "ERROR", MB_OK | MB_ICONSTOP);
    return false;
  }
  if (!wglMakeCurrent(dc, m_hRC)) {
    if (const char* why = BindingRefusal(kNoMemoryToShow)) ::MessageBox(NULL, why, "ERROR", MB_OK | MB_ICONSTOP);
    wglDeleteContext(m_hRC);
    m_hRC = NULL;
    return false;
  }
  return true;
}

bool CSimGLView::MakeCurrent() { return m_hRC && wglMakeCurrent(m_hDC, m_hRC); }

// Binds the context for drawing, replacing it only when binding failed for lack of memory; other
// failures just return false. GetLastError must be read straight after the failed binding, before
// another call can change it.
bool CSimGLView::MakeCurrentToDraw() {
  if (m_bRendererMissing) {
    SetLastError(ERROR_FILE_NOT_FOUND);  // as the layer refused it
    return false;
  }
  if (!MakeCurrent()) {
    if (!m_hRC || GetLastError() != ERROR_NOT_ENOUGH_MEMORY) return false;
    // The old context stays until a new one is made: a frame asked of the
    // view meanwhile is still refused for memory.
    HGLRC fresh = wglCreateContext(m_hDC);
    if (!fresh) {
      m_bRendererMissing = RendererMissingTold();
      return false;
    }
    // Also resets the list names to -1, so names from the old context are not deleted in the new
    // one.
    ReleaseContext();
    m_hRC = fresh;
    // Set before the new context is bound: if that fails, or a list build below throws, the next
    // call still does the whole setup.
    m_bStale = true;
    if (!MakeCurrent()) return false;
  }
  if (m_bStale) {
    SetUpState();
    Project(m_nViewWidth, m_nViewHeight);
    CompileSceneList();
    BuildShadowList();
    m_bShadowsDirty = false;
    m_bStale = false;
  }
  return true;
}

void CSimGLView::ReleaseContext() {
  if (!m_hRC) return;
  wglMakeCurrent(NULL, NULL);
  wglDeleteContext(m_hRC);
  m_hRC = NULL;
  m_nSceneList = m_nShadowList = -1;  // went with the context
}

// Needs the steps, meshes and extent in place, since both lists are compiled from them. The eye is
// set to the view direction itself, with the target at the origin.
void CSimGLView::InitGL() {
  if (!MakeCurrentToDraw()) return;
  SetUpState();
  if (StepInTable()) ComputeLightVector(m_steps[m_nCurrentStep], m_light);
  GetViewDirection(m_eye);
  m_target.Set(0, 0, 0);
  m_dPanBase = m_dHalfExtent;
  BuildSceneList();
  BuildShadowList();
}

// Holds state that belongs to the context, so it must run again for each new one. Colour material
// lets the glColor calls in the lists set ambient and diffuse.
void CSimGLView::SetUpState() {
  glClearColor(0.49803922f, 0.7490196f, 1.0f, 1.0f);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  const GLfloat one[4] = {1, 1, 1, 1}, amb[4] = {0.25f, 0.25f, 0.25f, 1};
  glLightfv(GL_LIGHT0, GL_DIFFUSE, one);
  glLightfv(GL_LIGHT0, GL_SPECULAR, one);
  glLightfv(GL_LIGHT0, GL_AMBIENT, amb);
  glEnable(GL_LIGHT0);
  glEnable(GL_COLOR_MATERIAL);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, amb);
  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  glMaterialfv(GL_FRONT, GL_SPECULAR, one);
  glMateriali(GL_FRONT, GL_SHININESS, 128);
}

// Sizes below 1 are raised to 1 because Project divides by both.
void CSimGLView::Reshape(int width, int height) {
  if (width <= 0) width = 1;
  if (height <= 0) height = 1;
  if (!MakeCurrentToDraw()) {
    // The size a context made later is shaped to.
    m_nViewWidth = width;
    m_nViewHeight = height;
    return;
  }
  Project(width, height);
}

// The shorter side of the window spans -s to s and the longer one is widened in proportion: at 800
// by 400 with s = 10, x runs from -20 to 20 and y from -10 to 10. The modelview matrix is left
// selected, as the drawing code expects.
void CSimGLView::Project(int width, int height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  double s = m_dHalfExtent;
  if (height < width)
    glOrtho(-s * width / height, s * width / height, -s, s, -1000 * s, 1000 * s);
  else
    glOrtho(-s, s, -s * height / width, s * height / width, -1000 * s, 1000 * s);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  m_nViewWidth = width;
  m_nViewHeight = height;
}

// Remembers the extent the ground was sized with, so a recompilation for a new context gives the
// same ground even if m_dHalfExtent has changed since.
void CSimGLView::BuildSceneList() {
  m_dSceneListExtent = m_dHalfExtent;
  CompileSceneList();
}

void CSimGLView::CompileSceneList() {
  if (m_meshes.empty()) return;
  if (m_nSceneList != -1) glDeleteLists(m_nSceneList, 1);
  m_nSceneList = (GLint)glGenLists(1);
  glNewList(m_nSceneList, GL_COMPILE);
  // The list is ended whatever ends the drawing: a context left compiling
  // blocks its later calls (closing too).
  try {
    double s = m_dSceneListExtent;
    glColor3ub(0, 184, 46);
    glBegin(GL_QUADS);
    glNormal3d(0, 0, 1);
    glVertex3d(-5 * s, -5 * s, 0);
    glVertex3d(-5 * s, 5 * s, 0);
    glVertex3d(5 * s, 5 * s, 0);
    glVertex3d(5 * s, -5 * s, 0);
    glEnd();
    for (const CRenderMesh& m : m_meshes) m.Draw();
    glColor3ub(127, 159, 255);
    for (const CSimWindowGroup& w : m_windows) w.Draw();
  } catch (...) {
    glEndList();
    throw;
  }
  glEndList();
}

void CSimGLView::BuildShadowList() {
  if (StepInTable()) ComputeLightVector(m_steps[m_nCurrentStep], m_light);
  if (m_nShadowList != -1) glDeleteLists(m_nShadowList, 1);
  m_nShadowList = (GLint)glGenLists(1);
  glNewList(m_nShadowList, GL_COMPILE);
  // Recorded into the list along with the matching enable, so calling the list draws the volumes
  // unlit and leaves lighting on.
  glDisable(GL_LIGHTING);
  try {
    for (const CRenderMesh& m : m_meshes) DrawShadowVolume(m, m_light, 1.0e7);
  } catch (...) {
    glEnable(GL_LIGHTING);
    glEndList();
    throw;
  }
  glEnable(GL_LIGHTING);
  glEndList();
}

// Leaves the dirty flag set while no valid step is selected, so the rebuild happens once there is
// one. The context must already be current.
void CSimGLView::UpdateShadows() {
  if (StepInTable() && m_bShadowsDirty) {
    m_bShadowsDirty = false;
    BuildShadowList();
  }
}

// Runs once per pass. The clock is drawn with an identity matrix and no depth test, so the scene
// cannot hide it.
void CSimGLView::DrawScene() {
  glPushMatrix();
  if (m_nSceneList != -1) glCallList(m_nSceneList);
  glPopMatrix();
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  DrawClock();
  glEnable(GL_DEPTH_TEST);
  glPopMatrix();
}

void CSimGLView::DrawClock() {
  if (!StepInTable()) return;
  // Minutes since midnight: 605 shows as 10:05.
  int m = (int)m_steps[m_nCurrentStep].m_dMinute;
  CString text;
  text.Format("%2d:%02d", m / 60, m % 60);
  double s = m_dHalfExtent;
  float x = (float)(-((double)m_nViewWidth / m_nViewHeight) * s / 1.02);
  float y = (float)(s / 1.15);
  m_pText->DrawText(x, y, text, m_hClockFont, 255, 0, 0);
}

void CSimGLView::RenderFrame() {
  if (!MakeCurrentToDraw()) {
    if (const char* why = BindingRefusal(kNoMemoryToShow)) TellFailure(why);
    return;
  }
  UpdateShadows();
  glEnable(GL_DEPTH_TEST);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glLoadIdentity();
  gluLookAt(m_eye.x, m_eye.y, m_eye.z, m_target.x, m_target.y, m_target.z, m_up.x, m_up.y, m_up.z);
  // Set after gluLookAt, because GL transforms the position by the current matrix; earlier, the
  // light would turn with the camera. The shading follows the step's azimuth at a fixed height,
  // while the shadows use the full m_light.
  const GLfloat pos[4] = {m_light[0], m_light[1], 0.35f, 0};
  glLightfv(GL_LIGHT0, GL_POSITION, pos);
  // Shadowed pass: ambient only.
  glEnable(GL_LIGHTING);
  glDisable(GL_LIGHT0);
  DrawScene();
  // With the sun below the horizon nothing is lit: the ambient pass is all.
  if (StepInTable() && m_steps[m_nCurrentStep].BelowHorizon()) {
    FinishFrame();
    return;
  }
  // Volumes into the stencil (depth fail).
  glEnable(GL_LIGHT0);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glEnable(GL_CULL_FACE);
  // The volumes are tested against the scene's depth but must not change it, or the lit pass would
  // compare with them.
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_LESS);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 0, ~0u);
  glStencilOp(GL_KEEP, GL_INCR, GL_KEEP);
  // Back faces count up first, then front faces count down, because GL_INCR and GL_DECR clamp and
  // a decrement at 0 would be lost. A surface inside one volume fails only against the back face
  // and ends at 1, in shadow; one in front of the volume gets +1 and -1, one behind it gets
  // neither, and both end at 0.
  glCullFace(GL_FRONT);
  if (m_nShadowList != -1) glCallList(m_nShadowList);
  glStencilOp(GL_KEEP, GL_DECR, GL_KEEP);
  glCullFace(GL_BACK);
  if (m_nShadowList != -1) glCallList(m_nShadowList);
  // Lit pass where no volume covers the pixel.
  glDepthMask(GL_TRUE);
  // The lit pass redraws the same geometry at equal depth, which GL_LESS would reject.
  glDepthFunc(GL_LEQUAL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glCullFace(GL_FRONT);
  glDisable(GL_CULL_FACE);
  glStencilFunc(GL_EQUAL, 0, ~0u);
  glEnable(GL_LIGHT0);
  DrawScene();
  glDepthFunc(GL_LESS);
  glDisable(GL_STENCIL_TEST);
  FinishFrame();
}

// Reads every pending GL error so none carries into the next frame; only running out of memory is
// told. A frame without it clears the told flag, so a later failure gets a box again.
void CSimGLView::FinishFrame() {
  glFinish();
  SwapBuffers(m_hDC);
  // The lists or the frame ran out of memory in the renderer.
  GLenum error = GL_NO_ERROR, last;
  while ((last = glGetError()) != GL_NO_ERROR)
    if (last == GL_OUT_OF_MEMORY) error = last;
  if (error == GL_OUT_OF_MEMORY)
    TellFailure(kNoMemoryToShow);
  else
    m_bFailureTold = false;
}

// Shows one box for a run of failing frames. The count of boxes lets a capture see whether one
// appeared since it began.
void CSimGLView::TellFailure(const char* text) {
  if (!m_bFailureTold) {
    ++m_nFailuresShown;
    ::MessageBox(NULL, text, "ERROR", MB_OK | MB_ICONSTOP);
  }
  m_bFailureTold = true;
}

// Moves eye and target together in the screen plane, so the view direction stays. With a pan base
// of 100, dx = 10 moves 4.86 units. The up vector must not be parallel to the view direction, or
// there is no right vector.
void CSimGLView::Pan(double dx, double dy) {
  double k = m_dPanBase * 0.00486;
  CVector3d f = m_target - m_eye, u = m_up, right, trueUp;
  f.Normalize();
  u.Normalize();
  right.Cross(f, u);
  right.Normalize();
  trueUp.Cross(right, f);
  trueUp.Normalize();
  CVector3d move = (right * dx + trueUp * dy) * k;
  m_eye += move;
  m_target += move;
}

// Keeps the view direction, which needs eye and target to differ. For a box from (0,0,0) to
// (3,4,0) the target is (1.5,2,0) and the eye stands 7.5 away. The projection is orthographic, so
// this distance does not change the scale; m_dHalfExtent does.
void CSimGLView::ZoomExtents(const CVector3d& min, const CVector3d& max) {
  CVector3d centre = (min + max) * 0.5;
  double distance = (max - min).Length() * 1.5;
  CVector3d dir = m_eye - m_target;
  dir.Normalize();
  m_eye = centre + dir * distance;
  m_target = centre;
}
