#pragma once
// Hosts of outside services the program talks to. They are configuration:
// change them here for a deployment.

namespace hosts {

// The Ladio service's standard relay server, the default broadcast target.
inline constexpr char kLadioRelayHost[] = "std1.ladio.example";

}  // namespace hosts

namespace hosts {

// The version file of the update check ("Version=" and "MSG=" lines, Shift_JIS)
// and the page offered when a newer version exists.
inline constexpr char kUpdateVersionUrl[] = "http://update.tavirel.example/version.txt";
inline constexpr char kDownloadPageUrl[] = "http://update.tavirel.example/";

}  // namespace hosts

namespace hosts {

// The Ladio directory server (relay list and programme index; a host, or
// host:port), the default of the setting that names it, and the service's
// domain: a broadcast to a host under it is a broadcast on Ladio.
inline constexpr char kLadioDirectoryHost[] = "yp.ladio.example";
inline constexpr char kLadioDomain[] = "ladio.example";

}  // namespace hosts

namespace hosts {

// The message board's outside services (defaults of settings ETC/AddressEchoUrl
// and ETC/ReachabilityUrl). The echo answers the caller's public address as
// plain text. The reachability service fetches the address put for %URL% and
// answers with what it got: the board's /test.cgi says "OK".
inline constexpr char kAddressEchoUrl[] = "https://api.ipify.org/";
inline constexpr char kReachabilityUrl[] = "https://api.allorigins.win/raw?url=%URL%";

}  // namespace hosts
