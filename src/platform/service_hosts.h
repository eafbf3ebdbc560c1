#pragma once
// Hosts of outside services the program talks to. They are configuration:
// change them here for a deployment.

namespace hosts {

// The Ladio service's standard relay server, the default broadcast target.
inline constexpr char kLadioRelayHost[] = "std1.ladio.example";

}  // namespace hosts
