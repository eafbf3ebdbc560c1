#pragma once
// The settings each level meter of the program is created with.

class TMusicGauge;

// Main window, left and right channel.
void SetupMainMeter(TMusicGauge* gauge);
// Tool page level meter.
void SetupToolMeter(TMusicGauge* gauge);
// Hand controller, left and right channel.
void SetupControllerMeter(TMusicGauge* gauge);
// Setup wizard level view.
void SetupWizardMeter(TMusicGauge* gauge);

class QProgressBar;
// The Internal page's plain level bars: vertical, -400..0, starting empty.
void SetupPageMeter(QProgressBar* bar);
