// The drawing database and its base objects.
//
// Objects live in their database and are reached through ids: acdbOpenObject opens
// one for read (several readers, at most 256), for write (one writer, no reader) or
// for notify, and close() ends that opening. Opening answers eWasOpenForWrite /
// eWasOpenForRead on a conflict, eWasErased for an erased object (unless openErased),
// eNullObjectId / eInvalidInput for a null or dead id, eNotThatKindOfClass for the
// typed form, eOnLockedLayer for an entity on a locked layer opened for write.
// close() on an object that is not in a database does nothing (delete it instead).
// Every object files itself as DXF groups (dxfOutFields / dxfInFields); the DXF
// reader and writer and acdbEntGet / acdbEntMod all go through those groups.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>
#include "acadstrc.h"
#include "acdb.h"
#include "adesk.h"
#include "adsdef.h"
#include "dbcolor.h"
#include "dbid.h"
#include "gepnt3d.h"
#include "gemat3d.h"
#include "gept3dar.h"
#include "geplane.h"
#include "gepnt2d.h"
#include "rxobject.h"

class AcDbObject;
class AcDbEntity;
class AcDbDatabase;
class AcDbDictionary;
class AcDbBlockTable;
class AcDbLayerTable;
class AcDbTextStyleTable;
class AcDbLinetypeTable;
class AcDbViewTable;
class AcDbUCSTable;
class AcDbRegAppTable;
class AcDbDimStyleTable;
class AcDbViewportTable;
class AcDbSymbolTable;

// ---- Values a drawing holds ----
// One rule per value, shared by the setters (which answer eInvalidInput for
// another and keep what they held), the DXF reader (which refuses a file
// holding another) and the writer (which never writes another): a real or a
// point is finite; an angle (radians) is finite and so are its degrees;
// a line weight is a standard one, or ByLayer, ByBlock (where byAllowed) and
// Default.
bool acdbHoldsReal(double v);
bool acdbHoldsPoint(const AcGePoint3d& p);
bool acdbHoldsAngle(double radians);
bool acdbHoldsLineWeight(long long v, bool byAllowed);

// ---- Extents ----
class AcDbExtents {
 public:
  AcDbExtents();
  AcDbExtents(const AcGePoint3d& min, const AcGePoint3d& max) : m_min(min), m_max(max) {}
  const AcGePoint3d& minPoint() const { return m_min; }
  const AcGePoint3d& maxPoint() const { return m_max; }
  Acad::ErrorStatus set(const AcGePoint3d& min, const AcGePoint3d& max);
  void addPoint(const AcGePoint3d& pt);
  void addExt(const AcDbExtents& ext);
  void expandBy(const AcGeVector3d& vec);
  void transformBy(const AcGeMatrix3d& mat);
  bool isValid() const { return m_min.x <= m_max.x && m_min.y <= m_max.y && m_min.z <= m_max.z; }

 private:
  AcGePoint3d m_min, m_max;
};

// ---- DXF groups: the filing form of every object ----
// One group: code and value. Points (codes 10-18, 110-112, 210, 1010-1013) are one
// item; object references (320-369, 390-399, 480-481, 1005) carry an id.
struct AcDbDxfItem {
  short code = 0;
  double real = 0;
  AcGePoint3d pt;
  std::int64_t integer = 0;
  std::string str;        // GBK text; binary chunks as hexadecimal text
  AcDbObjectId id;
};

// Kind of value of a group code.
enum class AcDbDxfKind { kString, kReal, kPoint, kInt16, kInt32, kInt64, kBool, kHandle, kObjectId, kBinary, kUnknown };
AcDbDxfKind acdbDxfKind(int code);

class AcDbDxfFiler {
 public:
  enum Purpose { kFileFiler, kEntityList };
  explicit AcDbDxfFiler(AcDbDatabase* db, Purpose p = kFileFiler) : m_db(db), m_purpose(p) {}
  AcDbDatabase* database() const { return m_db; }
  Purpose purpose() const { return m_purpose; }

