// The main panel's life: creation at load (RZ), destruction at unload.
// The document reactor is registered once, by its own constructor at
// application load; creating the panel never registers it again.
#pragma once

class Ctamberdlg;

// The one main panel; null while it does not exist.
extern Ctamberdlg* g_pMainDlg;

// Creates the panel when absent; true when it exists afterwards.
bool CreateMainDialog();
// Saves the panel's parameters, closes its sub-windows, destroys it and
// clears g_pMainDlg.
int DestroyMainDialog();
