#include "app/source_target.h"

namespace source_target {

TSourceConnection::TTarget For(const TSourceRequest& request) {
  const TProgramInfo& program = request.Program;
  const bool shoutcast = program.IsShoutcast();
  TSourceConnection::TTarget target;
  target.host = program.Server;
  if (const auto inside = source_handshake::BracketedIPv6(program.Server)) {
    target.host = *inside;
    target.ipv6 = true;
  }
  target.port = static_cast<quint16>(shoutcast ? program.Port + 1 : program.Port);
  if (shoutcast) {
    // The headers follow the server's "OK2" to the password line.
    target.handshake = source_handshake::ShoutcastPasswordLine(request);
    target.afterAnswer = source_handshake::ShoutcastHeaders(request);
    target.protocol = TServerAnswer::TProtocol::Shoutcast;
  } else {
    target.handshake = source_handshake::IcecastHandshake(request);
  }
  target.bytesPerSecond = static_cast<uint32_t>(request.Format.Bitrate.toInt() * 1000 / 8);
  return target;
}

}  // namespace source_target
