// CAD library: host wrappers used by every part of the plug-in.
//
// Command line, host variables and LISP symbols, entity data and keyed extended
// data, selection sets and single picks, layers, entity creation, curve
// division, plan geometry, undo brackets and a stop watch.
//
// Conventions:
// - Texts are GBK. Entities are added to model space of the working database
//   with the database defaults (current layer, current text style).
// - Tolerances: the host's global tolerance (AcGeContext::gTol, equal-point
//   1e-10) unless a routine states its own. Plan routines ignore z.
// - kdPtInArea (point, ring, flag): a point within 1e-6 of the ring counts as
//   inside when the flag is true (building and facade outlines) and outside
//   when it is false (shadow rings, analysis regions). The ring may or may not
//   repeat its first point at the end.
// - DivideEnt (id, points, n): a LINE gives its two ends; a polyline its
//   vertices with each arc segment divided into n pieces (a closed polyline
//   does not repeat its first vertex, the closing segment's arc points are
//   listed); an ARC n + 1 points at equal angles from start to end; a CIRCLE
//   n + 1 points at equal angles from angle 0, the last equal to the first.
//   DivideEnt gives z = 0; DivideEntZ keeps the heights.
// - Keyed extended data: under its application (group 1001) every keyed value
//   is stored as a pair (1070 key, value with its own group), so one
//   application holds integer, real, text and point keys together. Keys are
//   1 .. 32767. The layout is plain extended data and survives a DXF round trip.
// - GetIpt intersects the unbounded lines through the two point pairs unless
//   its flag is false, when the two segments must meet.
// - TIME_0/TIME_1 measure with a monotonic clock.
#pragma once

#include <afx.h>
#include <afxcoll.h>

#if __has_include("arx.h")
#include "arx.h"
#else
#include "aced.h"
#include "dball.h"
#include "geall.h"
#endif

// ---------------------------------------------------------------------------
// Command line
// ---------------------------------------------------------------------------

// Types the text into the host command line; it runs after the current
// command handler returns, in order. Answers 1 when queued.
int SendMsgToAutoCAD(CString text);
// Cancels the command the host is running or waiting in.
void CancelCommandLine();

// ---------------------------------------------------------------------------
// Host variables and LISP symbols
// ---------------------------------------------------------------------------

bool GetSysVar(const char* name, int& value);
bool GetSysVar(const char* name, double& value);
bool GetSysVar(const char* name, CString& value);
bool GetSysVar(const char* name, AcGePoint3d& value);
// Integer variables only: the value, 0 when the variable cannot be read.
int GetSysVar(const char* name);
bool SetSysVar(const char* name, int value);
bool SetSysVar(const char* name, double value);
bool SetSysVar(const char* name, const char* value);
bool SetSysVar(const char* name, const AcGePoint3d& value);

bool PutSym(const char* name, int value);
bool PutSym(const char* name, double value);
bool PutSym(const char* name, const char* value);

// Saved state of the host variables that drawing commands change (CMDECHO,
// OSMODE, ORTHOMODE, PICKBOX, APERTURE), as text; RestoreVar sets them back.
CString SaveVar();
void RestoreVar(CString state);
// Set0: answers the current layer name, remembers CMDECHO and OSMODE and
// switches both off. Set1 (layer name): makes that layer current again when
// it exists, and puts back the variables remembered by the last Set0.
CString Set0();
void Set1(CString layer);

// ---------------------------------------------------------------------------
// Entity data (one DXF group of an entity)
// ---------------------------------------------------------------------------
// Groups: 0 type, 1 text, 2 name, 8 layer, 10/11 points, 38 elevation,
// 39 thickness, 40 height or radius, 48 linetype scale, 50 angle, 62 colour
// index (256 when the entity takes its layer's colour). False when the group is absent or the
// entity cannot be read.

bool GetEntData(const AcDbObjectId& id, short group, CString& value);
bool GetEntData(const AcDbObjectId& id, short group, double& value);
bool GetEntData(const AcDbObjectId& id, short group, int& value);
bool GetEntData(const AcDbObjectId& id, short group, AcGePoint3d& value);
bool GetEntData(const ads_name ent, short group, CString& value);
bool GetEntData(const ads_name ent, short group, double& value);
bool GetEntData(const ads_name ent, short group, int& value);
bool GetEntData(const ads_name ent, short group, AcGePoint3d& value);

