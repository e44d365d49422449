// Pictures and video of the simulation window.
#include <afxdlgs.h>
#include <kdfiles.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "AviRecorder.h"
#include "FileBeside.h"
#include "FolderBrowser.h"
#include "ModuleResources.h"
#include "SimulationDlg.h"
#include "WorkFiles.h"

namespace {

// Restores the ready flag however the command ends.
struct NotReady {
  bool& ready;
  explicit NotReady(bool& r) : ready(r) { ready = false; }
  ~NotReady() { ready = true; }
};

// Before a frame is drawn: the errors of earlier frames are not its own.
void ClearGlErrors() {
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

// The view's failure boxes shown when the capture or the video running
// began (-1: none runs).
int g_shownAtAct = -1;

// A capture or the video, while it runs: what fails it is told once.
struct CaptureAct {
  explicit CaptureAct(const CSimGLView* view) { g_shownAtAct = view ? view->m_nFailuresShown : -1; }
  ~CaptureAct() { g_shownAtAct = -1; }
};

// Memory ends the capture: told as memory by the handler's guard, unless the
// view has told it in a box of its own (a frame it could not draw) since the
// capture began, or before it and drawn no whole frame since (its renderer
// lost, and a new one lost too): that ends it as told, with no second box.
[[noreturn]] void ShortOfMemory(const CSimGLView* view) {
  if (view != nullptr && (view->m_bFailureTold || (g_shownAtAct >= 0 && view->m_nFailuresShown != g_shownAtAct)))
    AfxThrowUserException();
  throw std::bad_alloc();
}

// Reads the frame drawn into pixels (BGR rows, 4-byte aligned): a frame the
// renderer lost is short of memory.
void ReadFrame(const CSimGLView* view, int w, int h, unsigned char* pixels) {
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  try {
    glReadPixels(0, 0, w, h, GL_BGR_EXT, GL_UNSIGNED_BYTE, pixels);
  } catch (const std::bad_alloc&) {
    ShortOfMemory(view);
  }
}

// After a frame is read: false when drawing or reading it failed (part of it
// lost); no memory for it throws.
bool FrameWhole(const CSimGLView* view) {
  bool whole = true;
  GLenum e;
  for (int i = 0; i < 16 && (e = glGetError()) != GL_NO_ERROR; ++i) {
    if (e == GL_OUT_OF_MEMORY) ShortOfMemory(view);  // memory is told as memory
    whole = false;
  }
  return whole;
}

// Binds the view for a picture or a frame of the video: a binding refused
// for memory (the renderer lost) is told as memory, the renderer missing
// (named by the GL layer) ends the act as told. Before the first frame of a
// video a context lost earlier is replaced; a frame drawn is read from the
// context it was drawn on.
bool Bound(CSimGLView* view, bool beforeDrawing = false) {
  if (view == nullptr) return false;
  if (view->m_hRC != NULL && (beforeDrawing ? view->MakeCurrentToDraw() : view->MakeCurrent())) return true;
  if (view->m_bRendererMissing) AfxThrowUserException();
  if (view->m_hRC != NULL && GetLastError() == ERROR_NOT_ENOUGH_MEMORY) ShortOfMemory(view);
  return false;
}

// Whether the file at path is another than the one of id (a writer moved
// its own over it).
bool Replaced(const std::string& path, const struct stat& id) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_ino != id.st_ino || st.st_dev != id.st_dev);
}

// Makes the file beside path that a writer then replaces (a new file, never
// one planted there), kept in made so that it goes on every way out but its
// move; its file's identity in made_id. Empty when it cannot be made (the
// system's error in errno; no memory for it throws).
CString MakeBeside(const CString& path, CMadeFiles& made, struct stat* made_id = nullptr) {
  std::string temp;
  const int fd = KdCreateBesideSystem(path, &temp);  // output: read by other programs
  if (fd < 0 && errno == ENOMEM) throw std::bad_alloc();
  if (fd < 0) return CString();
  if (made_id && fstat(fd, made_id) != 0) memset(made_id, 0, sizeof *made_id);
  close(fd);
  try {
    made.Add(temp.c_str());
  } catch (...) {
    KdRemoveBeside(KdPath(temp.c_str()));
    throw;
  }
  return CString(temp.c_str());
}

}  // namespace

CString StepPictureName(const CSolarStep& step) {
  int m = (int)step.m_dMinute;
  CString s;
  s.Format("%d-%02d", m / 60, m % 60);
  return s;
}

bool CSimulationDlg::WriteGLViewBmp(const char* path) {
  ResourceScope resources;
  if (!Bound(m_pView)) return false;
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  int w = vp[2] / 4 * 4, h = vp[3];
  BITMAPFILEHEADER fh;
  BITMAPINFOHEADER ih;
  FillBmpHeaders(w, h, fh, ih);
  std::vector<unsigned char> file(54 + (size_t)w * h * 3);  // no memory: the handler's guard says so
  memcpy(file.data(), &fh, 14);
  memcpy(file.data() + 14, &ih, 40);
  ReadFrame(m_pView, w, h, file.data() + 54);
  if (!FrameWhole(m_pView)) return false;  // a picture that lost part of the frame is not written
  // output: read by other programs
  return WriteFileWhole(path, file.data(), file.size()) != FALSE;  // a failure keeps the previous file
}

