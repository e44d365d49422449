// Adding entities to model space: lines, arcs, circles, texts, polylines,
// hatches, and joining curves into polylines.
#include <cmath>
#include <cstring>
#include <vector>

#include "razod60.h"

namespace {

AcDbDatabase* Db(AcDbDatabase* db) {
  return db ? db : acdbHostApplicationServices()->workingDatabase();
}

// The current user coordinate system as a matrix (identity when unknown).
AcGeMatrix3d UcsMatrix() {
  AcGePoint3d org, xdir, ydir;
  AcGeMatrix3d m;
  // The default matrix is the identity. It is returned as it stands when a variable cannot be read
  // or the axes are unusable, so points then pass through unchanged.
  if (!GetSysVar("UCSORG", org) || !GetSysVar("UCSXDIR", xdir) || !GetSysVar("UCSYDIR", ydir))
    return m;
  AcGeVector3d x = xdir - AcGePoint3d::kOrigin, y = ydir - AcGePoint3d::kOrigin;
  if (x.length() <= 0 || y.length() <= 0) return m;
  x.normalize();
  y.normalize();
  // Parallel axes give a zero cross product, which cannot be normalized. X (1,0,0) and Y (0,1,0)
  // give Z (0,0,1).
  AcGeVector3d z = x.crossProduct(y);
  if (z.length() <= 0) return m;
  m.setCoordSystem(org, x, y, z.normalize());
  return m;
}

// Takes ownership of ent: it is deleted on failure, and on success the database owns it and it is
// already closed. The caller must not use the pointer afterwards.
bool Add(AcDbEntity* ent, AcDbObjectId& id) {
  ent->setDatabaseDefaults(Db(nullptr));
  if (AddToDb(ent, id) != Acad::eOk) {
    delete ent;
    return false;
  }
  return true;
}

}  // namespace

// Appends to model space and closes ent on success. On failure ent stays with the caller, who must
// delete it, as the functions below do.
Acad::ErrorStatus AddToDb(AcDbEntity* ent, AcDbObjectId& id, AcDbDatabase* db) {
  id = AcDbObjectId::kNull;
  db = Db(db);
  if (!ent || !db) return Acad::eNullObjectPointer;
  AcDbBlockTable* bt = nullptr;
  Acad::ErrorStatus es = db->getBlockTable(bt, AcDb::kForRead);
  if (es != Acad::eOk) return es;
  AcDbBlockTableRecord* ms = nullptr;
  es = bt->getAt(ACDB_MODEL_SPACE, ms, AcDb::kForWrite);
  // The table is closed before the status is tested, so it does not stay open when model space
  // cannot be opened.
  bt->close();
  if (es != Acad::eOk) return es;
  es = ms->appendAcDbEntity(id, ent);
  ms->close();
  if (es == Acad::eOk) ent->close();
  return es;
}

Acad::ErrorStatus AddToDb(AcDbEntity* ent) {
  AcDbObjectId id;
  return AddToDb(ent, id);
}

Acad::ErrorStatus TransformToWcs(AcDbEntity* ent, AcDbDatabase*) {
  if (!ent) return Acad::eNullObjectPointer;
  AcGeMatrix3d m = UcsMatrix();
  // Leaves the entity untouched when the user system is the world system, or when it could not be
  // read.
  if (m.isEqualTo(AcGeMatrix3d::kIdentity)) return Acad::eOk;
  return ent->transformBy(m);
}

AcGePoint3d KdUtils::UcsToWcs(const AcGePoint3d& pt) {
  AcGePoint3d p = pt;
  return p.transformBy(UcsMatrix());
}

void KdUtils::UcsToWcs(AcGePoint3dArray& pts) {
  // Read once, so all points go through the same matrix.
  AcGeMatrix3d m = UcsMatrix();
  for (int i = 0; i < pts.length(); ++i) pts[i].transformBy(m);
}

bool MakeLine(const AcGePoint3d& from, const AcGePoint3d& to, AcDbObjectId& id, int colour) {
  AcDbLine* line = new AcDbLine(from, to);
  line->setDatabaseDefaults(Db(nullptr));
  // 0 to 256 is the range of colour indexes, with 0 for by block and 256 for by layer. A value
  // outside it, such as -1, keeps the database default.
  if (colour >= 0 && colour <= 256) line->setColorIndex((Adesk::UInt16)colour);
  if (AddToDb(line, id) != Acad::eOk) {
    delete line;
    return false;
  }
  return true;
}

