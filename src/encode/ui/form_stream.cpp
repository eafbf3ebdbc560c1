/*
 * Builds the Stream page's controls and keeps their enabled states in step with the encoder
 * programs that were found. The constructor lays out one group per format, each beside its radio
 * button, adds the save and queue groups, and connects the buttons. ApplyDetection stores the
 * detection in FFound, and EnsureAvailableEngine and EnableControls later derive enabled states
 * from it again. The engine handlers all go through ShowEngine, which picks the MP3 settings page
 * or the ACM list. Choices copies the controls into a TStreamChoices snapshot.
 */
#include "encode/ui/form_stream.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// setCurrentText selects the entry with exactly that text; if `initial` is not among the items,
// the combo keeps the first entry that addItems made current.
QComboBox* DropDown(const QStringList& items, const QString& initial, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->addItems(items);
  combo->setCurrentText(initial);
  return combo;
}

// Checkable, so that EngineGroup can keep one engine down.
QToolButton* EngineButton(const QString& text, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setCheckable(true);
  b->setAutoRaise(false);
  b->setMinimumWidth(56);
  return b;
}

// A format's radio button stands beside its group, which carries the caption.
QWidget* Beside(QRadioButton* radio, QWidget* group, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  // AlignTop keeps the radio level with the group's caption, and stretch 1 gives the spare width
  // to the group.
  h->addWidget(radio, 0, Qt::AlignTop);
  h->addWidget(group, 1);
  return row;
}

}  // namespace

TFormStream::TFormStream(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setWindowTitle(QStringLiteral("ストリーム"));
  setObjectName(QStringLiteral("FormStream"));

  EncType1 = new QRadioButton(this);
  EncType2 = new QRadioButton(this);
  EncType3 = new QRadioButton(this);
  // The radios have no text of their own, because the group caption names the format, so the
  // accessible name is what assistive tools read out.
  EncType1->setAccessibleName(QStringLiteral("MP3"));
  EncType2->setAccessibleName(QStringLiteral("Ogg Vorbis"));
  EncType3->setAccessibleName(QStringLiteral("AAC"));
  EncType4 = new QRadioButton(this);
  EncType5 = new QRadioButton(this);
  EncType4->setAccessibleName(QStringLiteral("Opus"));
  EncType5->setAccessibleName(QStringLiteral("FLAC"));
  // Each stands in its own row beside its group, so the exclusivity of
  // siblings does not apply: a button group makes them one choice.
  FormatGroup = new QButtonGroup(this);
  FormatGroup->addButton(EncType1);
  FormatGroup->addButton(EncType2);
  FormatGroup->addButton(EncType3);
  FormatGroup->addButton(EncType4);
  FormatGroup->addButton(EncType5);
  // MP3 is the starting choice, the same as EncType1 = true in TStreamChoices.
  EncType1->setChecked(true);

  auto* left = new QVBoxLayout;
  left->addWidget(Beside(EncType1, BuildMp3Group(), this));
  left->addWidget(Beside(EncType2, BuildOggGroup(), this));
  left->addWidget(Beside(EncType3, BuildAacGroup(), this));
  left->addWidget(Beside(EncType4, BuildOpusGroup(), this));
  left->addWidget(Beside(EncType5, BuildFlacGroup(), this));
  left->addStretch(1);
  auto* right = new QVBoxLayout;
  right->addWidget(BuildSaveGroup());
  right->addWidget(BuildQueueGroup());
  right->addStretch(1);
  auto* top = new QHBoxLayout(this);
  // The stretch of 3 to 2 gives the formats column three fifths of any extra width and the save
  // and queue column two fifths.
  top->addLayout(left, 3);
  top->addLayout(right, 2);

  connect(SpeedGogo, &QToolButton::clicked, this, &TFormStream::SpeedGogoClick);
  connect(SpeedLame, &QToolButton::clicked, this, &TFormStream::SpeedLameClick);
  connect(SpeedACM, &QToolButton::clicked, this, &TFormStream::SpeedACMClick);
  connect(ButtonSaveDirSel, &QPushButton::clicked, this, &TFormStream::ButtonSaveDirSelClick);
  // The "..." button only emits ACMChangeRequested; what opens is up to the receiver.
  connect(ButtonACMChange, &QPushButton::clicked, this, &TFormStream::ACMChangeRequested);
}

