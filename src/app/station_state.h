#pragma once
// Where the station stands, for front ends other than the window (the D-Bus
// station interface): off air, connecting, on air, reconnecting with its
// countdown, or failed with the reason. Follows the on-air control and the
// status timers. Widget-free; main thread.

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class TOnAirControl;
class TStatusTimers;

class TStationState : public QObject {
  Q_OBJECT
 public:
  enum class TPhase { OffAir, Connecting, OnAir, Reconnecting, Failed };

  TStationState(TOnAirControl* onAir, TStatusTimers* timers, QObject* parent = nullptr);

  TPhase Phase() const { return FPhase; }
  // "off-air", "connecting", "on-air", "reconnecting", "failed".
  QString PhaseName() const;
  static QString NameOf(TPhase phase);
  // Why the last broadcast failed or ended by itself; empty otherwise.
  QString Reason() const { return FReason; }
  // Seconds until the next attempt while reconnecting, else 0.
  int ReconnectSeconds() const { return FPhase == TPhase::Reconnecting ? FCountdown : 0; }
  // Seconds on air in this broadcast (0 off air).
  qint64 OnAirSeconds() const;

 signals:
  void Changed();

 private:
  void Enter(TPhase phase, const QString& reason = {});
  void OnStopping(bool manual);
  QString LostReason() const;

  TOnAirControl* FOnAir;
  TStatusTimers* FTimers;
  TPhase FPhase = TPhase::OffAir;
  QString FReason;
  int FCountdown = 0;
  QElapsedTimer FOnAirSince;
};
