/*
 * The offline-mode window, driven by two timers. The 50 ms timer shows the relay's queue length.
 * The 1 s timer turns the relay's byte counts into rates and updates the recording lamp. Play
 * opens the live player on the FOpener thread, and PlayerOpened takes the result back on the main
 * thread; Stop sets StopFlag so that a late result is dropped. The Record and Play toggles exclude
 * each other. Recording goes to a temporary file whose name RecordPath keeps, and the Play toggle
 * reopens that file.
 */
#include "net/ui/dialog_offline.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "audio/engine/file_player.h"
#include "net/offline_relay.h"

namespace {
// The meters are clamped at 20000 bytes per tick.
constexpr int kBarMax = 20000;

// The count is multiplied by 8 and divided by 1024; for example, 16000 bytes gives "125.000 kbps".
QString Kbps(int bytes) { return QString::asprintf("%.03f kbps", bytes * 8.0 / 1024.0); }

void SetLamp(QLabel* lamp, bool red) {
  lamp->setStyleSheet(QStringLiteral("background: %1; border: 1px solid #404040; border-radius: 8px;")
                          .arg(red ? QStringLiteral("red") : QStringLiteral("white")));
}
}  // namespace

QString& TDialogOffline::RecordPath() {
  // This is a function-local static, so the name outlives each dialog. A later recording of an
  // unknown kind reuses it.
  static QString path;
  return path;
}

TDialogOffline::TDialogOffline(TOfflineRelay& relay, QWidget* parent, std::string device)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      FRelay(relay),
      FDevice(std::move(device)) {
  setWindowTitle(QStringLiteral("オフラインモード"));
  // Every message in this window goes through this member, so a caller can replace Qt's boxes.
  ShowMessage = [this](const QString& text) { QMessageBox::information(this, windowTitle(), text); };
  BuildLayout();
  Timer2 = new QTimer(this);
  Timer2->setInterval(50);
  connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
  Timer3 = new QTimer(this);
  Timer3->setInterval(1000);
  connect(Timer3, &QTimer::timeout, this, [this] { Timer3Timer(); });
  Timer2->start();
  Timer3->start();
}

TDialogOffline::~TDialogOffline() {
  // The timers stop first, so no tick reads the relay while teardown runs.
  Timer2->stop();
  Timer3->stop();
  // No new player may start, and the one opening gives up: then its thread ends.
  FRelay.SetPlayersAllowed(false);
  if (FOpener.joinable()) FOpener.join();
  StopLivePlayer();
  // Recording stops before DeleteRecording, so the file is closed before it is removed.
  FRelay.StopRecording();
  DeleteRecording();
  RecordPlayStream.reset();
}

