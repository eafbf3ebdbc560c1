/*
 * Reads title, artist and album from the decoder's tag map, each passed through tag_text and
 * trimmed, plus the length in whole seconds; a blank title falls back to the file name.
 */
#include "audio/tag_record.h"

#include <QFileInfo>

#include "audio/engine/file_stream.h"
#include "audio/tag_text.h"

TTagRecord TTagRecord::Read(const QString& path) {
  TTagRecord tag;
  if (auto stream = TFileStream::Open(path.toStdString())) {
    const auto& tags = stream->Tags();
    auto value = [&](const char* key) {
      const auto it = tags.find(key);
      return it == tags.end() ? QString() : tag_text::FromDecoder(it->second).trimmed();
    };
    tag.Name = value("title");
    tag.Artist = value("artist");
    tag.Album = value("album");
    // Length is divided by 176400 and truncated: 441000 gives 2, and 170000 gives 0.
    if (stream->Length() > 0) tag.TotalTime = static_cast<int>(stream->Length() / (44100 * 4));
  }
  if (tag.Name.isEmpty()) tag.Name = QFileInfo(path).completeBaseName();
  return tag;
}
