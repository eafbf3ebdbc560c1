/*
 * Decides whether the automatic announcement is armed right after going on air or once the listing
 * shows the programme. OnAirStarted records the wish and the moment; the matching Arm call then
 * succeeds once, and the other one never does for that start.
 */
#include "community/announce_plan.h"

#include "platform/service_hosts.h"

QString TAnnouncePlan::LadioDomain() {
  const QString relay = QString::fromLatin1(hosts::kLadioRelayHost);
  const qsizetype dot = relay.indexOf(QLatin1Char('.'));
  // The relay host without its first label: "a.b.c" gives "b.c", and a host with no dot is
  // returned whole.
  return dot < 0 ? relay : relay.mid(dot + 1);
}

TAnnouncePlan::TMoment TAnnouncePlan::MomentFor(int serverType, const QString& host, int ladioTweetType) {
  if (serverType == 1 || ladioTweetType == 1) return AtStart;
  // The host counts as part of the Ladio service when it contains that domain anywhere, in any
  // letter case.
  return host.contains(LadioDomain(), Qt::CaseInsensitive) ? AtListing : AtStart;
}

void TAnnouncePlan::OnAirStarted(bool wanted, int serverType, const QString& host, int ladioTweetType) {
  FPending = wanted;
  FMoment = MomentFor(serverType, host, ladioTweetType);
}

bool TAnnouncePlan::ArmAtStart() {
  // Clearing FPending makes every later call fail until the next OnAirStarted.
  if (!FPending || FMoment != AtStart) return false;
  FPending = false;
  return true;
}

bool TAnnouncePlan::ArmAtListing() {
  if (!FPending || FMoment != AtListing) return false;
  FPending = false;
  return true;
}
