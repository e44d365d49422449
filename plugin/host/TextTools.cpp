/*
 * Keeps the font settings line of kdfont.dat and runs the commands that set the text style, make a
 * text and draw a linear dimension. The codec parses, formats and compares the line; ReadFontFile
 * puts the fallbacks around it, and the text command takes its style and heights from there. The
 * commands that return a number answer RTNORM on each path, so a failure shows only in a message
 * or a missing result.
 */
#include "TextTools.h"

#include <afxwin.h>

#include <cmath>
#include <cstdlib>

#include "ActVars.h"
#include "ShowAtEnd.h"
#include "DrawingToolHooks.h"
#include "SettingsFiles.h"
#include "TextSpec.h"
#include "UnitsAndPaths.h"
#include "acdb.h"
#include "acedads.h"
#include "radove60.h"
#include "razod60.h"
#include "CommandLine.h"
#include "Failure.h"

namespace {

// "-STYLE" with the name, face and height; true when the host answers RTNORM.
bool RunStyleCommand(const CString& style, const CString& face, double height) {
  return acedCommand(RTSTR, "-STYLE", RTSTR, (const char*)style, RTSTR, (const char*)face, RTREAL,
                     height, RTREAL, 1.0, RTSHORT, 0, RTSTR, "N", RTSTR, "N", RTNONE) == RTNORM;
}

// The command line is cancelled before the message, as a refused -STYLE can leave the host waiting
// at one of its prompts.
bool CreatePanelStyle(const CString& style, const CString& face, double height) {
  if (RunStyleCommand(style, face, height)) return true;
  CancelCommandLine();
  CancelCommandLine();
  AfxMessageBox("创建字型失败", MB_OK | MB_ICONSTOP);
  return false;
}

// Direction offered as the Enter default of c:kdDim: true horizontal.
bool g_dimHorizontalDefault = true;

}  // namespace

// Walks the bytes in pairs: one from 0x81 to 0xFE must be followed by a second from 0x40 to 0xFE
// other than 0x7F. D6 D0 passes; a text ending in D6 alone fails, as when a name was cut in
// mid-character.
bool IsWholeGbkText(const CString& text) {
  const unsigned char* p = (const unsigned char*)(LPCSTR)text;
  const int n = text.GetLength();
  for (int i = 0; i < n; ++i) {
    if (p[i] < 0x81 || p[i] > 0xFE) continue;
    if (i + 1 >= n || p[i + 1] < 0x40 || p[i + 1] > 0xFE || p[i + 1] == 0x7F) return false;
    // Steps over the second byte, which may itself look like a first one.
    ++i;
  }
  return true;
}

namespace {

// Fills a local value and copies it out only at the end, so a refused line leaves the caller's
// font alone. The reason is set first and serves each refusal.
bool ParseKdFont(const std::string& bytes, FontFile& out, CString& why) {
  why = "格式错误";
  // Only the first line counts; without a line end the whole text is taken.
  std::string first = bytes.substr(0, bytes.find('\n'));
  if (!first.empty() && first.back() == '\r') first.pop_back();
  CStringArray fields;
  Str2StrArr(CString(first.c_str()), fields, ';');  // a NUL ends the line, as a text line reads
  if (fields.GetSize() < 4) return false;
  FontFile v;
  v.face = fields[0];
  v.style = fields[3];
  // The range alone would let through 0 and heights such as 0.04, which are written as 0.0; the
  // second check refuses them.
  if (!ParseRealField(fields[1], 0, kMaxFontStandardHeight, v.standardHeight) ||
      !ParseRealField(fields[2], 0, kMaxFontTitleHeight, v.titleHeight) ||
      !FontHeightUsable(v.standardHeight, kMaxFontStandardHeight) || !FontHeightUsable(v.titleHeight, kMaxFontTitleHeight))
    return false;
  if (v.style.GetLength() > kMaxFontStyleLength || !IsWholeGbkText(v.face) || !IsWholeGbkText(v.style)) return false;
  out = v;
  return true;
}

std::string FormatKdFont(const FontFile& font) { return std::string((LPCSTR)FontFileLine(font)) + "\r\n"; }

// Heights are compared as the file would show them, at one decimal: 3.01 and 3.04 both stand as
// 3.0.
bool SameKdFont(const FontFile& a, const FontFile& b) {
  return a.face == b.face && a.style == b.style && KdSameAsWritten(a.standardHeight, b.standardHeight, "%.1f") &&
         KdSameAsWritten(a.titleHeight, b.titleHeight, "%.1f");
}

}  // namespace

