#pragma once
// The HTTP request that puts a song title on the server, for both server types.

#include <QByteArray>
#include <QString>

// Everything one title update needs, copied on the main thread when the update
// starts (the worker never reads a control).
struct TMetaUpdateSnapshot {
  bool connected = false;  // the source connection is open
  bool offline = false;    // offline relay mode: the title has nowhere to go
  QString server;          // General page server text (may be a bracketed IPv6 address)
  int port = 0;
  QString password;
  int serverType = 0;      // 0 Icecast 2 (also Ladio), 1 SHOUTcast
  QString mount;           // "Mount" item, with its leading "/"
  bool utf8 = false;       // "Charset" is utf-8
  bool oggStream = false;  // the stream is Ogg Vorbis
  QString title;
  bool tls = false;         // the server is reached over TLS (as the source connection)
  QByteArray pinnedSha256;  // the server certificate's pinned fingerprint, empty: the system's authorities
};

class TMetaUpdateRequest {
 public:
  // The title's bytes as sent: CP932, or UTF-8 for a UTF-8 broadcast (the
  // stream declares its charset, and listeners decode titles with it).
  static QByteArray TitleBytes(const TMetaUpdateSnapshot& s);

  // Path and query of the request ("/admin.cgi?..." or "/admin/metadata?...").
  static QByteArray Target(const TMetaUpdateSnapshot& s);

  // The host as it goes into a socket connect (brackets of an IPv6 address removed).
  static QString ConnectHost(const QString& server);

  // The complete request: request line and headers, ending in an empty line.
  static QByteArray HttpRequest(const TMetaUpdateSnapshot& s);

  // The HTTP status of the server's reply (the first bytes it sent), 0 when
  // it is not an HTTP status line (SHOUTcast servers answer "ICY ..." or nothing).
  static int ReplyStatus(const QByteArray& reply);
};
