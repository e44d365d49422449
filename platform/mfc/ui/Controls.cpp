// The standard controls (button, edit, static, combo box, list box, scroll bar):
// their default window procedure and the framework classes over it.
#include "WndImpl.h"

#include "afxcmn.h"
#include "afxext.h"

#include <algorithm>
#include <cstring>

namespace kdui {

// Emulates the standard Windows controls: ClassProc answers their messages from a WndState record,
// and the CWnd-derived classes further down wrap it. Most wrapper methods send a message, which
// reaches ClassProc as the default handling, while some read or write the record directly. Text,
// selection, check state and list entries all live in that record, and user input changes it
// before the parent is told through NotifyCommand. Handlers of such notices may destroy the
// window, so a WndState pointer has to be looked up again before it is used after one. Messages
// that ClassProc does not answer go on to CommonClassProc.
LRESULT CommonClassProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);   // CommonControls.cpp
// Returns true when it has consumed the message, with the result for the sender in r.
bool LabelEditHook(HWND h, UINT msg, WPARAM wParam, LRESULT& r);                          // CommonControls.cpp

namespace {

int CompareNoCase(const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()); }

// The low two style bits hold the combo box kind. Simple and drop-down boxes can be typed in; a
// drop-down list only shows one of its entries.
bool HasEditPart(const WndState* w) {
  return IsClass(w, WC_COMBOBOX) && (w->style & 3) != CBS_DROPDOWNLIST;
}

// Returns the index where the entry ended up. An index that is negative or past the end appends.
int InsertEntry(WndState* w, int index, const char* text, bool sorted) {
  Entry e;
  e.text = text ? text : "";
  int n = (int)w->entries.size();
  if (index < 0 || index > n) index = n;
  if (sorted) {
    // Sorting overrides the given index. The scan passes equal texts, so a duplicate lands after
    // those already there: "b" added to a, B, c goes to index 2.
    index = 0;
    while (index < n && CompareNoCase(w->entries[index].text, e.text) <= 0) ++index;
  }
  w->entries.insert(w->entries.begin() + index, e);
  // Keeps the same entry chosen when something is inserted at or before it. A curSel of -1 is less
  // than any index and stays -1.
  if (w->curSel >= index) ++w->curSel;
  return index;
}

// Searches circularly, ignoring case, either for the whole text or for a prefix. An empty list
// skips the loop, so the modulo never sees n = 0.
int FindEntry(const WndState* w, int startAfter, const char* text, bool exact) {
  int n = (int)w->entries.size();
  std::string t = text ? text : "";
  for (int k = 1; k <= n; ++k) {
    // The start entry itself is tried last: startAfter 2 of 4 entries visits 3, 0, 1, 2. With -1
    // the search begins at entry 0.
    int i = ((startAfter < 0 ? -1 : startAfter) + k) % n;
    const std::string& s = w->entries[i].text;
    if (exact ? CompareNoCase(s, t) == 0 : _strnicmp(s.c_str(), t.c_str(), t.size()) == 0) return i;
  }
  return -1;
}

// Character boundaries of GBK text: a lead byte takes the next byte with it.
int PrevChar(const std::string& t, int pos) {
  // Walks from the start of the text because a GBK trail byte can look like a lead byte, so
  // stepping back from pos would be ambiguous. For "A" and one two-byte character, pos 3 gives 1.
  int i = 0, last = 0;
  while (i < pos && i < (int)t.size()) {
    last = i;
    i += (KdIsLeadByte((unsigned char)t[i]) && i + 1 < (int)t.size()) ? 2 : 1;
  }
  return last;
}
// Expects pos to be on a character boundary. At the end of the text it stays there, and a lead
// byte with nothing after it counts as one byte.
int NextChar(const std::string& t, int pos) {
  if (pos >= (int)t.size()) return (int)t.size();
  return pos + ((KdIsLeadByte((unsigned char)t[pos]) && pos + 1 < (int)t.size()) ? 2 : 1);
}

// The common path for typing, deleting and EM_REPLACESEL: replaces the selection with ins and
// leaves the caret after it. An empty ins deletes the selection.
void EditReplace(HWND h, WndState* w, const std::string& ins, bool notify) {
  int len = (int)w->text.size();
  // The selection may run backwards, so its ends are ordered and clamped to the text first.
  int a = std::max(0, std::min(w->selStart, w->selEnd)), b = std::min(len, std::max(w->selStart, w->selEnd));
  if (a > len) a = len;
  std::string s = ins;
  if (w->style & ES_UPPERCASE)
    for (auto& c : s) c = (char)toupper((unsigned char)c);
  if (w->style & ES_LOWERCASE)
    for (auto& c : s) c = (char)tolower((unsigned char)c);
  UINT limit = w->limit ? w->limit : 0x7FFFFFFE;
  // The limit applies to the resulting length, in bytes. Text that would exceed it is refused as a
  // whole, not cut: with limit 5, putting "xyz" in place of one of 4 characters would give 6, so
  // nothing changes. A stored limit of 0 means none was set.
  if (len - (b - a) + s.size() > limit) {
    if (notify) NotifyCommand(h, EN_MAXTEXT);
    return;
  }
  w->text = w->text.substr(0, a) + s + w->text.substr(b);
  w->selStart = w->selEnd = a + (int)s.size();
  w->modified = true;
  if (notify) {
    HWND hh = h;
    NotifyCommand(hh, EN_UPDATE);
    // The window is looked up again because the EN_UPDATE handler may have destroyed it.
    if (Find(hh)) NotifyCommand(hh, IsClass(Find(hh), WC_COMBOBOX) ? CBN_EDITCHANGE : EN_CHANGE);
  }
}

