#include "OleVariant.h"

#include <cstdio>

COleVariant::COleVariant(short n, VARTYPE type) {
  if (type == VT_BOOL) {
    vt = VT_BOOL;
    boolVal = n ? VARIANT_TRUE : VARIANT_FALSE;
  } else {
    vt = VT_I2;
    iVal = n;
  }
}

COleVariant::COleVariant(long n, VARTYPE type) {
  if (type == VT_ERROR) {
    vt = VT_ERROR;
    scode = (SCODE)n;
  } else if (type == VT_BOOL) {
    vt = VT_BOOL;
    boolVal = n ? VARIANT_TRUE : VARIANT_FALSE;
  } else {
    vt = VT_I4;
    lVal = (LONG)n;
  }
}

namespace oleval {

bool IsMissing(const VARIANT* v) {
  return !v || v->vt == VT_EMPTY || (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND);
}

bool ToDouble(const VARIANT& v, double& out) {
  switch (v.vt) {
    case VT_I2: out = v.iVal; return true;
    case VT_I4: out = v.lVal; return true;
    case VT_R4: out = v.fltVal; return true;
    case VT_R8: out = v.dblVal; return true;
    // True counts as -1, so a Boolean passed where a number is wanted still compares unequal to 0.
    case VT_BOOL: out = v.boolVal ? -1 : 0; return true;
    case VT_BSTR: {
      char* end = nullptr;
      // The whole text must be a number: "12" converts, while "12x" and empty text fail.
      out = strtod(v.bstrVal, &end);
      return !v.bstrVal.IsEmpty() && end && *end == 0;
    }
    default: return false;
  }
}

bool ToLong(const VARIANT& v, long& out) {
  double d;
  if (!ToDouble(v, d)) return false;
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
  out = (long)(d < 0 ? d - 0.5 : d + 0.5);
  return true;
}

CString ToText(const VARIANT& v) {
  CString s;
  switch (v.vt) {
    case VT_BSTR: return v.bstrVal;
    case VT_BOOL: return v.boolVal ? "TRUE" : "FALSE";
    case VT_I2: case VT_I4: case VT_R4: case VT_R8: {
      double d = 0;
      ToDouble(v, d);
      s.Format("%.15g", d);
      return s;
    }
    default: return s;
  }
}

}  // namespace oleval

#include "OleDispatchDriver.h"

// Only an object reference needs releasing; the assignment below then leaves the value empty, so a
// second call releases nothing.
long VariantClear(VARIANT* v) {
  if (!v) return E_POINTER;
  if (v->vt == VT_DISPATCH && v->pdispVal) v->pdispVal->Release();
  *v = VARIANT();
  return S_OK;
}
