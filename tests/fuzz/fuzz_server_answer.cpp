// What a streaming server answers a source handshake: any bytes, judged as an
// Icecast 2 answer and as a SHOUTcast one, open or closed, must give a verdict
// without a crash, words fit for a dialog, and a decision that later bytes
// cannot change (the connection acts on it as soon as it is made).
#include <cstdint>
#include <cstdlib>

#include "app/server_answer.h"

namespace {

void Check(TServerAnswer::TProtocol protocol, const QByteArray& bytes, bool closed) {
  using V = TServerAnswer::TVerdict;
  const TServerAnswer a = TServerAnswer::Judge(protocol, bytes, closed);
  if (a.Words.size() > TServerAnswer::kWordsLimit) abort();
  for (QChar c : a.Words)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) abort();
  if (a.Message().isEmpty() != (a.Verdict == V::Accepted)) abort();
  if (a.Verdict == V::Accepted &&
      (a.Consumed <= 0 || a.Consumed > bytes.size() || a.Consumed > TServerAnswer::kHeadLimit))
    abort();
  if (a.Verdict == V::Incomplete && (bytes.size() >= TServerAnswer::kHeadLimit || (closed && !bytes.isEmpty())))
    abort();
  // A PUT's bare "100 Continue" is the go-ahead only because nothing came
  // with it, so later bytes may change that verdict; every other one stands.
  const bool goAhead = protocol == TServerAnswer::TProtocol::IcecastPut && a.Status < 200;
  if (a.Verdict != V::Incomplete && !closed && bytes.size() <= TServerAnswer::kHeadLimit && !goAhead) {
    const TServerAnswer more = TServerAnswer::Judge(protocol, bytes + "\r\n\r\nHTTP/1.0 200 OK\r\n\r\n", false);
    if (more.Verdict != a.Verdict || more.Status != a.Status || more.Consumed != a.Consumed) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (const auto protocol : {TServerAnswer::TProtocol::Icecast, TServerAnswer::TProtocol::Shoutcast,
                              TServerAnswer::TProtocol::IcecastPut})
    for (const bool closed : {false, true}) Check(protocol, bytes, closed);
  return 0;
}
