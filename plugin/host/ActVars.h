// What an act sets for itself in the host: the current layer and host
// variables (CMDECHO, OSMODE, TEXTSTYLE, INSUNITS, ...), each put back when
// the act's scope ends, however it ends (a return, a refusal, a pick, Esc, a
// failure the guard catches). The one way the plug-in changes them for an act.
#pragma once

#include <afx.h>

#include <vector>

class ActVars {
 public:
  // Remembers the current layer.
  ActVars();
  ActVars(const ActVars&) = delete;
  ActVars& operator=(const ActVars&) = delete;
  // The variables set through it back to their values before its first
  // change of each (in the reverse order), then the layer current at its
  // start (when the drawing still has it).
  ~ActVars();

  // The layer current when the act began.
  const CString& Layer() const { return m_layer; }
  // CMDECHO and OSMODE off for the act (the commands it types run quietly,
  // its points snap nowhere); answers Layer().
  const CString& Quiet();
  // A variable set for the act; false when the host refused the value.
  bool Set(const char* name, int value);
  bool Set(const char* name, double value);
  bool Set(const char* name, const char* value);
  // A layer made current for the act (made when the drawing lacks it).
  bool UseLayer(const char* layer);

 private:
  struct Saved {
    CString name;
    int type;  // the resbuf type read
    double real;
    long whole;
    CString text;
  };
  void Remember(const char* name);
  CString m_layer;
  std::vector<Saved> m_saved;
};
