// The host's C API for applications: the command line, LISP functions,
// user input, selection sets, system variables and the graphics screen.
// All texts are GBK; everything a user would see goes to standard output.
#pragma once
#include "adsdef.h"
#include "adscodes.h"
#include "acutads.h"
#include <cstdint>

// acedInitGet control bits
#define RSG_NONULL 0x0001    // no empty answer
#define RSG_NOZERO 0x0002    // no zero
#define RSG_NONEG 0x0004     // no negative value
#define RSG_NOLIM 0x0008     // no limits check
#define RSG_GETZ 0x0010      // Z of a point asked
#define RSG_DASH 0x0020      // dashed rubber band
#define RSG_2D 0x0040        // distances in the plan
#define RSG_OTHER 0x0080     // any text answers RTKWORD
#define RSG_DDISTFIRST 0x0100
#define RSG_TRACKUCS 0x0200
#define RSG_NOORTHOZ 0x0400
#define RSG_NOOSNAP 0x0800
#define RSG_NODDIST 0x1000

// acedGrRead event types
#define GR_KEY 2          // key pressed (resval.rint)
#define GR_DRAG 5         // cursor moved (resval.rpoint)
#define GR_PICK 3         // point picked (resval.rpoint)
#define GR_MENU 4
#define GR_CANCEL 2

// acedRedraw modes
#define RD_REDRAW 1
#define RD_UNDRAW 2
#define RD_HIGHLIGHT 3
#define RD_UNHIGHLIGHT 4

// The special argument of acedCommand that waits for the user.
#define PAUSE "\\"

// ---- Command line ----
int acutPrintf(const char* format, ...);
int acedPrompt(const char* text);
// Runs a host command with its arguments; a list ends with 0 or RTNONE.
int acedCommand(int rtype, ...);
int acedCmd(const resbuf* rbp);

// ---- LISP functions ----
int acedDefun(const char* name, int funcNumber);
int acedUndef(const char* name, int funcNumber);
int acedGetFunCode();
resbuf* acedGetArgs();
int acedRegFunc(int (*function)(), int funcNumber);
int acedRetInt(int value);
int acedRetReal(ads_real value);
int acedRetPoint(const ads_point value);
int acedRetStr(const char* value);
int acedRetVal(const resbuf* value);
int acedRetName(const ads_name value, int type);
int acedRetList(const resbuf* list);
int acedRetVoid();
int acedRetNil();
int acedRetT();
int acedPutSym(const char* symbol, resbuf* value);
int acedGetSym(const char* symbol, resbuf** value);
int acedInvoke(const resbuf* args, resbuf** result);

// ---- User input ----
int acedInitGet(int flags, const char* keywords);
int acedGetPoint(const ads_point base, const char* prompt, ads_point result);
int acedGetCorner(const ads_point base, const char* prompt, ads_point result);
int acedGetDist(const ads_point base, const char* prompt, ads_real* result);
int acedGetAngle(const ads_point base, const char* prompt, ads_real* result);
int acedGetOrient(const ads_point base, const char* prompt, ads_real* result);
int acedGetReal(const char* prompt, ads_real* result);
int acedGetInt(const char* prompt, int* result);
// result has room for 133 bytes: the answer is cut at 132 bytes (the host's limit).
int acedGetString(int crOnly, const char* prompt, char* result);
int acedGetKword(const char* prompt, char* result);
// The keyword (or, with RSG_OTHER, the text) of the last RTKWORD, at most 132 bytes.
int acedGetInput(char* result);
int acedEntSel(const char* prompt, ads_name entity, ads_point point);
int acedNEntSel(const char* prompt, ads_name entity, ads_point point, ads_point xform[4],
                resbuf** refStack);
int acedNEntSelP(const char* prompt, ads_name entity, ads_point point, int pickFlag,
                 ads_matrix xform, resbuf** refStack);
int acedUsrBrk();

// ---- Selection sets ----
int acedSSGet(const char* mode, const void* pt1, const void* pt2, const resbuf* filter,
              ads_name ss);
int acedSSFree(const ads_name ss);
int acedSSLength(const ads_name ss, long* length);
int acedSSName(const ads_name ss, long index, ads_name entity);
int acedSSAdd(const ads_name entity, const ads_name ss, ads_name result);
int acedSSDel(const ads_name entity, const ads_name ss);
int acedSSMemb(const ads_name entity, const ads_name ss);
int acedSSSetFirst(const ads_name pickfirst, const ads_name gripped);
int acedSSGetFirst(resbuf** gripSet, resbuf** pickSet);
int acedXformSS(const ads_name ss, ads_matrix matrix);
int acedDragGen(const ads_name ss, const char* prompt, int cursor,
                int (*sampler)(ads_point point, ads_matrix matrix), ads_point result);

// ---- Graphics screen ----
int acedGrRead(int track, int* type, resbuf* result);
int acedGrDraw(const ads_point from, const ads_point to, int color, int highlight);
int acedGrVecs(const resbuf* vectors, ads_matrix matrix);
int acedGrText(int box, const char* text, int highlight);
int acedRedraw(const ads_name entity, int mode);
int acedTextBox(const resbuf* args, ads_point lowerLeft, ads_point upperRight);
int acedSetColorDialog(int& color, bool allowMetaColor, int currentLayerColor);

// ---- System variables ----
int acedGetVar(const char* name, resbuf* result);
int acedSetVar(const char* name, const resbuf* value);

// ---- Applications ----
int acedArxLoad(const char* app);
int acedArxUnload(const char* app);
resbuf* acedArxLoaded();