// Runs when a press is completed by mouse or space bar. Automatic styles change their check state
// first, so the BN_CLICKED handler already sees the new one; other styles leave that to the
// handler.
void ButtonClicked(HWND h) {
  WndState* w = Find(h);
  if (!w) return;
  switch (w->style & BS_TYPEMASK) {
    case BS_AUTOCHECKBOX:
      w->check = w->check ? 0 : 1;
      break;
    case BS_AUTO3STATE:
      // Cycles unchecked, checked, indeterminate: 0, 1, 2, then 0 again.
      w->check = (w->check + 1) % 3;
      break;
    case BS_AUTORADIOBUTTON: {
      // Checks this button and clears the other automatic radio buttons of its group.
      w->check = 1;
      if (WndState* p = Find(w->parent)) {
        auto& v = p->children;
        auto it = std::find(v.begin(), v.end(), h);
        // A group starts at a sibling with WS_GROUP and runs up to the next one. If siblings 0 and
        // 3 of 5 have it, clicking sibling 1 clears among 0 to 2. This needs h to be in its
        // parent's children list, and the handles in that list to be live.
        size_t i = it - v.begin(), first = i;
        while (first > 0 && !(Find(v[first])->style & WS_GROUP)) --first;
        for (size_t j = first; j < v.size(); ++j) {
          if (j > first && (Find(v[j])->style & WS_GROUP)) break;
          WndState* o = Find(v[j]);
          if (v[j] != h && ButtonType(o) == BS_AUTORADIOBUTTON) o->check = 0;
        }
      }
      break;
    }
  }
  // Comes last, as the handler may destroy the window and w must not be used after it.
  NotifyCommand(h, BN_CLICKED);
}

}  // namespace

