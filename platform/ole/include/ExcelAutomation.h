// Driver classes of the spreadsheet's object model ("Excel.Application"), as
// much of it as the system drives: workbooks, worksheets, ranges with their
// values, alignment and column widths, the active window's state, SaveAs.
// Values are the object model's documented constants (xl...).
//
// A new workbook has the sheets "Sheet1" to "Sheet3" of 65536 rows and 256
// columns. Values are kept as given: a text stays a text, a number a number.
// ColumnWidth is in characters, 0 to 255 (0 hides the column). SaveAs writes
// Office Open XML (.xlsx) to the given name whatever its extension; a password
// cannot be honoured and is refused.
#pragma once

#include "OleDispatchDriver.h"

namespace Excel {

enum {
  xlGeneral = 1, xlLeft = -4131, xlCenter = -4108, xlRight = -4152,
  xlTop = -4160, xlBottom = -4107,
  xlMaximized = -4137, xlMinimized = -4140, xlNormal = -4143,
  xlWorkbookNormal = -4143
};

// The rows and columns of a worksheet: a cell beyond them is refused.
const long kSheetRows = 65536, kSheetColumns = 256;

class _Application : public COleDispatchDriver {
 public:
  using COleDispatchDriver::COleDispatchDriver;
  LPDISPATCH GetWorkbooks();
  LPDISPATCH GetActiveWindow();
  BOOL GetVisible();
  void SetVisible(BOOL visible);
  // Closes every workbook without saving it.
  void Quit();
};

class Workbooks : public COleDispatchDriver {
 public:
  using COleDispatchDriver::COleDispatchDriver;
  LPDISPATCH Add(const VARIANT& Template);  // Template missing: a new blank workbook
  long GetCount();
};

class _Workbook : public COleDispatchDriver {
 public:
  using COleDispatchDriver::COleDispatchDriver;
  LPDISPATCH GetWorksheets();
  void SaveAs(const VARIANT& Filename, const VARIANT& FileFormat, const VARIANT& Password,
              const VARIANT& WriteResPassword, const VARIANT& ReadOnlyRecommended, const VARIANT& CreateBackup,
              long AccessMode, const VARIANT& ConflictResolution, const VARIANT& AddToMru,
              const VARIANT& TextCodepage, const VARIANT& TextVisualLayout);
};

class Worksheets : public COleDispatchDriver {
 public:
  using COleDispatchDriver::COleDispatchDriver;
  LPDISPATCH GetItem(const VARIANT& Index);  // 1-based number or sheet name
  long GetCount();
};

class _Worksheet : public COleDispatchDriver {
 public:
  using COleDispatchDriver::COleDispatchDriver;
  LPDISPATCH GetCells();  // every cell of the sheet
  CString GetName();
};

class Range : public COleDispatchDriver {
 public:
  using COleDispatchDriver::COleDispatchDriver;
  // The cell at (row, column) counted from the range's top left cell, 1-based.
  LPDISPATCH GetItem(const VARIANT& RowIndex, const VARIANT& ColumnIndex);
  void SetItem(const VARIANT& RowIndex, const VARIANT& ColumnIndex, const VARIANT& newValue);
  VARIANT GetValue();  // of the top left cell
  void SetValue(const VARIANT& newValue);
  VARIANT GetHorizontalAlignment();
  void SetHorizontalAlignment(const VARIANT& newValue);
  VARIANT GetVerticalAlignment();
  void SetVerticalAlignment(const VARIANT& newValue);
  VARIANT GetColumnWidth();  // of the first column
  void SetColumnWidth(const VARIANT& newValue);
};

class Window : public COleDispatchDriver {
 public:
  using COleDispatchDriver::COleDispatchDriver;
  long GetWindowState();
  void SetWindowState(long state);
};

}  // namespace Excel
