#pragma once
// "データフローダイアグラム": the live signal flow as boxes and arrows,
// inputs → effects → master → encoder → server and save files, with the
// levels and which stages are on. Not modal; redrawn from its source every
// 250 ms while shown.

#include <QDialog>
#include <functional>

#include "app/data_flow_state.h"

class QTimer;

class TDialogDataFlow : public QDialog {
  Q_OBJECT
 public:
  explicit TDialogDataFlow(std::function<TDataFlowState()> source, QWidget* parent = nullptr);

  // The state drawn last.
  const TDataFlowState& State() const { return FState; }
  QTimer* Timer1;
  // Reads the source and redraws.
  void Refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  std::function<TDataFlowState()> FSource;
  TDataFlowState FState;
};
