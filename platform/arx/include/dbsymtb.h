// Symbol tables and their records: block, layer, text style, linetype, view, UCS,
// application id, dimension style, viewport. Names compare without regard to case.
#pragma once
#include <cmath>
#include <string>
#include <vector>
#include "dbmain.h"

// Declares the named tables of a drawing and the records they hold. A table stores object ids, not
// records: getAt() finds one by name and can open it in a given mode, while newIterator() supplies
// a walker over the ids. The record base keeps the name and a flag word, and the concrete records
// add their own fields and DXF reading and writing where they need them. One macro produces the
// typed table and iterator for a record class. Entities enter a block through appendAcDbEntity():
// they are held as pointers while the block is outside a database and listed by id once it is in
// one.
class AcDbSymbolTableRecord;
class AcDbSymbolTableIterator;
class AcDbBlockTableRecordIterator;

// Base of the records. It stays abstract because recordMarker() is pure, so only the concrete
// classes below can be created.
class AcDbSymbolTableRecord : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbSymbolTableRecord)
 public:
  // The name as a new copy (release with acutDelString); getName(const char*&) does not copy.
  Acad::ErrorStatus getName(char*& name) const;
  // The type of the caller's variable picks the overload: a const char* lands here, a char* gets
  // the copy. The pointer returned here belongs to m_name and becomes invalid when the name
  // changes or the record is destroyed.
  Acad::ErrorStatus getName(const char*& name) const { name = m_name.c_str(); return Acad::eOk; }
  const char* getNameConst() const { return m_name.c_str(); }
  Acad::ErrorStatus setName(const char* name);
  // Constant, like isResolved() below and isFromExternalReference() on blocks: no field backs
  // these answers, so code that filters on them treats every record as the drawing's own.
  bool isDependent() const { return false; }
  bool isResolved() const { return true; }
  int flags() const { return m_flags; }
  // Replaces the whole word, not single bits. On a layer with flags 4 (locked), setFlags(1) leaves
  // it frozen and unlocked; use the named setters to change one property.
  void setFlags(int f) { m_flags = f; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
  // Subclass marker of the record ("AcDbLayerTableRecord" ...).
  virtual const char* recordMarker() const = 0;

 protected:
  AcDbSymbolTableRecord() {}
  std::string m_name;
  // One word shared by all record classes, with bits that mean different things in each: bit 1 is
  // frozen on a layer, shape file on a text style and paper space on a view. Interpret it only
  // through the concrete class.
  int m_flags = 0;
};

// Base of the tables, working on AcDbSymbolTableRecord pointers. The three pure virtuals
// tableName(), recordClass() and newRecord() let shared code handle a table without knowing its
// concrete type.
class AcDbSymbolTable : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbSymbolTable)
 public:
  Acad::ErrorStatus getAt(const char* name, AcDbSymbolTableRecord*& rec, AcDb::OpenMode mode,
                          bool openErasedRec = false) const;
  // Gives the id without opening the record, so no open mode is needed.
  Acad::ErrorStatus getAt(const char* name, AcDbObjectId& id, bool getErasedRecord = false) const;
  bool has(const char* name) const;
  bool has(AcDbObjectId id) const;
  Acad::ErrorStatus add(AcDbSymbolTableRecord* rec);
  Acad::ErrorStatus add(AcDbObjectId& id, AcDbSymbolTableRecord* rec);
  Acad::ErrorStatus newIterator(AcDbSymbolTableIterator*& it, bool atBeginning = true, bool skipDeleted = true) const;
  // Record ids in order (erased ones included).
  const std::vector<AcDbObjectId>& recordIds() const { return m_records; }
  // Swaps in the whole list as given, with no check here for duplicates, null ids or records of
  // the wrong class; the caller must supply ids that belong in this table.
  void setRecordIds(const std::vector<AcDbObjectId>& r) { m_records = r; }
  // DXF table name ("LAYER" ...) and the class a record must be.
  virtual const char* tableName() const = 0;
  virtual AcRxClass* recordClass() const = 0;
  // Returns the base type even in the typed tables: there the record class is only forward
  // declared, and C++ needs a complete class for a covariant return type.
  virtual AcDbSymbolTableRecord* newRecord() const = 0;
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 protected:
  AcDbSymbolTable() {}
  // Erased records keep their place here, so the size of this list is not the number of live
  // records.
  std::vector<AcDbObjectId> m_records;
};

