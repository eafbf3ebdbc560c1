#pragma once
// The call-audio receiver: a TCP listener (port 51460) to which a call
// application sends the call's sound as 16 kHz mono 16-bit PCM; the bytes go
// into the call channel MasterOfSkype. At most 102,400 bytes are taken per
// read event, the rest on the next one, so that one busy sender cannot hold
// the main thread. Everything runs on the main thread's event loop.

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>

class QTcpServer;
class QTcpSocket;
class TPushStream;

class TSkypeReceiver : public QObject {
  Q_OBJECT
 public:
  static constexpr quint16 kPort = 51460;
  static constexpr qint64 kMaxReadBytes = 102400;

  explicit TSkypeReceiver(TPushStream& masterOfSkype, QObject* parent = nullptr);
  ~TSkypeReceiver() override;

  // Listens on the loopback interface (the call application runs on this
  // machine); false with ErrorString() when the port is taken.
  bool Activate(quint16 port = kPort);
  void Deactivate();
  bool Active() const { return FServer != nullptr; }
  // A call application is connected and may be sending.
  bool CallConnected() const;
  quint16 Port() const;
  QString ErrorString() const { return FError; }
  uint64_t BytesReceived() const { return FBytes; }
  int ReadEvents() const { return FReadEvents; }

 private:
  void OnNewConnection();
  void SkypeRead(QTcpSocket* socket);

  TPushStream& FMaster;
  QTcpServer* FServer = nullptr;
  QString FError;
  uint64_t FBytes = 0;
  int FReadEvents = 0;
};
