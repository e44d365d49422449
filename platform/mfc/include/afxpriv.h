// The framework's own messages and calls, beside the public window half.
#pragma once

#include "afxwin.h"

// Sent, before a person's input acts, to the window it is meant for and to each
// window above it (see AfxRefusesInput); lParam: the input (const MSG*), wParam:
// TRUE when the sender only asks. A window that answers nonzero refuses the
// input: it is dropped and changes nothing.
#define WM_QUERYINPUT 0x037E

// Sent by the script verbs to a control whose cells the framework does not
// know (a grid, a property list): wParam MAKEWPARAM(row, column), lParam a
// RECT* to fill with that cell's client rectangle; nonzero when the cell is
// there. A click on a cell (`@dlg W click C row col`) lands in it.
#define WM_KDCELLRECT 0x037D

// Sent by `@dlg W dump` to each control: lParam a std::vector<std::string>*
// (GBK) to fill with the control's rows, its cells joined by " | "; the rows
// are printed below the control's own line, as a list view's are.
#define WM_KDDUMPROWS 0x037C

// Whether the window a person's input is meant for (pMsg->hwnd), or a window
// above it, refuses the input (WM_QUERYINPUT). The script verbs ask before each
// key, click and wheel they deliver and before each change they make to a
// control for a person, so a refused act leaves every control as it was.
// bOnlyAsk: the windows answer without telling the person. A window whose
// answer fails (its handler's box tells the failure) refuses the input.
BOOL AfxRefusesInput(const MSG* pMsg, BOOL bOnlyAsk = FALSE);