void TDialogOffline::BuildLayout() {
  auto* root = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  BitPlay = new QPushButton(QStringLiteral("Play"), this);
  BitStop = new QPushButton(QStringLiteral("Stop"), this);
  SpinQueue = new QSpinBox(this);
  SpinQueue->setReadOnly(true);
  SpinQueue->setButtonSymbols(QAbstractSpinBox::NoButtons);
  SpinQueue->setRange(0, 1000);
  top->addWidget(BitPlay);
  top->addWidget(BitStop);
  top->addStretch();
  top->addWidget(new QLabel(QStringLiteral("キュー:"), this));
  top->addWidget(SpinQueue);
  root->addLayout(top);

  // The lambda hands back the new label and bar through the out-pointers, and the page fields are
  // filled in that way.
  auto meterBox = [this](const QString& title, QLabel** label, QProgressBar** bar) {
    auto* box = new QGroupBox(title, this);
    auto* l = new QVBoxLayout(box);
    *label = new QLabel(Kbps(0), box);
    *bar = new QProgressBar(box);
    (*bar)->setRange(0, kBarMax);
    (*bar)->setValue(0);
    (*bar)->setTextVisible(false);
    l->addWidget(*label);
    l->addWidget(*bar);
    return box;
  };
  root->addWidget(meterBox(QStringLiteral("受信 (サーバー)"), &LabelReceive, &ProgressBarReceive));
  root->addWidget(meterBox(QStringLiteral("再生 (クライアント)"), &LabelPlaying, &ProgressBarPlaying));

  auto* recBox = new QGroupBox(QStringLiteral("Record"), this);
  auto* rec = new QHBoxLayout(recBox);
  SpeedRecord = new QToolButton(recBox);
  SpeedRecord->setText(QStringLiteral("Record"));
  SpeedRecord->setCheckable(true);
  SpeedRecPlay = new QToolButton(recBox);
  SpeedRecPlay->setText(QStringLiteral("Play"));
  SpeedRecPlay->setCheckable(true);
  Shape1 = new QLabel(recBox);
  Shape1->setFixedSize(16, 16);
  SetLamp(Shape1, false);
  rec->addWidget(SpeedRecord);
  rec->addWidget(SpeedRecPlay);
  rec->addStretch();
  rec->addWidget(Shape1);
  root->addWidget(recBox);

  auto* readme = new QGroupBox(QStringLiteral("Readme"), this);
  auto* rl = new QVBoxLayout(readme);
  Memo = new QPlainTextEdit(readme);
  Memo->setReadOnly(true);
  Memo->setPlainText(QStringLiteral(
      "この機能はストリームタブで選択した実際の音質がどのように聴取者側に聞こえるかをテストする機能です。\n\n"
      "This feature tests how the sound quality chosen on the Stream tab actually sounds to your listeners."));
  Memo->setMinimumHeight(90);
  rl->addWidget(Memo);
  root->addWidget(readme);
  resize(380, 420);

  connect(BitPlay, &QPushButton::clicked, this, [this] { BitPlayClick(); });
  connect(BitStop, &QPushButton::clicked, this, [this] { BitStopClick(); });
  connect(SpeedRecord, &QToolButton::clicked, this, [this] { SpeedRecordClick(); });
  connect(SpeedRecPlay, &QToolButton::clicked, this, [this] { SpeedRecPlayClick(); });
}

bool TDialogOffline::Playing() const { return Stream && Stream->Playing(); }
bool TDialogOffline::RecordPlaying() const { return RecordPlayStream && RecordPlayStream->Playing(); }

void TDialogOffline::BitPlayClick() {
  // While an opening is pending, a second opener thread is never started.
  if (FStarting) {
    ShowMessage(QStringLiteral("Bufferring"));
    return;
  }
  // A joinable opener here has already posted its result, since FStarting is false, so the join
  // returns promptly.
  if (FOpener.joinable()) FOpener.join();  // a finished opening
  StopLivePlayer();
  FStarting = true;
  // StopFlag is reset so this opening's result is accepted unless Stop is pressed again.
  StopFlag = false;
  // The URL and device are copied into locals, so the thread captures copies instead of reading
  // members from another thread.
  const std::string url = FRelay.PlayUrl().toStdString();
  const std::string device = FDevice;
  // Opener thread: connecting and probing wait for the relay's first second.
  FOpener = std::thread([this, url, device] {
    std::string error;
    std::shared_ptr<TFilePlayer> player;
    // The catch keeps any exception inside the thread, where an escaping one would end the
    // program.
    try {
      player = TFilePlayer::Open(url, &error, device);
    } catch (...) {
      error = "cannot open the player";
    }
    // The queued call runs PlayerOpened on the main thread, the only thread that touches Stream.
    QMetaObject::invokeMethod(
        this, [this, player, error] { PlayerOpened(player, QString::fromStdString(error)); }, Qt::QueuedConnection);
  });
}

void TDialogOffline::PlayerOpened(std::shared_ptr<TFilePlayer> player, const QString& error) {
  FStarting = false;
  if (FOpener.joinable()) FOpener.join();
  // If Stop was pressed during the opening, the new player is dropped here and freed with the last
  // shared_ptr.
  if (!player || StopFlag) return;  // stopped meanwhile, or nothing to play
  Stream = std::move(player);
  Stream->Play();
}

void TDialogOffline::StopLivePlayer() {
  // The player's reads wait on the relay: end its connection first, so that
  // freeing the player does not wait for the next piece of stream.
  if (FRelay.Reading()) FRelay.DisconnectPlayers();
  Stream.reset();
}

