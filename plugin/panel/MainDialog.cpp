#include "MainDialog.h"

Ctamberdlg* g_pMainDlg = nullptr;

// The panel itself is not built yet: nothing is created and nothing is left
// to destroy.
bool CreateMainDialog() { return g_pMainDlg != nullptr; }

int DestroyMainDialog() { return 1; }
