#pragma once
// Going on air and coming off it: reads the programme through TOnAirView,
// runs the encoder seam, opens the source connection, sends the handshake of
// the chosen server type, and delivers the sink's encoded bytes (save file
// first, then socket). Also the application-level error handler: any error
// reaching HandleError is shown and ends a running broadcast through the
// posted "final broadcast" message (0xA000).
//
// A start runs in two steps so that the window never waits on the server:
// StartBroadcast checks, prepares the encoder and begins opening the
// connection (the view shows the on-air state and keeps its controls locked
// meanwhile); once the server has accepted the handshake (its answer read and
// judged) the encoder starts and StartFinished(true) follows. A failed opening ends the broadcast through
// the error handler and StartFinished(false).
//
// Lives on the main thread; every method is called there, except
// DeliverEncodedAnyThread.

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/dialog_service.h"
#include "app/encoder_seam.h"
#include "app/message_table.h"
#include "app/on_air_view.h"
#include "app/sink_host.h"
#include "app/source_connection.h"
#include "app/station_server.h"

class TOnAirControl : public QObject, public TSinkHost {
  Q_OBJECT
 public:
  // Window message numbers of the main window.
  static constexpr uint32_t kFinalBroadcastMessage = 0xA000;

  TOnAirControl(TOnAirView* view, TDialogService* dialogs, const TMessageTable* messages,
                QObject* parent = nullptr);
  ~TOnAirControl() override;

  // Where messages and errors go from now on; must outlive this object.
  void SetDialogs(TDialogService* dialogs) { FDialogs = dialogs; }

  // Replaces the encoding engine's seam (nullptr: back to "no encoder").
  void SetEncoderSeam(std::unique_ptr<TEncoderSeam> seam);
  TEncoderSeam* EncoderSeam() const { return FSeam.get(); }

  // One word per line; a missing file leaves the list empty.
  void LoadMountDictionary(const QString& path);

  // Begins going on air; false when a check failed (its message was shown).
  // True: the connection is being opened, StartFinished follows. Throws
  // EAppError (a start while one is active), which callers pass to HandleError.
  bool StartBroadcast();
  // From StartBroadcast's true until StartFinished.
  bool Starting() const { return FStarting; }
  // Ends the broadcast; safe when not on air.
  void FinalBroadcast();
  // The stop button and tray item: a manual end, no reconnect.
  void BitFinalClick();
  // 0xA000: ends the broadcast and leaves ManualDisconnect as it is.
  void FinalBroadcastByMsg() { FinalBroadcast(); }
  // Posts 0xA000 to this object (handled from the event loop; ignored when
  // the broadcast has already ended by then).
  void PostFinalBroadcast();

  // The application-level error handler: shows the error and, while a
  // broadcast is active, ends it. Never throws.
  void HandleError(std::exception_ptr error);

  QString GetMountPoint();
  // On air: the start has finished and the connection is open.
  bool Connected() const { return !FStarting && FConnection->Connected(); }
  // From the on-air look of a start (after its checks) until its stop ran.
  bool Active() const { return FActive; }
  TSourceConnection* Connection() const { return FConnection; }
  // The stream format of the last start (the encoder's announcement).
  const TStreamFormat& Format() const { return FFormat; }

  // The General page's server failed on air (lost, or the stall rule). With
  // KeepOnAir set and answering true (other servers carry the broadcast),
  // only this connection closes and PrimaryLost follows; otherwise the
  // broadcast ends through the error handler as always.
  void ConnectionFailed(const QString& text);
  std::function<bool(const QString& why)> KeepOnAir;
  // Asked when the General page's server refuses or cannot be reached at the
  // start: true (further servers will carry the broadcast) starts the encoder
  // anyway and reports PrimaryLost; false fails the start as always.
  std::function<bool()> StartWithoutPrimary;
  // How the General page's server is reached (TLS, pin, method); default: plain SOURCE.
  std::function<TStationServer()> PrimaryReach;
  // The user trusted the certificate with this fingerprint: keep it as the pin.
  std::function<void(const QString& fingerprint)> PinCertificate;
  // Opens the General page's server again with the last start's target
  // (after PrimaryLost); PrimaryReopened follows when the server took it.
  void ReopenConnection();
  // Where encoded bytes go instead of the connection while it answers true
  // (several servers: the fan-out writes to each). Any thread.
  std::function<bool(const QByteArray&)> FanOut;

  // TSinkHost: hands encoded bytes to the connection (the encoding engine
  // has written its save file already, on the encoder's thread). Any thread.
  void DeliverEncoded(const QByteArray& bytes) override;
  void ErrorProc(std::exception_ptr error) override { HandleError(error); }

  // The programme as copied by the last start (server and port as connected).
  TProgramInfo Program;
  bool ManualDisconnect = false;
  // The stream's bit rate as announced by the last start (kbit/s, 0 unknown).
  int StreamKbps() const { return FStreamKbps; }
  QStringList MountCandidate;
  int32_t TransferTaken = 0;
  uint32_t BroadcastStartTime = 0;

  // Optional parts wired by the pages that own them.
  std::function<void()> TweetPrompt;         // asks for the tweet message before a start
  std::function<quint16()> OpenOfflineRelay;  // shows the relay dialog, returns its port
  std::function<void()> CloseOfflineRelay;    // frees the relay dialog
  // Random source for GetMountPoint: returns 0..n-1.
  std::function<int(int)> Random;

 signals:
  // A start begins (before its checks): a reconnect countdown has no more to do.
  void StartRequested();
  // A start refused a General page value ("Server", "Port", "Mount"); its
  // message has been shown, the window may put the focus on that item.
  void StartInputRejected(const QString& item);
  // The server took the source and the encoder starts next: the first
  // encoded byte comes after this.
  void EncoderStarting();
  // End of a successful start (timers, monitor, hand controller, title, tweet).
  void BroadcastStarted();
  // The end of a start that StartBroadcast began: on air, or not.
  void StartFinished(bool onAir);
  // During a stop, after the connection and the encoder are stopped and
  // before the save files are closed; manual = ManualDisconnect (when false
  // and reconnecting is enabled, the reconnect countdown starts).
  void BroadcastStopping(bool manual);
  // After the interface was reset by a stop.
  void BroadcastStopped();
  // The General page's server alone failed (see ConnectionFailed), and came back.
  void PrimaryLost(const QString& why);
  void PrimaryReopened();

 protected:
  bool event(QEvent* e) override;

 private:
  QString Msg(const char* key) const { return FMessages->Text(QLatin1String(key)); }
  bool PrepareMount();
  void OnOpened();
  void OnOpenFailed(const QString& text);
  void FinishStart(bool onAir);
  // The start's server showed a certificate no authority vouches for: asks
  // the user once and, trusted, pins it and opens again. True when it did.
  bool OfferPin();

  TOnAirView* FView;
  TDialogService* FDialogs;
  const TMessageTable* FMessages;
  std::unique_ptr<TEncoderSeam> FSeam;
  TSourceConnection* FConnection;
  bool FOfflineRelayOpen = false;
  bool FActive = false;
  bool FStarting = false;
  int FStreamKbps = 0;
  TStreamFormat FFormat;
  TSourceConnection::TTarget FTarget;
  bool FReopening = false;
  QString FRefusedCertificate;  // an untrusted certificate of the opening connection
  bool FPinOffered = false;     // once per start
};
