// Window lay-out by distance along a wall: c:DeployWindow (typed as
// "DEPLOYWINDOW" by the lay-out dialog's "精确布置") places a row of window
// groups along one straight wall of a building. The reference point starts at
// the wall's end nearer to the pick and walks to the end of each window
// placed (back again with "U"); each window's distance is typed from it. In
// middle-point mode the distance reaches the window's middle and the dialog
// gives the width; in end-point mode it reaches the window's first end and
// the width is typed too (drawing units; the group's width is it / unit
// scale). A distance or width reaching the wall's far end is refused.
//
// Every window is one undo step, placed like the free lay-out's windows
// (WindowFreeLayout.h) with the block turned along the wall as found at the
// pick. A zero width from the dialog in middle-point mode ends the command
// with the free lay-out's "\n窗宽太小,不能布窗" rather than insert a block of
// X scale 0.
#pragma once

// c:DeployWindow. Does nothing unless the main panel and the lay-out dialog
// exist. RTNORM.
int DeployWindowsByDistance();
