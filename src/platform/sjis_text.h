#pragma once
// Shift_JIS (code page 932) text, as the program's data and settings files and
// the Japanese servers expect it.

#include <QByteArray>
#include <QString>

namespace sjis {

// Encodes to CP932. Characters CP932 cannot hold get their usual Windows
// substitutes (〜 → ～, − → －, ¥ → \ ...); anything else becomes "?".
QByteArray Encode(const QString& text);

// Decodes CP932 bytes; invalid sequences become U+FFFD.
QString Decode(const QByteArray& bytes);

// Decodes a text file's bytes the way Windows text readers do: a UTF-8 or
// UTF-16 byte-order mark selects that encoding, otherwise CP932.
QString DecodeWithBom(const QByteArray& bytes);

}  // namespace sjis