// Default handling for the controls and for plain windows and dialogs. An unknown handle gives 0.
// A case that ends in break falls through to CommonClassProc at the bottom.
LRESULT ClassProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  WndState* w = Find(h);
  if (!w) return 0;
  bool isEdit = IsEdit(w), isCombo = IsClass(w, WC_COMBOBOX), isList = IsClass(w, WC_LISTBOX);
  // Negative for windows that are not buttons, so btn >= 0 serves as the button test throughout.
  int btn = ButtonType(w);
  if (isEdit) {
    LRESULT r = 0;
    // In-place label editing gets the first look at an edit control's messages and may consume
    // them.
    if (LabelEditHook(h, msg, wParam, r)) return r;
  }
  switch (msg) {
    case WM_SETTEXT: {
      const char* t = lParam ? (const char*)lParam : "";
      // A drop-down list can only show one of its entries, so the text has to match one, ignoring
      // case. The entry's own spelling is stored, and without a match nothing changes.
      if (isCombo && !HasEditPart(w)) {
        int i = FindEntry(w, -1, t, true);
        if (i < 0) return CB_ERR;
        w->curSel = i;
        w->text = w->entries[i].text;
        return TRUE;
      }
      w->text = t;
      if (isEdit) {
        // New text from the program puts the caret at the start and counts as unmodified, yet the
        // parent still gets both change notices.
        w->selStart = w->selEnd = 0;
        w->modified = false;
        NotifyCommand(h, EN_UPDATE);
        if (Find(h)) NotifyCommand(h, EN_CHANGE);
      }
      return TRUE;
    }
    case WM_GETTEXT: {
      if (!lParam || wParam == 0) return 0;
      // wParam counts the terminator too: "hello" with wParam 4 copies "hel", adds the zero and
      // returns 3.
      size_t n = std::min(w->text.size(), (size_t)wParam - 1);
      memcpy((char*)lParam, w->text.data(), n);
      ((char*)lParam)[n] = 0;
      return (LRESULT)n;
    }
    case WM_GETTEXTLENGTH:
      return (LRESULT)w->text.size();
    case WM_SETFONT:
      w->font = (HFONT)wParam;
      return 0;
    case WM_GETFONT:
      return (LRESULT)w->font;
    case WM_SETICON: {
      HICON old = w->icon[wParam ? 1 : 0];
      w->icon[wParam ? 1 : 0] = (HICON)lParam;
      return (LRESULT)old;
    }
    case WM_GETICON:
      return (LRESULT)w->icon[wParam ? 1 : 0];
    case WM_CLOSE:
      // A dialog is not destroyed here; it gets the command its Cancel button would send, so its
      // cancel handling decides how to end. Other windows are destroyed at once.
      if (IsDialog(w))
        ::PostMessage(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)::GetDlgItem(h, IDCANCEL));
      else
        ::DestroyWindow(h);
      return 0;
    case WM_GETDLGCODE:
      // Tells the dialog keyboard code which keys the control wants. Only a multiline edit with
      // ES_WANTRETURN claims all keys; otherwise Enter stays with the dialog's default button.
      if (isEdit) return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS |
                         (((w->style & ES_MULTILINE) && (w->style & ES_WANTRETURN)) ? DLGC_WANTALLKEYS : 0);
      if (isCombo || isList) return DLGC_WANTCHARS | DLGC_WANTARROWS;
      if (btn == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (btn == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (btn == BS_RADIOBUTTON || btn == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (btn >= 0) return DLGC_BUTTON;
      if (IsClass(w, WC_STATIC)) return DLGC_STATIC;
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      bool set = msg == WM_SETFOCUS;
      if (isEdit) return NotifyCommand(h, set ? EN_SETFOCUS : EN_KILLFOCUS), 0;
      if (isCombo) return NotifyCommand(h, set ? CBN_SETFOCUS : CBN_KILLFOCUS), 0;
      if (isList) {
        // List boxes, and buttons below, report focus changes only if their notify style is set;
        // edits and combo boxes report them without such a style.
        if (w->style & LBS_NOTIFY) NotifyCommand(h, set ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return 0;
      }
      if (btn >= 0) {
        if (w->style & BS_NOTIFY) NotifyCommand(h, set ? BN_SETFOCUS : BN_KILLFOCUS);
        return 0;
      }
      break;
    }
    case WM_LBUTTONDOWN:
      if (w->style & WS_DISABLED) return 0;
      if (btn >= 0 && btn != BS_GROUPBOX) {
        ChangeFocus(h);
        // Changing the focus can run handlers that destroy this window, hence the new lookup
        // before the press is recorded.
        if ((w = Find(h))) w->pushed = true;
        return 0;
      }
      if (isEdit || isCombo || isList) {
        ChangeFocus(h);
        return 0;
      }
      if (IsClass(w, WC_STATIC) && (w->style & SS_NOTIFY)) {
        NotifyCommand(h, STN_CLICKED);
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      // Only a release that follows a recorded press counts as a click. The flag is cleared before
      // ButtonClicked, whose handler may destroy the window.
      if (btn >= 0 && w->pushed) {
        w->pushed = false;
        ButtonClicked(h);
        return 0;
      }
      break;
    case WM_LBUTTONDBLCLK:
      if (btn >= 0 && ((w->style & BS_NOTIFY) || btn == BS_RADIOBUTTON || btn == BS_AUTORADIOBUTTON ||
                       btn == BS_OWNERDRAW)) {
        NotifyCommand(h, BN_DOUBLECLICKED);
        return 0;
      }
      if (IsClass(w, WC_STATIC) && (w->style & SS_NOTIFY)) return NotifyCommand(h, STN_DBLCLK), 0;
      if (isList && (w->style & LBS_NOTIFY)) return NotifyCommand(h, LBN_DBLCLK), 0;
      if (isCombo) return NotifyCommand(h, CBN_DBLCLK), 0;
      break;
    // Plays a press and a release at the button's centre through SendMessage, so the window's own
    // procedure sees both as it would real mouse input. The press may destroy the window, so the
    // release is sent only if it still exists.
    case BM_CLICK: {
      if (!::IsWindowEnabled(h)) return 0;
      LPARAM at = MAKELPARAM(w->rect.Width() / 2, w->rect.Height() / 2);
      ::SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
      if (Find(h)) ::SendMessage(h, WM_LBUTTONUP, 0, at);
      return 0;
    }
    case BM_GETCHECK:
      // Push buttons, group boxes and owner-drawn buttons have no check mark and report 0,
      // whatever BM_SETCHECK stored.
      return (btn == BS_PUSHBUTTON || btn == BS_DEFPUSHBUTTON || btn == BS_GROUPBOX || btn == BS_OWNERDRAW) ? 0 : w->check;
    case BM_SETCHECK:
      w->check = (int)wParam;
      return 0;
    case BM_GETSTATE:
      // Packs three things into one value: the check state in the low two bits, then pressed (4)
      // and focused (8). A checked button with the focus gives 1|8 = 9.
      return w->check | (w->pushed ? BST_PUSHED : 0) | (::GetFocus() == h ? BST_FOCUS : 0);
    case BM_SETSTATE:
      w->pushed = wParam != 0;
      return 0;
    case BM_SETSTYLE:
      // Only the low word, which holds the button's own style, is replaced; WS_ bits such as
      // WS_DISABLED and WS_GROUP survive.
      w->style = (w->style & ~0xFFFFu) | (DWORD)(wParam & 0xFFFF);
      return 0;
    case BM_SETIMAGE: {
      HANDLE old = w->image;
      w->image = (HANDLE)lParam;
      return (LRESULT)old;
    }
    case BM_GETIMAGE:
      return (LRESULT)w->image;
    case WM_CHAR:
      if ((isEdit || HasEditPart(w)) && !(w->style & WS_DISABLED)) {
        // The isEdit test matters: in a combo box the ES_READONLY bit means CBS_DISABLENOSCROLL.
        if (isEdit && (w->style & ES_READONLY)) return 0;
        unsigned char c = (unsigned char)wParam;
        if (c == VK_BACK) {
          // With nothing selected, Backspace first selects the character before the caret, both
          // bytes of it if it is double-byte, then deletes the selection like any other.
          if (w->selStart == w->selEnd && w->selStart > 0) w->selStart = PrevChar(w->text, w->selStart);
          EditReplace(h, w, "", true);
          return 0;
        }
        if (c < 0x20 && !(c == '\r' && (w->style & ES_MULTILINE))) return 0;
        // A double-byte character arrives as two WM_CHAR messages. The lead byte waits in
        // pendingLead and is inserted together with its trail byte, so the text never holds half a
        // character in between and the length limit is checked once for both.
        if (w->pendingLead) {
          std::string s;
          s += (char)w->pendingLead;
          s += (char)c;
          w->pendingLead = 0;
          EditReplace(h, w, s, true);
          return 0;
        }
        if (KdIsLeadByte(c)) {
          w->pendingLead = c;
          return 0;
        }
        if (isEdit && (w->style & ES_NUMBER) && !(c >= '0' && c <= '9')) {
          MessageBeep(0);
          return 0;
        }
        EditReplace(h, w, std::string(1, (char)c), true);
        return 0;
      }
      break;
    case WM_KEYDOWN:
      if (isEdit || HasEditPart(w)) {
        int len = (int)w->text.size();
        switch (wParam) {
          case VK_DELETE:
            if (isEdit && (w->style & ES_READONLY)) return 0;
            // Mirrors Backspace: without a selection, the character after the caret is selected
            // and then removed.
            if (w->selStart == w->selEnd && w->selEnd < len) w->selEnd = NextChar(w->text, w->selEnd);
            EditReplace(h, w, "", true);
            return 0;
          case VK_HOME: w->selStart = w->selEnd = 0; return 0;
          case VK_END: w->selStart = w->selEnd = len; return 0;
          // Left moves from the selection's lower end and Right from its upper end, and both drop
          // the selection. With 2 to 5 selected in single-byte text, Left goes to 1 and Right to 6
          // if the text is that long.
          case VK_LEFT: w->selStart = w->selEnd = PrevChar(w->text, std::min(w->selStart, w->selEnd)); return 0;
          case VK_RIGHT: w->selStart = w->selEnd = NextChar(w->text, std::max(w->selStart, w->selEnd)); return 0;
        }
      }
      if (w->style & WS_DISABLED) break;
      // The space bar presses a button (it clicks when the key comes up).
      if (btn >= 0 && btn != BS_GROUPBOX && wParam == VK_SPACE) {
        // Only marks the press; the click follows in WM_KEYUP, just as the mouse clicks on
        // release.
        w->pushed = true;
        return 0;
      }
      // Up and down choose the item before or after a list box's or a drop-down
      // list's choice.
      if ((isList || (isCombo && !HasEditPart(w))) && (wParam == VK_UP || wParam == VK_DOWN) && !w->entries.empty()) {
        const int last = (int)w->entries.size() - 1;
        // Without a choice either key picks entry 0. Otherwise the index is clamped: Down on the
        // last of 3 entries stays at 2, and the next line returns without a notice since nothing
        // changed.
        const int i = w->curSel < 0 ? 0 : std::max(0, std::min(last, w->curSel + (wParam == VK_DOWN ? 1 : -1)));
        if (i == w->curSel) return 0;
        // CB_SETCURSEL and LB_SETCURSEL send no notice themselves, so the selection change is
        // reported separately below. A list box does so only with LBS_NOTIFY.
        ClassProc(h, isCombo ? CB_SETCURSEL : LB_SETCURSEL, (WPARAM)i, 0);
        if (isCombo)
          NotifyCommand(h, CBN_SELCHANGE);
        else if (w->style & LBS_NOTIFY)
          NotifyCommand(h, LBN_SELCHANGE);
        return 0;
      }
      break;
    case WM_KEYUP:
      if (btn >= 0 && wParam == VK_SPACE && w->pushed) {
        w->pushed = false;
        ButtonClicked(h);
        return 0;
      }
      break;
    case EM_SETSEL: {
      int len = (int)w->text.size();
      int a = (int)(INT_PTR)wParam, b = (int)lParam;
      // A start of -1 drops the selection and leaves the caret at its higher end.
      if (a == -1) {
        w->selStart = w->selEnd = std::max(w->selStart, w->selEnd);
        return 0;
      }
      // A negative end means the end of the text, so 0 and -1 select everything.
      if (b < 0 || b > len) b = len;
      if (a > len) a = len;
      w->selStart = a;
      w->selEnd = b;
      return 0;
    }
    case EM_GETSEL: {
      // Reports the ends in ascending order even if the selection was set backwards. The pointers
      // receive full values, while the packed return value has only 16 bits for each position.
      int a = std::min(w->selStart, w->selEnd), b = std::max(w->selStart, w->selEnd);
      if (wParam) *(DWORD*)wParam = (DWORD)a;
      if (lParam) *(DWORD*)lParam = (DWORD)b;
      return MAKELONG(a, b);
    }
    case EM_REPLACESEL:
      EditReplace(h, w, lParam ? (const char*)lParam : "", true);
      return 0;
    case EM_LIMITTEXT:
      // Affects later insertions only; text that is already longer is not cut.
      w->limit = (UINT)wParam;
      return 0;
    case EM_GETLIMITTEXT:
      return w->limit ? w->limit : 30000;
    case EM_SETREADONLY:
      if (wParam)
        w->style |= ES_READONLY;
      else
        w->style &= ~ES_READONLY;
      return TRUE;
    case EM_GETMODIFY:
      return w->modified;
    case EM_SETMODIFY:
      w->modified = wParam != 0;
      return 0;
    case EM_GETLINECOUNT:
      // Counts line breaks plus one, so an empty text has 1 line and "a\r\nb" has 2.
      return 1 + (LRESULT)std::count(w->text.begin(), w->text.end(), '\n');
    // ---- Combo boxes and list boxes ----
    case CB_ADDSTRING:
    case LB_ADDSTRING:
      // CBS_SORT and LBS_SORT are different bits, so the one to test depends on the class. Without
      // it the entry is appended.
      return InsertEntry(w, -1, (const char*)lParam, (w->style & (isCombo ? CBS_SORT : LBS_SORT)) != 0);
    case CB_INSERTSTRING:
    case LB_INSERTSTRING:
      // An explicit position is honoured even in a sorted box, which can leave it out of order.
      return InsertEntry(w, (int)(INT_PTR)wParam, (const char*)lParam, false);
    case CB_DELETESTRING:
    case LB_DELETESTRING: {
      int i = (int)wParam;
      // CB_ERR and LB_ERR are both -1, so one constant serves both classes here and in the shared
      // cases below.
      if (i < 0 || i >= (int)w->entries.size()) return CB_ERR;
      w->entries.erase(w->entries.begin() + i);
      // The choice follows its entry: with curSel 3, deleting entry 1 makes it 2, while deleting
      // entry 3 itself leaves nothing chosen.
      if (w->curSel == i) w->curSel = -1;
      else if (w->curSel > i) --w->curSel;
      return (LRESULT)w->entries.size();
    }
    case CB_RESETCONTENT:
    case LB_RESETCONTENT:
      w->entries.clear();
      w->curSel = -1;
      w->topIndex = 0;
      // A drop-down list's text is its chosen entry and goes with it; a box with an edit part
      // keeps what was typed.
      if (isCombo && !HasEditPart(w)) w->text.clear();
      return 0;
    case CB_GETCOUNT:
    case LB_GETCOUNT:
      return (LRESULT)w->entries.size();
    case CB_GETCURSEL:
    case LB_GETCURSEL:
      return w->curSel;
    case CB_SETCURSEL:
    case LB_SETCURSEL: {
      int i = (int)(INT_PTR)wParam;
      // -1 is accepted and clears the choice. It also returns -1, the same value as a failure.
      if (i < -1 || i >= (int)w->entries.size()) {
        w->curSel = -1;
        if (isCombo) w->text.clear();
        return CB_ERR;
      }
      w->curSel = i;
      // Keeps the per-entry flags in step with curSel, since LB_GETSELCOUNT and LB_GETSELITEMS
      // read only the flags.
      if (isList)
        for (int k = 0; k < (int)w->entries.size(); ++k) w->entries[k].selected = k == i;
      if (isCombo) w->text = i >= 0 ? w->entries[i].text : "";
      return i;
    }
    case CB_GETLBTEXT:
    case LB_GETTEXT: {
      int i = (int)wParam;
      if (i < 0 || i >= (int)w->entries.size()) return CB_ERR;
      // The message carries no buffer size: the caller must provide room for the length reported
      // by the LEN message plus the terminator.
      strcpy((char*)lParam, w->entries[i].text.c_str());
      return (LRESULT)w->entries[i].text.size();
    }
    case CB_GETLBTEXTLEN:
    case LB_GETTEXTLEN: {
      int i = (int)wParam;
      if (i < 0 || i >= (int)w->entries.size()) return CB_ERR;
      return (LRESULT)w->entries[i].text.size();
    }
    case CB_FINDSTRING:
    case LB_FINDSTRING:
      // wParam is the entry after which the search starts, not the first one tried; -1 begins at
      // the top.
      return FindEntry(w, (int)(INT_PTR)wParam, (const char*)lParam, false);
    case CB_FINDSTRINGEXACT:
    case LB_FINDSTRINGEXACT:
      return FindEntry(w, (int)(INT_PTR)wParam, (const char*)lParam, true);
    case CB_SELECTSTRING:
    case LB_SELECTSTRING: {
      int i = FindEntry(w, (int)(INT_PTR)wParam, (const char*)lParam, false);
      if (i < 0) return CB_ERR;
      // Selects through the same path as SETCURSEL, so text and flags are updated too, and returns
      // the index found. The match is by prefix.
      return ClassProc(h, isCombo ? CB_SETCURSEL : LB_SETCURSEL, (WPARAM)i, 0);
    }
    case CB_GETITEMDATA:
    case LB_GETITEMDATA: {
      int i = (int)wParam;
      if (i < 0 || i >= (int)w->entries.size()) return CB_ERR;
      // A stored value of -1 cannot be told from the error result.
      return (LRESULT)w->entries[i].data;
    }
    case CB_SETITEMDATA:
    case LB_SETITEMDATA: {
      int i = (int)wParam;
      if (i < 0 || i >= (int)w->entries.size()) return CB_ERR;
      w->entries[i].data = (DWORD_PTR)lParam;
      return 0;
    }
    case CB_SHOWDROPDOWN:
      w->dropped = wParam != 0;
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return w->dropped;
    case CB_LIMITTEXT:
      w->limit = (UINT)wParam;
      return TRUE;
    case CB_GETEDITSEL:
      return MAKELONG(w->selStart, w->selEnd);
    case CB_SETEDITSEL:
      w->selStart = (short)LOWORD(lParam);
      w->selEnd = (short)HIWORD(lParam);
      return TRUE;
    case LB_GETSEL: {
      int i = (int)wParam;
      if (i < 0 || i >= (int)w->entries.size()) return LB_ERR;
      // Lists with multiple selection use the per-entry flag; a single-selection list goes by
      // curSel.
      return (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) ? w->entries[i].selected : i == w->curSel;
    }
    case LB_SETSEL: {
      // Unlike the other item messages, the index is in lParam and the new state in wParam. Index
      // -1 sets every entry and leaves curSel alone.
      int i = (int)lParam;
      if (i == -1) {
        for (auto& e : w->entries) e.selected = wParam != 0;
        return 0;
      }
      if (i < 0 || i >= (int)w->entries.size()) return LB_ERR;
      w->entries[i].selected = wParam != 0;
      if (wParam) w->curSel = i;
      return 0;
    }
    case LB_GETSELCOUNT:
      return (LRESULT)std::count_if(w->entries.begin(), w->entries.end(), [](const Entry& e) { return e.selected; });
    case LB_GETSELITEMS: {
      int n = 0;
      // Writes the selected indexes in ascending order and stops once wParam of them are stored;
      // the result is the number written.
      for (int i = 0; i < (int)w->entries.size() && n < (int)wParam; ++i)
        if (w->entries[i].selected) ((int*)lParam)[n++] = i;
      return n;
    }
    case LB_GETTOPINDEX:
      return w->topIndex;
    case LB_SETTOPINDEX:
      w->topIndex = (int)wParam;
      return 0;
  }
  // Reached by unknown messages and by cases that declined theirs. If the common controls do not
  // handle the message either, the result is 0.
  bool handled = false;
  LRESULT r = CommonClassProc(h, msg, wParam, lParam, handled);
  return handled ? r : 0;
}

// Creates the framework object that fits a window class name. Names are compared in lower case, so
// a new literal here must be lower case as well. An unknown class gets a plain CWnd. The object
// comes from new, so the receiver has to see to its deletion.
CWnd* NewWrapper(const std::string& cls) {
  std::string c = Lower(cls);
  if (c == "button") return new CButton;
  if (c == "edit") return new CEdit;
  if (c == "static") return new CStatic;
  if (c == "combobox") return new CComboBox;
  if (c == "listbox") return new CListBox;
  if (c == "scrollbar") return new CScrollBar;
  if (c == "syslistview32") return new CListCtrl;
  if (c == "systreeview32") return new CTreeCtrl;
  if (c == "sysdatetimepick32") return new CDateTimeCtrl;
  if (c == "msctls_updown32") return new CSpinButtonCtrl;
  if (c == "msctls_progress32") return new CProgressCtrl;
  if (c == "msctls_trackbar32") return new CSliderCtrl;
  if (c == "sysheader32") return new CHeaderCtrl;
  if (c == "tooltips_class32") return new CToolTipCtrl;
  if (c == "toolbarwindow32") return new CToolBarCtrl;
  if (c == "msctls_statusbar32") return new CStatusBarCtrl;
  if (c == "#32770") return new CDialog;
  return new CWnd;
}

}  // namespace kdui

using namespace kdui;

// ============================ CStatic ============================
IMPLEMENT_DYNAMIC(CStatic, CWnd)
BOOL CStatic::Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_STATIC, lpszText, dwStyle, rect, pParentWnd, nID);
}
// Icon, bitmap and cursor share the one image field, so setting any of them replaces the others
// and returns the previous handle, whatever kind it was. The other image methods of this class are
// casts around this pair.
HICON CStatic::SetIcon(HICON hIcon) {
  WndState* w = Find(m_hWnd);
  if (!w) return NULL;
  HICON old = (HICON)w->image;
  w->image = hIcon;
  return old;
}
HICON CStatic::GetIcon() const {
  WndState* w = Find(m_hWnd);
  return w ? (HICON)w->image : NULL;
}
HBITMAP CStatic::SetBitmap(HBITMAP hBitmap) { return (HBITMAP)SetIcon((HICON)hBitmap); }
HBITMAP CStatic::GetBitmap() const { return (HBITMAP)GetIcon(); }
HCURSOR CStatic::SetCursor(HCURSOR h) { return (HCURSOR)SetIcon((HICON)h); }
HCURSOR CStatic::GetCursor() { return (HCURSOR)GetIcon(); }

