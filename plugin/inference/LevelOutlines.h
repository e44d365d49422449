// Level outlines of an envelope generation: the cells united, by storey level
// (every cell at least as high as the level) or by region (cells snapped down
// to a storey top, one outline per run of equal height), and the commands
// that draw them and the height legend on KD_RZ_BLT.
#pragma once

#include <afxtempl.h>

#include <vector>

#include "ColorTable.h"
#include "EnvelopeRecords.h"
#include "PlotRatio.h"

class CLevelOutline {
 public:
  virtual ~CLevelOutline() {}
  double m_dHeight = 0;  // drawing units
  AcGePoint3dArray m_outline;
};
inline void SerializeElements(CArchive&, CLevelOutline*, INT_PTR) { AfxThrowNotSupportedException(); }

class CLevelOutlineSet {
 public:
  virtual ~CLevelOutlineSet() {}
  // One outline per level of the storeys (metres) holding every cell that reaches it.
  bool BuildHeightContours(const CPlotCellArray& cells, const CStoreyHeightArray& storeys);
  // One outline per run of cells sharing a height snapped down to a storey top.
  bool BuildHeightRegions(const CPlotCellArray& cells, const CStoreyHeightArray& storeys);
  // United with the first outline of the same height that shares an edge with it.
  void AddOutline(double height, const AcGePoint3dArray& outline);
  // Unites pairs until nothing changes.
  void MergeAll();
  // Unit scale used by the builders (GetUnitScale when not set).
  double m_dUnitScale = 0;
  // Plain: every outline of the height tried in turn, and MergeAll starts
  // again from the first pair after each union. Otherwise one whose plan box
  // lies apart from the other's is passed over (no side of it can lie on a
  // side of the other), and MergeAll tries each pair once: the same unions in
  // the same order.
  bool m_bPlain = false;

  CArray<CLevelOutline, const CLevelOutline&> m_outlines;

  struct Box {
    double x0, y0, x1, y1;
    bool empty;
  };

 private:
  double Scale() const;
  void AppendPieces(double height, const AcArray<AcGePoint3dArray>& pieces);
  void SyncBoxes();
  void MergeAllOnce();
  bool UnitePair(INT_PTR i, INT_PTR j);
  bool Apart(INT_PTR i, const Box& b) const;
  std::vector<Box> m_boxes;  // of m_outlines, kept beside it
};

// Colour index of the height (drawing units) from the colour bands (metres):
// the height truncated to a whole number, the first band holding it; 0 for none.
int LevelColorIndex(double height, const CColorEntryArray& bands, double unitScale);

// Bodies of c:kdDrawDgx, c:kdDrawDgy and c:kdgdtl.
int DrawLevelOutlinesCommand();
int DrawContoursCommand();
int DrawHeightLegendCommand();
