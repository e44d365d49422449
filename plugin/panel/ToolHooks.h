// The panel's answers to the drawing tools of plugin/host (showing the panel
// again, its text style), registered once at application load.
#pragma once

void RegisterPanelToolHooks();
