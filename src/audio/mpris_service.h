#pragma once
// The internal player published as an MPRIS player on a bus, under the name
// "org.mpris.MediaPlayer2.tavirel" and the object "/org/mpris/MediaPlayer2",
// so that desktop media controls and other programs can drive it. Main thread.

#include <QDBusConnection>
#include <QObject>

class TInternalPlayer;
class TMprisPlayer;

class TMprisService : public QObject {
  Q_OBJECT
 public:
  static constexpr char kService[] = "org.mpris.MediaPlayer2.tavirel";
  static constexpr char kPath[] = "/org/mpris/MediaPlayer2";

  TMprisService(TInternalPlayer& player, QDBusConnection bus, QObject* parent = nullptr);
  ~TMprisService() override;
  // False with Error() when the bus is unreachable or the name taken.
  bool Register();
  QString Error() const { return FError; }

 private:
  QDBusConnection FBus;
  TMprisPlayer* FPlayer;
  bool FRegistered = false;
  QString FError;
};
