/*
 * Exposes the internal player over MPRIS by translating the player's byte positions and dB volume
 * into the microsecond positions and linear volume the interface uses. Transport calls go straight
 * to the player. After every state or volume change of the player, the player-interface properties
 * are sent again in one PropertiesChanged signal. A new file bumps a track counter that forms the
 * track id, so a position set against an older id is ignored. The Stop command is tracked locally
 * so that a rewound stream reads Stopped rather than Paused.
 */
#include "audio/mpris_player.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QUrl>
#include <cmath>

#include "audio/internal_player.h"

namespace {
// 44,100 frames of four bytes per second, so 176,400 bytes equal 1,000,000 µs.
constexpr double kBytesPerMicrosecond = 44100.0 * 4 / 1e6;
}

// Starting from the current path means the first announcement does not count the already open file
// as a new track.
TMprisPlayer::TMprisPlayer(QObject* host, TInternalPlayer& player, QDBusConnection bus)
    : QDBusAbstractAdaptor(host), FPlayer(player), FBus(std::move(bus)), FLastPath(player.StreamPath()) {
  connect(&player, &TInternalPlayer::StateChanged, this, [this] {
    // Stopped lasts until the player plays or opens another file.
    if (FPlayer.IsPlaying() || FPlayer.StreamPath() != FStoppedPath) FStopped = false;
    Announce();
  });
  connect(&player, &TInternalPlayer::VolumeChanged, this, [this] { Announce(); });
}

QString TMprisPlayer::PlaybackStatus() const {
  if (FPlayer.IsPlaying()) return QStringLiteral("Playing");
  // A stream at position 0 or at its end reads Stopped, as does one after the Stop command.
  if (!FStopped && FPlayer.HasStream() && FPlayer.GetPosition() > 0 && !FPlayer.StreamEnded())
    return QStringLiteral("Paused");
  return QStringLiteral("Stopped");
}

QDBusObjectPath TMprisPlayer::TrackId() const {
  return QDBusObjectPath(QStringLiteral("/org/tavirel/track/%1").arg(FTrack));
}

QVariantMap TMprisPlayer::Metadata() const {
  if (FPlayer.StreamPath().isEmpty())
    return {{QStringLiteral("mpris:trackid"),
             QVariant::fromValue(QDBusObjectPath("/org/mpris/MediaPlayer2/TrackList/NoTrack"))}};
  const auto& tag = FPlayer.StreamTag();
  QVariantMap m{
      {QStringLiteral("mpris:trackid"), QVariant::fromValue(TrackId())},
      {QStringLiteral("xesam:title"), tag.Name},
      {QStringLiteral("xesam:url"), QUrl::fromLocalFile(FPlayer.StreamPath()).toString()},
      {QStringLiteral("mpris:length"), qlonglong(std::llround(FPlayer.GetMax() / kBytesPerMicrosecond))}};
  if (!tag.Artist.isEmpty()) m.insert(QStringLiteral("xesam:artist"), QStringList{tag.Artist});
  if (!tag.Album.isEmpty()) m.insert(QStringLiteral("xesam:album"), tag.Album);
  return m;
}

qlonglong TMprisPlayer::Position() const {
  return std::llround(FPlayer.GetPosition() / kBytesPerMicrosecond);
}

// The player volume is in dB: -6 gives about 0.501.
double TMprisPlayer::Volume() const { return std::pow(10.0, FPlayer.GetVolume() / 20.0); }

void TMprisPlayer::SetVolume(double volume) {
  // A volume of 0.5 stores round(-6.02) = -6; zero or a negative volume stores -90, since the
  // logarithm would be undefined.
  FPlayer.SetVolume(volume <= 0 ? -90 : int(std::lround(20.0 * std::log10(volume))));
}

bool TMprisPlayer::CanGoNext() const { return FPlayer.PlayIndex() + 1 < int(FPlayer.SongList().size()); }
bool TMprisPlayer::CanGoPrevious() const {
  return FPlayer.PlayIndex() > 0 && FPlayer.PlayIndex() - 1 < int(FPlayer.SongList().size());
}
bool TMprisPlayer::CanPlay() const { return FPlayer.HasStream() || !FPlayer.SongList().empty(); }

void TMprisPlayer::Play() {
  // With nothing open, the playlist starts from its first entry.
  if (!FPlayer.HasStream()) {
    FPlayer.PlayEntry(0);
    return;
  }
  // An ended stream restarts from the beginning instead of playing on from its end.
  if (FPlayer.StreamEnded()) FPlayer.SetPosition(0);
  FPlayer.Play();
}

void TMprisPlayer::Pause() { FPlayer.Stop(); }

void TMprisPlayer::PlayPause() {
  if (FPlayer.IsPlaying())
    Pause();
  else
    Play();
}

void TMprisPlayer::Stop() {
  // Set first: the player's own state change announces the new status.
  FStopped = true;
  FStoppedPath = FPlayer.StreamPath();
  FPlayer.Rewind();
}
void TMprisPlayer::Next() { FPlayer.Next(); }
void TMprisPlayer::Previous() { FPlayer.Prev(); }

void TMprisPlayer::Seek(qlonglong offset) {
  if (!FPlayer.HasStream()) return;
  const qlonglong target = Position() + offset;
  if (target >= qlonglong(FPlayer.GetMax() / kBytesPerMicrosecond)) {
    Next();  // past the end: MPRIS players move to the next track
    return;
  }
  // A negative target clamps to 0, and the byte offset is rounded down to a whole frame: 100 µs
  // gives 17.64, then 17, then 16.
  FPlayer.SetPosition(int64_t(std::max<qlonglong>(target, 0) * kBytesPerMicrosecond) / 4 * 4);
  emit Seeked(Position());
}

void TMprisPlayer::SetPosition(const QDBusObjectPath& trackId, qlonglong position) {
  // A stale track id, a negative position or one past the length leaves the position unchanged; a
  // position equal to the length is accepted.
  if (!FPlayer.HasStream() || trackId != TrackId() || position < 0) return;
  if (position > qlonglong(FPlayer.GetMax() / kBytesPerMicrosecond)) return;
  FPlayer.SetPosition(int64_t(position * kBytesPerMicrosecond) / 4 * 4);
  emit Seeked(Position());
}

void TMprisPlayer::OpenUri(const QString& uri) {
  const QUrl url(uri);
  // Only file URLs are opened; any other scheme is ignored.
  if (!url.isLocalFile()) return;
  FPlayer.OpenFile(url.toLocalFile());
  FPlayer.Play();
}

void TMprisPlayer::Announce() {
  if (FPlayer.StreamPath() != FLastPath) {  // a new file is a new track
    FLastPath = FPlayer.StreamPath();
    ++FTrack;
  }
  // This is the standard Properties.PropertiesChanged signal: the interface name, the changed
  // values, then an empty list of invalidated properties. Position is not among the values sent.
  QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/mpris/MediaPlayer2"),
                                                   QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("PropertiesChanged"));
  signal << QStringLiteral("org.mpris.MediaPlayer2.Player")
         << QVariantMap{{QStringLiteral("PlaybackStatus"), PlaybackStatus()},
                        {QStringLiteral("Metadata"), Metadata()},
                        {QStringLiteral("Volume"), Volume()},
                        {QStringLiteral("CanGoNext"), CanGoNext()},
                        {QStringLiteral("CanGoPrevious"), CanGoPrevious()},
                        {QStringLiteral("CanPlay"), CanPlay()}}
         << QStringList();
  FBus.send(signal);
}
