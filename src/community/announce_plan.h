#pragma once
// When a broadcast is announced: right after the connection is up, or once
// the programme appears in the Ladio index. Each on-air start announces at
// most once. Main thread; the on-air start and the listener monitor call it.

#include <QString>

class TAnnouncePlan {
 public:
  enum TMoment { AtStart, AtListing };

  // Where the countdown is armed for this server: at the start for SHOUTcast
  // (type 1), for a host outside the Ladio service, or when the user chose
  // not to wait for the listing (ladioTweetType 1); else at the listing.
  static TMoment MomentFor(int serverType, const QString& host, int ladioTweetType);
  // The Ladio service's domain (from its standard relay host).
  static QString LadioDomain();

  // A broadcast went on air. `wanted`: the automatic announcement is on and
  // some target is ready.
  void OnAirStarted(bool wanted, int serverType, const QString& host, int ladioTweetType);
  // True once per start when the countdown is to be armed now.
  bool ArmAtStart();
  bool ArmAtListing();

 private:
  bool FPending = false;
  TMoment FMoment = AtStart;
};