bool MakeArc(const AcGePoint3d& start, const AcGePoint3d& mid, const AcGePoint3d& end,
             AcDbObjectId& id) {
  // Centre of the circle through the three points (plan).
  double ax = start.x, ay = start.y, bx = mid.x, by = mid.y, cx = end.x, cy = end.y;
  // Twice the signed area of the triangle, doubled again; it is zero for points on one line. For
  // (1,0), (0,1), (-1,0) it is 2 * (1 + 0 + 1) = 4, and the centre comes out as (0,0).
  double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
  double scale = std::max(1.0, std::fabs(ax) + std::fabs(bx) + std::fabs(cx) + std::fabs(ay) +
                                   std::fabs(by) + std::fabs(cy));
  // d grows with the square of the coordinates, so the tolerance does too. Without this test,
  // nearly straight points would divide by almost zero and give a huge radius.
  if (std::fabs(d) <= 1e-12 * scale * scale) return false;
  double ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) +
               (cx * cx + cy * cy) * (ay - by)) / d;
  double uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) +
               (cx * cx + cy * cy) * (bx - ax)) / d;
  // The circle is solved in plan at the start point's height; the z of the other two points has no
  // effect.
  AcGePoint3d centre(ux, uy, start.z);
  double r = std::hypot(ax - ux, ay - uy);
  double a0 = std::atan2(ay - uy, ax - ux), a2 = std::atan2(cy - uy, cx - ux);
  // Counter-clockwise from start to end when mid lies on that way, else reversed.
  double cross = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  // An AcDbArc runs counter-clockwise from its first angle to its second, so a clockwise pick
  // swaps the two. (-1,0), (0,1), (1,0) gives cross = -2 and an arc from 0 to pi.
  AcDbArc* arc = cross > 0 ? new AcDbArc(centre, r, a0, a2) : new AcDbArc(centre, r, a2, a0);
  return Add(arc, id);
}

bool MakeCircle(const AcGePoint3d& centre, double radius, AcDbObjectId& id) {
  // Written as a negation so that NaN is refused along with zero and negative values.
  if (!(radius > 0)) return false;
  return Add(new AcDbCircle(centre, AcGeVector3d::kZAxis, radius), id);
}

bool MakeText(const AcGePoint3d& pt, const char* text, double height, double rotation,
              AcDbObjectId& id, const char* justify, const char* style) {
  if (!text) return false;
  AcDbDatabase* db = Db(nullptr);
  AcDbText* t = new AcDbText;
  t->setDatabaseDefaults(db);
  // The database's current style is set first and remains when the named style is not found.
  t->setTextStyle(db->textstyle());
  if (style && *style) {
    AcDbTextStyleTable* st = nullptr;
    AcDbObjectId sid;
    if (db->getTextStyleTable(st, AcDb::kForRead) == Acad::eOk && st) {
      if (st->getAt(style, sid) == Acad::eOk) t->setTextStyle(sid);
      st->close();
    }
  }
  t->setPosition(pt);
  // Left baseline text is placed by its position, other alignments by the alignment point; setting
  // both lets one argument serve either case.
  t->setAlignmentPoint(pt);
  if (height > 0) t->setHeight(height);
  t->setRotation(rotation);
  t->setTextString(text);

  CString j = justify ? justify : "";
  j.MakeLower();
  AcDb::TextHorzMode h = AcDb::kTextLeft;
  AcDb::TextVertMode v = AcDb::kTextBase;
  if (j == "c") h = AcDb::kTextCenter;
  else if (j == "r") h = AcDb::kTextRight;
  else if (j == "a") h = AcDb::kTextAlign;
  else if (j == "m") h = AcDb::kTextMid;
  else if (j == "f") h = AcDb::kTextFit;
  else if (j.GetLength() == 2) {
    // With two letters the first is vertical and the second horizontal: "mc" is middle and centre.
    // A lone "m" was taken above as the separate Mid mode. Unknown letters leave the left or
    // baseline default.
    switch (j[0]) {
      case 't': v = AcDb::kTextTop; break;
      case 'm': v = AcDb::kTextVertMid; break;
      case 'b': v = AcDb::kTextBottom; break;
    }
    switch (j[1]) {
      case 'c': h = AcDb::kTextCenter; break;
      case 'r': h = AcDb::kTextRight; break;
    }
  }
  t->setHorizontalMode(h);
  t->setVerticalMode(v);
  // Works out the position from the alignment point, the text and its style, so it has to follow
  // all the settings above. Plain left baseline text needs no such step.
  if (h != AcDb::kTextLeft || v != AcDb::kTextBase) t->adjustAlignment(db);
  if (AddToDb(t, id) != Acad::eOk) {
    delete t;
    return false;
  }
  return true;
}

