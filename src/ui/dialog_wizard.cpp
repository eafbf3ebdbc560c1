/*
 * Builds a seven-page broadcast setup wizard in a QStackedWidget: parts to apply, destination
 * server, program details, audio format, level calibration, a connection test and a closing page.
 * TWizardNavigator FNav decides the current page and which buttons work, and ShowPage brings the
 * widgets in line with it after each move. The caller feeds in current settings through Seed or
 * SetChoices, and Choices reads the controls back. 完了 merges those choices with the seed through
 * wizard_completion::Build and hands the result to OnComplete and the Completed signal. Hooks
 * given at construction supply encoder availability, the genre file, a relay list fetched on a
 * worker thread, random mounts and the audio blocks that a 100 ms timer draws while the
 * calibration page is visible.
 */
#include "ui/dialog_wizard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <span>

#include "audio/ui/gauge_presets.h"
#include "audio/ui/music_gauge.h"
#include "audio/ui/paint_box_grid.h"
#include "general/genre_list.h"
#include "general/trip_name.h"
#include "ui/wizard_calibration.h"

namespace {

// Word wrap lets long paragraphs break at the page width instead of widening the dialog.
QLabel* Text(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  return l;
}

// Both server ports start at 8000; with 65534 as the top, the port + 1 that ButtonTestClick shows
// for SHOUTcast is at most 65535.
QSpinBox* Port(QWidget* parent) {
  auto* s = new QSpinBox(parent);
  s->setRange(1, 65534);
  s->setValue(8000);
  return s;
}

QLineEdit* Password(QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setEchoMode(QLineEdit::Password);
  return e;
}

}  // namespace

