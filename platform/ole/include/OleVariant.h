// Automation values: VARIANT with the kinds that the automation calls of the
// system pass (integers, reals, booleans, texts, missing parameters), and
// COleVariant with the framework's constructors. Texts are GBK.
#pragma once

#include <afx.h>

class IDispatch;
typedef unsigned short VARTYPE;
typedef short VARIANT_BOOL;
typedef LONG SCODE;

enum VARENUM : VARTYPE {
  VT_EMPTY = 0, VT_NULL = 1, VT_I2 = 2, VT_I4 = 3, VT_R4 = 4, VT_R8 = 5,
  VT_BSTR = 8, VT_DISPATCH = 9, VT_ERROR = 10, VT_BOOL = 11
};

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)
#define DISP_E_PARAMNOTFOUND ((SCODE)0x80020004L)
#define DISP_E_TYPEMISMATCH ((SCODE)0x80020005L)
#define DISP_E_MEMBERNOTFOUND ((SCODE)0x80020003L)
#define DISP_E_EXCEPTION ((SCODE)0x80020009L)
#define DISP_E_UNKNOWNNAME ((SCODE)0x80020006L)
#define DISP_E_BADPARAMCOUNT ((SCODE)0x8002000EL)
#define DISP_E_PARAMNOTOPTIONAL ((SCODE)0x8002000FL)
#define REGDB_E_CLASSNOTREG ((SCODE)0x80040154L)
#define E_POINTER ((SCODE)0x80004003L)

struct VARIANT {
  VARTYPE vt = VT_EMPTY;
  union {
    SHORT iVal;
    LONG lVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    IDispatch* pdispVal;  // VT_DISPATCH: one reference, given back by VariantClear
  };
  CString bstrVal;  // VT_BSTR
  VARIANT() : dblVal(0) {}
};
typedef VARIANT* LPVARIANT;
typedef VARIANT VARIANTARG;

inline void VariantInit(VARIANT* v) { *v = VARIANT(); }
// Releases the object of a VT_DISPATCH value; the value becomes empty.
long VariantClear(VARIANT* v);

class COleVariant : public VARIANT {
 public:
  COleVariant() {}
  COleVariant(const VARIANT& v) : VARIANT(v) {}
  COleVariant(LPCSTR text) { vt = VT_BSTR; bstrVal = text; }
  COleVariant(const CString& text) { vt = VT_BSTR; bstrVal = text; }
  // VT_I2 (default) or VT_BOOL.
  COleVariant(short n, VARTYPE type = VT_I2);
  // VT_I4 (default), VT_ERROR or VT_BOOL.
  COleVariant(long n, VARTYPE type = VT_I4);
  COleVariant(int n) : COleVariant((long)n) {}
  COleVariant(float f) { vt = VT_R4; fltVal = f; }
  COleVariant(double d) { vt = VT_R8; dblVal = d; }
  void Clear() { vt = VT_EMPTY; dblVal = 0; bstrVal.Empty(); }
};

// The value a call reads from an argument: numbers convert to each other; a
// missing parameter (VT_ERROR DISP_E_PARAMNOTFOUND) or empty one is "absent".
namespace oleval {
bool IsMissing(const VARIANT* v);

bool ToLong(const VARIANT& v, long& out);
bool ToDouble(const VARIANT& v, double& out);
CString ToText(const VARIANT& v);  // numbers as the spreadsheet shows them
}  // namespace oleval
