/*
 * Gives every TMusicGauge its range, zone limits, zone colours and peak hold through one helper,
 * and sets up the Internal page's plain progress bars.
 */
#include "audio/ui/gauge_presets.h"

#include <QProgressBar>

#include "audio/ui/music_gauge.h"

namespace {
// Colours a, b and c fill the top, middle and bottom zones; ab and bc are the zone boundaries in
// percent.
void Setup(TMusicGauge* g, int min, double ab, double bc, uint32_t a, uint32_t b, uint32_t c) {
  g->SetMinValue(min);
  g->SetMaxValue(0);
  g->SetZoneAB(ab);
  g->SetZoneBC(bc);
  g->SetZoneColors(TMusicGauge::FromBgr(a), TMusicGauge::FromBgr(b), TMusicGauge::FromBgr(c));
  g->SetPeakHold(true);
  // Ten ticks of kPeakTickMs (16 ms) hold a peak for about 160 ms.
  g->SetPeakHoldTime(10);
  g->SetPeakThreshold(50);
  g->SetProgress(min);
  g->ResetPeak();  // moving the range about may have set one
}

constexpr uint32_t kRed = 0x0000FF, kYellow = 0x00FFFF, kLime = 0x00FF00, kGray = 0x808080;
}  // namespace

void SetupMainMeter(TMusicGauge* g) { Setup(g, -400, 92, 74, kYellow, kLime, 0xFF8000); }
void SetupToolMeter(TMusicGauge* g) { Setup(g, -800, 96, 88, kYellow, kLime, 0x00D200); }
void SetupControllerMeter(TMusicGauge* g) { Setup(g, -400, 92, 74, kYellow, kLime, 0x00D200); }
void SetupWizardMeter(TMusicGauge* g) { Setup(g, -400, 92, 74, kRed, kLime, kGray); }

void SetupPageMeter(QProgressBar* bar) {
  bar->setOrientation(Qt::Vertical);
  bar->setRange(-400, 0);
  bar->setValue(-400);
  bar->setTextVisible(false);
}
