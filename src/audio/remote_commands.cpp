/*
 * Decodes the little-endian data of a remote command, runs it on the internal player and turns its
 * answer into one integer. Path commands check the decoded path with regular_file::Refusal before
 * the player or tag reader sees it, and they keep the refusal text. The handle stored by
 * cmCallback is what the player's end-of-song signal is re-emitted with.
 */
#include "audio/remote_commands.h"

#include <QtEndian>
#include <cstring>

#include "audio/internal_player.h"
#include "audio/tag_record.h"
#include "platform/regular_file.h"

TRemoteCommands::TRemoteCommands(TInternalPlayer& player, QObject* parent)
    : QObject(parent), FPlayer(player) {
  connect(&player, &TInternalPlayer::SongEnded, this, [this] {
    // A handle of 0 means none is registered, so the end of the song goes unreported.
    if (FCallBackHandle != 0) emit Notify(FCallBackHandle);
  });
}

std::optional<int32_t> TRemoteCommands::Int32Of(const QByteArray& data) {
  // Fewer than four bytes hold no argument; bytes beyond the first four are ignored.
  if (data.size() < 4) return std::nullopt;
  return qFromLittleEndian<qint32>(data.constData());
}

std::optional<QString> TRemoteCommands::PathOf(const QByteArray& data) {
  QString path;
  // An odd trailing byte is dropped, and the path ends at the first zero unit: a unit 0x0061
  // followed by a zero unit yields "a".
  const int units = int(data.size() / 2);
  for (int i = 0; i < units; ++i) {
    const char16_t unit = qFromLittleEndian<quint16>(data.constData() + i * 2);
    if (unit == 0) return path;
    path += QChar(unit);
  }
  return std::nullopt;  // no terminator: the path may be cut short
}

std::optional<int64_t> TRemoteCommands::Execute(uint32_t command, const QByteArray& data) {
  // Cleared first so that a refusal never outlives the command that caused it.
  FRefusal.clear();
  // A path from another program is looked at (stat cannot block) before the
  // decoder opens it on this thread.
  const auto regularPath = [&]() -> std::optional<QString> {
    auto path = PathOf(data);
    if (!path) return std::nullopt;
    FRefusal = regular_file::Refusal(*path);
    if (!FRefusal.isEmpty()) return std::nullopt;
    return path;
  };
  switch (command) {
    case cmOpen: {
      const auto path = regularPath();
      if (!path) return std::nullopt;
      FPlayer.OpenFile(*path);
      return 1;
    }
    case cmPlay:
      FPlayer.Play();
      return 1;
    case cmStop:
      FPlayer.Stop();
      return 1;
    case cmRewind:
      FPlayer.Rewind();
      return 1;
    case cmGetPosition:
      return FPlayer.GetPosition();
    case cmSetPosition: {
      const auto bytes = Int32Of(data);
      if (!bytes) return std::nullopt;
      FPlayer.SetPosition(*bytes);
      return 1;
    }
    case cmGetMax:
      return FPlayer.GetMax();
    case cmBytes2Second: {
      const auto bytes = Int32Of(data);
      if (!bytes) return std::nullopt;
      const double seconds = FPlayer.Bytes2Second(*bytes);
      int64_t bits = 0;
      // The double's bit pattern goes into the integer unchanged, since the reply carries only a
      // 64-bit integer.
      std::memcpy(&bits, &seconds, sizeof bits);
      return bits;
    }
    case cmGetVolume:
      return FPlayer.GetVolume();
    case cmSetVolume: {
      const auto value = Int32Of(data);
      if (!value) return std::nullopt;
      FPlayer.SetVolume(*value);
      return 1;
    }
    case cmCallback: {
      const auto handle = Int32Of(data);
      if (!handle) return std::nullopt;
      FCallBackHandle = uint32_t(*handle);
      return 1;
    }
    case cmIsPlaying:
      return FPlayer.IsPlaying() ? 1 : 0;
    case cmFileLength: {
      const auto path = regularPath();
      if (!path) return std::nullopt;
      return TTagRecord::Read(*path).TotalTime;
    }
  }
  // Unknown command numbers fall through the switch and answer 1, like a command without a result.
  return 1;
}
