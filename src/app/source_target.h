#pragma once
// The connection target of a source: address, TLS, handshake of the server's
// type and method, the answer's protocol and the stream's rate. One place
// for the General page's server and the further ones.

#include "app/source_connection.h"
#include "app/source_handshake.h"
#include "app/station_server.h"

namespace source_target {

// `request.Program` names the server (Server, Port, Password, Type, Mount);
// `how` says how it is reached (TLS, pinned certificate, Icecast method).
TSourceConnection::TTarget For(const TSourceRequest& request, const TStationServer& how);

// The offer to trust a certificate no authority vouches for (Japanese).
QString PinQuestion(const QString& server, const QString& fingerprint);

}  // namespace source_target
