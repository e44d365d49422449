/*
 * Asks at the command line for an analysis region and answers its kind along with its points.
 * AskRegion handles the first answer: a point starts a rectangle, while a keyword leads to picking
 * a polyline or drawing one. Drawing runs in InputBoundaryPolyline, a loop that switches between
 * lines and arcs and keeps its progress in a Drawing. There the point chain, the entity list and
 * the kinds list have to change together, because one undo shortens all three. Picked and drawn
 * outlines are resampled from the entity and closed.
 */
#include "BoundaryInput.h"

#include <afxcoll.h>
#include <cstring>

#include "AskAgain.h"
#include "Refusal.h"
#include "acedads.h"
#include "adscodes.h"
#include "ActVars.h"
#include "razod60.h"
#include "CommandLine.h"
#include "Failure.h"

namespace {

const char kFailed[] = "\n出现不可处理的结果，程序结束!";
const char kCrossing[] = "\n该区域有交叉,指定点无效!";
const char kTooFew[] = "\n顶点数<3,不能闭合!";
const char kAllUndone[] = "\n已经全部回退!";

AcGePoint3d ToPoint(const ads_point p) { return AcGePoint3d(p[0], p[1], p[2]); }
void ToAds(const AcGePoint3d& p, ads_point out) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

// Repeats the first point at the end unless it is already there. An empty array stays empty, and a
// single point is not doubled since it equals itself.
void CloseRing(AcGePoint3dArray& points) {
  if (points.length() > 0 && !points.last().isEqualTo(points.first())) points.append(points.first());
}

// X: one polyline picked by the user, with the aperture at the pick box size.
int PickBoundary(AcGePoint3dArray& points) {
  CKDEntsel picker;
  picker.SetType("*POLYLINE");
  ActVars vars;
  vars.Keep({"PICKBOX"});
  vars.Set("APERTURE", GetSysVar("PICKBOX"));
  if (PickAskingAgain(picker) != 1) {
    TellNothingSelected(picker.m_bCancelled, kFailed);
    return kRegionNone;
  }
  HighLight(picker.m_id);
  points.setLogicalLength(0);
  DivideEnt(picker.m_id, points, 8);
  AcGePoint3dArray copy = points;
  if (Ptbjc(copy)) {
    TellRefusal("所选边界区域有交叉,无法进行分析!");
    points.setLogicalLength(0);
    return kRegionNone;
  }
  CloseRing(points);
  return kRegionPicked;
}

// R: a boundary drawn on layer "0"; the layer and settings are put back.
int DrawBoundary(AcGePoint3dArray& points) {
  AcDbObjectId id;
  {
    ActVars vars;
    vars.Set("CLAYER", "0");
    vars.Quiet();
    if (!InputBoundaryPolyline(id, points, "\n回车退出 / 第一点:")) return kRegionNone;
  }
  // The chain collected while drawing is dropped and the points are taken afresh from the joined
  // polyline, the same way a picked one is read.
  points.setLogicalLength(0);
  DivideEnt(id, points, 8);
  CloseRing(points);
  return kRegionDrawn;
}

int AskRegion(const char* prompt, AcGePoint3dArray& points, bool escapeApart) {
  acedInitGet(0, "R X");
  ads_point first;
  int rc = acedGetPoint(nullptr, prompt, first);
  if (rc == RTNORM) {
    ads_point second;
    // Both corners are appended only after the second one is given, so leaving here adds nothing
    // to points. The rectangle is passed on as two opposite corners in the order picked, not as a
    // ring.
    if (acedGetCorner(first, "\n回车退出 / 另一角点:", second) != RTNORM) return kRegionNone;
    points.append(ToPoint(first));
    points.append(ToPoint(second));
    return kRegionRectangle;
  }
  if (rc == RTKWORD) {
    char kword[133] = {0};
    if (acedGetInput(kword) != RTNORM) {
      TellFailure(kFailed);
      points.setLogicalLength(0);
      return kRegionNone;
    }
    CString k(kword);
    if (k.CompareNoCase("R") == 0) return DrawBoundary(points);
    if (k.CompareNoCase("X") == 0) return PickBoundary(points);
    TellFailure(kFailed);
    return kRegionNone;
  }
  // RTCAN (-5002) lies outside the region kinds, so a caller can tell Esc from Enter. Esc at the
  // second corner still answers kRegionNone.
  if (rc == RTCAN && escapeApart) return RTCAN;
  return kRegionNone;
}

struct Drawing {
  AcGePoint3dArray chain;
  AcDbObjectIdArray ents;
  CUIntArray kinds;
  AcGePoint3d last;
  int level = 0;

