/*
 * Builds the General page: server, port, password, server type and presets on the left, the
 * programme information in two property grids in the middle, and the master volume bar on the
 * right. Setup has to run before presets work, since it sets the folders and the message lookup
 * and creates the preset store that loading, storing, deleting and RebuildPresetList use. A preset
 * carries every page value plus the Twitter fields, read by CurrentPresetValues and written back
 * by ApplyPresetValues. Dialogs and messages go through the AskPreset, AskGenre and ShowMessage
 * function members the constructor sets.
 */
#include "ui/form_general.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QMessageBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "general/master_volume.h"
#include "general/preset_store.h"
#include "general/trip_name.h"
#include "platform/machine_serial.h"
#include "platform/token_cipher.h"
#include "ui/form_genre.h"
#include "ui/form_preset.h"
#include "ui/prop_grid.h"
#include "ui/radio_group.h"

namespace {

// A checkable tool button stretched to its column's width, used for this page's on/off switches.
QToolButton* Toggle(const QString& caption, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(caption);
  b->setCheckable(true);
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return b;
}

}  // namespace

// Builds all widgets and connections; the preset list stays empty until Setup.
TFormGeneral::TFormGeneral(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("ジェネラル"));

  // Server settings.
  EditServer = new QComboBox(this);
  EditServer->setEditable(true);
  EditServer->setEditText(QStringLiteral("127.0.0.1"));
  SpinPort = new QSpinBox(this);
  // Wider than a port can be: a number typed out of range stays as typed and
  // the start refuses it by name, instead of the box quietly keeping another.
  SpinPort->setRange(0, 999999);
  SpinPort->setSingleStep(10);
  SpinPort->setValue(8000);
  EditPassword = new QLineEdit(QStringLiteral("pekun"), this);
  EditPassword->setEchoMode(QLineEdit::Password);
  // Index 0 is Icecast 2 and 1 is SHOUTcast; GroupRadioTypeClick and the presets use this index as
  // the server type.
  GroupRadioType = new TRadioGroup(QStringLiteral("種別"),
                                   {QStringLiteral("Icecast 2 (ねとらじ)"), QStringLiteral("SHOUTcast")}, this);
  // Auto, checked at start, lets a change of type fill in that type's server and port (see
  // GroupRadioTypeClick).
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
  PropGrid1->AddEllipsisItem(QStringLiteral("Genre"), QStringLiteral("ジャンル"));
  PropGrid1->AddTextItem(QStringLiteral("Explain"), QStringLiteral("説明"));
  PropGrid1->AddTextItem(QStringLiteral("URL"), QStringLiteral("関連URL"));
  PropGrid1->AddTextItem(QStringLiteral("Mount"), QStringLiteral("マウント"));
  PropGrid2 = new TPropGrid(this);
  // The character set applies to every server: Icecast 2 and SHOUTcast take
  // UTF-8, the Ladio relays Shift_JIS.
  PropGrid2->AddSection(QStringLiteral("全サーバー共通"));
  PropGrid2->AddPickItem(QStringLiteral("Charset"), QStringLiteral("文字セット"),
                         {QStringLiteral("UTF-8"), QStringLiteral("Shift-JIS")});
  PropGrid2->AddSection(QStringLiteral("ねとらじ専用"));
  PropGrid2->AddTextItem(QStringLiteral("DJ"), QStringLiteral("DJ名"));
  PropGrid2->AddTextItem(QStringLiteral("DJView"), QStringLiteral("DJ表示"));
  // DJView is shown and not edited: PropGrid2ValueChanged writes the trip name built from DJ into
  // it.
  PropGrid2->SetReadOnly(QStringLiteral("DJView"), true);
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
  // Positions run from −3000 to 9000; the text for a position comes from
  // master_volume::TextForPosition, and 0 is the position the neutral button sets.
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

  // Only picking a listed entry (activated) looks up its port; typing a server does not.
  connect(EditServer, &QComboBox::activated, this, &TFormGeneral::EditServerSelect);
  // A pick begins with a press (mouse, space bar or arrow keys): the type
  // before it tells a change from a click on the chosen type.
  for (QRadioButton* b : GroupRadioType->findChildren<QRadioButton*>())
    connect(b, &QAbstractButton::pressed, this, [this] { FTypeAtPress = GroupRadioType->ItemIndex(); });
  connect(GroupRadioType, &TRadioGroup::ItemClicked, this, &TFormGeneral::GroupRadioTypeClick);
  connect(MasterVolumeTrack, &QSlider::valueChanged, this, &TFormGeneral::MasterVolumeTrackChange);
  connect(MasterVolumeValue, &QLineEdit::textEdited, this, &TFormGeneral::MasterVolumeValueChange);
  connect(MasterVolumeN, &QPushButton::clicked, this, &TFormGeneral::MasterVolumeNClick);
  connect(SpeedMasterMute, &QToolButton::toggled, this, &TFormGeneral::SpeedMasterMuteClick);
  connect(PropGrid1, &TPropGrid::EllipsisClicked, this, &TFormGeneral::PropGrid1EllipsisClick);
  connect(PropGrid2, &TPropGrid::ValueChanged, this, &TFormGeneral::PropGrid2ValueChanged);
  connect(BitLoad, &QPushButton::clicked, this, &TFormGeneral::BitLoadClick);
  connect(BitRegister, &QPushButton::clicked, this, &TFormGeneral::BitRegisterClick);
  connect(BitDelete, &QPushButton::clicked, this, &TFormGeneral::BitDeleteClick);

  // The preset dialog opens with the given name and flags; a cancelled dialog gives nullopt, so
  // the caller stores nothing, and the dialog's callback shows the message asking for a name.
  AskPreset = [this](const QString& name, const TPresetFlags& flags)
      -> std::optional<std::pair<QString, TPresetFlags>> {
    TFormPreset dialog(name, flags, [this] { ShowMessage(MessageText("MSG_NEED_PRESET_NAME")); }, this);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return std::make_pair(dialog.PresetName(), dialog.Flags());
  };
  AskGenre = [this]() -> std::optional<QString> {
    // The genre file is taken from the data folder Setup stores, which is the program folder when
    // no data folder is given.
    TFormGenre dialog(QDir(FDataDir).filePath(QStringLiteral("Genre.ini")), this);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.GenreText();
  };
  ShowMessage = [this](const QString& text) { QMessageBox::information(this, windowTitle(), text); };
  // Runs once here so DJView matches DJ from the start, not only after the first change.
  PropGrid2ValueChanged(QStringLiteral("DJ"));
}


