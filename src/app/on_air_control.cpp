#include "app/on_air_control.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QIODevice>
#include <QRandomGenerator>
#include <QThread>

#include "app/app_error.h"
#include "app/no_encoder_seam.h"
#include "app/source_handshake.h"
#include "platform/sjis_text.h"

namespace {

const QEvent::Type kFinalBroadcastEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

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
  Random = [](int n) { return static_cast<int>(QRandomGenerator::global()->bounded(n)); };
  // The server went away between writes: same path as a failed write.
  connect(FConnection, &TSourceConnection::Lost, this,
          [this](const QString& text) { HandleError(std::make_exception_ptr(ESocketError(text))); });
}

TOnAirControl::~TOnAirControl() = default;

void TOnAirControl::SetEncoderSeam(std::unique_ptr<TEncoderSeam> seam) {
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

bool TOnAirControl::PrepareMount(TProgramSnapshot* p) {
  if (DMount.isEmpty()) {
    if (!FDialogs->AskYesNo(Msg("MSG_LEAVE_MOUNTPOINT"), Msg("MSG_NOTIFY"), TDialogService::TIcon::Information)) {
      FDialogs->ShowMessage(Msg("MSG_ENTER_MOUNTPOINT"));
      return false;
    }
    DMount = GetMountPoint();
    FView->WriteMount(DMount);
    if (DMount.isEmpty()) {
      FDialogs->ShowMessage(Msg("MSG_ENTER_MOUNTPOINT"));
      return false;
    }
  }
  if (!DMount.startsWith(QLatin1Char('/'))) {
    DMount = source_handshake::WithLeadingSlash(DMount);
    FView->WriteMount(DMount);
  }
  return true;
}

bool TOnAirControl::StartBroadcast() {
  if (FConnection->Connected()) throw EAlreadyStarted(Msg("MSG_ALREADY_START"));

  TProgramSnapshot p = FView->ReadProgram();
  DTitle = p.Title;
  DGenre = p.Genre;
  DExplain = p.Explain;
  DURL = p.URL;
  DMount = p.Mount;
  DDJ = p.DJ;
  DICQ = p.ICQ;
  DAIM = p.AIM;
  DIRC = p.IRC;
  const bool utf8 = p.Charset.toLower() == QLatin1String("utf-8");
  DServer = p.Server;
  DPort = p.Port;
  DPassword = p.Password;
  DType = p.Type;

  if (TweetPrompt) TweetPrompt();
  if (DType == 0 && !PrepareMount(&p)) return false;

  TStreamFormat format;
  QString mount = DType == 0 ? DMount : QString();
  if (!FSeam->Setup(TBroadcastTarget{DTitle, DServer, mount}, &format, &mount)) return false;
  if (DType == 0 && mount != DMount) {
    DMount = mount;
    FView->WriteMount(DMount);
  }

  FView->ShowOnAir();
  FActive = true;

  if (p.OfflineMode && OpenOfflineRelay) {
    DServer = QStringLiteral("127.0.0.1");
    DPort = OpenOfflineRelay();
    FOfflineRelayOpen = true;
    if (DType == 1) DPort -= 1;  // the SHOUTcast source connects to port + 1
  }
  TransferTaken = 0;

  QString host = DServer;
  bool ipv6 = false;
  if (const auto inside = source_handshake::BracketedIPv6(DServer)) {
    host = *inside;
    ipv6 = true;
  }

  TSourceRequest request;
  request.Title = DTitle;
  request.Genre = DGenre;
  request.Explain = DExplain;
  request.URL = DURL;
  request.DJ = DDJ;
  request.ICQ = DICQ;
  request.AIM = DAIM;
  request.IRC = DIRC;
  request.Password = DPassword;
  request.Utf8 = utf8;
  request.PublicServer = p.PublicServer;
  request.Format = format;
  request.Mount = DMount;

  if (DType == 1) {
    FConnection->Connect(host, static_cast<quint16>(DPort + 1), ipv6);
    FConnection->Write(source_handshake::ShoutcastHandshake(request));
  } else {
    FConnection->Connect(host, static_cast<quint16>(DPort), ipv6);
    FConnection->Write(source_handshake::IcecastHandshake(request));
  }
  FConnection->SetKeepAlive();

  if (!FSeam->Start()) {
    ManualDisconnect = true;
    FinalBroadcast();
    return false;
  }
  ManualDisconnect = false;
  FView->EnableControls(false);
  emit BroadcastStarted();
  BroadcastStartTime = TickCount();
  return true;
}

void TOnAirControl::FinalBroadcast() {
  FConnection->Disconnect();
  if (FOfflineRelayOpen) {
    FOfflineRelayOpen = false;
    if (CloseOfflineRelay) CloseOfflineRelay();
    QThread::msleep(100);  // lets the relay's listener go before a quick restart
  }
  FSeam->Stop();
  emit BroadcastStopping(ManualDisconnect);
  FSeam->CloseSaveFiles();
  FView->ShowIdle();
  FView->EnableControls(true);
  FActive = false;
  emit BroadcastStopped();
}

void TOnAirControl::BitFinalClick() {
  ManualDisconnect = true;
  FinalBroadcast();
}

void TOnAirControl::PostFinalBroadcast() {
  QCoreApplication::postEvent(this, new QEvent(kFinalBroadcastEvent));
}

bool TOnAirControl::event(QEvent* e) {
  if (e->type() != kFinalBroadcastEvent) return QObject::event(e);
  // A stop already ran (stop button, or an earlier error of the same
  // broadcast): stopping again would only repeat the reconnect countdown.
  if (!FActive) return true;
  try {
    FinalBroadcastByMsg();
  } catch (...) {
    HandleError(std::current_exception());
  }
  return true;
}

void TOnAirControl::DeliverEncoded(const QByteArray& bytes) {
  // File first: the saved stream keeps every byte, also those the server never got.
  if (QIODevice* log = FSeam->Mp3Log()) {
    if (log->write(bytes) != bytes.size()) {
      throw EAppError(QStringLiteral("保存ファイルに書き込めません: %1").arg(log->errorString()));
    }
  }
  if (FConnection->Connected()) FConnection->Write(bytes);
}

void TOnAirControl::HandleError(std::exception_ptr error) {
  QString text;
  bool socket = false;
  bool endsBroadcast = true;
  try {
    std::rethrow_exception(error);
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
    if (socket) FView->SetStatusText(text);
    // An error while idle must not run a stop: with ManualDisconnect clear
    // that would start the reconnect countdown and go on air unasked.
    if (endsBroadcast && FActive) PostFinalBroadcast();
    FDialogs->ShowErrorDialog(text);
  } catch (...) {
    try {
      FDialogs->ShowMessage(text);
    } catch (...) {
    }
  }
}
