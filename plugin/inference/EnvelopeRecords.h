// Records of the envelope inference: the grid cells of the base plots with
// their heights (CPlotCell), the plot set of the envelope window (CPlotSet),
// the window points the search protects (CEnvelopeWindow) and one result of
// the search (CEnvelopeGeneration).
//
// Lengths and heights are drawing units (metres times the unit scale); areas
// and volumes handed to the user are square and cubic metres; times are
// minutes of the day.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <vector>

#include "BuildingRecord.h"
#include "DrawingRecords.h"
#include "MinutePair.h"
#include "SolarStep.h"
#include "dbid.h"
#include "gearrays.h"
#include "gepnt2d.h"
#include "gepnt3d.h"

typedef CArray<AcGePoint3dArray, const AcGePoint3dArray&> CPlotOutlineArray;
typedef CArray<double, double> CPlotHeightArray;

// Minutes of a day: every minute of a window or a step lies in 0 .. 1440.
const int kMinutesPerDay = 1440;

// The highest envelope a plot may take, metres: no building is higher.
const double kPlotMaxHeightMetres = 1000;
// The lowest: below a millimetre a plot holds nothing ("%f" in PLOTHEIGHT
// keeps it, and no cell of it can be lowered beneath a ray's clearance).
const double kPlotMinHeightMetres = 0.001;
// The larger side of the plots' rectangle, metres (the working file's base).
const double kPlotMaxSiteMetres = 20000;

// The most cells a grid may have: 2 km square at 2 m.
const int kPlotMaxCells = 1000000;

// What a run's recorded generations may take, their memory and their blocks
// in the working file counted together, before each is kept: 64 MB. Their
// heaviest user, a project's import (the file's bytes and the parsed file,
// then the list, the window's copy, the search's copy and the working file
// rewritten), holds at most about 5 times as much (PlotReadBudget()), so
// every path stays below 512 MB.
const size_t kEnvelopeRecordBudget = (size_t)64 << 20;
// The budget in force: kEnvelopeRecordBudget, or less when the environment
// variable KD_ENVELOPE_BUDGET holds a smaller number of bytes (tests).
size_t EnvelopeRecordBudget();

// A plot's height in metres ("PLOTHEIGHT" 10001, "%f"): a number of the
// lowest to the highest and nothing else but blanks around it.
extern const KdXdataItem<double> kPlotHeightRecord;
// The plot's height when its record reads (kPlotHeightRecord).
bool ReadPlotHeight(const AcDbObjectId& id, double& metres);

// The codecs of the envelope's drawing records (the plot height, the level
// outline mark) with generators over their writers' range, for the
// round-trip property test.
void AddEnvelopeRecordCodecs(std::vector<KdCodecEntry>& out);

// "%f" less every trailing '0', then every trailing '.'.
CString TrimmedReal(double value);

class CPlotCell {
 public:
  CPlotCell() : m_dHeight(0), m_dMaxHeight(0), m_dVolume(0) {}
  CPlotCell(const AcGePoint3dArray& points, double height)
      : m_points(points), m_dHeight(height), m_dMaxHeight(height), m_dVolume(0) {}

  // |area| x height / s^3 in cubic metres; stored in the cell.
  double ComputeVolume(double unitScale);
  // |area| / s^2 in square metres.
  double GetArea(double unitScale) const;
  // Centre of the bounding rectangle of the points.
  AcGePoint2d GetCentre() const;

  AcGePoint3dArray m_points;  // z 0; the closing edge runs back to the first
  double m_dHeight;
  double m_dMaxHeight;
  double m_dVolume;
};
inline void SerializeElements(CArchive&, CPlotCell*, INT_PTR) { AfxThrowNotSupportedException(); }
typedef CArray<CPlotCell, const CPlotCell&> CPlotCellArray;

// Signed shoelace area of a ring (closing edge implied).
double PolygonArea(const AcGePoint3dArray& points);

// A solar step chosen for one window, with whether it ends its period.
struct CSelectedStep {
  CSolarStep step;
  bool endsPeriod = false;
};
typedef std::vector<CSelectedStep> CSelectedStepList;

class CPlotSet {
 public:
  CPlotSet() : m_dSpacing(1.0) {}

  // Replaces the plots by the accepted ones of ids; false for an empty list
  // (nothing changes) or when some id was refused (a message gives their number).
  bool SetPlots(const AcDbObjectIdArray& ids);
  // Grid cells of every plot at spacingMetres; false when outlines and
  // heights differ in number, the plots' rectangles at the spacing would
  // hold more than kPlotMaxCells, a plot cannot be meshed or no cell results.
  bool BuildCells(const CSolarStepArray& steps, double spacingMetres);
  // Steps whose whole minute opens, lies in or closes one of the periods,
  // but those with the sun below the horizon (the step before such a step
  // that closes a period closes it instead).
  bool SelectSteps(const CMinutePairArray& periods, CSelectedStepList& out) const;
  // 0 failure, 1 some cell lowered, 2 none; heights one per cell in cell order.
  int CutForWindow(const AcGePoint3d& window, const CMinutePairArray& periods,
                   std::vector<double>& heights) const;
  void Clear();

  AcDbObjectIdArray m_plotIds;
  CPlotOutlineArray m_outlines;
  CPlotHeightArray m_maxHeights;
  double m_dSpacing;
  CPlotCellArray m_cells;
  CSolarStepArray m_steps;
  double m_dUnitScale = 1.0;  // of the cells, taken by BuildCells
};