  // Writing
  void writeItem(int code, const char* s);
  void writeString(int code, const std::string& s) { writeItem(code, s.c_str()); }
  void writeDouble(int code, double v);
  void writeInt16(int code, int v);
  void writeInt32(int code, std::int32_t v);
  void writeInt64(int code, std::int64_t v);
  void writeBool(int code, bool v) { writeInt16(code, v ? 1 : 0); }
  void writePoint3d(int code, const AcGePoint3d& p);
  void writePoint2d(int code, const AcGePoint2d& p);
  void writeVector3d(int code, const AcGeVector3d& v) { writePoint3d(code, AcGePoint3d(v.x, v.y, v.z)); }
  void writeObjectId(int code, const AcDbObjectId& id);
  void writeSubclass(const char* name) { writeItem(100, name); }
  void writeRaw(const AcDbDxfItem& item) { m_items.push_back(item); }
  // Angles: radians in entity lists, degrees in files.
  void writeAngle(int code, double radians);
  double angleOf(const AcDbDxfItem& item) const;

  // Reading: the groups of one subclass (after its marker, up to the next); when the
  // groups carry no subclass markers at all, every group.
  std::vector<const AcDbDxfItem*> section(const char* subclass) const;
  const std::vector<AcDbDxfItem>& items() const { return m_items; }
  std::vector<AcDbDxfItem>& items() { return m_items; }

 private:
  AcDbDatabase* m_db;
  Purpose m_purpose;
  std::vector<AcDbDxfItem> m_items;
};

// ---- Base object ----
class AcDbObject : public AcRxObject {
  ACRX_DECLARE_MEMBERS(AcDbObject)
 public:
  ~AcDbObject() override;

  AcDbObjectId objectId() const;
  AcDbObjectId ownerId() const { return m_owner; }
  Acad::ErrorStatus setOwnerId(AcDbObjectId owner);
  AcDbDatabase* database() const;
  void getAcDbHandle(AcDbHandle& h) const;
  AcDbHandle handle() const;

  Acad::ErrorStatus close();
  Acad::ErrorStatus cancel() { return close(); }
  Acad::ErrorStatus upgradeOpen();
  Acad::ErrorStatus downgradeOpen();
  bool isReadEnabled() const;
  bool isWriteEnabled() const;
  bool isNotifyEnabled() const { return m_notifiers > 0; }
  bool isNewObject() const { return m_stub == nullptr; }
  bool isDBRO() const { return m_stub != nullptr; }
  bool isErased() const;
  Acad::ErrorStatus assertWriteEnabled() const;

  Acad::ErrorStatus erase(bool erasing = true);

  // Extended data: the chain of the application named (all when null), copied;
  // the caller releases it with acutRelRb. setXData replaces the data of every
  // application in the chain (an application with no items after its 1001 group is
  // removed); each application must be registered (eRegappIdNotFound otherwise).
  virtual resbuf* xData(const char* regappName = nullptr) const;
  virtual Acad::ErrorStatus setXData(const resbuf* xdata);
  const std::vector<AcDbDxfItem>& xDataItems() const { return m_xdata; }
  void setXDataItems(const std::vector<AcDbDxfItem>& items) { m_xdata = items; }

  // Extension dictionary (null when none).
  AcDbObjectId extensionDictionary() const { return m_xdict; }
  Acad::ErrorStatus createExtensionDictionary();

  // Filing as DXF groups.
  virtual const char* dxfName() const { return ""; }
  virtual Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const;
  virtual Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer);

  // Copies (clone gives a new, non-database object of the same class;
  // copyFrom takes over another object's data, keeping this object's identity;
  // moveFrom does the same by moving, allocating nothing, and leaves the other
  // object's data unspecified: the undo's way to put a state back).
  AcRxObject* clone() const override { return nullptr; }
  virtual Acad::ErrorStatus copyFrom(const AcRxObject* other);
  virtual Acad::ErrorStatus moveFrom(AcRxObject* other) noexcept;

  // Used by the database.
  AcDbStub* stub() const { return m_stub; }
  void attachStub(AcDbStub* stub) { m_stub = stub; }
  void setExtensionDictionaryId(AcDbObjectId id) { m_xdict = id; }
  // Opening bookkeeping (acdbOpenObject).
  Acad::ErrorStatus openAs(AcDb::OpenMode mode);

 protected:
  AcDbObject();
  AcDbObject(const AcDbObject& other);
  AcDbObject& operator=(const AcDbObject& other);
  // Only the data moves: the identity, owner, extension dictionary and open
  // state stay (as with a copy).
  AcDbObject(AcDbObject&& other) noexcept;
  AcDbObject& operator=(AcDbObject&& other) noexcept;
  void assignFrom(const AcDbObject& other) { m_xdata = other.m_xdata; }

 private:
  AcDbStub* m_stub = nullptr;
  AcDbObjectId m_owner;
  AcDbObjectId m_xdict;
  int m_readers = 0;
  int m_notifiers = 0;
  bool m_writer = false;
  std::vector<AcDbDxfItem> m_xdata;
};

