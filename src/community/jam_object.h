#pragma once
// One relay server of the Ladio directory's relay list, with its load figures.

#include <QString>

struct TJamObject {
  QString Server;   // host name of the relay
  qint32 Port = 0;  // its TCP port
  qint32 Jam = 0;   // congestion figure; 0 marks a relay that is not offered
  qint32 Programs = 0;
  qint32 Listeners = 0;
  qint32 Transfer = 0;

  bool operator==(const TJamObject&) const = default;
};
