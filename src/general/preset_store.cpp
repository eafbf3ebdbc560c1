/*
 * Keeps named presets in an in-memory INI file, one section each, holding six Use* flags and only
 * the key groups those flags enable. Recall starts from the caller's current values and overwrites
 * just the enabled groups. Store erases the section, then writes the flags and enabled groups. On
 * disk the volume is kept in dB, the DJ name as Base64 of UTF-8, and the Twitter tokens through
 * the cipher.
 */
#include "general/preset_store.h"

#include <cmath>
#include <climits>

namespace {

const QString kDefaultServer = QStringLiteral("127.0.0.1");
const QString kDefaultDJ = QStringLiteral("ほしキャスユーザー");

// Same formula as the master volume bar, but without clamping to the bar's range; the result is
// only kept within int. At or below INT_MIN, and for NaN (which fails the comparison), it gives
// INT_MIN + 1. Example: Volume=-12.5 gives position 1250.
int VolumePositionFromDb(double db) {
  const double p = -std::nearbyint(db * 100);
  if (!(p > INT_MIN)) return INT_MIN + 1;
  return p > INT_MAX ? INT_MAX : static_cast<int>(p);
}

}  // namespace

TPresetStore::TPresetStore(const QString& fileName, const TTokenCipher& cipher, const QString& tweetTemplate)
    : FIni(fileName), FCipher(cipher), FTweetTemplate(tweetTemplate) {}

// Line breaks become blanks so the name fits one section header line: " Tea\nTime " becomes "Tea
// Time".
QString TPresetStore::CleanName(const QString& name) {
  QString clean = name;
  clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return clean.trimmed();
}

QStringList TPresetStore::Names() const { return FIni.Sections(); }

bool TPresetStore::Exists(const QString& name) const { return FIni.SectionExists(name); }

TPresetFlags TPresetStore::Flags(const QString& name) const {
  // d holds the struct's defaults, so a missing key reads as a new TPresetFlags would: server and
  // volume off, the rest on.
  const TPresetFlags d;
  TPresetFlags f;
  f.UseServer = FIni.ReadBool(name, QStringLiteral("UseServer"), d.UseServer);
  f.UseVolume = FIni.ReadBool(name, QStringLiteral("UseVolume"), d.UseVolume);
  f.UseProgram = FIni.ReadBool(name, QStringLiteral("UseProgram"), d.UseProgram);
  f.UseLadio = FIni.ReadBool(name, QStringLiteral("UseLadio"), d.UseLadio);
  f.UseShout = FIni.ReadBool(name, QStringLiteral("UseShout"), d.UseShout);
  f.UseTwitter = FIni.ReadBool(name, QStringLiteral("UseTwitter"), d.UseTwitter);
  return f;
}

TPresetValues TPresetStore::Recall(const QString& name, const TPresetValues& current) const {
  // Checked first: for an unknown name, Flags would give the defaults, and the programme, Ladio,
  // SHOUTcast and Twitter groups would be overwritten with default values.
  if (!Exists(name)) return current;
  const TPresetFlags f = Flags(name);
  const auto str = [&](const char* key, const QString& def = {}) {
    return FIni.ReadString(name, QString::fromLatin1(key), def);
  };
  const auto flag = [&](const char* key, bool def) { return FIni.ReadBool(name, QString::fromLatin1(key), def); };
  const auto num = [&](const char* key, int def) { return FIni.ReadInteger(name, QString::fromLatin1(key), def); };

  TPresetValues v = current;
  if (f.UseServer) {
    v.Program.Server = str("Server", kDefaultServer);
    v.Program.Port = num("Port", 8000);
    v.Program.Type = num("Type", 0);
  }
  if (f.UseVolume) {
    // The file holds dB, negated and scaled back here, e.g. 3.5 becomes -350.
    v.VolumePosition = VolumePositionFromDb(FIni.ReadFloat(name, QStringLiteral("Volume"), 0));
    v.Mute = flag("Mute", false);
  }
  if (f.UseProgram) {
    v.Program.Title = str("Title");
    v.Program.Genre = str("Genre");
    v.Program.Explain = str("Explain");
    v.Program.URL = str("URL");
    v.Program.Mount = str("Mount");
    v.Program.PublicServer = flag("PublicServer", true);
  }
  if (f.UseLadio) {
    // Only an absent key gives the default DJ name; a present but empty value decodes to an empty
    // name.
    v.Program.DJ = FIni.ValueExists(name, QStringLiteral("DJ"))
               ? QString::fromUtf8(QByteArray::fromBase64(str("DJ").toLatin1()))
               : kDefaultDJ;
    v.Program.Charset = str("Charset", QStringLiteral("Shift-JIS"));
  }
  if (f.UseShout) {
    v.Program.ICQ = str("ICQ");
    v.Program.AIM = str("AIM");
    v.Program.IRC = str("IRC");
  }
  if (f.UseTwitter) {
    v.TwAccessToken = FCipher.Decrypt(str("TwEncryptedAccessToken"));
    v.TwAccessTokenSecret = FCipher.Decrypt(str("TwEncryptedAccessTokenSecret"));
    v.TwUserID = str("TwUserID");
    v.TwScreenName = str("TwScreenName");
    // A missing date reads as the zero date, the same value Store writes for an invalid one.
    v.TwLoginDateTime = FIni.ReadDateTime(name, QStringLiteral("TwLoginDate"), TMemIniFile::ZeroDateTime());
    v.TwTokenHash = str("TwTokenFingerPrint");
    v.TwOptions.AutoTweetOnStart = flag("Opt.AutoTweetOnStart", true);
    v.TwOptions.ConfirmBeforePost = flag("Opt.ConfirmBeforePost", true);
    v.TwOptions.LadioTweetType = num("Opt.LadioTweetType", 0);
    v.TwOptions.TweetDelay = num("Opt.TweetDelay", 10);
    // A section without a template gets the one passed to the constructor.
    v.TwOptions.Tweet_Template = str("Opt.Tweet_Template", FTweetTemplate);
  }
  return v;
}

