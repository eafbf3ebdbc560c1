/*
 * Builds and runs the Internal page: the playlist table, the transport and position bar, the
 * preamp and mute controls, the listen level, the call-audio receiver and the virtual mix. Widgets
 * write straight into the player, the live mute mirror or the audio system's controls through
 * signal lambdas. The player's own signals and two one-second timers carry state back to the page.
 * After construction the owner calls StartTimers, and the destructor stops the timers before it
 * switches off the virtual mix and the receiver.
 */
#include "audio/ui/form_internal.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "audio/audio_system.h"
#include "audio/internal_player.h"
#include "audio/live_mute_mirror.h"
#include "audio/music_files.h"
#include "audio/orrin_control.h"
#include "audio/skype_receiver.h"
#include "audio/ui/dialog_select_loopback.h"
#include "audio/ui/gauge_presets.h"
#include "audio/ui/playlist_model.h"
#include "audio/virtual_mix.h"

namespace {
// Makes an unplaced tool button with a caption, a tooltip and optional toggle behaviour. The
// caller puts it into a layout.
QToolButton* Tool(const QString& text, const QString& hint, QWidget* parent, bool checkable = false) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setToolTip(hint);
  b->setCheckable(checkable);
  return b;
}

// Levels arrive in tenths of a dB (-400..0): the bar takes that range.
QProgressBar* Meter(QWidget* parent) {
  auto* m = new QProgressBar(parent);
  SetupPageMeter(m);
  m->setFixedWidth(12);
  return m;
}

// Vertical bar with the given range and a starting value of 0. The range must therefore include 0,
// as every range passed here does.
QScrollBar* VerticalBar(int min, int max, QWidget* parent) {
  auto* bar = new QScrollBar(Qt::Vertical, parent);
  bar->setRange(min, max);
  bar->setValue(0);
  bar->setMinimumHeight(90);
  return bar;
}

// Tooltip for the disabled call-audio button. It is set when the layout is built and again by
// Timer1Timer whenever no call application is found.
const QString kNoCallApp = QStringLiteral("通話アプリケーションが起動していないため使えません");
}  // namespace

// The order in this body matters. FModel must exist before BuildLayout hands it to the table, and
// BuildLayout must run before ShowSongData and before the mirror connection, because both use
// widgets it creates.
TFormInternal::TFormInternal(TAudioSystem& audio, TLiveMuteMirror& mirror, TInternalPlayer& player,
                             TDialogSelectLoopback& selectLoopback, const QString& programDir,
                             QWidget* parent)
    : QWidget(parent),
      CallPort(TSkypeReceiver::kPort),
      FAudio(audio),
      FMirror(mirror),
      FPlayer(player),
      FSelectLoopback(selectLoopback),
      FSkype(std::make_unique<TSkypeReceiver>(audio.MasterOfSkype())),
      FVirtualMix(std::make_unique<TVirtualMix>(audio.MixerOfLoopback(), programDir)) {
  setWindowTitle(QStringLiteral("インターナル"));
  CtrlDown = [] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier); };
  RunSelectDialog = [](TDialogSelectLoopback& dialog) { dialog.exec(); };
  FModel = new TPlaylistModel(player, this);
  BuildLayout();
  ShowSongData();
  // The player's volume is the negated bar value: volume 12 puts the bar at -12. The inequality
  // check stops the bar's valueChanged handler from setting the same volume back on the player,
  // which would loop.
  connect(&player, &TInternalPlayer::StateChanged, this, [this] { ShowSongData(); });
  connect(&player, &TInternalPlayer::VolumeChanged, this, [this](int v) {
    if (IntlPreScrollBar->value() != -v) IntlPreScrollBar->setValue(-v);
  });
  // Connected to setChecked, not to a click, so a mute change made elsewhere updates the button
  // without going back into SetMuted.
  connect(&mirror, &TLiveMuteMirror::Changed, SpeedLiveMute, &QToolButton::setChecked);
  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  // Timer1 polls for a call application, and Timer2 refreshes the time label and the position bar.
  // Neither timer runs until StartTimers.
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer2 = new QTimer(this);
  Timer2->setInterval(1000);
  connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
}

// The timers are stopped first so that no tick can reach the receiver or the player while they are
// being torn down.
TFormInternal::~TFormInternal() {
  StopTimers();
  // The worker must have ended before the library goes; the receiver's
  // connections go with it.
  FVirtualMix->SwitchOff();
  FSkype->Deactivate();
}

