/*
 * Builds the handshake bytes from a TSourceRequest. Texts are assembled as QString, each header
 * value stripped of control characters, and the whole request is encoded once at the end by
 * EncodeText, as UTF-8 or Shift_JIS following the programme's Utf8(). The SOURCE and PUT requests
 * share IcecastHeaders and differ only in the request line and the Host and Expect headers; the
 * SHOUTcast login is its password line followed by its header block. Helpers cover the Basic
 * credential, form-URL encoding, bracketed IPv6 addresses and mount names.
 */
#include "app/source_handshake.h"

// Must be defined before pcre2.h so the 8-bit API names used below resolve.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

#include "platform/sjis_text.h"

namespace source_handshake {
namespace {

// A text pasted with a line break, or read from an edited settings file, must
// never add header lines of its own: control characters (CR, LF, NUL, ...)
// are taken out of every value before it goes into the request.
QString WithoutControls(QString value) {
  // Removes C0 controls and DEL; for example a value with CR LF inside loses both, while
  // characters from 0x80 upward stay.
  value.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
  return value;
}

// Only the value is filtered; every name passed here is a fixed literal.
void AddHeader(QString* text, const char* name, const QString& value) {
  *text += QLatin1String(name) + QStringLiteral(": ") + WithoutControls(value) + QStringLiteral("\r\n");
}

// The mount as a request target: no control characters, and a blank (which
// would end the target) sent as %20.
QString RequestTarget(const QString& mount) {
  // Only blanks are percent-encoded; every other character of the mount passes through, so "/my
  // live" becomes "/my%20live".
  return WithoutControls(mount).replace(QLatin1Char(' '), QStringLiteral("%20"));
}

// Only ASCII is tested, so every byte from 0x80 upward returns false and is escaped by
// FormUrlEncode.
bool KeepsUnencoded(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '!': case '$': case '\'': case '(': case ')': case '*': case '-': case '.': case '@': case '_':
      return true;
    default:
      return false;
  }
}

// Lets unique_ptr free the compiled pattern and the match data with PCRE2's own functions.
struct CodeDeleter {
  void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDeleter {
  void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};

}  // namespace

QByteArray EncodeText(const QString& text, bool utf8) { return utf8 ? text.toUtf8() : sjis::Encode(text); }

namespace {

// The Icecast request after its first line: the headers both methods send,
// with `extra` (already ending in CR LF) before the empty line.
QString IcecastHeaders(const TSourceRequest& request, const QString& extra) {
  const TProgramInfo& r = request.Program;
  const TStreamFormat& format = request.Format;
  const bool utf8 = r.Utf8();
  // Encoded to the chosen charset first and then form-URL encoded, so the result is plain ASCII
  // and fromLatin1 below keeps it unchanged.
  const QByteArray dj = FormUrlEncode(EncodeText(r.DJ, utf8));
  QString text;
  AddHeader(&text, "Content-Type", format.ContentType);
  AddHeader(&text, "User-Agent", QLatin1String(kUserAgent));
  // The credential is base64, so the control filter in AddHeader never alters it.
  AddHeader(&text, "Authorization", QStringLiteral("Basic ") + ReturnPassword(r.Password));
  AddHeader(&text, "ice-name", r.Title);
  AddHeader(&text, "ice-genre", r.Genre);
  AddHeader(&text, "ice-description", r.Explain);
  AddHeader(&text, "ice-url", r.URL);
  AddHeader(&text, "ice-bitrate", format.Bitrate);
  AddHeader(&text, "ice-public", QStringLiteral("0"));
  AddHeader(&text, "ice-audio-info",
            QStringLiteral("ice-samplerate=%1;ice-bitrate=%2;ice-channels=%3")
                .arg(format.SampleRate, format.Bitrate, format.Channels));
  AddHeader(&text, "x-ladio-info",
            QStringLiteral("charset=%1;dj=%2").arg(utf8 ? "utf8" : "sjis", QString::fromLatin1(dj)));
  AddHeader(&text, "Connection", QStringLiteral("close"));
  // extra goes before the terminating empty line; with an empty extra the request ends right after
  // the Connection header.
  return text + extra + QStringLiteral("\r\n");
}

}  // namespace

QByteArray IcecastHandshake(const TSourceRequest& request) {
  const TProgramInfo& r = request.Program;
  const QString line = QStringLiteral("SOURCE %1 ICE/1.0\r\n").arg(RequestTarget(r.Mount));
  // The request line is encoded together with the headers, so the mount takes the programme's
  // charset too.
  return EncodeText(line + IcecastHeaders(request, QString()), r.Utf8());
}

QByteArray IcecastPutHandshake(const TSourceRequest& request) {
  const TProgramInfo& r = request.Program;
  const QString line = QStringLiteral("PUT %1 HTTP/1.1\r\n").arg(RequestTarget(r.Mount));
  QString host;
  // Example: server " example " with port 8000 gives "Host: example:8000".
  AddHeader(&host, "Host", QStringLiteral("%1:%2").arg(r.Server.trimmed()).arg(r.Port));
  // Asks the server to answer before the first audio byte: a refusal then
  // comes before the stream, and Icecast 2.4 answers "100 Continue".
  QString expect;
  AddHeader(&expect, "Expect", QStringLiteral("100-continue"));
  // Host follows the request line and Expect is passed as extra, which puts it last among the
  // headers.
  return EncodeText(line + host + IcecastHeaders(request, expect), r.Utf8());
}

QByteArray ShoutcastHandshake(const TSourceRequest& request) {
  // Exactly the two parts below joined, so sending them separately gives the same bytes.
  return ShoutcastPasswordLine(request) + ShoutcastHeaders(request);
}

QByteArray ShoutcastPasswordLine(const TSourceRequest& request) {
  return EncodeText(WithoutControls(request.Program.Password) + QStringLiteral("\r\n"), request.Program.Utf8());
}

QByteArray ShoutcastHeaders(const TSourceRequest& request) {
  const TProgramInfo& r = request.Program;
  const TStreamFormat& format = request.Format;
  QString text;
  AddHeader(&text, "content-type", format.ContentType);
  AddHeader(&text, "icy-name", r.Title);
  AddHeader(&text, "icy-url", r.URL);
  AddHeader(&text, "icy-genre", r.Genre);
  AddHeader(&text, "icy-pub", r.PublicServer ? QStringLiteral("1") : QStringLiteral("0"));
  AddHeader(&text, "icy-irc", r.IRC);
  AddHeader(&text, "icy-icq", r.ICQ);
  AddHeader(&text, "icy-aim", r.AIM);
  AddHeader(&text, "icy-br", format.Bitrate);
  // The first CR LF makes the empty line after the last header, whose own line end is already in
  // place; the second is the extra line end.
  text += QStringLiteral("\r\n\r\n");
  return EncodeText(text, r.Utf8());
}

QString ReturnPassword(const QString& password) {
  // The password is always taken as UTF-8 here, whatever the programme's charset. Example: "pw"
  // gives base64 of "source:pw", which is "c291cmNlOnB3".
  return QString::fromLatin1(("source:" + password.toUtf8()).toBase64());
}

QByteArray FormUrlEncode(const QByteArray& bytes) {
  static const char kHex[] = "0123456789abcdef";
  QByteArray out;
  // Reserved for the worst case, every byte becoming three characters.
  out.reserve(bytes.size() * 3);
  for (char c : bytes) {
    if (KeepsUnencoded(c)) {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      // Made unsigned so the shifts index kHex with 0..15 for bytes above 0x7F; for example the
      // byte 0xE3 becomes "%e3" and '&' becomes "%26".
      const auto b = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

std::optional<QString> BracketedIPv6(const QString& server) {
  // Compiled once, on the first call; a failed compile leaves it null and every call then returns
  // nothing.
  static const std::unique_ptr<pcre2_code, CodeDeleter> kPattern = [] {
    int error = 0;
    PCRE2_SIZE offset = 0;
    return std::unique_ptr<pcre2_code, CodeDeleter>(pcre2_compile(
        reinterpret_cast<PCRE2_SPTR>(R"(\[([0-9A-Fa-f:]+)\])"), PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr));
  }();
  if (!kPattern) return std::nullopt;
  const QByteArray subject = server.toUtf8();
  std::unique_ptr<pcre2_match_data, MatchDeleter> match(
      pcre2_match_data_create_from_pattern(kPattern.get(), nullptr));
  const int rc = pcre2_match(kPattern.get(), reinterpret_cast<PCRE2_SPTR>(subject.constData()),
                             static_cast<PCRE2_SIZE>(subject.size()), 0, 0, match.get(), nullptr);
  // A successful match returns one more than its number of captured groups, so anything below 2 is
  // no match or no group 1. The pattern is not anchored: "[::1]:8000" also yields "::1".
  if (rc < 2) return std::nullopt;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match.get());
  // ov[2] and ov[3] bound group 1 in bytes of the UTF-8 subject.
  return QString::fromUtf8(subject.mid(static_cast<qsizetype>(ov[2]), static_cast<qsizetype>(ov[3] - ov[2])));
}

QString WithLeadingSlash(const QString& mount) {
  // Only one slash is ever added; an empty mount becomes "/".
  return mount.startsWith(QLatin1Char('/')) ? mount : QStringLiteral("/") + mount;
}

QString RandomMountPoint(const QStringList& words, const QDateTime& now,
                         const std::function<int(int)>& random) {
  if (words.isEmpty()) return QString();
  // Seconds on the local wall clock, as if it were UTC.
  const qint64 localSeconds = now.toSecsSinceEpoch() + now.offsetFromUtc();
  // random(n) must stay within 0..n-1, as its result indexes words directly.
  const QString& word = words[random(static_cast<int>(words.size()))];
  // Example: word "live", local seconds 1700001234 and digit 7 give "/live12347"; the remainder is
  // not zero-padded, so 42 stays "42".
  return QStringLiteral("/%1%2%3").arg(word).arg(localSeconds % 10000).arg(random(10));
}

}  // namespace source_handshake
