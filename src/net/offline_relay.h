#pragma once
// The local relay of offline mode: a source server for exactly one source
// client on one port and an HTTP server on another that plays the received
// stream back to local players, so that the disc jockey hears what listeners
// would hear without going on air. Both listen on 127.0.0.1 only.
//
// Receiving (its own thread): reads the source's head up to the empty line,
// answers it as a server would, then every 100 ms takes what has arrived (at
// most 65,535 bytes) as one block of the queue and, while recording, appends
// it to the recording file. A second source while one is connected is
// refused (closed at once).
//
// Playback (the HTTP library's relay server, one pool thread per player, at
// most kMaxPlayers at once): any GET is answered with the source's content
// type and the stream, sent in pieces of kGots bytes while the player has at
// least 10 blocks waiting (about a second, the player's buffer). When the
// source ends, its last blocks are sent and the response ends, as a server's
// listeners are let go with their source. A player that goes away ends its own response only
// (noticed at the next write); the receiver never waits for a player.
//
// Trimming (the accept thread, every second): without a player the queue is
// cut to 20 blocks. The queue never holds more than 100 blocks.
//
// Open, Close and the recording calls are for the owner's thread; the
// getters may be called from any thread.

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "net/relay_queue.h"
#include "net/source_header.h"

class THttpServer;

class TOfflineRelay {
 public:
  static constexpr quint16 kSourcePort = 28996;
  static constexpr quint16 kPlayPort = 28998;
  static constexpr int kGots = 128;          // bytes per playback send
  static constexpr int kPlayerLead = 10;     // blocks a player waits for
  static constexpr int kTrimmedBlocks = 20;  // kept without a player
  static constexpr int kMaxPlayers = 32;

  // Port 0 picks a free port (tests); the program uses the defaults.
  explicit TOfflineRelay(quint16 sourcePort = kSourcePort, quint16 playPort = kPlayPort);
  ~TOfflineRelay();
  TOfflineRelay(const TOfflineRelay&) = delete;
  TOfflineRelay& operator=(const TOfflineRelay&) = delete;

  // Starts both servers; returns the source port, or 0 with Error() set (e.g.
  // a port in use), in which case nothing runs. Opening an open relay returns its port.
  quint16 Open();
  // Disconnects the source and every player, stops both servers, stops
  // recording and empties the queue. Safe when not open.
  void Close();
  bool IsOpen() const { return FOpen; }
  QString Error() const { return FError; }
  quint16 SourcePort() const { return FSourcePort; }
  quint16 PlayPort() const { return FPlayPort; }
  // "http://127.0.0.1:<play port>/"
  QString PlayUrl() const;

  // The source connection is being served (the head may still be arriving).
  bool Executing() const { return FExecuting.load(); }
  // At least one playback connection is being served.
  bool Reading() const { return FQueue.Readers() > 0; }
  int Players() const { return FQueue.Readers(); }
  QStringList Header() const;
  QString ContentType() const;
  TRelayStreamType EncodeType() const;
  int QueueCount() const { return FQueue.Count(); }
  // Bytes received / sent to players since the last call (the display's second).
  int TakeReceiveCount() { return FReceiveCount.exchange(0); }
  int TakePlayingCount() { return FPlayingCount.exchange(0); }
  uint64_t ReceivedTotal() const { return FReceivedTotal.load(); }
  int RefusedSources() const { return FRefused.load(); }

  // Ends every playback response; the players see the connection close.
  void DisconnectPlayers();
  // While not allowed (a closing window), requests are refused with 503 and
  // running responses end. Open allows them again.
  void SetPlayersAllowed(bool allowed);
  // Ends the source connection.
  void DisconnectSource();
  // Without a player: cut the queue to kTrimmedBlocks (run every second).
  void Trim();

  // Appends everything received from now on to `path` (created or emptied);
  // false with a reason when the file cannot be opened.
  bool StartRecording(const QString& path, QString* error = nullptr);
  void StopRecording();
  bool Recording() const;

 private:
  void AcceptLoop();     // accept thread
  void Receive(int fd);  // source thread
  bool ReadHead(int fd, QByteArray* rest);
  void Append(const char* data, size_t len);  // source thread
  void Serve();                               // HTTP listen thread
  // Pool thread of a player: the next piece of its stream (see TRelayPlayer::Next).
  long NextPiece(int id, uint64_t epoch, uint64_t source, char* piece, size_t room);

  const quint16 FWantSource, FWantPlay;
  quint16 FSourcePort = 0, FPlayPort = 0;
  bool FOpen = false;
  QString FError;
  int FListenFd = -1;
  int FWake[2] = {-1, -1};  // written by Close: ends every wait of the accept and source threads
  std::atomic<bool> FClosing{false};
  std::atomic<bool> FHttpDone{false};
  std::thread FAcceptThread, FSourceThread, FHttpThread;
  std::unique_ptr<THttpServer> FHttp;

  TRelayQueue FQueue;
  std::atomic<bool> FExecuting{false};
  std::mutex FSourceLock;  // guards FSourceFd and its closing: a shutdown never hits a reused number
  int FSourceFd = -1;
  std::atomic<int> FReceiveCount{0}, FPlayingCount{0}, FRefused{0};
  std::atomic<uint64_t> FReceivedTotal{0};
  std::atomic<uint64_t> FPlayerEpoch{0};
  std::atomic<uint64_t> FSourcesEnded{0};
  std::atomic<bool> FPlayersAllowed{true};
  mutable std::mutex FHeaderLock;
  QStringList FHeader;  // guarded by FHeaderLock
  mutable std::mutex FRecordLock;
  std::FILE* FRecordFile = nullptr;  // guarded by FRecordLock
};
