/*
 * Makes single-line texts in the working drawing and looks up its text styles and line types. Both
 * text makers fill a new entity first and add it last; it is deleted here when the drawing does
 * not take it. A missing line type is loaded by a host command, and a second look in the table
 * decides whether that worked.
 */
#include "TextSpec.h"

#include "acedads.h"
#include "dbents.h"
#include "dbmain.h"
#include "dbsymtb.h"
#include "razod60.h"

namespace {
// Alignment rows: centre-bottom, centre-middle, right-bottom, then the grid
// top-left .. bottom-right.
const int kHorizontal[12] = {1, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
// Read in pairs with the row above: index 3 gives 0 and 3, top-left; index 11 gives 2 and 1,
// bottom-right.
const int kVertical[12] = {1, 2, 1, 3, 3, 3, 2, 2, 2, 1, 1, 1};

AcDbDatabase* WorkingDb() { return acdbHostApplicationServices()->workingDatabase(); }

// A null colour index leaves the default colour. The result is RTNORM even when the text was not
// added; outId is then left as it was, so a caller who must know should clear it beforehand.
int MakeCentered(const AcGePoint3d& pos, const char* text, double height, double rotation,
                 const int* colourIndex, AcDbObjectId* outId) {
  AcDbText* t = new AcDbText;
  t->setDatabaseDefaults();
  t->setHorizontalMode(AcDb::kTextCenter);
  t->setVerticalMode(AcDb::kTextVertMid);
  t->setAlignmentPoint(pos);
  t->setHeight(height);
  t->setRotation(rotation);
  t->setTextString(text != nullptr ? text : "");
  if (colourIndex != nullptr) t->setColorIndex((Adesk::UInt16)*colourIndex, true);
  // The position is in the current coordinate system, so the finished entity is converted, after
  // its geometry is set and before it is added.
  TransformToWcs(t, WorkingDb());
  AcDbObjectId id;
  if (AddToDb(t, id) != Acad::eOk) {
    delete t;
  } else if (outId != nullptr) {
    *outId = id;
  }
  return RTNORM;
}
}  // namespace

CTextSpec::CTextSpec()
    : m_nAlignIndex(0), m_dHeight(0.0), m_dRotation(0.0), m_dWidthFactor(1.0) {}

CTextSpec::CTextSpec(const AcGePoint3d& alignPoint, const CString& text, double height,
                     double rotation, double widthFactor, int alignIndex)
    : m_nAlignIndex(0),
      m_strText(text),
      m_dHeight(height),
      m_dRotation(rotation),
      m_alignPoint(alignPoint),
      m_dWidthFactor(widthFactor) {
  SetAlignIndex(alignIndex);
}

// Both 12 and -1 fall back to row 0, which is centre-bottom, not top-left.
void CTextSpec::SetAlignIndex(int index) { m_nAlignIndex = (index >= 0 && index <= 11) ? index : 0; }

int CTextSpec::HorizontalMode(int index) { return kHorizontal[(index >= 0 && index <= 11) ? index : 0]; }

int CTextSpec::VerticalMode(int index) { return kVertical[(index >= 0 && index <= 11) ? index : 0]; }

// Unlike the centred makers, this uses the alignment point as it stands, without TransformToWcs.
bool CTextSpec::MakeText(AcDbObjectId* outId) {
  AcDbText* t = new AcDbText;
  t->setDatabaseDefaults();
  t->setHeight(m_dHeight);
  t->setRotation(m_dRotation);
  t->setTextString(m_strText);
  t->setWidthFactor(m_dWidthFactor);
  t->setHorizontalMode((AcDb::TextHorzMode)HorizontalMode(m_nAlignIndex));
  t->setVerticalMode((AcDb::TextVertMode)VerticalMode(m_nAlignIndex));
  t->setAlignmentPoint(m_alignPoint);
  AcDbObjectId id;
  if (AddToDb(t, id) != Acad::eOk) {
    delete t;
    return false;
  }
  if (outId != nullptr) *outId = id;
  return true;
}

int MakeCenteredText(const AcGePoint3d& pos, const char* text, double height, double rotation,
                     AcDbObjectId* outId) {
  return MakeCentered(pos, text, height, rotation, nullptr, outId);
}

int MakeCenteredTextOnLayer(const AcGePoint3d& pos, const char* text, double height,
                            double rotation, int colourIndex, AcDbObjectId* outId) {
  return MakeCentered(pos, text, height, rotation, &colourIndex, outId);
}

bool TextStyleExists(const CString& name) {
  AcDbDatabase* db = WorkingDb();
  if (db == nullptr) return false;
  AcDbTextStyleTable* table = nullptr;
  if (db->getTextStyleTable(table, AcDb::kForRead) != Acad::eOk || table == nullptr) return false;
  bool found = table->has(name);
  table->close();
  return found;
}

namespace {
// 1 the working drawing has the line type, 0 it lacks it, -1 no table.
int HasLinetype(const CString& name) {
  AcDbDatabase* db = WorkingDb();
  if (db == nullptr) return -1;
  AcDbLinetypeTable* table = nullptr;
  if (db->getLinetypeTable(table, AcDb::kForRead) != Acad::eOk || table == nullptr) return -1;
  bool found = table->has(name);
  table->close();
  return found ? 1 : 0;
}
}  // namespace

bool LoadLinetype(const CString& name) {
  int has = HasLinetype(name);
  // Only a certain 0 starts the command; with no table (-1) nothing is run and the result is
  // false.
  if (has == 0) {
    acedCommand(RTSTR, "-linetype", RTSTR, "l", RTSTR, (const char*)name, RTSTR, "acadiso.lin",
                RTSTR, "", 0);
    has = HasLinetype(name);
  }
  return has == 1;
}

// The result speaks of the table only; whether the drawing has the type is LoadLinetype's answer.
bool EnsureLinetype(const CString& name) {
  if (HasLinetype(name) < 0) return false;
  LoadLinetype(name);
  SetSysVar("CELTYPE", (const char*)name);
  return true;
}