  // Appends pts; refuses them (removing them again) when the chain crosses itself.
  bool Accept(int count) {
    // Ptbjc answers true for a crossing. The caller has already appended count points, and exactly
    // those are taken off again: 1 for a line, 2 for an arc.
    if (!Ptbjc(chain)) return true;
    chain.setLogicalLength(chain.length() - count);
    AskAgain(kCrossing + 1);
    return false;
  }
  void Record(const AcDbObjectId& id, UINT kind, const AcGePoint3d& end) {
    ents.append(id);
    kinds.Add(kind);
    last = end;
  }
  void AddLine(const AcGePoint3d& p) {
    chain.append(p);
    if (!Accept(1)) return;
    // The mark is set after the crossing test and before the entity is made, so each accepted
    // segment has one mark for Undo to go back to.
    UndoMark();
    AcDbObjectId id;
    MakeLine(last, p, id);
    Record(id, 0, p);
  }
  // One segment back; false when there was nothing to undo.
  bool Undo() {
    // level is the undo count from before the first segment; stopping there keeps Undo away from
    // work done before this boundary was begun.
    if (UndoCtrl() <= level || kinds.GetSize() == 0) return false;
    UndoBack();
    int kind = (int)kinds[kinds.GetSize() - 1];
    // An arc put its middle and end points in the chain, a line only its end. The start point
    // belongs to no segment and stays, so chain.last() below is valid.
    chain.setLogicalLength(chain.length() - (kind == 1 ? 2 : 1));
    kinds.RemoveAt(kinds.GetSize() - 1);
    ents.removeLast();
    last = chain.last();
    return true;
  }
  // 1 joined, 0 join failed, -1 refused (input goes on).
  int Close(AcDbObjectId& id, AcGePoint3dArray& points) {
    // The start point is added first so that the closing segment is tested for crossings too. A
    // refusal removes it again, leaving the chain open for more input.
    chain.append(chain.first());
    if (Ptbjc(chain)) {
      chain.removeLast();
      AskAgain(kCrossing + 1);
      return -1;
    }
    bool ok = JoinSs(ents, id, true);
    points.append(chain);
    return ok ? 1 : 0;
  }
  bool Cancel() {
    EraseSs(ents);
    return false;
  }
};

}  // namespace

int InputAnalysisRegion(AcGePoint3dArray& points) {
  return AskRegion("\n回车退出 / 选择边界 X / 任意区域 R / 请点取矩形区域一角点:", points, false);
}

int SelectAnalysisBoundary(CString prompt, AcGePoint3dArray& points) {
  return AskRegion(prompt, points, true);
}

