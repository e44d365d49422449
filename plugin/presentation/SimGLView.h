// The OpenGL view of the simulation window: the site's meshes and window panes
// on a ground square, lit from the sun of the current step, with stencil
// shadow volumes and the clock of the step.
#pragma once

#include <afxwin.h>

#include <vector>

#include "RenderModel.h"
#include "SolarStep.h"
#include "wgl.h"

struct CSimWindowFloor {
  double m_dWidth = 0;
  double m_dHeight = 0;
  double m_dElevation = 0;  // of the sill above the drawing's zero, drawing units
};

class CSimWindowGroup {
 public:
  AcDbObjectId m_id;
  int m_nNumber = 0;
  CVector3d m_insert;  // after the scene shift, z 0
  double m_dAngle = 0;
  bool m_bVisible = true;
  double m_dPaneOffset = 0.01;
  std::vector<CSimWindowFloor> m_floors;
  // Two panes a floor, either side of the wall through the insertion point.
  void Draw() const;
};

// Text into the GL window: rasterised by GDI into a monochrome bitmap, drawn with glBitmap.
class CGLBitmapText {
 public:
  virtual ~CGLBitmapText() {}
  void DrawText(float x, float y, const CString& text, HFONT font, float r, float g, float b);
  void DrawBitmapString(int x, int y, const CString& text, HFONT font);
};

// x = cos N(azimuth + pi), y = sin N(azimuth + pi), z = tan altitude, w = 0.
void ComputeLightVector(const CSolarStep& step, float light[4]);
CVector3d ExtrudePoint(const CVector3d& p, const float light[4], double distance);
void DrawShadowVolume(const CRenderMesh& mesh, const float light[4], double distance);

class CSimGLView {
 public:
  CSimGLView();
  ~CSimGLView();

  bool CreateContext(HDC dc);
  void InitGL();
  void Reshape(int width, int height);
  // A frame that cannot be drawn (no context current, the renderer out of
  // memory) is told once until one is drawn again; a context lost at it is
  // replaced at the next draw.
  void RenderFrame();
  void UpdateShadows();
  void BuildSceneList();
  void BuildShadowList();
  void DrawScene();
  void DrawClock();
  void Pan(double dx, double dy);
  void ZoomExtents(const CVector3d& min, const CVector3d& max);
  void SetEye(const CVector3d& e) { m_eye = e; }
  void SetTarget(const CVector3d& t) { m_target = t; }
  void ReleaseContext();
  // Makes the view's context current (false without one).
  bool MakeCurrent();
  // Makes the view's context current to draw: one refused for memory (its
  // renderer lost, or no room for it) is replaced by a new context holding
  // what the old one held (state, projection, lists). False, the last error
  // set, when no context can be made current (ERROR_FILE_NOT_FOUND from the
  // renderer found missing on).
  bool MakeCurrentToDraw();
  bool StepInTable() const { return m_nCurrentStep >= 0 && m_nCurrentStep < m_steps.GetSize(); }

  HDC m_hDC = NULL;
  HGLRC m_hRC = NULL;
  double m_dHalfExtent = 1.0;
  double m_dInitialHalfExtent = 1.0;
  double m_dSceneTop = 1.0;
  double m_dWheelZoom = 1.5;
  CFont m_clockFont;  // owns the clock font
  HFONT m_hClockFont = NULL;
  CGLBitmapText* m_pText = nullptr;
  int m_nCurrentStep = 0;
  bool m_bShadowsDirty = false;
  GLint m_nShadowList = -1;
  GLint m_nSceneList = -1;
  CVector3d m_eye{0, -100, 0}, m_target{0, 0, 0}, m_up{0, 0, 1};
  double m_dPanBase = 100.0;
  std::vector<CRenderMesh> m_meshes;
  std::vector<CSimWindowGroup> m_windows;
  CSolarStepArray m_steps;
  bool m_bBeijingTime = true;
  float m_light[4] = {1, 1, 1, 0};
  int m_nViewWidth = 1, m_nViewHeight = 1;
  CVector3d m_sceneMin{0, 0, 0}, m_sceneMax{100, 100, 100};
  bool m_bFailureTold = false;
  // The renderer program missing, named by the GL layer: no context is asked
  // for again, and the view's acts end as told.
  bool m_bRendererMissing = false;
  int m_nFailuresShown = 0;  // the view's failure boxes shown so far

 private:
  void FinishFrame();
  void TellFailure(const char* text);
  void SetUpState();
  void Project(int width, int height);
  void CompileSceneList();
  double m_dSceneListExtent = 1.0;  // the half-extent the scene list is built at
  bool m_bStale = false;            // the context does not hold the view's state yet
};
