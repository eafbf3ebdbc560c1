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
