/*
 * Builds the connection target for one source from the program's server fields and the station
 * server's settings, and phrases the question that offers to pin a certificate no authority
 * vouches for. The server type picks the port, the handshake, what follows the answer and how the
 * answer is judged. TLS, the pin and the stream's rate apply to every type.
 */
#include "app/source_target.h"

namespace source_target {

TSourceConnection::TTarget For(const TSourceRequest& request, const TStationServer& how) {
  const TProgramInfo& program = request.Program;
  const bool shoutcast = program.IsShoutcast();
  TSourceConnection::TTarget target;
  target.host = program.Server;
  // A bracketed IPv6 literal loses its brackets and forces an IPv6 connection.
  if (const auto inside = source_handshake::BracketedIPv6(program.Server)) {
    target.host = *inside;
    target.ipv6 = true;
  }
  // SHOUTcast takes the source on the next port up: 8000 gives 8001.
  target.port = static_cast<quint16>(shoutcast ? program.Port + 1 : program.Port);
  if (shoutcast) {
    // The headers follow the server's "OK2" to the password line.
    target.handshake = source_handshake::ShoutcastPasswordLine(request);
    target.afterAnswer = source_handshake::ShoutcastHeaders(request);
    target.protocol = TServerAnswer::TProtocol::Shoutcast;
  } else if (how.Method == TStationServer::MethodSource) {
    target.handshake = source_handshake::IcecastHandshake(request);
  } else {
    // PUT with "Expect: 100-continue"; automatic falls back to SOURCE when
    // the server does not know the method.
    target.handshake = source_handshake::IcecastPutHandshake(request);
    // Only the automatic method keeps a SOURCE handshake to retry with.
    if (how.Method == TStationServer::MethodAuto) target.fallbackHandshake = source_handshake::IcecastHandshake(request);
  }
  target.tls = how.Tls;
  target.pinnedSha256 = how.Pin.toLatin1();
  // The bitrate text counts kilobits: "128" gives 128 * 1000 / 8 = 16000 bytes a second, and text
  // that is no number gives 0.
  target.bytesPerSecond = static_cast<uint32_t>(request.Format.Bitrate.toInt() * 1000 / 8);
  return target;
}

QString PinQuestion(const QString& server, const QString& fingerprint) {
  return QStringLiteral(
             "サーバー %1 の証明書は、信頼できる認証局が保証したものではありません（自己署名など）。\n\n"
             "SHA-256 指紋: %2\n\n"
             "この指紋がサーバーの管理者から知らされたものと同じときだけ、この証明書を信頼してください。"
             "信頼すると、このサーバーには今後この証明書だけで接続します。接続しますか？")
      .arg(server, fingerprint);
}

}  // namespace source_target