// Walks a list of record ids in either direction. The usual loop is start (or construct), test
// done(), read the record, then step().
class AcDbSymbolTableIterator {
 public:
  AcDbSymbolTableIterator(const std::vector<AcDbObjectId>& ids, bool atBeginning, bool skipDeleted);
  // Virtual so that a typed iterator made by KD_DECLARE_TABLE can be deleted through a pointer to
  // this base.
  virtual ~AcDbSymbolTableIterator() {}
  void start(bool atBeginning = true, bool skipDeleted = true);
  bool done() const;
  // The skipDeleted default is true on every call and does not follow the value given to the
  // constructor. A walk meant to show erased records should pass false here as well.
  void step(bool forward = true, bool skipDeleted = true);
  Acad::ErrorStatus getRecordId(AcDbObjectId& id) const;
  Acad::ErrorStatus getRecord(AcDbSymbolTableRecord*& rec, AcDb::OpenMode mode, bool openErasedRec = false) const;
  Acad::ErrorStatus seek(AcDbObjectId id);

 protected:
  void skip(bool forward);
  // Held by value, so the walk has its own list and records added to the table afterwards do not
  // appear in it or upset the position.
  std::vector<AcDbObjectId> m_ids;
  // Signed, so that stepping back from the first entry can give -1 instead of wrapping to a huge
  // index.
  long m_pos = 0;
  // skip() receives only a direction, so this field is what carries the choice about erased
  // records to it.
  bool m_skipDeleted = true;
};

// Makes a typed iterator and table for one record class. The using lines are required: declaring
// getRecord, getAt or newIterator in the derived class would otherwise hide the base overloads of
// that name. RECORD is only forward declared, so bodies that need the full class cannot go in the
// macro. The quoted "TABLE" is a string literal, which the preprocessor does not replace, so all
// the tables pass that same text to ACDB_DECLARE_CONCRETE; tableName() is what tells them apart.
#define KD_DECLARE_TABLE(TABLE, RECORD, ITERATOR, DXFNAME)                                         \
  class RECORD;                                                                                    \
  class ITERATOR : public AcDbSymbolTableIterator {                                                \
   public:                                                                                         \
    using AcDbSymbolTableIterator::AcDbSymbolTableIterator;                                        \
    using AcDbSymbolTableIterator::getRecord;                                                      \
    Acad::ErrorStatus getRecord(RECORD*& rec, AcDb::OpenMode mode, bool openErasedRec = false) const; \
  };                                                                                               \
  class TABLE : public AcDbSymbolTable {                                                           \
    ACDB_DECLARE_CONCRETE(TABLE, "TABLE")                                                          \
   public:                                                                                         \
    TABLE() {}                                                                                     \
    using AcDbSymbolTable::getAt;                                                                  \
    using AcDbSymbolTable::add;                                                                    \
    using AcDbSymbolTable::newIterator;                                                            \
    Acad::ErrorStatus getAt(const char* name, RECORD*& rec, AcDb::OpenMode mode,                   \
                            bool openErasedRec = false) const;                                     \
    Acad::ErrorStatus newIterator(ITERATOR*& it, bool atBeginning = true, bool skipDeleted = true) const; \
    const char* tableName() const override { return DXFNAME; }                                     \
    AcRxClass* recordClass() const override;                                                       \
    AcDbSymbolTableRecord* newRecord() const override;                                             \
  };

