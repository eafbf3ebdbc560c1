#pragma once
// The Ladio directory's relay list ("/stats/server.dat") and the rule by which
// a relay is offered: a header up to the first empty line, then one relay per
// line as TAB-separated fields "host:port", congestion, programmes, listeners,
// transfer. A relay whose congestion figure is 0 is never offered or taken.

#include <QByteArray>
#include <QList>
#include <QString>

#include "community/jam_object.h"

namespace relay_list {

// The relays of the file in file order. Lines with fewer than five fields are
// skipped, and so are lines whose first field has no colon (they name no
// relay); fields after the fifth are ignored; a field that is not a number
// reads as 0. A file without an empty line has no relays.
QList<TJamObject> Parse(const QByteArray& body);

// The congestion bar of the list: one "|" per 5 points of Jam (at most 100).
QString JamBar(qint32 jam);

// Whether a relay may be taken into the General page.
inline bool Offered(const TJamObject& relay) { return relay.Jam != 0; }

// A relay as the setup wizard lists it.
struct TRelayChoice {
  QString Text;  // "host:port [Jam:n]"
  TJamObject Relay;
};

// The wizard's list: offered relays only, least congested first (the first
// entry is the one to preselect).
QList<TRelayChoice> WizardChoices(const QList<TJamObject>& relays);

}  // namespace relay_list
