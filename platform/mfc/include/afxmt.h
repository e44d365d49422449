// Synchronisation objects of the application framework over real threads.
// CEvent uses the Win32 events of windows.h (so a CEvent can be waited on with
// WaitForSingleObject); CCriticalSection and CMutex are recursive mutexes.
#pragma once
#include "afxwin.h"

#include <condition_variable>
#include <mutex>

// Puts events, recursive locks and a counting semaphore behind one Lock and Unlock interface, so
// code can wait on an object through a CSyncObject pointer without knowing its kind. CSingleLock
// works through that pointer: it borrows the object, records in m_bAcquired whether it holds it,
// and calls Unlock when it leaves scope. The two mutex classes carry a C++ mutex of their own
// beside the base's handle, and their Unlock must come from the thread that locked, once for each
// Lock.
class CSyncObject : public CObject {
 public:
  explicit CSyncObject(LPCSTR pstrName = NULL) { (void)pstrName; }
  virtual ~CSyncObject();
  virtual BOOL Lock(DWORD dwTimeout = INFINITE);
  virtual BOOL Unlock() = 0;
  virtual BOOL Unlock(LONG, LPLONG = NULL) { return TRUE; }
  operator HANDLE() const { return m_hObject; }
  HANDLE m_hObject = NULL;
};

class CEvent : public CSyncObject {
 public:
  CEvent(BOOL bInitiallyOwn = FALSE, BOOL bManualReset = FALSE, LPCSTR lpszName = NULL,
         LPSECURITY_ATTRIBUTES lpsaAttribute = NULL);
  BOOL SetEvent();
  BOOL ResetEvent();
  BOOL PulseEvent();
  BOOL Unlock() override { return TRUE; }
};

class CCriticalSection : public CSyncObject {
 public:
  CCriticalSection() {}
  BOOL Lock(DWORD dwTimeout = INFINITE) override;
  BOOL Unlock() override {
    m_mutex.unlock();
    return TRUE;
  }
  std::recursive_timed_mutex m_mutex;
};

class CMutex : public CSyncObject {
 public:
  explicit CMutex(BOOL bInitiallyOwn = FALSE, LPCSTR lpszName = NULL, LPSECURITY_ATTRIBUTES lpsaAttribute = NULL);
  BOOL Lock(DWORD dwTimeout = INFINITE) override;
  BOOL Unlock() override {
    m_mutex.unlock();
    return TRUE;
  }
  std::recursive_timed_mutex m_mutex;
};

class CSemaphore : public CSyncObject {
 public:
  explicit CSemaphore(LONG lInitialCount = 1, LONG lMaxCount = 1, LPCSTR pstrName = NULL,
                      LPSECURITY_ATTRIBUTES lpsaAttributes = NULL);
  BOOL Lock(DWORD dwTimeout = INFINITE) override;
  BOOL Unlock() override { return Unlock(1, NULL); }
  BOOL Unlock(LONG lCount, LPLONG lprevCount = NULL) override;
 private:
  std::mutex m_mx;
  std::condition_variable_any m_cv;
  LONG m_count, m_max;
};

class CSingleLock {
 public:
  explicit CSingleLock(CSyncObject* pObject, BOOL bInitialLock = FALSE);
  // The borrowed object must outlive this one, because the destructor still goes through Unlock.
  ~CSingleLock() { Unlock(); }
  BOOL Lock(DWORD dwTimeOut = INFINITE);
  BOOL Unlock();
  BOOL IsLocked() { return m_bAcquired; }
 protected:
  CSyncObject* m_pObject;
  BOOL m_bAcquired = FALSE;
};
