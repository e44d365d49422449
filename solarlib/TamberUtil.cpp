#include "TamberUtil.h"

#include "TamberNames.h"

#include <windows.h>
#include <afxwin.h>

namespace {

// Holds the library's registry key open for the reads and closes it on every
// path.
class CRegKeyReader
{
public:
    CRegKeyReader() : m_hKey(NULL)
    {
        CString path = g_strTamberRegRoot + g_strTamberVersion;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &m_hKey) != ERROR_SUCCESS)
            m_hKey = NULL;
    }
    ~CRegKeyReader()
    {
        if (m_hKey)
            RegCloseKey(m_hKey);
    }
    CRegKeyReader(const CRegKeyReader&) = delete;
    CRegKeyReader& operator=(const CRegKeyReader&) = delete;

    // Any type of value is read as text, up to its first zero byte.
    bool Read(LPCSTR name, CString& out) const
    {
        if (!m_hKey)
            return false;
        DWORD type = 0, size = 0;
        // input: written by other programs
        if (RegQueryValueEx(m_hKey, name, NULL, &type, NULL, &size) != ERROR_SUCCESS)
            return false;
        BYTE* buffer = new BYTE[size + 1];
        // input: written by other programs
        LONG result = RegQueryValueEx(m_hKey, name, NULL, &type, buffer, &size);
        if (result == ERROR_SUCCESS)
        {
            buffer[size] = 0;
            out = reinterpret_cast<const char*>(buffer);
        }
        delete[] buffer;
        return result == ERROR_SUCCESS;
    }

private:
    HKEY m_hKey;
};

}  // namespace

bool tamberGetServer(CString& out)
{
    return CRegKeyReader().Read(g_strTamberServer, out);
}

bool tamberGetClient(CString& out)
{
    return CRegKeyReader().Read(g_strTamberClient, out);
}

int tamberDecStr(CString text, CStringArray& out)
{
    text.Trim();
    if (text.IsEmpty())
        return 0;
    while (!text.IsEmpty())
    {
        int blank = text.Find(' ');
        if (blank < 0)
        {
            out.Add(text);
            break;
        }
        out.Add(text.Left(blank));
        text = text.Mid(blank);
        text.TrimLeft();
    }
    return static_cast<int>(out.GetSize());
}

void tamberInfo(CString text)
{
    ::MessageBox(NULL, text, "Keldar软件 TAMBER 提示", MB_OK | MB_TASKMODAL);
}

void ForTestDll()
{
    AfxMessageBox("-------in TamberBase ----");
}
