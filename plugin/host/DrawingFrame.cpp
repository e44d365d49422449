#include "DrawingFrame.h"

#include <cmath>

#include "AskAgain.h"
#include "DrawingToolHooks.h"
#include "FileBeside.h"
#include "Refusal.h"
#include "SettingsFiles.h"
#include "TextTools.h"
#include "TypedSizes.h"
#include "UnitsAndPaths.h"
#include "acedads.h"
#include "radove60.h"
#include "ActVars.h"
#include "razod60.h"

namespace {

const SheetSize kSheets[5] = {
    {1184, 841, 1.4, 10}, {841, 592, 1.4, 10}, {592, 420, 1.0, 10},
    {420.5, 296, 1.0, 10}, {296, 210.25, 1.0, 5}};

const double kBindingMargin = 25;

}  // namespace

bool IsLastSheetCode(char code) { return code == 'Z' || (code >= '0' && code <= '4'); }

namespace {

bool ParseTksize(const std::string& bytes, char& out, CString& why) {
  // The one byte the writer writes, and nothing after it.
  if (bytes.size() != 1 || !IsLastSheetCode(bytes[0])) {
    why = "图幅代码错误";
    return false;
  }
  out = bytes[0];
  return true;
}

std::string FormatTksize(const char& code) { return std::string(1, code); }

bool SameTksize(const char& a, const char& b) { return a == b; }

bool ParseTkset(const std::string& bytes, CString& out, CString& why) {
  CStringArray lines, fields;
  SettingsTextLines(bytes, lines);
  if (lines.GetSize() > 0) Str2StrArr(lines[0], fields, ';');
  // Empty, or a size no sheet has.
  if (fields.GetSize() == 0 || !IsSheetSettingText(fields[0])) {
    why = "图幅错误";
    return false;
  }
  out = fields[0];
  return true;
}

std::string FormatTkset(const CString& size) {
  CStringArray lines;
  lines.Add(size + ";");
  return SettingsTextBytes(lines);
}

bool SameTkset(const CString& a, const CString& b) { return a == b; }

}  // namespace

const KdCodec<char> kTksizeCodec = {"tksize.txt", ParseTksize, FormatTksize, SameTksize};
const KdCodec<CString> kTksetCodec = {"tkset.dat", ParseTkset, FormatTkset, SameTkset};

void AddDrawingFrameCodecs(std::vector<KdCodecEntry>& out) {
  // The frame command's sheets, and what (taketk 0 "text") takes.
  out.push_back(KdMakeCodecEntry<char>(kTksizeCodec, [](std::mt19937_64& random) {
    return "01234Z"[std::uniform_int_distribution<int>(0, 5)(random)];
  }));
  out.push_back(KdMakeCodecEntry<CString>(kTksetCodec, [](std::mt19937_64& random) {
    const char* const sizes[] = {"A0", "A1", "A2", "A3", "A4", "a0", "a4", "0", "3", "4", "Z", "z"};
    return CString(sizes[std::uniform_int_distribution<int>(0, 11)(random)]);
  }));
}

int ReadLastSheet(const CString& path) {
  // The default stored; not told when it cannot be (a missing file reads as it).
  if (!path.IsEmpty() && !FileExist(path)) KdWriteNewSettingsFile(kTksizeCodec, '2', path);
  char code = 0;
  if (KdReadSettingsFile(kTksizeCodec, path, code) == KdFileRead::Read) return code == 'Z' ? 'Z' : code - '0';
  if (FileExist(path)) ReportSettingsDefaults(path);  // A2 is offered
  return -1;
}

namespace {

// Whole or not at all; a failure is told (the frame is drawn all the same).
void WriteLastSheet(const CString& path, char code) {
  if (path.IsEmpty() || !KdTakesBack(kTksizeCodec, code)) return;  // no install folder; the reader would refuse it
  if (!KdWriteSettingsFile(kTksizeCodec, code, path)) ReportFileNotSaved(path);
}

// A side longer than least and no larger than a drawn size, asked again with
// both limits named until one is typed; value changes only on RTNORM.
int AskSheetSide(const char* prompt, const char* side, double least, double& value) {
  for (;;) {
    double answer = value;
    acedInitGet(RSG_NONEG, nullptr);
    const int rc = acedGetReal(prompt, &answer);
    if (rc != RTNORM) return rc;
    if (answer > least && TypedSizeFits(TypedSize::kDrawnSize, answer)) {
      value = answer;
      return rc;
    }
    CString line;
    line.Format("图框的%s应大于%g且不大于%.0f,请重新输入!", side, least, kMaxFontStandardHeight);
    AskAgain(line);
  }
}

// Sides whose inner border lies inside the outer one: the length beyond the
// binding margin and the margin, the width beyond two margins (the margin
// follows the length), and each finite when drawn.
bool AskCustomSize(double* length, double* width) {
  if (AskSheetSide("\n回车退出 / 请输入图框的长度:", "长度", kBindingMargin + CustomSheet(0, 0).margin, *length) !=
      RTNORM)
    return false;
  if (AskSheetSide("\n回车退出 / 请输入图框的宽度:", "宽度", 2 * CustomSheet(*length, 0).margin, *width) != RTNORM)
    return false;
  return true;
}

void AddBorder(const AcGePoint3d& a, const AcGePoint3d& b, double width) {
  AcGePoint3dArray pts;
  pts.append(AcGePoint3d(a.x, a.y, 0));
  pts.append(AcGePoint3d(b.x, a.y, 0));
  pts.append(AcGePoint3d(b.x, b.y, 0));
  pts.append(AcGePoint3d(a.x, b.y, 0));
  AcDbObjectId id;
  CreatePline(pts, id, 1, width);
}

}  // namespace

