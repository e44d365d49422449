// The host's windows as the framework sees them, and its status-bar progress
// meter (printed on standard output).
#pragma once
#include <windows.h>

class CWinApp;
class CMDIFrameWnd;
class CView;
class CWnd;

// The host's main frame: a headless frame window, parent of modeless windows.
CMDIFrameWnd* acedGetAcadFrame();
CWinApp* acedGetAcadWinApp();
CView* acedGetAcadDwgView();
// The command-line window; its first child shows the current prompt text
// ("命令:" while the host is idle).
CWnd* acedGetAcadDockCmdLine();
CWnd* acedGetAcadTextCmdLine();
HINSTANCE acedGetAcadResourceInstance();

int acedSetStatusBarProgressMeter(const char* label, int minPos, int maxPos);
int acedSetStatusBarProgressMeterPos(int pos);
void acedRestoreStatusBar();
