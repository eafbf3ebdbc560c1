#pragma once
// The programme information of a broadcast: where it goes and what it tells
// the server and its listeners. One value type for every place it travels:
// the General page, the settings, the on-air control, the handshake, the
// title updates and the presets.

#include <QString>

struct TProgramInfo {
  // Server.
  QString Server;
  int Port = 8000;
  QString Password;
  int Type = 0;  // 0 Icecast 2, 1 SHOUTcast
  // Programme.
  QString Title, Genre, Explain, URL;
  QString Mount;  // Icecast only
  bool PublicServer = false;
  // Ladio items.
  QString DJ;
  QString Charset;  // "Shift-JIS" or "UTF-8": how the texts leave
  // SHOUTcast items.
  QString ICQ, AIM, IRC;
  // Rehearsal against the local relay instead of the server.
  bool OfflineMode = false;

  bool Utf8() const { return Charset.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0; }
  bool IsShoutcast() const { return Type == 1; }
  bool operator==(const TProgramInfo&) const = default;
};
