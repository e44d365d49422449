// The host's documents: several open drawings, the current one, locks, the
// resource-handle stack and the document-manager reactors.
//
// Reactor events, in the order the headless host sends them:
//  open or new D:  documentCreateStarted(D), [documentToBeDeactivated(old)],
//                  documentCreated(D) (D is already current),
//                  documentBecameCurrent(D), documentToBeActivated(D),
//                  documentActivated(D); then kLoadDwgMsg to every application.
//  switch to D:    documentToBeDeactivated(old), documentBecameCurrent(D),
//                  documentToBeActivated(D), documentActivated(D).
//  close D:        kUnloadDwgMsg to every application (D current),
//                  documentToBeDestroyed(D), documentDestroyed(file name);
//                  then, when others remain and D was current, the switch
//                  events for the next one.
//  lock changes:   documentLockModeWillChange, documentLockModeChanged.
#pragma once
#include "acadstrc.h"
#include "adesk.h"
#include "rxobject.h"
#include <windows.h>

class AcDbDatabase;
class AcApDocument;
class AcEdInputPointManager;
class CDocument;

namespace AcAp {
enum DocLockMode {
  kNone = 0x00,
  kAutoWrite = 0x01,
  kNotLocked = 0x02,
  kWrite = 0x04,
  kProtectedAutoWrite = 0x14,
  kRead = 0x20,
  kXWrite = 0x40
};
}  // namespace AcAp

class AcApDocument : public AcRxObject {
 public:
  enum SaveFormat { kUnknown = -1, kR12_dxf = 1, kR13_dwg = 4, kR13_dxf = 5, kR14_dwg = 8,
                    kR14_dxf = 9, kR15_dwg = 12, kR15_dxf = 13, kR15_Template = 14, kNative = 12 };
  virtual const char* fileName() const = 0;
  virtual const char* docTitle() const = 0;
  virtual CDocument* cDoc() const = 0;
  virtual AcDbDatabase* database() const = 0;
  virtual SaveFormat formatForSave() const = 0;
  virtual AcAp::DocLockMode lockMode(bool includeMyLocks = false) const = 0;
  virtual AcAp::DocLockMode myLockMode() const = 0;
  virtual bool isQuiescent() const = 0;
  virtual bool isReadOnly() const = 0;
  virtual void* contextPtr() const = 0;
  virtual AcEdInputPointManager* inputPointManager() = 0;
  virtual int getCountOfLispList() const = 0;
};

class AcApDocumentIterator : public AcRxObject {
 public:
  virtual bool done() = 0;
  virtual void step() = 0;
  virtual AcApDocument* document() = 0;
};

class AcApDocManagerReactor : public AcRxObject {
 public:
  virtual void documentCreateStarted(AcApDocument*) {}
  virtual void documentCreated(AcApDocument*) {}
  virtual void documentToBeDestroyed(AcApDocument*) {}
  virtual void documentDestroyed(const char*) {}
  virtual void documentCreateCanceled(AcApDocument*) {}
  virtual void documentLockModeWillChange(AcApDocument*, AcAp::DocLockMode, AcAp::DocLockMode,
                                          AcAp::DocLockMode, const char*) {}
  virtual void documentLockModeChangeVetoed(AcApDocument*, const char*) {}
  virtual void documentLockModeChanged(AcApDocument*, AcAp::DocLockMode, AcAp::DocLockMode,
                                       AcAp::DocLockMode, const char*) {}
  virtual void documentBecameCurrent(AcApDocument*) {}
  virtual void documentToBeActivated(AcApDocument*) {}
  virtual void documentToBeDeactivated(AcApDocument*) {}
  virtual void documentActivationModified(bool) {}
  virtual void documentActivated(AcApDocument*) {}
};

class AcApDocManager : public AcRxObject {
 public:
  virtual AcApDocument* curDocument() const = 0;
  virtual AcApDocument* mdiActiveDocument() const = 0;
  virtual bool isApplicationContext() const = 0;
  virtual AcApDocument* document(const AcDbDatabase* db) const = 0;
  virtual Acad::ErrorStatus lockDocument(AcApDocument* doc, AcAp::DocLockMode mode = AcAp::kWrite,
                                         const char* globalCmdName = nullptr,
                                         const char* localCmdName = nullptr,
                                         bool prompt = true) = 0;
  virtual Acad::ErrorStatus unlockDocument(AcApDocument* doc) = 0;
  virtual AcApDocumentIterator* newAcApDocumentIterator() = 0;
  virtual void addReactor(AcApDocManagerReactor* reactor) = 0;
  virtual void removeReactor(AcApDocManagerReactor* reactor) = 0;
  virtual Acad::ErrorStatus setDefaultFormatForSave(AcApDocument::SaveFormat) { return Acad::eOk; }
  virtual Acad::ErrorStatus setCurDocument(AcApDocument* doc, AcAp::DocLockMode mode = AcAp::kNone,
                                           bool activate = false) = 0;
  virtual Acad::ErrorStatus activateDocument(AcApDocument* doc, bool passScript = false) = 0;
  // Queues the text as if typed; it runs after the current handler returns.
  virtual Acad::ErrorStatus sendStringToExecute(AcApDocument* doc, const char* text,
                                                bool activate = true,
                                                bool wrapUpInactiveDoc = false,
                                                bool echoString = true) = 0;
  virtual Acad::ErrorStatus appContextNewDocument(const char* templateName) = 0;
  virtual Acad::ErrorStatus appContextOpenDocument(const char* fileName) = 0;
  virtual Acad::ErrorStatus closeDocument(AcApDocument* doc) = 0;
  virtual int inputPending(AcApDocument* doc) = 0;
  virtual Acad::ErrorStatus disableDocumentActivation() = 0;
  virtual Acad::ErrorStatus enableDocumentActivation() = 0;
  virtual bool isDocumentActivationEnabled() = 0;
  virtual int documentCount() const = 0;
  virtual void pushResourceHandle(HINSTANCE handle) = 0;
  virtual void pushAcadResourceHandle() = 0;
  virtual void popResourceHandle() = 0;
  virtual Acad::ErrorStatus sendModelessInterrupt(AcApDocument* doc) = 0;
};

AcApDocManager* acDocManagerPtr();
#define acDocManager (acDocManagerPtr())

// The current document's LISP environment and database, as the host offers them.
AcApDocument* curDoc();