bool CreatePline(const AcGePoint3dArray& pts, AcDbObjectId& id, int closed, double width) {
  int n = pts.length();
  // A repeated first point means a ring. It is dropped and the polyline closed instead: a square
  // given as five points becomes four vertices. The comparison includes z, and closed may then be
  // 0.
  bool ring = n > 2 && pts[0].isEqualTo(pts[n - 1]);
  if (ring) --n;
  if (n < 2) return false;
  AcDbPolyline* pl = new AcDbPolyline(n);
  for (int i = 0; i < n; ++i) pl->addVertexAt(i, AcGePoint2d(pts[i].x, pts[i].y));
  pl->setDatabaseDefaults(Db(nullptr));
  // The vertices are plan points, so the whole polyline lies at the first point's height.
  pl->setElevation(pts[0].z);
  pl->setClosed(closed != 0 || ring);
  if (width > 0) pl->setConstantWidth(width);
  if (AddToDb(pl, id) != Acad::eOk) {
    delete pl;
    return false;
  }
  return true;
}

// ---- Outlines of curves as vertex and bulge lists ----

namespace {

// A curve reduced to plan vertices. pts and bulges must stay the same length, and bulges[i] shapes
// the segment that leaves pts[i]. For an open piece the last bulge is a placeholder of no effect
// until something is joined there.
struct Piece {
  std::vector<AcGePoint2d> pts;
  std::vector<double> bulges;  // one per vertex; the last is the closing segment's
  double z = 0;
  bool closed = false;
  AcDbObjectId id;
};

// Replaces piece once the entity is open. Answers false for a curve type not handled here or for
// fewer than two vertices, and callers then pass the entity over.
bool ToPiece(const AcDbObjectId& id, Piece& piece) {
  AcDbEntity* ent = nullptr;
  if (acdbOpenAcDbEntity(ent, id, AcDb::kForRead) != Acad::eOk || !ent) return false;
  bool ok = true;
  piece = Piece();
  piece.id = id;
  if (AcDbLine* l = AcDbLine::cast(ent)) {
    piece.pts = {AcGePoint2d(l->startPoint().x, l->startPoint().y),
                 AcGePoint2d(l->endPoint().x, l->endPoint().y)};
    piece.bulges = {0, 0};
    piece.z = l->startPoint().z;
  } else if (AcDbArc* a = AcDbArc::cast(ent)) {
    AcGePoint3d s, e;
    a->getStartPoint(s);
    a->getEndPoint(e);
    // A bulge is the tangent of a quarter of the swept angle: a half circle gives tan(pi/4) = 1, a
    // quarter circle about 0.414.
    double b = std::tan(a->totalAngle() / 4);
    // An arc whose normal points down runs clockwise in plan, which a negative bulge expresses.
    if (a->normal().z < 0) b = -b;
    piece.pts = {AcGePoint2d(s.x, s.y), AcGePoint2d(e.x, e.y)};
    piece.bulges = {b, 0};
    piece.z = a->center().z;
  } else if (AcDbCircle* c = AcDbCircle::cast(ent)) {
    AcGePoint3d o = c->center();
    double r = c->radius();
    // A polyline segment cannot be a full circle, so the circle becomes two half circles between
    // its left and right points.
    piece.pts = {AcGePoint2d(o.x - r, o.y), AcGePoint2d(o.x + r, o.y)};
    piece.bulges = {1, 1};
    piece.z = o.z;
    piece.closed = true;
  } else if (AcDbPolyline* p = AcDbPolyline::cast(ent)) {
    for (unsigned i = 0; i < p->numVerts(); ++i) {
      AcGePoint2d q;
      double b = 0;
      p->getPointAt(i, q);
      p->getBulgeAt(i, b);
      piece.pts.push_back(q);
      piece.bulges.push_back(b);
    }
    piece.z = p->elevation();
    piece.closed = p->isClosed();
  } else if (AcDbVertexOwnerPolyline* vp = AcDbVertexOwnerPolyline::cast(ent)) {
    std::vector<AcGePoint3d> pts;
    std::vector<double> bulges;
    vp->vertexData(pts, bulges);
    for (size_t i = 0; i < pts.size(); ++i) {
      piece.pts.push_back(AcGePoint2d(pts[i].x, pts[i].y));
      // A bulge list shorter than the vertices is filled with zeros, keeping both lists equally
      // long.
      piece.bulges.push_back(i < bulges.size() ? bulges[i] : 0.0);
    }
    if (!pts.empty()) piece.z = pts[0].z;
    piece.closed = vp->isClosed();
  } else {
    ok = false;
  }
  // Reached from each branch, so an unhandled type is closed as well.
  ent->close();
  return ok && piece.pts.size() >= 2;
}

void Reverse(Piece& p) {
  size_t n = p.pts.size();
  std::vector<AcGePoint2d> pts(p.pts.rbegin(), p.pts.rend());
  std::vector<double> bulges(n, 0.0);
  // Bulges belong to segments, so they shift by one against the vertices and change sign with the
  // direction: {0.5, 0.2, 0} becomes {-0.2, -0.5, 0}. The last entry is reset, so this suits open
  // chains.
  for (size_t j = 0; j + 1 < n; ++j) bulges[j] = -p.bulges[n - 2 - j];
  p.pts = pts;
  p.bulges = bulges;
}

// Ends up to 0.001 drawing units apart count as touching. Heights are ignored, so curves at
// different z can be joined.
bool Near(const AcGePoint2d& a, const AcGePoint2d& b) { return a.distanceTo(b) <= 0.001; }

// Extends chain at its end with unused open pieces.
void Extend(Piece& chain, std::vector<Piece>& pieces, std::vector<bool>& used) {
  // Starts the scan again after each piece added, since one passed over earlier may fit the new
  // end. It stops because a piece is used once. Where several fit, the first in the list wins.
  for (bool grown = true; grown;) {
    grown = false;
    // A chain that has met its own start is complete; going on would attach a further piece to a
    // finished ring.
    if (Near(chain.pts.front(), chain.pts.back()) && chain.pts.size() > 2) return;
    for (size_t k = 0; k < pieces.size(); ++k) {
      if (used[k] || pieces[k].closed) continue;
      Piece next = pieces[k];
      // A piece that touches with its far end is turned round first. next is a copy, so the list
      // keeps the piece as read.
      if (Near(next.pts.back(), chain.pts.back())) Reverse(next);
      if (!Near(next.pts.front(), chain.pts.back())) continue;
      // The chain's last vertex now starts the new segment, so it takes over that segment's bulge.
      chain.bulges.back() = next.bulges.front();
      // Vertex 0 coincides with the chain's end and is left out: (0,0),(1,0) joined with
      // (1,0),(1,1) gives three vertices, not four.
      for (size_t i = 1; i < next.pts.size(); ++i) {
        chain.pts.push_back(next.pts[i]);
        chain.bulges.push_back(next.bulges[i]);
      }
      used[k] = true;
      grown = true;
      break;
    }
  }
}

// Draws the piece as a new polyline with the properties of the entity like, or the database
// defaults if that cannot be opened. The source must therefore still exist at this point.
bool DrawPiece(const Piece& p, bool close, const AcDbObjectId& like, AcDbObjectId& id) {
  std::vector<AcGePoint2d> pts = p.pts;
  std::vector<double> bulges = p.bulges;
  bool closed = close || p.closed;
  // Four joined sides of a square arrive as five vertices; the repeated one goes and the closed
  // flag takes its place. The size test keeps a line shorter than the tolerance from shrinking to
  // a single vertex.
  if (pts.size() > 2 && Near(pts.front(), pts.back())) {
    pts.pop_back();
    bulges.pop_back();
    closed = true;
  }
  AcDbPolyline* pl = new AcDbPolyline((unsigned)pts.size());
  for (size_t i = 0; i < pts.size(); ++i) pl->addVertexAt((unsigned)i, pts[i], bulges[i]);
  pl->setElevation(p.z);
  pl->setClosed(closed);
  AcDbEntity* model = nullptr;
  if (acdbOpenAcDbEntity(model, like, AcDb::kForRead) == Acad::eOk && model) {
    pl->setPropertiesFrom(model);
    model->close();
  } else {
    pl->setDatabaseDefaults(Db(nullptr));
  }
  if (AddToDb(pl, id) != Acad::eOk) {
    delete pl;
    return false;
  }
  return true;
}

}  // namespace