const KdCodec<FontFile> kKdFontCodec = {"kdfont.dat", ParseKdFont, FormatKdFont, SameKdFont};

// The font is input as well as output: Missing leaves it untouched, Read fills it, and Damaged
// replaces it with the defaults of FontFile.
FontFileRead ReadFontFile(FontFile& font, bool tell) {
  const CString path = InstallFilePath("kdfont.dat");
  FontFile read;
  switch (KdReadSettingsFile(kKdFontCodec, path, read)) {
    case KdFileRead::Missing:
      if (!FileExist(path)) return FontFileRead::Missing;
      break;  // there but unreadable
    case KdFileRead::Read:
      // An empty name in the file keeps the one the caller passed in.
      if (read.face.IsEmpty()) read.face = font.face;
      if (read.style.IsEmpty()) read.style = font.style;
      font = read;
      return FontFileRead::Read;
    case KdFileRead::Damaged:
      break;
  }
  font = FontFile();
  if (tell) ReportSettingsDefaults(path);
  return FontFileRead::Damaged;
}

bool FontHeightUsable(double height, double max) {
  return std::isfinite(height) && height <= max && FontHeightAsWritten(height) > 0;
}

// True when writing loses nothing: 3.5 is kept, 3.04 is not, as it would come back as 3.0.
bool FontHeightKept(double height, double max) {
  return FontHeightUsable(height, max) && FontHeightAsWritten(height) == height;
}

bool FontStyleNameUsable(const CString& style) {
  // The host trims the name it is given: a blank at either end names another style.
  const int n = style.GetLength();
  if (n == 0 || n > kMaxFontStyleLength || style[0] == ' ' || style[n - 1] == ' ') return false;
  return IsWholeGbkText(style) && acdbSNValid(style, 1) == RTNORM;
}

// A semicolon in a name would shift the fields after it: the face "A;B" would put B where the
// first height belongs. An empty face is allowed, an empty style is not.
bool FontFileWithinLimits(const FontFile& font) {
  return font.face.Find(';') < 0 && FontHeightUsable(font.standardHeight, kMaxFontStandardHeight) &&
         FontHeightUsable(font.titleHeight, kMaxFontTitleHeight) && !font.style.IsEmpty() &&
         font.style.GetLength() <= kMaxFontStyleLength && font.style.Find(';') < 0 && IsWholeGbkText(font.face) &&
         IsWholeGbkText(font.style);
}

double FontHeightAsWritten(double height) { return RealAsWritten(height, "%.1f"); }

// Face A, heights 3 and 5 and style B give "A;3.0;5.0;B;", the order in which ParseKdFont reads
// them.
CString FontFileLine(const FontFile& font) {
  CString line;
  line.Format("%s;%.1f;%.1f;%s;", (LPCSTR)font.face, font.standardHeight, font.titleHeight, (LPCSTR)font.style);
  return line;
}

void CHANGETEXTHIGH() {
  // The work is done by the routine the hook hands out; with none, the command does nothing.
  if (DrawingToolRoutine change = GetTextHeightChanger()) change();
}

void STARTFONT() {
  if (DrawingToolRoutine open = GetTextSettingsOpener()) open();
}

int getstandtxthight() {
  CString style, face;
  double height = 0;
  // No value is handed back when the panel's style cannot be read.
  if (ReadPanelTextStyle(&style, &face, &height)) acedRetReal(height);
  return RTNORM;
}

int settextstyle() {
  ActVars vars;
  vars.Quiet();
  CString style, face;
  double height = 0;
  if (!ReadPanelTextStyle(&style, &face, &height)) return RTNORM;
  // Called with arguments, it runs -STYLE even for an existing style, which sets its face and
  // height anew; without them an existing style is only made current.
  if (acedGetArgs() != nullptr) {
    CreatePanelStyle(style, face, height);
  } else if (TextStyleExists(style)) {
    SetSysVar("TEXTSTYLE", (const char*)style);
  } else {
    CreatePanelStyle(style, face, height);
  }
  if (!TextStyleExists(style)) AfxMessageBox("创建字型失败", MB_OK | MB_ICONSTOP);
  return RTNORM;
}