TFormGeneral::~TFormGeneral() = default;

void TFormGeneral::Setup(const QString& programDir, bool writable,
                         std::function<QString(const QString&)> messageText, const QString& dataDir) {
  FProgramDir = programDir;
  // An empty data folder falls back to the program folder; preset.ini stays in the program folder
  // either way.
  FDataDir = dataDir.isEmpty() ? programDir : dataDir;
  FWritable = writable;
  FMessageText = std::move(messageText);
  // The tweet template comes from the message lookup and is also handed to the preset store.
  TwOptions.Tweet_Template = MessageText("MSG_TWEETTEMPLATE");
  FPreset = std::make_unique<TPresetStore>(QDir(programDir).filePath(QStringLiteral("preset.ini")),
                                           TTokenCipher(MachineSerial()), TwOptions.Tweet_Template);
  RebuildPresetList();
}

QString TFormGeneral::MessageText(const char* key) const {
  // Without a lookup every key gives an empty string.
  return FMessageText ? FMessageText(QString::fromLatin1(key)) : QString();
}

void TFormGeneral::SetServerList(const TServerList& list) {
  FServerList = list;
  // The typed text is saved and put back because clear() empties the edit text too; each item
  // carries its port as item data.
  const QString text = EditServer->currentText();
  EditServer->clear();
  for (const TServerEntry& e : list.Entries()) EditServer->addItem(e.host, e.port);
  EditServer->setEditText(text);
}

void TFormGeneral::EditServerSelect(int) {
  // Only a server the list knows moves the port; an unknown one leaves it as it is.
  if (const auto port = FServerList.PortFor(EditServer->currentText())) SpinPort->setValue(*port);
}

