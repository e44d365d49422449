// Automation objects and their driver. An automation server (the word
// processor, the spreadsheet) is created by its programmatic name with
// COleDispatchDriver::CreateDispatch; every object it hands out is an
// IDispatch with a reference count, wrapped by a driver class of its object
// model (WordAutomation.h, ExcelAutomation.h).
//
// A server can be made unavailable for the session with the environment
// variable KDTAMBER_NO_OFFICE: "1" or "all" for every server, otherwise a
// comma-separated list of programmatic names ("Word.Application"). Creation
// then fails with REGDB_E_CLASSNOTREG, as on a machine without the program.
//
// A call that the object cannot carry out (a wrong or detached object, a
// value out of range, a save that fails) throws a COleDispatchException*
// with the server's description, as the framework's InvokeHelper does.
#pragma once

#include <afx.h>

#include <atomic>

#include "OleVariant.h"

class IDispatch {
 public:
  IDispatch() = default;
  IDispatch(const IDispatch&) = delete;
  IDispatch& operator=(const IDispatch&) = delete;
  ULONG AddRef() { return (ULONG)++m_ref; }
  ULONG Release();

 protected:
  virtual ~IDispatch() = default;

 private:
  std::atomic<long> m_ref{1};
};
typedef IDispatch* LPDISPATCH;

class COleException : public CException {
  DECLARE_DYNAMIC(COleException)
 public:
  COleException() : m_sc(S_OK) {}
  BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;
  SCODE m_sc;
};

class COleDispatchException : public CException {
  DECLARE_DYNAMIC(COleDispatchException)
 public:
  COleDispatchException(LPCSTR description, SCODE sc = DISP_E_EXCEPTION);
  BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const override;
  WORD m_wCode;
  CString m_strDescription;
  CString m_strSource;
  SCODE m_scError;
};

// Throws a COleDispatchException* (never returns).
[[noreturn]] void AfxThrowOleDispatchException(LPCSTR description, SCODE sc = DISP_E_EXCEPTION);

BOOL AfxOleInit();

class COleDispatchDriver {
 public:
  COleDispatchDriver() : m_lpDispatch(NULL), m_bAutoRelease(TRUE) {}
  // Takes over the reference (released at the end when bAutoRelease).
  explicit COleDispatchDriver(LPDISPATCH lpDispatch, BOOL bAutoRelease = TRUE)
      : m_lpDispatch(lpDispatch), m_bAutoRelease(bAutoRelease) {}
  COleDispatchDriver(const COleDispatchDriver& other);
  COleDispatchDriver& operator=(const COleDispatchDriver& other);
  virtual ~COleDispatchDriver() { ReleaseDispatch(); }

  BOOL CreateDispatch(LPCSTR lpszProgID, COleException* pError = NULL);
  void AttachDispatch(LPDISPATCH lpDispatch, BOOL bAutoRelease = TRUE);
  LPDISPATCH DetachDispatch();
  void ReleaseDispatch();

  LPDISPATCH m_lpDispatch;
  BOOL m_bAutoRelease;

 protected:
  // The object behind the driver as the model's class; throws when it is not one.
  template <class T>
  T* Object() const {
    T* p = dynamic_cast<T*>(m_lpDispatch);
    if (!p) AfxThrowOleDispatchException("The object is not available.", DISP_E_MEMBERNOTFOUND);
    return p;
  }
};

namespace oleauto {
// True when the session offers the server of that programmatic name.
bool ServerAvailable(LPCSTR progId);
}  // namespace oleauto
