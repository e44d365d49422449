// Taking what a window's edits hold when the window cannot stay open (the
// drawing closing, the unload, quitting): each edit alone, read as every
// typed number is read (platform/mfc/include/kdnumtext.h).
#pragma once

#include <afx.h>
#include <afxwin.h>

#include <functional>
#include <new>
#include <vector>

// The text of a window's edit read as its data exchange reads it, apart from
// the other edits: a finite number (whole for ReadEditWhole, within int);
// false for an empty text or anything else, with the exchange's own message
// in why.
bool ReadEditReal(CWnd& window, int id, double& out, CString* why = nullptr);
bool ReadEditWhole(CWnd& window, int id, int& out, CString* why = nullptr);

// "<label>\"<text>\"未保存：<reason>" on the command line.
void PrintNotKept(const char* label, const CString& text, const CString& why);

struct EachTypedEdit {
  int id;
  const char* label;
  bool whole;
};

// Each edit read into a copy of the saved settings and checked by `fault`
// (the message of a value refused, or empty). A value taken goes into
// `taken`; a refused one keeps the saved value there and is told by
// `notKept` (label, text shown, reason).
template <class Settings, class WholeOf, class RealOf, class Fault>
void TakeEachTypedEdit(CWnd& window, const std::vector<EachTypedEdit>& edits, const Settings& saved, Settings& taken,
                       WholeOf wholeOf, RealOf realOf, Fault fault,
                       const std::function<void(const char*, const CString&, const CString&)>& notKept = PrintNotKept) {
  for (const EachTypedEdit& e : edits) {
    Settings candidate = saved;
    CString why;
    const bool read = e.whole ? ReadEditWhole(window, e.id, wholeOf(candidate, e.id), &why)
                              : ReadEditReal(window, e.id, realOf(candidate, e.id), &why);
    if (read) why = fault(candidate, e.id);
    Settings from = why.IsEmpty() ? candidate : saved;
    if (e.whole)
      wholeOf(taken, e.id) = wholeOf(from, e.id);
    else
      realOf(taken, e.id) = realOf(from, e.id);
    if (why.IsEmpty()) continue;
    CString text;
    window.GetDlgItemText(e.id, text);
    notKept(e.label, text, why);
  }
}

// What a window's close would store, stored now (a keep-focus answer, a
// commit), so that a quit whose memory runs short finds it stored: `each`
// takes the edits as the close does (calling its argument for a refused one),
// and nothing is written while one is refused or when `held` says the file
// holds those values already. `write` stores them (false: not written, said
// nowhere: the close writes again and tells it) and `stored` records them.
// Memory running short is thrown unless quiet.
template <class Path, class Each, class Held, class Write, class Stored>
void StoreTypedAsClosing(bool quiet, Path path, Each each, Held held, Write write, Stored stored) {
  try {
    const CString file = path();
    if (file.IsEmpty()) return;
    bool refused = false;  // then the close keeps the window open: nothing stored
    const auto values = each([&](const char*, const CString&, const CString&) { refused = true; });
    if (refused || held(values) || !write(file, values)) return;
    stored(values);
  } catch (const std::bad_alloc&) {
    if (!quiet) throw;
  }
}