void TFormGeneral::GroupRadioTypeClick(int type) {
  // FTypeAtPress is reset after every click, so a click with no recorded press (−1) always counts
  // as a change of type.
  const int before = FTypeAtPress;
  FTypeAtPress = -1;
  // The type already chosen: the typed server and port stay.
  if (type == before) return;
  if (!ToggleTypeChange->isChecked()) return;
  // With Auto on, a switch from Icecast 2 to SHOUTcast puts the list's SHOUTcast server and port
  // into the boxes.
  const TServerEntry server = FServerList.ForServerType(type);
  EditServer->setEditText(server.host);
  SpinPort->setValue(server.port);
}

// Server and Port get their whole text selected; a PropGrid1 item is found by the name stored
// under UserRole in column 1; any other name does nothing.
void TFormGeneral::FocusItem(const QString& name) {
  if (name == QLatin1String("Server")) {
    EditServer->setFocus();
    EditServer->lineEdit()->selectAll();
  } else if (name == QLatin1String("Port")) {
    SpinPort->setFocus();
    SpinPort->selectAll();
  } else if (PropGrid1->HasItem(name)) {
    PropGrid1->setFocus();
    for (int row = 0; row < PropGrid1->rowCount(); ++row) {
      if (PropGrid1->item(row, 1) && PropGrid1->item(row, 1)->data(Qt::UserRole).toString() == name) {
        PropGrid1->setCurrentCell(row, 1);
        break;
      }
    }
  }
}

void TFormGeneral::MasterVolumeTrackChange(int position) {
  // While the user types the gain, the text stays as typed.
  if (!FVolumeFromText) MasterVolumeValue->setText(master_volume::TextForPosition(position));
  // The position is emitted on every change, whether dragged, typed or set.
  emit MasterVolumeChanged(position);
}

void TFormGeneral::MasterVolumeValueChange(const QString& text) {
  // The flag spans the setValue so the resulting valueChanged leaves the typed text alone; a
  // setValue to the same position emits nothing at all.
  FVolumeFromText = true;
  MasterVolumeTrack->setValue(master_volume::PositionForText(text));
  FVolumeFromText = false;
}

void TFormGeneral::MasterVolumeNClick() { MasterVolumeTrack->setValue(0); }

void TFormGeneral::SpeedMasterMuteClick() { emit MasterMuteChanged(SpeedMasterMute->isChecked()); }

// Only the Genre item has a dialog; a cancelled dialog leaves the value as it was.
void TFormGeneral::PropGrid1EllipsisClick(const QString& name) {
  if (name != QLatin1String("Genre") || !AskGenre) return;
  if (const auto genre = AskGenre()) PropGrid1->SetValue(name, *genre);
}

void TFormGeneral::PropGrid2ValueChanged(const QString& name) {
  if (name != QLatin1String("DJ")) return;
  // Any change to DJ rebuilds DJView from it; changes to other items are ignored.
  PropGrid2->SetValue(QStringLiteral("DJView"), BuildTripName(PropGrid2->Value(QStringLiteral("DJ"))));
}

void TFormGeneral::BitLoadClick() {
  // Nothing happens before Setup or with no preset selected; Recall is given the current values
  // along with the name.
  if (!FPreset || ComboPreset->currentIndex() < 0) return;
  ApplyPresetValues(FPreset->Recall(ComboPreset->currentText(), CurrentPresetValues()));
}

void TFormGeneral::BitRegisterClick() {
  if (!FPreset || !AskPreset) return;
  // With nothing selected the dialog starts from an empty name; FWritable is passed on to Store.
  const QString selected = ComboPreset->currentIndex() >= 0 ? ComboPreset->currentText() : QString();
  const auto chosen = AskPreset(selected, FPreset->Flags(selected));
  if (!chosen) return;
  FPreset->Store(chosen->first, chosen->second, CurrentPresetValues(), FWritable);
  RebuildPresetList();
}

void TFormGeneral::BitDeleteClick() {
  if (!FPreset || ComboPreset->currentIndex() < 0) return;
  // After the delete the name is no longer found, so the rebuild leaves nothing selected.
  FPreset->Delete(ComboPreset->currentText());
  RebuildPresetList();
}

