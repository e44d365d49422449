// What an act sets for itself in the host: the current layer and host
// variables (CMDECHO, OSMODE, TEXTSTYLE, INSUNITS, ...), each put back when
// the act's scope ends, however it ends (a return, a refusal, a pick, Esc, a
// failure the guard catches). The one way the plug-in changes them for an act.
#pragma once

#include <afx.h>

#include <functional>
#include <initializer_list>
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
  // Variables the act's own calls may set (a pick's PICKBOX and APERTURE,
  // the snaps of a host command it runs), put back as the ones set here.
  void Keep(std::initializer_list<const char*> names);
  // The variables set through it put back by a step of their own, for an act
  // whose typed entries run after it ends (an outside routine it types): the
  // scope then puts back only the layer; the caller hands the step to the
  // host's idle call, which runs it once everything typed has ended.
  std::function<void()> HandOver();
  // Keep of the settings a drawing act touches: CMDECHO, OSMODE, ORTHOMODE,
  // PICKBOX, APERTURE.
  void KeepSettings() { Keep({"CMDECHO", "OSMODE", "ORTHOMODE", "PICKBOX", "APERTURE"}); }
  // The act ended whole and leaves this layer current (its result layer,
  // where the command's own rule says so); every other end puts Layer()
  // back.
  void StayOn(const char* layer) { m_stay = layer; }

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
  CString m_stay;
  std::vector<Saved> m_saved;
};