// ============================ CButton ============================
IMPLEMENT_DYNAMIC(CButton, CWnd)
BOOL CButton::Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_BUTTON, lpszCaption, dwStyle, rect, pParentWnd, nID);
}
int CButton::GetCheck() const { return (int)::SendMessage(m_hWnd, BM_GETCHECK, 0, 0); }
void CButton::SetCheck(int nCheck) { ::SendMessage(m_hWnd, BM_SETCHECK, nCheck, 0); }
UINT CButton::GetState() const { return (UINT)::SendMessage(m_hWnd, BM_GETSTATE, 0, 0); }
void CButton::SetState(BOOL bHighlight) { ::SendMessage(m_hWnd, BM_SETSTATE, bHighlight, 0); }
UINT CButton::GetButtonStyle() const { return (UINT)GetStyle() & 0xFFFF; }
void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw) { ::SendMessage(m_hWnd, BM_SETSTYLE, nStyle, bRedraw); }
// The image type is passed along, but ClassProc keeps a single handle: GetBitmap after SetIcon
// returns the icon's handle.
HICON CButton::SetIcon(HICON hIcon) { return (HICON)::SendMessage(m_hWnd, BM_SETIMAGE, IMAGE_ICON, (LPARAM)hIcon); }
HICON CButton::GetIcon() const { return (HICON)::SendMessage(m_hWnd, BM_GETIMAGE, IMAGE_ICON, 0); }
HBITMAP CButton::SetBitmap(HBITMAP hBitmap) {
  return (HBITMAP)::SendMessage(m_hWnd, BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)hBitmap);
}
HBITMAP CButton::GetBitmap() const { return (HBITMAP)::SendMessage(m_hWnd, BM_GETIMAGE, IMAGE_BITMAP, 0); }
HCURSOR CButton::SetCursor(HCURSOR h) { return (HCURSOR)::SendMessage(m_hWnd, BM_SETIMAGE, IMAGE_CURSOR, (LPARAM)h); }
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

