#include "ui/form_general.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/prop_grid.h"
#include "ui/radio_group.h"

namespace {

QToolButton* Toggle(const QString& caption, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(caption);
  b->setCheckable(true);
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return b;
}

}  // namespace

TFormGeneral::TFormGeneral(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("ジェネラル"));

  // Server settings.
  EditServer = new QComboBox(this);
  EditServer->setEditable(true);
  EditServer->setEditText(QStringLiteral("127.0.0.1"));
  SpinPort = new QSpinBox(this);
  SpinPort->setRange(0, 65535);
  SpinPort->setSingleStep(10);
  SpinPort->setValue(8000);
  EditPassword = new QLineEdit(QStringLiteral("pekun"), this);
  EditPassword->setEchoMode(QLineEdit::Password);
  GroupRadioType = new TRadioGroup(QStringLiteral("種別"),
                                   {QStringLiteral("Icecast 2 (ねとらじ)"), QStringLiteral("SHOUTcast")}, this);
  ToggleTypeChange = Toggle(QStringLiteral("Auto"), this);
  ToggleTypeChange->setChecked(true);
  SpeedOfflineMode = Toggle(QStringLiteral("オフラインモード"), this);
  ButtonDetectJam = new QPushButton(QStringLiteral("ねとらじ混雑状況"), this);
  ButtonDetectJam->setToolTip(QStringLiteral("サーバーとポートを調べる"));
  CheckPublicServer = new QCheckBox(QStringLiteral("公開サーバー"), this);

  auto* server = new QFormLayout;
  server->addRow(QStringLiteral("サーバー:"), EditServer);
  server->addRow(QStringLiteral("ポート:"), SpinPort);
  server->addRow(QStringLiteral("パスワード:"), EditPassword);
  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(GroupRadioType, 1);
  auto* typeSide = new QVBoxLayout;
  typeSide->addWidget(ToggleTypeChange);
  typeSide->addWidget(SpeedOfflineMode);
  typeSide->addStretch();
  typeRow->addLayout(typeSide);

  // Presets.
  ComboPreset = new QComboBox(this);
  BitLoad = new QPushButton(QStringLiteral("呼び出し"), this);
  BitRegister = new QPushButton(QStringLiteral("追加・置換"), this);
  BitDelete = new QPushButton(QStringLiteral("削除"), this);
  auto* presetBox = new QGroupBox(QStringLiteral("プリセット"), this);
  auto* presets = new QGridLayout(presetBox);
  presets->addWidget(ComboPreset, 0, 0, 1, 3);
  presets->addWidget(BitLoad, 1, 0);
  presets->addWidget(BitRegister, 1, 1);
  presets->addWidget(BitDelete, 1, 2);

  auto* left = new QVBoxLayout;
  left->addLayout(server);
  left->addLayout(typeRow);
  left->addWidget(CheckPublicServer);
  left->addWidget(ButtonDetectJam);
  left->addWidget(presetBox);
  left->addStretch();

  // Programme information.
  PropGrid1 = new TPropGrid(this);
  PropGrid1->AddSection(QStringLiteral("基本情報"));
  PropGrid1->AddTextItem(QStringLiteral("Title"), QStringLiteral("タイトル"));
  PropGrid1->AddTextItem(QStringLiteral("Genre"), QStringLiteral("ジャンル"));
  PropGrid1->AddTextItem(QStringLiteral("Explain"), QStringLiteral("説明"));
  PropGrid1->AddTextItem(QStringLiteral("URL"), QStringLiteral("関連URL"));
  PropGrid1->AddTextItem(QStringLiteral("Mount"), QStringLiteral("マウント"));
  PropGrid2 = new TPropGrid(this);
  PropGrid2->AddSection(QStringLiteral("ねとらじ専用"));
  PropGrid2->AddTextItem(QStringLiteral("DJ"), QStringLiteral("DJ名"));
  PropGrid2->AddTextItem(QStringLiteral("DJView"), QStringLiteral("DJ表示"));
  PropGrid2->SetReadOnly(QStringLiteral("DJView"), true);
  PropGrid2->AddPickItem(QStringLiteral("Charset"), QStringLiteral("文字セット"),
                         {QStringLiteral("Shift-JIS"), QStringLiteral("UTF-8")});
  PropGrid2->AddSection(QStringLiteral("Shoutcast 専用"));
  PropGrid2->AddTextItem(QStringLiteral("ICQ"), QStringLiteral("ICQ#"));
  PropGrid2->AddTextItem(QStringLiteral("AIM"), QStringLiteral("AIM"));
  PropGrid2->AddTextItem(QStringLiteral("IRC"), QStringLiteral("IRC"));
  BitWizard = new QPushButton(QStringLiteral("カンタン設定ウィザード"), this);
  TwitterBtn = new QPushButton(QStringLiteral("Twitter連携"), this);
  auto* middle = new QVBoxLayout;
  middle->addWidget(PropGrid1, 5);
  middle->addWidget(PropGrid2, 7);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BitWizard);
  buttons->addWidget(TwitterBtn);
  middle->addLayout(buttons);

  // Master volume.
  MasterVolumeTrack = new QSlider(Qt::Vertical, this);
  MasterVolumeTrack->setRange(-3000, 9000);
  MasterVolumeTrack->setTickInterval(500);
  MasterVolumeTrack->setTickPosition(QSlider::TicksBothSides);
  MasterVolumeTrack->setInvertedAppearance(true);  // top of the bar is +30 dB (position -3000)
  MasterVolumeValue = new QLineEdit(QStringLiteral("0"), this);
  MasterVolumeValue->setAlignment(Qt::AlignRight);
  MasterVolumeValue->setFixedWidth(48);
  MasterVolumeN = new QPushButton(QStringLiteral("ニュートラル"), this);
  SpeedMasterMute = Toggle(QStringLiteral("ミュート"), this);
  auto* volumeBox = new QGroupBox(QStringLiteral("マスタ音量"), this);
  auto* volume = new QVBoxLayout(volumeBox);
  volume->addWidget(MasterVolumeTrack, 1, Qt::AlignHCenter);
  auto* valueRow = new QHBoxLayout;
  valueRow->addWidget(MasterVolumeValue);
  valueRow->addWidget(new QLabel(QStringLiteral("dB"), volumeBox));
  volume->addLayout(valueRow);
  volume->addWidget(MasterVolumeN);
  volume->addWidget(SpeedMasterMute);

  auto* page = new QHBoxLayout(this);
  page->addLayout(left, 4);
  page->addLayout(middle, 5);
  page->addWidget(volumeBox);
}