TDialogWizard::TDialogWizard(TWizardHooks hooks, QWidget* parent) : QDialog(parent), FHooks(std::move(hooks)) {
  setWindowTitle(QStringLiteral("カンタン設定ウィザード"));
  Label1 = new QLabel(this);
  QFont heading = Label1->font();
  heading.setPointSizeF(heading.pointSizeF() * 1.4);
  heading.setBold(true);
  Label1->setFont(heading);
  Pages = new QStackedWidget(this);
  // ShowPage passes FNav.Page() straight to setCurrentIndex, so this order must match
  // TWizardNavigator's page numbers (pgCalibration, pgConnection and the rest).
  Pages->addWidget(BuildWelcome());
  Pages->addWidget(BuildServer());
  Pages->addWidget(BuildProgram());
  Pages->addWidget(BuildAudio());
  Pages->addWidget(BuildCalibration());
  Pages->addWidget(BuildConnection());
  Pages->addWidget(BuildComplete());

  ButtonClose = new QPushButton(QStringLiteral("閉じる"), this);
  ButtonPrev = new QPushButton(QStringLiteral("< 前へ"), this);
  ButtonNext = new QPushButton(QStringLiteral("次へ >"), this);
  ButtonComplete = new QPushButton(QStringLiteral("完了"), this);
  // Enter goes to the page's default button (次へ, on the last page 完了), never to 閉じる.
  ButtonClose->setAutoDefault(false);
  // 閉じる and 前へ never take Enter through auto-default when they have focus.
  ButtonPrev->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ButtonClose);
  buttons->addStretch();
  buttons->addWidget(ButtonPrev);
  buttons->addWidget(ButtonNext);
  buttons->addSpacing(12);
  buttons->addWidget(ButtonComplete);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  auto* top = new QVBoxLayout(this);
  top->addWidget(Label1);
  top->addWidget(Pages, 1);
  top->addWidget(line);
  top->addLayout(buttons);

  // These connections use controls that the Build functions created above, so they must come after
  // the pages.
  connect(ButtonClose, &QPushButton::clicked, this, &TDialogWizard::ButtonCloseClick);
  connect(ButtonPrev, &QPushButton::clicked, this, &TDialogWizard::ButtonPrevClick);
  connect(ButtonNext, &QPushButton::clicked, this, &TDialogWizard::ButtonNextClick);
  connect(ButtonComplete, &QPushButton::clicked, this, &TDialogWizard::ButtonCompleteClick);
  for (QCheckBox* c : {CheckApplyServer, CheckApplyProgram, CheckApplyAudio, CheckApplyFix})
    connect(c, &QCheckBox::toggled, this, &TDialogWizard::CheckApplyClick);
  // toggled fires both for the radio being turned off and for the one turned on, so each handler
  // runs twice per switch; each one reads only the current checked state, so the second run
  // settles it.
  for (QRadioButton* r : {RadioDestLadio, RadioIcecast, RadioShoutcast})
    connect(r, &QRadioButton::toggled, this, &TDialogWizard::RadioDestClick);
  for (QRadioButton* r : {RadioEncMP3, RadioEncOgg, RadioEncAAC})
    connect(r, &QRadioButton::toggled, this, &TDialogWizard::RadioEncClick);
  for (QRadioButton* r : {RadioLisaLive, RadioLisaLast, RadioLisaPlayer})
    connect(r, &QRadioButton::toggled, this, &TDialogWizard::RadioLisaClick);
  connect(EditDJ, &QLineEdit::textChanged, this, &TDialogWizard::EditDJChange);
  connect(BitMountRandom, &QPushButton::clicked, this, &TDialogWizard::BitMountRandomClick);
  connect(ButtonTest, &QPushButton::clicked, this, &TDialogWizard::ButtonTestClick);
  // Results of FTest come back here, while ButtonTestClick starts it.
  connect(&FTest, &TWizardConnectionTest::Finished, this, &TDialogWizard::OnTestFinished);
  // The meter and figure are redrawn every 100 ms, but only UpdateTimer starts the timer.
  Timer1.setInterval(100);
  connect(&Timer1, &QTimer::timeout, this, &TDialogWizard::Timer1Timer);

  // Creation: encoders the Stream page offers, the first page, the genre list,
  // and the relay list from a worker.
  RadioEncMP3->setEnabled(FHooks.EncodersEnabled[0]);
  // EncodersEnabled holds MP3, Ogg and AAC in that order.
  RadioEncOgg->setEnabled(FHooks.EncodersEnabled[1]);
  RadioEncAAC->setEnabled(FHooks.EncodersEnabled[2]);
  for (QRadioButton* r : {RadioEncMP3, RadioEncOgg, RadioEncAAC})
    if (!r->isEnabled()) r->setToolTip(QStringLiteral("この形式のエンコーダーが見つかりません"));
  // Genres are listed only when a file is named; without one the combo is empty.
  if (!FHooks.GenreFile.isEmpty()) EditGenre->addItems(LoadGenreList(FHooks.GenreFile));
  // Filling an editable combo selects its first item, so the edit text is cleared to start the
  // genre empty.
  EditGenre->setCurrentText(QString());
  // Each handler runs once so that FNav, enabled states, tooltips and the DJ display match the
  // defaults before the first ShowPage reads FNav.
  CheckApplyClick();
  RadioDestClick();
  RadioEncClick();
  EditDJChange();
  ShowPage();
  if (FHooks.RelayList) {
    ComboLadioList->setPlaceholderText(QStringLiteral("中継サーバーの一覧を取得しています…"));
    // The fetch receives FCancelRelays so it can stop early, and the result is queued to this
    // dialog's thread, so SetRelays always runs on the GUI thread.
    FRelayWorker = std::thread([this, source = FHooks.RelayList] {
      std::vector<TWizardRelay> relays;
      try {
        relays = source(FCancelRelays);
      } catch (...) {
        // A failed fetch leaves the list empty; the user can still pick Icecast or SHOUTcast.
      }
      QMetaObject::invokeMethod(this, [this, relays = std::move(relays)]() mutable { SetRelays(std::move(relays)); },
                                Qt::QueuedConnection);
    });
  } else {
    // With no source the list is settled at once and empty, so FRelaysLoaded is set and the
    // placeholder reports that no relay was found.
    SetRelays({});
  }
  resize(600, 460);
}

TDialogWizard::~TDialogWizard() {
  // The fetch gives up when told to, so this never waits out a slow server.
  FCancelRelays.store(true);
  // The join makes sure the worker no longer touches this dialog or FCancelRelays after
  // destruction.
  if (FRelayWorker.joinable()) FRelayWorker.join();
  // Reported as inactive even when UpdateTimer has already done so on hide.
  if (FHooks.CalibrationActive) FHooks.CalibrationActive(false);
}

