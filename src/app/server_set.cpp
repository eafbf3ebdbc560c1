/*
 * Fans one encoder's output out to the General page's server and every further server.
 * OnEncoderStarting creates a link per further server and a target list: index 0 is the primary
 * connection, followed by the links in order. Each link's phase changes reach SetOpen, which marks
 * its target open or closed. Deliver runs on the encoder's threads and, under the lock, feeds
 * blocks through the stream join and writes each unit to every open, connected target, head first.
 * A one-second timer ticks the links and the primary's own countdown, and OnStopping tears all of
 * it down.
 */
#include "app/server_set.h"

#include <QTimer>
#include <cstdio>

#include "app/on_air_control.h"
#include "app/source_connection.h"

TServerSet::TServerSet(TOnAirControl* onAir, QObject* parent) : QObject(parent), FOnAir(onAir) {
  FTimer = new QTimer(this);
  FTimer->setInterval(1000);
  connect(FTimer, &QTimer::timeout, this, &TServerSet::Tick);
  connect(onAir, &TOnAirControl::EncoderStarting, this, &TServerSet::OnEncoderStarting);
  connect(onAir, &TOnAirControl::BroadcastStopping, this, &TServerSet::OnStopping);
  connect(onAir, &TOnAirControl::PrimaryLost, this, &TServerSet::OnPrimaryLost);
  connect(onAir, &TOnAirControl::PrimaryReopened, this, [this] {
    SetOpen(0, true);
    FPrimaryAway = false;
    FPrimaryReason.clear();
    emit Changed();
  });
  // The on-air control is told to stay on air exactly while further servers are active; the reason
  // passed is ignored.
  onAir->KeepOnAir = [this](const QString&) { return FActive.load(); };
  onAir->StartWithoutPrimary = [this] {
    // A start without the primary needs offline mode off and at least one further server
    // configured.
    return FOnAir && !FOnAir->Program.OfflineMode && FurtherSource && !FurtherSource().isEmpty();
  };
  onAir->FanOut = [this](const QByteArray& bytes) { return Deliver(bytes); };
}

TServerSet::~TServerSet() {
  // The on-air control may have gone first (the core deletes it early).
  if (FOnAir) {
    // These hooks capture this; clearing them keeps the on-air control from calling them after the
    // set is gone.
    FOnAir->KeepOnAir = nullptr;
    FOnAir->StartWithoutPrimary = nullptr;
    FOnAir->FanOut = nullptr;
  }
  OnStopping();
}

void TServerSet::OnEncoderStarting() {
  // Links and targets of any earlier broadcast are torn down first.
  OnStopping();
  if (FOnAir->Program.OfflineMode || !FurtherSource) return;  // a rehearsal reaches no server
  const QList<TStationServer> further = FurtherSource();
  if (further.isEmpty()) return;
  // At least 1 second; 10 when no source is set.
  FReconnectSeconds = ReconnectSecondsSource ? std::max(1, ReconnectSecondsSource()) : 10;
  const TSourceRequest request{FOnAir->Program, FOnAir->Format()};
  QList<TTarget> targets;
  TSourceConnection* primary = FOnAir->Connection();
  // The primary's target starts open; each further target starts closed and opens only through
  // SetOpen.
  targets.append({[primary] { return primary->Connected(); }, [primary](const QByteArray& b) { primary->Write(b); },
                  true});
  for (const TStationServer& entry : further) {
    auto* link = new TServerLink(entry, request, FReconnectSeconds, this);
    // Slot 0 is the primary, so the first link is target 1, the second target 2.
    const int target = static_cast<int>(FLinks.size()) + 1;
    // Writes follow what the main thread has seen of the link: a link that
    // opened is given the head first, however quickly it came back.
    connect(link, &TServerLink::Changed, this, [this, link, target] {
      SetOpen(target, link->Phase() == TServerLink::TPhase::OnAir);
      emit Changed();
    });
    // `asked` lives in this lambda, so each link asks at most once per broadcast.
    connect(link, &TServerLink::CertificateUntrusted, this, [this, link, asked = false](const QString& fp) mutable {
      if (asked || !TrustCertificate) return;
      asked = true;
      if (TrustCertificate(link->Entry(), fp)) link->Pin(fp);
    });
    connect(link, &TServerLink::Joined, this, [this, link] {
      // A title, once there is one (an empty one would only wipe the server's).
      const QString title = CurrentTitle ? CurrentTitle() : QString();
      if (!title.isEmpty()) link->SendTitle(title);
    });
    FLinks.append(link);
    TSourceConnection* c = link->Connection();
    targets.append({[c] { return c->Connected(); }, [c](const QByteArray& b) { c->Write(b); }});
  }
  {
    std::lock_guard lock(FLock);
    // The join is told whether the content type is Ogg.
    FJoin.emplace(FOnAir->Format().ContentType.contains(QLatin1String("ogg"), Qt::CaseInsensitive));
    FTargets = std::move(targets);
  }
  // Set only after the targets exist, so Deliver never sees an active set without them; links open
  // afterwards.
  FActive = true;
  for (TServerLink* link : FLinks) link->Open();
  FTimer->start();
  emit Changed();
}

