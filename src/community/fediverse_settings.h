#pragma once
// The second announcement target: a Mastodon-compatible server and the access
// token the user created there (scope write:statuses) and pasted in.

#include <QString>

struct TFediverseSettings {
  bool Enabled = false;
  QString Server;  // "mstdn.example" or "https://mstdn.example"
  QString AccessToken;
  bool operator==(const TFediverseSettings&) const = default;
};