QWidget* TDialogWizard::BuildWelcome() {
  auto* page = new QWidget(this);
  CheckApplyServer = new QCheckBox(QStringLiteral("サーバー設定"), page);
  CheckApplyProgram = new QCheckBox(QStringLiteral("番組設定"), page);
  CheckApplyAudio = new QCheckBox(QStringLiteral("音声圧縮"), page);
  CheckApplyFix = new QCheckBox(QStringLiteral("オーディオ校正補助"), page);
  LabelFirstStart = Text(QStringLiteral("はじめての起動です。放送先と音質をここで設定できます。閉じても、"
                                        "「ジェネラル」ページの「カンタン設定ウィザード」からいつでも開けます。"),
                         page);
  LabelFirstStart->setStyleSheet(QStringLiteral("color: #004080;"));
  // Stays hidden until ShowFirstStartNote(true).
  LabelFirstStart->hide();
  auto* v = new QVBoxLayout(page);
  v->addWidget(LabelFirstStart);
  v->addWidget(Text(QStringLiteral("このウィザードでは、放送に必要な設定をお助けします。"), page));
  v->addSpacing(8);
  v->addWidget(Text(QStringLiteral("設定する項目を選んでください:"), page));
  // All four parts start checked, so every section of the wizard is offered.
  for (QCheckBox* c : {CheckApplyServer, CheckApplyProgram, CheckApplyAudio, CheckApplyFix}) {
    c->setChecked(true);
    v->addWidget(c);
  }
  v->addStretch();
  return page;
}

QWidget* TDialogWizard::BuildServer() {
  auto* page = new QWidget(this);
  RadioDestLadio = new QRadioButton(QStringLiteral("ねとらじ"), page);
  RadioIcecast = new QRadioButton(QStringLiteral("Icecast 2"), page);
  RadioShoutcast = new QRadioButton(QStringLiteral("SHOUTcast"), page);
  // ねとらじ is the default destination, so the relay list is the server that starts enabled.
  RadioDestLadio->setChecked(true);
  ComboLadioList = new QComboBox(page);
  EditIceServer = new QLineEdit(QStringLiteral("127.0.0.1"), page);
  SpinIcePort = Port(page);
  EditIcePass = Password(page);
  EditSHOUTServer = new QLineEdit(QStringLiteral("127.0.0.1"), page);
  SpinSHOUTPort = Port(page);
  EditSHOUTPass = Password(page);
  ComboCharset = new QComboBox(page);
  // On this non-editable combo, setCurrentText selects only an existing item, so the texts that
  // SetChoices and DefaultCharset pass must be spelled exactly as here.
  ComboCharset->addItems({QStringLiteral("UTF-8"), QStringLiteral("Shift-JIS")});
  auto* grid = new QGridLayout(page);
  grid->setColumnStretch(2, 1);
  grid->addWidget(RadioDestLadio, 0, 0, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("中継サーバー:"), page), 1, 1);
  grid->addWidget(ComboLadioList, 1, 2, 1, 2);
  grid->setRowMinimumHeight(2, 10);
  grid->addWidget(RadioIcecast, 3, 0, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("サーバー:"), page), 4, 1);
  grid->addWidget(EditIceServer, 4, 2);
  grid->addWidget(SpinIcePort, 4, 3);
  grid->addWidget(new QLabel(QStringLiteral("パスワード:"), page), 5, 1);
  grid->addWidget(EditIcePass, 5, 2, 1, 2);
  grid->setRowMinimumHeight(6, 10);
  grid->addWidget(RadioShoutcast, 7, 0, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("サーバー:"), page), 8, 1);
  grid->addWidget(EditSHOUTServer, 8, 2);
  grid->addWidget(SpinSHOUTPort, 8, 3);
  grid->addWidget(new QLabel(QStringLiteral("パスワード:"), page), 9, 1);
  grid->addWidget(EditSHOUTPass, 9, 2, 1, 2);
  grid->setRowMinimumHeight(10, 10);
  grid->addWidget(new QLabel(QStringLiteral("文字セット:"), page), 11, 0, 1, 2);
  grid->addWidget(ComboCharset, 11, 2);
  // One line: which servers take which.
  grid->addWidget(new QLabel(QStringLiteral("番組名・曲名の文字コード: Icecast 2 と SHOUTcast は UTF-8、ねとらじは Shift-JIS"),
                             page),
                  12, 0, 1, 4);
  // Column 0 is a narrow indent, which places each server's fields under its radio.
  grid->setColumnMinimumWidth(0, 16);
  grid->setRowStretch(13, 1);
  return page;
}