void TFormGeneral::RebuildPresetList() {
  // The selection is kept by name across the rebuild; a name that is gone gives findText −1, so
  // nothing is selected.
  const QString selected = ComboPreset->currentIndex() >= 0 ? ComboPreset->currentText() : QString();
  ComboPreset->clear();
  if (FPreset) ComboPreset->addItems(FPreset->Names());
  ComboPreset->setCurrentIndex(selected.isEmpty() ? -1 : ComboPreset->findText(selected));
}

TPresetValues TFormGeneral::CurrentPresetValues() const {
  TPresetValues v;
  v.Program.Server = EditServer->currentText();
  v.Program.Port = SpinPort->value();
  v.Program.Type = GroupRadioType->ItemIndex();
  v.VolumePosition = MasterVolumeTrack->value();
  v.Mute = SpeedMasterMute->isChecked();
  v.Program.Title = PropGrid1->Value(QStringLiteral("Title"));
  v.Program.Genre = PropGrid1->Value(QStringLiteral("Genre"));
  v.Program.Explain = PropGrid1->Value(QStringLiteral("Explain"));
  v.Program.URL = PropGrid1->Value(QStringLiteral("URL"));
  v.Program.Mount = PropGrid1->Value(QStringLiteral("Mount"));
  v.Program.PublicServer = CheckPublicServer->isChecked();
  v.Program.DJ = PropGrid2->Value(QStringLiteral("DJ"));
  v.Program.Charset = PropGrid2->Value(QStringLiteral("Charset"));
  v.Program.ICQ = PropGrid2->Value(QStringLiteral("ICQ"));
  v.Program.AIM = PropGrid2->Value(QStringLiteral("AIM"));
  v.Program.IRC = PropGrid2->Value(QStringLiteral("IRC"));
  // The Twitter account fields and options travel with a preset too.
  v.TwAccessToken = TwAccessToken;
  v.TwAccessTokenSecret = TwAccessTokenSecret;
  v.TwUserID = TwUserID;
  v.TwScreenName = TwScreenName;
  v.TwLoginDateTime = TwLoginDateTime;
  v.TwTokenHash = TwTokenHash;
  v.TwOptions = TwOptions;
  return v;
}

void TFormGeneral::ApplyPresetValues(const TPresetValues& v) {
  EditServer->setEditText(v.Program.Server);
  SpinPort->setValue(v.Program.Port);
  GroupRadioType->SetItemIndex(v.Program.Type);
  // Moving the bar runs MasterVolumeTrackChange, which refreshes the dB text and emits
  // MasterVolumeChanged, unless the position is unchanged.
  MasterVolumeTrack->setValue(v.VolumePosition);
  // setChecked fires toggled when the state changes, so the mute is reported through
  // MasterMuteChanged as well.
  SpeedMasterMute->setChecked(v.Mute);
  PropGrid1->SetValue(QStringLiteral("Title"), v.Program.Title);
  PropGrid1->SetValue(QStringLiteral("Genre"), v.Program.Genre);
  PropGrid1->SetValue(QStringLiteral("Explain"), v.Program.Explain);
  PropGrid1->SetValue(QStringLiteral("URL"), v.Program.URL);
  PropGrid1->SetValue(QStringLiteral("Mount"), v.Program.Mount);
  CheckPublicServer->setChecked(v.Program.PublicServer);
  PropGrid2->SetValue(QStringLiteral("DJ"), v.Program.DJ);
  PropGrid2->SetValue(QStringLiteral("Charset"), v.Program.Charset);
  PropGrid2->SetValue(QStringLiteral("ICQ"), v.Program.ICQ);
  PropGrid2->SetValue(QStringLiteral("AIM"), v.Program.AIM);
  PropGrid2->SetValue(QStringLiteral("IRC"), v.Program.IRC);
  TwAccessToken = v.TwAccessToken;
  TwAccessTokenSecret = v.TwAccessTokenSecret;
  TwUserID = v.TwUserID;
  TwScreenName = v.TwScreenName;
  TwLoginDateTime = v.TwLoginDateTime;
  TwTokenHash = v.TwTokenHash;
  TwOptions = v.TwOptions;
}

// Closing is always accepted and only reported through PageClosed.
void TFormGeneral::closeEvent(QCloseEvent* event) {
  event->accept();
  emit PageClosed();
}
