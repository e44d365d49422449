// The automation servers of the session, by programmatic name, and the base
// of their objects' late binding.
#pragma once

#include <vector>

#include "OleDispatchDriver.h"

namespace wordimpl {
IDispatch* CreateWordApplication();
}
namespace excelimpl {
IDispatch* CreateExcelApplication();
}

namespace oleauto {

struct Member {
  const char* name;
  DISPID id;
};

// An object whose members are reached by name and id: Members lists them,
// Call runs one with its arguments in natural order (first first) and throws
// COleDispatchException* on failure; Invoke turns that into DISP_E_EXCEPTION.
class Automated : public IDispatch {
 public:
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override;

 protected:
  virtual std::vector<Member> Members() const { return {}; }
  virtual void Call(DISPID, WORD, std::vector<VARIANT>&, VARIANT*) {
    AfxThrowOleDispatchException("Unknown member.", DISP_E_MEMBERNOTFOUND);
  }
};

// Argument i of a call, or a missing one.
VARIANT* Arg(std::vector<VARIANT>& args, size_t i);
// A result holding an object (the reference goes to the caller).
void ReturnObject(VARIANT* result, IDispatch* object);

}  // namespace oleauto