QWidget* TDialogWizard::BuildProgram() {
  auto* page = new QWidget(this);
  EditTitle = new QLineEdit(page);
  EditGenre = new QComboBox(page);
  EditGenre->setEditable(true);
  EditExplain = new QLineEdit(page);
  EditURL = new QLineEdit(page);
  EditMount = new QLineEdit(page);
  BitMountRandom = new QPushButton(QStringLiteral("ランダム"), page);
  BitMountRandom->setToolTip(QStringLiteral("マウントを自動で作ります"));
  EditDJ = new QLineEdit(page);
  // Read-only: EditDJChange fills it with BuildTripName of the DJ name.
  DisplayDJ = new QLineEdit(page);
  DisplayDJ->setReadOnly(true);
  auto* mount = new QHBoxLayout;
  mount->addWidget(EditMount, 1);
  mount->addWidget(BitMountRandom);
  auto* dj = new QHBoxLayout;
  dj->addWidget(EditDJ, 1);
  dj->addWidget(DisplayDJ, 1);
  dj->addWidget(new QLabel(QStringLiteral("(ねとらじのみ)"), page));
  auto* form = new QFormLayout(page);
  form->addRow(QStringLiteral("タイトル"), EditTitle);
  form->addRow(QStringLiteral("ジャンル"), EditGenre);
  form->addRow(QStringLiteral("説明"), EditExplain);
  form->addRow(QStringLiteral("関連URL"), EditURL);
  form->addRow(QStringLiteral("マウント"), mount);
  form->addRow(QStringLiteral("DJ名"), dj);
  return page;
}

QWidget* TDialogWizard::BuildAudio() {
  auto* page = new QWidget(this);
  RadioEncMP3 = new QRadioButton(QStringLiteral("MP3"), page);
  RadioEncOgg = new QRadioButton(QStringLiteral("Ogg Vorbis"), page);
  RadioEncAAC = new QRadioButton(QStringLiteral("AAC"), page);
  RadioEncMP3->setChecked(true);
  ComboSampleRate = new QComboBox(page);
  // Choices stores the index and not the text, so 0 means 44100 Hz, 1 means 22050 Hz and 2 means
  // 16000 Hz; reordering changes saved meanings.
  ComboSampleRate->addItems({QStringLiteral("44100 Hz"), QStringLiteral("22050 Hz"), QStringLiteral("16000 Hz")});
  ComboChannel = new QComboBox(page);
  ComboChannel->addItems({QStringLiteral("モノラル"), QStringLiteral("ステレオ")});
  ComboQuality = new QComboBox(page);
  ComboQuality->addItems({QStringLiteral("コンパクト"), QStringLiteral("標準"), QStringLiteral("高音質")});
  // Quality starts at the middle entry, index 1.
  ComboQuality->setCurrentIndex(1);
  auto* formats = new QGroupBox(QStringLiteral("形式"), page);
  auto* f = new QHBoxLayout(formats);
  f->addWidget(RadioEncMP3);
  f->addWidget(RadioEncOgg);
  f->addWidget(RadioEncAAC);
  f->addStretch();
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("サンプルレート:"), ComboSampleRate);
  form->addRow(QStringLiteral("チャネル:"), ComboChannel);
  form->addRow(QStringLiteral("音質:"), ComboQuality);
  auto* v = new QVBoxLayout(page);
  v->addWidget(formats);
  v->addLayout(form);
  v->addWidget(Text(QStringLiteral("*公共サーバーを使用する場合、高音質は避けてください。"), page));
  v->addStretch();
  return page;
}

