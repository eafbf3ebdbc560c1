/*
 * Reads the broadcast's server slots out of the flat settings map. Slot 1 combines [Server] with
 * the programme's mount; slots 2 to 5 read [Server2] to [Server5]. Read normalises the type and
 * method to their known values, and Label formats a slot for display.
 */
#include "app/station_server.h"

namespace {

QVariant Get(const TSettingsValues& v, const QString& section, const char* key) {
  return v.value(section + QLatin1Char('/') + QLatin1String(key));
}

}  // namespace

QString TStationServer::Label() const {
  // A bare IPv6 address is bracketed so the port stays readable: "::1" on port 8000 gives
  // "[::1]:8000". An already bracketed address is left alone.
  const QString host = Server.contains(QLatin1Char(':')) && !Server.startsWith(QLatin1Char('['))
                           ? QStringLiteral("[%1]").arg(Server)
                           : Server;
  QString text = QStringLiteral("%1:%2").arg(host).arg(Port);
  // Type 1 shows no mount.
  if (Type != 1) text += Mount;
  return text;
}

QString TStationServer::Section(int slot) {
  // Any slot at or below 1 maps to the plain "Server" section.
  return slot <= 1 ? QStringLiteral("Server") : QStringLiteral("Server%1").arg(slot);
}

TStationServer TStationServer::Read(const TSettingsValues& v, int slot) {
  TStationServer e;
  e.Slot = slot;
  const QString s = Section(slot);
  // Slot 1 counts as enabled whatever its stored flag says.
  e.Enabled = slot <= 1 || Get(v, s, "Enabled").toBool();
  e.Server = Get(v, s, "Server").toString().trimmed();
  e.Port = Get(v, s, "Port").toInt();
  // Any stored type other than 1 reads as 0.
  e.Type = Get(v, s, "Type").toInt() == 1 ? 1 : 0;
  e.Mount = slot <= 1 ? Get(v, QStringLiteral("Program"), "Mount").toString() : Get(v, s, "Mount").toString();
  e.Password = Get(v, s, "Password").toString();
  e.Tls = Get(v, s, "Tls").toBool();
  const int method = Get(v, s, "Method").toInt();
  // An unknown method number falls back to MethodAuto.
  e.Method = method == MethodPut || method == MethodSource ? method : MethodAuto;
  e.Pin = Get(v, s, "Pin").toString();
  return e;
}

QList<TStationServer> TStationServer::FurtherInUse(const TSettingsValues& v) {
  QList<TStationServer> list;
  // A slot that is enabled but has an empty (trimmed) server name is skipped.
  for (int slot = 2; slot <= kSlots; ++slot) {
    TStationServer e = Read(v, slot);
    if (e.Enabled && !e.Server.isEmpty()) list << e;
  }
  return list;
}
