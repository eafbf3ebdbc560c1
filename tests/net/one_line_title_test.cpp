/*
 * Checks OneLineTitle against a table of inputs. CR, LF, tab, U+2028 and U+0085, and runs of them,
 * each become one space. Outer blanks are trimmed, an inner full-width space stays, and a title
 * made only of control characters comes out empty.
 */
#include "net/one_line_title.h"

#include <gtest/gtest.h>

TEST(OneLineTitle, LineBreaksAndControlCharactersBecomeOneSpace) {
  const struct {
    QString in, out;
  } cases[] = {
      {QStringLiteral("first title\r\n"), QStringLiteral("first title")},
      {QStringLiteral("夜の歌\n山田"), QStringLiteral("夜の歌 山田")},
      {QStringLiteral("a\r\n\r\nb\tc"), QStringLiteral("a b c")},
      {QStringLiteral("x") + QChar(0x2028) + QStringLiteral("y") + QChar(0x85) + QStringLiteral("z"),
       QStringLiteral("x y z")},
      {QStringLiteral("  全角　スペース  "), QStringLiteral("全角　スペース")},
      {QStringLiteral("\x01\x7f"), QString()},
  };
  // qPrintable of the input labels whichever case fails.
  for (const auto& c : cases) EXPECT_EQ(OneLineTitle(c.in), c.out) << qPrintable(c.in);
}
