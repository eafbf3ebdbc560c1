#pragma once
// The settings objects of the command-line engines, owned together by the main
// window. They keep the choices of the last broadcast start.

#include "encode/aac_enc.h"
#include "encode/flac_enc.h"
#include "encode/gogo_tea_dummy.h"
#include "encode/mp3_enc.h"
#include "encode/ogg_vorbis_enc.h"
#include "encode/opus_enc.h"

struct TEncoderSettings {
  TGogoTeaDummy GogoTeaMemory1;
  TMP3Enc Lame;
  TOggVorbisEnc OggVorbis;
  TAACEnc AAC;
  TOpusEnc Opus;
  TFlacEnc Flac;
};
