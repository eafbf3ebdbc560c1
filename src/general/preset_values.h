#pragma once
// What a preset of the General page can hold, grouped as the preset dialog's
// six checks choose them.

#include <QDateTime>
#include <QString>

#include "general/tw_options.h"
#include "platform/program_info.h"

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
  // Server (Server, Port, Type), programme (Title … Mount, PublicServer), Ladio
  // (DJ, Charset) and SHOUTcast (ICQ, AIM, IRC) groups: the programme value
  // used everywhere else. A preset never holds the password.
  TProgramInfo Program = [] {
    TProgramInfo p;
    p.PublicServer = true;
    return p;
  }();
  // Volume group: the master track bar position (negated hundredths of a dB).
  int VolumePosition = 0;
  bool Mute = false;
  // Twitter group (tokens in plain text here; the preset file holds them protected).
  QString TwAccessToken, TwAccessTokenSecret, TwUserID, TwScreenName;
  QDateTime TwLoginDateTime;
  QString TwTokenHash;
  TTwOptions TwOptions;

  bool operator==(const TPresetValues&) const = default;
};
