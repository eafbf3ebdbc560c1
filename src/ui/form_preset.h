#pragma once
// The preset dialog ("プリセットの追加・置換"): the preset's name and which
// groups of the General page it holds.

#include <QDialog>
#include <functional>

#include "general/preset_values.h"

class QCheckBox;
class QLineEdit;

class TFormPreset : public QDialog {
  Q_OBJECT
 public:
  // `onEmptyName` is called when OK is pressed without a name; the dialog then stays open.
  TFormPreset(const QString& name, const TPresetFlags& flags, std::function<void()> onEmptyName,
              QWidget* parent = nullptr);

  QString PresetName() const;
  TPresetFlags Flags() const;

  QLineEdit* EditName;
  QCheckBox* CheckServer;
  QCheckBox* CheckVolume;
  QCheckBox* CheckProgram;
  QCheckBox* CheckLadio;
  QCheckBox* CheckShout;
  QCheckBox* CheckTwitter;

 public slots:
  void accept() override;

 private:
  std::function<void()> FOnEmptyName;
};
