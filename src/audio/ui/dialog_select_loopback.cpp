/*
 * Builds the loopback device picker: FormShow lists the devices from TOrrinControl, and OK or a
 * double-click stores the chosen ID in LastID and accepts the dialog. IndexOfId picks the same
 * device without showing the dialog.
 */
#include "audio/ui/dialog_select_loopback.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "audio/orrin_control.h"

namespace {
constexpr int kItemRole = Qt::UserRole;  // the whole "ID=name" text of an item
}

TDialogSelectLoopback::TDialogSelectLoopback(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("バーチャルミックス設定"));
  auto* layout = new QVBoxLayout(this);
  ListBox1 = new QListWidget(this);
  NextNone = new QCheckBox(QStringLiteral("次回から表示しない"), this);
  Label1 = new QLabel(QStringLiteral("（再設定はCtrlを押しながらONをクリック）"), this);
  BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
  BitBtn1->setDefault(true);
  layout->addWidget(ListBox1);
  layout->addWidget(NextNone);
  layout->addWidget(Label1);
  layout->addWidget(BitBtn1, 0, Qt::AlignRight);
  resize(420, 300);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { BitBtn1Click(); });
}

void TDialogSelectLoopback::FormShow(TOrrinControl& orrin) {
  ListBox1->clear();
  int selected = 0;
  const int count = orrin.GetRenderCount();
  for (int i = 0; i < count; ++i) {
    const QString id = orrin.GetRenderID(i);
    auto* item = new QListWidgetItem(orrin.GetRenderName(i), ListBox1);
    // The name is shown as the item text, and the full "ID=name" is kept under kItemRole for
    // BitBtn1Click to split.
    item->setData(kItemRole, id + '=' + orrin.GetRenderName(i));
    // A later match overwrites an earlier one: with IDs A, B, A and LastID A, row 2 is selected.
    if (id == LastID) selected = i;
  }
  // An empty list leaves the current row at -1.
  if (count > 0) ListBox1->setCurrentRow(selected);
}

// Maps "no selection" (-1) to 0, so the result can always be used as a device index.
int TDialogSelectLoopback::SelectedIndex() const { return std::max(ListBox1->currentRow(), 0); }

void TDialogSelectLoopback::BitBtn1Click() {
  if (QListWidgetItem* item = ListBox1->currentItem()) {
    const QString text = item->data(kItemRole).toString();
    // Keeps the text before the first '='; FormShow always writes one.
    LastID = text.left(text.indexOf('='));
  }
  accept();
}

// Same rule as FormShow: the last matching index, and 0 when nothing matches or the list is empty.
int TDialogSelectLoopback::IndexOfId(TOrrinControl& orrin, const QString& id) {
  int index = 0;
  const int count = orrin.GetRenderCount();
  for (int i = 0; i < count; ++i)
    if (orrin.GetRenderID(i) == id) index = i;
  return index;
}
