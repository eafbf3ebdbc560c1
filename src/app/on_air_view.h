#pragma once
// What the on-air control reads from and shows on the windows: the main
// window implements it over the General page and its own controls, a run
// without windows over the stored settings. Main thread only.

#include <QString>

#include "platform/program_info.h"

class TOnAirView {
 public:
  virtual ~TOnAirView() = default;
  // The programme as it stands now, taken at once.
  virtual TProgramInfo ReadProgram() = 0;
  // Writes a changed mount point back into the "Mount" item.
  virtual void WriteMount(const QString& mount) = 0;
  // BitStart disabled, BitFinal enabled, tray icon of the on-air state.
  virtual void ShowOnAir() = 0;
  // "Status"/"Speed" labels, progress bars at 0, BitStart enabled, BitFinal
  // disabled, tray icon of the idle state.
  virtual void ShowIdle() = 0;
  // Unlocks (true) or locks (false) the settings that must not change on air.
  virtual void EnableControls(bool enable) = 0;
  virtual void SetStatusText(const QString& text) = 0;
};
