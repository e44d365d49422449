// Single-line text entities: the description CTextSpec with its creation, the
// centred-text makers, and the text-style and line-type checks.
#pragma once

#include <afx.h>

#include "dbid.h"
#include "gebasic.h"

class CTextSpec {
 public:
  CTextSpec();
  // An alignment index outside 0..11 is stored as 0.
  CTextSpec(const AcGePoint3d& alignPoint, const CString& text, double height, double rotation,
            double widthFactor, int alignIndex);

  void SetAlignIndex(int index);
  void SetText(const CString& text) { m_strText = text; }
  void SetPosition(double x, double y, double z) { m_alignPoint = AcGePoint3d(x, y, z); }

  // A new text in the current database with the database defaults and these
  // values; false (nothing left behind) when it cannot be added.
  bool MakeText(AcDbObjectId* outId);

  // Horizontal (0 left, 1 centre, 2 right) and vertical (1 bottom, 2 middle,
  // 3 top) modes of an alignment row.
  static int HorizontalMode(int index);
  static int VerticalMode(int index);

  int m_nAlignIndex;
  CString m_strText;
  double m_dHeight;
  double m_dRotation;  // radians
  AcGePoint3d m_alignPoint;
  double m_dWidthFactor;
};

// Centre-middle text at pos (current coordinate system), added to the current
// database. Always RTNORM.
int MakeCenteredText(const AcGePoint3d& pos, const char* text, double height, double rotation,
                     AcDbObjectId* outId);
// The same with a colour index (sub-entities too).
int MakeCenteredTextOnLayer(const AcGePoint3d& pos, const char* text, double height,
                            double rotation, int colourIndex, AcDbObjectId* outId);
// The working database's text-style table has the name.
bool TextStyleExists(const CString& name);
// Loads the line type from the host's acadiso.lin when the working drawing
// lacks it; true when the drawing has it then.
bool LoadLinetype(const CString& name);
// Loads the line type from acadiso.lin when missing and makes it current;
// false when the line-type table cannot be opened.
bool EnsureLinetype(const CString& name);