// The last argument is the same DXF name that the record class passes to ACDB_DECLARE_CONCRETE;
// keep the two equal when adding a table. For blocks it is BLOCK_RECORD, as the BLOCK and ENDBLK
// entities are tracked separately by handle in the record.
KD_DECLARE_TABLE(AcDbBlockTable, AcDbBlockTableRecord, AcDbBlockTableIterator, "BLOCK_RECORD")
KD_DECLARE_TABLE(AcDbLayerTable, AcDbLayerTableRecord, AcDbLayerTableIterator, "LAYER")
KD_DECLARE_TABLE(AcDbTextStyleTable, AcDbTextStyleTableRecord, AcDbTextStyleTableIterator, "STYLE")
KD_DECLARE_TABLE(AcDbLinetypeTable, AcDbLinetypeTableRecord, AcDbLinetypeTableIterator, "LTYPE")
KD_DECLARE_TABLE(AcDbViewTable, AcDbViewTableRecord, AcDbViewTableIterator, "VIEW")
KD_DECLARE_TABLE(AcDbUCSTable, AcDbUCSTableRecord, AcDbUCSTableIterator, "UCS")
KD_DECLARE_TABLE(AcDbRegAppTable, AcDbRegAppTableRecord, AcDbRegAppTableIterator, "APPID")
KD_DECLARE_TABLE(AcDbDimStyleTable, AcDbDimStyleTableRecord, AcDbDimStyleTableIterator, "DIMSTYLE")
KD_DECLARE_TABLE(AcDbViewportTable, AcDbViewportTableRecord, AcDbViewportTableIterator, "VPORT")

// Well-known block names.
#define ACDB_MODEL_SPACE "*Model_Space"
#define ACDB_PAPER_SPACE "*Paper_Space"

class AcDbBlockTableRecord : public AcDbSymbolTableRecord {
  ACDB_DECLARE_CONCRETE(AcDbBlockTableRecord, "BLOCK_RECORD")
 public:
  AcDbBlockTableRecord() {}
  AcDbBlockTableRecord(const AcDbBlockTableRecord&) = default;
  AcDbBlockTableRecord& operator=(const AcDbBlockTableRecord&) = default;
  // Declaring a destructor stops the compiler from supplying move assignment, so it is requested
  // here. No move constructor is declared, so building a record from a temporary copies it.
  AcDbBlockTableRecord& operator=(AcDbBlockTableRecord&&) noexcept = default;
  ~AcDbBlockTableRecord() override;
  // Adds the entity to the database (when the record is in one) and to this block.
  Acad::ErrorStatus appendAcDbEntity(AcDbEntity* ent);
  Acad::ErrorStatus appendAcDbEntity(AcDbObjectId& id, AcDbEntity* ent);
  Acad::ErrorStatus newIterator(AcDbBlockTableRecordIterator*& it, bool atBeginning = true,
                                bool skipDeleted = true) const;
  AcGePoint3d origin() const { return m_origin; }
  Acad::ErrorStatus setOrigin(const AcGePoint3d& p) {
    // The check comes before the assignment, so a refused point leaves the old origin in place.
    if (!(acdbHoldsPoint(p))) return Acad::eInvalidInput;
    m_origin = p;
    return Acad::eOk;
  }
  const char* comments() const { return m_comments.c_str(); }
  // Null is turned into an empty string because assigning a null pointer to std::string is
  // undefined behaviour. The other text setters in these records do the same.
  Acad::ErrorStatus setComments(const char* c) { m_comments = c ? c : ""; return Acad::eOk; }
  const char* pathName() const { return m_path.c_str(); }
  Acad::ErrorStatus setPathName(const char* p) { m_path = p ? p : ""; return Acad::eOk; }
  bool hasAttributeDefinitions() const;
  // The leading star alone does not decide, since "*Model_Space" and "*Paper_Space" start with one
  // too; isLayout() is there to exclude such blocks. An empty name is not anonymous.
  bool isAnonymous() const { return !m_name.empty() && m_name[0] == '*' && !isLayout(); }
  bool isLayout() const;
  bool isFromExternalReference() const { return false; }
  // Entity ids in draw order (erased ones included).
  const std::vector<AcDbObjectId>& entityIds() const { return m_entities; }
  // Gives direct access to the list. Its order is the draw order, so inserting or moving an id
  // here changes what is drawn on top, and nothing checks the ids.
  std::vector<AcDbObjectId>& entityIdsForUpdate() { return m_entities; }
  // Entities appended before the record was added to a database.
  std::vector<AcDbEntity*>& pendingEntities() { return m_pending; }
  // References to this block (inserts of live databases).
  Acad::ErrorStatus getBlockReferenceIds(AcDbObjectIdArray& ids, bool directOnly = true,
                                         bool forceValidity = false) const;
  const char* recordMarker() const override { return "AcDbBlockTableRecord"; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

  // BLOCK / ENDBLK entities of the file (handles kept).
  AcDbHandle blockBeginHandle() const { return m_beginHandle; }
  AcDbHandle blockEndHandle() const { return m_endHandle; }
  // Sets both handles in one call so that the pair always comes from the same block.
  void setBlockBeginEndHandles(AcDbHandle b, AcDbHandle e) { m_beginHandle = b; m_endHandle = e; }
  AcDbObjectId layoutId() const { return m_layout; }
  void setLayoutId(AcDbObjectId l) { m_layout = l; }
  // A layer name, not an object id, unlike the linetype reference of a layer.
  std::string blockLayer = "0";

 private:
  std::vector<AcDbObjectId> m_entities;
  // Raw pointers, because an entity has no object id before it joins a database. Entities still
  // waiting here are not in m_entities, so entityIds() does not show them.
  std::vector<AcDbEntity*> m_pending;
  AcGePoint3d m_origin;
  std::string m_comments, m_path;
  AcDbHandle m_beginHandle, m_endHandle;
  AcDbObjectId m_layout;
};

// The counterpart of AcDbSymbolTableIterator for the entities of a block. It is a separate class
// with no shared base, so a change to the stepping rules has to be made in both.
class AcDbBlockTableRecordIterator {
 public:
  AcDbBlockTableRecordIterator(const std::vector<AcDbObjectId>& ids, bool atBeginning, bool skipDeleted);
  void start(bool atBeginning = true, bool skipDeleted = true);
  bool done() const;
  void step(bool forward = true, bool skipDeleted = true);
  Acad::ErrorStatus getEntityId(AcDbObjectId& id) const;
  Acad::ErrorStatus getEntity(AcDbEntity*& ent, AcDb::OpenMode mode, bool openErased = false) const;
  Acad::ErrorStatus seek(AcDbObjectId id);

