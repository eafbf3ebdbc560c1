/*
 * Stateless steps of a cmACM broadcast. Setup checks the encoder and the selected row, then copies
 * the profile into the encoder and the announced format. Start prepares the library, starts
 * encoding, then routes the master signal. Stop unroutes the signal before ending the encoder.
 */
#include "encode/acm_broadcast.h"

#include "encode/acm_enc.h"
#include "encode/master_signal_router.h"

bool TACMBroadcast::Setup(TACMEnc* acm, int selectedRow, TStreamFormat* format, int* destSamplingRate,
                          QString* messageKey) {
  if (!acm || acm->ProfileCount() <= 0) {
    *messageKey = QStringLiteral("MSG_NOTFOUNDACM");
    return false;
  }
  if (selectedRow < 0 || selectedRow >= acm->ProfileCount()) {
    *messageKey = QStringLiteral("MSG_ACMNOTSELECT");
    return false;
  }
  // Kbps is AvgBytesPerSec / 125; 16,000 B/s shows as 128.
  const TAcmProfile profile = acm->GetProfile(selectedRow);
  acm->DestinationProfile = profile;
  format->ContentType = QStringLiteral("audio/mpeg");
  format->SampleRate = QString::number(profile.SampleRate());
  format->Bitrate = QString::number(profile.Kbps());
  format->Channels = QString::number(profile.Channels());
  *destSamplingRate = static_cast<int>(profile.SampleRate());
  return true;
}

bool TACMBroadcast::Start(TACMEnc* acm, TMasterSignalRouter* router) {
  if (!acm || acm->QuerySettings() < 0) return false;
  acm->Execute();
  // Routing comes after Execute, because WritePcm drops blocks while the encoder is not yet
  // encoding.
  if (router) router->SetEncoderInput(acm);
  return true;
}

void TACMBroadcast::Stop(TACMEnc* acm, TMasterSignalRouter* router) {
  // The feed stops first, so no PCM arrives while the encoder drains and flushes.
  if (router) router->SetEncoderInput(nullptr);
  if (acm && acm->IsEncoding()) acm->AbortEncode();
}
