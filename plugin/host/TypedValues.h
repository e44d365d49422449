// Values typed into a modeless window's edits, taken before the window shows
// its values again (a click that redisplays would otherwise drop them).
#pragma once

#include <afxwin.h>

#include <functional>
#include <tuple>

// Reads the controls into the members (UpdateData) and answers whether the
// typed values were taken. The exchange refuses a value that is no number or
// outside its range, with the framework's message; `check`, when given,
// answers the window's own message for values it refuses (shown here), or
// empty. On a refusal the members of `fields` get their last good values back.
// Values that did not change are not checked, so a click with nothing typed
// shows no message.
//
//   CommitTypedValues(*this, std::tie(m_dStep, m_nMinutes), [this] { return CheckValues(); });
template <class... T>
bool CommitTypedValues(CWnd& wnd, std::tuple<T&...> fields, const std::function<CString()>& check = nullptr) {
  const std::tuple<T...> kept(fields);
  if (wnd.UpdateData(TRUE)) {
    if (!check || fields == kept) return true;
    const CString message = check();
    if (message.IsEmpty()) return true;
    AfxMessageBox(message);
  }
  fields = kept;
  return false;
}
