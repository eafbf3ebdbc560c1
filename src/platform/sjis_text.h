#pragma once
// Shift_JIS (code page 932) text, as the program's data and settings files and
// the Japanese servers expect it.

#include <QByteArray>
#include <QString>
#include <optional>

namespace sjis {

// Encodes to CP932. Characters CP932 cannot hold get their usual Windows
// substitutes (〜 → ～, − → －, ¥ → \ ...); anything else becomes "?".
QByteArray Encode(const QString& text);

// Decodes CP932 bytes; invalid sequences become U+FFFD.
QString Decode(const QByteArray& bytes);

// Decodes CP932 bytes that are Shift_JIS text through and through: nothing
// when a sequence is invalid or lands in the user-defined area (lead bytes
// 0xF0..0xF9, which no real text uses but Latin-1 accents often hit).
std::optional<QString> DecodeStrict(const QByteArray& bytes);

// Decodes a text file's bytes the way Windows text readers do: a UTF-8 or
// UTF-16 byte-order mark selects that encoding, otherwise CP932.
QString DecodeWithBom(const QByteArray& bytes);

}  // namespace sjis
