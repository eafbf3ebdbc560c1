#pragma once
// What a preset of the General page can hold, grouped as the preset dialog's
// six checks choose them.

#include <QDateTime>
#include <QString>

#include "general/tw_options.h"

struct TPresetFlags {
  bool UseServer = false;   // "サーバー設定"
  bool UseVolume = false;   // "マスタ音量"
  bool UseProgram = true;   // "基本番組情報"
  bool UseLadio = true;     // "ねとらじ専用情報"
  bool UseShout = true;     // "SHOUTCast専用情報"
  bool UseTwitter = true;   // "Twitter連携情報"
  bool operator==(const TPresetFlags&) const = default;
};

struct TPresetValues {
  // Server group.
  QString Server;
  int Port = 8000;
  int Type = 0;
  // Volume group: the master track bar position (negated hundredths of a dB).
  int VolumePosition = 0;
  bool Mute = false;
  // Program group.
  QString Title, Genre, Explain, URL, Mount;
  bool PublicServer = true;
  // Ladio group.
  QString DJ, Charset;
  // SHOUTcast group.
  QString ICQ, AIM, IRC;
  // Twitter group (tokens in plain text here; the preset file holds them protected).
  QString TwAccessToken, TwAccessTokenSecret, TwUserID, TwScreenName;
  QDateTime TwLoginDateTime;
  QString TwTokenHash;
  TTwOptions TwOptions;

  bool operator==(const TPresetValues&) const = default;
};
