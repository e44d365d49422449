// The two commands that draw roof faces vertex by vertex: with absolute
// heights (c:drawroof) and with a base height and heights relative to it
// (c:drawroofrelative). Faces are made with MakeRoofFace; every temporary
// edge is one undo step, so "U" takes back exactly the last edge. "U" at the
// start point, where no edge of the face is left, takes nothing back (the
// undo step before it belongs to the previous face).
#pragma once

// relative: ask a base height first, heights relative to it. RTNORM, or
// RTERROR when the base-height prompt is cancelled.
int DrawRoofFaces(bool relative);
