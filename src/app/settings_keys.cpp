/*
 * Holds the single table of every settings key and converts each value between its file form and
 * its control form. The table is built on first use and kept for the program's life.
 * FindSettingKey indexes pointers into that same table, so those pointers stay valid.
 * SettingToControl and SettingToFile each switch on a key's conversion. The scaled cases clamp to
 * int so that negating a position cannot overflow.
 */
#include "app/settings_keys.h"

#include <QDateTime>
#include <climits>
#include <cmath>

#include "platform/mem_ini_file.h"
#include "platform/service_hosts.h"
#include "platform/token_cipher.h"

namespace {

using T = TSettingType;
using C = TSettingConversion;

// Each helper builds one key from narrow literals; Text defaults to an empty text, and every
// helper except Float defaults to no conversion.
TSettingKey Text(const char* s, const char* k, const QString& def = {}, C c = C::None) {
  return {QString::fromUtf8(s), QString::fromUtf8(k), T::Text, c, def};
}
TSettingKey Int(const char* s, const char* k, int def, C c = C::None) {
  return {QString::fromUtf8(s), QString::fromUtf8(k), T::Integer, c, def};
}
TSettingKey Bool(const char* s, const char* k, bool def) {
  return {QString::fromUtf8(s), QString::fromUtf8(k), T::Boolean, C::None, def};
}
TSettingKey Float(const char* s, const char* k, double def, C c) {
  return {QString::fromUtf8(s), QString::fromUtf8(k), T::Float, c, def};
}
// A runtime key's default comes from the caller: the store's Load looks it up by id in its
// runtimeDefaults and falls back to fileDefault when the id is absent there.
TSettingKey Runtime(TSettingKey key) {
  key.runtimeDefault = true;
  return key;
}

QList<TSettingKey> BuildTable() {
  // The list order is the file order: Load reads and Save writes the keys in exactly this
  // sequence, so a key inserted here also moves where it is written.
  QList<TSettingKey> t = {
      Runtime(Text("Server", "Server", QString::fromLatin1(hosts::kLadioRelayHost))),
      Int("Server", "Port", 8000),
      Int("Server", "Type", 0),
      Text("Server", "Password", QStringLiteral("cGVrdW4="), C::Base64Text),
      Float("MasterVolume", "Level", 0, C::NegHundredths),
      Bool("MasterVolume", "Mute", false),
      Text("Program", "Title"),
      Text("Program", "Genre"),
      Text("Program", "Explain"),
      Text("Program", "URL"),
      Text("Program", "Mount"),
      Text("Program", "DJ", QStringLiteral("ほしキャスユーザー")),
      // Today's Icecast servers take UTF-8 (a Shift_JIS name is dropped from
      // their status); the wizard picks Shift_JIS for a Ladio relay.
      Text("Program", "Charset", QStringLiteral("UTF-8")),
      Text("Program", "ICQ"),
      Text("Program", "AIM"),
      Text("Program", "IRC"),
      Bool("Program", "Public", true),
      Text("Twitter", "EncryptedAccessToken", {}, C::Token),
      Text("Twitter", "EncryptedAccessTokenSecret", {}, C::Token),
      Text("Twitter", "UserID"),
      Text("Twitter", "ScreenName"),
      {QStringLiteral("Twitter"), QStringLiteral("LoginDate"), T::DateTime, C::None, TMemIniFile::ZeroDateTime()},
      Text("Twitter", "TokenFingerPrint"),
      Bool("Twitter", "Opt.AutoTweetOnStart", true),
      Bool("Twitter", "Opt.ConfirmBeforePost", true),
      Int("Twitter", "Opt.LadioTweetType", 0),
      Int("Twitter", "Opt.TweetDelay", 10),
      Runtime(Text("Twitter", "Opt.Tweet_Template")),
      Bool("Twitter", "Opt.FediverseEnabled", false),
      Text("Twitter", "Opt.FediverseServer"),
      Text("Twitter", "Opt.FediverseToken", {}, C::Token),
      Bool("AutoConnect", "ReconnectEnable", false),
      Int("AutoConnect", "ReconnectTime", 10),
      Int("Meta", "Source", 0),
      Bool("Meta", "AutoSend", true),
      Int("Mixing", "LiveNew", 1000, C::Negate),
      Int("Mixing", "PlayerNew", 500, C::Negate),
      Int("Mixing", "SkypeNew", 500, C::Negate),
      Int("Mixing", "VMixNew", 500, C::Negate),
      Bool("Meta", "CustomUseURL", false),
      Text("Meta", "URL"),
      Bool("Meta", "CustomUseFile", false),
      Text("Meta", "File"),
      Bool("Meta", "CustomUseWindowClass", false),
      Text("Meta", "WindowClass"),
      Bool("Meta", "CustomDisable", true),
      Bool("Stream", "UseMP3", true),
      Bool("Stream", "UseOgg", false),
      Bool("Stream", "UseAAC", false),
      Bool("Stream", "UseOpus", false),
      Bool("Stream", "UseFlac", false),
      Runtime(Bool("Stream", "MP3UseACM", false)),
      Runtime(Bool("Stream", "MP3UseLame", false)),
      Runtime(Bool("Stream", "MP3UseGogo", false)),
      Int("Stream", "ACMIndex", -1),
      Bool("Stream", "WriteWave", false),
      Bool("Stream", "WriteEncoded", false),
      Runtime(Text("Stream", "WriteFolder")),  // installed: the user's recordings folder
      Int("Stream", "WaveSplit", 0),  // 0 none, 1 every WaveSplitMinutes, 2 at each full hour
      Int("Stream", "WaveSplitMinutes", 60),
      Int("MP3Encode", "Channel", 0),
      Text("MP3Encode", "Bitrate", QStringLiteral("32")),
      Text("MP3Encode", "SampleRate", QStringLiteral("22050")),
      Bool("MP3Encode", "Phy", true),
      Bool("MP3Encode", "LPF", true),
      Float("OggEncode", "Quality", 0.1, C::Hundredths),
      Text("AACEncode", "Bitrate", QStringLiteral("48")),
      Int("AACEncode", "Type", 1),  // LC: no HE encoder exists here
      Text("OpusEncode", "Bitrate", QStringLiteral("96")),
      Text("FlacEncode", "Level", QStringLiteral("5")),
      // Dead air on the master signal and what to do about it.
      Int("Silence", "Threshold", -50),  // dBFS
      Int("Silence", "Seconds", 30),
      Bool("Silence", "Warn", true),
      Bool("Silence", "StopBroadcast", false),
      Bool("Silence", "StopRecording", false),
      Bool("Silence", "StartOnSound", false),
      // Automated shows: the broadcast ends with the internal player's list.
      Bool("InternalSettings", "StopAtListEnd", false),
      Bool("InternalSettings", "Mute", false),
      Int("InternalSettings", "PlayerLevel", 0, C::Negate),
      Int("InternalSettings", "PlayerListenLevel", 0),
      Int("InternalSettings", "SkypeLevel", 0, C::Negate),
      Int("InternalSettings", "VMixLevel", 0, C::Negate),
      Bool("InternalSettings", "VMixNextNone", false),
      Text("InternalSettings", "VMixLastID"),
      Bool("LiveSettings", "Mute", false),
      Int("LiveSettings", "LiveLevel", 0, C::Negate),
      Bool("LiveSettings", "UseEq", false),
  };
  // Adds ten band keys "LiveEq/1" to "LiveEq/10", each an integer stored negated with default 0.
  for (int band = 1; band <= 10; ++band)
    t.append({QStringLiteral("LiveEq"), QString::number(band), T::Integer, C::Negate, 0});
  t += {
      Bool("Livein", "UseGate", false),
      Float("Livein", "Gate", -800, C::NegTenths),
      Bool("Livein", "UseLimitter", false),
      Float("Livein", "Limitter", 0, C::NegTenths),
      Bool("Livein", "UseAGC", false),
      Bool("Livein", "Subsonic", false),
      Bool("ETC", "NotVerCheck", false),
      Text("ETC", "DirectoryHost", QString::fromLatin1(hosts::kLadioDirectoryHost)),
      Text("ETC", "AddressEchoUrl", QString::fromLatin1(hosts::kAddressEchoUrl)),
      Text("ETC", "ReachabilityUrl", QString::fromLatin1(hosts::kReachabilityUrl)),
      Runtime(Text("ETC", "Device")),
      Text("ETC", "Font"),
      // How the General page's server is reached (TLS, source method, the
      // pinned certificate), then the further servers the same stream goes to.
      // The General page's server keeps the SOURCE request it always sent
      // (a stored station must behave as before); further servers try PUT first.
      Bool("Server", "Tls", false),
      Int("Server", "Method", 2),
      Text("Server", "Pin"),
  };
  // Slots 2 to 5 give sections "Server2" to "Server5", nine keys each, 36 keys in all. Their
  // Method defaults to 0, while the first server's is 2.
  for (int slot = 2; slot <= 5; ++slot) {
    const QByteArray section = "Server" + QByteArray::number(slot);
    // `s` points into `section`, which lives to the end of this iteration. The helpers copy it
    // into a QString before then.
    const char* s = section.constData();
    t += {
        Bool(s, "Enabled", false), Text(s, "Server"), Int(s, "Port", 8000), Int(s, "Type", 0),
        Text(s, "Mount"), Text(s, "Password", {}, C::Base64Text), Bool(s, "Tls", false),
        Int(s, "Method", 0), Text(s, "Pin"),
    };
  }
  return t;
}

// round-half-even of value × scale, kept inside int.
int ScaledPosition(double value, double scale) {
  // Example: Ogg quality 0.1 × 100 gives 10; Gate −800 × 10 gives −8000.
  const double p = std::nearbyint(value * scale);
  // The low clamp is INT_MIN + 1, not INT_MIN, so the negation in the NegHundredths and NegTenths
  // cases stays inside int.
  if (!(p > INT_MIN)) return INT_MIN + 1;  // also catches NaN
  if (p > INT_MAX) return INT_MAX;
  return static_cast<int>(p);
}

// INT_MIN has no positive counterpart in int, so it maps to INT_MAX instead of overflowing.
int Negated(int v) { return v == INT_MIN ? INT_MAX : -v; }

}  // namespace