void TDialogOffline::BitStopClick() {
  StopFlag = true;
  StopLivePlayer();
}

void TDialogOffline::DeleteRecording() {
  const QString path = RecordPath();
  // Recording stops before removal, so the relay is not writing into the file being deleted.
  if (!path.isEmpty() && QFile::exists(path)) {
    FRelay.StopRecording();
    QFile::remove(path);
  }
}

void TDialogOffline::SpeedRecordClick() {
  // Checking one toggle unchecks the other. This keeps ApplySpeedRecord and ApplySpeedRecPlay from
  // calling each other without end, because each one only calls the other when its own toggle is
  // checked.
  if (SpeedRecord->isChecked() && SpeedRecPlay->isChecked()) SpeedRecPlay->setChecked(false);
  ApplySpeedRecord();
}

void TDialogOffline::SpeedRecPlayClick() {
  if (SpeedRecPlay->isChecked() && SpeedRecord->isChecked()) SpeedRecord->setChecked(false);
  ApplySpeedRecPlay();
}

void TDialogOffline::ApplySpeedRecord() {
  if (!SpeedRecord->isChecked()) {
    FRelay.StopRecording();
    return;
  }
  DeleteRecording();
  // The Play toggle is unchecked at this point, so this call releases the playback player before a
  // new file is made.
  ApplySpeedRecPlay();
  // The temporary file only reserves a unique name. Auto-remove is off so the file survives the
  // QTemporaryFile object.
  QTemporaryFile temp(QDir::tempPath() + QStringLiteral("/tvnXXXXXX"));
  temp.setAutoRemove(false);
  if (!temp.open()) {
    SpeedRecord->setChecked(false);
    ShowMessage(temp.errorString());
    return;
  }
  const QString tempName = temp.fileName();
  temp.close();
  const QString ext = source_header::Extension(FRelay.EncodeType());
  QString path = RecordPath();
  // With an extension, the path becomes the temporary name plus that extension. With no extension,
  // an earlier RecordPath is reused, or else the temporary name itself. When the rename fails, the
  // reserved file is removed and the path is kept.
  if (!ext.isEmpty()) {
    path = tempName + ext;
  } else if (path.isEmpty()) {
    path = tempName;  // an unknown kind and no earlier name: the temporary name itself
  }
  if (path != tempName) {
    QFile::remove(path);
    if (!QFile::rename(tempName, path)) QFile::remove(tempName);
  }
  // The path is stored before StartRecording, so DeleteRecording still finds the file if recording
  // fails.
  RecordPath() = path;
  QString error;
  if (!FRelay.StartRecording(path, &error)) {
    SpeedRecord->setChecked(false);
    ShowMessage(error);
  }
}

void TDialogOffline::ApplySpeedRecPlay() {
  if (!SpeedRecPlay->isChecked()) {
    RecordPlayStream.reset();
    return;
  }
  // Released by the grouping: the recording file is closed (and flushed) first.
  ApplySpeedRecord();
  std::string error;
  // If nothing has been recorded, RecordPath is empty, and an open failure is shown instead.
  RecordPlayStream = TFilePlayer::Open(QFile::encodeName(RecordPath()).toStdString(), &error, FDevice);
  if (RecordPlayStream) {
    RecordPlayStream->Play();
  } else {
    SpeedRecPlay->setChecked(false);
    ShowMessage(QString::fromStdString(error));
  }
}

void TDialogOffline::Timer2Timer() { SpinQueue->setValue(FRelay.QueueCount()); }

// Runs every 1000 ms, and the labels treat each count as bytes per second.
void TDialogOffline::Timer3Timer() {
  const int received = FRelay.TakeReceiveCount();
  const int played = FRelay.TakePlayingCount();
  ProgressBarReceive->setValue(std::min(received, kBarMax));
  ProgressBarPlaying->setValue(std::min(played, kBarMax));
  LabelReceive->setText(Kbps(received));
  LabelPlaying->setText(Kbps(played));
  // Kept in a field, so LampRed() reports what the lamp shows.
  FLampRed = FRelay.Recording();
  SetLamp(Shape1, FLampRed);
}
