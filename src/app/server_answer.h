#pragma once
// Judges what a streaming server answers a source handshake, before the
// broadcast goes on air. Pure: bytes in, verdict out; no socket.
//
// Icecast 2 answers an HTTP status line and headers up to an empty line
// ("HTTP/1.0 200 OK\r\n\r\n"; "HTTP/1.0 401 Authentication Required", "403
// Mountpoint in use", ...). A SHOUTcast server answers the password line with
// one line: "OK2" (often followed by "icy-caps:11" and an empty line, which
// need not be waited for) or a refusal such as "invalid password".
//
// Only the head is ever looked at, and at most kHeadLimit bytes of it: a
// server that sends more without ending its head is not a server we know.

#include <QByteArray>
#include <QString>

class TServerAnswer {
 public:
  enum class TProtocol { Icecast, Shoutcast };
  enum class TVerdict {
    Incomplete,  // the head has not ended yet: read more
    Accepted,    // 2xx, or OK2: go on air
    Refused,     // a well-formed answer that says no
    Garbage,     // not an answer of this protocol
  };

  static constexpr int kHeadLimit = 8192;
  // Most characters of the server's own words kept for the message.
  static constexpr int kWordsLimit = 120;

  TVerdict Verdict = TVerdict::Incomplete;
  int Status = 0;   // the HTTP status code (Icecast), 0 otherwise
  QString Words;    // the server's own words: status line reason or SHOUTcast line; no control characters
  qsizetype Consumed = 0;  // bytes of `received` that belong to the head (when Accepted)

  // `received`: everything the server sent so far. `closed`: the server has
  // closed its side, so no more will come (an unended last line is taken as
  // it is). Incomplete is never returned when closed and something arrived.
  static TServerAnswer Judge(TProtocol protocol, const QByteArray& received, bool closed = false);

  // What the user is told when the answer is not Accepted (Japanese): what the
  // server said and, in brackets, its own words. Empty for Accepted.
  QString Message() const;

  // `text` without control characters, at most kWordsLimit characters.
  static QString CleanWords(const QByteArray& text);

 private:
  static TServerAnswer JudgeIcecast(const QByteArray& received, bool closed);
  static TServerAnswer JudgeShoutcast(const QByteArray& received, bool closed);
};