// Boilerplate of a concrete class: clone, copyFrom, DXF name.
#define ACDB_DECLARE_CONCRETE(CLASS_NAME, DXF_NAME)                                   \
  ACRX_DECLARE_MEMBERS(CLASS_NAME)                                                    \
 public:                                                                              \
  AcRxObject* clone() const override { return new CLASS_NAME(*this); }               \
  Acad::ErrorStatus copyFrom(const AcRxObject* other) override {                      \
    const CLASS_NAME* o = CLASS_NAME::cast(other);                                    \
    if (!o || o->isA() != isA()) return Acad::eWrongObjectType;                       \
    *this = *o;                                                                       \
    return Acad::eOk;                                                                 \
  }                                                                                   \
  Acad::ErrorStatus moveFrom(AcRxObject* other) noexcept override {                   \
    static_assert(noexcept(std::declval<CLASS_NAME&>() = std::declval<CLASS_NAME&&>()), \
                  #CLASS_NAME " moves without allocating");                           \
    CLASS_NAME* o = CLASS_NAME::cast(other);                                          \
    if (!o || o->isA() != isA()) return Acad::eWrongObjectType;                       \
    *this = std::move(*o);                                                            \
    return Acad::eOk;                                                                 \
  }                                                                                   \
  const char* dxfName() const override { return DXF_NAME; }

// ---- Entities ----
class AcDbEntity : public AcDbObject {
  ACRX_DECLARE_MEMBERS(AcDbEntity)
 public:
  ~AcDbEntity() override {}

  AcDbObjectId blockId() const { return ownerId(); }

  // Layer and linetype names are returned as new copies (release with acutDelString).
  char* layer() const;
  AcDbObjectId layerId() const { return m_layer; }
  Acad::ErrorStatus setLayer(const char* name, bool doSubents = true);
  Acad::ErrorStatus setLayer(AcDbObjectId layer, bool doSubents = true);
  char* linetype() const;
  AcDbObjectId linetypeId() const { return m_linetype; }
  Acad::ErrorStatus setLinetype(const char* name, bool doSubents = true);
  Acad::ErrorStatus setLinetype(AcDbObjectId lt, bool doSubents = true);
  AcCmColor color() const { return m_color; }
  Acad::ErrorStatus setColor(const AcCmColor& c, bool doSubents = true);
  Adesk::UInt16 colorIndex() const { return m_color.colorIndex(); }
  Acad::ErrorStatus setColorIndex(Adesk::UInt16 c, bool doSubents = true);
  double linetypeScale() const { return m_ltscale; }
  Acad::ErrorStatus setLinetypeScale(double s, bool doSubents = true);
  AcDb::Visibility visibility() const { return m_visible ? AcDb::kVisible : AcDb::kInvisible; }
  Acad::ErrorStatus setVisibility(AcDb::Visibility v, bool doSubents = true);
  AcDb::LineWeight lineWeight() const { return m_lineweight; }
  Acad::ErrorStatus setLineWeight(AcDb::LineWeight w, bool doSubents = true);
  // Current layer, colour, linetype and scale of the database (the working one when null).
  void setDatabaseDefaults(AcDbDatabase* db = nullptr);
  void setPropertiesFrom(const AcDbEntity* other, bool doSubents = true);

  Acad::ErrorStatus highlight() const;
  Acad::ErrorStatus unhighlight() const;
  bool isHighlighted() const { return m_highlighted; }

  virtual Acad::ErrorStatus transformBy(const AcGeMatrix3d& xform);
  // Whether transformBy(xform) leaves every value of the entity one the
  // drawing holds; each transformBy asks it first and answers eInvalidInput
  // (the entity unchanged) when not.
  virtual bool transformKeepsValues(const AcGeMatrix3d& xform) const;
  virtual Acad::ErrorStatus getTransformedCopy(const AcGeMatrix3d& xform, AcDbEntity*& copy) const;
  // Pieces as new non-database entities; eNotApplicable when the entity does not explode.
  virtual Acad::ErrorStatus explode(AcDbVoidPtrArray& entitySet) const;
  virtual Acad::ErrorStatus getGeomExtents(AcDbExtents& extents) const;
  // Crossings in the plan (xy) with another entity; z taken from this entity.
  virtual Acad::ErrorStatus intersectWith(const AcDbEntity* other, AcDb::Intersect type,
                                          AcGePoint3dArray& points, Adesk::IntPtr thisGsMarker = 0,
                                          Adesk::IntPtr otherGsMarker = 0) const;
  virtual Acad::ErrorStatus intersectWith(const AcDbEntity* other, AcDb::Intersect type,
                                          const AcGePlane& projPlane, AcGePoint3dArray& points,
                                          Adesk::IntPtr thisGsMarker = 0,
                                          Adesk::IntPtr otherGsMarker = 0) const;

  Acad::ErrorStatus dxfOutFields(AcDbDxfFiler* filer) const override;
  Acad::ErrorStatus dxfInFields(AcDbDxfFiler* filer) override;

 protected:
  AcDbEntity();
  AcDbEntity(const AcDbEntity&) = default;
  AcDbEntity& operator=(const AcDbEntity&) = default;
  AcDbEntity(AcDbEntity&&) noexcept = default;
  AcDbEntity& operator=(AcDbEntity&&) noexcept = default;

 private:
  AcDbObjectId m_layer;
  AcDbObjectId m_linetype;
  AcCmColor m_color;
  double m_ltscale = 1.0;
  bool m_visible = true;
  AcDb::LineWeight m_lineweight = AcDb::kLnWtByLayer;
  mutable bool m_highlighted = false;
};

// ---- Database reactor: what changes, for undo and listeners ----
class AcDbDatabaseReactor {
 public:
  virtual ~AcDbDatabaseReactor() {}
  virtual void objectAppended(const AcDbDatabase*, const AcDbObject*) {}
  virtual void objectOpenedForModify(const AcDbDatabase*, const AcDbObject*) {}  // before the change
  virtual void objectModified(const AcDbDatabase*, const AcDbObject*) {}
  virtual void objectErased(const AcDbDatabase*, const AcDbObject*, bool = true) {}
  // This host's own: heard before an append or an erase changes anything,
  // with the number of objectAppended/objectErased notices that follow. A
  // reactor that could not keep them throws, and nothing changes.
  virtual void objectsToChange(const AcDbDatabase*, int) {}
};

// ---- Database ----
class AcDbDatabase : public AcRxObject {
  ACRX_DECLARE_MEMBERS(AcDbDatabase)
 public:
  // A default drawing has the tables with their standard records (layer "0",
  // linetypes ByBlock/ByLayer/Continuous, text style and dimension style "Standard",
  // application "ACAD", model and paper space, viewport "*Active"), the named-object
  // dictionary with ACAD_GROUP.
  explicit AcDbDatabase(bool buildDefaultDrawing = true, bool noDocument = false);
  ~AcDbDatabase() override;
  AcDbDatabase(const AcDbDatabase&) = delete;
  AcDbDatabase& operator=(const AcDbDatabase&) = delete;

  Acad::ErrorStatus getBlockTable(AcDbBlockTable*& t, AcDb::OpenMode m = AcDb::kForRead);
  Acad::ErrorStatus getLayerTable(AcDbLayerTable*& t, AcDb::OpenMode m = AcDb::kForRead);
  Acad::ErrorStatus getTextStyleTable(AcDbTextStyleTable*& t, AcDb::OpenMode m = AcDb::kForRead);
  Acad::ErrorStatus getLinetypeTable(AcDbLinetypeTable*& t, AcDb::OpenMode m = AcDb::kForRead);
  Acad::ErrorStatus getViewTable(AcDbViewTable*& t, AcDb::OpenMode m = AcDb::kForRead);
  Acad::ErrorStatus getUCSTable(AcDbUCSTable*& t, AcDb::OpenMode m = AcDb::kForRead);
  Acad::ErrorStatus getRegAppTable(AcDbRegAppTable*& t, AcDb::OpenMode m = AcDb::kForRead);
  Acad::ErrorStatus getDimStyleTable(AcDbDimStyleTable*& t, AcDb::OpenMode m = AcDb::kForRead);
  Acad::ErrorStatus getViewportTable(AcDbViewportTable*& t, AcDb::OpenMode m = AcDb::kForRead);
  Acad::ErrorStatus getSymbolTable(AcDbBlockTable*& t, AcDb::OpenMode m = AcDb::kForRead) { return getBlockTable(t, m); }
  Acad::ErrorStatus getSymbolTable(AcDbLayerTable*& t, AcDb::OpenMode m = AcDb::kForRead) { return getLayerTable(t, m); }
  Acad::ErrorStatus getSymbolTable(AcDbTextStyleTable*& t, AcDb::OpenMode m = AcDb::kForRead) { return getTextStyleTable(t, m); }
  Acad::ErrorStatus getSymbolTable(AcDbLinetypeTable*& t, AcDb::OpenMode m = AcDb::kForRead) { return getLinetypeTable(t, m); }
  Acad::ErrorStatus getSymbolTable(AcDbViewTable*& t, AcDb::OpenMode m = AcDb::kForRead) { return getViewTable(t, m); }
  Acad::ErrorStatus getSymbolTable(AcDbUCSTable*& t, AcDb::OpenMode m = AcDb::kForRead) { return getUCSTable(t, m); }
  Acad::ErrorStatus getSymbolTable(AcDbRegAppTable*& t, AcDb::OpenMode m = AcDb::kForRead) { return getRegAppTable(t, m); }
  Acad::ErrorStatus getSymbolTable(AcDbDimStyleTable*& t, AcDb::OpenMode m = AcDb::kForRead) { return getDimStyleTable(t, m); }
  Acad::ErrorStatus getSymbolTable(AcDbViewportTable*& t, AcDb::OpenMode m = AcDb::kForRead) { return getViewportTable(t, m); }

  AcDbObjectId blockTableId() const { return m_tables[0]; }
  AcDbObjectId layerTableId() const { return m_tables[1]; }
  AcDbObjectId textStyleTableId() const { return m_tables[2]; }
  AcDbObjectId linetypeTableId() const { return m_tables[3]; }
  AcDbObjectId viewTableId() const { return m_tables[4]; }
  AcDbObjectId UCSTableId() const { return m_tables[5]; }
  AcDbObjectId regAppTableId() const { return m_tables[6]; }
  AcDbObjectId dimStyleTableId() const { return m_tables[7]; }
  AcDbObjectId viewportTableId() const { return m_tables[8]; }
  // Table by its DXF name ("LAYER", "LTYPE", "STYLE", "VIEW", "UCS", "APPID", "DIMSTYLE",
  // "BLOCK_RECORD" or "BLOCK", "VPORT"), null for another name.
  AcDbObjectId tableIdByName(const char* dxfTableName) const;

  Acad::ErrorStatus getNamedObjectsDictionary(AcDbDictionary*& d, AcDb::OpenMode m = AcDb::kForRead);
  AcDbObjectId namedObjectsDictionaryId() const { return m_nod; }
  Acad::ErrorStatus getGroupDictionary(AcDbDictionary*& d, AcDb::OpenMode m = AcDb::kForRead);
  AcDbObjectId groupDictionaryId() const;

  AcDbObjectId modelSpaceId() const { return m_modelSpace; }
  AcDbObjectId paperSpaceId() const { return m_paperSpace; }
  AcDbObjectId currentSpaceId() const { return m_modelSpace; }

  // Id of the object with the handle (a placeholder id when createIfNotFound).
  Acad::ErrorStatus getAcDbObjectId(AcDbObjectId& id, bool createIfNotFound, const AcDbHandle& h,
                                    Adesk::UInt32 xRefId = 0);
  // Adds an object owned by nobody yet (the caller sets its owner).
  Acad::ErrorStatus addAcDbObject(AcDbObjectId& id, AcDbObject* obj);
  Acad::ErrorStatus addAcDbObject(AcDbObject* obj) { AcDbObjectId id; return addAcDbObject(id, obj); }
  AcDbHandle handseed() const { return AcDbHandle(m_nextHandle); }
  Adesk::Int64 approxNumObjects() const;

  // Current settings.
  AcDbObjectId clayer() const { return m_header.clayer; }
  Acad::ErrorStatus setClayer(AcDbObjectId layer);
  AcDbObjectId celtype() const { return m_header.celtype; }
  Acad::ErrorStatus setCeltype(AcDbObjectId lt);
  AcCmColor cecolor() const { return m_header.cecolor; }
  Acad::ErrorStatus setCecolor(const AcCmColor& c) { m_header.cecolor = c; return Acad::eOk; }
  AcDbObjectId textstyle() const { return m_header.textstyle; }
  Acad::ErrorStatus setTextstyle(AcDbObjectId style);
  AcDbObjectId dimstyle() const { return m_header.dimstyle; }
  double celtscale() const { return m_header.celtscale; }
  Acad::ErrorStatus setCeltscale(double s) {
    if (!(acdbHoldsReal(s))) return Acad::eInvalidInput;
    m_header.celtscale = s;
    return Acad::eOk;
  }
  double ltscale() const { return m_header.ltscale; }
  Acad::ErrorStatus setLtscale(double s) {
    if (!(acdbHoldsReal(s))) return Acad::eInvalidInput;
    m_header.ltscale = s;
    return Acad::eOk;
  }
  double textsize() const { return m_header.textsize; }
  Acad::ErrorStatus setTextsize(double s) {
    if (!(acdbHoldsReal(s))) return Acad::eInvalidInput;
    m_header.textsize = s;
    return Acad::eOk;
  }
  double elevation() const { return m_header.elevation; }
  Acad::ErrorStatus setElevation(double e) {
    if (!(acdbHoldsReal(e))) return Acad::eInvalidInput;
    m_header.elevation = e;
    return Acad::eOk;
  }
  double thickness() const { return m_header.thickness; }
  Acad::ErrorStatus setThickness(double t) {
    if (!(acdbHoldsReal(t))) return Acad::eInvalidInput;
    m_header.thickness = t;
    return Acad::eOk;
  }
  Adesk::Int16 insunits() const { return m_header.insunits; }
  Acad::ErrorStatus setInsunits(Adesk::Int16 u) { m_header.insunits = u; return Acad::eOk; }
  Adesk::Int16 pdmode() const { return m_header.pdmode; }
  Acad::ErrorStatus setPdmode(Adesk::Int16 m) { m_header.pdmode = m; return Acad::eOk; }
  double pdsize() const { return m_header.pdsize; }
  Acad::ErrorStatus setPdsize(double s) {
    if (!(acdbHoldsReal(s))) return Acad::eInvalidInput;
    m_header.pdsize = s;
    return Acad::eOk;
  }
  AcGePoint3d extmin() const { return m_header.extmin; }
  AcGePoint3d extmax() const { return m_header.extmax; }
  // Recomputes EXTMIN/EXTMAX from model space.
  Acad::ErrorStatus updateExt(bool doBestFit = false);

  // DXF files. dxfOut writes release R2000 (AC1015), code page ANSI_936, texts in
  // GBK, reals with 16 significant digits. dxfIn reads into an empty database (made
  // with buildDefaultDrawing false) or replaces the content of this one; it takes
  // GBK files and UTF-8 files (AC1021 and later). Their file names are the file
  // system's (KdPath of the system's), and so is filename().
  Acad::ErrorStatus dxfOut(const char* fileName, int precision = 16, int dwgVer = 0, bool saveThumbnail = false);
  Acad::ErrorStatus dxfIn(const char* fileName, const char* logFilename = nullptr);
  // The host reads its drawings as DXF: a ".dwg" name is read from the ".dxf" beside it.
  Acad::ErrorStatus readDwgFile(const char* fileName);
  Acad::ErrorStatus saveAs(const char* fileName) { return dxfOut(fileName); }
  const char* filename() const { return m_filename.c_str(); }
  Acad::ErrorStatus getFilename(const char*& name) const { name = m_filename.c_str(); return Acad::eOk; }
  // Last error text of dxfIn (line number and reason) or of dxfOut (a value
  // that is not finite, and the object holding it: nothing is written then).
  const std::string& lastDxfError() const { return m_dxfError; }

  // Defines a block named blockName from the model space of another database
  // (layers, linetypes, text styles and applications it uses are added when missing).
  Acad::ErrorStatus insert(AcDbObjectId& blockId, const char* blockName, AcDbDatabase* source,
                           bool preserveSourceDatabase = true);
  // Replaces the entities of an existing block by the model space of another database
  // (the host's insert of "name=file" for a block already defined); references to the
  // block show the new entities.
  Acad::ErrorStatus redefineBlock(AcDbObjectId blockId, AcDbDatabase* source);

  void addReactor(AcDbDatabaseReactor* r);
  void removeReactor(AcDbDatabaseReactor* r);

  // Used by the objects.
  const std::vector<AcDbDatabaseReactor*>& reactors() const { return m_reactors; }
  AcDbStub* newStub(std::uint64_t handle = 0);
  AcDbStub* stubForHandle(std::uint64_t handle) const;
  const std::vector<AcDbStub*>& stubs() const { return m_stubs; }
  void setFilename(const std::string& f) { m_filename = f; }
  // Builds the default content (tables, records, dictionaries) into an empty database.
  void buildDefaults();
  void setHeaderVar(const std::string& name, const std::vector<AcDbDxfItem>& value);
  const std::vector<std::pair<std::string, std::vector<AcDbDxfItem>>>& extraHeaderVars() const { return m_header.extra; }
  void setTableId(int index, AcDbObjectId id) { m_tables[index] = id; }
  void setNamedObjectsDictionaryId(AcDbObjectId id) { m_nod = id; }
  void setModelSpaceId(AcDbObjectId id) { m_modelSpace = id; }
  void setPaperSpaceId(AcDbObjectId id) { m_paperSpace = id; }
  void setExtents(const AcGePoint3d& mn, const AcGePoint3d& mx) { m_header.extmin = mn; m_header.extmax = mx; }
  void clearContent();

  // The header's variables, every one but the handle seed (handles are not
  // given back): a host's command scope keeps them as the command began and
  // puts them back when it undoes the command. A variable added to the
  // header belongs here.
  struct HeaderVars {
    AcDbObjectId clayer, celtype, textstyle, dimstyle;
    AcCmColor cecolor;
    double celtscale = 1, ltscale = 1, textsize = 2.5, elevation = 0, thickness = 0, pdsize = 0;
    Adesk::Int16 insunits = 4, pdmode = 0;
    AcGePoint3d extmin, extmax;
    std::vector<std::pair<std::string, std::vector<AcDbDxfItem>>> extra;   // read and written back as read
  };
  const HeaderVars& headerVars() const { return m_header; }
  // Exchanges the header with `other` (allocates nothing).
  void swapHeaderVars(HeaderVars& other) noexcept { std::swap(m_header, other); }

 private:
  // Copies the model space of source into the block (nested blocks come along by name).
  Acad::ErrorStatus fillBlock(AcDbObjectId blockId, AcDbDatabase* source);
  std::vector<AcDbStub*> m_stubs;
  std::vector<std::pair<std::uint64_t, AcDbStub*>> m_unusedHandleIndex;
  void* m_handleMap;  // handle -> stub
  std::uint64_t m_nextHandle = 1;
  AcDbObjectId m_tables[9];
  AcDbObjectId m_nod, m_modelSpace, m_paperSpace;
  HeaderVars m_header;
  std::string m_filename, m_dxfError;
  std::vector<AcDbDatabaseReactor*> m_reactors;
};

// Where objects and their open state are kept.
class AcDbStub {
 public:
  AcDbDatabase* db = nullptr;
  AcDbObject* obj = nullptr;
  std::uint64_t handle = 0;
  bool erased = false;
};

// ---- Host application services ----
class AcDbHostApplicationServices {
 public:
  virtual ~AcDbHostApplicationServices() {}
  AcDbDatabase* workingDatabase() const { return m_working; }
  void setWorkingDatabase(AcDbDatabase* db) { m_working = db; }

 private:
  AcDbDatabase* m_working = nullptr;
};
AcDbHostApplicationServices* acdbHostApplicationServices();
Acad::ErrorStatus acdbSetHostApplicationServices(AcDbHostApplicationServices* services);

// ---- Opening objects ----
Acad::ErrorStatus acdbOpenObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false);
Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false);
Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& ent, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false);

