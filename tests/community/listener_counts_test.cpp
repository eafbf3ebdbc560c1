/*
 * Tests the listener_counts parsers. FromShoutcastXml reads current, total and peak from a
 * SHOUTcast statistics page. FromIcecastStatusJson picks a source by the path of its listen URL.
 * IcecastListenerIds lists the listener IDs of one mount from Icecast XML. Each SHOUTcast case
 * changes one tag of a fixture, which shows that the three fields are read on their own and that a
 * missing or unparsable value becomes 0.
 */
#include "community/listener_counts.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// A fixture that cannot be opened reads as empty; the assertion on the next use catches that.
QByteArray Fixture(const char* name) {
  QFile f(QStringLiteral(TAVIREL_SOURCE_DIR "/tests/community/data/%1").arg(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(ListenerCounts, ShoutcastStatisticsTable) {
  const QByteArray xml = Fixture("shoutcast_viewxml.xml");
  ASSERT_FALSE(xml.isEmpty());
  QByteArray tenDigits = xml;
  // As the case names show, the value must end within ten characters of the opening tag. Eight
  // digits plus "</" fill exactly ten; nine or ten digits push the closing tag out, and current
  // reads as 0.
  tenDigits.replace("<CURRENTLISTENERS>12<", "<CURRENTLISTENERS>1234567890<");
  QByteArray nineDigits = xml;
  nineDigits.replace("<CURRENTLISTENERS>12<", "<CURRENTLISTENERS>123456789<");
  QByteArray eightDigits = xml;
  eightDigits.replace("<CURRENTLISTENERS>12<", "<CURRENTLISTENERS>12345678<");
  QByteArray noPeak = xml;
  noPeak.replace("<PEAKLISTENERS>30</PEAKLISTENERS>", "");
  QByteArray letters = xml;
  letters.replace("<REPORTEDLISTENERS>25<", "<REPORTEDLISTENERS>n/a<");
  struct Case {
    const char* name;
    QByteArray body;
    qint32 current, total, peak;
  } cases[] = {
      {"server's page", xml, 12, 25, 30},
      {"ten digits lie beyond the ten characters taken", tenDigits, 0, 25, 30},
      {"nine digits leave no room for the closing tag", nineDigits, 0, 25, 30},
      {"eight digits and the closing tag fit", eightDigits, 12345678, 25, 30},
      {"missing tag", noPeak, 12, 25, 0},
      {"not a number", letters, 12, 0, 30},
      {"empty response", {}, 0, 0, 0},
      {"truncated after the tag", "<CURRENTLISTENERS>7", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const TListenerCounts got = listener_counts::FromShoutcastXml(c.body);
    EXPECT_EQ(got.Current, c.current) << c.name;
    // Total is optional. value_or(-1) makes a missing Total fail here, so the SHOUTcast parser
    // must always give one, even if it is 0.
    EXPECT_EQ(got.Total.value_or(-1), c.total) << c.name;
    EXPECT_EQ(got.Peak, c.peak) << c.name;
  }
}

TEST(ListenerCounts, IcecastPages) {
  // One source is an object, several an array; the mount is matched by the path of its listen URL.
  const QByteArray one = R"({"icestats":{"source":{"listeners":2,"listener_peak":5,
                         "listenurl":"http://127.0.0.1:8000/live"}}})";
  const QByteArray many =
      R"({"icestats":{"source":[{"listeners":9,"listener_peak":9,"listenurl":"http://h:1/other"},
                          {"listeners":3,"listener_peak":4,"listenurl":"http://h:1/live"}]}})";
  auto a = listener_counts::FromIcecastStatusJson(one, "/live");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->Current, 2);
  EXPECT_EQ(a->Peak, 5);
  // The Icecast status page has no total, so Total stays empty rather than 0.
  EXPECT_FALSE(a->Total.has_value());
  auto b = listener_counts::FromIcecastStatusJson(many, "/live");
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->Current, 3);
  // The mount path must match exactly; a prefix such as /liv does not.
  EXPECT_FALSE(listener_counts::FromIcecastStatusJson(many, "/liv").has_value());
  // No source, or a body that is not JSON, gives no counts at all.
  EXPECT_FALSE(listener_counts::FromIcecastStatusJson(R"({"icestats":{}})", "/live").has_value());
  EXPECT_FALSE(listener_counts::FromIcecastStatusJson("<html>", "/live").has_value());

  const QByteArray list = R"(<?xml version="1.0"?><icestats><source mount="/live"><Listeners>2</Listeners>
      <listener><IP>127.0.0.1</IP><ID>4</ID></listener><listener><IP>127.0.0.1</IP><ID>9</ID></listener>
      </source></icestats>)";
  EXPECT_EQ(listener_counts::IcecastListenerIds(list, "/live"), QList<qint64>({4, 9}));
  EXPECT_FALSE(listener_counts::IcecastListenerIds(list, "/other").has_value());
  // An XML document cut off before it ends gives no list.
  EXPECT_FALSE(
      listener_counts::IcecastListenerIds("<icestats><source mount=\"/live\">", "/live").has_value());
  // A mount with no listeners gives an empty list, which differs from the failure result.
  EXPECT_EQ(listener_counts::IcecastListenerIds(R"(<icestats><source mount="/live"/></icestats>)", "/live"),
            QList<qint64>());
}
