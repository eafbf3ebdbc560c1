#pragma once
// The fingerprint stored beside the account's access pair: a settings file
// whose tokens were edited or copied in from elsewhere no longer matches it.

#include <QString>

// 22 characters: Base64 (without "=") of MD5("<prefix>:" + token + ":" + secret)
// XORed with a fixed mask.
QString MakeTokenFingerPrint(const QString& token, const QString& secret);

// True when a stored pair exists and its fingerprint differs from `stored`.
bool FingerPrintMismatch(const QString& token, const QString& secret, const QString& stored);
