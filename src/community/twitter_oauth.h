#pragma once
// OAuth 1.0 (HMAC-SHA1) signing of the three Twitter requests, and the two
// response parsers of the PIN login. Pure functions: no sockets, no clock.

#include <QByteArray>
#include <QString>
#include <optional>

enum class TTwitterRequestKind { RequestToken, RequestAccess, Twit };

// The oauth_* values of one request. Token is sent also when empty (the
// request-token request carries an empty oauth_token); Verifier only when set.
struct TOAuthValues {
  QString ConsumerKey;
  QString Nonce;      // 20 upper-case ASCII letters
  QString TimeStamp;  // seconds since 1970 (UTC), decimal
  QString Token;
  QString Verifier;
};

struct TRequestTokenData {
  QString Token, TokenSecret;
};

struct TAccessData {
  QString Token, TokenSecret, UserID, ScreenName;
};

namespace twitter_oauth {

// Keeps [A-Za-z0-9-._~]; every other byte becomes "%XX" (upper-case hex).
QString OAuthEncode(const QByteArray& bytes);
// The UTF-8 bytes of the text, encoded as above.
QString OAuthEncode(const QString& text);

// 20 random upper-case letters.
QString MakeNonce();

// Parameter text of the signature base, in the fixed (sorted) order:
// oauth_callback=oob (not for a status update), consumer key, nonce,
// signature method, time stamp, token (also when empty), verifier (only when
// set), version.
QString ParameterText(TTwitterRequestKind kind, const TOAuthValues& v);

// METHOD&enc(URL)&enc(parameters); for a status update the once-encoded status
// follows as enc("&status=") + enc(enc(status)), which is where "status" sorts
// among the oauth_* names.
QString SignBase(TTwitterRequestKind kind, const QString& url, const TOAuthValues& v,
                 const QString& status = QString());

// Base64 of HMAC-SHA1 with the key enc(consumer secret)&enc(token secret).
QString Signature(const QString& consumerSecret, const QString& tokenSecret, const QString& signBase);

// The value of the Authorization header ("OAuth name=\"value\", ..."), with the
// pairs in the order each request has always sent them.
QByteArray AuthorizationHeader(TTwitterRequestKind kind, const TOAuthValues& v, const QString& signature);

// "status=" + the encoded UTF-8 text: the body of a status update.
QByteArray StatusBody(const QString& status);

// "oauth_token=...&oauth_token_secret=...&oauth_callback_confirmed=true".
// Nothing when the confirmation is missing or a value is empty.
std::optional<TRequestTokenData> ParseRequestToken(const QByteArray& body);
// "oauth_token=...&oauth_token_secret=...&user_id=...&screen_name=...".
// Nothing when user_id is missing or the token or secret is empty.
std::optional<TAccessData> ParseAccessData(const QByteArray& body);

}  // namespace twitter_oauth
