/*
 * Builds the preset dialog from a starting name and flag set, with one check box per flag in a
 * three-row, two-column grid. Flags reads the boxes back into a TPresetFlags. The overridden
 * accept closes the dialog only when the cleaned name is non-empty; otherwise it calls the
 * caller's callback and stays open.
 */
#include "ui/form_preset.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "general/preset_store.h"

TFormPreset::TFormPreset(const QString& name, const TPresetFlags& flags, std::function<void()> onEmptyName,
                         QWidget* parent)
    : QDialog(parent), FOnEmptyName(std::move(onEmptyName)) {
  setWindowTitle(QStringLiteral("プリセットの追加・置換"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  EditName = new QLineEdit(name, this);
  form->addRow(QStringLiteral("プリセット名"), EditName);
  layout->addLayout(form);

  auto* group = new QGroupBox(QStringLiteral("使用するデータ"), this);
  auto* grid = new QGridLayout(group);
  // The lambda captures group and grid by reference, which is only valid because it is used inside
  // this constructor.
  const auto check = [&](const char* caption, bool on, int row, int col) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), group);
    box->setChecked(on);
    grid->addWidget(box, row, col);
    return box;
  };
  CheckServer = check("サーバー設定", flags.UseServer, 0, 0);
  CheckVolume = check("マスタ音量", flags.UseVolume, 0, 1);
  CheckProgram = check("基本番組情報", flags.UseProgram, 1, 0);
  CheckLadio = check("ねとらじ専用情報", flags.UseLadio, 1, 1);
  CheckShout = check("SHOUTCast専用情報", flags.UseShout, 2, 0);
  CheckTwitter = check("Twitter連携情報", flags.UseTwitter, 2, 1);
  layout->addWidget(group);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
  // OK is routed through the overridden accept rather than QDialog::accept, so an empty name can
  // keep the dialog open.
  connect(buttons, &QDialogButtonBox::accepted, this, &TFormPreset::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// Because the name is passed through TPresetStore::CleanName, accept's empty check applies to the
// cleaned text. A name that cleaning reduces to nothing therefore counts as empty.
QString TFormPreset::PresetName() const { return TPresetStore::CleanName(EditName->text()); }

TPresetFlags TFormPreset::Flags() const {
  // Aggregate initialisation follows TPresetFlags' member order. The boxes are listed as server,
  // volume, program, Ladio, Shout, Twitter, mirroring the fields read in the constructor.
  return {CheckServer->isChecked(), CheckVolume->isChecked(), CheckProgram->isChecked(),
          CheckLadio->isChecked(),  CheckShout->isChecked(),  CheckTwitter->isChecked()};
}

void TFormPreset::accept() {
  if (PresetName().isEmpty()) {
    // With no callback, pressing OK with an empty name does nothing visible.
    if (FOnEmptyName) FOnEmptyName();
    return;
  }
  QDialog::accept();
}
