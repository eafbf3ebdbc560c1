#pragma once
// The remote-control commands other programs send to drive the internal
// player: a command number and a block of data, answered with a number.
// Carried over D-Bus by TRemoteControlService. Main thread.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

class TInternalPlayer;

class TRemoteCommands : public QObject {
  Q_OBJECT
 public:
  enum : uint32_t {
    cmOpen = 10,  // UTF-16 path, zero-terminated
    cmPlay = 20,
    cmStop = 30,
    cmRewind = 40,
    cmGetPosition = 50,   // → bytes
    cmSetPosition = 60,   // 32-bit signed bytes
    cmGetMax = 70,        // → bytes
    cmBytes2Second = 80,  // 32-bit signed bytes → the bits of a 64-bit double
    cmGetVolume = 90,
    cmSetVolume = 100,   // 32-bit signed
    cmCallback = 110,    // 32-bit handle, 0 = none
    cmIsPlaying = 120,   // → 1 or 0
    cmFileLength = 130,  // UTF-16 path → the file's length in whole seconds
  };

  explicit TRemoteCommands(TInternalPlayer& player, QObject* parent = nullptr);

  // The command's result (1 for commands without one, and for unknown
  // commands); nothing when the data is too short for the command's
  // argument, or when a path names something other than a regular file (a
  // FIFO or a device, whose opening could block for good): the command then
  // does nothing and Refusal() says why.
  std::optional<int64_t> Execute(uint32_t command, const QByteArray& data);
  // Why the last command was refused; empty after one that ran.
  QString Refusal() const { return FRefusal; }
  uint32_t CallBackHandle() const { return FCallBackHandle; }

  // Decoders of the carried data.
  static std::optional<int32_t> Int32Of(const QByteArray& data);
  static std::optional<QString> PathOf(const QByteArray& data);

 signals:
  // The open file has ended and a callback handle is registered.
  void Notify(uint32_t handle);

 private:
  TInternalPlayer& FPlayer;
  uint32_t FCallBackHandle = 0;
  QString FRefusal;
};
