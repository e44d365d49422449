/*
 * Carries automation calls between driver objects and automation objects living in the same
 * process. InvokeHelper packs its C arguments into VARIANTs and passes them, last first, to
 * IDispatch::Invoke; Automated::Invoke checks the call, restores the order and hands it to Call. A
 * COleDispatchException thrown there crosses back as a result code with EXCEPINFO, and
 * InvokeHelper throws it anew for the caller. A driver needs an object from CreateDispatch or
 * AttachDispatch before any call, and object references are counted by hand.
 */
#include "OleDispatchDriver.h"

#include <headless.h>
#include <strings.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "OleServers.h"

// The count is kept in a local because m_ref no longer exists once the object has deleted itself.
ULONG IDispatch::Release() {
  long n = --m_ref;
  if (n == 0) delete this;
  return (ULONG)n;
}

const IID IID_NULL;

HRESULT CoInitialize(void*) { return S_OK; }
void CoUninitialize() {}

HRESULT IDispatch::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) {
  for (UINT i = 0; ids && i < count; ++i) ids[i] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT IDispatch::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return DISP_E_MEMBERNOTFOUND;
}

namespace oleauto {

// Encodes one value in one to three bytes: U+65E5 becomes E6 97 A5. Values from 0x10000 up append
// nothing.
void AppendUtf8(std::string& out, unsigned c) {
  if (c < 0x80) {
    out += (char)c;
  } else if (c < 0x800) {
    out += (char)(0xC0 | (c >> 6));
    out += (char)(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += (char)(0xE0 | (c >> 12));
    out += (char)(0x80 | ((c >> 6) & 0x3F));
    out += (char)(0x80 | (c & 0x3F));
  }
}

// Reads up to the first zero unit; a null pointer counts as empty text.
std::string WideToGbk(const OLECHAR* w) {
  std::string utf8;
  for (; w && *w; ++w) AppendUtf8(utf8, (unsigned)*w);
  return headless::Utf8ToGbk(utf8);
}

// An unknown name does not stop the loop: its id becomes DISPID_UNKNOWN, the other names are still
// resolved, and the call as a whole returns DISP_E_UNKNOWNNAME. Case is ignored.
HRESULT Automated::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  HRESULT hr = S_OK;
  std::vector<Member> members = Members();
  for (UINT i = 0; i < count; ++i) {
    std::string name = WideToGbk(names[i]);
    ids[i] = DISPID_UNKNOWN;
    for (const Member& m : members)
      if (strcasecmp(m.name, name.c_str()) == 0) ids[i] = m.id;
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT Automated::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                          EXCEPINFO* excepInfo, UINT*) {
  bool known = false;
  for (const Member& m : Members()) known = known || m.id == id;
  if (!known) return DISP_E_MEMBERNOTFOUND;
  std::vector<VARIANT> args;
  if (params) {
    if (params->cArgs > 0 && !params->rgvarg) return E_POINTER;
    // A property put must name its new value with DISPID_PROPERTYPUT as the single named argument,
    // which is how InvokeHelper sends it.
    if ((flags & DISPATCH_PROPERTYPUT) &&
        (params->cNamedArgs != 1 || !params->rgdispidNamedArgs || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))
      return DISP_E_PARAMNOTOPTIONAL;
    // rgvarg holds the arguments last first, so (row, column, value) arrives as value, column,
    // row; walking down from the top index gives Call the written order.
    for (UINT i = params->cArgs; i > 0; --i) args.push_back(params->rgvarg[i - 1]);
  }
  VARIANT ignored;
  // Call can write its result without a null check; a result nobody asked for lands in the local
  // and is cleared below.
  if (!result) result = &ignored;
  VariantInit(result);
  try {
    Call(id, flags, args, result);
  } catch (COleDispatchException* e) {
    // The text and code must be copied out before Delete frees the exception. Other exception
    // types, such as std::bad_alloc, are not caught here and pass through to the caller.
    if (excepInfo) {
      excepInfo->bstrDescription = e->m_strDescription;
      excepInfo->scode = e->m_scError;
    }
    e->Delete();
    return DISP_E_EXCEPTION;
  }
  if (result == &ignored) VariantClear(&ignored);
  return S_OK;
}

// An index past the end gives a "parameter not found" VARIANT, so omitted trailing arguments need
// no size check. It is one object per thread, set afresh on each such call, and the pointer must
// not be kept.
VARIANT* Arg(std::vector<VARIANT>& args, size_t i) {
  static thread_local VARIANT missing;
  if (i < args.size()) return &args[i];
  missing = COleVariant((long)DISP_E_PARAMNOTFOUND, VT_ERROR);
  return &missing;
}

// Adds no reference: the one the caller holds passes to the result.
void ReturnObject(VARIANT* result, IDispatch* object) {
  result->vt = VT_DISPATCH;
  result->pdispVal = object;
}

}  // namespace oleauto

IMPLEMENT_DYNAMIC(COleException, CException)
IMPLEMENT_DYNAMIC(COleDispatchException, CException)

namespace {
// Copies at most max - 1 bytes and always ends the text: with max 5, four bytes and the zero. The
// help context is zeroed even when FALSE is returned.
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
    text = "没有注册类。";
  else
    text.Format("OLE 错误 0x%08lX。", (unsigned long)m_sc);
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
// Unset or empty, the variable leaves every server available; "1" or "all" turns all off;
// otherwise it is a comma-separated list of ProgIDs to refuse, compared without case but with any
// spaces counted.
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
    // After the last piece b is the list's size, so a passes it and the loop ends.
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
    // The new reference is taken before the old one is dropped, since both drivers may hold the
    // same object and the release could otherwise destroy it.
    if (other.m_lpDispatch) other.m_lpDispatch->AddRef();
    ReleaseDispatch();
    m_lpDispatch = other.m_lpDispatch;
    m_bAutoRelease = TRUE;
  }
  return *this;
}