template <class T>
inline Acad::ErrorStatus acdbOpenObject(T*& obj, AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false) {
  obj = nullptr;
  AcDbObject* o = nullptr;
  Acad::ErrorStatus es = acdbOpenObject(o, id, mode, openErased);
  if (es != Acad::eOk) return es;
  obj = T::cast(o);
  if (!obj) {
    o->close();
    return Acad::eNotThatKindOfClass;
  }
  return Acad::eOk;
}

// The host's record of opens, for its command scopes: from acdbOpenLogBegin
// on, every open of a database object is listed until its close. Begin may
// throw (no room) and answers the scope's mark; acdbOpenLogEnd ends that
// scope: with closeLeft, what was opened since the mark and is still open is
// closed, newest first (what a failed command left open, for read too); else
// it stays listed for the scope around. End neither allocates nor throws.
std::size_t acdbOpenLogBegin();
void acdbOpenLogEnd(std::size_t mark, bool closeLeft) noexcept;
// Objects opened since the mark and still open.
std::size_t acdbOpenLogCount(std::size_t mark) noexcept;

// Told with the layer's name (GBK) when a write of an entity on a locked
// layer is refused (an open for write, upgradeOpen), before eOnLockedLayer is
// answered. The host's runtime sets it: inside an application's command the
// hook fails that command and throws, so the caller never sees the status.
using AcDbLockedLayerHook = void (*)(const char* layer);
void acdbSetLockedLayerHook(AcDbLockedLayerHook hook);

