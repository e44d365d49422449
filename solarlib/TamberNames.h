// Name constants of the solar library, built when it is loaded and destroyed
// when it is unloaded. Internal to the library.
#pragma once

#include <afx.h>

extern const CString g_strTamberRegRoot;       // "SOFTWARE\keldarix\tamber\"
extern const CString g_strTamberVersion;       // "3.00"
extern const CString g_strTamberServer;        // "TamberServer"
extern const CString g_strTamberClient;        // "TamberClient"
extern const CString g_strTermNames[24];       // 小寒 ... 冬至, calendar order
extern const CString g_strNoTermDay;           // "今天不是节气"
