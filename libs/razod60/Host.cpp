// Command line, host variables, LISP symbols and saved host states.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CommandLine.h"
#include "acedhost.h"
#include "razod60.h"

// Returns 1 when the document manager accepts the text, which is queued rather than run before
// this returns. Empty text, no current document or a refusal gives 0.
int SendMsgToAutoCAD(CString text) {
  if (text.IsEmpty()) return 0;
  AcApDocument* doc = curDoc();
  if (!doc) return 0;
  return acDocManager->sendStringToExecute(doc, text, true, false, false) == Acad::eOk ? 1 : 0;
}

void CancelCommandLine() { kdhost::CancelCommandLine(); }

// ---- Host variables ----

bool GetSysVar(const char* name, int& value) {
  resbuf rb;
  if (!name || acedGetVar(name, &rb) != RTNORM) return false;
  switch (rb.restype) {
    case RTSHORT: value = rb.resval.rint; return true;
    case RTLONG: value = (int)rb.resval.rlong; return true;
    case RTREAL: value = (int)rb.resval.rreal; return true;
    // The string in the result buffer belongs to the caller, so it is released even though it is
    // of no use here.
    case RTSTR: acutDelString(rb.resval.rstring); return false;
    default: return false;
  }
}

bool GetSysVar(const char* name, double& value) {
  resbuf rb;
  if (!name || acedGetVar(name, &rb) != RTNORM) return false;
  switch (rb.restype) {
    case RTSHORT: value = rb.resval.rint; return true;
    case RTLONG: value = rb.resval.rlong; return true;
    // Angles are accepted here as well as reals, unlike in the int overload.
    case RTREAL: case RTANG: value = rb.resval.rreal; return true;
    case RTSTR: acutDelString(rb.resval.rstring); return false;
    default: return false;
  }
}

bool GetSysVar(const char* name, CString& value) {
  resbuf rb;
  if (!name || acedGetVar(name, &rb) != RTNORM) return false;
  if (rb.restype != RTSTR) return false;
  // The text is copied into value before the host's string is released; the reverse order would
  // read freed memory.
  value = rb.resval.rstring ? rb.resval.rstring : "";
  acutDelString(rb.resval.rstring);
  return true;
}

bool GetSysVar(const char* name, AcGePoint3d& value) {
  resbuf rb;
  if (!name || acedGetVar(name, &rb) != RTNORM) return false;
  if (rb.restype == RTSTR) {
    acutDelString(rb.resval.rstring);
    return false;
  }
  // Both point kinds are taken; a 2D point gets z = 0, because its third coordinate is not to be
  // relied on.
  if (rb.restype != RTPOINT && rb.restype != RT3DPOINT) return false;
  value.set(rb.resval.rpoint[0], rb.resval.rpoint[1],
            rb.restype == RT3DPOINT ? rb.resval.rpoint[2] : 0.0);
  return true;
}

// A failed read and a stored zero look the same here; use the bool overload where the difference
// matters.
int GetSysVar(const char* name) {
  int v = 0;
  return GetSysVar(name, v) ? v : 0;
}

// The host accepts a value just in the variable's own kind, so short, long and real are tried in
// turn until one is taken. False means that all three were refused.
bool SetSysVar(const char* name, int value) {
  if (!name) return false;
  resbuf rb;
  rb.restype = RTSHORT;
  rb.resval.rint = (short)value;
  rb.rbnext = nullptr;
  if (acedSetVar(name, &rb) == RTNORM) return true;
  // A variable of another numeric kind.
  rb.restype = RTLONG;
  rb.resval.rlong = value;
  if (acedSetVar(name, &rb) == RTNORM) return true;
  rb.restype = RTREAL;
  rb.resval.rreal = value;
  return acedSetVar(name, &rb) == RTNORM;
}

bool SetSysVar(const char* name, double value) {
  if (!name) return false;
  resbuf rb;
  rb.restype = RTREAL;
  rb.resval.rreal = value;
  rb.rbnext = nullptr;
  return acedSetVar(name, &rb) == RTNORM;
}