// ============================ CEdit ============================
IMPLEMENT_DYNAMIC(CEdit, CWnd)
BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_EDIT, NULL, dwStyle, rect, pParentWnd, nID);
}
void CEdit::SetSel(int nStartChar, int nEndChar, BOOL) { ::SendMessage(m_hWnd, EM_SETSEL, (WPARAM)(INT_PTR)nStartChar, nEndChar); }
DWORD CEdit::GetSel() const { return (DWORD)::SendMessage(m_hWnd, EM_GETSEL, 0, 0); }
// Uses the pointer form of EM_GETSEL, so positions above 65535 come back whole, unlike in the
// packed result of the other overload.
void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
  DWORD a = 0, b = 0;
  ::SendMessage(m_hWnd, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
  nStartChar = (int)a;
  nEndChar = (int)b;
}
void CEdit::ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo) { ::SendMessage(m_hWnd, EM_REPLACESEL, bCanUndo, (LPARAM)lpszNewText); }
void CEdit::LimitText(int nChars) { ::SendMessage(m_hWnd, EM_LIMITTEXT, (WPARAM)nChars, 0); }
UINT CEdit::GetLimitText() const { return (UINT)::SendMessage(m_hWnd, EM_GETLIMITTEXT, 0, 0); }
BOOL CEdit::SetReadOnly(BOOL bReadOnly) { return (BOOL)::SendMessage(m_hWnd, EM_SETREADONLY, bReadOnly, 0); }
BOOL CEdit::GetModify() const { return (BOOL)::SendMessage(m_hWnd, EM_GETMODIFY, 0, 0); }
void CEdit::SetModify(BOOL bModified) { ::SendMessage(m_hWnd, EM_SETMODIFY, bModified, 0); }
int CEdit::GetLineCount() const { return (int)::SendMessage(m_hWnd, EM_GETLINECOUNT, 0, 0); }
// Splits text at '\n' and drops a '\r' directly before it: "ab\r\ncd\n" gives "ab", "cd" and "".
// There is at least one line, and the number matches EM_GETLINECOUNT.
static std::vector<std::string> Lines(const std::string& t) {
  std::vector<std::string> v(1);
  for (char c : t) {
    if (c == '\n') {
      if (!v.back().empty() && v.back().back() == '\r') v.back().pop_back();
      v.emplace_back();
    } else {
      v.back() += c;
    }
  }
  return v;
}
// Takes a line number, not a character position. A negative one means the first line, and one past
// the end has length 0.
int CEdit::LineLength(int nLine) const {
  WndState* w = Find(m_hWnd);
  if (!w) return 0;
  auto v = Lines(w->text);
  if (nLine < 0) nLine = 0;
  return nLine < (int)v.size() ? (int)v[nLine].size() : 0;
}
// Copies at most nMaxLength bytes and adds no terminator; the caller must end the string using the
// returned count.
int CEdit::GetLine(int nIndex, LPSTR lpszBuffer, int nMaxLength) const {
  WndState* w = Find(m_hWnd);
  if (!w) return 0;
  auto v = Lines(w->text);
  if (nIndex < 0 || nIndex >= (int)v.size()) return 0;
  int n = std::min((int)v[nIndex].size(), nMaxLength);
  memcpy(lpszBuffer, v[nIndex].data(), n);
  return n;
}
int CEdit::LineIndex(int nLine) const {
  WndState* w = Find(m_hWnd);
  if (!w) return -1;
  if (nLine < 0) return 0;
  int line = 0;
  for (size_t i = 0; i < w->text.size(); ++i) {
    if (line == nLine) return (int)i;
    if (w->text[i] == '\n') ++line;
  }
  return line == nLine ? (int)w->text.size() : -1;
}
// Treats the text as one row with 6 pixels per byte after a 1-pixel margin: character 5 is at x =
// 31, and CharFromPos turns 31 back into 5.
CPoint CEdit::PosFromChar(UINT nChar) const { return CPoint((int)nChar * 6 + 1, 1); }
int CEdit::CharFromPos(CPoint pt) const { return std::max(0, (int)(pt.x - 1) / 6); }

