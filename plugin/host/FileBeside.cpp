#include "FileBeside.h"

#include <afxwin.h>
#include <kdactscope.h>
#include <kdfiles.h>
#include <windows.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>

CFileBeside::CFileBeside(const CString& target)
    : m_strTarget(target), m_target(KdPath(target)) {}

CFileBeside::~CFileBeside() {
  if (m_bOpen) Abandon();
}

BOOL CFileBeside::Open(UINT nType) {
  if (m_bOpen || m_strTarget.IsEmpty()) {
    m_bFailed = TRUE;
    return FALSE;
  }
  const int fd = KdCreateBeside(m_target, &m_temp);
  if (fd < 0) {
    m_bFailed = TRUE;
    return FALSE;
  }
  // The framework's file opens the one made, through its descriptor.
  BOOL opened = FALSE;
  try {
    opened = m_file.Open(KdDescriptorPath(fd).c_str(), CFile::modeCreate | CFile::modeWrite | nType);
  } catch (...) {  // memory: the file made goes, the failure goes on
    close(fd);
    Abandon();
    throw;
  }
  close(fd);
  if (!opened) {
    Abandon();
    return FALSE;
  }
  m_bOpen = TRUE;
  m_bFailed = FALSE;
  return TRUE;
}

void CFileBeside::Write(const void* data, UINT size) {
  if (!m_bOpen || m_bFailed) {
    m_bFailed = TRUE;
    return;
  }
  try {
    m_file.Write(data, size);
  } catch (CException* e) {
    e->Delete();
    m_bFailed = TRUE;
  }
}

void CFileBeside::WriteString(LPCSTR text) {
  if (text) Write(text, (UINT)strlen(text));
}

BOOL CFileBeside::Commit() { return Finish(true); }

BOOL CFileBeside::CommitNew() { return Finish(false); }

namespace {

// Moves from over to without replacing a file of that name: a hard link
// where the file system has them, else a name taken by an exclusive create.
bool MoveToNewName(const std::string& from, const std::string& to, bool& taken) {
  taken = false;
  if (link(from.c_str(), to.c_str()) == 0) {
    std::remove(from.c_str());
    return true;
  }
  if (errno == EEXIST) {
    taken = true;
    return false;
  }
  const int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    taken = errno == EEXIST;
    return false;
  }
  close(fd);
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  std::remove(to.c_str());
  return false;
}

// A file's key among an act's notes (the high bit set: no member's address).
const void* ActKey(const std::string& target) {
  return reinterpret_cast<const void*>(std::hash<std::string>()(target) |
                                       (std::size_t(1) << (sizeof(std::size_t) * 8 - 1)));
}

// Under a person's act (kdactscope.h) the file the move replaces is kept
// until the act ends: a link to it beside it, moved back when the act fails
// (a file the act made is removed then). Noted before the move, so that a
// note that cannot be made (no memory) leaves the file as it was.
void KeepForAct(const std::string& target) {
  if (!KdActScope::Running()) return;
  // A file of this process's own work (a picture or a copy made beside its
  // target) is its maker's to keep or remove.
  if (KdMarkedHere(target)) return;
  // One note a file and act: the first holds the file from before the act.
  const void* key = ActKey(target);
  std::string kept;
  struct stat st;
  if (lstat(target.c_str(), &st) == 0) {
    const int fd = KdCreateBeside(target, &kept);
    if (fd < 0) return;   // nothing kept: the act's change of it stands
    close(fd);
    // The name stays marked as ours while it holds the kept file.
    if (std::remove(kept.c_str()) != 0 || link(target.c_str(), kept.c_str()) != 0) {
      KdRemoveBeside(kept);
      return;
    }
  }
  bool noted = false;
  try {
    noted = KdActNote(key, [target, kept](bool failed) {
      if (failed) {
        if (kept.empty())
          std::remove(target.c_str());
        else
          KdMoveBeside(kept, target);
      } else if (!kept.empty()) {
        KdRemoveBeside(kept);
      }
    });
  } catch (...) {
    if (!kept.empty()) KdRemoveBeside(kept);
    throw;
  }
  if (!noted && !kept.empty()) KdRemoveBeside(kept);   // kept from before already
}

// Under a person's act, a file made new by the act is removed when the act
// fails. Noted once it is made (a new name never replaces another's file);
// throws when it cannot be noted: the caller removes it then.
void KeepMadeForAct(const std::string& target) {
  if (!KdActScope::Running()) return;
  const void* key = ActKey(target);
  KdActNote(key, [target](bool failed) {
    if (failed) std::remove(target.c_str());
  });
}

}  // namespace

BOOL CFileBeside::Finish(bool replace) {
  m_bTaken = FALSE;
  if (!m_bOpen) return FALSE;
  if (!m_bFailed) {
    try {
      m_file.Flush();
      m_file.Close();
    } catch (CException* e) {
      e->Delete();
      m_bFailed = TRUE;
    }
  }
  if (m_bFailed) {
    Abandon();
    return FALSE;
  }
  m_bOpen = FALSE;
  try {
    if (replace) KeepForAct(m_target);
  } catch (...) {  // memory: the file stays as it was
    KdRemoveBeside(m_temp);
    m_bFailed = TRUE;
    throw;
  }
  bool taken = false;
  if (replace ? std::rename(m_temp.c_str(), m_target.c_str()) != 0 : !MoveToNewName(m_temp, m_target, taken)) {
    KdRemoveBeside(m_temp);
    m_bFailed = TRUE;
    m_bTaken = taken;
    return FALSE;
  }
  KdDropMark(m_temp);  // moved: its mark goes
  if (!replace) {
    try {
      KeepMadeForAct(m_target);
    } catch (...) {  // memory: the act fails, the file it made goes with it
      std::remove(m_target.c_str());
      m_bFailed = TRUE;
      throw;
    }
  }
  return TRUE;
}

void CFileBeside::Abandon() {
  m_file.Abort();
  KdRemoveBeside(m_temp);
  m_bOpen = FALSE;
  m_bFailed = TRUE;
}

BOOL WriteFileWhole(const CString& target, const void* data, size_t size) {
  CFileBeside out(target);
  if (!out.Open()) return FALSE;
  const char* p = (const char*)data;
  while (size > 0) {
    UINT n = size > 0x40000000u ? 0x40000000u : (UINT)size;
    out.Write(p, n);
    p += n;
    size -= n;
  }
  return out.Commit();
}

BOOL StoreArchiveWhole(const CString& target, const std::function<void(CArchive&)>& store, UINT bufferSize) {
  CFileBeside out(target);
  if (!out.Open()) return FALSE;
  try {
    CArchive ar(&out.File(), CArchive::store, bufferSize);
    store(ar);
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    out.Fail();
  }
  return out.Commit();
}

void ReportFileNotSaved(const CString& path) {
  CString text;
  text.Format("文件%s保存失败!", (LPCSTR)path);
  AfxMessageBox(text, MB_OK | MB_ICONSTOP);
}

void ReportFileFailure(const char* text, const CString& path) {
  AfxMessageBox(CString(text) + "\n" + path, MB_OK | MB_ICONSTOP);
}