bool SetSysVar(const char* name, const char* value) {
  if (!name || !value) return false;
  resbuf rb;
  rb.restype = RTSTR;
  // The field is a non-const pointer, hence the cast. No copy is made here, so the caller's text
  // is lent for the length of the call.
  rb.resval.rstring = const_cast<char*>(value);
  rb.rbnext = nullptr;
  return acedSetVar(name, &rb) == RTNORM;
}

bool SetSysVar(const char* name, const AcGePoint3d& value) {
  if (!name) return false;
  resbuf rb;
  rb.restype = RT3DPOINT;
  rb.resval.rpoint[0] = value.x;
  rb.resval.rpoint[1] = value.y;
  rb.resval.rpoint[2] = value.z;
  rb.rbnext = nullptr;
  return acedSetVar(name, &rb) == RTNORM;
}

bool PutSym(const char* name, int value) {
  if (!name) return false;
  // The closing 0 ends the variable argument list. The list stays ours after acedPutSym and is
  // released whether or not the symbol was set.
  resbuf* rb = acutBuildList(RTSHORT, value, 0);
  bool ok = rb && acedPutSym(name, rb) == RTNORM;
  acutRelRb(rb);
  return ok;
}

bool PutSym(const char* name, double value) {
  if (!name) return false;
  // The value must travel as a double to match RTREAL, since the argument list carries no type
  // information of its own.
  resbuf* rb = acutBuildList(RTREAL, value, 0);
  bool ok = rb && acedPutSym(name, rb) == RTNORM;
  acutRelRb(rb);
  return ok;
}

bool PutSym(const char* name, const char* value) {
  if (!name || !value) return false;
  resbuf* rb = acutBuildList(RTSTR, value, 0);
  bool ok = rb && acedPutSym(name, rb) == RTNORM;
  acutRelRb(rb);
  return ok;
}

// ---- Saved states ----

namespace {

// SaveVar writes these in this order. A name added here must hold a number, because AppendVar
// drops strings and points.
const char* const kSavedVars[] = {"CMDECHO", "OSMODE", "ORTHOMODE", "PICKBOX", "APERTURE"};

// "NAME=i:value" or "NAME=r:value" items joined by ';'.
void AppendVar(CString& text, const char* name) {
  // A variable that cannot be read adds nothing to the text, so a later restore leaves it alone.
  resbuf rb;
  if (acedGetVar(name, &rb) != RTNORM) return;
  // Reals are written with 17 significant digits, enough for a double to come back unchanged.
  char item[128];
  if (rb.restype == RTSHORT)
    snprintf(item, sizeof item, "%s=i:%d;", name, (int)rb.resval.rint);
  else if (rb.restype == RTLONG)
    snprintf(item, sizeof item, "%s=i:%d;", name, (int)rb.resval.rlong);
  else if (rb.restype == RTREAL)
    snprintf(item, sizeof item, "%s=r:%.17g;", name, rb.resval.rreal);
  else {
    if (rb.restype == RTSTR) acutDelString(rb.resval.rstring);
    return;
  }
  text += item;
}

// Reads back what AppendVar wrote. For "OSMODE=i:191" the '=' is at index 6, the kind at 7, the
// ':' at 8 and the value starts at 9. Items that do not fit this shape are skipped and the rest
// still apply.
void RestoreText(const CString& state) {
  std::string all = (LPCTSTR)state;
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.find(';', pos);
    // The last item may lack its ';'.
    if (end == std::string::npos) end = all.size();
    std::string item = all.substr(pos, end - pos);
    pos = end + 1;
    size_t eq = item.find('=');
    if (eq == std::string::npos || item.size() < eq + 3 || item[eq + 2] != ':') continue;
    std::string name = item.substr(0, eq);
    const char* value = item.c_str() + eq + 3;
    if (item[eq + 1] == 'i')
      SetSysVar(name.c_str(), atoi(value));
    else if (item[eq + 1] == 'r')
      SetSysVar(name.c_str(), atof(value));
  }
}