// ============================ CComboBox ============================
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_COMBOBOX, NULL, dwStyle, rect, pParentWnd, nID);
}
int CComboBox::GetCount() const { return (int)::SendMessage(m_hWnd, CB_GETCOUNT, 0, 0); }
int CComboBox::GetCurSel() const { return (int)::SendMessage(m_hWnd, CB_GETCURSEL, 0, 0); }
int CComboBox::SetCurSel(int nSelect) { return (int)::SendMessage(m_hWnd, CB_SETCURSEL, (WPARAM)(INT_PTR)nSelect, 0); }
int CComboBox::AddString(LPCSTR s) { return (int)::SendMessage(m_hWnd, CB_ADDSTRING, 0, (LPARAM)s); }
int CComboBox::InsertString(int i, LPCSTR s) { return (int)::SendMessage(m_hWnd, CB_INSERTSTRING, (WPARAM)(INT_PTR)i, (LPARAM)s); }
int CComboBox::DeleteString(UINT i) { return (int)::SendMessage(m_hWnd, CB_DELETESTRING, i, 0); }
void CComboBox::ResetContent() { ::SendMessage(m_hWnd, CB_RESETCONTENT, 0, 0); }
int CComboBox::GetLBText(int i, LPSTR s) const { return (int)::SendMessage(m_hWnd, CB_GETLBTEXT, (WPARAM)i, (LPARAM)s); }
void CComboBox::GetLBText(int i, CString& s) const {
  // The length is asked for first, both to size the buffer and to catch a bad index, which empties
  // s. ReleaseBuffer then sets the string's length from the terminator that the copy wrote.
  int n = GetLBTextLen(i);
  if (n < 0) {
    s.Empty();
    return;
  }
  GetLBText(i, s.GetBuffer(n));
  s.ReleaseBuffer();
}
int CComboBox::GetLBTextLen(int i) const { return (int)::SendMessage(m_hWnd, CB_GETLBTEXTLEN, (WPARAM)i, 0); }
int CComboBox::FindString(int a, LPCSTR s) const { return (int)::SendMessage(m_hWnd, CB_FINDSTRING, (WPARAM)(INT_PTR)a, (LPARAM)s); }
int CComboBox::FindStringExact(int a, LPCSTR s) const {
  return (int)::SendMessage(m_hWnd, CB_FINDSTRINGEXACT, (WPARAM)(INT_PTR)a, (LPARAM)s);
}
int CComboBox::SelectString(int a, LPCSTR s) { return (int)::SendMessage(m_hWnd, CB_SELECTSTRING, (WPARAM)(INT_PTR)a, (LPARAM)s); }
DWORD_PTR CComboBox::GetItemData(int i) const { return (DWORD_PTR)::SendMessage(m_hWnd, CB_GETITEMDATA, (WPARAM)i, 0); }
int CComboBox::SetItemData(int i, DWORD_PTR d) { return (int)::SendMessage(m_hWnd, CB_SETITEMDATA, (WPARAM)i, (LPARAM)d); }
BOOL CComboBox::LimitText(int n) { return (BOOL)::SendMessage(m_hWnd, CB_LIMITTEXT, (WPARAM)n, 0); }
DWORD CComboBox::GetEditSel() const { return (DWORD)::SendMessage(m_hWnd, CB_GETEDITSEL, 0, 0); }
// Both ends travel in one LPARAM, so only 16 bits of each get through.
BOOL CComboBox::SetEditSel(int a, int b) { return (BOOL)::SendMessage(m_hWnd, CB_SETEDITSEL, 0, MAKELPARAM(a, b)); }
void CComboBox::ShowDropDown(BOOL b) { ::SendMessage(m_hWnd, CB_SHOWDROPDOWN, b, 0); }
BOOL CComboBox::GetDroppedState() const { return (BOOL)::SendMessage(m_hWnd, CB_GETDROPPEDSTATE, 0, 0); }
int CComboBox::SetDroppedWidth(UINT nWidth) {
  WndState* w = Find(m_hWnd);
  if (!w) return CB_ERR;
  w->droppedWidth = (int)nWidth;
  return (int)nWidth;
}
int CComboBox::GetDroppedWidth() const {
  WndState* w = Find(m_hWnd);
  // The list is never reported narrower than the box: a stored 80 on a box 120 wide gives 120.
  return w ? std::max(w->droppedWidth, w->rect.Width()) : CB_ERR;
}

