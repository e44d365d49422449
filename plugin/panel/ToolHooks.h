// The panel's answers to the drawing tools and the tooltip monitor of
// plugin/host (showing the panel again, its text style, its time basis),
// registered once at application load.
#pragma once

void RegisterPanelToolHooks();
