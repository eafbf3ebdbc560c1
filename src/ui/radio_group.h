#pragma once
// A titled group of radio buttons chosen by index, as the pages use for
// choices like the server type.

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

class TRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);
  int ItemIndex() const;
  void SetItemIndex(int index);

 signals:
  void ItemIndexChanged(int index);
  // Only when the user picks an item (not when SetItemIndex changes it).
  void ItemClicked(int index);

 private:
  QButtonGroup* FButtons;
};
