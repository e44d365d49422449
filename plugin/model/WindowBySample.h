// Window definition by sample on a building: LAYWINDOWBTNDEF turns every
// object of the sample's kind and layer that the user selects into a window
// group on the nearest point of one picked building outline, with the
// lay-out dialog's parameters (LayWindowDlg.h). Each window faces away from
// the side of the outline that lies inside the building; when neither side
// is inside (an outline that encloses nothing, such as a single line) the
// user points the facing out. Numbers follow the largest window number of
// the drawing; the dialog's number edit is neither read nor changed. Block
// and label ("C<n>", 1.9 x u out along the facing, height 1.8 x u, colour 7)
// go on KD_RZ_WINGRP, not grouped; the whole run is one undo step. A group
// whose record is refused is named on the command line, its block erased,
// and the run stops there (WriteNewWindowGroup).
#pragma once

// LAYWINDOWBTNDEF. Does nothing unless the main panel and the lay-out dialog
// exist.
void DefineWindowsBySample();
