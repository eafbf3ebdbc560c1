/*
 * Runs one further server through its phases. Open starts a try and enters Connecting. The
 * connection's Opened signal resets the stall baseline and enters OnAir, while OpenFailed, Lost or
 * a detected stall closes the connection and enters Reconnecting with a fresh countdown. Tick,
 * called once a second, retries a pending title, applies the stall rule and counts down, calling
 * Open again when the count runs out. Every phase change emits Changed.
 */
#include "app/server_link.h"

#include "app/source_connection.h"
#include "app/source_target.h"
#include "net/meta_updater.h"
#include "net/socket_error_text.h"

namespace {

// Copies the broadcast's request with the entry's server fields; the mount is replaced only when
// the type is not 1 and the entry gives one, with a leading slash added if missing.
TSourceRequest ForEntry(const TStationServer& e, TSourceRequest request) {
  TProgramInfo& p = request.Program;
  p.Server = e.Server;
  p.Port = e.Port;
  p.Type = e.Type;
  p.Password = e.Password;
  if (e.Type != 1 && !e.Mount.isEmpty())
    p.Mount = e.Mount.startsWith(QLatin1Char('/')) ? e.Mount : source_handshake::WithLeadingSlash(e.Mount);
  return request;
}

}  // namespace

TServerLink::TServerLink(const TStationServer& entry, const TSourceRequest& broadcast, int reconnectSeconds,
                         QObject* parent)
    : QObject(parent),
      FEntry(entry),
      FRequest(ForEntry(entry, broadcast)),
      FReconnectSeconds(std::max(1, reconnectSeconds)),
      FConnection(new TSourceConnection(this)),
      FTitles(std::make_unique<TMetaUpdater>()) {
  connect(FConnection, &TSourceConnection::Opened, this, [this] {
    FReason.clear();
    // A Bitrate of "128" gives 128 * 1000 / 8 = 16000 bytes per second; an unparsable one gives 0,
    // which turns the backlog rule off.
    FStall.Begin(FNowMs, FRequest.Format.Bitrate.toUInt() * 1000 / 8);
    Enter(TPhase::OnAir);
    emit Joined();
  });
  connect(FConnection, &TSourceConnection::OpenFailed, this, &TServerLink::Failed);
  connect(FConnection, &TSourceConnection::CertificateRefused, this, [this](const QString& fingerprint, bool changed) {
    // When `changed` is true, no signal is raised.
    if (!changed) emit CertificateUntrusted(fingerprint);
  });
  connect(FConnection, &TSourceConnection::Lost, this, &TServerLink::Failed);
}

TServerLink::~TServerLink() { FTitles->TerminateAndWait(); }

void TServerLink::Open() {
  FConnection->Open(source_target::For(FRequest, FEntry));
  Enter(TPhase::Connecting);
}

void TServerLink::Close() {
  FConnection->Close();
  FTitles->TerminateAndWait();
  Enter(TPhase::Off);
}

void TServerLink::Failed(const QString& why) {
  // A failure arriving after Close is ignored, so a closed link never starts counting down.
  if (FPhase == TPhase::Off) return;
  FConnection->Close();
  FReason = why;
  FCountdown = FReconnectSeconds;
  Enter(TPhase::Reconnecting);
}

void TServerLink::Tick(uint32_t nowMs) {
  FNowMs = nowMs;
  SendPendingTitle();
  if (FPhase == TPhase::OnAir && FConnection->Connected() && FStall.Stalled(FConnection->SendProgress(), nowMs)) {
    Failed(TSendStallWatch::Message());
    return;
  }
  if (FPhase != TPhase::Reconnecting) return;
  // The count drops before the test: with 10 seconds, nine ticks show 9 down to 1 and the tenth
  // calls Open.
  if (--FCountdown > 0) {
    emit Changed();
    return;
  }
  Open();
}

void TServerLink::Pin(const QString& fingerprint) { FEntry.Pin = fingerprint; }

void TServerLink::SendTitle(const QString& title) {
  FPendingTitle = title;
  SendPendingTitle();
}

void TServerLink::SendPendingTitle() {
  // A title goes only while on air and no update is running; otherwise it stays pending for the
  // next tick.
  if (FPhase != TPhase::OnAir || !FPendingTitle || FTitles->Running()) return;
  const TProgramInfo& p = FRequest.Program;
  TMetaUpdateSnapshot s;
  s.connected = true;
  s.server = p.Server;
  s.port = p.Port;
  s.password = p.Password;
  s.serverType = p.Type;
  s.mount = p.Mount;
  s.utf8 = p.Utf8();
  s.oggStream = p.Mount.endsWith(QLatin1String(".ogg"), Qt::CaseInsensitive);  // as for the first server
  s.title = *FPendingTitle;
  s.tls = FEntry.Tls;
  s.pinnedSha256 = FEntry.Pin.toLatin1();
  // If Send refuses, the title stays pending.
  if (FTitles->Send(s)) FPendingTitle.reset();
}

QString TServerLink::PhaseName(TPhase phase) {
  switch (phase) {
    case TPhase::Off: return QStringLiteral("off-air");
    case TPhase::Connecting: return QStringLiteral("connecting");
    case TPhase::OnAir: return QStringLiteral("on-air");
    case TPhase::Reconnecting: return QStringLiteral("reconnecting");
  }
  return {};
}

void TServerLink::Enter(TPhase phase) {
  FPhase = phase;
  emit Changed();
}
