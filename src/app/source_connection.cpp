/*
 * Owns at most one live TSourceLink at a time, plus links still closing in the background. Every
 * Open and Close bumps FGeneration, and each link's callbacks carry the generation they were made
 * with, so reports queued from an old link's thread are ignored when they reach the owner's
 * thread. FLink is swapped with atomic shared_ptr operations, so Write and the status getters can
 * take their own reference from any thread while the owner replaces it.
 */
#include "app/source_connection.h"

#include "app/source_link.h"
#include "platform/ignore_sigpipe.h"

TSourceConnection::TSourceConnection(QObject* parent) : QObject(parent) { IgnoreSigpipe(); }

TSourceConnection::~TSourceConnection() {
  // Joins the connection threads: at most the close grace.
  Close();
  // Drops the last references to links still closing; TSourceLink's destructor closes and joins
  // its thread.
  FRetiring.clear();
}

void TSourceConnection::Open(const TTarget& target) {
  // Close comes first so the old link's generation is retired before the new one is numbered; the
  // reap then frees links whose threads have ended.
  Close();
  ReapFinishedLinks();
  // Captured by every callback below; the OnLink handlers compare it with FGeneration.
  const uint64_t generation = ++FGeneration;
  // The links are joined before this object goes, so `self` outlives their calls.
  TSourceConnection* self = this;
  TSourceLink::TCallbacks callbacks;
  // Both run on the connection thread: hand over to this object's thread.
  callbacks.opened = [self, generation] {
    QMetaObject::invokeMethod(
        self, [self, generation] { self->OnLinkOpened(generation); }, Qt::QueuedConnection);
  };
  callbacks.failed = [self, generation](bool whileOpening, const QString& text) {
    QMetaObject::invokeMethod(
        self, [self, generation, whileOpening, text] { self->OnLinkFailed(generation, whileOpening, text); },
        Qt::QueuedConnection);
  };
  callbacks.certificateRefused = [self, generation](const QByteArray& fingerprint, bool changed) {
    QMetaObject::invokeMethod(
        self, [self, generation, fingerprint, changed] { self->OnCertificateRefused(generation, fingerprint, changed); },
        Qt::QueuedConnection);
  };
  TSourceTarget t{target.host,     target.port,        target.ipv6,           target.handshake,
                  target.protocol, target.afterAnswer, target.bytesPerSecond, target.tls,
                  target.pinnedSha256, target.fallbackHandshake};
  // Cleared so AcceptedMethod reads empty until this connection has opened.
  FAcceptedMethod.clear();
  auto link = std::make_shared<TSourceLink>(std::move(t), ConnectTimeoutMs, std::move(callbacks));
  // Published before Start, so other threads can find the link at once; the link drops written
  // bytes until it is Open.
  std::atomic_store(&FLink, link);
  link->Start();
}

void TSourceConnection::OnLinkOpened(uint64_t generation) {
  // Besides the generation, the link must still be the current one and actually Open: a link that
  // failed after queuing its opened callback emits no Opened.
  if (generation != FGeneration || !FLink || FLink->State() != TSourceLink::TState::Open) return;
  FAcceptedMethod = FLink->AcceptedMethod();
  emit Opened();
}

void TSourceConnection::OnLinkFailed(uint64_t generation, bool whileOpening, const QString& text) {
  if (generation != FGeneration) return;  // an earlier connection, already closed by us
  if (whileOpening) emit OpenFailed(text);
  else emit Lost(text);
}

void TSourceConnection::OnCertificateRefused(uint64_t generation, const QByteArray& fingerprint, bool changed) {
  if (generation != FGeneration) return;
  emit CertificateRefused(QString::fromLatin1(fingerprint), changed);
}

void TSourceConnection::Write(const QByteArray& bytes) {
  // FLink is only replaced on the owner's thread; a producer thread takes its
  // own reference so the link outlives the write.
  std::shared_ptr<TSourceLink> link = std::atomic_load(&FLink);
  // Null after Close or before Open: the bytes are dropped.
  if (link) link->Write(bytes);
}

void TSourceConnection::Close() {
  // An exchange, so a concurrent Write gets either the old link, which ignores bytes once closing,
  // or null.
  std::shared_ptr<TSourceLink> link = std::atomic_exchange(&FLink, std::shared_ptr<TSourceLink>());
  if (!link) return;
  ++FGeneration;  // whatever the old link still reports is not news any more
  link->Close();
  // Kept alive until its thread has finished, so the queued bytes get their close grace without
  // this call waiting.
  FRetiring.push_back(std::move(link));
  ReapFinishedLinks();
}

void TSourceConnection::ReapFinishedLinks() {
  // Only finished links are dropped, so destroying one here joins a thread that has already
  // returned from its run.
  std::erase_if(FRetiring, [](const std::shared_ptr<TSourceLink>& l) { return l->Finished(); });
}

bool TSourceConnection::Connected() const {
  std::shared_ptr<TSourceLink> link = std::atomic_load(&FLink);
  return link && link->State() == TSourceLink::TState::Open;
}

bool TSourceConnection::Opening() const {
  std::shared_ptr<TSourceLink> link = std::atomic_load(&FLink);
  return link && link->State() == TSourceLink::TState::Opening;
}

qint64 TSourceConnection::PendingBytes() const {
  std::shared_ptr<TSourceLink> link = std::atomic_load(&FLink);
  // Bytes queued in the link plus what the socket last reported as unacknowledged; 0 without a
  // link.
  return link ? link->Pending() + link->Unacknowledged() : 0;
}

uint64_t TSourceConnection::WrittenTotal() const {
  std::shared_ptr<TSourceLink> link = std::atomic_load(&FLink);
  return link ? link->WrittenTotal() : 0;
}

TSendProgress TSourceConnection::SendProgress() const {
  std::shared_ptr<TSourceLink> link = std::atomic_load(&FLink);
  if (!link) return {};
  // All three values come from the same link reference, so they describe one connection even if
  // FLink is replaced meanwhile.
  return TSendProgress{link->ServerProgress(), link->OfferedTotal(), link->Pending() + link->Unacknowledged()};
}

int64_t TSourceConnection::TakeSendSize() {
  std::shared_ptr<TSourceLink> link = std::atomic_load(&FLink);
  return link ? link->TakeSendSize() : 0;
}
