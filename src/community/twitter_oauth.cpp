/*
 * Implements OAuth 1.0 HMAC-SHA1 signing for the Twitter client. OAuthEncode is the
 * percent-encoding used throughout; ParameterText and SignBase build the text to sign; Signature
 * keys HMAC-SHA1 with both secrets; AuthorizationHeader and StatusBody form the request. The
 * parsers read form-encoded token answers. The client calls SignBase, Signature and
 * AuthorizationHeader in that order with the same TOAuthValues, so the header carries exactly the
 * values that were signed.
 */
#include "community/twitter_oauth.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace twitter_oauth {
namespace {

// The unreserved set of RFC 3986, tested byte by byte, so every byte of a multi-byte UTF-8
// character is escaped.
bool Unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

QString Pair(const char* name, const QString& value) {
  return QLatin1String(name) + QLatin1Char('=') + OAuthEncode(value);
}

// The key/value pairs of a form-encoded answer; values are percent-decoded.
QUrlQuery Fields(const QByteArray& body) {
  // trimmed drops a trailing newline of the body, so the last value does not carry it.
  return QUrlQuery(QString::fromUtf8(body.trimmed()));
}

QString Field(const QUrlQuery& q, const char* name) {
  return q.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
}

}  // namespace

QString OAuthEncode(const QByteArray& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  QString out;
  out.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    if (Unreserved(c)) {
      out += QLatin1Char(c);
    } else {
      // Cast to unsigned so that bytes from 0x80 up give hex digits 0-15 and not a negative shift;
      // a space (0x20) becomes "%20".
      const auto b = static_cast<unsigned char>(c);
      out += QLatin1Char('%');
      out += QLatin1Char(kHex[b >> 4]);
      out += QLatin1Char(kHex[b & 15]);
    }
  }
  return out;
}

QString OAuthEncode(const QString& text) { return OAuthEncode(text.toUtf8()); }

QString MakeNonce() {
  QString nonce;
  // bounded(26) yields 0 to 25, so each character is 'A' to 'Z'.
  for (int i = 0; i < 20; ++i) nonce += QLatin1Char(static_cast<char>('A' + QRandomGenerator::global()->bounded(26)));
  return nonce;
}

QString ParameterText(TTwitterRequestKind kind, const TOAuthValues& v) {
  QStringList p;
  if (kind != TTwitterRequestKind::Twit) p << QStringLiteral("oauth_callback=oob");
  p << Pair("oauth_consumer_key", v.ConsumerKey) << Pair("oauth_nonce", v.Nonce)
    << QStringLiteral("oauth_signature_method=HMAC-SHA1") << Pair("oauth_timestamp", v.TimeStamp)
    << Pair("oauth_token", v.Token);
  if (!v.Verifier.isEmpty()) p << Pair("oauth_verifier", v.Verifier);
  p << QStringLiteral("oauth_version=1.0");
  return p.join(QLatin1Char('&'));
}

QString SignBase(TTwitterRequestKind kind, const QString& url, const TOAuthValues& v, const QString& status) {
  const QString method = kind == TTwitterRequestKind::Twit ? QStringLiteral("POST") : QStringLiteral("GET");
  // The URL and the whole parameter text are encoded once more, so each "&" and "=" inside them
  // becomes %26 and %3D.
  QString base = method + QLatin1Char('&') + OAuthEncode(url) + QLatin1Char('&') + OAuthEncode(ParameterText(kind, v));
  if (kind == TTwitterRequestKind::Twit)
    base += OAuthEncode(QStringLiteral("&status=")) + OAuthEncode(OAuthEncode(status));
  return base;
}

QString Signature(const QString& consumerSecret, const QString& tokenSecret, const QString& signBase) {
  // An empty token secret, as in the request-token step, still leaves the "&" at the end of the
  // key; the encoded text is ASCII, so toLatin1 loses nothing.
  const QByteArray key = (OAuthEncode(consumerSecret) + QLatin1Char('&') + OAuthEncode(tokenSecret)).toLatin1();
  return QString::fromLatin1(
      QMessageAuthenticationCode::hash(signBase.toLatin1(), key, QCryptographicHash::Sha1).toBase64());
}

QByteArray AuthorizationHeader(TTwitterRequestKind kind, const TOAuthValues& v, const QString& signature) {
  auto q = [](const char* name, const QString& value) {
    return QLatin1String(name) + QStringLiteral("=\"") + OAuthEncode(value) + QLatin1Char('"');
  };
  const QString sig = q("oauth_signature", signature);
  QStringList p;
  switch (kind) {
    case TTwitterRequestKind::RequestToken:
    case TTwitterRequestKind::RequestAccess:
      // Both login requests share one order; only the access request adds oauth_verifier, and it
      // adds it even when the verifier is empty, while oauth_token is sent even when empty.
      p << q("oauth_nonce", v.Nonce) << q("oauth_callback", QStringLiteral("oob")) << q("oauth_token", v.Token);
      if (kind == TTwitterRequestKind::RequestAccess) p << q("oauth_verifier", v.Verifier);
      p << q("oauth_signature_method", QStringLiteral("HMAC-SHA1")) << q("oauth_timestamp", v.TimeStamp)
        << q("oauth_consumer_key", v.ConsumerKey) << sig << q("oauth_version", QStringLiteral("1.0"));
      return (QStringLiteral("OAuth ") + p.join(QStringLiteral(", "))).toLatin1();
    case TTwitterRequestKind::Twit:
      p << q("oauth_consumer_key", v.ConsumerKey) << q("oauth_signature_method", QStringLiteral("HMAC-SHA1"))
        << q("oauth_timestamp", v.TimeStamp) << q("oauth_nonce", v.Nonce)
        << q("oauth_version", QStringLiteral("1.0")) << q("oauth_token", v.Token);
      // The status update has always carried two blanks before its signature.
      return (QStringLiteral("OAuth ") + p.join(QStringLiteral(", ")) + QStringLiteral(",  ") + sig).toLatin1();
  }
  // Reached only for a value outside the enum; every listed kind returns inside the switch.
  return {};
}

QByteArray StatusBody(const QString& status) { return "status=" + OAuthEncode(status).toLatin1(); }

std::optional<TRequestTokenData> ParseRequestToken(const QByteArray& body) {
  const QUrlQuery q = Fields(body);
  if (Field(q, "oauth_callback_confirmed") != QLatin1String("true")) return std::nullopt;
  TRequestTokenData d{Field(q, "oauth_token"), Field(q, "oauth_token_secret")};
  if (d.Token.isEmpty() || d.TokenSecret.isEmpty()) return std::nullopt;
  return d;
}

std::optional<TAccessData> ParseAccessData(const QByteArray& body) {
  const QUrlQuery q = Fields(body);
  // hasQueryItem checks only that user_id is present, so an empty user_id still passes; only the
  // token and the secret must be non-empty.
  if (!q.hasQueryItem(QStringLiteral("user_id"))) return std::nullopt;
  TAccessData d{Field(q, "oauth_token"), Field(q, "oauth_token_secret"), Field(q, "user_id"),
                Field(q, "screen_name")};
  if (d.Token.isEmpty() || d.TokenSecret.isEmpty()) return std::nullopt;
  return d;
}

}  // namespace twitter_oauth