QWidget* TFormStream::BuildMp3Group() {
  GroupMP3Encode = new QGroupBox(QStringLiteral("MP3エンコード"), this);
  Panel1 = new QWidget(GroupMP3Encode);
  SpeedGogo = EngineButton(QStringLiteral("GOGO"), Panel1);
  SpeedLame = EngineButton(QStringLiteral("LAME"), Panel1);
  SpeedACM = EngineButton(QStringLiteral("ACM"), Panel1);
  // Exclusive: checking one engine unchecks the others. EnsureAvailableEngine lifts this for a
  // moment when it has to leave none down.
  EngineGroup = new QButtonGroup(this);
  EngineGroup->setExclusive(true);
  EngineGroup->addButton(SpeedGogo);
  EngineGroup->addButton(SpeedLame);
  EngineGroup->addButton(SpeedACM);
  // LAME starts down, the same as the default Engine of TStreamChoices.
  SpeedLame->setChecked(true);
  auto* buttons = new QHBoxLayout(Panel1);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->addWidget(SpeedGogo);
  buttons->addWidget(SpeedLame);
  buttons->addWidget(SpeedACM);
  buttons->addStretch(1);

  // Page 0 holds the GOGO and LAME settings and page 1 the ACM profile list. The order of the
  // addWidget calls below fixes these indexes, which ShowEngine relies on.
  PageControl1 = new QStackedWidget(GroupMP3Encode);
  auto* page0 = new QWidget(PageControl1);
  // Choices stores the index (0 mono, 1 stereo), so the order of these two entries matters.
  EncodeChannel = DropDown({QStringLiteral("モノラル"), QStringLiteral("ステレオ")}, QStringLiteral("モノラル"), page0);
  EncodeSRate = DropDown(stream_lists::Mp3SampleRates(), "44100", page0);
  // "56" is index 6 of the list, which matches EncodeBrateIndex = 6 and EncodeBrate = "56" in
  // TStreamChoices.
  EncodeBrate = DropDown(stream_lists::Mp3Bitrates(), "56", page0);
  EncodeUsePsyAnalize = new QCheckBox(QStringLiteral("音響モデル演算"), page0);
  EncodeUseLPF = new QCheckBox(QStringLiteral("16KHz LPF"), page0);
  EncodeUsePsyAnalize->setChecked(true);
  EncodeUseLPF->setChecked(true);
  auto* form = new QFormLayout(page0);
  form->addRow(QStringLiteral("チャネル:"), EncodeChannel);
  form->addRow(QStringLiteral("サンプルレート:"), EncodeSRate);
  form->addRow(QStringLiteral("ビットレート:"), EncodeBrate);
  form->addRow(EncodeUsePsyAnalize);
  form->addRow(EncodeUseLPF);

  auto* page1 = new QWidget(PageControl1);
  ListACM = new QListWidget(page1);
  ButtonACMChange = new QPushButton(QStringLiteral("..."), page1);
  ButtonACMChange->setMaximumWidth(32);
  auto* acm = new QHBoxLayout(page1);
  acm->addWidget(ListACM, 1);
  acm->addWidget(ButtonACMChange, 0, Qt::AlignTop);
  PageControl1->addWidget(page0);
  PageControl1->addWidget(page1);

  auto* v = new QVBoxLayout(GroupMP3Encode);
  v->addWidget(Panel1);
  v->addWidget(PageControl1);
  return GroupMP3Encode;
}