bool SetEntData(const AcDbObjectId& id, short group, const char* value);
bool SetEntData(const AcDbObjectId& id, short group, double value);
bool SetEntData(const AcDbObjectId& id, short group, int value);
bool SetEntData(const AcDbObjectId& id, short group, const AcGePoint3d& value);
bool SetEntData(const ads_name ent, short group, const char* value);
bool SetEntData(const ads_name ent, short group, double value);
bool SetEntData(const ads_name ent, short group, int value);
bool SetEntData(const ads_name ent, short group, const AcGePoint3d& value);

// Thickness (group 39) of an entity that has one.
bool SetEntThickness(const AcDbObjectId& id, double thickness);

// ---------------------------------------------------------------------------
// Keyed extended data
// ---------------------------------------------------------------------------

// One application's keyed extended data of one object, edited in memory.
// Tags are the keys (1 .. 32767). Groups: strings 1000, integers 1070
// (16 bits) or 1071 (32 bits), reals 1040..1042, points 1010..1013.
class ArxDbgAppXdata {
public:
  explicit ArxDbgAppXdata(const char* appName, AcDbDatabase* db = nullptr);
  ~ArxDbgAppXdata();

  // Reads the object's data of the application (empty when it has none).
  Acad::ErrorStatus getXdata(AcDbObject* obj);
  // Writes the data back (the object open for write); registers the
  // application when needed. An empty set removes the application's data.
  Acad::ErrorStatus setXdata(AcDbObject* obj);

  bool getString(int tag, CString& value) const;
  bool getInteger(int tag, int& value) const;
  bool getReal(int tag, double& value) const;
  bool getPoint(int tag, AcGePoint3d& value) const;
  // The group stored under the tag, 0 when the tag is absent.
  short groupOf(int tag) const;

  bool setString(int tag, const char* value, short group = 1000);
  bool setInteger(int tag, int value, short group = 1070);
  bool setReal(int tag, double value, short group = 1040);
  bool setPoint(int tag, const AcGePoint3d& value, short group = 1010);
  bool remove(int tag);
  bool isEmpty() const;

  const CString& appName() const { return m_app; }

  struct Item;

private:
  Item* find(int tag) const;
  Item* findOrAdd(int tag);
  CString m_app;
  AcDbDatabase* m_db;
  void* m_items;  // std::vector<Item>*
};

// One keyed value of the object's data of the application. The writers register
// the application when needed and answer false when the object cannot be
// opened for write, the key is out of range or the group does not fit the value.
bool SetXdata(const AcDbObjectId& id, const char* app, int key, short group, const char* value);
bool SetXdata(const AcDbObjectId& id, const char* app, int key, short group, int value);
bool SetXdata(const AcDbObjectId& id, const char* app, int key, short group, double value);
bool SetXdata(const AcDbObjectId& id, const char* app, int key, short group,
              const AcGePoint3d& value);
// Readers: false when the value is missing or stored with another kind of group.
bool GetXdata(const AcDbObjectId& id, const char* app, int key, short group, CString& value);
bool GetXdata(const AcDbObjectId& id, const char* app, int key, short group, int& value);
bool GetXdata(const AcDbObjectId& id, const char* app, int key, short group, double& value);
bool GetXdata(const AcDbObjectId& id, const char* app, int key, short group, AcGePoint3d& value);
bool SetXdata(const ads_name ent, const char* app, int key, short group, const char* value);
bool SetXdata(const ads_name ent, const char* app, int key, short group, int value);
bool GetXdata(const ads_name ent, const char* app, int key, short group, CString& value);
bool GetXdata(const ads_name ent, const char* app, int key, short group, int& value);

// ---------------------------------------------------------------------------
// Selection
// ---------------------------------------------------------------------------

// A host selection set owned by the object (freed with it).
class ArxDbgSelSet {
public:
  enum SelSetStatus { kSelected = 0, kNone = 1, kCanceled = 2, kRejected = 3 };

  ArxDbgSelSet();
  ~ArxDbgSelSet();
  ArxDbgSelSet(const ArxDbgSelSet&) = delete;
  ArxDbgSelSet& operator=(const ArxDbgSelSet&) = delete;

  // The user selects with the prompt (and the removal prompt when given);
  // only entities passing the filter are taken.
  SelSetStatus userSelect(const resbuf* filter = nullptr);
  SelSetStatus userSelect(const char* prompt, const char* removePrompt,
                          const resbuf* filter = nullptr);
  SelSetStatus allSelect(const resbuf* filter = nullptr);
  SelSetStatus crossingSelect(const AcGePoint3d& pt1, const AcGePoint3d& pt2,
                              const resbuf* filter = nullptr);
  SelSetStatus windowSelect(const AcGePoint3d& pt1, const AcGePoint3d& pt2,
                            const resbuf* filter = nullptr);
  SelSetStatus lastStatus() const { return m_status; }

