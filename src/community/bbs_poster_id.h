#pragma once
// The poster ID shown beside a post: the same for one address all day, a
// different one the next day, and not the address itself. Safe on any thread.

#include <QDate>
#include <QString>

// For a.b.c.d: the number b + 2c + 3d (each part a decimal integer, 0 when not
// one) with at least four digits, then month and day with two digits each, is
// DES-crypted with the salt chr(65 + year / 100) chr(65 + year % 100); the ID
// is the result without its two salt characters (11 characters).
QString MakePosterID(const QString& remoteAddress, const QDate& date);

// The key that is crypted (exposed for tests): "02001213" for 192.168.1.10 on 13 December.
QByteArray PosterIDKey(const QString& remoteAddress, const QDate& date);