// Variables remembered by the last Set0, put back by Set1.
CString g_set0State;
// Set by Set0 and cleared by Set1, so the saved text is put back once and a Set1 without a Set0
// touches no saved variable.
bool g_set0Pending = false;

}  // namespace

CString SaveVar() {
  CString text;
  for (const char* name : kSavedVars) AppendVar(text, name);
  return text;
}

void RestoreVar(CString state) { RestoreText(state); }

// Silences the command echo and object snaps and returns the current layer's name, which the
// caller hands to Set1. There is one saved state, so pairs must not be nested: a second Set0 would
// replace the saved values with the zeros set by the first.
CString Set0() {
  CString layer;
  GetSysVar("CLAYER", layer);
  // AppendVar adds to the text, so the previous state has to go first.
  g_set0State.Empty();
  AppendVar(g_set0State, "CMDECHO");
  AppendVar(g_set0State, "OSMODE");
  g_set0Pending = true;
  // Must come after the two AppendVar calls, or the zeros would be what gets saved.
  SetSysVar("CMDECHO", 0);
  SetSysVar("OSMODE", 0);
  return layer;
}

void Set1(CString layer) {
  if (!layer.IsEmpty()) {
    CString cur;
    // Layer names ignore case, so the variable is not written when the same layer is already
    // current.
    if (!GetSysVar("CLAYER", cur) || cur.CompareNoCase(layer) != 0) SetSysVar("CLAYER", layer);
  }
  if (g_set0Pending) {
    RestoreText(g_set0State);
    g_set0Pending = false;
  }
}

// ---- Screen ----

double GetPickBoxHeight() {
  // Stays 3 if the variable cannot be read.
  int pickbox = 3;
  GetSysVar("PICKBOX", pickbox);
  double viewSize = 0;
  AcGePoint3d screen;
  // Scales the pick box from pixels to drawing units: a box of 3 with a view 100 units high on a
  // screen of 600 pixels gives 0.5. The checks on screen.y and viewSize keep out a division by
  // zero and a useless zero size.
  if (GetSysVar("VIEWSIZE", viewSize) && GetSysVar("SCREENSIZE", screen) && screen.y > 0 &&
      viewSize > 0)
    return pickbox * viewSize / screen.y;
  return pickbox;
}

void derod::Rotat(const char* text) {
  // The carriage return makes each text overwrite the last on the same line. Passing the text
  // through %s keeps percent signs in it literal.
  if (text) TellProgress("\r%s", text);
}

namespace {
// A null result tells RxErrorMsg to print the number instead of a name.
const char* StatusName(Acad::ErrorStatus es) {
  switch (es) {
    case Acad::eOk: return "eOk";
    case Acad::eInvalidInput: return "eInvalidInput";
    case Acad::eNullObjectId: return "eNullObjectId";
    case Acad::eNullObjectPointer: return "eNullObjectPointer";
    case Acad::eKeyNotFound: return "eKeyNotFound";
    case Acad::eNotOpenForWrite: return "eNotOpenForWrite";
    case Acad::eNotThatKindOfClass: return "eNotThatKindOfClass";
    case Acad::eWasErased: return "eWasErased";
    case Acad::eWasOpenForWrite: return "eWasOpenForWrite";
    case Acad::eWasOpenForRead: return "eWasOpenForRead";
    case Acad::eOnLockedLayer: return "eOnLockedLayer";
    default: return nullptr;
  }
}
}  // namespace

CString KdUtils::RxErrorMsg(Acad::ErrorStatus es, const char* routine) {
  const char* name = StatusName(es);
  if (name) return PrintedText("\n%s: %s", routine ? routine : "", name);
  return PrintedText("\n%s: 错误状态 %d", routine ? routine : "", (int)es);
}
