#pragma once
// The server list of "Servers.ini": one "host:port" per line, offered in the
// General page's server box, and the server chosen when the type changes.

#include <QList>
#include <QString>
#include <optional>

struct TServerEntry {
  QString host;
  int port = 0;
  bool operator==(const TServerEntry&) const = default;
};

class TServerList {
 public:
  TServerList() = default;
  explicit TServerList(QList<TServerEntry> entries) : FEntries(std::move(entries)) {}

  // Parses Shift_JIS text. The port follows the last ":" (so "[::1]:8000"
  // works); a port that is not a number counts as 0; lines without ":" and
  // empty lines are skipped.
  static TServerList Parse(const QByteArray& sjisText);
  // Reads the file; a missing file gives an empty list.
  static TServerList Load(const QString& fileName);

  const QList<TServerEntry>& Entries() const { return FEntries; }
  // The port listed for `host` (exact text), if any.
  std::optional<int> PortFor(const QString& host) const;

  // Server and port after the server type changed to `type` (0 Icecast/Ladio,
  // 1 SHOUTcast) with the automatic change on: the type's standard host on
  // port 8000, or the port this list gives for that host.
  TServerEntry ForServerType(int type) const;

 private:
  QList<TServerEntry> FEntries;
};