SheetSize StandardSheet(int code) {
  return code >= 0 && code <= 4 ? kSheets[code] : kSheets[2];
}

SheetSize CustomSheet(double length, double width) {
  SheetSize sheet{length, width, 1.0, 5};
  if (length >= 420) sheet.margin = 10;
  if (length >= 841) sheet.lineWidth = 1.4;
  return sheet;
}

int c_insert_tk() {
  if (!PanelUnitScaleRegistered()) return 0;
  ActVars vars;
  vars.Set("CMDECHO", 0);
  auto endEarly = []() {
    ShowMainPanel();
    return 0;
  };

  CString sizeFile = InstallFilePath("tksize.txt");
  int last = ReadLastSheet(sizeFile);
  CString lastKeyword = last == 'Z' ? CString("Z") : last >= 0 ? CString("A") + char('0' + last) : "A2";
  acedInitGet(0, "A0 A1 A2 A3 A4 0 1 2 3 4 Z");
  char answer[134] = "";
  int rc = acedGetKword("\n请选择图幅:自定义Z /A0 /A1 /A2 /A3 /A4 /<" + lastKeyword + ">:", answer);
  double s = GetUnitScale();

  SheetSize sheet{};
  if (rc == RTNORM) {
    CString key = answer;
    key.MakeUpper();
    if (key == "Z") {
      double length = 0, width = 0;
      if (!AskCustomSize(&length, &width)) return endEarly();
      sheet = CustomSheet(length, width);
      WriteLastSheet(sizeFile, 'Z');
    } else {
      int code = key.Right(1)[0] - '0';
      sheet = StandardSheet(code);
      WriteLastSheet(sizeFile, char('0' + code));
    }
  } else if (rc == RTNONE) {
    if (last == 'Z') {
      double length = 0, width = 0;
      if (!AskCustomSize(&length, &width)) return endEarly();
      sheet = CustomSheet(length, width);
      WriteLastSheet(sizeFile, 'Z');
    } else {
      sheet = StandardSheet(last);
    }
  } else {
    return endEarly();
  }

  double L = sheet.length * s, W = sheet.width * s;
  double t = sheet.lineWidth * s, m = sheet.margin * s, b = kBindingMargin * s;
  ads_point picked;
  if (acedGetPoint(nullptr, "\n回车退出 /请点取图框放置点:", picked) != RTNORM) return endEarly();
  AcGePoint3d P(picked[0], picked[1], 0);

  AddBorder(P, AcGePoint3d(P.x + L, P.y + W, 0), 0);
  AddBorder(AcGePoint3d(P.x + b, P.y + m, 0), AcGePoint3d(P.x + L - m, P.y + W - m, 0), t);

  {
    ActVars inserting;
    inserting.Set("INSUNITS", 6);
    ads_point at = {P.x + L - m, P.y + m, 0};
    CString block = GetInstallPath() + "tuqian.dwg";
    acedCommand(RTSTR, ".insert", RTSTR, (const char*)block, RT3DPOINT, at, RTREAL, s, RTREAL, s,
                RTREAL, 0.0, RTNONE);
  }

  ShowMainPanel();
  return RTNORM;
}

bool IsSheetSettingText(const CString& text) {
  if (text.GetLength() == 1) return text[0] == 'Z' || text[0] == 'z' || (text[0] >= '0' && text[0] <= '4');
  return text.GetLength() == 2 && (text[0] == 'A' || text[0] == 'a') && text[1] >= '0' && text[1] <= '4';
}

bool ReadSheetSetting(const CString& path, CString& size) {
  size.Empty();
  if (!FileExist(path)) return false;
  if (KdReadSettingsFile(kTksetCodec, path, size) != KdFileRead::Read) {
    // Empty, or a size no sheet has: told, and no size given.
    size.Empty();
    ReportSettingsDefaults(path);
    return false;
  }
  if (size.GetLength() == 1 && size[0] >= '0' && size[0] <= '4') size = "A" + size;
  return true;
}

int taketk() {
  const resbuf* args = acedGetArgs();
  if (args == nullptr) return RTNORM;
  // A real mode counts by its whole part; one beyond any int is no mode.
  int mode = args->restype == RTSHORT ? args->resval.rint
             : args->restype == RTLONG ? (int)args->resval.rlong
             : args->restype == RTREAL && std::fabs(args->resval.rreal) < 2e9 ? (int)args->resval.rreal
                                                                              : -1;
  CString path = InstallFilePath("tkset.dat");
  if (mode == 0) {
    const resbuf* text = args->rbnext;
    if (text == nullptr || text->restype != RTSTR || text->resval.rstring == nullptr) return RTNORM;
    if (!IsSheetSettingText(text->resval.rstring)) {
      TellRefusal("图幅" + CString(text->resval.rstring) + "不能使用，未保存");
      return RTNORM;
    }
    if (!path.IsEmpty() && !KdWriteSettingsFile(kTksetCodec, CString(text->resval.rstring), path))
      ReportFileNotSaved(path);
  } else if (mode == 1) {
    CString size;
    if (ReadSheetSetting(path, size))
      acedRetStr(size);
    else
      acedRetNil();
  }
  return RTNORM;
}