// Builds one outline per connected chain and erases the curves it replaced. Curves already closed
// are listed as they are and kept, while a lone open curve is redrawn as a polyline. Entities that
// ToPiece refuses are ignored. False when nothing could be used or a chain could not be drawn,
// though other outlines may then exist.
bool JoinSs(const AcDbObjectIdArray& ids, AcDbObjectIdArray& outlines, bool close) {
  outlines.setLogicalLength(0);
  std::vector<Piece> pieces;
  for (int i = 0; i < ids.length(); ++i) {
    Piece p;
    if (ToPiece(ids[i], p)) pieces.push_back(p);
  }
  std::vector<bool> used(pieces.size(), false);
  AcDbObjectIdArray joined;
  bool ok = !pieces.empty();
  for (size_t k = 0; k < pieces.size(); ++k) {
    if (used[k]) continue;
    used[k] = true;
    if (pieces[k].closed) {
      outlines.append(pieces[k].id);  // already an outline
      continue;
    }
    Piece chain = pieces[k];
    AcDbObjectIdArray members;
    members.append(chain.id);
    // Taken after k is marked, so the comparison below finds the newly joined pieces and does not
    // list k twice.
    std::vector<bool> before = used;
    // Extend grows the end alone, so the chain is turned to grow from its start and then turned
    // back. With (1,0)-(2,0) listed first, (2,0)-(3,0) joins in the first pass and (0,0)-(1,0) in
    // the second.
    Extend(chain, pieces, used);
    Reverse(chain);
    Extend(chain, pieces, used);
    Reverse(chain);
    for (size_t m = 0; m < used.size(); ++m)
      if (used[m] && !before[m]) members.append(pieces[m].id);
    AcDbObjectId out;
    // On failure the sources are not added to joined, so they stay in the drawing.
    if (!DrawPiece(chain, close, pieces[k].id, out)) {
      ok = false;
      continue;
    }
    outlines.append(out);
    joined.append(members);
  }
  // Erasing waits until the drawing is done, because DrawPiece reads properties from a source
  // curve.
  EraseSs(joined);
  return ok && outlines.length() > 0;
}

