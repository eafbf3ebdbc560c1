#pragma once
// The graph of the listener monitor: three line series (current red,
// cumulative green, maximum blue) over a fixed time window, on white with a
// silver grid and sub-grid; a time tick every 300 s labelled hour:minute, a
// count axis from 0 whose top follows the largest count shown. Its context
// menu saves the picture as BMP or PNG.

#include <QWidget>

class TListenerMonitor;

class TMonitorGraph : public QWidget {
  Q_OBJECT
 public:
  explicit TMonitorGraph(const TListenerMonitor& monitor, QWidget* parent = nullptr);

  // The count axis' top for the points in the window: a round figure above the largest.
  static qint32 CountAxisMax(qint32 largest);
  // Saves the graph as it is drawn now; the format follows the file's suffix
  // (bmp unless png is named). False when the file could not be written.
  bool SaveTo(const QString& fileName);
  // "名前を付けて保存(&S)...": asks for a file (asking before overwriting) and saves.
  void SaveAsClick();

  QSize sizeHint() const override { return {640, 250}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  const TListenerMonitor& FMonitor;
};