QWidget* TDialogWizard::BuildCalibration() {
  auto* page = new QWidget(this);
  MusicGauge1 = new TMusicGauge(page);
  SetupWizardMeter(MusicGauge1);
  MusicGauge1->setMinimumWidth(22);
  PaintBoxGrid1 = new TPaintBoxGrid(page);
  // Lissajous points are plotted in a -100..100 square on both axes and mapped to pixels with
  // GetXPoint and GetYPoint.
  PaintBoxGrid1->SetRange(-100, 100, -100, 100);
  PaintBoxGrid1->SetMargins(10, 30, 50, 20);
  PaintBoxGrid1->Pen = QPen(QColor(0xC0, 0xC0, 0xC0));
  PaintBoxGrid1->setMinimumSize(220, 200);
  ScrollBar1 = new QScrollBar(Qt::Horizontal, page);
  // The value, 0 to 10 and starting at 1, goes to LissajousPoints as its second argument on each
  // tick.
  ScrollBar1->setRange(0, 10);
  ScrollBar1->setPageStep(1);
  ScrollBar1->setValue(1);
  ScrollBar1->setToolTip(QStringLiteral("拡大率"));
  RadioLisaLive = new QRadioButton(QStringLiteral("ライブイン"), page);
  RadioLisaLast = new QRadioButton(QStringLiteral("最終出力"), page);
  RadioLisaPlayer = new QRadioButton(QStringLiteral("プレイヤー"), page);
  // Live input is checked by default, so RadioLisaClick first sends 0.
  RadioLisaLive->setChecked(true);

  auto* meterBox = new QGroupBox(QStringLiteral("音量計"), page);
  auto* m = new QVBoxLayout(meterBox);
  m->addWidget(MusicGauge1, 1, Qt::AlignHCenter);
  auto* lisaBox = new QGroupBox(QStringLiteral("音割れ検出器"), page);
  auto* l = new QVBoxLayout(lisaBox);
  l->addWidget(PaintBoxGrid1, 1);
  l->addWidget(ScrollBar1);
  auto* signal = new QHBoxLayout;
  signal->addWidget(RadioLisaLive);
  signal->addWidget(RadioLisaLast);
  signal->addWidget(RadioLisaPlayer);
  l->addLayout(signal);
  auto* memos = new QVBoxLayout;
  memos->addWidget(Text(QStringLiteral("音量計が緑色の範囲に収まるように、ミキサー・エフェクト・内蔵プレイヤーの"
                                       "プリアンプとマスタ音量を調整してください。赤色まで上がると音が割れます。"),
                        page));
  memos->addWidget(Text(QStringLiteral("音割れ検出器には音の形が円や楕円で描かれます。図形の縁が直線になっていたら"
                                       "音が割れています。音量を下げてください。"),
                        page));
  memos->addStretch();
  auto* h = new QHBoxLayout(page);
  h->addWidget(meterBox);
  h->addWidget(lisaBox, 3);
  h->addLayout(memos, 2);
  return page;
}

QWidget* TDialogWizard::BuildConnection() {
  auto* page = new QWidget(this);
  LabelTestTarget = Text(QString(), page);
  LabelTestResult = Text(QString(), page);
  // The result area keeps its height while empty, so the page does not jump when the text arrives.
  LabelTestResult->setMinimumHeight(80);
  LabelTestResult->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  LabelTestResult->setFrameShape(QFrame::StyledPanel);
  LabelTestResult->setMargin(8);
  ButtonTest = new QPushButton(QStringLiteral("もう一度テストする"), page);
  auto* v = new QVBoxLayout(page);
  v->addWidget(Text(QStringLiteral("選んだサーバーに実際に接続して、パスワードが通るか確かめます。"
                                   "（放送はまだ始まりません）"),
                    page));
  v->addWidget(LabelTestTarget);
  v->addWidget(LabelTestResult);
  v->addWidget(ButtonTest, 0, Qt::AlignLeft);
  v->addStretch();
  return page;
}

QWidget* TDialogWizard::BuildComplete() {
  auto* page = new QWidget(this);
  auto* v = new QVBoxLayout(page);
  v->addWidget(Text(QStringLiteral("設定が完了しました。放送開始ボタンを押して、放送を開始してください。"), page));
  v->addStretch();
  return page;
}

TWizardChoices TDialogWizard::Choices() const {
  TWizardChoices c;
  c.ApplyServer = CheckApplyServer->isChecked();
  c.ApplyProgram = CheckApplyProgram->isChecked();
  c.ApplyAudio = CheckApplyAudio->isChecked();
  // ねとらじ is the fallback when neither Icecast nor SHOUTcast is checked.
  c.Dest = RadioIcecast->isChecked()     ? TWizardChoices::dIcecast
           : RadioShoutcast->isChecked() ? TWizardChoices::dShoutcast
                                         : TWizardChoices::dLadio;
  const int relay = ComboLadioList->currentIndex();
  // Index -1, from an empty list or no selection, leaves c.Relay at its default.
  if (relay >= 0 && relay < static_cast<int>(FRelays.size())) c.Relay = FRelays[relay];
  c.IceServer = EditIceServer->text();
  c.IcePort = SpinIcePort->value();
  c.IcePass = EditIcePass->text();
  c.ShoutServer = EditSHOUTServer->text();
  c.ShoutPort = SpinSHOUTPort->value();
  c.ShoutPass = EditSHOUTPass->text();
  c.Charset = ComboCharset->currentText();
  c.Title = EditTitle->text();
  c.Genre = EditGenre->currentText();
  c.Explain = EditExplain->text();
  c.URL = EditURL->text();
  c.Mount = EditMount->text();
  c.DJ = EditDJ->text();
  // MP3 is the fallback when neither Ogg nor AAC is checked.
  c.Encoding = RadioEncOgg->isChecked()   ? TWizardChoices::eOgg
               : RadioEncAAC->isChecked() ? TWizardChoices::eAAC
                                          : TWizardChoices::eMP3;
  c.SampleRateIndex = ComboSampleRate->currentIndex();
  c.ChannelIndex = ComboChannel->currentIndex();
  c.QualityIndex = ComboQuality->currentIndex();
  return c;
}

