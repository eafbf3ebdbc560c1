#include "ui/meta_data_group.h"

#include <QButtonGroup>
#include <QDBusConnection>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "net/custom_meta_source.h"
#include "net/meta_updater.h"
#include "net/mpris_watcher.h"
#include "net/x11_window_finder.h"
#include "ui/dialog_custom_metadata.h"

TMetaDataGroup::TMetaDataGroup(QWidget* parent)
    : QGroupBox(QStringLiteral("メタデータ"), parent),
      FUpdater(std::make_unique<TMetaUpdater>()),
      FWindows(std::make_unique<TX11WindowFinder>()),
      FMpris(new TMprisWatcher(QDBusConnection::sessionBus(), this)),
      FCustom(new TCustomMetaSource(this)) {
  SelectMetaSourceBox = new QGroupBox(QStringLiteral("ソース"), this);
  SelectMetaSource = new QButtonGroup(this);
  auto* sources = new QGridLayout(SelectMetaSourceBox);
  const QString names[] = {QStringLiteral("インターナル"), QStringLiteral("WMP"),        QStringLiteral("Winamp"),
                           QStringLiteral("iTunes"),       QStringLiteral("マニュアル"), QStringLiteral("カスタム")};
  for (int i = 0; i < 6; ++i) {
    auto* radio = new QRadioButton(names[i], SelectMetaSourceBox);
    SelectMetaSource->addButton(radio, i);
    sources->addWidget(radio, i % 3, i / 3);  // two columns, filled column by column
  }
  SelectMetaSource->button(0)->setChecked(true);

  EditMetaData = new QLineEdit(this);
  ButtonSendMetaAuto = new QPushButton(QStringLiteral("自動"), this);
  ButtonSendMetaAuto->setCheckable(true);
  ButtonSendMetaAuto->setChecked(true);
  Button2 = new QPushButton(QStringLiteral("手動更新"), this);
  Button1 = new QPushButton(QStringLiteral("..."), this);
  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  DialogCustomMetadata = new TDialogCustomMetadata(this);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button1);
  buttons->addStretch();
  buttons->addWidget(ButtonSendMetaAuto);
  buttons->addWidget(Button2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(SelectMetaSourceBox);
  layout->addWidget(EditMetaData);
  layout->addLayout(buttons);

  FComposer.InternalPlayerTags = [this]() -> std::optional<TArtistTitle> {
    return InternalPlayerTags ? InternalPlayerTags() : std::nullopt;
  };
  FComposer.WMPName = [this] { return FMpris->WMPName(); };
  FComposer.WMPArtist = [this] { return FMpris->WMPArtist(); };
  FComposer.WindowCaption = [this](const QString& cls) { return FWindows->CaptionOf(cls); };
  FComposer.Custom = FCustom;
  FComposer.CustomDialogShowing = [this] { return DialogCustomMetadata->isVisible(); };
  FCustom->SetCaptionLookup([this](const QString& cls) { return FWindows->CaptionOf(cls); });

  connect(Timer1, &QTimer::timeout, this, &TMetaDataGroup::Timer1Timer);
  connect(Button1, &QPushButton::clicked, this, &TMetaDataGroup::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TMetaDataGroup::Button2Click);
}

TMetaDataGroup::~TMetaDataGroup() { FUpdater->TerminateAndWait(); }

TMetaSource TMetaDataGroup::Source() const {
  const int id = SelectMetaSource->checkedId();
  return static_cast<TMetaSource>(id < 0 ? 0 : id);
}

void TMetaDataGroup::SetSource(TMetaSource source) {
  if (auto* b = SelectMetaSource->button(static_cast<int>(source))) b->setChecked(true);
}

QString TMetaDataGroup::GetMetaInfo() { return FComposer.GetMetaInfo(Source(), Now(), EditMetaData->text()); }

void TMetaDataGroup::SendMeta() {
  if (!ReadConnection) return;
  TMetaUpdateSnapshot snapshot = ReadConnection();
  snapshot.title = EditMetaData->text();
  FUpdater->Send(snapshot);
}

void TMetaDataGroup::TerminateUpdate() { FUpdater->TerminateAndWait(); }

void TMetaDataGroup::Timer1Timer() {
  const QString title = GetMetaInfo();
  if (Source() == TMetaSource::Manual || title == EditMetaData->text()) return;
  EditMetaData->setText(title);
  if (ButtonSendMetaAuto->isChecked()) SendMeta();
}

void TMetaDataGroup::Button1Click() {
  DialogCustomMetadata->LoadFrom(*FCustom);
  if (DialogCustomMetadata->exec() == QDialog::Accepted) DialogCustomMetadata->ApplyTo(*FCustom);
}
