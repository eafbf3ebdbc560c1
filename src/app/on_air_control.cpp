/*
 * Runs one broadcast from start to stop. StartBroadcast checks the input, runs the seam's Setup
 * and opens FConnection without waiting. The connection's Opened and OpenFailed signals then
 * finish the start in OnOpened, or lead to a pin offer, a start without the primary server, or
 * HandleError. FActive spans from the on-air look to the end of FinalBroadcast, FStarting spans
 * from StartBroadcast to FinishStart, and FReopening marks a reopening of the primary server after
 * PrimaryLost. HandleError ends an active broadcast only through a posted event, so the stop runs
 * later from the event loop.
 */
#include "app/on_air_control.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QIODevice>
#include <QRandomGenerator>
#include <utility>

#include "app/app_error.h"
#include "app/no_encoder_seam.h"
#include "app/source_handshake.h"
#include "app/source_target.h"
#include "app/start_input_check.h"
#include "platform/sjis_text.h"

namespace {

// Registered once; event() recognises it to run the posted stop.
const QEvent::Type kFinalBroadcastEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Milliseconds since the first call, cut to 32 bits, so the count wraps after about 49.7 days.
uint32_t TickCount() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return static_cast<uint32_t>(clock.elapsed());
}

}  // namespace

TOnAirControl::TOnAirControl(TOnAirView* view, TDialogService* dialogs, const TMessageTable* messages,
                             QObject* parent)
    : QObject(parent),
      FView(view),
      FDialogs(dialogs),
      FMessages(messages),
      FSeam(std::make_unique<TNoEncoderSeam>()),
      FConnection(new TSourceConnection(this)) {
  // bounded(n) gives 0..n-1 and needs n above zero.
  Random = [](int n) { return static_cast<int>(QRandomGenerator::global()->bounded(n)); };
  // The server went away: the broadcast ends through the error handler.
  connect(FConnection, &TSourceConnection::Lost, this, &TOnAirControl::ConnectionFailed);
  // Both signals serve a start as well as a reopen; FStarting and FReopening tell the handlers
  // which one it is.
  connect(FConnection, &TSourceConnection::Opened, this, &TOnAirControl::OnOpened);
  connect(FConnection, &TSourceConnection::OpenFailed, this, &TOnAirControl::OnOpenFailed);
  // Only an unchanged unknown certificate is kept for OfferPin; a changed one clears the value, so
  // no pin is offered for it.
  connect(FConnection, &TSourceConnection::CertificateRefused, this,
          [this](const QString& fingerprint, bool changed) { FRefusedCertificate = changed ? QString() : fingerprint; });
}

TOnAirControl::~TOnAirControl() = default;

void TOnAirControl::SetEncoderSeam(std::unique_ptr<TEncoderSeam> seam) {
  // A null seam brings back TNoEncoderSeam, so FSeam is never null.
  FSeam = seam ? std::move(seam) : std::make_unique<TNoEncoderSeam>();
}

void TOnAirControl::LoadMountDictionary(const QString& path) {
  MountCandidate.clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  for (QString word : sjis::Decode(file.readAll()).split(QLatin1Char('\n'))) {
    word = word.trimmed();
    if (!word.isEmpty()) MountCandidate << word;
  }
}

QString TOnAirControl::GetMountPoint() {
  return source_handshake::RandomMountPoint(MountCandidate, QDateTime::currentDateTime(), Random);
}

bool TOnAirControl::PrepareMount() {
  // With an empty mount the user is asked whether one may be chosen; "no" asks them to enter one
  // and ends the start.
  if (Program.Mount.isEmpty()) {
    if (!FDialogs->AskYesNo(Msg("MSG_LEAVE_MOUNTPOINT"), Msg("MSG_NOTIFY"), TDialogService::TIcon::Information)) {
      FDialogs->ShowMessage(Msg("MSG_ENTER_MOUNTPOINT"));
      return false;
    }
    // The chosen mount is written to the view even when it is empty; an empty result still fails
    // the start.
    Program.Mount = GetMountPoint();
    FView->WriteMount(Program.Mount);
    if (Program.Mount.isEmpty()) {
      FDialogs->ShowMessage(Msg("MSG_ENTER_MOUNTPOINT"));
      return false;
    }
  }
  // A mount without a leading "/" is passed through WithLeadingSlash, and the result is shown on
  // the General page.
  if (!Program.Mount.startsWith(QLatin1Char('/'))) {
    Program.Mount = source_handshake::WithLeadingSlash(Program.Mount);
    FView->WriteMount(Program.Mount);
  }
  return true;
}

