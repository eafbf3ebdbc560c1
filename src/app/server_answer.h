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
// An Icecast 2.4 server answers a PUT with "Expect: 100-continue" by
// "HTTP/1.1 100 Continue" and an empty line, and then only reads: that
// interim answer is its final word. A server that does not know PUT says so
// with 405 or 501, or (Icecast 2.3) "400 Bad Request" whose body reads
// "unknown request"; those answers are MethodUnknown, so the caller can try
// the SOURCE method instead. A plain "400 Bad Request" stays a refusal.
//
// Only the head is ever looked at, and at most kHeadLimit bytes of it: a
// server that sends more without ending its head is not a server we know.

#include <QByteArray>
#include <QString>

class TServerAnswer {
 public:
  // IcecastPut: an Icecast answer to an HTTP PUT (see above).
  enum class TProtocol { Icecast, Shoutcast, IcecastPut };
  enum class TVerdict {
    Incomplete,  // the head has not ended yet: read more
    Accepted,    // 2xx, or OK2: go on air
    Refused,     // a well-formed answer that says no
    Garbage,     // not an answer of this protocol
    MethodUnknown,  // IcecastPut only: the server does not take PUT (405, 501, 400 "unknown request")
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
  static TServerAnswer JudgeIcecast(const QByteArray& received, bool closed, bool put);
  // A 400 to a PUT whose head ends at `headEnd`: MethodUnknown when its words
  // say so, Incomplete while its body may still be coming.
  static TServerAnswer JudgeBadRequest(TServerAnswer a, const QByteArray& received, qsizetype headEnd,
                                       bool closed);
  static TServerAnswer JudgeShoutcast(const QByteArray& received, bool closed);
};
