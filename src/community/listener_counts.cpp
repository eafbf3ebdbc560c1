/*
 * Turns the statistics pages of SHOUTcast and Icecast servers into listener counts: a fixed-width
 * text scan for SHOUTcast XML, a JSON walk for Icecast's status page, and a streaming XML read for
 * Icecast's client list. The Icecast readers select one mount and answer nothing when it is
 * absent.
 */
#include "community/listener_counts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>

#include "community/server_and_port.h"

namespace listener_counts {

namespace {

qint32 ShoutcastValue(const QByteArray& xml, const QByteArray& tag) {
  const qsizetype at = xml.indexOf(tag);
  if (at < 0) return 0;
  // For example, "<CURRENTLISTENERS>12</CURRENTLISTENERS>" yields "12</CURREN", which is cut at
  // index 2 to "12" and read as 12.
  QByteArray text = xml.mid(at + tag.size(), 10);
  // Without "</" among them the text before it is empty: a count too long to
  // be followed by its closing tag within the ten characters reads as 0.
  const qsizetype close = text.indexOf("</");
  text.truncate(std::max<qsizetype>(close, 0));
  return DecimalOrZero(QString::fromLatin1(text));
}

qint32 JsonCount(const QJsonValue& value) {
  // Accepts the count either as a JSON number or as a decimal string.
  if (value.isDouble()) return value.toInt();
  return DecimalOrZero(value.toString());
}

bool MountMatches(const QString& listenUrl, const QString& mount) {
  return !mount.isEmpty() && QUrl(listenUrl).path() == mount;
}

}  // namespace

TListenerCounts FromShoutcastXml(const QByteArray& xml) {
  TListenerCounts out;
  out.Current = ShoutcastValue(xml, "<CURRENTLISTENERS>");
  out.Total = ShoutcastValue(xml, "<REPORTEDLISTENERS>");
  out.Peak = ShoutcastValue(xml, "<PEAKLISTENERS>");
  return out;
}

std::optional<TListenerCounts> FromIcecastStatusJson(const QByteArray& json, const QString& mount) {
  const QJsonDocument doc = QJsonDocument::fromJson(json);
  const QJsonValue sources =
      doc.object().value(QStringLiteral("icestats")).toObject().value(QStringLiteral("source"));
  // One source is an object, several an array.
  QJsonArray list = sources.isArray() ? sources.toArray() : QJsonArray{sources};
  for (const QJsonValue& v : list) {
    const QJsonObject source = v.toObject();
    if (!MountMatches(source.value(QStringLiteral("listenurl")).toString(), mount)) continue;
    TListenerCounts out;
    out.Current = JsonCount(source.value(QStringLiteral("listeners")));
    out.Peak = JsonCount(source.value(QStringLiteral("listener_peak")));
    return out;
  }
  return std::nullopt;
}

std::optional<QList<qint64>> IcecastListenerIds(const QByteArray& xml, const QString& mount) {
  QXmlStreamReader reader(xml);
  bool inMount = false;
  bool found = false;
  QList<qint64> ids;
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isStartElement()) {
      if (reader.name() == QLatin1String("source")) {
        inMount = reader.attributes().value(QStringLiteral("mount")) == mount;
        // The found flag separates a mount with no listeners (an empty list) from a missing mount
        // (nothing).
        found = found || inMount;
      } else if (inMount && reader.name() == QLatin1String("ID")) {
        bool ok = false;
        const qint64 id = reader.readElementText().toLongLong(&ok);
        if (ok) ids.append(id);
      }
    } else if (reader.isEndElement() && reader.name() == QLatin1String("source")) {
      inMount = false;
    }
  }
  if (reader.hasError() || !found) return std::nullopt;
  return ids;
}

}  // namespace listener_counts