// Timer1Timer is run at once, so the call-audio button is correct straight away rather than after
// the first one-second tick.
void TFormInternal::StartTimers() {
  Timer1->start();
  Timer2->start();
  Timer1Timer();
}

void TFormInternal::StopTimers() {
  Timer1->stop();
  Timer2->stop();
}

// The playlist column takes three parts of the width and the control grid takes two. The gain
// bars, meters and buttons are stored in members so that the handlers and the audio side can reach
// them.
void TFormInternal::BuildLayout() {
  auto* root = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  root->addLayout(left, 3);

  auto* bar1 = new QHBoxLayout;
  ToolIntlPlay = Tool(QStringLiteral("▶"), QStringLiteral("再生"), this);
  ToolIntlStop = Tool(QStringLiteral("■"), QStringLiteral("停止"), this);
  ToolIntlPrev = Tool(QStringLiteral("|◀"), QStringLiteral("前のトラック"), this);
  ToolIntlNext = Tool(QStringLiteral("▶|"), QStringLiteral("次のトラック"), this);
  TooliTunes =
      Tool(QStringLiteral("iTunes"), QStringLiteral("iTunes はこの環境にないため連携できません"), this, true);
  TooliTunes->setEnabled(false);
  TimeLabel = new QLabel(QStringLiteral("00:00"), this);
  TimeLabel->setFrameShape(QFrame::Panel);
  TimeLabel->setFrameShadow(QFrame::Sunken);
  TimeLabel->setMinimumWidth(60);
  TimeLabel->setAlignment(Qt::AlignCenter);
  for (QWidget* w :
       std::initializer_list<QWidget*>{ToolIntlPlay, ToolIntlStop, ToolIntlPrev, ToolIntlNext, TooliTunes})
    bar1->addWidget(w);
  bar1->addWidget(TimeLabel);
  EditSongData = new QLineEdit(this);
  EditSongData->setReadOnly(true);
  bar1->addWidget(EditSongData, 1);
  left->addLayout(bar1);

  YTrackBar1 = new QSlider(Qt::Horizontal, this);
  // The range stays empty until Timer2Timer sets a maximum from the stream length.
  YTrackBar1->setRange(0, 0);
  left->addWidget(YTrackBar1);

  ListView1 = new QTableView(this);
  ListView1->setModel(FModel);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->verticalHeader()->hide();
  // The first two columns share the spare width, and the third is sized to its contents.
  ListView1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  ListView1->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  ListView1->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  ListView1->viewport()->setAcceptDrops(true);
  // Drops arrive on the viewport rather than on the table itself, so eventFilter below handles
  // them.
  ListView1->viewport()->installEventFilter(this);
  left->addWidget(ListView1, 1);

  auto* bar2 = new QHBoxLayout;
  ToolOpen = Tool(QStringLiteral("開く"), QStringLiteral("音楽ファイルを開く"), this);
  ToolDelete = Tool(QStringLiteral("削除"), QStringLiteral("リストから削除する"), this);
  ToolPlay = Tool(QStringLiteral("▶"), QStringLiteral("プレイリスト再生開始"), this);
  ToolStop = Tool(QStringLiteral("■"), QStringLiteral("停止"), this);
  ToolCont = Tool(QStringLiteral("連続"), QStringLiteral("連続再生"), this, true);
  ToolRepeat = Tool(QStringLiteral("リピート"), QStringLiteral("リピート"), this, true);
  ToolUp = Tool(QStringLiteral("▲"), QStringLiteral("上へ"), this);
  ToolDown = Tool(QStringLiteral("▼"), QStringLiteral("下へ"), this);
  for (QWidget* w : std::initializer_list<QWidget*>{ToolOpen, ToolDelete, ToolPlay, ToolStop, ToolCont,
                                                    ToolRepeat, ToolUp, ToolDown})
    bar2->addWidget(w);
  bar2->addStretch(1);
  left->addLayout(bar2);

  // Right column: gains, live mute, listen level, call audio, virtual mix.
  auto* right = new QGridLayout;
  root->addLayout(right, 2);
  auto* preBox = new QGroupBox(QStringLiteral("プリアンプ"), this);
  auto* pre = new QGridLayout(preBox);
  // The range runs from -30 at the top, labelled +30dB, to 90 at the bottom, labelled -90dB. The
  // player is given the negated value.
  IntlPreScrollBar = VerticalBar(-30, 90, preBox);
  pre->addWidget(new QLabel(QStringLiteral("+30dB"), preBox), 0, 0, Qt::AlignTop);
  pre->addWidget(new QLabel(QStringLiteral("-90dB"), preBox), 1, 0, Qt::AlignBottom);
  pre->addWidget(IntlPreScrollBar, 0, 1, 2, 1);
  BitIntlPreN = Tool(QStringLiteral("0dB"), QString(), preBox);
  SpeedInternalMute = Tool(QStringLiteral("ミュート"), QString(), preBox, true);
  pre->addWidget(BitIntlPreN, 2, 0, 1, 2);
  pre->addWidget(SpeedInternalMute, 3, 0, 1, 2);
  right->addWidget(preBox, 0, 0, 2, 1);

  auto* liveBox = new QGroupBox(QStringLiteral("ライブミュート"), this);
  auto* live = new QVBoxLayout(liveBox);
  SpeedLiveMute = Tool(QStringLiteral("ミュート"), QString(), liveBox, true);
  // Starts from the mirror's current state. Later changes arrive through the Changed connection in
  // the constructor.
  SpeedLiveMute->setChecked(FMirror.Muted());
  live->addWidget(SpeedLiveMute);
  right->addWidget(liveBox, 0, 1);

  auto* listen = new QVBoxLayout;
  listen->addWidget(new QLabel(QStringLiteral("リッスン音量:"), this));
  InternalVolume = new QSlider(Qt::Horizontal, this);
  InternalVolume->setRange(-5001, 0);
  InternalVolume->setValue(0);
  listen->addWidget(InternalVolume);
  right->addLayout(listen, 1, 1);

  auto* skypeBox = new QGroupBox(QStringLiteral("スカイプ"), this);
  auto* skype = new QHBoxLayout(skypeBox);
  SkypeInButton = Tool(QStringLiteral("スカイプ"), kNoCallApp, skypeBox, true);
  SkypeInButton->setEnabled(false);
  ScrollDest = VerticalBar(-300, 300, skypeBox);
  MeterMyself = Meter(skypeBox);
  MeterDestination = Meter(skypeBox);
  skype->addWidget(SkypeInButton);
  skype->addWidget(ScrollDest);
  auto* skypeMeters = new QGridLayout;
  skypeMeters->addWidget(MeterMyself, 0, 0, Qt::AlignHCenter);
  skypeMeters->addWidget(MeterDestination, 0, 1, Qt::AlignHCenter);
  skypeMeters->addWidget(new QLabel(QStringLiteral("Live"), skypeBox), 1, 0);
  skypeMeters->addWidget(new QLabel(QStringLiteral("Dest."), skypeBox), 1, 1);
  skype->addLayout(skypeMeters);
  right->addWidget(skypeBox, 2, 0);

  auto* vmixBox = new QGroupBox(QStringLiteral("バーチャルミックス(Vista, 7)"), this);
  auto* vmix = new QHBoxLayout(vmixBox);
  VirtualMixOn =
      Tool(QStringLiteral("ON"), QStringLiteral("再設定はCtrlを押しながらONをクリック"), vmixBox, true);
  ScrollVMix = VerticalBar(-300, 300, vmixBox);
  MeterMyself2 = Meter(vmixBox);
  MeterMix = Meter(vmixBox);
  vmix->addWidget(VirtualMixOn);
  vmix->addWidget(ScrollVMix);
  auto* vmixMeters = new QGridLayout;
  vmixMeters->addWidget(MeterMyself2, 0, 0, Qt::AlignHCenter);
  vmixMeters->addWidget(MeterMix, 0, 1, Qt::AlignHCenter);
  vmixMeters->addWidget(new QLabel(QStringLiteral("Live"), vmixBox), 1, 0);
  vmixMeters->addWidget(new QLabel(QStringLiteral("Mix"), vmixBox), 1, 1);
  vmix->addLayout(vmixMeters);
  right->addWidget(vmixBox, 2, 1);

  // The lambdas below hold a reference into the audio system's controls, so the audio system must
  // outlive this page's widgets.
  auto& c = FAudio.Controls();
  connect(ToolOpen, &QToolButton::clicked, this, [this] { ToolOpenClick(); });
  connect(ToolDelete, &QToolButton::clicked, this, [this] { ToolDeleteClick(); });
  connect(ToolUp, &QToolButton::clicked, this, [this] { ToolUpClick(); });
  connect(ToolDown, &QToolButton::clicked, this, [this] { ToolDownClick(); });
  connect(ToolPlay, &QToolButton::clicked, this, [this] { ToolPlayClick(); });
  // A double-click plays the selected row, exactly as the play button does.
  connect(ListView1, &QTableView::doubleClicked, this, [this] { ToolPlayClick(); });
  connect(ToolIntlPlay, &QToolButton::clicked, this, [this] { FPlayer.Play(); });
  connect(ToolIntlStop, &QToolButton::clicked, this, [this] { FPlayer.Stop(); });
  connect(ToolStop, &QToolButton::clicked, this, [this] { FPlayer.Stop(); });
  connect(ToolIntlNext, &QToolButton::clicked, this, [this] { ToolIntlNextClick(); });
  connect(ToolIntlPrev, &QToolButton::clicked, this, [this] { ToolIntlPrevClick(); });
  // The continuous and repeat toggles only set player flags. The player decides what they mean
  // when a track ends.
  connect(ToolCont, &QToolButton::toggled, this, [this](bool on) { FPlayer.Continuous = on; });
  connect(ToolRepeat, &QToolButton::toggled, this, [this](bool on) { FPlayer.Repeat = on; });
  // A seek happens only when the slider is released, not while it is being dragged. Timer2Timer
  // leaves the bar alone during a drag.
  connect(YTrackBar1, &QSlider::sliderReleased, this, [this] { YTrackBar1MouseUp(); });
  connect(IntlPreScrollBar, &QScrollBar::valueChanged, this, [this](int v) {
    if (FPlayer.GetVolume() != -v) FPlayer.SetVolume(-v);
  });
  // Resetting the bar to 0 goes through its valueChanged handler, which sets the player's volume
  // to 0.
  connect(BitIntlPreN, &QToolButton::clicked, this, [this] { IntlPreScrollBar->setValue(0); });
  connect(SpeedInternalMute, &QToolButton::toggled, this, [&c](bool on) { c.SpeedInternalMute = on; });
  // Uses clicked rather than toggled: the mirror's own setChecked does not emit clicked, so it
  // cannot echo back here.
  connect(SpeedLiveMute, &QToolButton::clicked, this, [this](bool on) { FMirror.SetMuted(on); });
  connect(InternalVolume, &QSlider::valueChanged, this, [&c](int v) { c.InternalVolume = v; });
  connect(ScrollDest, &QScrollBar::valueChanged, this, [&c](int v) { c.ScrollDest = v; });
  connect(ScrollVMix, &QScrollBar::valueChanged, this, [&c](int v) { c.ScrollVMix = v; });
  connect(SkypeInButton, &QToolButton::clicked, this, [this] { SkypeInButtonClick(); });
  connect(VirtualMixOn, &QToolButton::clicked, this, [this] { VirtualMixOnClick(); });
}

