#pragma once
// The meters of the program's windows as the meter tick sees them. The main
// window fills in what exists; a page's meters count as showing while they are
// visible on screen.

#include <QProgressBar>
#include <QSlider>
#include <functional>

#include "audio/meter_display.h"

class TMusicGauge;
class TFormGraph;
class TDialogController;

class TMeterBoard : public TMeterDisplay {
 public:
  // Main window.
  TMusicGauge* MusicGauge1 = nullptr;
  TMusicGauge* MusicGauge2 = nullptr;
  // Scope page, and whether the user can see it (embedded in the active page or
  // floating); without the test, whether the page is visible.
  TFormGraph* FormGraph = nullptr;
  std::function<bool()> ScopeVisible;
  // Tool page.
  TMusicGauge* ToolGauge = nullptr;
  // Internal page: live signal twice, call audio, virtual mix, and the gains.
  QProgressBar* MeterMyself = nullptr;
  QProgressBar* MeterMyself2 = nullptr;
  QProgressBar* MeterDestination = nullptr;
  QProgressBar* MeterMix = nullptr;
  QAbstractSlider* ScrollDestControl = nullptr;
  QAbstractSlider* ScrollVMixControl = nullptr;
  // Hand controller.
  TDialogController* Controller = nullptr;

  TScopeView* VisibleScope() override;
  void SetMainLevels(int left, int right) override;
  bool ToolShowing() const override;
  void SetToolLevel(int level) override;
  bool InternalShowing() const override;
  int ScrollDest() const override;
  int ScrollVMix() const override;
  void SetInternalLevels(int live, int destination, int mix) override;
  bool ControllerShowing() const override;
  void MirrorToController() override;
};
