/*
 * Answers unit scale and ratio questions through a borrowed pointer to the panel's live field,
 * looks the install folder up in the registry on each call, and checks or wraps small numbers.
 */
#include "UnitsAndPaths.h"

#include <cctype>

#include "radove60.h"

namespace {
// Not owned: whoever registers it must clear it before the field goes, because GetUnitScale reads
// through it.
const int* g_pPanelUnitScale = nullptr;
}

void SetPanelUnitScaleSource(const int* unitScale) { g_pPanelUnitScale = unitScale; }

bool PanelUnitScaleRegistered() { return g_pPanelUnitScale != nullptr; }

double GetUnitScale() {
  if (g_pPanelUnitScale != nullptr && *g_pPanelUnitScale == 1000) return 1000.0;
  return 1.0;
}

CString UnitLabel(bool chinese) { return chinese ? CString("(米)") : CString("(m)"); }

double ScaleRatio(double a, double b, double c) {
  if (g_pPanelUnitScale == nullptr) return 0.0;
  return a / b * c;
}

CString GetInstallPath() {
  CString path;
  CKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, "Software\\KELDARIX\\TamberLux")) {
    if (!key.GetStringValue(path, "Path")) path.Empty();  // input: written by other programs
    key.Close();
  }
  return path;
}

CString InstallFilePath(const char* name) {
  CString folder = GetInstallPath();
  if (folder.IsEmpty()) return CString();
  ConfirmBackslash(folder);
  return folder + name;
}

int WrapTo1To6(int n) {
  // A multiple of 6 above 6 leaves 0, which the next line lifts to 1: 11 gives 5, 12 gives 1.
  if (n > 6) n = n % 6;
  if (n <= 0) n = 1;
  return n;
}

bool IsNumberText(CString text) {
  text.Trim();
  if (text.IsEmpty()) return false;
  int points = 0, minus = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    char c = text[i];
    if (c == '.') ++points;
    if (c == '-') {
      ++minus;
      if (i != 0) return false;
    }
  }
  if (points > 1 || minus > 1) return false;
  text.Remove('.');
  text.Remove('-');
  // Empty here means that no digit was given, as in "-."; "5." leaves "5" and passes.
  if (text.IsEmpty()) return false;
  for (int i = 0; i < text.GetLength(); ++i)
    if (!isdigit((unsigned char)text[i])) return false;
  return true;
}