QWidget* TFormStream::BuildOggGroup() {
  GroupOggEncode = new QGroupBox(QStringLiteral("Ogg Vorbis エンコード（オプション）"), this);
  VorbisPanel = new QLabel(GroupOggEncode);
  SetStrip(VorbisPanel, false);
  TrackQuality = new QSlider(Qt::Horizontal, GroupOggEncode);
  // The slider is the quality times 100: -10 stands for -0.1, and the starting 80 for 0.8.
  TrackQuality->setRange(-10, 100);
  TrackQuality->setTickInterval(5);
  TrackQuality->setTickPosition(QSlider::TicksBelow);
  TrackQuality->setValue(80);
  auto* form = new QFormLayout(GroupOggEncode);
  form->addRow(VorbisPanel);
  form->addRow(QStringLiteral("クオリティ:"), TrackQuality);
  return GroupOggEncode;
}

QWidget* TFormStream::BuildAacGroup() {
  GroupAACEncode = new QGroupBox(QStringLiteral("AAC エンコード（オプション）"), this);
  AACPanel = new QLabel(GroupAACEncode);
  SetStrip(AACPanel, false);
  ComboAACBit = DropDown({"16", "20", "24", "32", "40", "48", "56", "64", "80", "96", "112", "128", "160", "192", "224",
                          "256", "360"},
                         "16", GroupAACEncode);
  // LC is what the AAC program here really makes; HE stays listed so that
  // stored settings load, and a start with it is refused with a reason.
  ComboAACType = DropDown({"HE", "LC"}, "LC", GroupAACEncode);
  auto* form = new QFormLayout(GroupAACEncode);
  form->addRow(AACPanel);
  form->addRow(QStringLiteral("ビットレート:"), ComboAACBit);
  form->addRow(QStringLiteral("種類:"), ComboAACType);
  return GroupAACEncode;
}

QWidget* TFormStream::BuildOpusGroup() {
  GroupOpusEncode = new QGroupBox(QStringLiteral("Opus エンコード（Ogg）"), this);
  OpusPanel = new QLabel(GroupOpusEncode);
  SetStrip(OpusPanel, false);
  // "96" matches the default Opus bit-rate of TStreamChoices and TOpusEnc.
  ComboOpusBit = DropDown(stream_lists::OpusBitrates(), "96", GroupOpusEncode);
  auto* form = new QFormLayout(GroupOpusEncode);
  form->addRow(OpusPanel);
  form->addRow(QStringLiteral("ビットレート:"), ComboOpusBit);
  return GroupOpusEncode;
}

QWidget* TFormStream::BuildFlacGroup() {
  GroupFlacEncode = new QGroupBox(QStringLiteral("FLAC エンコード（Ogg、ロスレス）"), this);
  FlacPanel = new QLabel(GroupFlacEncode);
  SetStrip(FlacPanel, false);
  // Choices reads the level back from the text with toInt, so "5" becomes 5.
  ComboFlacLevel = DropDown(stream_lists::FlacLevels(), "5", GroupFlacEncode);
  ComboFlacLevel->setToolTip(QStringLiteral("音は同じです。大きいほどデータが小さくなり、CPU を多く使います。"));
  auto* form = new QFormLayout(GroupFlacEncode);
  form->addRow(FlacPanel);
  form->addRow(QStringLiteral("圧縮レベル:"), ComboFlacLevel);
  return GroupFlacEncode;
}

