/*
 * Implements TMeterDisplay over whatever widgets the main window assigned; most meters that are
 * not set are skipped, and the Showing queries report a page's meters only while they are visible.
 */
#include "audio/ui/meter_board.h"

#include <algorithm>

#include "audio/ui/dialog_controller.h"
#include "audio/ui/form_graph.h"
#include "audio/ui/music_gauge.h"

namespace {
// A progress bar ignores values outside its range; silence must empty it.
void SetBar(QProgressBar* bar, int level) {
  // Example: a level of -900 on a -400..0 bar becomes -400, so the bar empties instead of keeping
  // its last value.
  if (bar) bar->setValue(std::clamp(level, bar->minimum(), bar->maximum()));
}
}  // namespace

TScopeView* TMeterBoard::VisibleScope() {
  if (!FormGraph) return nullptr;
  // When set, ScopeVisible decides instead of the widget's own visibility.
  const bool visible = ScopeVisible ? ScopeVisible() : FormGraph->isVisible();
  return visible ? FormGraph : nullptr;
}

void TMeterBoard::SetMainLevels(int left, int right) {
  if (MusicGauge1) MusicGauge1->SetProgress(left);
  if (MusicGauge2) MusicGauge2->SetProgress(right);
}

bool TMeterBoard::ToolShowing() const { return ToolGauge && ToolGauge->isVisible(); }

// ToolGauge is not checked here; callers ask ToolShowing first, which is false while it is unset.
void TMeterBoard::SetToolLevel(int level) { ToolGauge->SetProgress(level); }

bool TMeterBoard::InternalShowing() const { return MeterMyself && MeterMyself->isVisible(); }

int TMeterBoard::ScrollDest() const { return ScrollDestControl ? ScrollDestControl->value() : 0; }

int TMeterBoard::ScrollVMix() const { return ScrollVMixControl ? ScrollVMixControl->value() : 0; }

void TMeterBoard::SetInternalLevels(int live, int destination, int mix) {
  SetBar(MeterMyself, live);
  SetBar(MeterMyself2, live);
  SetBar(MeterDestination, destination);
  SetBar(MeterMix, mix);
}

bool TMeterBoard::ControllerShowing() const { return Controller && Controller->isVisible(); }

void TMeterBoard::MirrorToController() {
  // Controller is not checked here; ControllerShowing guards it.
  if (MusicGauge1) Controller->MusicGauge1->SetProgress(MusicGauge1->Progress());
  if (MusicGauge2) Controller->MusicGauge2->SetProgress(MusicGauge2->Progress());
}
