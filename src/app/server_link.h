#pragma once
// One further server of a broadcast: its own source connection, its state
// (connecting, on air, reconnecting with a countdown), its stall watch, its
// reconnect and its title updates. A failure here never reaches the rest of
// the broadcast: the link counts down and tries again by itself until the
// broadcast ends.
//
// Main thread, except Connection()->Write (any thread).

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "app/send_stall_watch.h"
#include "app/station_server.h"
#include "app/source_handshake.h"

class TMetaUpdater;
class TSourceConnection;

class TServerLink : public QObject {
  Q_OBJECT
 public:
  enum class TPhase { Off, Connecting, OnAir, Reconnecting };

  // `program`: the broadcast's programme; the entry's server, port, type,
  // mount and password replace its own.
  TServerLink(const TStationServer& entry, const TSourceRequest& broadcast, int reconnectSeconds,
              QObject* parent = nullptr);
  ~TServerLink() override;

  void Open();
  void Close();
  // Once a second: the stall rule while on air, the countdown while waiting.
  void Tick(uint32_t nowMs);
  // Sends a song title while on air; one that finds an update still running
  // waits for it (the newest title wins) and goes on the next tick.
  void SendTitle(const QString& title);
  // Trusts a certificate from now on (the next try uses it).
  void Pin(const QString& fingerprint);

  const TStationServer& Entry() const { return FEntry; }
  TPhase Phase() const { return FPhase; }
  QString Reason() const { return FReason; }
  int Countdown() const { return FCountdown; }
  TSourceConnection* Connection() const { return FConnection; }

  // "off-air", "connecting", "on-air", "reconnecting" (the station's names).
  static QString PhaseName(TPhase phase);

 signals:
  void Changed();
  // The server took the source (first time or again): it needs the stream's head.
  void Joined();
  // The server showed a certificate no authority vouches for and none is pinned.
  void CertificateUntrusted(const QString& fingerprint);

 private:
  void Failed(const QString& why);
  void SendPendingTitle();
  void Enter(TPhase phase);

  TStationServer FEntry;
  const TSourceRequest FRequest;
  const int FReconnectSeconds;
  TSourceConnection* FConnection;
  std::unique_ptr<TMetaUpdater> FTitles;
  TSendStallWatch FStall;
  TPhase FPhase = TPhase::Off;
  QString FReason;
  std::optional<QString> FPendingTitle;
  int FCountdown = 0;
  uint32_t FNowMs = 0;
};
