// Storey edits of the window analysis window (CWindowAnalysisDlg): the
// same-storey edit (button 8), the indoor/outdoor difference edit (button 9),
// the check of the edited grid rows and the save of winmodi_modiwin. Their
// bodies are members of the window (WindowStoreyEdits.cpp); this header holds
// the pending-edit texts they keep in m_arrStoreyEdits.
//
// A pending edit is "<storey>|<window height>" (the height with every digit
// it was given, no exponent); at most one
// per storey. The grid edits change the grid's cells only: a refill from the
// result rows discards them, the pending window heights stay.
#pragma once

#include <afxcoll.h>

// "<storey>|<window height>", the height with the fewest decimals that read
// back as it.
CString StoreyEditText(int storey, double windowHeight);
// Removes every pending edit of the storey (first part compared without case)
// and appends the new one.
void PutStoreyEdit(CStringArray& edits, int storey, double windowHeight);
