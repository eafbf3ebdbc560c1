#pragma once
// What the listener monitor needs to know about the running broadcast, as the
// on-air start fixed it. Filled by the broadcast core when a broadcast starts.

#include <QString>

struct TMonitorBroadcast {
  QString Server;  // host as connected to
  int Port = 0;
  QString Mount;       // as sent in the source request, with its leading slash
  QString Password;    // source password (SHOUTcast statistics, Icecast listener list)
  int ServerType = 0;  // 0: Icecast 2 / Ladio, 1: SHOUTcast
  QString Title;
  bool Offline = false;  // offline mode: the broadcast goes to the local relay, nothing is polled
};

// One poll's input: the broadcast and where the Ladio directory is.
struct TListenerPollSnapshot {
  TMonitorBroadcast Broadcast;
  QString DirectoryHost;
};
