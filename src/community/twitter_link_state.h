#pragma once
// The linked Twitter account as the General page keeps it: the access pair,
// its fingerprint and who it belongs to. An empty pair means not linked.

#include <QDateTime>
#include <QString>

struct TTwitterLinkState {
  QString AccessToken, AccessTokenSecret;
  QString TokenHash;  // MakeTokenFingerPrint of the pair
  QDateTime LoginDateTime;
  QString ScreenName, UserID;

  // Settings never logged in hold the zero date (1899-12-30), a valid one.
  bool Linked() const {
    return LoginDateTime.isValid() && LoginDateTime.date().year() > 1900 && !AccessTokenSecret.isEmpty();
  }
  bool operator==(const TTwitterLinkState&) const = default;
};
