/*
 * Saves host variables before they are first changed and writes them back when the object is
 * destroyed. Set and Keep go through Remember, which fills m_saved; the destructor plays that list
 * back and then settles the layer, which is held apart from it. HandOver moves the list into a
 * step that can outlive the object.
 */
#include "ActVars.h"

#include "ShowAtEnd.h"
#include "acedads.h"
#include "acutads.h"
#include "adscodes.h"
#include "razod60.h"

ActVars::ActVars() { GetSysVar("CLAYER", m_layer); }

namespace {

template <class Saved>
void PutBack(const std::vector<Saved>& saved) {
  for (auto it = saved.rbegin(); it != saved.rend(); ++it)
    AtScopeEnd([&] {
      resbuf rb;
      rb.restype = (short)it->type;
      rb.rbnext = nullptr;
      if (it->type == RTSTR) rb.resval.rstring = const_cast<char*>((const char*)it->text);
      else if (it->type == RTREAL) rb.resval.rreal = it->real;
      else if (it->type == RTLONG) rb.resval.rlong = it->whole;
      else rb.resval.rint = (short)it->whole;
      acedSetVar(it->name, &rb);
    });
}

}  // namespace

ActVars::~ActVars() {
  PutBack(m_saved);
  AtScopeEnd([this] {
    const CString& layer = m_stay.IsEmpty() ? m_layer : m_stay;
    CString current;
    if (!layer.IsEmpty() && (!GetSysVar("CLAYER", current) || current.CompareNoCase(layer) != 0))
      SetSysVar("CLAYER", (const char*)layer);  // refused when the layer is gone
  });
}

void ActVars::Remember(const char* name) {
  // Only the first value counts: with OSMODE at 4133, setting 0 and then 1 still puts back 4133.
  // Letter case is ignored, as in the host's names.
  for (const Saved& s : m_saved)
    if (s.name.CompareNoCase(name) == 0) return;
  resbuf rb;
  if (acedGetVar(name, &rb) != RTNORM) return;
  Saved s{name, rb.restype, 0, 0, CString()};
  if (rb.restype == RTSTR) {
    s.text = rb.resval.rstring;
    // acedGetVar allocates the string, so it is freed here once s.text holds a copy.
    acutDelString(rb.resval.rstring);
  } else if (rb.restype == RTREAL) {
    s.real = rb.resval.rreal;
  } else if (rb.restype == RTLONG) {
    s.whole = rb.resval.rlong;
  } else if (rb.restype == RTSHORT) {
    s.whole = rb.resval.rint;
  } else {
    return;  // points: none is set for an act
  }
  m_saved.push_back(s);
}

const CString& ActVars::Quiet() {
  Set("CMDECHO", 0);
  Set("OSMODE", 0);
  return m_layer;
}

bool ActVars::Set(const char* name, int value) {
  // Must come before the change, or the new value would be the one saved.
  Remember(name);
  return SetSysVar(name, value);
}

bool ActVars::Set(const char* name, double value) {
  Remember(name);
  return SetSysVar(name, value);
}

bool ActVars::Set(const char* name, const char* value) {
  Remember(name);
  return SetSysVar(name, value);
}

void ActVars::Keep(std::initializer_list<const char*> names) {
  for (const char* name : names) Remember(name);
}

std::function<void()> ActVars::HandOver() {
  std::vector<Saved> saved;
  // The swap leaves m_saved empty, so the destructor does not put these variables back as well;
  // later Set calls start a new list.
  saved.swap(m_saved);
  return [saved] { PutBack(saved); };
}

bool ActVars::UseLayer(const char* layer) { return AddNewLayer(layer) == 0; }
