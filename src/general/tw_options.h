#pragma once
// The tweet options kept with the account link.

#include <QString>

struct TTwOptions {
  bool AutoTweetOnStart = true;
  bool ConfirmBeforePost = true;
  int LadioTweetType = 0;
  int TweetDelay = 10;  // seconds
  QString Tweet_Template;
  bool operator==(const TTwOptions&) const = default;
};