// Arguments go by position: point, justification, text, mode, rotation. One of the wrong type
// still uses up its place and leaves the default, and the list may end early.
int kdTamberMaketext() {
  AcGePoint3d pt(0, 0, 0);
  CString justify, text;
  // Only 0 chooses the title height, so a missing mode gives the standard one.
  int mode = -1;
  double rotation = 0;
  const resbuf* rb = acedGetArgs();
  if (rb != nullptr) {
    if (rb->restype == RTPOINT || rb->restype == RT3DPOINT) {
      pt.x = rb->resval.rpoint[0];
      pt.y = rb->resval.rpoint[1];
    }
    rb = rb->rbnext;
  }
  if (rb != nullptr) {
    if (rb->restype == RTSTR && rb->resval.rstring != nullptr) justify = rb->resval.rstring;
    rb = rb->rbnext;
  }
  if (rb != nullptr) {
    if (rb->restype == RTSTR && rb->resval.rstring != nullptr) text = rb->resval.rstring;
    rb = rb->rbnext;
  }
  if (rb != nullptr) {
    if (rb->restype == RTSHORT) mode = rb->resval.rint;
    else if (rb->restype == RTLONG) mode = rb->resval.rlong == 0 ? 0 : 1;
    else if (rb->restype == RTREAL) mode = std::fabs(rb->resval.rreal) < 1 ? 0 : 1;  // its whole part 0 or not
    rb = rb->rbnext;
  }
  if (rb != nullptr) {
    if (rb->restype == RTREAL || rb->restype == RTANG) rotation = rb->resval.rreal;
    else if (rb->restype == RTSHORT) rotation = rb->resval.rint;
    else if (rb->restype == RTLONG) rotation = rb->resval.rlong;
  }

  // Quiet: the panel told a damaged file when it opened, and this runs once
  // a text.
  FontFile font;
  // The result is not needed: a missing or damaged file leaves the defaults of FontFile in place.
  ReadFontFile(font, false);
  ActVars vars;
  vars.Set("CMDECHO", 0);
  if (TextStyleExists(font.style)) {
    SetSysVar("TEXTSTYLE", (const char*)font.style);
  } else if (!RunStyleCommand(font.style, font.face, font.standardHeight)) {
    TellFailure("\n创建字体失败!");  // the text is made in the current style
  }
  double height = mode == 0 ? font.titleHeight : font.standardHeight;
  AcDbObjectId id;
  MakeText(pt, text, height, rotation, id, justify);
  return RTNORM;
}

// Asks for two points and a direction. The direction chosen by keyword becomes the Enter default
// of the next call: after V, Enter means vertical until H is given.
int c_kdDim() {
  ActVars vars;
  vars.Quiet();

  ads_point p1, p2;
  // Enter, cancel or any other answer than a point ends the command with nothing drawn.
  if (acedGetPoint(nullptr, "\n回车退出 / 指定第一点:", p1) != RTNORM) return RTNORM;
  if (acedGetPoint(nullptr, "\n回车退出 / 指定第二点:", p2) != RTNORM) return RTNORM;

  char answer[134] = "";
  bool horizontal;
  if (g_dimHorizontalDefault) {
    // The keyword holds for the next input call only, so it is set right before it.
    acedInitGet(0, "V");
    int rc = acedGetKword("\n垂直(V) / 水平:", answer);
    // The answer's text need not be read: one keyword is on offer, so RTNORM can only mean that
    // one.
    if (rc == RTNORM) {
      horizontal = false;
      g_dimHorizontalDefault = false;
    } else if (rc == RTNONE) {
      horizontal = true;
    } else {
      // A cancel draws nothing and leaves the default as it was.
      return RTNORM;
    }
  } else {
    acedInitGet(0, "H");
    int rc = acedGetKword("\n水平(H) / 垂直:", answer);
    if (rc == RTNORM) {
      horizontal = true;
      g_dimHorizontalDefault = true;
    } else if (rc == RTNONE) {
      horizontal = false;
    } else {
      return RTNORM;
    }
  }
  // The leading dot calls the host's own command even where the name has been redefined.
  acedCommand(RTSTR, ".DIMLINEAR", RT3DPOINT, p1, RT3DPOINT, p2, RTSTR, horizontal ? "H" : "V",
              RTNONE);
  return RTNORM;
}
