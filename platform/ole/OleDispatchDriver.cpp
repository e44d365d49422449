#include "OleDispatchDriver.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "OleServers.h"

ULONG IDispatch::Release() {
  long n = --m_ref;
  if (n == 0) delete this;
  return (ULONG)n;
}

IMPLEMENT_DYNAMIC(COleException, CException)
IMPLEMENT_DYNAMIC(COleDispatchException, CException)

namespace {
BOOL CopyText(const CString& text, LPSTR out, UINT max, PUINT help) {
  if (help) *help = 0;
  if (!out || max == 0) return FALSE;
  strncpy(out, text, max - 1);
  out[max - 1] = 0;
  return TRUE;
}
}  // namespace

BOOL COleException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  CString text;
  if (m_sc == REGDB_E_CLASSNOTREG)
    text = "Class not registered.";
  else
    text.Format("OLE error 0x%08lX.", (unsigned long)m_sc);
  return CopyText(text, lpszError, nMaxError, pnHelpContext);
}

COleDispatchException::COleDispatchException(LPCSTR description, SCODE sc)
    : m_wCode(0), m_strDescription(description), m_scError(sc) {}

BOOL COleDispatchException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  return CopyText(m_strDescription, lpszError, nMaxError, pnHelpContext);
}

void AfxThrowOleDispatchException(LPCSTR description, SCODE sc) { throw new COleDispatchException(description, sc); }

BOOL AfxOleInit() { return TRUE; }

namespace oleauto {
bool ServerAvailable(LPCSTR progId) {
  const char* off = std::getenv("KDTAMBER_NO_OFFICE");
  if (!off || !*off) return true;
  std::string list = off;
  if (list == "1" || strcasecmp(off, "all") == 0) return false;
  size_t a = 0;
  while (a <= list.size()) {
    size_t b = list.find(',', a);
    if (b == std::string::npos) b = list.size();
    if (strcasecmp(list.substr(a, b - a).c_str(), progId) == 0) return false;
    a = b + 1;
  }
  return true;
}
}  // namespace oleauto

COleDispatchDriver::COleDispatchDriver(const COleDispatchDriver& other)
    : m_lpDispatch(other.m_lpDispatch), m_bAutoRelease(TRUE) {
  if (m_lpDispatch) m_lpDispatch->AddRef();
}

COleDispatchDriver& COleDispatchDriver::operator=(const COleDispatchDriver& other) {
  if (this != &other) {
    if (other.m_lpDispatch) other.m_lpDispatch->AddRef();
    ReleaseDispatch();
    m_lpDispatch = other.m_lpDispatch;
    m_bAutoRelease = TRUE;
  }
  return *this;
}

BOOL COleDispatchDriver::CreateDispatch(LPCSTR lpszProgID, COleException* pError) {
  ReleaseDispatch();
  IDispatch* obj = nullptr;
  if (lpszProgID && oleauto::ServerAvailable(lpszProgID)) {
    if (strcasecmp(lpszProgID, "Word.Application") == 0)
      obj = wordimpl::CreateWordApplication();
    else if (strcasecmp(lpszProgID, "Excel.Application") == 0)
      obj = excelimpl::CreateExcelApplication();
  }
  if (!obj) {
    if (pError) pError->m_sc = REGDB_E_CLASSNOTREG;
    return FALSE;
  }
  AttachDispatch(obj, TRUE);
  return TRUE;
}

void COleDispatchDriver::AttachDispatch(LPDISPATCH lpDispatch, BOOL bAutoRelease) {
  ReleaseDispatch();
  m_lpDispatch = lpDispatch;
  m_bAutoRelease = bAutoRelease;
}

LPDISPATCH COleDispatchDriver::DetachDispatch() {
  LPDISPATCH p = m_lpDispatch;
  m_lpDispatch = NULL;
  return p;
}

void COleDispatchDriver::ReleaseDispatch() {
  if (m_lpDispatch) {
    if (m_bAutoRelease) m_lpDispatch->Release();
    m_lpDispatch = NULL;
  }
}
