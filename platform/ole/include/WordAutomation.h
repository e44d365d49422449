// Driver classes of the word processor's object model ("Word.Application"),
// as much of it as the system drives: documents, the selection with its font
// and paragraph format, tables and their rows, the window's view, SaveAs.
// Values are the object model's documented constants (wd...).
//
// The document behind them: paragraphs of runs (text and size) with an
// alignment, and tables of text cells. A new document is one empty paragraph
// in the normal template's format: size 10.5, alignment justified (3). The
// selection is an insertion point (no extended selections): typing inserts
// at it in the current font size; the paragraph format applies to its
// paragraph; in a table it sits in a cell, and moving right past the end of a
// cell's text goes to the next cell. SaveAs writes WordprocessingML (.docx,
// UTF-8) to the given name whatever its extension; a password cannot be
// honoured and is refused.
#pragma once

#include "OleDispatchDriver.h"

namespace Word {

enum {
  wdAlignParagraphLeft = 0, wdAlignParagraphCenter = 1, wdAlignParagraphRight = 2, wdAlignParagraphJustify = 3,
  wdNormalView = 1, wdPrintView = 3,
  wdAlignRowLeft = 0, wdAlignRowCenter = 1, wdAlignRowRight = 2,
  wdCharacter = 1,
  wdWord8TableBehavior = 0, wdWord9TableBehavior = 1,
  wdAutoFitFixed = 0, wdAutoFitContent = 1, wdAutoFitWindow = 2,
  wdFormatDocument = 0, wdNewBlankDocument = 0,
  wdDoNotSaveChanges = 0, wdSaveChanges = -1
};

class _Application : public COleDispatchDriver {
 public:
  using COleDispatchDriver::COleDispatchDriver;
  LPDISPATCH GetApplication();
  LPDISPATCH GetDocuments();
  LPDISPATCH GetSelection();
  LPDISPATCH GetActiveDocument();
  LPDISPATCH GetActiveWindow();
  BOOL GetVisible();
  void SetVisible(BOOL visible);
  // Closes every document; SaveChanges must be false (wdDoNotSaveChanges) or missing.
  void Quit(VARIANT* SaveChanges, VARIANT* OriginalFormat, VARIANT* RouteDocument);
};

class Documents : public COleDispatchDriver {
 public:
  using COleDispatchDriver::COleDispatchDriver;
  LPDISPATCH Add(VARIANT* Template, VARIANT* NewTemplate, VARIANT* DocumentType, VARIANT* Visible);
  long GetCount();
  // Opens a .docx (whatever its extension); the selection goes to its start.
  // Format must be 0 (by content); passwords are refused.
  LPDISPATCH Open(VARIANT* FileName, VARIANT* ConfirmConversions, VARIANT* ReadOnly, VARIANT* AddToRecentFiles,
                  VARIANT* PasswordDocument, VARIANT* PasswordTemplate, VARIANT* Revert,
                  VARIANT* WritePasswordDocument, VARIANT* WritePasswordTemplate, VARIANT* Format,
                  VARIANT* Encoding, VARIANT* Visible);
};

class _Document : public COleDispatchDriver {
 public:
  using COleDispatchDriver::COleDispatchDriver;
  LPDISPATCH GetTables();
  // The custom properties (late bound: Item(name or index) -> property with
  // Value, Name, Delete; Count) and the fields (Update, Count).
  LPDISPATCH GetCustomDocumentProperties();
  LPDISPATCH GetFields();
  void Save();  // to the file it was opened from
  // SaveChanges 0 (wdDoNotSaveChanges) or -1 (wdSaveChanges).
  void Close(VARIANT* SaveChanges, VARIANT* OriginalFormat, VARIANT* RouteDocument);
  void SaveAs(VARIANT* FileName, VARIANT* FileFormat, VARIANT* LockComments, VARIANT* Password,
              VARIANT* AddToRecentFiles, VARIANT* WritePassword, VARIANT* ReadOnlyRecommended,
              VARIANT* EmbedTrueTypeFonts, VARIANT* SaveNativePictureFormat, VARIANT* SaveFormsData,
              VARIANT* SaveAsAOCELetter);
};

class Window : public COleDispatchDriver {
 public:
  using COleDispatchDriver::COleDispatchDriver;
  LPDISPATCH GetView();
};

class View : public COleDispatchDriver {
 public:
  using COleDispatchDriver::COleDispatchDriver;
  long GetType();
  void SetType(long type);
};

class Selection : public COleDispatchDriver {
 public:
  using COleDispatchDriver::COleDispatchDriver;
  LPDISPATCH GetFont();
  LPDISPATCH GetParagraphFormat();
  LPDISPATCH GetRange();
  void TypeText(LPCSTR Text);
  // Inserts the body of another document at the insertion point, which then
  // stands after it. Range must be empty; Link and Attachment 0.
  void InsertFile(LPCSTR FileName, VARIANT* Range, VARIANT* ConfirmConversions, VARIANT* Link, VARIANT* Attachment);
  void TypeParagraph();
  // Unit wdCharacter, Extend 0 (move); answers the number of steps made.
  long MoveRight(VARIANT* Unit, VARIANT* Count, VARIANT* Extend);
};

class _Font : public COleDispatchDriver {
 public:
  using COleDispatchDriver::COleDispatchDriver;
  float GetSize();
  void SetSize(float size);  // 1 to 1638
};

class _ParagraphFormat : public COleDispatchDriver {
 public:
  using COleDispatchDriver::COleDispatchDriver;
  long GetAlignment();
  void SetAlignment(long alignment);  // wdAlignParagraph...
};

class Range : public COleDispatchDriver {
 public:
  using COleDispatchDriver::COleDispatchDriver;
};

class Tables : public COleDispatchDriver {
 public:
  using COleDispatchDriver::COleDispatchDriver;
  // A table at the range (an insertion point outside any table); the
  // selection moves into its first cell.
  LPDISPATCH Add(LPDISPATCH Range, long NumRows, long NumColumns, VARIANT* DefaultTableBehavior,
                 VARIANT* AutoFitBehavior);
  LPDISPATCH Item(long Index);  // 1-based, in document order
  long GetCount();
};

class Table : public COleDispatchDriver {
 public:
  using COleDispatchDriver::COleDispatchDriver;
  LPDISPATCH GetRows();
};

class Rows : public COleDispatchDriver {
 public:
  using COleDispatchDriver::COleDispatchDriver;
  long GetAlignment();
  void SetAlignment(long alignment);  // wdAlignRow...
  long GetCount();
};

}  // namespace Word