void CSimulationDlg::OnCapture() {
  if (m_pView == nullptr) return;
  NotReady busy(m_bReady);
  ResourceScope resources;
  CaptureAct act(m_pView);
  UINT cmd = m_buttons[7].TrackMenu(IDM_CAPTURE_MENU);
  if (cmd == ID_CAPTURE_ONE) {
    CString name;
    if (m_pView->StepInTable()) name = StepPictureName(m_pView->m_steps[m_pView->m_nCurrentStep]);
    CFileDialog dlg(FALSE, "bmp", name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "bmp Files (*.bmp)|*.bmp||", this);
    if (dlg.DoModal() != IDOK) return;
    if (m_pView->MakeCurrent()) ClearGlErrors();  // the frame's own errors only
    m_pView->RenderFrame();
    if (!WriteGLViewBmp(dlg.GetPathName()))
      AfxMessageBox("无法写入图片文件 " + dlg.GetPathName() + " !", MB_OK | MB_ICONSTOP);
  } else if (cmd == ID_CAPTURE_ALL) {
    CFolderBrowser browser;
    if (browser.DoModal() != IDOK) return;
    CString folder = browser.GetPath();
    int remembered = m_timeBar.GetPos();
    // The series is drawn beside its pictures and moved over them only when
    // every picture is whole: a capture that fails keeps the earlier series.
    const int count = (int)m_pView->m_steps.GetSize();
    CStringArray names, lost;
    std::vector<std::string> beside, target;  // the file system's paths, made before any move
    beside.reserve(count);
    target.reserve(count);
    CMadeFiles made;  // pictures beside go on every way out but their move
    for (int i = 0; i < count; ++i) {
      if (m_pView->MakeCurrent()) ClearGlErrors();
      ShowStep(i);
      const CString file = StepPictureName(m_pView->m_steps[i]) + ".bmp";
      const CString path = folder + "\\" + file;
      const CString temp = MakeBeside(path, made);
      names.Add(file);
      target.push_back(KdPath(path));
      beside.push_back(KdPath(temp));
      if (temp.IsEmpty() || !WriteGLViewBmp(temp)) lost.Add(file);
    }
    ShowStep(remembered);
    if (lost.GetSize() != 0) {
      CString text;
      text.Format("抓图未完成, %d 张图片未能生成, 文件夹 %s 中的图片未改动 :", (int)lost.GetSize(), (LPCSTR)folder);
      for (INT_PTR i = 0; i < lost.GetSize(); ++i) text += "\n" + lost[i];
      AfxMessageBox(text, MB_OK | MB_ICONSTOP);
      return;
    }
    // Every picture whole: the moves allocate nothing, so memory cannot stop them half way.
    std::vector<char> moved(count, 0);
    for (int i = 0; i < count; ++i)
      moved[i] = KdMoveBeside(beside[i], target[i]) == 0;  // output: read by other programs
    CStringArray failed;
    for (int i = 0; i < count; ++i)
      if (!moved[i]) failed.Add(names[i]);
    if (failed.GetSize() == 0) {
      AfxMessageBox("抓图完成!", MB_OK | MB_ICONINFORMATION);
    } else {
      CString text;
      text.Format("抓图完成, %d 张图片未能写入文件夹 %s :", (int)failed.GetSize(), (LPCSTR)folder);
      for (INT_PTR i = 0; i < failed.GetSize(); ++i) text += "\n" + failed[i];
      AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    }
  }
}

void CSimulationDlg::OnPackAvi() {
  if (m_pView == nullptr || m_pView->m_steps.GetSize() < 1) return;
  NotReady busy(m_bReady);
  CFileDialog dlg(FALSE, "avi", NULL, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "AVI Files (*.avi)|*.avi||", this);
  if (dlg.DoModal() != IDOK) return;
  CString path = dlg.GetPathName();
  CaptureAct act(m_pView);
  if (!Bound(m_pView, true)) return;
  // The video is made beside the file and replaces it only when whole, so a
  // failure keeps the previous video.
  CMadeFiles made;  // the video beside goes on every way out but its move over the file
  struct stat empty;  // the file made beside, until the video replaces it
  const CString temp = MakeBeside(path, made, &empty);
  if (temp.IsEmpty()) {
    const int why = errno;
    AfxMessageBox("无法写入视频文件 " + path + " :\n" + CreateFailureText(why), MB_OK | MB_ICONSTOP);
    return;
  }
  CAviRecorder rec;
  rec.m_nFramesPerSecond = 20;
  rec.SetFrameFromViewport();
  rec.m_strFileName = temp;
  std::vector<unsigned char> pixels((size_t)rec.m_format.biWidth * rec.m_format.biHeight * 3);
  auto fail = [&](const CString& why) {
    AfxMessageBox("无法写入视频文件 " + path + " :\n" + why, MB_OK | MB_ICONSTOP);
  };
  if (rec.Open() < 0) {
    rec.Close();
    fail(rec.m_strStatus);
    return;
  }
  int remembered = m_timeBar.GetPos();
  ShowStep(0);
  bool ok = true;
  for (int i = 0; i < m_pView->m_steps.GetSize() && ok; ++i) {
    if (m_pView->MakeCurrent()) ClearGlErrors();
    ShowStep(i);
    // A frame not drawn or not read whole loses the video.
    ok = Bound(m_pView);
    if (!ok) break;
    ReadFrame(m_pView, rec.m_format.biWidth, rec.m_format.biHeight, pixels.data());
    if (!FrameWhole(m_pView) || rec.AddFrame(pixels.data()) < 0) ok = false;
  }
  ShowStep(remembered);
  rec.Close();  // the file is finished here; one that could not be finished left the file made as it was
  if (!ok) {
    fail("写入视频帧失败, 视频文件未生成!");
  } else if (!Replaced(KdPath(temp), empty)) {
    fail("文件未能写完, 视频文件未生成!");
  } else if (KdMoveBeside(KdPath(temp), KdPath(path)) != 0) {  // output: read by other programs
    fail("无法替换原有文件, 视频文件未生成!");
  } else {
    MessageBox("生成AVI文件完毕!", "图形打包", MB_OK | MB_ICONINFORMATION);
  }
}
