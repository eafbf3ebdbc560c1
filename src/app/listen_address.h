#pragma once
// The address listeners open, shown beside the server settings.

#include <QString>

class TListenAddress {
 public:
  // serverType 1 (SHOUTcast): "http://server:PORT/"; otherwise
  // "http://server:PORT/mount.m3u" with one leading "/" of the mount removed.
  // The port has at least four digits, zero-padded.
  static QString Format(int serverType, const QString& server, int port, const QString& mount);
};
