// The one place where the plug-in tells a refusal: an answer it asks again
// for, an act (a command, a window's button, a menu item, a LISP call) it does
// not do, a value a window does not take.
#pragma once

#include <afxwin.h>

// How a refusal told in a box shows: the box's type (one button: it only
// tells) and its caption (null: the application's).
struct RefusalBox {
  UINT type = MB_OK;
  const char* caption = nullptr;
};

// Tells the refusal once, on the command line (on a line of its own, which a
// line break the text starts with begins; nothing for null) or in a box, and counts the script line that started the act as
// refused with the host (kdhostAnswerRefused): a script ends with the refused
// lines' status 6 whatever route the act took.
void TellRefusal(const char* text);
void TellRefusal(const char* text, const RefusalBox& box);

// The text of an act that ends because its selection or pick took nothing:
// a refusal (told as TellRefusal tells it) when the person ended it empty, a
// plain line when they cancelled it (Esc), which is no refusal.
void TellNothingSelected(bool cancelled, const char* text);
