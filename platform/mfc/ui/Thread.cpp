// Worker threads (CWinThread over the Win32 threads of windows.h) and the
// synchronisation objects.
#include "WndImpl.h"

#include "afxmt.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Runs each worker as a Win32 thread that first waits at a gate, a flag under a mutex and
// condition variable, so that a suspended start needs no suspended system thread. AfxBeginThread
// builds the object and starts it closed; ResumeThread opens the gate, and Entry then runs the
// procedure or the InitInstance and Run pair. The synchronisation objects split in two: events
// wait on a kernel handle, while critical sections, mutexes and semaphores use standard library
// primitives inside the process.
struct CWinThread::Gate {
  std::mutex mx;
  std::condition_variable cv;
  bool open = false;
};

namespace {
thread_local CWinThread* t_thread = nullptr;
}

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CWinThread::CWinThread() {}
CWinThread::CWinThread(UINT (*pfnThreadProc)(LPVOID), LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam) {}
CWinThread::~CWinThread() {
  if (m_hThread) CloseHandle(m_hThread);
  delete m_pGate;
}

DWORD WINAPI CWinThread::Entry(LPVOID p) {
  CWinThread* t = (CWinThread*)p;
  {
    std::unique_lock<std::mutex> lock(t->m_pGate->mx);
    // The flag is tested under the mutex, so a resume that comes before this wait is not lost.
    t->m_pGate->cv.wait(lock, [t] { return t->m_pGate->open; });
  }
  t_thread = t;
  UINT code = 0;
  if (t->m_pfnThreadProc)
    code = t->m_pfnThreadProc(t->m_pThreadParams);
  else if (t->InitInstance())
    code = (UINT)t->Run();
  else
    code = (UINT)t->ExitInstance();
  // Cleared before Delete, which may free the object, so that AfxGetThread cannot return a dead
  // pointer on this thread.
  t_thread = nullptr;
  if (t->m_bAutoDelete) t->Delete();
  return code;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  if (m_hThread) return FALSE;
  // The gate must exist before the system call, since Entry may read it at once.
  m_pGate = new Gate;
  m_pGate->open = !(dwCreateFlags & CREATE_SUSPENDED);
  DWORD id = 0;
  // The Win32 thread starts at once; the gate holds it while suspended.
  m_hThread = ::CreateThread(lpSecurityAttrs, nStackSize, &CWinThread::Entry, this, 0, &id);
  m_nThreadID = id;
  // Dropping the gate makes ResumeThread return -1 again and leaves the object ready for another
  // CreateThread.
  if (!m_hThread) {
    delete m_pGate;
    m_pGate = NULL;
    return FALSE;
  }
  return TRUE;
}
// Returns the earlier suspend count: 1 if this call opened the gate, 0 if it was already open, -1
// if there is no gate.
DWORD CWinThread::ResumeThread() {
  if (!m_pGate) return (DWORD)-1;
  std::lock_guard<std::mutex> lock(m_pGate->mx);
  DWORD was = m_pGate->open ? 0 : 1;
  m_pGate->open = true;
  m_pGate->cv.notify_all();
  return was;
}
DWORD CWinThread::SuspendThread() { return (DWORD)-1; }
BOOL CWinThread::PostThreadMessage(UINT, WPARAM, LPARAM) { return FALSE; }
void CWinThread::Delete() {
  if (m_bAutoDelete) delete this;
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  CWinThread* t = new CWinThread(pfnThreadProc, pParam);
  // Always started closed, so the priority is set before the procedure runs; once it runs, an
  // auto-deleting object may free itself.
  if (!t->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
    t->m_bAutoDelete = FALSE;
    delete t;
    return NULL;
  }
  t->SetThreadPriority(nPriority);
  if (!(dwCreateFlags & CREATE_SUSPENDED)) t->ResumeThread();
  return t;
}
void AfxEndThread(UINT, BOOL) {}
CWinThread* AfxGetThread() { return t_thread ? t_thread : AfxGetApp(); }