QWidget* TFormStream::BuildSaveGroup() {
  GroupStreamSave = new QGroupBox(QStringLiteral("放送を記録する"), this);
  CheckSaveStreamWave = new QCheckBox(QStringLiteral("生データ(WAVE)"), GroupStreamSave);
  CheckSaveStreamMP3 = new QCheckBox(QStringLiteral("エンコードデータ"), GroupStreamSave);
  EditSaveStream = new QLineEdit(GroupStreamSave);
  ButtonSaveDirSel = new QPushButton(QStringLiteral("..."), GroupStreamSave);
  ButtonSaveDirSel->setMaximumWidth(32);
  auto* folder = new QHBoxLayout;
  folder->addWidget(EditSaveStream, 1);
  folder->addWidget(ButtonSaveDirSel);
  // The order of the entries is the stored split mode: index 0 no split, 1 every N minutes, 2 each
  // full hour.
  ComboSplit = DropDown({QStringLiteral("分割しない"), QStringLiteral("指定の分数ごと"), QStringLiteral("毎正時")},
                        QStringLiteral("分割しない"), GroupStreamSave);
  ComboSplit->setToolTip(QStringLiteral("保存するファイル（WAVE とエンコードデータ）を区切って別のファイルにします（名前の末尾 -0001, -0002 …）。"));
  SpinSplitMinutes = new QSpinBox(GroupStreamSave);
  // 1 to 1440 minutes, the same bounds TRecordingSplit clamps its minutes to.
  SpinSplitMinutes->setRange(1, 24 * 60);
  SpinSplitMinutes->setValue(60);
  SpinSplitMinutes->setSuffix(QStringLiteral(" 分"));
  // The minutes matter only for "every N minutes".
  connect(ComboSplit, &QComboBox::currentIndexChanged, SpinSplitMinutes,
          [this](int index) { SpinSplitMinutes->setEnabled(index == 1 && ComboSplit->isEnabled()); });
  // Disabled at the start because the combo starts on index 0, and making the already current
  // entry current again emits no change.
  SpinSplitMinutes->setEnabled(false);
  auto* split = new QHBoxLayout;
  split->addWidget(new QLabel(QStringLiteral("保存ファイルの分割:"), GroupStreamSave));
  split->addWidget(ComboSplit, 1);
  split->addWidget(SpinSplitMinutes);
  auto* v = new QVBoxLayout(GroupStreamSave);
  v->addWidget(CheckSaveStreamWave);
  v->addWidget(CheckSaveStreamMP3);
  v->addLayout(folder);
  v->addLayout(split);
  return GroupStreamSave;
}

QWidget* TFormStream::BuildQueueGroup() {
  GroupQueueMonitor = new QGroupBox(QStringLiteral("キューモニタ"), this);
  QueueMon = new QTreeWidget(GroupQueueMonitor);
  QueueMon->setColumnCount(2);
  QueueMon->setHeaderHidden(true);
  QueueMon->setRootIsDecorated(false);
  // A single row: the label in column 0 and the count in column 1, which SetMeterQueue rewrites.
  QueueMon->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("メーター"), QStringLiteral("0")}));
  QueueMon->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  QueueMon->setMaximumHeight(60);
  auto* v = new QVBoxLayout(GroupQueueMonitor);
  v->addWidget(QueueMon);
  return GroupQueueMonitor;
}

void TFormStream::SetStrip(QLabel* strip, bool available) {
  // QColor::fromRgb reads the value as RGB and ignores any alpha byte. Without autoFillBackground
  // a label does not paint the palette's Window colour, so the strip would show no colour.
  const unsigned rgb = available ? kAvailableColor : kNotAvailableColor;
  strip->setText(available ? QStringLiteral("Available") : QStringLiteral("Not Available"));
  strip->setAlignment(Qt::AlignCenter);
  strip->setAutoFillBackground(true);
  QPalette pal = strip->palette();
  pal.setColor(QPalette::Window, QColor::fromRgb(rgb));
  pal.setColor(QPalette::WindowText, available ? Qt::black : Qt::white);
  strip->setPalette(pal);
}

void TFormStream::ApplyDetection(const TCurrentModes& found) {
  // Kept, so that EnsureAvailableEngine and a later EnableControls work from this detection.
  FFound = found;
  // A missing program would put silence on air; its engine cannot be chosen.
  SpeedGogo->setEnabled(found.Contains(TCurrentMode::cmMP3));
  SpeedLame->setEnabled(found.Contains(TCurrentMode::cmLame));
  SpeedACM->setEnabled(found.Contains(TCurrentMode::cmACM));
  EnsureAvailableEngine();
  const bool ogg = found.Contains(TCurrentMode::cmOgg);
  const bool aac = found.Contains(TCurrentMode::cmAAC);
  SetStrip(VorbisPanel, ogg);
  SetStrip(AACPanel, aac);
  // Unlike ApplyFormat, this moves the choice to MP3 whenever Vorbis is missing, whichever format
  // was checked; the same holds for AAC below.
  if (!ogg) {
    EncType2->setEnabled(false);
    EncType1->setChecked(true);
  }
  if (!aac) {
    EncType3->setEnabled(false);
    EncType1->setChecked(true);
  }
  ApplyFormat(EncType4, OpusPanel, found.Contains(TCurrentMode::cmOpus));
  ApplyFormat(EncType5, FlacPanel, found.Contains(TCurrentMode::cmFlac));
  // Re-runs the handler of the engine left down so that the settings page and the psy and LPF
  // boxes match it. When no engine is down, the LAME view is shown: page 0 with both boxes off.
  if (SpeedGogo->isChecked()) SpeedGogoClick();
  else if (SpeedACM->isChecked()) SpeedACMClick();
  else SpeedLameClick();
}

