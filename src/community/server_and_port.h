#pragma once
// A relay address written as "host:port" split into its parts.

#include <QString>

struct TServerAndPort {
  QString Server;   // text before the first colon
  qint32 Port = 0;  // decimal number between the first and a second colon; 0 when not a number

  // No colon at all gives an empty host and port 0.
  static TServerAndPort Split(const QString& text);
};

// A decimal 32-bit integer, or 0 for anything else (empty, letters, overflow),
// as the directory's numeric fields are read.
qint32 DecimalOrZero(const QString& text);
