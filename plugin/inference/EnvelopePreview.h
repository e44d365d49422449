// What the envelope window asks of the 3D preview and of the plot-ratio
// window, which live in code that registers itself here. Until something is
// registered every call does nothing (answers false).
#pragma once

#include <afxwin.h>

#include <functional>

struct CEnvelopePreviewHooks {
  // The preview made on the window's preview area (static 641).
  std::function<bool(CWnd* area)> create;
  // Generation number of the file shown in the preview; false when unreadable.
  std::function<bool(const CString& path, int generation)> show;
  // Draws the preview once.
  std::function<void()> draw;
  // Frees the preview's display list and rendering context.
  std::function<void()> release;
  // Mouse messages over the window (wheel, move, left button) for zoom and orbit.
  std::function<void(UINT message, UINT flags, CPoint point, short wheel)> mouse;
  // Opens the plot-ratio window on a generation of the file.
  std::function<bool(const CString& path, int generation)> openPlotRatio;
};

void RegisterEnvelopePreview(const CEnvelopePreviewHooks& hooks);
const CEnvelopePreviewHooks& EnvelopePreview();
