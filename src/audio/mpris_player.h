#pragma once
// The MPRIS player interface (org.mpris.MediaPlayer2.Player) of the internal
// player: transport (Play, Pause, PlayPause, Stop, Next, Previous, Seek,
// SetPosition, OpenUri) and the state other programs show (PlaybackStatus,
// Metadata, Position). Main thread.

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QVariantMap>

class TInternalPlayer;

class TMprisPlayer : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
  Q_PROPERTY(QVariantMap Metadata READ Metadata)
  Q_PROPERTY(qlonglong Position READ Position)
  Q_PROPERTY(double Rate READ Rate WRITE SetRate)
  Q_PROPERTY(double MinimumRate READ Rate)
  Q_PROPERTY(double MaximumRate READ Rate)
  Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
  Q_PROPERTY(bool CanGoNext READ CanGoNext)
  Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
  Q_PROPERTY(bool CanPlay READ CanPlay)
  Q_PROPERTY(bool CanPause READ CanPlay)
  Q_PROPERTY(bool CanSeek READ CanPlay)
  Q_PROPERTY(bool CanControl READ CanControl)

 public:
  // PropertiesChanged goes out on `bus`.
  TMprisPlayer(QObject* host, TInternalPlayer& player, QDBusConnection bus);

  QString PlaybackStatus() const;
  QVariantMap Metadata() const;
  qlonglong Position() const;  // microseconds
  double Rate() const { return 1.0; }
  void SetRate(double) {}
  // The player gain as a linear factor (0 dB = 1.0).
  double Volume() const;
  void SetVolume(double volume);
  bool CanGoNext() const;
  bool CanGoPrevious() const;
  bool CanPlay() const;
  bool CanControl() const { return true; }
  QDBusObjectPath TrackId() const;

 public slots:
  void Play();
  void Pause();
  void PlayPause();
  void Stop();
  void Next();
  void Previous();
  void Seek(qlonglong offset);
  void SetPosition(const QDBusObjectPath& trackId, qlonglong position);
  void OpenUri(const QString& uri);

 signals:
  void Seeked(qlonglong position);

 private:
  // PropertiesChanged for the state that changed with the player.
  void Announce();

  TInternalPlayer& FPlayer;
  QDBusConnection FBus;
  QString FLastPath;
  int FTrack = 0;  // counts opened files, for the track id
  // The Stop command ran and nothing has played since: "Stopped", not
  // "Paused", though a stream stays open at its start.
  bool FStopped = false;
  QString FStoppedPath;
};
