// Jigs fed by the script: "@drag x,y" lines are cursor samples; the next
// typed answer ends the drag.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Runtime.h"
#include "dbjig.h"
#include "dbmain.h"
#include "dbsymtb.h"

namespace kdhost {
// Runs a cursor drag on scripted input. drag() reads entries one at a time: a cursor sample is
// stored in m_point and passed through sampler() and update(), while typed text goes to m_text and
// gets one more sampler() call that decides how the drag ends. The acquire methods, called from a
// derived sampler(), tell the two cases apart by m_typed. When typed text can't be parsed they set
// m_bad, which drag() checks after sampler() returns, so the refusal counts whatever status the
// sampler gives back.
std::string MatchKeywordIndex(const std::string& list, const std::string& answer, int& index);
}

using namespace kdhost;

AcEdJig::AcEdJig() {}
AcEdJig::~AcEdJig() {}

AcEdJig::DragStatus AcEdJig::sampler() { return kNormal; }
Adesk::Boolean AcEdJig::update() { return true; }
AcDbEntity* AcEdJig::entity() const { return nullptr; }

void AcEdJig::setDispPrompt(const char* format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format ? format : "", ap);
  va_end(ap);
  m_prompt = buf;
}

// Gives back a null id when there is no entity, no current database or model space can't be
// opened. On success the entity is closed here as well.
AcDbObjectId AcEdJig::append() {
  AcDbObjectId id;
  AcDbEntity* ent = entity();
  AcDbDatabase* db = CurDb();
  AcDbBlockTableRecord* ms = nullptr;
  if (!ent || !db || acdbOpenObject(ms, db->modelSpaceId(), AcDb::kForWrite) != Acad::eOk) return id;
  ms->appendAcDbEntity(id, ent);
  ms->close();
  ent->close();
  return id;
}

AcEdJig::DragStatus AcEdJig::drag() {
  for (;;) {
    ShowPrompt(m_prompt);
    for (;;) {
      Entry e = ReadEntry(true);
      if (e.kind == EntryKind::Drag) {
        // Makes the acquire methods use the sampled point, not text left from an earlier answer.
        m_typed = false;
        m_point = e.point;
        CallPointMonitors(e.point, true);
        if (sampler() == kNormal) update();
        continue;
      }
      if (e.kind != EntryKind::Text) {
        Echo("*取消*");
        return kCancel;
      }
      Echo(e.text);
      if (RunTransparent(e.text)) break;   // the prompt asks again
      if (e.text.empty()) {
        if (m_controls & kNullResponseAccepted) return kNull;
        TellRefusal(m_keywords.empty() ? "\n点无效。" : "\n需要点或选项关键字。");
        break;
      }
      // Keywords are tried before the sampler sees the text. Index 0 gives kKW1, index 1 the
      // status after it.
      int index = -1;
      if (!MatchKeywordIndex(m_keywords, e.text, index).empty()) return DragStatus(kKW1 + index);
      m_typed = true;
      m_text = e.text;
      // A refused answer leaves this set, so it is cleared before each typed try.
      m_bad = false;
      DragStatus st = sampler();
      if (m_bad) {
        if (m_controls & kAcceptOtherInputString) return kOther;
        TellRefusal(m_keywords.empty() ? "\n点无效。" : "\n需要点或选项关键字。");
        break;
      }
      if (st == kNormal || st == kNoChange) {
        update();
        if (!(m_controls & kDontUpdateLastPoint)) SetSysVarPoint("LASTPOINT", m_point);
        return kNormal;
      }
      return st;
    }
  }
}

AcEdJig::DragStatus AcEdJig::acquireString(char* str) {
  if (str) std::strcpy(str, m_typed ? m_text.c_str() : "");
  return kNormal;
}

AcEdJig::DragStatus AcEdJig::acquirePoint(AcGePoint3d& point) {
  if (m_typed && !ParsePoint(m_text, m_point)) {
    m_bad = true;
    return kOther;
  }
  point = m_point;
  return kNormal;
}

AcEdJig::DragStatus AcEdJig::acquirePoint(AcGePoint3d& point, const AcGePoint3d& basePoint) {
  if (m_typed && !ParsePoint(m_text, m_point, &basePoint)) {
    m_bad = true;
    return kOther;
  }
  point = m_point;
  return kNormal;
}

AcEdJig::DragStatus AcEdJig::acquireDist(double& dist) {
  return acquireDist(dist, GetSysVarPoint("LASTPOINT"));
}

// A typed number is the distance itself; other text must be a point. Z is left out: from (0,0) to
// (3,4) gives 5.
AcEdJig::DragStatus AcEdJig::acquireDist(double& dist, const AcGePoint3d& basePoint) {
  if (m_typed) {
    if (ParseReal(m_text, dist)) return kNormal;
    if (!ParsePoint(m_text, m_point, &basePoint)) {
      m_bad = true;
      return kOther;
    }
  }
  dist = std::hypot(m_point.x - basePoint.x, m_point.y - basePoint.y);
  return kNormal;
}

AcEdJig::DragStatus AcEdJig::acquireAngle(double& angle) {
  return acquireAngle(angle, GetSysVarPoint("LASTPOINT"));
}

// A typed number is in degrees, so 180 gives pi; a point gives the direction from basePoint in the
// XY plane.
AcEdJig::DragStatus AcEdJig::acquireAngle(double& angle, const AcGePoint3d& basePoint) {
  if (m_typed) {
    double deg;
    if (ParseReal(m_text, deg)) {
      angle = DegreesToRadians(deg);
      return kNormal;
    }
    if (!ParsePoint(m_text, m_point, &basePoint)) {
      m_bad = true;
      return kOther;
    }
  }
  angle = std::atan2(m_point.y - basePoint.y, m_point.x - basePoint.x);
  return kNormal;
}
