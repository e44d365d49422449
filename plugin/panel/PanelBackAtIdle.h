// The panel an act hides while it types an entry for the host comes back at
// the end of that entry, however it ends (whole, refused, failed, cancelled).
#pragma once

// Notes whether the panel is shown as the act starts. At the act's end, a
// panel it hid (or minimised) is handed over to the host's idle call: shown
// again once everything typed has ended, unless a window opened since is open
// still (that window shows the panel when it closes). Several acts before
// that idle call hand over once.
class PanelBackAtIdle {
 public:
  PanelBackAtIdle();
  ~PanelBackAtIdle();
  PanelBackAtIdle(const PanelBackAtIdle&) = delete;
  PanelBackAtIdle& operator=(const PanelBackAtIdle&) = delete;

 private:
  bool m_shown;
  long m_windows;
};

// A hand-over waiting for the idle call is dropped (the plug-in unloads).
void DropPanelBackAtIdle();
