// Test support of the analysis log: record texts as bytes, result-buffer
// chains and their dump, handle lists, entries read back from the drawing,
// and a list control in a dialog as the log window shows rows.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>

#include "CheckListCtrl.h"
#include "DictStorage.h"
#include "acutads.h"
#include "adsdef.h"
#include "afxcmn.h"
#include "afxwin.h"
#include "dbid.h"

namespace assaylog_test {

// Test literals are GBK, like the record's texts.
inline std::string S(const CString& gbk) { return std::string((LPCSTR)gbk); }

// "group:value" of every item, one per line.
inline std::string Dump(const resbuf* rb) {
  std::string out;
  char buf[64];
  for (; rb; rb = rb->rbnext) {
    if (rb->restype == 1)
      out += std::string("1:") + rb->resval.rstring + "\n";
    else if (rb->restype == 40) {
      snprintf(buf, sizeof buf, "40:%g\n", rb->resval.rreal);
      out += buf;
    } else {
      snprintf(buf, sizeof buf, "%d:?\n", rb->restype);
      out += buf;
    }
  }
  return out;
}

// A chain released at the end of its scope.
struct Chain {
  resbuf* head = nullptr;
  ~Chain() { acutRelRb(head); }
  int Length() const {
    int n = 0;
    for (const resbuf* rb = head; rb; rb = rb->rbnext) ++n;
    return n;
  }
};

inline AcDbHandleArray Handles(std::initializer_list<AcDbHandle> list) {
  AcDbHandleArray out;
  for (const AcDbHandle& h : list) out.append(h);
  return out;
}

// A string of the drawing's dictionary, "<none>" when there is none.
inline std::string DictText(const char* dict, const char* key) {
  CString text;
  if (!GetDictString(dict, key, text, nullptr)) return "<none>";
  return S(text);
}

// Reads entry k of a kind back from the drawing; the record takes the whole
// chain.
template <class Record>
bool ReadEntry(const char* kind, int k, Record& out) {
  Chain chain;
  CString key;
  key.Format("%d", k);
  if (!GetDictXrecord(kind, key, &chain.head, nullptr)) return false;
  resbuf* cursor = chain.head;
  return out.FromRb(&cursor) == 1 && cursor == nullptr;
}

// A report list of four columns in a dialog of its own.
struct LogListHost {
  CDialog dlg;
  CCheckListCtrl list;

  // False when the dialog or the list could not be made.
  bool Open() {
    enum { IDD_LOGLIST = 9620, IDC_LOGLIST = 490 };
    static const AFX_DLGITEM kItems[] = {
        {WC_LISTVIEW, "", IDC_LOGLIST, 0, 0, 200, 120, WS_VISIBLE | LVS_REPORT, 0},
    };
    static const AFX_DLGTEMPLATE kTemplate = {IDD_LOGLIST, "log", 0, 0, 220, 140, WS_POPUP, 0, "宋体",
                                              9, 0, DLG_ITEMS(kItems)};
    AfxRegisterDialogTemplate(&kTemplate);
    if (!dlg.Create(IDD_LOGLIST)) return false;
    if (!list.SubclassDlgItem(IDC_LOGLIST, &dlg)) return false;
    for (int c = 0; c < 4; ++c) list.InsertColumn(c, "c", LVCFMT_LEFT, 50);
    return true;
  }
};

}  // namespace assaylog_test