// The object held before is released first, even if the creation then fails. Failure is told by
// FALSE and pError, not by an exception.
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

// Takes over the caller's reference without adding one; with bAutoRelease FALSE the driver never
// releases it.
void COleDispatchDriver::AttachDispatch(LPDISPATCH lpDispatch, BOOL bAutoRelease) {
  ReleaseDispatch();
  m_lpDispatch = lpDispatch;
  m_bAutoRelease = bAutoRelease;
}

// The reference passes to the caller, who must now release it.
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

// pbParamInfo holds one type byte per argument, ended by zero; the variable arguments must match
// it exactly in number and type.
void COleDispatchDriver::InvokeHelper(DISPID dwDispID, WORD wFlags, VARTYPE vtRet, void* pvRet,
                                      const BYTE* pbParamInfo, ...) {
  if (!m_lpDispatch) AfxThrowOleDispatchException("对象不可用。", E_POINTER);
  std::vector<VARIANT> args;
  va_list ap;
  va_start(ap, pbParamInfo);
  for (const BYTE* p = pbParamInfo; p && *p; ++p) {
    VARIANT v;
    switch (*p) {
      // A short is promoted to int when passed through an ellipsis, so it has to be read as int.
      case 0x02: v.vt = VT_I2; v.iVal = (SHORT)va_arg(ap, int); break;
      case 0x03: v.vt = VT_I4; v.lVal = va_arg(ap, long); break;
      case 0x08: v.vt = VT_BSTR; v.bstrVal = va_arg(ap, LPCSTR); break;
      case 0x09: v.vt = VT_DISPATCH; v.pdispVal = va_arg(ap, LPDISPATCH); break;
      case 0x0B: v.vt = VT_BOOL; v.boolVal = va_arg(ap, BOOL) ? VARIANT_TRUE : VARIANT_FALSE; break;
      case 0x0C: case 0x4C: {
        const VARIANT* in = va_arg(ap, const VARIANT*);
        if (in) v = *in;
        else v = COleVariant((long)DISP_E_PARAMNOTFOUND, VT_ERROR);
        break;
      }
      default:
        va_end(ap);
        AfxThrowOleDispatchException("不支持这种参数类型。", E_NOTIMPL);
    }
    args.push_back(v);
  }
  va_end(ap);
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params = {reversed.data(), nullptr, (UINT)reversed.size(), 0};
  if (wFlags & DISPATCH_PROPERTYPUT) {
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  VARIANT result;
  EXCEPINFO info;
  HRESULT hr = m_lpDispatch->Invoke(dwDispID, IID_NULL, LOCALE_USER_DEFAULT, wFlags, &params,
                                    vtRet == VT_EMPTY ? nullptr : &result, &info, nullptr);
  if (FAILED(hr)) {
    CString text = info.bstrDescription;
    if (text.IsEmpty()) text.Format("OLE 错误 0x%08lX。", (unsigned long)hr);
    // The server's own code is preferred when it raised an exception and set one; otherwise the
    // HRESULT is thrown.
    AfxThrowOleDispatchException(text, hr == DISP_E_EXCEPTION && info.scode ? info.scode : hr);
  }
  if (!pvRet || vtRet == VT_EMPTY) return;
  switch (vtRet) {
    case VT_DISPATCH:
      *(LPDISPATCH*)pvRet = result.vt == VT_DISPATCH ? result.pdispVal : nullptr;
      // Returns past the VariantClear below, because the object's reference now belongs to the
      // caller.
      return;
    case VT_BOOL: {
      long n = 0;
      oleval::ToLong(result, n);
      *(BOOL*)pvRet = n != 0;
      break;
    }
    case VT_I4: {
      long n = 0;
      oleval::ToLong(result, n);
      *(long*)pvRet = n;
      break;
    }
    case VT_BSTR: *(CString*)pvRet = oleval::ToText(result); break;
    default: break;
  }
  VariantClear(&result);
}