// ============================ CListBox ============================
IMPLEMENT_DYNAMIC(CListBox, CWnd)
BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_LISTBOX, NULL, dwStyle, rect, pParentWnd, nID);
}
int CListBox::GetCount() const { return (int)::SendMessage(m_hWnd, LB_GETCOUNT, 0, 0); }
int CListBox::GetCurSel() const { return (int)::SendMessage(m_hWnd, LB_GETCURSEL, 0, 0); }
int CListBox::SetCurSel(int i) { return (int)::SendMessage(m_hWnd, LB_SETCURSEL, (WPARAM)(INT_PTR)i, 0); }
int CListBox::GetSel(int i) const { return (int)::SendMessage(m_hWnd, LB_GETSEL, (WPARAM)i, 0); }
// LB_SETSEL wants the state first and the index second, the reverse of this method's parameters.
int CListBox::SetSel(int i, BOOL b) { return (int)::SendMessage(m_hWnd, LB_SETSEL, b, i); }
int CListBox::GetSelCount() const { return (int)::SendMessage(m_hWnd, LB_GETSELCOUNT, 0, 0); }
int CListBox::GetSelItems(int n, LPINT r) const { return (int)::SendMessage(m_hWnd, LB_GETSELITEMS, (WPARAM)n, (LPARAM)r); }
int CListBox::AddString(LPCSTR s) { return (int)::SendMessage(m_hWnd, LB_ADDSTRING, 0, (LPARAM)s); }
int CListBox::InsertString(int i, LPCSTR s) { return (int)::SendMessage(m_hWnd, LB_INSERTSTRING, (WPARAM)(INT_PTR)i, (LPARAM)s); }
int CListBox::DeleteString(UINT i) { return (int)::SendMessage(m_hWnd, LB_DELETESTRING, i, 0); }
void CListBox::ResetContent() { ::SendMessage(m_hWnd, LB_RESETCONTENT, 0, 0); }
int CListBox::GetText(int i, LPSTR s) const { return (int)::SendMessage(m_hWnd, LB_GETTEXT, (WPARAM)i, (LPARAM)s); }
void CListBox::GetText(int i, CString& s) const {
  // Works like the combo box version: a negative length means a bad index and empties s.
  int n = GetTextLen(i);
  if (n < 0) {
    s.Empty();
    return;
  }
  GetText(i, s.GetBuffer(n));
  s.ReleaseBuffer();
}
int CListBox::GetTextLen(int i) const { return (int)::SendMessage(m_hWnd, LB_GETTEXTLEN, (WPARAM)i, 0); }
int CListBox::FindString(int a, LPCSTR s) const { return (int)::SendMessage(m_hWnd, LB_FINDSTRING, (WPARAM)(INT_PTR)a, (LPARAM)s); }
int CListBox::FindStringExact(int a, LPCSTR s) const {
  return (int)::SendMessage(m_hWnd, LB_FINDSTRINGEXACT, (WPARAM)(INT_PTR)a, (LPARAM)s);
}
int CListBox::SelectString(int a, LPCSTR s) { return (int)::SendMessage(m_hWnd, LB_SELECTSTRING, (WPARAM)(INT_PTR)a, (LPARAM)s); }
DWORD_PTR CListBox::GetItemData(int i) const { return (DWORD_PTR)::SendMessage(m_hWnd, LB_GETITEMDATA, (WPARAM)i, 0); }
int CListBox::SetItemData(int i, DWORD_PTR d) { return (int)::SendMessage(m_hWnd, LB_SETITEMDATA, (WPARAM)i, (LPARAM)d); }
int CListBox::GetTopIndex() const { return (int)::SendMessage(m_hWnd, LB_GETTOPINDEX, 0, 0); }
int CListBox::SetTopIndex(int i) { return (int)::SendMessage(m_hWnd, LB_SETTOPINDEX, (WPARAM)i, 0); }
int CListBox::GetItemRect(int nIndex, LPRECT lpRect) const {
  WndState* w = Find(m_hWnd);
  if (!w || nIndex < 0 || nIndex >= (int)w->entries.size()) return LB_ERR;
  // Rows are 13 pixels high and counted from the top index: with topIndex 2, entry 4 spans y 26 to
  // 39. Entries scrolled off the top get negative positions.
  int y = (nIndex - w->topIndex) * 13;
  ::SetRect(lpRect, 0, y, w->rect.Width(), y + 13);
  return 0;
}
UINT CListBox::ItemFromPoint(CPoint pt, BOOL& bOutside) const {
  WndState* w = Find(m_hWnd);
  int n = w ? (int)w->entries.size() : 0;
  // The reverse of GetItemRect: with topIndex 2, y = 30 is two rows down, which is entry 4. Below
  // the last entry bOutside is set and that last entry returned; an empty list gives 0 with
  // bOutside set.
  int i = (w ? w->topIndex : 0) + (int)pt.y / 13;
  bOutside = i < 0 || i >= n;
  return (UINT)std::max(0, std::min(i, n - 1));
}