// ---- Synchronisation objects ----
CSyncObject::~CSyncObject() {
  if (m_hObject) CloseHandle(m_hObject);
}
// Only WAIT_OBJECT_0 counts as success; a timeout or a failed wait gives FALSE.
BOOL CSyncObject::Lock(DWORD dwTimeout) { return WaitForSingleObject(m_hObject, dwTimeout) == WAIT_OBJECT_0; }

CEvent::CEvent(BOOL bInitiallyOwn, BOOL bManualReset, LPCSTR lpszName, LPSECURITY_ATTRIBUTES lpsa) {
  // The Win32 call takes manual reset before the initial state, the reverse of this constructor.
  m_hObject = CreateEvent(lpsa, bManualReset, bInitiallyOwn, lpszName);
}
BOOL CEvent::SetEvent() { return ::SetEvent(m_hObject); }
BOOL CEvent::ResetEvent() { return ::ResetEvent(m_hObject); }
BOOL CEvent::PulseEvent() {
  ::SetEvent(m_hObject);
  return ::ResetEvent(m_hObject);
}

// A wait with a limit tries the lock every millisecond until the limit: the
// library's timed lock goes through pthread_mutex_clocklock, which the thread
// checker does not see, so that it would take the unlock for one of a mutex
// that is not held.
static BOOL TimedLock(std::recursive_timed_mutex& m, DWORD dwTimeout) {
  if (dwTimeout == INFINITE) {
    m.lock();
    return TRUE;
  }
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwTimeout);
  for (;;) {
    // Tried before the limit is checked, so a timeout of 0 still makes one attempt.
    if (m.try_lock()) return TRUE;
    if (std::chrono::steady_clock::now() >= limit) return FALSE;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
BOOL CCriticalSection::Lock(DWORD dwTimeout) { return TimedLock(m_mutex, dwTimeout); }
CMutex::CMutex(BOOL bInitiallyOwn, LPCSTR, LPSECURITY_ATTRIBUTES) {
  if (bInitiallyOwn) m_mutex.lock();
}
BOOL CMutex::Lock(DWORD dwTimeout) { return TimedLock(m_mutex, dwTimeout); }

CSemaphore::CSemaphore(LONG lInitialCount, LONG lMaxCount, LPCSTR, LPSECURITY_ATTRIBUTES)
    : m_count(lInitialCount), m_max(lMaxCount) {}
BOOL CSemaphore::Lock(DWORD dwTimeout) {
  std::unique_lock<std::mutex> lock(m_mx);
  auto ready = [this] { return m_count > 0; };
  if (dwTimeout == INFINITE)
    m_cv.wait(lock, ready);
  else if (!m_cv.wait_for(lock, std::chrono::milliseconds(dwTimeout), ready))
    return FALSE;
  --m_count;
  return TRUE;
}
// The release is all or nothing: with count 2 and maximum 3, releasing 2 would give 4, so it
// returns FALSE and the count stays 2. The previous count is written even then.
BOOL CSemaphore::Unlock(LONG lCount, LPLONG lprevCount) {
  std::lock_guard<std::mutex> lock(m_mx);
  if (lprevCount) *lprevCount = m_count;
  if (m_count + lCount > m_max) return FALSE;
  m_count += lCount;
  // One release may free several slots, so all waiters wake and test the count again.
  m_cv.notify_all();
  return TRUE;
}

CSingleLock::CSingleLock(CSyncObject* pObject, BOOL bInitialLock) : m_pObject(pObject) {
  if (bInitialLock) Lock();
}
BOOL CSingleLock::Lock(DWORD dwTimeOut) {
  if (!m_pObject) return FALSE;
  m_bAcquired = m_pObject->Lock(dwTimeOut);
  return m_bAcquired;
}
BOOL CSingleLock::Unlock() {
  // The flag stays set if the object refuses the unlock, and the result is then FALSE; with
  // nothing held, the result is TRUE.
  if (m_bAcquired && m_pObject) m_bAcquired = !m_pObject->Unlock();
  return !m_bAcquired;
}