// The field is empty when the player has no stream path. Otherwise it shows "Name (Artist)" from
// the stream tag.
void TFormInternal::ShowSongData() {
  const auto& tag = FPlayer.StreamTag();
  EditSongData->setText(FPlayer.StreamPath().isEmpty() ? QString() : tag.Name + " (" + tag.Artist + ")");
}

// Returns -1 when nothing is selected. Single selection mode means at most one row is ever
// selected.
int TFormInternal::SelectedRow() const {
  const auto rows = ListView1->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

// A negative row leaves the table with nothing selected.
void TFormInternal::SelectRow(int row) {
  ListView1->selectionModel()->clearSelection();
  if (row >= 0) ListView1->selectRow(row);
}

void TFormInternal::ToolOpenClick() {
  const QStringList files = QFileDialog::getOpenFileNames(this, QStringLiteral("音楽ファイルを開く"),
                                                          QString(), TMusicFiles::DialogFilter());
  for (const QString& f : files) FPlayer.RegisterFile(f);
}

// The dropped paths are expanded by TMusicFiles before each one is registered with the player.
void TFormInternal::DropFileTarget1Drop(const QStringList& paths) {
  for (const QString& f : TMusicFiles::ExpandDropped(paths)) FPlayer.RegisterFile(f);
}

void TFormInternal::ToolDeleteClick() { FPlayer.Delete(SelectedRow()); }

// The selection follows the moved entry, for example from row 3 to row 2, but only when MoveUp
// reports success.
void TFormInternal::ToolUpClick() {
  const int row = SelectedRow();
  if (FPlayer.MoveUp(row)) SelectRow(row - 1);
}

void TFormInternal::ToolDownClick() {
  const int row = SelectedRow();
  if (FPlayer.MoveDown(row)) SelectRow(row + 1);
}

// Does nothing when no row is selected.
void TFormInternal::ToolPlayClick() {
  const int row = SelectedRow();
  if (row >= 0) FPlayer.PlayEntry(row);
}

// No media-player link exists here, so next and previous step through the playlist.
void TFormInternal::ToolIntlNextClick() { FPlayer.Next(); }
void TFormInternal::ToolIntlPrevClick() { FPlayer.Prev(); }

void TFormInternal::YTrackBar1MouseUp() {
  // The bar counts bytes divided by 4, so multiplying by 4 turns the position back into bytes: a
  // value of 1000 seeks to byte 4000.
  if (FPlayer.HasStream()) FPlayer.SetPosition(int64_t(YTrackBar1->value()) * 4);
}

void TFormInternal::Timer1Timer() {
  // An empty CallAppPresent counts as absent, just like one that returns false.
  const bool present = CallAppPresent && CallAppPresent();
  SkypeInButton->setEnabled(present);
  SkypeInButton->setToolTip(present ? QString() : kNoCallApp);
  // If the application goes away while receiving is on, the button is unchecked and the receiver
  // deactivated, so the button never shows on for a receiver that was turned off.
  if (!present && SkypeInButton->isChecked()) {
    SkypeInButton->setChecked(false);
    FSkype->Deactivate();
  }
}

void TFormInternal::Timer2Timer() {
  if (!FPlayer.HasStream()) return;
  const auto t = FPlayer.Tick();
  // The position is in units of which 176400 make one second, and adding half of that rounds to
  // the nearest second. For example, 264600 gives (264600+88200)/176400 = 2, shown as 00:02.
  const int64_t seconds = (t.Position + 88200) / 176400;  // rounded to whole seconds
  TimeLabel->setText(QString::asprintf("%02lld:%02lld", static_cast<long long>(seconds / 60),
                                       static_cast<long long>(seconds % 60)));
  // The bar counts frames (bytes / 4) so that long files fit its range.
  if (!YTrackBar1->isSliderDown()) {
    // Both values are clamped to INT32_MAX before the cast so that a very long stream cannot
    // overflow the slider's int range.
    YTrackBar1->setMaximum(int(std::min<int64_t>(t.Length / 4, INT32_MAX)));
    YTrackBar1->setValue(int(std::min<int64_t>(t.Position / 4, INT32_MAX)));
  }
}

void TFormInternal::SkypeInButtonClick() {
  if (SkypeInButton->isChecked()) {
    // setChecked does not emit clicked, so unchecking after a failed Activate does not re-enter
    // this handler.
    if (!FSkype->Activate(CallPort)) SkypeInButton->setChecked(false);
  } else {
    FSkype->Deactivate();
  }
}

void TFormInternal::VirtualMixOnClick() {
  if (!VirtualMixOn->isChecked()) {
    FVirtualMix->SwitchOff();
    return;
  }
  // SwitchOn asks this callback for a device index. The dialog is shown unless its NextNone box is
  // checked and Ctrl is not held. Otherwise the index of the remembered LastID is looked up
  // without asking.
  const bool ok = FVirtualMix->SwitchOn([this](TOrrinControl& orrin) {
    if (!FSelectLoopback.NextNone->isChecked() || (CtrlDown && CtrlDown())) {
      FSelectLoopback.FormShow(orrin);
      RunSelectDialog(FSelectLoopback);
      return FSelectLoopback.SelectedIndex();
    }
    return TDialogSelectLoopback::IndexOfId(orrin, FSelectLoopback.LastID);
  });
  // A failed switch-on leaves the button off, so its state matches the virtual mix.
  if (!ok) VirtualMixOn->setChecked(false);
}

bool TFormInternal::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListView1->viewport()) {
    // Drags are accepted only when they carry URLs. Other drags fall through to the base filter.
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
      auto* e = static_cast<QDropEvent*>(event);
      if (e->mimeData()->hasUrls()) {
        e->acceptProposedAction();
        return true;
      }
    } else if (event->type() == QEvent::Drop) {
      auto* e = static_cast<QDropEvent*>(event);
      QStringList paths;
      // Non-local URLs are skipped. The list may end up empty and is still passed on.
      for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
      DropFileTarget1Drop(paths);
      e->acceptProposedAction();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
