/*
 * Composes the notification shown after an announcement. The title names each target that was
 * sent, with its status code, joined by a slash. The body adds any Fediverse error below the
 * announcement text.
 */
#include "community/announce_targets.h"

#include <QStringList>

QString TAnnounceResult::BalloonTitle() const {
  QStringList parts;
  if (TwitterSent) parts << QStringLiteral("ツイートを送信しました (Code=%1)").arg(TwitterStatus);
  if (FediverseSent) parts << QStringLiteral("Fediverseに投稿しました (Code=%1)").arg(FediverseStatus);
  return parts.join(QStringLiteral(" / "));
}

QString TAnnounceResult::BalloonBody(const QString& text) const {
  if (FediverseSent && !FediverseError.isEmpty()) return text + QLatin1Char('\n') + FediverseError;
  return text;
}