// Check marks and enabled flags are stored in the entries themselves, so they move along when
// others are inserted or deleted, and they do not occupy the item data.
IMPLEMENT_DYNAMIC(CCheckListBox, CListBox)
void CCheckListBox::SetCheck(int nIndex, int nCheck) {
  WndState* w = Find(m_hWnd);
  if (w && nIndex >= 0 && nIndex < (int)w->entries.size()) w->entries[nIndex].check = nCheck;
}
int CCheckListBox::GetCheck(int nIndex) {
  WndState* w = Find(m_hWnd);
  return (w && nIndex >= 0 && nIndex < (int)w->entries.size()) ? w->entries[nIndex].check : 0;
}
void CCheckListBox::Enable(int nIndex, BOOL bEnabled) {
  WndState* w = Find(m_hWnd);
  if (w && nIndex >= 0 && nIndex < (int)w->entries.size()) w->entries[nIndex].enabled = bEnabled != 0;
}
BOOL CCheckListBox::IsEnabled(int nIndex) {
  WndState* w = Find(m_hWnd);
  return (w && nIndex >= 0 && nIndex < (int)w->entries.size()) ? w->entries[nIndex].enabled : FALSE;
}

IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
int CScrollBar::GetScrollPos() const {
  WndState* w = Find(m_hWnd);
  return w ? w->pos : 0;
}
int CScrollBar::SetScrollPos(int nPos, BOOL) {
  WndState* w = Find(m_hWnd);
  if (!w) return 0;
  int old = w->pos;
  // Clamps into the range, so 120 in a range of 0 to 100 becomes 100. The result is the previous
  // position, not the new one.
  w->pos = std::max(w->rangeMin, std::min(nPos, w->rangeMax));
  return old;
}
void CScrollBar::GetScrollRange(LPINT a, LPINT b) const {
  WndState* w = Find(m_hWnd);
  *a = w ? w->rangeMin : 0;
  *b = w ? w->rangeMax : 0;
}
// Changes only the limits; the position is fitted to them at the next SetScrollPos.
void CScrollBar::SetScrollRange(int a, int b, BOOL) {
  if (WndState* w = Find(m_hWnd)) {
    w->rangeMin = a;
    w->rangeMax = b;
  }
}