  long length() const;
  bool isEmpty() const { return length() == 0; }
  // Ids in selection order (the array is emptied first).
  void asArray(AcDbObjectIdArray& ids) const;
  // The host's name of the set (stays owned by this object).
  void asAdsName(ads_name ss) const;
  bool member(const AcDbObjectId& id) const;
  void add(const AcDbObjectId& id);
  void add(const ads_name ent);
  void add(const AcDbObjectIdArray& ids);
  void remove(const AcDbObjectId& id);
  void clear();

private:
  SelSetStatus handleResult(int rc);
  ads_name m_ss;
  bool m_allocated;
  SelSetStatus m_status;
};

// Fills a new host selection set with the ids (the caller frees it with
// acedSSFree); false when no id could be added.
bool ObjIdArr2Ss(const AcDbObjectIdArray& ids, ads_name ss);

// One pick with a prompt and filters on type (wildcards, comma lists, no case),
// layer (same), extended-data application (empty: any) and keywords.
// KDEntsel answers 1 (an entity picked: m_id, m_ename, m_pt), 2 (a keyword
// typed: m_strKword), -1 (nothing matching under the pick; m_bMissed tells a
// pick of nothing at all), 0 (input ended: Enter, Esc or an error;
// m_bCancelled tells Esc).
class CKDEntsel {
public:
  CKDEntsel();
  void SetPrompt(const char* prompt) { m_strPrompt = prompt; }
  void SetType(const char* types) { m_strType = types; }
  void SetLayer(const char* layers) { m_strLayer = layers; }
  void SetApp(const char* app) { m_strApp = app; }
  void SetKeyword(const char* keywords) { m_strKeyword = keywords; }
  int KDEntsel();
  int KDEntsel(const char* prompt, const char* types = "*", const char* layers = "*",
               const char* app = "", const char* keywords = "");

  CString m_strPrompt, m_strType, m_strLayer, m_strApp, m_strKeyword;
  AcDbObjectId m_id;
  ads_name m_ename;
  AcGePoint3d m_pt;
  CString m_strKword;
  bool m_bCancelled = false;
  bool m_bMissed = false;
};

// True when one entity was picked at the prompt.
bool SelectEntity(const char* prompt, AcDbObjectId& id);

// Erases the entities; true when every one was erased.
bool EraseSs(const AcDbObjectIdArray& ids);
bool EraseSs(const ads_name ss);

// The last entity of the drawing (model space order).
bool GetLastEnt(AcDbObjectId& id);
// Entities after the given one (model space order); a null id gives all.
bool GetSsFromLastEnt(const AcDbObjectId& last, AcDbObjectIdArray& ids);

bool HighLight(const AcDbObjectId& id);
bool UnHighLight(const AcDbObjectId& id);
bool HighLight(const AcDbObjectIdArray& ids);
bool UnHighLight(const AcDbObjectIdArray& ids);

// ---------------------------------------------------------------------------
// Layers
// ---------------------------------------------------------------------------

// Creates the layer when missing and makes it current: 0 on success.
int AddNewLayer(const char* name, AcDbDatabase* db = nullptr);
// Moves the entity to the layer (created when missing).
bool SetLayer(const AcDbObjectId& id, const char* layer);
// Layer name or "*" for every layer; off = true switches off.
bool SetLayerOnOff(const char* layer, bool off);
bool GetLayerFromObjId(const AcDbObjectId& id, CString& layer);
// Entities of model space on the layer (no case) whose type matches the
// pattern, in drawing order; answers their number.
int GetObjIdArrOnLayer(const char* layer, AcDbObjectIdArray& ids, const char* types = "*");

class CKDLayer {
public:
  // The layer, created when missing, gets the colour index (1 .. 255; others
  // leave it), the linetype when the drawing has it (empty: Continuous) and the
  // lineweight (hundredths of a millimetre; -3 the default, -2 by block,
  // -1 by layer), and is made current.
  static bool MakeLayer(const char* name, int colour, const char* linetype, double lineweight);
  // Name or "*" for every layer.
  static bool SetIsLocked(const char* name, bool locked);
  static bool SetIsFrozen(const char* name, bool frozen);
};

// ---------------------------------------------------------------------------
// Utilities
// ---------------------------------------------------------------------------

