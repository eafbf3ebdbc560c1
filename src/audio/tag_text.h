#pragma once
// Text of 8-bit tags (ID3v1, ID3v2 frames marked ISO-8859-1). The decoder
// hands them over as Latin-1, but Japanese files of that era carry Shift_JIS
// there: bytes that are valid Shift_JIS (CP932) and not plain ASCII are read
// as Shift_JIS, anything else stays Latin-1.

#include <QByteArray>
#include <QString>
#include <string>

namespace tag_text {

// The raw bytes of an 8-bit tag field.
QString FromEightBit(const QByteArray& bytes);

// A tag value as the decoder gave it: UTF-8, except for ID3v1 fields, which
// arrive as the file's raw bytes (not UTF-8 when they hold 8-bit text). A
// value made only of Latin-1 characters may have come from an 8-bit field:
// its bytes get a second look. Text with any character beyond Latin-1 came
// from a Unicode field and stays.
QString FromDecoder(const std::string& utf8);

}  // namespace tag_text