void TDialogWizard::SetRelays(std::vector<TWizardRelay> relays) {
  // The list that wizard_relay_list::Offered returns is what gets shown and what Choices indexes,
  // so combo rows and FRelays stay in step.
  FRelays = wizard_relay_list::Offered(std::move(relays));
  ComboLadioList->clear();
  for (const TWizardRelay& r : FRelays) ComboLadioList->addItem(wizard_relay_list::RowText(r));
  ComboLadioList->setPlaceholderText(FRelays.empty() ? QStringLiteral("中継サーバーが見つかりません") : QString());
  // The first row is selected, or no row when the list is empty.
  ComboLadioList->setCurrentIndex(FRelays.empty() ? -1 : 0);
  FRelaysLoaded = true;
  // FRelaysLoaded is set first, so a relay that SetChoices asked for before the list arrived is
  // selected now.
  SelectRelay();
  emit RelayListReady();
}

void TDialogWizard::SelectRelay() {
  if (!FWantedRelay) return;
  // Host is compared case-insensitively and port exactly; if several rows match, the last one
  // wins, and with no match the current row stays.
  for (size_t i = 0; i < FRelays.size(); ++i)
    if (FRelays[i].Host.compare(FWantedRelay->Host, Qt::CaseInsensitive) == 0 && FRelays[i].Port == FWantedRelay->Port)
      ComboLadioList->setCurrentIndex(static_cast<int>(i));
}

void TDialogWizard::SetChoices(const TWizardChoices& c) {
  // While this is set, RadioDestClick leaves the character set alone, so the setChecked call below
  // does not replace c.Charset with the destination's default.
  FSettingChoices = true;
  (c.Dest == TWizardChoices::dIcecast     ? RadioIcecast
   : c.Dest == TWizardChoices::dShoutcast ? RadioShoutcast
                                          : RadioDestLadio)
      ->setChecked(true);
  FWantedRelay = c.Relay;
  // Before the list arrives, only FWantedRelay is kept, and SetRelays applies it later.
  if (FRelaysLoaded) SelectRelay();
  EditIceServer->setText(c.IceServer);
  SpinIcePort->setValue(c.IcePort);
  EditIcePass->setText(c.IcePass);
  EditSHOUTServer->setText(c.ShoutServer);
  SpinSHOUTPort->setValue(c.ShoutPort);
  EditSHOUTPass->setText(c.ShoutPass);
  ComboCharset->setCurrentText(c.Charset);
  EditTitle->setText(c.Title);
  EditGenre->setCurrentText(c.Genre);
  EditExplain->setText(c.Explain);
  EditURL->setText(c.URL);
  EditMount->setText(c.Mount);
  EditDJ->setText(c.DJ);
  (c.Encoding == TWizardChoices::eOgg   ? RadioEncOgg
   : c.Encoding == TWizardChoices::eAAC ? RadioEncAAC
                                        : RadioEncMP3)
      ->setChecked(true);
  ComboSampleRate->setCurrentIndex(c.SampleRateIndex);
  ComboChannel->setCurrentIndex(c.ChannelIndex);
  ComboQuality->setCurrentIndex(c.QualityIndex);
  FSettingChoices = false;
}

void TDialogWizard::Seed(const TWizardChoices& now) {
  // The first call shows `now` unchanged; later calls pass the controls, the previous seed and
  // `now` to wizard_completion::Refresh and show its result.
  SetChoices(FSeeded ? wizard_completion::Refresh(Choices(), FSeed, now) : now);
  // FSeed is kept for wizard_completion::Build when 完了 is pressed.
  FSeed = now;
  FSeeded = true;
}

void TDialogWizard::ShowFirstStartNote(bool on) { LabelFirstStart->setVisible(on); }

