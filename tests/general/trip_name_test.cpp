#include "general/trip_name.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

// The last 10 characters of the system's crypt(3) for raw key bytes.
QString SystemTrip(const QByteArray& key, const QByteArray& salt) {
  QProcess py;
  py.start(QStringLiteral("/usr/bin/python3"),
           {QStringLiteral("-c"),
            QStringLiteral("import ctypes,ctypes.util,sys;l=ctypes.CDLL(ctypes.util.find_library('crypt'));"
                           "l.crypt.restype=ctypes.c_char_p;"
                           "print(l.crypt(bytes.fromhex(sys.argv[1]),sys.argv[2].encode()).decode()[-10:])"),
            QString::fromLatin1(key.toHex()), QString::fromLatin1(salt)});
  EXPECT_TRUE(py.waitForFinished(30000));
  return QString::fromLatin1(py.readAllStandardOutput().trimmed());
}

TEST(BuildTripName, DisplayRules) {
  struct Case {
    QString input, expected;
  } cases[] = {
      {QStringLiteral("ほしDJ"), QStringLiteral("ほしDJ")},
      {QStringLiteral("◆偽物"), QStringLiteral("◇偽物")},
      {QStringLiteral("名無し#"), QStringLiteral("名無し◆")},
      {QStringLiteral("#"), QStringLiteral("◆")},
      {QStringLiteral("◆名#"), QStringLiteral("◇名◆")},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildTripName(c.input), c.expected) << qPrintable(c.input);
}

TEST(BuildTripName, SaltFromTheKey) {
  struct Case {
    const char* key;
    const char* salt;
  } cases[] = {
      {"k", "H."},      // one character: the appended "H."
      {"ke", "eH"},
      {"key", "ey"},
      {"ab/", "b."},    // "/" is not kept
      {"a_!x", "_."},   // "_" is kept, "!" is not
      {"aあい", ".."},  // nor are non-ASCII letters
  };
  for (const Case& c : cases)
    EXPECT_EQ(TripSalt(QString::fromUtf8(c.key)), QString::fromLatin1(c.salt)) << c.key;
}

TEST(BuildTripName, CodeIsTheCryptOfTheShiftJisKey) {
  EXPECT_EQ(BuildTripName(QStringLiteral("DJ#key")), QStringLiteral("DJ◆") + SystemTrip("key", "ey"));
  EXPECT_EQ(BuildTripName(QStringLiteral("DJ#k")), QStringLiteral("DJ◆") + SystemTrip("k", "H."));
  // ほし in CP932; the salt takes "し" and "H" → ".H"
  EXPECT_EQ(BuildTripName(QStringLiteral("ほし#ほし")), QStringLiteral("ほし◆") + SystemTrip("\x82\xd9\x82\xb5", ".H"));
  // Only the first "#" splits; the key keeps its own "#" (salt "#c" → ".c").
  EXPECT_EQ(BuildTripName(QStringLiteral("a#b#c")), QStringLiteral("a◆") + SystemTrip("b#c", ".c"));
}

}  // namespace
