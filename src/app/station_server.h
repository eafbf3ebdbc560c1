#pragma once
// One server the broadcast goes to. The first is the General page's server
// (the keys of [Server] and the programme's mount); the further ones come
// from [Server2] .. [Server5] and are sent the same stream.

#include <QList>
#include <QString>

#include "app/settings_keys.h"

struct TStationServer {
  enum TMethod { MethodAuto = 0, MethodPut = 1, MethodSource = 2 };
  static constexpr int kSlots = 5;  // the General page's server and four more

  int Slot = 1;          // 1: the General page's server
  bool Enabled = true;   // slot 1 always is
  QString Server;        // name or address (an IPv6 address may be bracketed)
  int Port = 8000;
  int Type = 0;          // 0 Icecast 2, 1 SHOUTcast
  QString Mount;         // Icecast; empty in a further slot: the programme's mount
  QString Password;
  bool Tls = false;
  int Method = MethodAuto;  // Icecast: how the source asks to be taken
  QString Pin;           // SHA-256 of the server's accepted certificate, "AB:CD:..."

  // "host:port/mount" (SHOUTcast: "host:port"), for the status and messages.
  QString Label() const;
  // The settings section of slot n: "Server", "Server2", ...
  static QString Section(int slot);
  // The further servers to use: enabled, with a server name.
  static QList<TStationServer> FurtherInUse(const TSettingsValues& values);
  // Slot `slot` as stored (1 reads the General page's keys).
  static TStationServer Read(const TSettingsValues& values, int slot);
};