bool InputBoundaryPolyline(AcDbObjectId& polylineId, AcGePoint3dArray& points, CString startPrompt) {
  Drawing d;
  d.level = UndoCtrl();
  acedInitGet(0, nullptr);
  ads_point pt;
  if (acedGetPoint(nullptr, startPrompt, pt) != RTNORM) return false;
  d.last = ToPoint(pt);
  d.chain.append(d.last);
  bool arcMode = false;
  for (;;) {
    int n = d.chain.length();
    ads_point base;
    ToAds(d.last, base);
    if (!arcMode) {
      // The settings of acedInitGet hold for the next input call only, so they are renewed on
      // every pass. Undo is offered from two points on, closing from three.
      if (n == 1) acedInitGet(0, "A");
      else if (n == 2) acedInitGet(0, "A U");
      else acedInitGet(0, "A U C");
      const char* prompt = n == 1   ? "\n回车退出 /弧 A /<指定下一点>:"
                           : n == 2 ? "\n回退 U /弧 A /<指定下一点>:"
                                    : "\n回车闭合 /回退 U /弧 A /<指定下一点>:";
      int rc = acedGetPoint(base, prompt, pt);
      if (rc == RTNORM) {
        d.AddLine(ToPoint(pt));
      } else if (rc == RTKWORD) {
        char kword[133] = {0};
        acedGetInput(kword);
        CString k(kword);
        if (k.CompareNoCase("A") == 0) {
          arcMode = true;
        } else if (k.CompareNoCase("C") == 0) {
          int r = d.Close(polylineId, points);
          if (r >= 0) return r == 1;
        } else if (k.CompareNoCase("U") == 0) {
          d.Undo();
          // In line mode the note appears as soon as the last segment is gone, as well as when
          // there was none to undo.
          if (UndoCtrl() <= d.level) TellNote(kAllUndone);
        }
      } else if (rc == RTCAN) {
        return d.Cancel();
      } else if (n == 1) {
        return false;
      } else if (n == 2) {
        AskAgain(kTooFew + 1);
      } else {
        int r = d.Close(polylineId, points);
        if (r >= 0) return r == 1;
      }
      continue;
    }
    if (n == 1) acedInitGet(0, nullptr);
    else if (n == 2) acedInitGet(0, "U");
    else acedInitGet(0, "U C");
    const char* prompt = n == 1   ? "\n回车直线 /<请点取弧第二点>:"
                         : n == 2 ? "\n回车直线 /回退 U /<请点取弧第二点>:"
                                  : "\n回车直线 /闭合 C /回退 U /<请点取弧第二点>:";
    int rc = acedGetPoint(base, prompt, pt);
    if (rc == RTNORM) {
      AcGePoint3d p2 = ToPoint(pt);
      d.chain.append(p2);
      ads_point mid, endPt;
      ToAds(p2, mid);
      acedInitGet(RSG_NONULL, nullptr);
      // RSG_NONULL rules out Enter here. Any answer but a point gives up the whole boundary and
      // erases the segments drawn so far.
      if (acedGetPoint(mid, "\n请点取弧终点:", endPt) != RTNORM) return d.Cancel();
      AcGePoint3d p3 = ToPoint(endPt);
      // Three points in line define no arc. The middle one leaves the chain and AddLine tests and
      // records a plain segment: from 0,0 by 5,0 to 10,0 becomes one line to 10,0.
      if (IsPtOnLine(p2, d.last, p3, false)) {
        d.chain.removeLast();
        d.AddLine(p3);
        continue;
      }
      d.chain.append(p3);
      if (!d.Accept(2)) continue;
      UndoMark();
      AcDbObjectId id;
      MakeArc(d.last, p2, p3, id);
      d.Record(id, 1, p3);
    } else if (rc == RTKWORD) {
      char kword[133] = {0};
      acedGetInput(kword);
      CString k(kword);
      if (k.CompareNoCase("C") == 0) {
        // n counts points, not segments, so a single arc already gives 3 and can be closed by its
        // chord.
        if (n < 3) {
          AskAgain(kTooFew + 1);
        } else {
          int r = d.Close(polylineId, points);
          if (r >= 0) return r == 1;
        }
      } else if (k.CompareNoCase("U") == 0) {
        if (!d.Undo()) TellNote(kAllUndone);
      }
    } else if (rc == RTCAN) {
      return d.Cancel();
    } else {
      arcMode = false;
    }
  }
}