namespace KdUtils {
enum SymTable { kLayerTable, kTextStyleTable, kLinetypeTable, kBlockTable, kViewTable,
                kUcsTable, kRegAppTable };
// Names of the table's records in table order; false when it cannot be read.
bool GetSymTable(CStringArray& names, SymTable table = kLayerTable, AcDbDatabase* db = nullptr);
// The text "\n<routine>: <status text>" of a host status, for the caller to
// tell as the failure it is.
CString RxErrorMsg(Acad::ErrorStatus es, const char* routine);
// Points sorted by x (ties by y) / by y (ties by x), ascending.
void PtbSortX(AcGePoint3dArray& pts);
void PtbSortY(AcGePoint3dArray& pts);
// From the current user coordinate system to world coordinates.
AcGePoint3d UcsToWcs(const AcGePoint3d& pt);
void UcsToWcs(AcGePoint3dArray& pts);
}  // namespace KdUtils

// Points of a resbuf list (RTPOINT and RT3DPOINT items; others skipped).
bool Resbuf2PtArray(const resbuf* rb, AcGePoint3dArray& pts);
// A resbuf list of RT3DPOINT items (the caller frees it with acutRelRb).
resbuf* Pt3dArr2RbList(const AcGePoint3dArray& pts);
// Empties an array of point arrays.
void RemoveAllPt3dArr(AcArray<AcGePoint3dArray>& arr);

// ---------------------------------------------------------------------------
// Creation (model space of the working database unless a database is given)
// ---------------------------------------------------------------------------

// Appends the entity and closes it; on failure the entity stays with the
// caller, who deletes it.
Acad::ErrorStatus AddToDb(AcDbEntity* ent, AcDbObjectId& id, AcDbDatabase* db = nullptr);
Acad::ErrorStatus AddToDb(AcDbEntity* ent);
// Transforms a new entity from the current user coordinate system to world.
Acad::ErrorStatus TransformToWcs(AcDbEntity* ent, AcDbDatabase* db = nullptr);

bool MakeLine(const AcGePoint3d& from, const AcGePoint3d& to, AcDbObjectId& id,
              int colour = 256);
// A three-point arc; false for collinear points.
bool MakeArc(const AcGePoint3d& start, const AcGePoint3d& mid, const AcGePoint3d& end,
             AcDbObjectId& id);
bool MakeCircle(const AcGePoint3d& centre, double radius, AcDbObjectId& id);
// A single-line text; justify: "" or "l" left, "c" centre, "r" right, "a"
// aligned, "m" middle, "f" fit, or "tl", "tc", "tr", "ml", "mc", "mr", "bl",
// "bc", "br" (no case); an empty style keeps the current text style.
bool MakeText(const AcGePoint3d& pt, const char* text, double height, double rotation,
              AcDbObjectId& id, const char* justify = "", const char* style = "");
// A lightweight polyline through the points at the first point's height;
// closed when the flag is not 0; constant width. A ring that repeats its first
// point is drawn closed without the repeated vertex.
bool CreatePline(const AcGePoint3dArray& pts, AcDbObjectId& id, int closed = 0,
                 double width = 0.0);
// A hatch filling the closed boundaries.
bool MakeHatch(const AcDbObjectIdArray& boundary, const char* pattern, double scale,
               double angle, AcDbObjectId& id);
// Joins LINE, ARC and open polyline entities that meet end to end into
// polylines (ends within 0.001); closed curves stay as they are. The joined
// pieces are erased. The form with one id expects one outline.
bool JoinSs(const AcDbObjectIdArray& ids, AcDbObjectIdArray& outlines, bool close = true);
bool JoinSs(const AcDbObjectIdArray& ids, AcDbObjectId& outline, bool close = true);

// ---------------------------------------------------------------------------
// Curves
// ---------------------------------------------------------------------------

bool DivideEnt(const AcDbObjectId& id, AcGePoint3dArray& pts, int pieces);
bool DivideEntZ(const AcDbObjectId& id, AcGePoint3dArray& pts, int pieces);
// The whole curve in count pieces of equal length: count + 1 points (a closed
// curve ends on its start).
bool DividePlineAll(const AcDbObjectId& id, AcGePoint3dArray& pts, int count);
// Points from the curve's start at every spacing along it, then its end.
bool MeasurePline(const AcDbObjectId& id, AcGePoint3dArray& pts, double spacing);
// Vertices of a polyline (no repeated first vertex).
bool GetPlPtb(const AcDbObjectId& id, AcGePoint3dArray& pts);
// Nonzero for a closed polyline (or a circle).
int IsPlineClosed(const AcDbObjectId& id);
bool GetClosestPoint(const AcDbObjectId& id, const AcGePoint3d& pt, AcGePoint3d& closest);
// The entity's point nearest to pt and the plan angle of its direction there.
bool GetEntDirectionAtPoint(const AcDbObjectId& id, const AcGePoint3d& pt,
                            AcGePoint3d& closest, double& angle);
