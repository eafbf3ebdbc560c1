#pragma once
// Where a server that connects in the middle of a broadcast may begin.
//
// MP3 and AAC streams may be picked up at any byte: players find the next
// frame. An Ogg stream (Vorbis, Opus, FLAC) cannot: a server and its
// listeners need the stream's header pages first and then whole pages. This
// cuts the encoded bytes into pages, keeps the header pages, and tells which
// pieces a newly joined server may start with.
//
// Not thread-safe: the owner serialises calls.

#include <QByteArray>
#include <QList>

class TStreamJoin {
 public:
  struct TUnit {
    QByteArray bytes;
    bool head = false;  // one of the stream's header pages
  };

  // `ogg`: the stream is Ogg and is cut into pages; else bytes pass as they come.
  explicit TStreamJoin(bool ogg) : FOgg(ogg) {}

  // The pieces of `bytes` that are complete now, in order. Bytes that are not
  // pages (a damaged stream) pass as one piece so nothing is lost for the
  // servers already on it.
  QList<TUnit> Feed(const QByteArray& bytes);
  // The header pages seen so far (empty for a stream that needs none).
  const QByteArray& Head() const { return FHead; }
  // Appends a unit to the head when it is a header page (after a joining
  // server has been given the head as it stood before this unit).
  void Keep(const TUnit& unit);

  // The largest page Ogg allows: header, 255 lacing values, 255 × 255 bytes.
  static constexpr int kMaxPage = 27 + 255 + 255 * 255;

 private:
  // Length of the page at the start of FPending: > 0 complete, 0 needs more
  // bytes, < 0 not a page here.
  qsizetype PageLength() const;

  const bool FOgg;
  QByteArray FPending;     // the start of a page not complete yet
  QByteArray FHead;
  bool FHeadDone = false;  // an audio page has passed
};
