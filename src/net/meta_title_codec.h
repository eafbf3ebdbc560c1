#pragma once
// Byte forms of a song title for the servers' title-update requests.

#include <QByteArray>
#include <QString>

class TMetaTitleCodec {
 public:
  // Form-URL encoding byte by byte: letters, digits and ! $ ' ( ) * - . @ _
  // stay, a blank becomes "+", every other byte "%" and two lower-case hex digits.
  static QByteArray FormEncode(const QByteArray& bytes);

  // The form for a SHOUTcast song field: as FormEncode, blanks as "%20".
  static QByteArray ShoutcastEncode(const QByteArray& bytes);
};
