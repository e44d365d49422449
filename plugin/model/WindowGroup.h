// CWindowGroup: a column of identical windows on one facade, one window per
// floor, carried by one window block reference on KD_RZ_WINGRP. Its values
// live in the block's extended data (application KD_TAMBERWIN): a header
// under key 10000 and one item per floor override under 10001, 10002, ...
//
// Lengths are metres whatever the drawing unit; the facing angle is radians
// in the plan (counter-clockwise from +X), the record's own; the writer turns
// the block to it. Records older than format "8.0" are read as they are and
// upgraded (header completed, block turned) when a command writes the group.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include "Codec.h"
#include "DrawingRecords.h"
#include "Heap.h"
#include "dbid.h"
#include "gepnt3d.h"

// The values of one floor that differ from its group's standard values.
class CWindowGroupFloor {
 public:
  CWindowGroupFloor() { Clear(); }
  void Clear();

  int m_nFloor;            // 1-based floor number, the key of the override
  double m_dFloorHeight;
  double m_dSillHeight;    // above this floor's floor level
  double m_dWindowWidth;
  AcGePoint3d m_pt[3];     // callers' working points, never stored
  double m_dWindowHeight;
};

typedef CArray<CWindowGroupFloor, CWindowGroupFloor&> CWindowGroupFloorArray;

class CWindowGroup {
 public:
  CWindowGroup();
  // Deep copy; the copy starts with m_bModified cleared.
  CWindowGroup(const CWindowGroup& other);
  // Deep copy; the target keeps its own m_bModified.
  CWindowGroup& operator=(const CWindowGroup& other);
  ~CWindowGroup() {}

  // Level of the floor's floor above outdoor ground (floors clamped to the
  // floor count; floor 1 and below give the indoor/outdoor difference).
  double GetFloorLevel(int floor) const;
  // Level of the floor's window sill above outdoor ground.
  double GetSillLevel(int floor) const;
  // The first override of that floor number; false when there is none.
  bool FindFloor(int floor, CWindowGroupFloor& out) const;
  // The largest of the standard width and the overrides' widths.
  double GetMaxWindowWidth() const;
  // Exact equality of the floor count, the standard values and the
  // overrides position by position (number, angle, points, ids not compared).
  bool IsSameParams(const CWindowGroup& other) const;

  CString m_strAppName;     // KD_TAMBERWIN once read or created
  AcDbObjectId m_idBlock;   // the block reference carrying the group
  int m_nNumber;            // window number, shown as "C%d"
  int m_nFloorCount;
  double m_dHeightDiff;     // indoor/outdoor height difference
  double m_dFloorHeight;    // standard values of floors without override
  double m_dSillHeight;
  double m_dWindowWidth;
  double m_dAngle;          // facing angle
  bool m_bModified;         // editors' mark, never stored
  double m_dWindowHeight;
  AcGePoint3d m_ptInsert;   // the block's insertion point (window centre)
  AcGePoint3d m_pt2, m_pt3; // callers' working points, never stored
  CWindowGroupFloorArray m_floors;

 private:
  void CopyValues(const CWindowGroup& other);
};

// Heaps of window groups order them by window number.
template <>
struct CHeapKey<CWindowGroup> {
  static bool Less(const CWindowGroup& a, const CWindowGroup& b) {
    return a.m_nNumber < b.m_nNumber;
  }
};

// The block rotation that carries a facing angle: facing + pi/2, in
// [0, 2 pi). Every command that inserts a window block turns it by this
// rotation (the facing itself is read from the record).
double WindowBlockRotation(double facing);

// Limits of a stored record, which its reader applies: a sane floor count
// (the lay-out dialog's), the floor numbers and lengths of the
// floor-parameter dialogs, window numbers with room to add one. Lengths lie
// within 0..kMaxWindowLength, the sill and the indoor/outdoor difference
// within -kMaxWindowLength..kMaxWindowLength. Every writer of the record and
// every edit of its values uses them.
enum { kMaxWindowFloors = 1000, kMaxWindowFloorNumber = 10000, kMaxWindowNumber = 99999999 };
constexpr double kMaxWindowLength = 10000.0;
constexpr double kMaxWindowAngle = 1000.0;
// A length an edit may give: finite, 0..kMaxWindowLength.
bool IsWindowLengthValue(double v);
// Decimals the record keeps: of the floor height, the indoor/outdoor
// difference, the sill and the width; of a window height.
enum { kWindowLengthDecimals = 3, kWindowHeightDecimals = 9 };
// The value the record gives back for v written with those decimals, and
// whether that is v itself (a value the record keeps as it is).
double WindowRecordValue(double v, int decimals);
bool WindowRecordKeeps(double v, int decimals);
// Overrides a record may hold: keys 10001 .. 32767.
enum { kMaxWindowRecordFloors = 32767 - 10000 };

// The record's codec: bytes are the header text and one line per override
// (the texts under keys 10000, 10001, ...); two groups are the same when
// their texts are. Its reader and writer below use it.
extern const KdCodec<CWindowGroup> kWindowGroupCodec;
// Whether the record the writer would store for the group reads back with
// the same values: numbers and lengths equal, the facing to the record's
// 1e-9 (a length the record would round does not read back).
bool WindowGroupReadsBack(const CWindowGroup& group);

// Replaces the group's application on its block reference with the header
// and one item per override, whole (KdWriteChecked, ReplaceXdataTexts): a
// record that would not read back (WindowGroupReadsBack), or that would pass the extended data one
// object may hold, is refused before anything is written. A block whose
// rotation does not carry the group's facing (WindowBlockRotation, modulo
// 2 pi) is then turned to it, so that the group reads back with the facing it
// was written with; the window block is symmetric about its insertion point,
// so a half turn does not move it. False (why set) when the block reference
// is missing or the record was refused.
bool WriteWindowGroupXdata(const CWindowGroup& group, CString* why);
bool WriteWindowGroupXdata(const CWindowGroup& group);
// Reads a group from a block reference through kWindowGroupCodec; it never
// writes. The facing is the record's angle, whatever the block's rotation;
// a record older than "8.0" is taken as it is (without a window height: 1.8)
// and upgraded only when a command writes the group. False, with the
// overrides emptied and the application name set, when the block has no
// header or the header has fewer than 7 fields; false after a line naming the
// block when the codec refuses the record.
bool ReadWindowGroupXdata(AcDbObjectId block, CWindowGroup& group);

// The groups of the blocks that carry one, in the blocks' order (blocks
// without a group or with a damaged one left out).
void ReadWindowGroups(const AcDbObjectIdArray& blocks, CArray<CWindowGroup, const CWindowGroup&>& out);

// The header and override texts as the writer stores them.
CString FormatWindowGroupHeader(const CWindowGroup& group);
CString FormatWindowGroupFloor(const CWindowGroupFloor& floor);

// Window numbers of the drawing's window groups (engine's WindowNumbers over
// this reader): the largest number in use (0 for none; callers add 1), and
// whether a group has the number.
bool ReadWindowGroupNumber(const AcDbObjectId& block, int& number);
int GetMaxWindowNumber();
bool FindWindowBlockByNumber(int number);
