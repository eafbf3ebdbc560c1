#pragma once
// The dB marks beside a pair of -400..0 level meters: "+0dB" at the top down
// to "-40dB" at the bottom, each at the height its level reaches on the meter.
// Give it the same height as the meters it labels.

#include <QWidget>

class TGaugeScale : public QWidget {
  Q_OBJECT
 public:
  explicit TGaugeScale(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
};
