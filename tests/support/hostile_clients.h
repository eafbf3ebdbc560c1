#pragma once
// Clients that tie up a server on 127.0.0.1 without ever finishing a request:
// idle ones connect and say nothing, slow ones send a request head one byte
// at a time (a byte every `slowStepMs`), players send a whole GET and then
// never read. They come from 127.0.0.2 to 127.0.0.9 in turn (several
// addresses, each below the board's per-address limit). All are held open until destruction.

#include <QByteArray>
#include <atomic>
#include <thread>
#include <vector>

class HostileClients {
 public:
  HostileClients(quint16 port, int idle, int slow, int nonReading = 0, int slowStepMs = 1000,
                 QByteArray nonReadingRequest = "GET / HTTP/1.0\r\n\r\n");
  ~HostileClients();
  HostileClients(const HostileClients&) = delete;
  HostileClients& operator=(const HostileClients&) = delete;

  // Connections that were accepted by the kernel (the others failed at once).
  int Connected() const { return FConnected; }

 private:
  std::vector<int> FSlow;
  std::vector<int> FAll;
  int FConnected = 0;
  std::atomic<bool> FStop{false};
  std::thread FDripper;
  int FStepMs;
};
