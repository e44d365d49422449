/*
 * Turns computed results into drawing entities and text. GenerationTableRows reads a file of
 * generations into rows; DrawEnvelopeTable splits those rows into the cell texts of a CTableSpec,
 * which DrawTable places as lines and texts, while WriteToFile saves the same rows unchanged. Cell
 * walls take a separate path through MakeFace3D. A new entity that the database refuses is deleted
 * here, because ownership passes only on success.
 */
#include "EnvelopeOutput.h"

#include <afxwin.h>

#include <cstdio>

#include "DrawingRoutines.h"
#include "FileBeside.h"
#include "PlotFile.h"
#include "Refusal.h"
#include "acedads.h"
#include "dbents.h"
#include "razod60.h"

namespace {
const char* const kResultLayer = "KD_RZ_BLT";
}

int CTableRows::WriteToFile(const CString& path) const {
  // output: read by other programs
  CFileBeside out(path);
  if (!out.Open(CFile::typeText)) return 0;
  for (INT_PTR i = 0; i < m_rows.GetSize(); ++i) {
    out.WriteString(m_rows[i]);
    // Text mode turns this into CR LF on disk, so a carriage return written here would be doubled.
    out.WriteString("\n");
  }
  return out.Commit() ? 1 : 0;
}

int CTableRows::DrawEnvelopeTable(bool millimetre, double titleHeight, double textHeight) const {
  AcGePoint3d corner;
  if (!CTableDrawer::PickPoint("\n选择插入表格位置\n", corner)) return 0;
  if (m_rows.GetSize() == 0) {
    TellRefusal("表格中没有数据！");
    return 0;
  }
  if (millimetre) {
    titleHeight *= 1000;
    textHeight *= 1000;
  }
  CTableSpec spec;
  spec.origin = corner;
  spec.title = "包络体分析表";
  spec.titleHeight = titleHeight;
  spec.columnCount = 2;
  // Widths grow with the text: at a height of 4 the columns are 20 and 68 wide, so the table is 88
  // across.
  spec.columnWidths.Add(5 * textHeight);
  spec.columnWidths.Add(17 * textHeight);
  spec.rowCount = (int)m_rows.GetSize() + 1;
  spec.rowHeight = 1.7 * textHeight;
  spec.texts.Add("代数");
  spec.texts.Add("包络体体积(立方米)");
  for (INT_PTR i = 0; i < m_rows.GetSize(); ++i) {
    const CString& row = m_rows[i];
    // A row without a bar goes whole into the first column with a blank second one. Two texts must
    // be added per row either way, since DrawTable deals texts to cells by position alone.
    const int bar = row.Find('|');
    spec.texts.Add(bar < 0 ? row : row.Left(bar));
    spec.texts.Add(bar < 0 ? CString() : row.Mid(bar + 1));
  }
  spec.alignment = 2;
  spec.textHeight = textHeight;
  CTableDrawer::DrawTable(spec);
  return 1;
}

Acad::ErrorStatus CTableDrawer::AddToModelSpace(AcDbEntity* ent, AcDbObjectId& id) {
  return AddToDb(ent, id);
}

Acad::ErrorStatus CTableDrawer::AddLine(const AcGePoint3d& from, const AcGePoint3d& to) {
  AcDbLine* line = new AcDbLine(from, to);
  line->setDatabaseDefaults();
  AcDbObjectId id;
  const Acad::ErrorStatus es = AddToModelSpace(line, id);
  if (es != Acad::eOk) delete line;
  return es;
}

Acad::ErrorStatus CTableDrawer::AddText(const CString& text, const AcGePoint3d& position, double height) {
  AcDbText* t = new AcDbText;
  t->setDatabaseDefaults();
  t->setTextString(text);  // shown only
  t->setHeight(height);
  // The given position is the text's top left, while AcDbText is placed by its baseline, hence the
  // drop by one height.
  t->setPosition(AcGePoint3d(position.x, position.y - height, position.z));
  AcDbObjectId id;
  const Acad::ErrorStatus es = AddToModelSpace(t, id);
  if (es != Acad::eOk) delete t;
  return es;
}

bool CTableDrawer::PickPoint(const char* prompt, AcGePoint3d& pt) {
  ads_point p;
  if (acedGetPoint(nullptr, prompt, p) != RTNORM) return false;
  pt.set(p[0], p[1], p[2]);
  return true;
}

double CTableDrawer::EstimateTextWidth(const CString& text, double height) {
  double w = 0;
  const int n = text.GetLength();
  for (int i = 0; i < n; ++i) {
    // A byte of 0x80 or more takes the next byte along as one character; standing last it has no
    // partner and counts as a single byte.
    if ((unsigned char)text[i] >= 0x80 && i + 1 < n) {
      w += 1.4 * height;
      ++i;
    } else {
      w += 0.75 * height;
    }
  }
  return w;
}

