#pragma once
// What the listener monitor needs to know about the running broadcast, as the
// on-air start fixed it. Filled by the broadcast core when a broadcast starts.

#include <QByteArray>
#include <QString>

struct TMonitorBroadcast {
  QString Server;  // host as connected to
  int Port = 0;
  QString Mount;       // as sent in the source request, with its leading slash
  QString Password;    // source password (SHOUTcast statistics, Icecast listener list)
  int ServerType = 0;  // 0: Icecast 2 / Ladio, 1: SHOUTcast
  QString Title;
  bool Offline = false;  // offline mode: the broadcast goes to the local relay, nothing is polled
  bool Tls = false;         // the server's pages are read over https (as the source connection)
  QByteArray PinnedSha256;  // the server certificate's pinned fingerprint, empty: the system's authorities
};

// One poll's input: the broadcast and where the Ladio directory is.
struct TListenerPollSnapshot {
  TMonitorBroadcast Broadcast;
  QString DirectoryHost;
};
