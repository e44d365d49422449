// Jigs: an application drags an entity while the person moves the cursor.
// The headless host feeds drag() with "@drag x,y" script lines (each one a
// sample: sampler() then update()) and ends it with the next typed answer: a
// point, a number, a keyword, a text, Enter or ^C.
#pragma once
#include <string>

#include "adesk.h"
#include "dbid.h"
#include "gepnt3d.h"
#include "rxobject.h"

class AcDbEntity;

class AcEdJig : public AcRxObject {
 public:
  enum UserInputControls {
    kGovernedByOrthoMode = 0x000001,
    kNullResponseAccepted = 0x000002,
    kDontEchoCancelForCtrlC = 0x000004,
    kDontUpdateLastPoint = 0x000008,
    kNoDwgLimitsChecking = 0x000010,
    kNoZeroResponseAccepted = 0x000020,
    kNoNegativeResponseAccepted = 0x000040,
    kAccept3dCoordinates = 0x000080,
    kAcceptMouseUpAsPoint = 0x000100,
    kAnyBlankTerminatesInput = 0x000200,
    kInitialBlankTerminatesInput = 0x000400,
    kAcceptOtherInputString = 0x000800
  };
  enum DragStatus {
    kModeless = -17,
    kNoChange = -6,
    kCancel = -4,
    kOther = -3,
    kNull = -1,
    kNormal = 0,
    kKW1, kKW2, kKW3, kKW4, kKW5, kKW6, kKW7, kKW8, kKW9
  };
  enum CursorType {
    kNoSpecialCursor = -1,
    kCrosshair = 0,
    kRectCursor,
    kRubberBand,
    kNotRotated,
    kTargetBox,
    kRotatedCrosshair,
    kCrosshairNoRotate,
    kInvisible,
    kEntitySelect,
    kParallelogram,
    kEntitySelectNoPersp,
    kPkfirstOrGrips,
    kCrosshairDashed
  };

  AcEdJig();
  ~AcEdJig() override;

  DragStatus drag();
  virtual DragStatus sampler();
  virtual Adesk::Boolean update();
  virtual AcDbEntity* entity() const;
  // Appends entity() to model space of the working database.
  AcDbObjectId append();

  const char* dispPrompt() const { return m_prompt.c_str(); }
  void setDispPrompt(const char* format, ...);
  const char* keywordList() const { return m_keywords.c_str(); }
  void setKeywordList(const char* list) { m_keywords = list ? list : ""; }
  CursorType specialCursorType() const { return m_cursor; }
  void setSpecialCursorType(CursorType c) { m_cursor = c; }
  UserInputControls userInputControls() const { return m_controls; }
  void setUserInputControls(UserInputControls c) { m_controls = c; }

  // Called from sampler(): the value of the current sample.
  DragStatus acquireString(char* str);
  DragStatus acquireAngle(double& angle);
  DragStatus acquireAngle(double& angle, const AcGePoint3d& basePoint);
  DragStatus acquireDist(double& dist);
  DragStatus acquireDist(double& dist, const AcGePoint3d& basePoint);
  DragStatus acquirePoint(AcGePoint3d& point);
  DragStatus acquirePoint(AcGePoint3d& point, const AcGePoint3d& basePoint);

 private:
  std::string m_prompt, m_keywords;
  CursorType m_cursor = kNoSpecialCursor;
  UserInputControls m_controls = UserInputControls(0);
  // The sample being asked for: a cursor position, or the typed answer.
  bool m_typed = false;
  bool m_bad = false;
  std::string m_text;
  AcGePoint3d m_point;
};