const QList<TSettingKey>& SettingKeys() {
  // A function-local static is built once, on the first call, even when several threads call at
  // the same time.
  static const QList<TSettingKey> table = BuildTable();
  return table;
}

QVariant SettingToControl(const TSettingKey& key, const QVariant& fileValue) {
  switch (key.conversion) {
    case C::None: return fileValue;
    case C::Base64Text: return QString::fromUtf8(QByteArray::fromBase64(fileValue.toString().toLatin1()));
    case C::Token: return CryptTokenKey(fileValue.toString(), true);
    // Example: a Mixing "LiveNew" of 1000 in the file becomes control position −1000, and
    // Negated(−1000) on the way back gives 1000.
    case C::Negate: return Negated(fileValue.toInt());
    case C::NegHundredths: return -ScaledPosition(fileValue.toDouble(), 100);
    // Example: Gate −800 in the file gives ScaledPosition −8000, so the control holds 8000. Going
    // back, −8000 / 10 gives −800.
    case C::NegTenths: return -ScaledPosition(fileValue.toDouble(), 10);
    // Example: quality 0.1 gives position 10, and 10 / 100 gives 0.1 again.
    case C::Hundredths: return ScaledPosition(fileValue.toDouble(), 100);
  }
  // Reached only for a conversion value outside the listed enumerators; the value then passes
  // unchanged.
  return fileValue;
}

