#pragma once
// Where the Twitter API lives and which application signs the requests. Both
// are configuration: no credentials are kept in the source. The program reads
// them from the environment (TAVIREL_TWITTER_API, TAVIREL_TWITTER_AUTHORIZE,
// TAVIREL_TWITTER_KEY, TAVIREL_TWITTER_SECRET); tests point ApiBase at a
// loopback fake.

#include <QString>

struct TTwitterConfig {
  // Scheme and host (and port) of the API, without a trailing "/". HTTPS by
  // default: the token answers carry the account's secret.
  QString ApiBase = QStringLiteral("https://api.twitter.com");
  // Scheme and host of the authorisation page the desktop's browser opens.
  QString AuthorizeBase = QStringLiteral("https://api.twitter.com");
  QString ConsumerKey;
  QString ConsumerSecret;

  QString URLRequestToken() const { return ApiBase + QStringLiteral("/oauth/request_token"); }
  QString URLRequestAccess() const { return ApiBase + QStringLiteral("/oauth/access_token"); }
  QString URLTwit() const { return ApiBase + QStringLiteral("/1.1/statuses/update.json"); }
  QString URLAuthorize(const QString& requestToken) const {
    return AuthorizeBase + QStringLiteral("/oauth/authorize?oauth_token=") + requestToken;
  }
  // Linking and posting need an application.
  bool HasApplication() const { return !ConsumerKey.isEmpty() && !ConsumerSecret.isEmpty(); }

  // The defaults above, overridden by whichever of the variables are set.
  static TTwitterConfig FromEnvironment();
};
