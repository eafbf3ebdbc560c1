/*
 * Builds the configuration from the process environment. A variable that is set and not empty
 * replaces its default, and trailing slashes are stripped from both bases, so the URL helpers'
 * paths that begin with "/" join without a doubled slash.
 */
#include "community/twitter_config.h"

#include <QProcessEnvironment>

TTwitterConfig TTwitterConfig::FromEnvironment() {
  const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  TTwitterConfig c;
  auto take = [&env](const char* name, QString* into) {
    const QString v = env.value(QLatin1String(name));
    if (!v.isEmpty()) *into = v;
  };
  take("TAVIREL_TWITTER_API", &c.ApiBase);
  take("TAVIREL_TWITTER_AUTHORIZE", &c.AuthorizeBase);
  take("TAVIREL_TWITTER_KEY", &c.ConsumerKey);
  take("TAVIREL_TWITTER_SECRET", &c.ConsumerSecret);
  while (c.ApiBase.endsWith(QLatin1Char('/'))) c.ApiBase.chop(1);
  while (c.AuthorizeBase.endsWith(QLatin1Char('/'))) c.AuthorizeBase.chop(1);
  return c;
}
