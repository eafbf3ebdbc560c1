// DES crypt checked against the system's crypt(3) through /usr/bin/python3.
#include "platform/des_crypt.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

// Runs crypt(3) on raw key bytes through Python's ctypes, one call per pair.
QList<QByteArray> SystemCrypt(const QList<std::pair<QByteArray, QByteArray>>& pairs) {
  QByteArray input;
  for (const auto& [key, salt] : pairs) input += key.toHex() + ' ' + salt.toHex() + '\n';
  QProcess py;
  py.start(QStringLiteral("/usr/bin/python3"),
           {QStringLiteral("-c"), QStringLiteral(R"(
import ctypes, ctypes.util, sys
lib = ctypes.CDLL(ctypes.util.find_library("crypt"))
lib.crypt.restype = ctypes.c_char_p
for line in sys.stdin:
    k, s = line.split()
    print(lib.crypt(bytes.fromhex(k), bytes.fromhex(s)).decode())
)")});
  py.write(input);
  py.closeWriteChannel();
  EXPECT_TRUE(py.waitForFinished(30000));
  QList<QByteArray> out = py.readAllStandardOutput().trimmed().split('\n');
  EXPECT_EQ(out.size(), pairs.size()) << py.readAllStandardError().constData();
  return out;
}

TEST(DESCryptText, KnownValue) { EXPECT_EQ(DESCryptText("key", "H."), QByteArray("H.N6CL2G5fkmo")); }

TEST(DESCryptText, MatchesSystemCryptForOrdinarySalts) {
  const QList<QByteArray> keys = {"key", "password", "a", "12345678", "123456789xyz",
                                  "\x82\xd9\x82\xb5\x83\x4c", "#$%&'()~", "\xff\x80"};
  const QList<QByteArray> salts = {"H.", "ab", "./", "Zz", "09", "zA", "/9"};
  QList<std::pair<QByteArray, QByteArray>> pairs;
  for (const auto& k : keys)
    for (const auto& s : salts) pairs.append({k, s});
  const QList<QByteArray> expected = SystemCrypt(pairs);
  for (int i = 0; i < pairs.size() && i < expected.size(); ++i)
    EXPECT_EQ(DESCryptText(pairs[i].first, pairs[i].second), expected[i])
        << pairs[i].first.toHex().constData() << " / " << pairs[i].second.constData();
}

// Salt characters outside the usual alphabet take the values of this crypt's
// mapping; each row names the ordinary salt with the same 6-bit values.
TEST(DESCryptText, OwnSaltMapping) {
  struct Case {
    QByteArray salt, equivalent;
  } cases[] = {
      {"_x", "ex"},  // "_" counts as 42, the value of "e"
      {"a_", "ae"},
      {":@", "AG"},  // 0x3A..0x40 count from 12
      {"`.", "f."},  // 0x60 counts as 43
      {"H", "H."},   // a short salt is padded with "."
  };
  QList<std::pair<QByteArray, QByteArray>> pairs;
  for (const auto& c : cases) pairs.append({"tripkey", c.equivalent});
  const QList<QByteArray> expected = SystemCrypt(pairs);
  for (int i = 0; i < int(std::size(cases)) && i < expected.size(); ++i) {
    const QByteArray got = DESCryptText("tripkey", cases[i].salt);
    EXPECT_EQ(got.mid(2), expected[i].mid(2)) << cases[i].salt.constData();
    EXPECT_EQ(got.left(2), (cases[i].salt + "..").left(2));
  }
}

TEST(DESCryptText, EmptyKeyGivesEmptyResult) {
  EXPECT_EQ(DESCryptText("", "H."), QByteArray());
  EXPECT_EQ(DESCryptText(QByteArray("\0abc", 4), "H."), QByteArray());
}

}  // namespace