 private:
  void skip(bool forward);
  std::vector<AcDbObjectId> m_ids;
  long m_pos = 0;
  bool m_skipDeleted = true;
};

// Layer properties. Frozen and locked are bits 1 and 4 of the inherited flag word, while off and
// plottable are separate fields, so setFlags() does not affect those two.
class AcDbLayerTableRecord : public AcDbSymbolTableRecord {
  ACDB_DECLARE_CONCRETE(AcDbLayerTableRecord, "LAYER")
 public:
  AcDbLayerTableRecord() { m_color.setColorIndex(7); }
  bool isFrozen() const { return m_flags & 1; }
  // Sets or clears bit 1 and leaves the rest alone. With flags 5 (frozen and locked), thawing
  // gives 5 & ~1 = 4, so the layer stays locked.
  Acad::ErrorStatus setIsFrozen(bool f) { m_flags = f ? (m_flags | 1) : (m_flags & ~1); return Acad::eOk; }
  bool isOff() const { return m_off; }
  void setIsOff(bool off) { m_off = off; }
  bool isLocked() const { return m_flags & 4; }
  void setIsLocked(bool l) { m_flags = l ? (m_flags | 4) : (m_flags & ~4); }
  bool isInUse() const { return true; }
  bool isHidden() const { return false; }
  bool isPlottable() const { return m_plottable; }
  Acad::ErrorStatus setIsPlottable(bool p) { m_plottable = p; return Acad::eOk; }
  AcCmColor color() const { return m_color; }
  void setColor(const AcCmColor& c) { m_color = c; }
  AcDbObjectId linetypeObjectId() const { return m_linetype; }
  void setLinetypeObjectId(AcDbObjectId id) { m_linetype = id; }
  AcDb::LineWeight lineWeight() const { return m_lineweight; }
  Acad::ErrorStatus setLineWeight(AcDb::LineWeight w) { m_lineweight = w; return Acad::eOk; }
  const char* recordMarker() const override { return "AcDbLayerTableRecord"; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  AcCmColor m_color;
  AcDbObjectId m_linetype;
  bool m_off = false, m_plottable = true;
  AcDb::LineWeight m_lineweight = AcDb::kLnWtByLwDefault;
};

// Text style settings. The setters for size, width factor and slant refuse bad values and keep the
// previous one, so callers should look at the returned status.
class AcDbTextStyleTableRecord : public AcDbSymbolTableRecord {
  ACDB_DECLARE_CONCRETE(AcDbTextStyleTableRecord, "STYLE")
 public:
  AcDbTextStyleTableRecord() {}
  double textSize() const { return m_size; }
  // At or above zero (0: the height asked at each text), finite.
  Acad::ErrorStatus setTextSize(double s) {
    // Written as !(s >= 0) and not s < 0 because every comparison with NaN is false: this form
    // rejects NaN, the other would let it pass.
    if (!(s >= 0) || !acdbHoldsReal(s)) return Acad::eInvalidInput;
    m_size = s;
    return Acad::eOk;
  }
  double xScale() const { return m_xscale; }
  // Above zero, finite.
  Acad::ErrorStatus setXScale(double s) {
    // Zero is refused here, unlike in setTextSize(), where it has a meaning of its own. The
    // negated test also catches NaN.
    if (!(s > 0) || !acdbHoldsReal(s)) return Acad::eInvalidInput;
    m_xscale = s;
    return Acad::eOk;
  }
  double obliquingAngle() const { return m_oblique; }
  // Within 85 degrees either way of upright.
  Acad::ErrorStatus setObliquingAngle(double a) {
    // The angle is in radians, with a limit of about 1.4835. So 1.4 is accepted and 1.5 (about
    // 85.9 degrees) is refused. NaN and infinity fail the same comparison, so no separate finite
    // test is needed.
    if (!(std::fabs(a) <= 85 * 3.14159265358979323846 / 180)) return Acad::eInvalidInput;
    m_oblique = a;
    return Acad::eOk;
  }
  double priorSize() const { return m_prior; }
  Acad::ErrorStatus setPriorSize(double s) {
    if (!(acdbHoldsReal(s))) return Acad::eInvalidInput;
    m_prior = s;
    return Acad::eOk;
  }
  // The field is an int but only its low eight bits are returned. These bits are separate from
  // m_flags, which holds the shape file and vertical settings.
  Adesk::UInt8 flagBits() const { return Adesk::UInt8(m_genflags); }
  void setFlagBits(Adesk::UInt8 f) { m_genflags = f; }
  bool isShapeFile() const { return m_flags & 1; }
  void setIsShapeFile(bool s) { m_flags = s ? (m_flags | 1) : (m_flags & ~1); }
  bool isVertical() const { return m_flags & 4; }
  void setIsVertical(bool v) { m_flags = v ? (m_flags | 4) : (m_flags & ~4); }
  Acad::ErrorStatus fileName(const char*& f) const { f = m_file.c_str(); return Acad::eOk; }
  // Null or an empty string clears the name; it does not bring back the initial "txt".
  Acad::ErrorStatus setFileName(const char* f) { m_file = f ? f : ""; return Acad::eOk; }
  Acad::ErrorStatus bigFontFileName(const char*& f) const { f = m_bigfont.c_str(); return Acad::eOk; }
  Acad::ErrorStatus setBigFontFileName(const char* f) { m_bigfont = f ? f : ""; return Acad::eOk; }
  const char* recordMarker() const override { return "AcDbTextStyleTableRecord"; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  double m_size = 0, m_xscale = 1, m_oblique = 0, m_prior = 2.5;
  int m_genflags = 0;
  std::string m_file = "txt", m_bigfont;
};

// A linetype is a description plus a list of dash lengths. Set the number of dashes first, then
// each length, because setDashLengthAt() never extends the list.
class AcDbLinetypeTableRecord : public AcDbSymbolTableRecord {
  ACDB_DECLARE_CONCRETE(AcDbLinetypeTableRecord, "LTYPE")
 public:
  AcDbLinetypeTableRecord() {}
  Acad::ErrorStatus comments(const char*& c) const { c = m_comments.c_str(); return Acad::eOk; }
  Acad::ErrorStatus setComments(const char* c) { m_comments = c ? c : ""; return Acad::eOk; }
  double patternLength() const;
  // The record has no field for the length, so the argument has no effect; the pattern itself is
  // held in m_dashes.
  void setPatternLength(double) {}
  int numDashes() const { return int(m_dashes.size()); }
  // Negative counts become 0, which avoids a huge size after the cast. Growing adds zeros and
  // shrinking drops the tail: {1, -0.5} set to 3 becomes {1, -0.5, 0}, and then set to 1 becomes
  // {1}.
  void setNumDashes(int n) { m_dashes.resize(n < 0 ? 0 : size_t(n)); }
  // An index out of range gives 0, which looks the same as a stored length of 0; compare with
  // numDashes() when the difference matters.
  double dashLengthAt(int i) const { return i >= 0 && i < numDashes() ? m_dashes[size_t(i)] : 0; }
  // An index out of range is ignored without any report.
  void setDashLengthAt(int i, double v) { if (i >= 0 && i < numDashes()) m_dashes[size_t(i)] = v; }
  const char* recordMarker() const override { return "AcDbLinetypeTableRecord"; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  std::string m_comments;
  std::vector<double> m_dashes;
};

// Camera settings shared by named views and viewports. The setters store what they are given
// without checks, so callers must supply sensible sizes and a direction that is not zero.
class AcDbAbstractViewTableRecord : public AcDbSymbolTableRecord {
  ACRX_DECLARE_MEMBERS(AcDbAbstractViewTableRecord)
 public:
  AcGePoint2d centerPoint() const { return m_center; }
  void setCenterPoint(const AcGePoint2d& p) { m_center = p; }
  double height() const { return m_height; }
  void setHeight(double h) { m_height = h; }
  double width() const { return m_width; }
  void setWidth(double w) { m_width = w; }
  AcGePoint3d target() const { return m_target; }
  void setTarget(const AcGePoint3d& t) { m_target = t; }
  AcGeVector3d viewDirection() const { return m_direction; }
  void setViewDirection(const AcGeVector3d& d) { m_direction = d; }
  double viewTwist() const { return m_twist; }
  void setViewTwist(double t) { m_twist = t; }
  double lensLength() const { return m_lens; }
  void setLensLength(double l) { m_lens = l; }
  double frontClipDistance() const { return m_front; }
  void setFrontClipDistance(double d) { m_front = d; }
  double backClipDistance() const { return m_back; }
  void setBackClipDistance(double d) { m_back = d; }
  bool perspectiveEnabled() const { return m_viewMode & 1; }
  void setPerspectiveEnabled(bool e) { m_viewMode = e ? (m_viewMode | 1) : (m_viewMode & ~1); }