void TFormStream::ApplyFormat(QRadioButton* radio, QLabel* strip, bool available) {
  SetStrip(strip, available);
  radio->setEnabled(available);
  // The choice moves to MP3 only when the lost format was the checked one.
  if (!available && radio->isChecked()) EncType1->setChecked(true);
}

void TFormStream::EnsureAvailableEngine() {
  QAbstractButton* chosen = EngineGroup->checkedButton();
  // checkedButton is null when no engine is down; a found engine that is down stays as it is.
  if (chosen && FFound.Contains(EngineMode(chosen))) return;
  // Fallback order: LAME first, then GOGO, then ACM.
  for (QToolButton* b : {SpeedLame, SpeedGogo, SpeedACM}) {
    if (FFound.Contains(EngineMode(b))) {
      b->setChecked(true);  // the group unchecks the missing one
      return;
    }
  }
  // No MP3 engine at all: none stays down. An exclusive group refuses to
  // uncheck its checked button, so exclusivity is lifted for the moment.
  EngineGroup->setExclusive(false);
  for (QAbstractButton* b : EngineGroup->buttons()) b->setChecked(false);
  EngineGroup->setExclusive(true);
}

TCurrentMode TFormStream::EngineMode(const QAbstractButton* button) const {
  // Any button other than GOGO or ACM maps to cmLame.
  if (button == SpeedGogo) return TCurrentMode::cmMP3;
  if (button == SpeedACM) return TCurrentMode::cmACM;
  return TCurrentMode::cmLame;
}

void TFormStream::SelectEncodeBrate(const QString& stored) {
  // An unknown stored text gives -1, which clears the selection, so Choices then reads index -1
  // and an empty text. "360" lands on the last entry, "320".
  EncodeBrate->setCurrentIndex(stream_lists::Mp3BitrateIndex(stored));
}

void TFormStream::EnableControls(bool enable) {
  for (QWidget* w : std::initializer_list<QWidget*>{EncType1, EncodeChannel, EncodeSRate, EncodeBrate,
                                                    EncodeUsePsyAnalize, EncodeUseLPF, TrackQuality, ComboAACBit,
                                                    ComboAACType, ComboOpusBit, ComboFlacLevel, ComboSplit,
                                                    SpinSplitMinutes, CheckSaveStreamWave, CheckSaveStreamMP3,
                                                    ButtonSaveDirSel, Panel1, PageControl1})
    w->setEnabled(enable);
  // A format radio is enabled only when the page is enabled and its program was found, so enabling
  // never brings back a missing format.
  EncType2->setEnabled(enable && FFound.Contains(TCurrentMode::cmOgg));
  EncType3->setEnabled(enable && FFound.Contains(TCurrentMode::cmAAC));
  EncType4->setEnabled(enable && FFound.Contains(TCurrentMode::cmOpus));
  EncType5->setEnabled(enable && FFound.Contains(TCurrentMode::cmFlac));
  // Read-only rather than disabled: on air the path can still be selected and copied.
  EditSaveStream->setReadOnly(!enable);
  // The loop above turned on the minutes box and the psy and LPF boxes without condition. These
  // lines narrow them back to the "every N minutes" mode and the GOGO engine.
  if (enable) {
    SpinSplitMinutes->setEnabled(ComboSplit->currentIndex() == 1);
    EncodeUsePsyAnalize->setEnabled(SpeedGogo->isChecked());
    EncodeUseLPF->setEnabled(SpeedGogo->isChecked());
  }
}