void CTableDrawer::DrawTable(const CTableSpec& s) {
  const double x0 = s.origin.x, y0 = s.origin.y, z = s.origin.z;
  double W = 0;
  for (INT_PTR i = 0; i < s.columnWidths.GetSize(); ++i) W += s.columnWidths[i];
  const double bottom = y0 - s.rowCount * s.rowHeight;
  const int columns = (int)std::min<INT_PTR>(s.columnCount, s.columnWidths.GetSize());
  std::vector<double> right;
  double x = x0;
  for (int i = 0; i < columns; ++i) {
    x += s.columnWidths[i];
    right.push_back(x);
    AddLine(AcGePoint3d(x, bottom, z), AcGePoint3d(x, y0, z));
  }
  // Title width is estimated at two thirds of its height per byte: 12 bytes at height 5 give 40,
  // so over a table 88 wide it starts 24 from the left edge.
  const double titleX = x0 + (W - s.title.GetLength() * s.titleHeight * 2 / 3) / 2;
  AddText(s.title, AcGePoint3d(titleX, y0 + 1.5 * s.titleHeight, z), s.titleHeight);
  AddLine(AcGePoint3d(x0, bottom, z), AcGePoint3d(x0, y0, z));
  for (int r = 0; r <= s.rowCount; ++r) {
    const double y = y0 - r * s.rowHeight;
    AddLine(AcGePoint3d(x0 + W, y, z), AcGePoint3d(x0, y, z));
  }
  INT_PTR next = 0;
  for (int r = 0; r < s.rowCount; ++r) {
    const double y = y0 - r * s.rowHeight;
    for (int k = 0; k < columns; ++k) {
      // Fewer texts than cells leave the rest of the ruled table blank.
      if (next >= s.texts.GetSize()) return;
      const CString& text = s.texts[next++];
      const double w = EstimateTextWidth(text, s.textHeight);
      const double width = s.columnWidths[k];
      double tx;
      if (s.alignment == 2)
        tx = right[k] - width + (width - w) / 2;
      else if (s.alignment == 3)
        tx = right[k] - w;
      else
        tx = right[k] - width + 0.2 * s.textHeight;
      // AddText wants the top edge: with rows of 6.8 and text of 4 it lies 1.4 below the row's
      // line, leaving the same gap underneath.
      AddText(text, AcGePoint3d(tx, y - (s.rowHeight - s.textHeight) / 2, z), s.textHeight);
    }
  }
}

bool MakeFace3D(const AcGePoint3dArray& pts, int colour, AcDbObjectId& id) {
  if (pts.length() < 3) return false;
  AcDbFace* face = new AcDbFace;
  // With three points the last is repeated as the fourth corner, which gives a triangle.
  for (int i = 0; i < 4; ++i) face->setVertexAt((Adesk::UInt16)i, pts[std::min(i, pts.length() - 1)]);
  face->setDatabaseDefaults();
  face->setColorIndex((Adesk::UInt16)(colour >= 1 && colour <= 255 ? colour : 7));
  TransformToWcs(face);
  if (AddToDb(face, id) != Acad::eOk) {
    delete face;
    return false;
  }
  return true;
}

int DrawCellWalls(const CPlotCellArray& cells) {
  AcDbObjectIdArray faces;
  for (INT_PTR c = 0; c < cells.GetSize(); ++c) {
    const AcGePoint3dArray& p = cells[c].m_points;
    const int n = p.length();
    for (int j = 1; j <= n; ++j) {
      // The modulo joins the last point back to the first. The lower corners keep the points' own
      // z, while the upper ones use the cell's height as an absolute z.
      const AcGePoint3d a = p[j - 1], b = p[j % n];
      AcGePoint3dArray corners;
      corners.append(a);
      corners.append(b);
      corners.append(AcGePoint3d(b.x, b.y, cells[c].m_dHeight));
      corners.append(AcGePoint3d(a.x, a.y, cells[c].m_dHeight));
      AcDbObjectId id;
      if (MakeFace3D(corners, 0, id)) faces.append(id);
    }
  }
  AcDbObjectId group;
  GroupEntities(faces, group);
  return faces.length();
}

bool GenerationTableRows(const CString& path, double unitScale, CTableRows& rows) {
  CPlotFile file(path);
  int failed = 0;
  if (ReadGenerationVolumes(file, unitScale, rows.m_rows, failed)) return true;
  if (failed > 0) {
    CString text;
    text.Format("不能读第%d代数据!", failed);
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
  }
  return false;
}
