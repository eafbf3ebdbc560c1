/*
 * Builds one radio button per caption, stacked vertically, and registers each in the button group
 * with its position as id, so button ids and item indexes are the same numbers.
 */
#include "ui/radio_group.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), FButtons(new QButtonGroup(this)) {
  auto* layout = new QVBoxLayout(this);
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    FButtons->addButton(button, i);
    layout->addWidget(button);
  }
  // An empty list leaves no button checked, and ItemIndex then returns the group's -1 for no
  // checked button.
  if (!items.isEmpty()) FButtons->button(0)->setChecked(true);
  connect(FButtons, &QButtonGroup::idClicked, this, &TRadioGroup::ItemClicked);
  // idToggled fires for the button turned off and for the one turned on; only the second is
  // reported, so each change emits once, including changes made by SetItemIndex.
  connect(FButtons, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (on) emit ItemIndexChanged(id);
  });
}

int TRadioGroup::ItemIndex() const { return FButtons->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  // An index with no button is ignored.
  if (QAbstractButton* button = FButtons->button(index)) button->setChecked(true);
}