bool TOnAirControl::StartBroadcast() {
  // Checked first, so a second start only throws; HandleError does not end the running broadcast
  // for EAlreadyStarted.
  if (FActive || FConnection->Connected()) throw EAlreadyStarted(Msg("MSG_ALREADY_START"));
  emit StartRequested();

  // Asked before the programme is read, so a refusal changes nothing.
  if (FSeam->Stopping()) {
    // The last broadcast's encoder has not ended yet (its save file is still open).
    FDialogs->ShowMessage(QStringLiteral("前の放送のエンコーダを停止しています。しばらくしてからもう一度開始してください。"));
    return false;
  }
  // Program is a copy: the offline relay below changes server and port only here, not on the
  // General page.
  Program = FView->ReadProgram();
  const TStartInputCheck::TResult input = TStartInputCheck::Check(Program);
  if (!input.Ok()) {
    FDialogs->ShowMessage(input.text);
    emit StartInputRejected(TStartInputCheck::ItemName(input.field));
    return false;
  }
  if (TweetPrompt) TweetPrompt();
  const bool shoutcast = Program.IsShoutcast();
  if (!shoutcast && !PrepareMount()) return false;

  TStreamFormat format;
  QString mount = shoutcast ? QString() : Program.Mount;
  // Setup may change the mount (for an Ogg stream); the change is written back only for a
  // non-SHOUTcast server.
  if (!FSeam->Setup(TBroadcastTarget{Program.Title, Program.Server, mount}, &format, &mount)) return false;
  if (!shoutcast && mount != Program.Mount) {
    Program.Mount = mount;
    FView->WriteMount(Program.Mount);
  }

  // From here on every failing path has to reach FinalBroadcast, which undoes the on-air look, the
  // lock and FActive.
  FView->ShowOnAir();
  // Locked from here: nothing may change what is being opened.
  FView->EnableControls(false);
  FActive = true;
  FStarting = true;

  if (Program.OfflineMode && OpenOfflineRelay) {
    Program.Server = QStringLiteral("127.0.0.1");
    Program.Port = OpenOfflineRelay();
    FOfflineRelayOpen = true;
    // Example: a relay on port 8001 gives Program.Port 8000 for a SHOUTcast source.
    if (shoutcast) Program.Port -= 1;  // the SHOUTcast source connects to port + 1
  }
  TransferTaken = 0;

  FFormat = format;
  // toInt gives 0 for a bit rate that is not a number, which StreamKbps treats as unknown.
  FStreamKbps = format.Bitrate.toInt();
  TStationServer reach;
  reach.Method = TStationServer::MethodSource;
  // The local relay of a rehearsal takes the plain request it always took.
  if (PrimaryReach && !FOfflineRelayOpen) reach = PrimaryReach();
  FTarget = source_target::For(TSourceRequest{Program, format}, reach);
  // Pin state is reset for each start, so OfferPin asks at most once per start.
  FRefusedCertificate.clear();
  FPinOffered = false;
  // Open does not wait; the start goes on in OnOpened or OnOpenFailed.
  FConnection->Open(FTarget);
  return true;
}

void TOnAirControl::ConnectionFailed(const QString& text) {
  // Only a broadcast whose start has finished may carry on without the primary server; during a
  // start, or when KeepOnAir answers false, the loss ends the broadcast as a socket error.
  if (FActive && !FStarting && KeepOnAir && KeepOnAir(text)) {
    FConnection->Close();
    // A loss also ends any reopening in progress; the next ReopenConnection sets the flag again.
    FReopening = false;
    emit PrimaryLost(text);
    return;
  }
  HandleError(std::make_exception_ptr(ESocketError(text)));
}

void TOnAirControl::ReopenConnection() {
  // While a start runs, the connection belongs to that start, so no reopening is tried.
  if (!FActive || FStarting) return;
  FReopening = true;
  FConnection->Open(FTarget);
}

void TOnAirControl::OnOpened() {
  if (FReopening) {
    FReopening = false;
    // The encoder is already running; the FActive check keeps the signal from firing after a stop.
    if (FActive) emit PrimaryReopened();
    return;
  }
  // An Opened that belongs neither to a reopening nor to a start is ignored.
  if (!FStarting) return;
  bool started = false;
  emit EncoderStarting();
  try {
    started = FSeam->Start();
  } catch (...) {
    // The engine cannot run: an error of the broadcast (it ends, a reconnect may follow).
    HandleError(std::current_exception());
    return;
  }
  // The engine refused its settings: a manual stop, so no reconnect follows, and FinishStart
  // inside FinalBroadcast reports StartFinished(false).
  if (!started) {
    ManualDisconnect = true;
    FinalBroadcast();
    return;
  }
  // Cleared so that a later failure of this broadcast counts as not manual and may start the
  // reconnect countdown.
  ManualDisconnect = false;
  BroadcastStartTime = TickCount();
  FinishStart(true);
  emit BroadcastStarted();
}

void TOnAirControl::OnOpenFailed(const QString& text) {
  if (FReopening) {
    // Still away: the fan-out counts down to the next try.
    FReopening = false;
    if (FActive) emit PrimaryLost(text);
    return;
  }
  if (!FStarting) return;
  // True means the connection was opened again with the pin; the start waits for that result.
  if (OfferPin()) return;
  // The primary connection is closed and OnOpened runs as if it had opened, starting the encoder;
  // PrimaryLost follows only if that start finished on air.
  if (StartWithoutPrimary && StartWithoutPrimary()) {
    FConnection->Close();
    OnOpened();
    if (FActive && !FStarting) emit PrimaryLost(text);
    return;
  }
  HandleError(std::make_exception_ptr(ESocketError(text)));
}

