#pragma once
// The checks a start makes on the General page's values before anything is
// opened: a server to connect to, a port a socket can use, and a mount that
// can stand in a request line. Each refusal names the item to correct, in
// the words of the page. Pure functions; main thread or any.

#include <QString>
#include <optional>

#include "platform/program_info.h"

class TStartInputCheck {
 public:
  // The General page item a refusal points at.
  enum class TField { None, Server, Port, Mount };
  struct TResult {
    TField field = TField::None;
    QString text;  // the message to show; empty when the values can be used
    bool Ok() const { return field == TField::None; }
  };

  // Offline mode sends to the local relay: the server and port are not used
  // then and are not checked. An empty mount is allowed (a start offers a
  // generated one); a SHOUTcast server has no mount.
  static TResult Check(const TProgramInfo& program);
  // The name the General page knows the item by: "Server", "Port", "Mount".
  static QString ItemName(TField field);

  // The first character of `mount` that cannot stand in a request path
  // ("?", "#", "%", quotes, angle brackets and the like); nothing when none.
  static std::optional<QChar> UnfitForPath(const QString& mount);

  // Blanks (also full-width ones) and control characters, which no host name
  // or mount point holds.
  static bool HasBlankOrControl(const QString& text);
};