bool GetGeomExtents(const AcDbObjectId& id, AcGePoint3d& minPt, AcGePoint3d& maxPt);
// Width of a text entity (its extents along x).
double GetTextWid(const AcDbObjectId& id);
// Point in the closed outline of the entity (its divided points).
bool IsPtInArea(const AcGePoint3d& pt, const AcDbObjectId& id, bool onBoundaryInside = true);
// The pick box half-height in drawing units.
double GetPickBoxHeight();

namespace derod {
// Points of an entity: a line's ends; a polyline's vertices (a closed one
// repeats its first vertex at the end); an arc or circle divided into 8
// pieces; a face's corners; a region's boundary vertices; a text's or point's
// position.
bool GetEntPtb(const AcDbObjectId& id, AcGePoint3dArray& pts);
// Shows a progress text on the command line.
void Rotat(const char* text);
}  // namespace derod
using derod::GetEntPtb;

// ---------------------------------------------------------------------------
// Plan geometry
// ---------------------------------------------------------------------------

// from moved by distance along the plan angle (radians from x, counter-clockwise).
void Polar(const AcGePoint3d& from, double angle, double distance, AcGePoint3d& out);
AcGePoint3d Polar(const AcGePoint3d& from, double angle, double distance);
void Polar(const AcGePoint2d& from, double angle, double distance, AcGePoint2d& out);
double GetDist2d(const AcGePoint3d& a, const AcGePoint3d& b);
void GetMidPt(const AcGePoint3d& a, const AcGePoint3d& b, AcGePoint3d& out);
AcGePoint3d GetMidPt(const AcGePoint3d& a, const AcGePoint3d& b);
// Plan distance from pt to the unbounded line through a and b.
double GetDisFromPtToLine(const AcGePoint3d& pt, const AcGePoint3d& a, const AcGePoint3d& b);
// Point within tol (plan) of segment a-b, or of the unbounded line through them.
bool IsPtOnLine(const AcGePoint3d& pt, const AcGePoint3d& a, const AcGePoint3d& b,
                bool onSegment = true, double tol = 1e-6);
// Plan intersection of a1-a2 with b1-b2 (lines when bLine, else segments,
// ends included); out takes z from a1-a2. False for parallel lines.
bool GetIpt(const AcGePoint3d& a1, const AcGePoint3d& a2, const AcGePoint3d& b1,
            const AcGePoint3d& b2, AcGePoint3d& out, bool bLine = true);
// Plan parallel test of the directions (equal-vector of the tolerance).
bool IsParallel2Line(const AcGePoint3d& a1, const AcGePoint3d& a2, const AcGePoint3d& b1,
                     const AcGePoint3d& b2, const AcGeTol& tol = AcGeContext::gTol);
// Projection of pt on the unbounded line through a and b (a for a == b).
AcGePoint3d GetPrjPt(const AcGePoint3d& pt, const AcGePoint3d& a, const AcGePoint3d& b);
bool kdPtInArea(const AcGePoint3d& pt, const AcGePoint3dArray& ring, bool flag);
// Plan test: pt in the axis-parallel rectangle of two opposite corners
// (edges included, within the global tolerance).
bool IsPtInRect(const AcGePoint3d& pt, const AcGePoint3d& corner, const AcGePoint3d& opposite);
// Removes from the list, in place, every point equal (global tolerance) to an
// earlier one; answers the number removed.
int EraseSamePt(AcGePoint3dArray& pts);
// True when the ring runs clockwise in plan (negative signed area).
bool PolyIsClockWise(const AcGePoint3dArray& ring);
// True when two non-adjacent sides of the chain (taken in order, no closing
// side) cross or touch in plan. A chain that ends on its first point counts
// its last and first sides as adjacent.
bool Ptbjc(const AcGePoint3dArray& chain);

// ---------------------------------------------------------------------------
// Undo
// ---------------------------------------------------------------------------

// What is drawn between KdUndoBegin and KdUndoEnd is one undo step;
// KdUndoStep takes back the last step opened since KdUndoInit (true when it
// did; false when there is none), also within one running command.
void KdUndoInit();
bool KdUndoBegin();
bool KdUndoEnd();
bool KdUndoStep();
// Undo marks: a counter of marks placed, a mark, undo back to the last mark.
int UndoCtrl();
void UndoMark();
bool UndoBack();

// ---------------------------------------------------------------------------
// Stop watch (monotonic clock)
// ---------------------------------------------------------------------------

void TIME_0();
// Seconds since TIME_0 (0 before any TIME_0). Nothing is printed, whatever
// the flag: the time varies from run to run.
double TIME_1(bool report = false);
