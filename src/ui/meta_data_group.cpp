/*
 * Presents a TTitleService, either the one passed in or one the group owns. Signals keep the six
 * source radios, the title edit and the auto-send toggle in step with the service in both
 * directions. Most public methods forward straight to the service, and Timer1 is the service's own
 * timer. The service learns whether the custom-source dialog is visible through a callback, which
 * the destructor clears when the service is not owned. Button1 edits the custom source through
 * that dialog.
 */
#include "ui/meta_data_group.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "net/custom_meta_source.h"
#include "net/title_service.h"
#include "ui/dialog_custom_metadata.h"

// Member order matters here. FOwnTitles is created only when titles is null, and FTitles then
// points at whichever service is in use. ReadConnection, InternalPlayerTags and Now are bound as
// references to that service's fields, so assigning through them sets the service's inputs.
TMetaDataGroup::TMetaDataGroup(TTitleService* titles, QWidget* parent)
    : QGroupBox(QStringLiteral("メタデータ"), parent),
      FOwnTitles(titles ? nullptr : std::make_unique<TTitleService>()),
      FTitles(titles ? titles : FOwnTitles.get()),
      ReadConnection(FTitles->ReadConnection),
      InternalPlayerTags(FTitles->InternalPlayerTags),
      Now(FTitles->Now) {
  SelectMetaSourceBox = new QGroupBox(QStringLiteral("ソース"), this);
  SelectMetaSource = new QButtonGroup(this);
  auto* sources = new QGridLayout(SelectMetaSourceBox);
  const QString names[] = {QStringLiteral("インターナル"), QStringLiteral("WMP"),        QStringLiteral("Winamp"),
                           QStringLiteral("iTunes"),       QStringLiteral("マニュアル"), QStringLiteral("カスタム")};
  // Each radio's group id is its index and is cast to and from TMetaSource, so this caption order
  // follows that enum's values.
  for (int i = 0; i < 6; ++i) {
    auto* radio = new QRadioButton(names[i], SelectMetaSourceBox);
    SelectMetaSource->addButton(radio, i);
    // For example, iTunes (i = 3) goes to row 0, column 1.
    sources->addWidget(radio, i % 3, i / 3);  // two columns, filled column by column
  }
  // This initial check happens before the idToggled connection below exists, so it sends nothing
  // back to the service.
  SelectMetaSource->button(static_cast<int>(FTitles->Source()))->setChecked(true);

  EditMetaData = new QLineEdit(FTitles->Title(), this);
  ButtonSendMetaAuto = new QPushButton(QStringLiteral("自動"), this);
  ButtonSendMetaAuto->setCheckable(true);
  ButtonSendMetaAuto->setChecked(FTitles->AutoSend());
  Button2 = new QPushButton(QStringLiteral("手動更新"), this);
  Button1 = new QPushButton(QStringLiteral("..."), this);
  Timer1 = FTitles->Timer1;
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

  // Both ways between the controls and the service.
  FTitles->CustomDialogShowing = [this] { return DialogCustomMetadata->isVisible(); };
  // Only the newly checked button acts; the one losing its check reports on == false and is
  // ignored.
  connect(SelectMetaSource, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (on) FTitles->SetSource(static_cast<TMetaSource>(id));
  });
  // Service-side changes update the radios through SetSource, which also passes the reported
  // source back to FTitles->SetSource.
  connect(FTitles, &TTitleService::SourceChanged, this, [this](TMetaSource source) { SetSource(source); });
  connect(EditMetaData, &QLineEdit::textChanged, FTitles, &TTitleService::SetTitle);
  connect(FTitles, &TTitleService::TitleChanged, this, [this](const QString& title) {
    // Skipping setText when the text already matches keeps a typed change that echoes back through
    // TitleChanged from resetting the cursor.
    if (EditMetaData->text() != title) EditMetaData->setText(title);
  });
  connect(ButtonSendMetaAuto, &QPushButton::toggled, FTitles, &TTitleService::SetAutoSend);
  connect(FTitles, &TTitleService::AutoSendChanged, ButtonSendMetaAuto, &QPushButton::setChecked);
  connect(Button1, &QPushButton::clicked, this, &TMetaDataGroup::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TMetaDataGroup::Button2Click);
}

TMetaDataGroup::~TMetaDataGroup() {
  // The service may outlive this view: it must not ask a dead dialog.
  if (!FOwnTitles) FTitles->CustomDialogShowing = nullptr;
}

TMetaSource TMetaDataGroup::Source() const { return FTitles->Source(); }

void TMetaDataGroup::SetSource(TMetaSource source) {
  FTitles->SetSource(source);
  // A source with no matching button leaves the radios as they are.
  if (auto* b = SelectMetaSource->button(static_cast<int>(source))) b->setChecked(true);
}

QString TMetaDataGroup::GetMetaInfo() { return FTitles->GetMetaInfo(); }
void TMetaDataGroup::SendMeta() { FTitles->SendMeta(); }
void TMetaDataGroup::TerminateUpdate() { FTitles->TerminateUpdate(); }
void TMetaDataGroup::Timer1Timer() { FTitles->Tick(); }
TCustomMetaSource* TMetaDataGroup::CustomSource() const { return FTitles->CustomSource(); }
TMetaUpdater* TMetaDataGroup::Updater() const { return FTitles->Updater(); }

void TMetaDataGroup::Button1Click() {
  // The dialog is loaded from the service's custom source each time. Cancel applies nothing and
  // emits no signal.
  DialogCustomMetadata->LoadFrom(*CustomSource());
  if (DialogCustomMetadata->exec() != QDialog::Accepted) return;
  DialogCustomMetadata->ApplyTo(*CustomSource());
  emit CustomSourceEdited();
}