bool TOnAirControl::OfferPin() {
  // std::exchange takes and clears the fingerprint, so one refusal is offered at most once.
  const QString fingerprint = std::exchange(FRefusedCertificate, QString());
  // Only a person may vouch for a certificate: a run without a window says
  // how to pin it instead (the message of the refusal names the fingerprint).
  if (fingerprint.isEmpty() || FPinOffered || !FDialogs->Interactive()) return false;
  // Set before asking, so a failure after pinning goes to the error path and does not ask again.
  FPinOffered = true;
  const QString server = QStringLiteral("%1:%2").arg(Program.Server).arg(Program.Port);
  if (!FDialogs->AskYesNo(source_target::PinQuestion(server, fingerprint), Msg("MSG_NOTIFY"),
                          TDialogService::TIcon::Warning))
    return false;
  if (PinCertificate) PinCertificate(fingerprint);
  // Stored in FTarget, so ReopenConnection also uses the pin.
  FTarget.pinnedSha256 = fingerprint.toLatin1();
  FConnection->Open(FTarget);
  return true;
}

void TOnAirControl::FinishStart(bool onAir) {
  // The guard makes StartFinished fire once per start.
  if (!FStarting) return;
  FStarting = false;
  emit StartFinished(onAir);
}

// Runs whether or not a broadcast is active. The order is: connection closed, relay freed, encoder
// stopped, pending start finished as off air, BroadcastStopping, save files closed, view reset,
// then FActive cleared and BroadcastStopped.
void TOnAirControl::FinalBroadcast() {
  FReopening = false;
  FConnection->Close();
  if (FOfflineRelayOpen) {
    FOfflineRelayOpen = false;
    if (CloseOfflineRelay) CloseOfflineRelay();
  }
  FSeam->Stop();
  FinishStart(false);
  emit BroadcastStopping(ManualDisconnect);
  FSeam->CloseSaveFiles();
  FView->ShowIdle();
  FView->EnableControls(true);
  // Cleared after the view reset; a final-broadcast event that arrives later is then ignored by
  // event().
  FActive = false;
  emit BroadcastStopped();
}

void TOnAirControl::BitFinalClick() {
  ManualDisconnect = true;
  FinalBroadcast();
}

void TOnAirControl::PostFinalBroadcast() {
  // The stop is deferred to the event loop, so the caller of HandleError returns first.
  QCoreApplication::postEvent(this, new QEvent(kFinalBroadcastEvent));
}

bool TOnAirControl::event(QEvent* e) {
  if (e->type() != kFinalBroadcastEvent) return QObject::event(e);
  // A stop already ran (stop button, or an earlier error of the same
  // broadcast): stopping again would only repeat the reconnect countdown.
  if (!FActive) return true;
  try {
    // An error thrown by the stop is shown through HandleError and does not leave event().
    FinalBroadcastByMsg();
  } catch (...) {
    HandleError(std::current_exception());
  }
  return true;
}

void TOnAirControl::DeliverEncoded(const QByteArray& bytes) {
  // When FanOut answers true it has taken the bytes; otherwise they go to the primary connection.
  if (FanOut && FanOut(bytes)) return;
  FConnection->Write(bytes);
}

void TOnAirControl::HandleError(std::exception_ptr error) {
  QString text;
  bool socket = false;
  // Any error ends an active broadcast unless one of the catches below clears this flag.
  bool endsBroadcast = true;
  QString status;
  try {
    // Rethrowing sorts the error by type; the first matching catch wins, so the specific types
    // stand before EAppError and std::exception.
    std::rethrow_exception(error);
  } catch (const ESaveError& e) {
    text = e.Text();
    status = e.Status();
    endsBroadcast = false;  // only the saving stopped: the listeners keep hearing
  } catch (const ESocketError& e) {
    text = e.Text();
    socket = true;
  } catch (const EAlreadyStarted& e) {
    text = e.Text();
    endsBroadcast = false;  // a second start must not end the running one
  } catch (const EAppError& e) {
    text = e.Text();
  } catch (const std::exception& e) {
    text = QString::fromLocal8Bit(e.what());
  } catch (...) {
    text = QStringLiteral("不明なエラーが発生しました。");
  }
  try {
    // A socket error is also shown in the status bar; a save error shows its own status text.
    if (socket) FView->SetStatusText(text);
    if (!status.isEmpty()) FView->SetStatusText(status);
    // An error while idle must not run a stop: with ManualDisconnect clear
    // that would start the reconnect countdown and go on air unasked.
    if (endsBroadcast && FActive) PostFinalBroadcast();
    FDialogs->ShowErrorDialog(text);
  } catch (...) {
    // If the error dialog throws, a plain message is tried instead, and any further exception is
    // swallowed so that HandleError never throws.
    try {
      FDialogs->ShowMessage(text);
    } catch (...) {
    }
  }
}
