// The directory's relay list and the SHOUTcast statistics page: any bytes
// must parse without a crash, and every relay taken must obey the list's rules.
#include <cstdint>
#include <cstdlib>

#include "community/listener_counts.h"
#include "community/relay_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QList<TJamObject> relays = relay_list::Parse(bytes);
  for (const TJamObject& r : relays) {
    if (r.Server.contains(QLatin1Char('\t')) || r.Server.contains(QLatin1Char(':'))) abort();
    if (relay_list::JamBar(r.Jam).size() > 100) abort();
  }
  const auto choices = relay_list::WizardChoices(relays);
  for (qsizetype i = 1; i < choices.size(); ++i)
    if (choices[i - 1].Relay.Jam > choices[i].Relay.Jam || choices[i].Relay.Jam == 0) abort();
  listener_counts::FromShoutcastXml(bytes);
  return 0;
}
