#pragma once
// The Twitter client: PIN login (request token, then access token with the
// typed PIN) and status updates, each one asynchronous request on the main
// thread's event loop. When a sequence ends, ReqDone is emitted and FOnReqDone
// called; LastHttpStatus then holds the status (0 when nothing usable came).
//
// Destroying the client aborts a request still running; its reply is released
// with the client and never touches it afterwards.

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "community/twitter_config.h"
#include "community/twitter_oauth.h"

class QNetworkReply;

enum TwitterRequests { trDummy, trRequestToken, trRequestAccess, trLogin, trTwit };

class TwitterCli : public QObject {
  Q_OBJECT
 public:
  explicit TwitterCli(const TTwitterConfig& config, QObject* parent = nullptr);
  ~TwitterCli() override;

  // PIN login, first half: clears every token and the PIN, asks for a request token.
  void Login();
  // Second half: asks for the access token with AccessPIN as verifier.
  void ContinuePINLogin();
  // The authorisation page for the current request token.
  QString RequestPinURL() const;
  // Signs later requests with a stored access pair.
  void SetStoredLogin(const QString& token, const QString& secret);
  // Posts a status update signed with the access pair.
  void SendTwit(const QString& text);
  // Drops a running request without ending the sequence.
  void Abort();
  bool Busy() const { return !FReply.isNull(); }

  const TTwitterConfig& Config() const { return FConfig; }

  QString OAuthToken, OAuthTokenSecret;
  QString AccessToken, AccessTokenSecret;
  QString AccessUserID, AccessScreenName;
  QString AccessPIN;
  TwitterRequests LastReq = trDummy;
  TwitterRequests LastInternalReq = trDummy;
  // The pieces of the last signature (kept for diagnosis).
  QString SignBase, TStamp, Nonce, Signature;
  QStringList ResultStrings;
  int LastHttpStatus = 0;
  std::function<void()> FOnReqDone;

 signals:
  void ReqDone();

 private:
  TOAuthValues Values();
  void Start(TTwitterRequestKind kind, const QString& url, const QString& status = QString());
  void OnFinished(QNetworkReply* reply, TTwitterRequestKind kind);
  void TriggerReqDone();

  TTwitterConfig FConfig;
  QNetworkAccessManager FManager;
  QPointer<QNetworkReply> FReply;
};
