// Pictures and video of the simulation window.
#include <afxdlgs.h>

#include <cstdio>
#include <vector>

#include "AviRecorder.h"
#include "FolderBrowser.h"
#include "ModuleResources.h"
#include "SimulationDlg.h"

namespace {

// Restores the ready flag however the command ends.
struct NotReady {
  bool& ready;
  explicit NotReady(bool& r) : ready(r) { ready = false; }
  ~NotReady() { ready = true; }
};

}  // namespace

CString StepPictureName(const CSolarStep& step) {
  int m = (int)step.m_dMinute;
  CString s;
  s.Format("%d-%02d", m / 60, m % 60);
  return s;
}

bool CSimulationDlg::WriteGLViewBmp(const char* path) {
  ResourceScope resources;
  if (m_pView == nullptr || !m_pView->MakeCurrent()) return false;
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  int w = vp[2] / 4 * 4, h = vp[3];
  std::vector<unsigned char> pixels;
  try {
    pixels.resize((size_t)w * h * 3);
  } catch (...) {
    return false;
  }
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, w, h, GL_BGR_EXT, GL_UNSIGNED_BYTE, pixels.data());
  FILE* f = fopen(KdPath(path).c_str(), "wb");
  if (!f) return false;
  BITMAPFILEHEADER fh;
  BITMAPINFOHEADER ih;
  FillBmpHeaders(w, h, fh, ih);
  bool ok = fwrite(&fh, 14, 1, f) == 1 && fwrite(&ih, 40, 1, f) == 1 &&
            (pixels.empty() || fwrite(pixels.data(), pixels.size(), 1, f) == 1);
  if (fclose(f) != 0) ok = false;
  if (!ok) std::remove(KdPath(path).c_str());
  return ok;
}

void CSimulationDlg::OnCapture() {
  if (m_pView == nullptr) return;
  NotReady busy(m_bReady);
  ResourceScope resources;
  UINT cmd = m_buttons[7].TrackMenu(IDM_CAPTURE_MENU);
  if (cmd == ID_CAPTURE_ONE) {
    CString name;
    if (m_pView->StepInTable()) name = StepPictureName(m_pView->m_steps[m_pView->m_nCurrentStep]);
    CFileDialog dlg(FALSE, "bmp", name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "bmp Files (*.bmp)|*.bmp||", this);
    if (dlg.DoModal() != IDOK) return;
    m_pView->RenderFrame();
    if (!WriteGLViewBmp(dlg.GetPathName())) AfxMessageBox("无法写入图片文件 " + dlg.GetPathName() + " !");
  } else if (cmd == ID_CAPTURE_ALL) {
    CFolderBrowser browser;
    if (browser.DoModal() != IDOK) return;
    CString folder = browser.GetPath();
    int remembered = m_timeBar.GetPos();
    CStringArray failed;
    for (int i = 0; i < m_pView->m_steps.GetSize(); ++i) {
      ShowStep(i);
      CString file = StepPictureName(m_pView->m_steps[i]) + ".bmp";
      if (!WriteGLViewBmp(folder + "\\" + file)) failed.Add(file);
    }
    ShowStep(remembered);
    if (failed.GetSize() == 0) {
      AfxMessageBox("抓图完成!");
    } else {
      CString text;
      text.Format("抓图完成, %d 张图片未能写入:", (int)failed.GetSize());
      for (INT_PTR i = 0; i < failed.GetSize(); ++i) text += "\n" + failed[i];
      AfxMessageBox(text);
    }
  }
}

void CSimulationDlg::OnPackAvi() {
  if (m_pView == nullptr || m_pView->m_steps.GetSize() < 1) return;
  NotReady busy(m_bReady);
  CFileDialog dlg(FALSE, "avi", NULL, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "AVI Files (*.avi)|*.avi||", this);
  if (dlg.DoModal() != IDOK) return;
  CString path = dlg.GetPathName();
  ::DeleteFile(path);
  if (!m_pView->MakeCurrent()) return;
  CAviRecorder rec;
  rec.m_nFramesPerSecond = 20;
  rec.SetFrameFromViewport();
  rec.m_strFileName = path;
  std::vector<unsigned char> pixels((size_t)rec.m_format.biWidth * rec.m_format.biHeight * 3);
  if (rec.Open() < 0) {
    AfxMessageBox(rec.m_strStatus);
    rec.Close();
    return;
  }
  int remembered = m_timeBar.GetPos();
  ShowStep(0);
  bool ok = true;
  for (int i = 0; i < m_pView->m_steps.GetSize() && ok; ++i) {
    ShowStep(i);
    m_pView->MakeCurrent();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, rec.m_format.biWidth, rec.m_format.biHeight, GL_BGR_EXT, GL_UNSIGNED_BYTE, pixels.data());
    if (rec.AddFrame(pixels.data()) < 0) {
      ok = false;
      rec.m_strStatus = "写入视频帧失败, 视频文件未生成!";
    }
  }
  ShowStep(remembered);
  rec.Close();
  if (ok) {
    MessageBox("生成AVI文件完毕!", "图形打包");
  } else {
    ::DeleteFile(path);  // no partial video stays
    AfxMessageBox(rec.m_strStatus);
  }
}