void TFormStream::ShowEngine(bool gogo, int page) {
  EncodeUsePsyAnalize->setEnabled(gogo);
  EncodeUseLPF->setEnabled(gogo);
  // 0 shows the MP3 settings and 1 the ACM list, in the order BuildMp3Group added them.
  PageControl1->setCurrentIndex(page);
}

// The three handlers differ only in their arguments. GOGO gets page 0 with the boxes on, LAME page
// 0 with them off, and ACM the profile list with them off.
void TFormStream::SpeedGogoClick() { ShowEngine(true, 0); }
void TFormStream::SpeedLameClick() { ShowEngine(false, 0); }
void TFormStream::SpeedACMClick() { ShowEngine(false, 1); }

// On every show the engine view is redrawn from the button that is down; when none is down,
// nothing changes.
void TFormStream::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (SpeedGogo->isChecked()) SpeedGogoClick();
  else if (SpeedLame->isChecked()) SpeedLameClick();
  else if (SpeedACM->isChecked()) SpeedACMClick();
}

// PageClosed goes out on every close request, before the base handler deals with the event.
void TFormStream::closeEvent(QCloseEvent* event) {
  emit PageClosed();
  QWidget::closeEvent(event);
}

void TFormStream::ButtonSaveDirSelClick() {
  const QString dir = QFileDialog::getExistingDirectory(this, QString(), EditSaveStream->text());
  // An empty result means the dialog was cancelled, and the folder stays as it was.
  if (!dir.isEmpty()) EditSaveStream->setText(dir);
}

void TFormStream::SetMeterQueue(int count) {
  // The count goes to column 1 of the single queue row; if that row is missing, nothing happens.
  if (QTreeWidgetItem* row = QueueMon->topLevelItem(0)) row->setText(1, QString::number(count));
}

TStreamChoices TFormStream::Choices() const {
  TStreamChoices c;
  c.EncType1 = EncType1->isChecked();
  // EncType3 (AAC) is not copied: TStreamChoices takes AAC to mean that none of the other four is
  // set.
  c.EncType2 = EncType2->isChecked();
  c.EncType4 = EncType4->isChecked();
  c.EncType5 = EncType5->isChecked();
  // With no engine down, the snapshot says Lame.
  c.Engine = SpeedGogo->isChecked() ? TMp3Engine::Gogo : SpeedACM->isChecked() ? TMp3Engine::ACM : TMp3Engine::Lame;
  c.EncodeChannel = EncodeChannel->currentIndex();
  c.EncodeSRate = EncodeSRate->currentText();
  c.EncodeBrateIndex = EncodeBrate->currentIndex();
  c.EncodeBrate = EncodeBrate->currentText();
  c.EncodeUsePsyAnalize = EncodeUsePsyAnalize->isChecked();
  c.EncodeUseLPF = EncodeUseLPF->isChecked();
  c.TrackQuality = TrackQuality->value();
  // The bit-rate and level combos are read through toInt, which gives 0 for text that is not a
  // number.
  c.ComboAACBit = ComboAACBit->currentText().toInt();
  c.ComboAACType = ComboAACType->currentIndex();
  c.ComboOpusBit = ComboOpusBit->currentText().toInt();
  c.ComboFlacLevel = ComboFlacLevel->currentText().toInt();
  c.CheckSaveStreamWave = CheckSaveStreamWave->isChecked();
  c.CheckSaveStreamMP3 = CheckSaveStreamMP3->isChecked();
  c.EditSaveStream = EditSaveStream->text();
  // The combo index is the stored split mode that TRecordingSplit::ModeFromInt reads back.
  c.SplitMode = ComboSplit->currentIndex();
  c.SplitMinutes = SpinSplitMinutes->value();
  return c;
}
