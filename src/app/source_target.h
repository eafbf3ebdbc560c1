#pragma once
// The connection target of a source: address, handshake of the server's
// type, the answer's protocol and the stream's rate. One place for the
// General page's server and the further ones.

#include "app/source_connection.h"
#include "app/source_handshake.h"

namespace source_target {

// `request.Program` names the server (Server, Port, Password, Type, Mount).
TSourceConnection::TTarget For(const TSourceRequest& request);

}  // namespace source_target
