#pragma once
// The scope page: waveform, spectrum and Lissajous views of the master signal,
// each with its switch. The meter tick draws on it through TScopeView.

#include <QCheckBox>
#include <QWidget>

#include "audio/meter_display.h"
#include "audio/ui/paint_box_grid.h"
#include "audio/wave_fft.h"

class TFormGraph : public QWidget, public TScopeView {
  Q_OBJECT
 public:
  explicit TFormGraph(QWidget* parent = nullptr);

  TPaintBoxGrid* PaintBoxGrid1;  // waveform
  TPaintBoxGrid* PaintBoxGrid2;  // spectrum
  TPaintBoxGrid* PaintBoxGrid3;  // Lissajous
  QCheckBox* CheckWave;
  QCheckBox* CheckSpectram;
  QCheckBox* CheckLisa;
  TWaveFFT WaveFFT1;  // left channel
  TWaveFFT WaveFFT2;  // right channel

  // TScopeView
  bool WaveOn() const override { return CheckWave->isChecked(); }
  bool SpectrumOn() const override { return CheckSpectram->isChecked(); }
  bool LissajousOn() const override { return CheckLisa->isChecked(); }
  const TPlotMapping& WaveGrid() const override { return PaintBoxGrid1->Mapping(); }
  const TPlotMapping& SpectrumGrid() const override { return PaintBoxGrid2->Mapping(); }
  const TPlotMapping& LissajousGrid() const override { return PaintBoxGrid3->Mapping(); }
  TWaveFFT& LeftFFT() override { return WaveFFT1; }
  TWaveFFT& RightFFT() override { return WaveFFT2; }
  void DrawWave(std::span<const QPoint> left, std::span<const QPoint> right) override;
  void DrawSpectrum(std::span<const QPoint> left, std::span<const QPoint> right) override;
  void DrawLissajous(std::span<const QPoint> points) override;

 private:
  static void Clear(TPaintBoxGrid* grid);
  static void DrawLines(TPaintBoxGrid* grid, std::span<const QPoint> left, std::span<const QPoint> right);
};