// Succeeds for exactly one outline. With several the answer is false, but all have been drawn,
// their sources erased, and outline holds the first.
bool JoinSs(const AcDbObjectIdArray& ids, AcDbObjectId& outline, bool close) {
  AcDbObjectIdArray outlines;
  outline = AcDbObjectId::kNull;
  if (!JoinSs(ids, outlines, close)) return false;
  outline = outlines[0];
  return outlines.length() == 1;
}

bool MakeHatch(const AcDbObjectIdArray& boundary, const char* pattern, double scale,
               double angle, AcDbObjectId& id) {
  id = AcDbObjectId::kNull;
  AcDbHatch* hatch = new AcDbHatch;
  hatch->setDatabaseDefaults(Db(nullptr));
  CString name = pattern && *pattern ? pattern : "SOLID";
  name.MakeUpper();
  hatch->setPattern(AcDbHatch::kPreDefined, name);
  hatch->setPatternScale(scale > 0 ? scale : 1.0);
  hatch->setPatternAngle(angle);
  int loops = 0;
  for (int i = 0; i < boundary.length(); ++i) {
    Piece p;
    if (!ToPiece(boundary[i], p)) continue;
    AcGePoint2dArray verts;
    AcGeDoubleArray bulges;
    size_t n = p.pts.size();
    // A loop is closed implicitly, so a repeated end vertex would add a segment of no length.
    if (n > 2 && Near(p.pts.front(), p.pts.back())) --n;
    for (size_t k = 0; k < n; ++k) {
      verts.append(p.pts[k]);
      bulges.append(p.bulges[k]);
    }
    if (hatch->appendLoop(AcDbHatch::kExternal | AcDbHatch::kPolyline, verts, bulges) == Acad::eOk) {
      // The first accepted loop sets the height for the whole hatch.
      if (loops == 0) hatch->setElevation(p.z);
      ++loops;
    }
  }
  // Without a loop there is nothing to fill. The hatch is not in the database yet, so it is
  // deleted here.
  if (loops == 0) {
    delete hatch;
    return false;
  }
  hatch->evaluateHatch();
  if (AddToDb(hatch, id) != Acad::eOk) {
    delete hatch;
    return false;
  }
  return true;
}