QVariant SettingToFile(const TSettingKey& key, const QVariant& controlValue) {
  switch (key.conversion) {
    case C::None: return controlValue;
    case C::Base64Text: return QString::fromLatin1(controlValue.toString().toUtf8().toBase64());
    case C::Token: return CryptTokenKey(controlValue.toString(), false);
    case C::Negate: return Negated(controlValue.toInt());
    // The file keeps only the scale's precision. Example: file 0.123 gives position −12, which is
    // written back as 0.12.
    case C::NegHundredths: return -double(controlValue.toInt()) / 100.0;
    case C::NegTenths: return -double(controlValue.toInt()) / 10.0;
    case C::Hundredths: return controlValue.toInt() / 100.0;
  }
  return controlValue;
}

const TSettingKey* FindSettingKey(const QString& id) {
  // The index is built once, from pointers to the static table's elements. Those elements are
  // never modified or moved, so the pointers stay valid.
  static const QHash<QString, const TSettingKey*> keys = [] {
    QHash<QString, const TSettingKey*> all;
    for (const TSettingKey& key : SettingKeys()) all.insert(key.Id(), &key);
    return all;
  }();
  // An id not in the table gives null. IsSettingId builds on this, and the binder's Bind stops at
  // start-up on such an id.
  return keys.value(id, nullptr);
}

bool IsSettingId(const QString& id) { return FindSettingKey(id) != nullptr; }
