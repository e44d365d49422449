// Parameter locks: the nine flags of lockpara.dat (36 bytes, nine 32-bit
// little-endian integers, 1 locked) and the lock window "锁定/解锁参数"
// (dialog 284). The panel reads the same file at start through
// ReadLockParaFile.
#pragma once

#include <afxwin.h>

#include <string>
#include <vector>

#include "Codec.h"
#include "acui.h"

enum {
  LOCK_LOCATION = 0,
  LOCK_DATE,
  LOCK_SOLAR_TERM,
  LOCK_START_TIME,
  LOCK_END_TIME,
  LOCK_MIN_ALTITUDE,
  LOCK_UNITS,
  LOCK_STATISTICS,
  LOCK_INTERVAL,
  LOCK_FLAG_COUNT
};

// A flag of the file, for its reader and its writer alike: 0 free, 1 locked.
inline bool LockFlagValid(int flag) { return flag == 0 || flag == 1; }

enum class LockFileRead {
  Missing,  // no file: flags untouched, nothing shown
  Damaged,  // unopenable, empty, shorter than nine flags or a flag other
            // than 0 and 1: flags untouched, the box
            // "运行时偶然错误，将使用默认值" naming the file (once a run for
            // the same bytes)
  Read      // the nine flags read from the start of the file
};
LockFileRead ReadLockParaFile(const CString& path, int flags[LOCK_FLAG_COUNT]);
// Writes the nine flags over the first 36 bytes of the file (created when
// missing; bytes after them kept), whole or not at all: false, the file
// unchanged, when it cannot be read or written or a flag is not 0 or 1.
bool WriteLockParaFile(const CString& path, const int flags[LOCK_FLAG_COUNT]);

// lockpara.dat as a value: the nine flags (int32, little-endian) and the
// bytes after them, which a write keeps.
struct LockParaFile {
  int flags[LOCK_FLAG_COUNT] = {0};
  std::string tail;
};
// At least 36 bytes, every flag 0 or 1.
extern const KdCodec<LockParaFile> kLockParaCodec;
void AddLockParaCodec(std::vector<KdCodecEntry>& out);

class CLockParaDlg : public CAcUiDialog {
  DECLARE_DYNAMIC(CLockParaDlg)
 public:
  enum { IDD = 284, IDC_LIST = 503, IDC_SELECT_ALL = 504 };

  explicit CLockParaDlg(CWnd* pParent = NULL);
  void Serialize(CArchive& ar) override;

  CString m_strPath;
  int m_nFlags[LOCK_FLAG_COUNT];
  CButton m_chkSelectAll;
  CCheckListBox m_list;
  int m_nToggle;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnSelectAll();
  afx_msg void OnListDblClk();
  DECLARE_MESSAGE_MAP()

 private:
  void ResetDefaults();
  void ApplyToPanel();
};

// The body of the panel's menu item "锁定/解锁参数": runs the window modally.
INT_PTR OpenLockParaDlg();