// Opens for write to undo a change: erased objects too, and whatever the
// lock of the entity's layer (the host's undo).
Acad::ErrorStatus acdbOpenObjectForUndo(AcDbObject*& obj, AcDbObjectId id);

// Entity names (ads_name) and ids.
Acad::ErrorStatus acdbGetAdsName(ads_name name, AcDbObjectId id);
Acad::ErrorStatus acdbGetObjectId(AcDbObjectId& id, const ads_name name);

// Opens an object for the life of the pointer (closes it at the end).
template <class T>
class AcDbObjectPointer {
 public:
  AcDbObjectPointer() {}
  AcDbObjectPointer(AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false) {
    m_status = acdbOpenObject(m_obj, id, mode, openErased);
  }
  ~AcDbObjectPointer() { close(); }
  AcDbObjectPointer(const AcDbObjectPointer&) = delete;
  AcDbObjectPointer& operator=(const AcDbObjectPointer&) = delete;
  Acad::ErrorStatus open(AcDbObjectId id, AcDb::OpenMode mode, bool openErased = false) {
    close();
    return m_status = acdbOpenObject(m_obj, id, mode, openErased);
  }
  Acad::ErrorStatus openStatus() const { return m_status; }
  Acad::ErrorStatus close() {
    if (!m_obj) return Acad::eOk;
    Acad::ErrorStatus es = m_obj->isDBRO() ? m_obj->close() : Acad::eOk;
    if (!m_obj->isDBRO()) delete m_obj;
    m_obj = nullptr;
    return es;
  }
  T* object() const { return m_obj; }
  T* operator->() const { return m_obj; }
  operator T*() const { return m_obj; }

 private:
  T* m_obj = nullptr;
  Acad::ErrorStatus m_status = Acad::eNullObjectId;
};
typedef AcDbObjectPointer<AcDbEntity> AcDbEntityPointer;