// Plain form of the cut, kept beside the fast one to check it: every
// selected step, every cell, every edge, direct ray-edge intersection.
int ReferenceCutForWindow(const CPlotCellArray& cells, const CSelectedStepList& steps,
                          const AcGePoint3d& window, double unitScale, std::vector<double>& heights);

// The calendar seconds that seed new window records, read from the host's
// clock (CTime::GetCurrentTime); tests set their own.
using EnvelopeClock = std::function<time_t()>;
void SetEnvelopeClock(EnvelopeClock clock);  // empty: the host's clock
time_t EnvelopeNow();

class CEnvelopeWindow {
 public:
  CEnvelopeWindow();
  CEnvelopeWindow(const AcGePoint3d& point, const CMinutePairArray& lit, bool cumulative, int step);
  CEnvelopeWindow(const CEnvelopeWindow& other);
  // Copies everything but the random states: the target keeps its own.
  CEnvelopeWindow& operator=(const CEnvelopeWindow& other);

  void BuildMinuteLists();
  // The protected periods for required minutes; false when there are none.
  bool ChoosePeriods(int required, CMinutePairArray& periods);
  // One draw in 0 .. n-1 from the state.
  static unsigned Draw(uint32_t& state, unsigned n);

  AcGePoint3d m_point;
  int m_nStep;
  bool m_bCumulative;
  CMinutePairArray m_litIntervals;
  uint32_t m_randomA;
  uint32_t m_randomB;
  std::vector<std::vector<unsigned>> m_minuteLists;
};
class CEnvelopeWindow;
inline void SerializeElements(CArchive&, CEnvelopeWindow*, INT_PTR) { AfxThrowNotSupportedException(); }
typedef CArray<CEnvelopeWindow, const CEnvelopeWindow&> CEnvelopeWindowArray;

class CEnvelopeGeneration {
 public:
  void Clear() {
    m_cells.RemoveAll();
    m_dVolume = 0;
  }
  CEnvelopeGeneration() = default;
  CEnvelopeGeneration(const CEnvelopeGeneration& o) : m_dVolume(o.m_dVolume) { m_cells.Copy(o.m_cells); }
  CEnvelopeGeneration& operator=(const CEnvelopeGeneration& o) {
    if (this != &o) {
      m_cells.Copy(o.m_cells);
      m_dVolume = o.m_dVolume;
    }
    return *this;
  }
  CPlotCellArray m_cells;
  double m_dVolume = 0;
};
inline void SerializeElements(CArchive&, CEnvelopeGeneration*, INT_PTR) { AfxThrowNotSupportedException(); }
typedef CArray<CEnvelopeGeneration, const CEnvelopeGeneration&> CEnvelopeGenerationArray;

// Generations over one grid, as the search and the import keep them: the
// cells' outlines and maximum heights held once, each generation its cell
// heights and volume (a generation whose maximum heights differ from the
// grid's keeps its own). Materialized cells carry their volumes at the
// list's unit scale.
class CGenerationList {
 public:
  int GetSize() const { return (int)m_records.size(); }
  void Clear();
  // Appends a generation; false (nothing added) when its outlines are not
  // the grid's (the first generation sets the grid).
  bool Add(const CPlotCellArray& cells, double volume);
  // Appends heights over the grid (max empty: the grid's); false when the
  // counts differ from the grid's.
  bool AddHeights(std::vector<double> heights, std::vector<double> max, double volume);
  // The grid of a list without generations.
  void SetGrid(const CPlotOutlineArray& outlines, const std::vector<double>& max);
  double Volume(int i) const { return m_records[(size_t)i].volume; }
  const std::vector<double>& Heights(int i) const { return m_records[(size_t)i].heights; }
  const std::vector<double>& MaxHeights(int i) const;
  const CPlotOutlineArray& Outlines() const { return m_outlines; }
  bool Cells(int i, CPlotCellArray& cells) const;
  bool At(int i, CEnvelopeGeneration& out) const;
  // The first of greatest volume; -1 for none.
  int Best() const;
  // Memory the records hold, the grid included.
  size_t Bytes() const;
  // What one more record of cells heights adds to Bytes().
  static size_t RecordBytes(size_t cells, bool ownMax = false);
  static size_t GridBytes(const CPlotOutlineArray& outlines);
  // One cell of the grid: its outline and maximum height.
  static size_t OutlineBytes(const AcGePoint3dArray& points) {
    return sizeof(AcGePoint3dArray) + sizeof(double) + (size_t)points.length() * sizeof(AcGePoint3d);
  }
  // Every volume again from the heights: |area| x height / s^3 summed.
  void ComputeVolumes(double unitScale);
  bool FromArray(const CEnvelopeGenerationArray& gens);
  void ToArray(CEnvelopeGenerationArray& gens) const;

  double m_dUnitScale = 1.0;

 private:
  struct Record {
    std::vector<double> heights, max;  // max empty: the grid's
    double volume = 0;
  };
  CPlotOutlineArray m_outlines;
  std::vector<double> m_max;
  std::vector<Record> m_records;
  size_t m_bytes = 0;
};
int FindBestGeneration(const CGenerationList& gens, CEnvelopeGeneration& best);

// The first generation of greatest volume and its index (-1 for none).
int FindBestGeneration(const CEnvelopeGenerationArray& gens, CEnvelopeGeneration& best);
// Sum of the cells' volumes (each stored in its cell).
double SumCellVolumes(CPlotCellArray& cells, double unitScale);
