#pragma once
// Watches the media players that announce themselves over MPRIS on a D-Bus
// session bus and keeps the artist and title of the one that is playing: the
// Linux counterpart of the now-playing announcements of a desktop media player.
// Lives on the main thread; every D-Bus call is asynchronous, so a hung player
// never stalls the user interface.

#include <QDBusConnection>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QDBusMessage;
class QDBusPendingCallWatcher;

class TMprisWatcher : public QObject {
  Q_OBJECT
 public:
  explicit TMprisWatcher(QDBusConnection bus, QObject* parent = nullptr);

  // Title and artist of the player that is playing (the one that started most
  // recently when several play); both empty when none plays.
  QString WMPName() const { return FName; }
  QString WMPArtist() const { return FArtist; }

 signals:
  void Changed();

 private slots:
  void OnNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
  void OnPropertiesChanged(const QDBusMessage& message);

 private:
  struct TPlayer {
    QString wellKnownName;
    QString status;
    QString title;
    QString artist;
    quint64 playingSince = 0;  // order in which players started playing
  };
  void AddPlayer(const QString& name, const QString& owner);
  void ApplyProperties(const QString& owner, const QVariantMap& properties);
  void Recompute();

  QDBusConnection FBus;
  QMap<QString, TPlayer> FPlayers;  // by unique connection name (signals carry it)
  quint64 FPlayOrder = 0;
  QString FName;
  QString FArtist;
};
