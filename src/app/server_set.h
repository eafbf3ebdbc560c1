#pragma once
// Every server a broadcast goes to. The General page's server is opened by
// the on-air control as always; when further servers are in use, this opens
// them once the broadcast is on air and from then on hands each encoded
// block to every server that is on air (one encoder feeds them all). A
// server that joins later, or comes back, starts where a listener can start
// (Ogg: the stream's header pages, then whole pages).
//
// While further servers carry the broadcast, a failure of the General page's
// server closes only that connection: it counts down and tries again like
// the others. Titles go to every server on air.
//
// Main thread, except Deliver (the encoder's threads).

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

#include "app/app_clock.h"
#include "app/station_server.h"
#include "app/server_link.h"
#include "app/stream_join.h"

class QTimer;
class TOnAirControl;

class TServerSet : public QObject {
  Q_OBJECT
 public:
  // What the status area and the D-Bus station interface show of one server.
  struct TStatus {
    QString label;  // "host:port/mount"
    QString phase;  // "off-air", "connecting", "on-air", "reconnecting"
    QString reason; // why it is reconnecting
    int countdown = 0;
    quint64 bytesSent = 0;
  };

  TServerSet(TOnAirControl* onAir, QObject* parent = nullptr);
  ~TServerSet() override;

  // The further servers for the next broadcast, and the reconnect wait.
  std::function<QList<TStationServer>()> FurtherSource;
  std::function<int()> ReconnectSecondsSource;
  // The song title a server that joins is given.
  std::function<QString()> CurrentTitle;
  // Asks whether to trust a further server's certificate (once per server and
  // broadcast); true keeps it as that server's pin. Unset: never trusted.
  std::function<bool(const TStationServer& server, const QString& fingerprint)> TrustCertificate;

  // True while further servers are in this broadcast.
  bool Active() const { return FActive.load(); }
  // One row per server of the running broadcast, the General page's first;
  // empty while no further server is in it.
  QList<TStatus> Statuses() const;
  // Any thread: hands an encoded block to every server on air. False when
  // no further server is in the broadcast (the caller sends as before).
  bool Deliver(const QByteArray& bytes);
  // Sends a song title to every further server on air.
  void SendTitle(const QString& title);
  // One second of the links' clocks (the timer calls it; tests may too).
  void Tick();
  const QList<TServerLink*>& Links() const { return FLinks; }

 signals:
  void Changed();

 private:
  void OnEncoderStarting();
  void OnStopping();
  void OnPrimaryLost(const QString& why);
  void SetOpen(int target, bool open);
  // A connection to be given the stream's head before its next block.
  struct TTarget {
    std::function<bool()> connected;
    std::function<void(const QByteArray&)> write;
    bool open = false;    // on air as the main thread last saw it
    bool joined = false;  // has been given the head since it opened
    quint64 sent = 0;
  };

  QPointer<TOnAirControl> FOnAir;
  TAppClock FClock;
  QTimer* FTimer;
  QList<TServerLink*> FLinks;
  std::atomic<bool> FActive{false};
  mutable std::mutex FLock;  // guards FJoin and FTargets
  std::optional<TStreamJoin> FJoin;
  QList<TTarget> FTargets;  // [0] the General page's server, then FLinks in order
  // The General page's server while it fails alone.
  bool FPrimaryAway = false;
  QString FPrimaryReason;
  int FPrimaryCountdown = 0;
  int FReconnectSeconds = 10;
};
