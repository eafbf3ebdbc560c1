#pragma once
// The DJ name as displayed: "name#key" shows as "name◆" followed by a code
// derived from the key with DES crypt, so listeners can tell a DJ from an
// impostor without learning the key.

#include <QString>

// "◆" typed by the user shows as "◇"; a name without "#" shows unchanged; an
// empty key shows the name and "◆" alone.
QString BuildTripName(const QString& djName);

// The two salt characters for `key`: characters 2 and 3 of key + "H.", each
// one that is not a digit, an ASCII letter or "_" replaced by ".".
QString TripSalt(const QString& key);
