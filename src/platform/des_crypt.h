#pragma once
// The traditional Unix DES crypt(3), as used for trip codes: the key is cut to
// 8 bytes (7 bits each), the salt to 2 characters, the zero block is encrypted
// 25 times with the salt-perturbed DES, and the result is the 2 salt characters
// and 11 characters of "./0-9A-Za-z".
//
// Salt characters map to 6-bit values as c − 59 from 'a' (0x61) upward, c − 53
// from 'A' to 0x60 and c − 46 below 'A', so "_" counts as 42 (other crypt(3)
// implementations give it 36); low six bits only for anything outside those
// ranges. A salt shorter than 2 characters is padded with ".".
// Thread-safe: no shared state.

#include <QByteArray>

// An empty key gives an empty result.
QByteArray DESCryptText(const QByteArray& key, const QByteArray& salt);
