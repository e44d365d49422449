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
#include <string>

#include "OleVariant.h"

typedef LONG DISPID;
typedef wchar_t OLECHAR;
typedef OLECHAR* LPOLESTR;
struct IID {
  unsigned long data = 0;
};
typedef const IID& REFIID;
extern const IID IID_NULL;

#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPID_PROPERTYPUT (-3)
#ifndef LOCALE_USER_DEFAULT
#define LOCALE_USER_DEFAULT 0x0400
#endif
#ifndef LOCALE_SYSTEM_DEFAULT
#define LOCALE_SYSTEM_DEFAULT 0x0800
#endif

struct DISPPARAMS {
  VARIANTARG* rgvarg;          // arguments, last first
  DISPID* rgdispidNamedArgs;   // DISPID_PROPERTYPUT for a property put
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode = 0;
  CString bstrSource;
  CString bstrDescription;
  SCODE scode = 0;
};

// OLE of the session: always there.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

class IDispatch {
 public:
  IDispatch() = default;
  IDispatch(const IDispatch&) = delete;
  IDispatch& operator=(const IDispatch&) = delete;
  ULONG AddRef() { return (ULONG)++m_ref; }
  ULONG Release();

  // Late binding: the dispatch ids of member names (case-insensitive), and a
  // call by id. A member that fails answers DISP_E_EXCEPTION with its
  // description in the EXCEPINFO. The objects without members answer
  // DISP_E_UNKNOWNNAME and DISP_E_MEMBERNOTFOUND.
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids);
  virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* excepInfo, UINT* argErr);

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

// Argument kinds of InvokeHelper.
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_BSTR "\x08"        // LPCSTR
#define VTS_DISPATCH "\x09"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"     // const VARIANT*
#define VTS_PVARIANT "\x4C"    // VARIANT*
#define VTS_NONE ""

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

  // A call by dispatch id as the framework's: paramInfo lists the argument
  // kinds (VTS_...) of the variable arguments, in order; the result goes to
  // pvRet as vtRet (VT_EMPTY: none; VT_DISPATCH: LPDISPATCH*, VT_BOOL: BOOL*,
  // VT_I4: long*, VT_BSTR: CString*). A failure throws COleDispatchException*.
  void InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet, const BYTE* pbParamInfo, ...);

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
// Appends the UTF-8 bytes of one character (below 0x10000).
void AppendUtf8(std::string& out, unsigned c);
// A wide text (a member name) in the system code page.
std::string WideToGbk(const OLECHAR* w);
// True when the session offers the server of that programmatic name.
bool ServerAvailable(LPCSTR progId);
}  // namespace oleauto