 protected:
  AcDbAbstractViewTableRecord() {}
  AcGePoint2d m_center;
  double m_height = 1, m_width = 1, m_twist = 0, m_lens = 50, m_front = 0, m_back = 0;
  AcGePoint3d m_target;
  AcGeVector3d m_direction = AcGeVector3d::kZAxis;
  // Kept apart from m_flags because both use bit 1: here it means perspective, while in
  // AcDbViewTableRecord the same bit of m_flags means a paper space view.
  int m_viewMode = 0;
};

class AcDbViewTableRecord : public AcDbAbstractViewTableRecord {
  ACDB_DECLARE_CONCRETE(AcDbViewTableRecord, "VIEW")
 public:
  AcDbViewTableRecord() {}
  bool isPaperspaceView() const { return m_flags & 1; }
  void setIsPaperspaceView(bool p) { m_flags = p ? (m_flags | 1) : (m_flags & ~1); }
  const char* recordMarker() const override { return "AcDbViewTableRecord"; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;
};

class AcDbViewportTableRecord : public AcDbAbstractViewTableRecord {
  ACDB_DECLARE_CONCRETE(AcDbViewportTableRecord, "VPORT")
 public:
  // Assigned in the body because m_height belongs to the base class and cannot appear in this
  // constructor's initializer list; it replaces the base default of 1.
  AcDbViewportTableRecord() { m_height = 1000; }
  const char* recordMarker() const override { return "AcDbViewportTableRecord"; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  double m_aspect = 0;  // as read; written back while the width is the one it gave
};

// A named coordinate system stored as an origin and two axes. The setters neither normalize the
// axes nor make them perpendicular, and no Z axis is stored, so the caller must provide a
// consistent pair.
class AcDbUCSTableRecord : public AcDbSymbolTableRecord {
  ACDB_DECLARE_CONCRETE(AcDbUCSTableRecord, "UCS")
 public:
  AcDbUCSTableRecord() {}
  AcGePoint3d origin() const { return m_origin; }
  void setOrigin(const AcGePoint3d& p) { m_origin = p; }
  AcGeVector3d xAxis() const { return m_x; }
  void setXAxis(const AcGeVector3d& v) { m_x = v; }
  AcGeVector3d yAxis() const { return m_y; }
  void setYAxis(const AcGeVector3d& v) { m_y = v; }
  const char* recordMarker() const override { return "AcDbUCSTableRecord"; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  AcGePoint3d m_origin;
  AcGeVector3d m_x = AcGeVector3d::kXAxis, m_y = AcGeVector3d::kYAxis;
};

// Only the inherited name and flags matter here, so the base DXF reader and writer are used
// without overrides.
class AcDbRegAppTableRecord : public AcDbSymbolTableRecord {
  ACDB_DECLARE_CONCRETE(AcDbRegAppTableRecord, "APPID")
 public:
  AcDbRegAppTableRecord() {}
  const char* recordMarker() const override { return "AcDbRegAppTableRecord"; }
};

// Dimension style settings. The three real values are tested before they are stored, so a refused
// call leaves the old value; the decimal count and the text style id are stored as given.
class AcDbDimStyleTableRecord : public AcDbSymbolTableRecord {
  ACDB_DECLARE_CONCRETE(AcDbDimStyleTableRecord, "DIMSTYLE")
 public:
  AcDbDimStyleTableRecord() {}
  double dimtxt() const { return m_dimtxt; }
  Acad::ErrorStatus setDimtxt(double v) {
    if (!(acdbHoldsReal(v))) return Acad::eInvalidInput;
    m_dimtxt = v;
    return Acad::eOk;
  }
  double dimasz() const { return m_dimasz; }
  Acad::ErrorStatus setDimasz(double v) {
    if (!(acdbHoldsReal(v))) return Acad::eInvalidInput;
    m_dimasz = v;
    return Acad::eOk;
  }
  double dimscale() const { return m_dimscale; }
  Acad::ErrorStatus setDimscale(double v) {
    if (!(acdbHoldsReal(v))) return Acad::eInvalidInput;
    m_dimscale = v;
    return Acad::eOk;
  }
  int dimdec() const { return m_dimdec; }
  Acad::ErrorStatus setDimdec(int v) { m_dimdec = v; return Acad::eOk; }
  AcDbObjectId dimtxsty() const { return m_dimtxsty; }
  Acad::ErrorStatus setDimtxsty(AcDbObjectId s) { m_dimtxsty = s; return Acad::eOk; }
  const char* recordMarker() const override { return "AcDbDimStyleTableRecord"; }
  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 private:
  double m_dimtxt = 2.5, m_dimasz = 2.5, m_dimscale = 1;
  int m_dimdec = 4;
  // Refers to the text style by object id, not by name.
  AcDbObjectId m_dimtxsty;
};
