/*
 * Drives the OAuth requests of one TwitterCli. Each public call resets its state, then Start signs
 * the request through twitter_oauth with a fresh nonce and time stamp and sends it on the object's
 * own network manager. OnFinished stores the result lines, the status and any new tokens before
 * TriggerReqDone reports the end. Only one reply is tracked, in FReply; starting a request aborts
 * the previous one, whose finished handler is disconnected first so it never runs.
 */
#include "community/twitter_cli.h"

#include <QDateTime>
#include <QNetworkReply>
#include <QNetworkRequest>

TwitterCli::TwitterCli(const TTwitterConfig& config, QObject* parent) : QObject(parent), FConfig(config) {}

TwitterCli::~TwitterCli() { Abort(); }

void TwitterCli::Login() {
  LastReq = trLogin;
  LastInternalReq = trRequestToken;
  // Clearing the tokens means the request-token call is signed with an empty oauth_token and an
  // empty token secret.
  OAuthToken.clear();
  OAuthTokenSecret.clear();
  AccessToken.clear();
  AccessTokenSecret.clear();
  AccessPIN.clear();
  Start(TTwitterRequestKind::RequestToken, FConfig.URLRequestToken());
}

void TwitterCli::ContinuePINLogin() {
  // Signed with the request token from the first half, and with AccessPIN as the verifier through
  // Values, so the PIN must be set before this call.
  LastInternalReq = trRequestAccess;
  Start(TTwitterRequestKind::RequestAccess, FConfig.URLRequestAccess());
}

QString TwitterCli::RequestPinURL() const { return FConfig.URLAuthorize(OAuthToken); }

void TwitterCli::SetStoredLogin(const QString& token, const QString& secret) {
  AccessToken = OAuthToken = token;
  AccessTokenSecret = OAuthTokenSecret = secret;
}

void TwitterCli::SendTwit(const QString& text) {
  LastReq = trTwit;
  LastInternalReq = trTwit;
  AccessPIN.clear();
  Start(TTwitterRequestKind::Twit, FConfig.URLTwit(), text);
}

void TwitterCli::Abort() {
  if (FReply) {
    QNetworkReply* r = FReply;
    // FReply is cleared and the reply disconnected before abort, because abort can emit finished,
    // and OnFinished would otherwise report a result for a dropped request.
    FReply = nullptr;
    r->disconnect(this);
    r->abort();
    r->deleteLater();
  }
}

TOAuthValues TwitterCli::Values() {
  // A new nonce and time stamp for every request, kept in fields beside the signature pieces.
  Nonce = twitter_oauth::MakeNonce();
  TStamp = QString::number(QDateTime::currentSecsSinceEpoch());
  return TOAuthValues{FConfig.ConsumerKey, Nonce, TStamp, OAuthToken, AccessPIN};
}

void TwitterCli::Start(TTwitterRequestKind kind, const QString& url, const QString& status) {
  Abort();
  ResultStrings.clear();
  const TOAuthValues v = Values();
  SignBase = twitter_oauth::SignBase(kind, url, v, status);
  Signature = twitter_oauth::Signature(FConfig.ConsumerSecret, OAuthTokenSecret, SignBase);

  QNetworkRequest request{QUrl(url)};
  request.setRawHeader("Authorization", twitter_oauth::AuthorizationHeader(kind, v, Signature));
  request.setRawHeader("Accept", "*/*");
  request.setTransferTimeout(30000);
  QNetworkReply* reply;
  if (kind == TTwitterRequestKind::Twit) {
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    reply = FManager.post(request, twitter_oauth::StatusBody(status));
  } else {
    reply = FManager.get(request);
  }
  FReply = reply;
  connect(reply, &QNetworkReply::finished, this, [this, reply, kind] { OnFinished(reply, kind); });
}

void TwitterCli::OnFinished(QNetworkReply* reply, TTwitterRequestKind kind) {
  reply->deleteLater();
  // Clears FReply only when it is still this reply, so a newer request started meanwhile keeps its
  // own.
  if (FReply == reply) FReply = nullptr;
  const QByteArray body = reply->readAll();
  LastHttpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (LastHttpStatus == 0 && reply->error() != QNetworkReply::NoError) {
    // No answer at all: the failure text takes the place of the body.
    ResultStrings = QStringList{QStringLiteral("ERROR ") + reply->errorString()};
    TriggerReqDone();
    return;
  }
  ResultStrings = QString::fromUtf8(body).split(QLatin1Char('\n'));
  if (LastHttpStatus != 200) {
    TriggerReqDone();
    return;
  }
  if (kind == TTwitterRequestKind::RequestToken) {
    if (const auto d = twitter_oauth::ParseRequestToken(body)) {
      OAuthToken = d->Token;
      OAuthTokenSecret = d->TokenSecret;
    } else {
      // A 200 answer without the expected fields is reported as status 0, the same as no usable
      // answer.
      LastHttpStatus = 0;
    }
  } else if (kind == TTwitterRequestKind::RequestAccess) {
    if (const auto d = twitter_oauth::ParseAccessData(body)) {
      AccessToken = OAuthToken = d->Token;
      AccessTokenSecret = OAuthTokenSecret = d->TokenSecret;
      AccessUserID = d->UserID;
      AccessScreenName = d->ScreenName;
    } else {
      LastHttpStatus = 0;
    }
  }
  TriggerReqDone();
}

void TwitterCli::TriggerReqDone() {
  emit ReqDone();
  if (FOnReqDone) FOnReqDone();
}