void TServerSet::OnStopping() {
  FTimer->stop();
  FActive = false;
  {
    std::lock_guard lock(FLock);
    FTargets.clear();
    FJoin.reset();
  }
  // Changed is emitted only when there was something to take down.
  const bool had = !FLinks.isEmpty() || FPrimaryAway;
  for (TServerLink* link : FLinks) {
    link->Close();
    link->deleteLater();
  }
  FLinks.clear();
  FPrimaryAway = false;
  FPrimaryReason.clear();
  if (had) emit Changed();
}

bool TServerSet::Deliver(const QByteArray& bytes) {
  // Checked before locking, so a broadcast without further servers returns at once and the caller
  // sends on its own.
  if (!FActive.load()) return false;
  std::lock_guard lock(FLock);
  if (!FJoin) return false;
  for (const TStreamJoin::TUnit& unit : FJoin->Feed(bytes)) {
    for (TTarget& t : FTargets) {
      if (!t.open || !t.connected()) continue;
      // A target's first write since it opened carries the head before the unit; its sent count
      // includes the head's bytes.
      if (!t.joined) {
        const QByteArray& head = FJoin->Head();
        if (!head.isEmpty()) t.write(head);
        t.sent += static_cast<quint64>(head.size());
        t.joined = true;
      }
      t.write(unit.bytes);
      t.sent += static_cast<quint64>(unit.bytes.size());
    }
    FJoin->Keep(unit);
  }
  return true;
}

void TServerSet::SendTitle(const QString& title) {
  for (TServerLink* link : FLinks) link->SendTitle(title);
}

void TServerSet::SetOpen(int target, bool open) {
  std::lock_guard lock(FLock);
  // An index past the list, as after OnStopping cleared it, is ignored.
  if (target >= FTargets.size()) return;
  TTarget& t = FTargets[target];
  // Opened (again): the next block goes after the stream's head.
  if (open && !t.open) t.joined = false;
  t.open = open;
}

void TServerSet::OnPrimaryLost(const QString& why) {
  SetOpen(0, false);
  FPrimaryAway = true;
  FPrimaryReason = why;
  // The primary waits the same reconnect time as the links.
  FPrimaryCountdown = FReconnectSeconds;
  std::fprintf(stderr, "tavirel: %s: %s\n", qPrintable(Statuses().value(0).label), qPrintable(why));
  emit Changed();
}

void TServerSet::Tick() {
  const uint32_t now = FClock.TickMs();
  for (TServerLink* link : FLinks) link->Tick(now);
  if (FPrimaryAway && FPrimaryCountdown > 0) {
    // At 0 the reopen is asked and the countdown stops; the primary stays away until
    // PrimaryReopened clears it.
    if (--FPrimaryCountdown == 0) FOnAir->ReopenConnection();
    emit Changed();
  }
}

QList<TServerSet::TStatus> TServerSet::Statuses() const {
  QList<TStatus> rows;
  if (!FActive.load()) return rows;
  QList<quint64> sent;
  {
    std::lock_guard lock(FLock);
    // Counts are copied under the lock because Deliver updates them from other threads.
    for (const TTarget& t : FTargets) sent << t.sent;
  }
  TStationServer first;
  first.Server = FOnAir->Program.Server;
  first.Port = FOnAir->Program.Port;
  first.Type = FOnAir->Program.Type;
  first.Mount = FOnAir->Program.Mount;
  // The row starts as on-air. When the primary is away it reads reconnecting while the count is
  // above 0 and connecting at 0. A primary that is merely disconnected reads connecting.
  TStatus primary{first.Label(), QStringLiteral("on-air"), {}, 0, sent.value(0)};
  if (FPrimaryAway) {
    primary.phase = FPrimaryCountdown > 0 ? QStringLiteral("reconnecting") : QStringLiteral("connecting");
    primary.reason = FPrimaryReason;
    primary.countdown = FPrimaryCountdown;
  } else if (!FOnAir->Connection()->Connected()) {
    primary.phase = QStringLiteral("connecting");
  }
  rows << primary;
  for (int i = 0; i < FLinks.size(); ++i) {
    const TServerLink* link = FLinks[i];
    // A countdown is shown only while reconnecting; link i's byte count is that of target i + 1.
    rows << TStatus{link->Entry().Label(), TServerLink::PhaseName(link->Phase()), link->Reason(),
                    link->Phase() == TServerLink::TPhase::Reconnecting ? link->Countdown() : 0, sent.value(i + 1)};
  }
  return rows;
}