void TDialogWizard::CheckApplyClick() {
  // Only FNav is updated; the buttons reflect the new choices when ShowPage runs on the next move.
  FNav.SetChoices(CheckApplyServer->isChecked(), CheckApplyProgram->isChecked(), CheckApplyAudio->isChecked(),
                  CheckApplyFix->isChecked());
}

void TDialogWizard::ShowPage() {
  Pages->setCurrentIndex(FNav.Page());
  Label1->setText(TWizardNavigator::Caption(FNav.Page()));
  ButtonPrev->setEnabled(FNav.PrevEnabled());
  ButtonNext->setEnabled(FNav.NextEnabled());
  ButtonComplete->setEnabled(FNav.CompleteEnabled());
  QPushButton* const forward = FNav.CompleteEnabled() ? ButtonComplete : ButtonNext;
  // In a dialog only one push button is default, so making one default takes it from the other.
  forward->setDefault(true);
  // On the last page Enter completes, wherever the focus was.
  if (FNav.CompleteEnabled()) ButtonComplete->setFocus();
  // The test runs again every time the connection page is entered, and leaving for any other page
  // aborts a running test.
  if (FNav.Page() == TWizardNavigator::pgConnection)
    ButtonTestClick();
  else
    FTest.Abort();
  // The page has changed, so the calibration timer is started or stopped to match.
  UpdateTimer();
}

void TDialogWizard::ButtonNextClick() {
  FNav.Next();
  ShowPage();
}

void TDialogWizard::ButtonPrevClick() {
  FNav.Prev();
  ShowPage();
}

void TDialogWizard::ButtonCompleteClick() {
  // Uses the controls as they are now, together with the seed from the last Seed call.
  const TWizardCompletion completion = wizard_completion::Build(Choices(), FSeed);
  if (OnComplete) OnComplete(completion);
  emit Completed(completion);
  // Back to the first page for the next opening; close() then hides the dialog, and hideEvent
  // stops the timer.
  FNav.Reset();
  ShowPage();
  close();
}

void TDialogWizard::ButtonCloseClick() { close(); }

void TDialogWizard::RadioDestClick() {
  // A destination chosen by hand brings its usual character set along.
  if (!FSettingChoices) {
    const TWizardChoices::TDest dest = RadioIcecast->isChecked()     ? TWizardChoices::dIcecast
                                       : RadioShoutcast->isChecked() ? TWizardChoices::dShoutcast
                                                                     : TWizardChoices::dLadio;
    ComboCharset->setCurrentText(wizard_completion::DefaultCharset(dest));
  }
  // SHOUTcast has no mounts, so the mount field and the random button are usable only for the
  // other two destinations.
  const bool mounts = !RadioShoutcast->isChecked();
  EditMount->setEnabled(mounts);
  BitMountRandom->setEnabled(mounts);
  EditMount->setToolTip(mounts ? QString() : QStringLiteral("SHOUTcastサーバーにはマウントがありません"));
  // Only the chosen destination's fields stay editable.
  ComboLadioList->setEnabled(RadioDestLadio->isChecked());
  EditIceServer->setEnabled(RadioIcecast->isChecked());
  SpinIcePort->setEnabled(RadioIcecast->isChecked());
  EditIcePass->setEnabled(RadioIcecast->isChecked());
  EditSHOUTServer->setEnabled(RadioShoutcast->isChecked());
  SpinSHOUTPort->setEnabled(RadioShoutcast->isChecked());
  EditSHOUTPass->setEnabled(RadioShoutcast->isChecked());
}

void TDialogWizard::RadioEncClick() {
  // Sample rate and channels can be chosen for MP3 only.
  const bool mp3 = RadioEncMP3->isChecked();
  ComboSampleRate->setEnabled(mp3);
  ComboChannel->setEnabled(mp3);
  const QString why = mp3 ? QString() : QStringLiteral("MP3のときだけ選べます");
  ComboSampleRate->setToolTip(why);
  ComboChannel->setToolTip(why);
}

void TDialogWizard::EditDJChange() { DisplayDJ->setText(BuildTripName(EditDJ->text())); }

void TDialogWizard::BitMountRandomClick() {
  // Without a RandomMount hook the button does nothing.
  if (FHooks.RandomMount) EditMount->setText(FHooks.RandomMount());
}

void TDialogWizard::RadioLisaClick() {
  // The hook receives 0 for live input, 1 for final output and 2 for the player.
  if (FHooks.SignalChoice) FHooks.SignalChoice(RadioLisaLast->isChecked() ? 1 : RadioLisaPlayer->isChecked() ? 2 : 0);
}