bool TPresetStore::Store(const QString& rawName, const TPresetFlags& f, const TPresetValues& v, bool writeToDisk) {
  const QString name = CleanName(rawName);
  // A name that is empty after cleaning, such as " \n ", is refused before anything is erased.
  if (name.isEmpty()) return false;
  // Erasing first leaves no stale keys from groups the new flags disable.
  FIni.EraseSection(name);
  const auto put = [&](const char* key, const QString& value) {
    FIni.WriteString(name, QString::fromLatin1(key), value);
  };
  const auto putBool = [&](const char* key, bool value) { FIni.WriteBool(name, QString::fromLatin1(key), value); };
  const auto putInt = [&](const char* key, int value) { FIni.WriteInteger(name, QString::fromLatin1(key), value); };

  // All six flags are written even when false, so Flags reads them back rather than the defaults.
  putBool("UseServer", f.UseServer);
  putBool("UseVolume", f.UseVolume);
  putBool("UseProgram", f.UseProgram);
  putBool("UseLadio", f.UseLadio);
  putBool("UseShout", f.UseShout);
  putBool("UseTwitter", f.UseTwitter);
  if (f.UseServer) {
    put("Server", v.Program.Server);
    putInt("Port", v.Program.Port);
    putInt("Type", v.Program.Type);
  }
  if (f.UseVolume) {
    // Position to dB, the inverse of VolumePositionFromDb: 1250 becomes -12.5.
    FIni.WriteFloat(name, QStringLiteral("Volume"), -double(v.VolumePosition) / 100.0);
    putBool("Mute", v.Mute);
  }
  if (f.UseProgram) {
    put("Title", v.Program.Title);
    put("Genre", v.Program.Genre);
    put("Explain", v.Program.Explain);
    put("URL", v.Program.URL);
    put("Mount", v.Program.Mount);
    putBool("PublicServer", v.Program.PublicServer);
  }
  if (f.UseLadio) {
    put("DJ", QString::fromLatin1(v.Program.DJ.toUtf8().toBase64()));
    put("Charset", v.Program.Charset);
  }
  if (f.UseShout) {
    put("ICQ", v.Program.ICQ);
    put("AIM", v.Program.AIM);
    put("IRC", v.Program.IRC);
  }
  if (f.UseTwitter) {
    put("TwEncryptedAccessToken", FCipher.Encrypt(v.TwAccessToken));
    put("TwEncryptedAccessTokenSecret", FCipher.Encrypt(v.TwAccessTokenSecret));
    put("TwUserID", v.TwUserID);
    put("TwScreenName", v.TwScreenName);
    FIni.WriteDateTime(name, QStringLiteral("TwLoginDate"),
                       v.TwLoginDateTime.isValid() ? v.TwLoginDateTime : TMemIniFile::ZeroDateTime());
    put("TwTokenFingerPrint", v.TwTokenHash);
    putBool("Opt.AutoTweetOnStart", v.TwOptions.AutoTweetOnStart);
    putBool("Opt.ConfirmBeforePost", v.TwOptions.ConfirmBeforePost);
    putInt("Opt.LadioTweetType", v.TwOptions.LadioTweetType);
    putInt("Opt.TweetDelay", v.TwOptions.TweetDelay);
    put("Opt.Tweet_Template", v.TwOptions.Tweet_Template);
  }
  // Without writeToDisk the change stays in memory and true is returned.
  return !writeToDisk || FIni.UpdateFile();
}

void TPresetStore::Delete(const QString& name) { FIni.EraseSection(name); }
