#pragma once
// Where an announcement goes: the linked Twitter account, a Mastodon-compatible
// server, or both. Either target can be on alone.

#include <QString>

#include "community/twitter_config.h"

struct TAnnounceTargets {
  TTwitterConfig Twitter;
  QString TwAccessToken, TwAccessTokenSecret;
  bool FediverseOn = false;
  QString FediverseServer;  // "mstdn.example" or a full address
  QString FediverseToken;   // access token pasted by the user

  // A tweet needs the application and a linked account.
  bool TwitterOn() const { return Twitter.HasApplication() && !TwAccessTokenSecret.isEmpty(); }
  bool FediverseReady() const { return FediverseOn && !FediverseServer.trimmed().isEmpty(); }
  bool Any() const { return TwitterOn() || FediverseReady(); }
};

// What came of one announcement.
struct TAnnounceResult {
  bool TwitterSent = false;
  int TwitterStatus = 0;  // 0: no answer within the wait
  bool FediverseSent = false;
  int FediverseStatus = 0;
  QString FediverseError;  // the user's explanation of a failure

  // The tray balloon's title: "ツイートを送信しました (Code=%d)", or its
  // Fediverse counterpart, or both joined.
  QString BalloonTitle() const;
  // The balloon's body: the text, with the Fediverse failure under it.
  QString BalloonBody(const QString& text) const;
};