void TDialogWizard::ButtonTestClick() {
  // With no usable server, or an empty address, a reason is shown instead of starting a test.
  const auto server = wizard_completion::ChosenServer(Choices());
  if (!server || server->Server.isEmpty()) {
    LabelTestTarget->clear();
    LabelTestResult->setStyleSheet(QString());
    LabelTestResult->setText(RadioDestLadio->isChecked()
                                 ? QStringLiteral("中継サーバーが選ばれていないため、テストできません。"
                                                  "「サーバー設定」で中継サーバーを選んでください。")
                                 : QStringLiteral("サーバーのアドレスが入力されていません。"));
    return;
  }
  TWizardConnectionTest::TTarget t{server->Server, server->Port, server->Password, server->Type,
                                   EditMount->isEnabled() ? EditMount->text() : QString()};
  LabelTestTarget->setText(QStringLiteral("テスト先: %1:%2 (%3)")
                               .arg(t.Host)
                               .arg(t.Type == 1 ? t.Port + 1 : t.Port)
                               .arg(t.Type == 1 ? QStringLiteral("SHOUTcast") : QStringLiteral("Icecast 2")));
  LabelTestResult->setStyleSheet(QString());
  LabelTestResult->setText(QStringLiteral("接続しています…"));
  // Stays disabled until OnTestFinished, so only one test runs at a time from this button.
  ButtonTest->setEnabled(false);
  FTest.Start(t);
}

void TDialogWizard::OnTestFinished(TWizardConnectionTest::TVerdict verdict, const QString& explanation) {
  // Only vAccepted counts as success; every other verdict is shown in red with a cross.
  const bool ok = verdict == TWizardConnectionTest::vAccepted;
  LabelTestResult->setStyleSheet(ok ? QStringLiteral("color: #006000;") : QStringLiteral("color: #b00000;"));
  LabelTestResult->setText((ok ? QStringLiteral("✔ ") : QStringLiteral("✖ ")) + explanation);
  ButtonTest->setEnabled(true);
}

void TDialogWizard::UpdateTimer() {
  // The timer and calibration feed run only while the dialog is visible and on the calibration
  // page.
  const bool active = isVisible() && FNav.Page() == TWizardNavigator::pgCalibration;
  // No change means no hook call, so CalibrationActive is told only about transitions.
  if (active == Timer1.isActive()) return;
  if (active) {
    // Sends the current signal choice before the first tick asks for samples.
    RadioLisaClick();
    Timer1.start();
  } else {
    Timer1.stop();
  }
  if (FHooks.CalibrationActive) FHooks.CalibrationActive(active);
}

void TDialogWizard::Timer1Timer() {
  try {
    if (!FHooks.LatestSignal) return;
    const QByteArray block = FHooks.LatestSignal();
    // Bytes are read as 16-bit samples, and a trailing odd byte is dropped: a 4096-byte block
    // gives 2048 samples.
    const std::span<const int16_t> samples(reinterpret_cast<const int16_t*>(block.constData()),
                                           static_cast<size_t>(block.size()) / sizeof(int16_t));
    const auto level = wizard_calibration::MeterLevel(samples);
    // A block that MeterLevel rejects leaves both the meter and the figure as they were.
    if (!level) return;
    MusicGauge1->SetProgress(*level);
    // The grid is redrawn first so that the new points land on top of it.
    PaintBoxGrid1->RepaintGrid();
    QImage& canvas = PaintBoxGrid1->Canvas();
    const QRgb navy = qRgb(0x00, 0x00, 0x80);
    for (const QPoint& p : wizard_calibration::LissajousPoints(samples, ScrollBar1->value())) {
      const int x = PaintBoxGrid1->GetXPoint(p.x()), y = PaintBoxGrid1->GetYPoint(p.y());
      // Points that map outside the canvas are skipped rather than drawn at the edge.
      if (canvas.rect().contains(x, y)) canvas.setPixel(x, y, navy);
    }
    PaintBoxGrid1->update();
  } catch (...) {
    // A bad block is skipped; the next tick draws again.
  }
}

void TDialogWizard::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Showing the dialog again on the calibration page restarts the timer and the feed.
  UpdateTimer();
}

void TDialogWizard::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Hiding the dialog, including through close(), stops the timer and tells the hook.
  UpdateTimer();
}
