/*
 * Loads libpavona.so and binds its seven entry points. The handle and the table are kept only when
 * every entry point binds. Profiles are 32-byte records read by index through GetFormat.
 * QuerySettings initialises the library with the source PCM format and DestinationProfile. Execute
 * starts the feeder thread, whose callback runs WriteBuffer on blocks copied in by WritePcm.
 * AbortEncode drains the feeder, fetches EncodeFinish's tail and closes the file. Deliver sends
 * output to the file or to OnEncoding.
 */
#include "encode/acm_enc.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "pavona/pavona.h"
#include "platform/program_library.h"

struct TPavonaEntryPoints {
  TPavonaSelectFormat SelectFormat = nullptr;
  TPavonaGetFormat GetFormat = nullptr;
  TPavonaScanFormat ScanFormat = nullptr;
  TPavonaInitialize Initialize = nullptr;
  TPavonaEncode Encode = nullptr;
  TPavonaEncodeFinish EncodeFinish = nullptr;
  TPavonaFinalize Finalize = nullptr;
};

TACMEnc::TACMEnc(const QString& programDir) {
  // The full path serves only the error text.
  const QByteArray path = (programDir + '/' + kLibraryName).toLocal8Bit();
  std::string why;
  TUniqueLibrary handle = OpenProgramLibrary(programDir.toLocal8Bit().toStdString(), kLibraryName, &why);
  if (!handle) {
    FLoadError = QString::fromLocal8Bit(why);
    return;
  }
  auto api = std::make_unique<TPavonaEntryPoints>();
  std::string missing;
  BindSymbol(handle.Get(), "SelectFormat", &api->SelectFormat, &missing);
  BindSymbol(handle.Get(), "GetFormat", &api->GetFormat, &missing);
  BindSymbol(handle.Get(), "ScanFormat", &api->ScanFormat, &missing);
  BindSymbol(handle.Get(), "Initialize", &api->Initialize, &missing);
  BindSymbol(handle.Get(), "Encode", &api->Encode, &missing);
  BindSymbol(handle.Get(), "EncodeFinish", &api->EncodeFinish, &missing);
  BindSymbol(handle.Get(), "Finalize", &api->Finalize, &missing);
  // Any name left in missing after the seven binds rejects the whole library.
  if (!missing.empty()) {
    // A partial library is not ours (or is broken): use none of it.
    FLoadError =
        QStringLiteral("%1 lacks %2").arg(QString::fromLocal8Bit(path), QString::fromStdString(missing));
    return;
  }
  // Handle and table are stored together, so Loaded() implies that every entry point in FApi is
  // set.
  FDLLhandle = std::move(handle);
  FApi = std::move(api);
  // When ScanFormat reports no profiles, DestinationProfile keeps its default bytes.
  FProfiles = FApi->ScanFormat();
  if (FProfiles > 0) DestinationProfile = GetProfile(0);
}

TACMEnc::~TACMEnc() {
  // Stopped without draining, so the feeder thread no longer calls the library when Finalize runs.
  StopFeeder(false);
  if (!Loaded()) return;
  FApi->Finalize(nullptr, nullptr);
  FDLLhandle.Reset();  // the entry points go with it: nothing calls them after this
}

TAcmProfile TACMEnc::GetProfile(int32_t index) const {
  TAcmProfile p;
  // An out-of-range index, or an unloaded library, returns the default record.
  if (Loaded() && index >= 0 && index < FProfiles) FApi->GetFormat(index, nullptr, p.Bytes.data());
  return p;
}

QString TACMEnc::GetProfileName(int32_t index) const {
  if (!Loaded() || index < 0 || index >= FProfiles) return {};
  uint16_t name[129] = {};
  FApi->GetFormat(index, name, nullptr);
  // The last of 129 units is forced to zero, so the name ends even when the library fills all 128
  // units.
  name[128] = 0;
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(name));
}

int32_t TACMEnc::IndexOfBitrate(int32_t kbps) const {
  std::vector<TAcmProfile> profiles;
  profiles.reserve(static_cast<size_t>(std::max(FProfiles, 0)));
  for (int32_t i = 0; i < FProfiles; ++i) profiles.push_back(GetProfile(i));
  return IndexOfBitrate(profiles, kbps);
}

int32_t TACMEnc::IndexOfBitrate(const std::vector<TAcmProfile>& profiles, int32_t kbps) {
  struct Candidate {
    int32_t index;
    uint32_t rate;
  };
  std::vector<Candidate> found;
  for (size_t i = 0; i < profiles.size(); ++i)
    if (profiles[i].Kbps() == kbps) found.push_back({static_cast<int32_t>(i), profiles[i].SampleRate()});
  if (found.empty()) return -1;
  // Stable sort by rate, descending; size/2 picks the middle. Example: rates 48,000, 44,100 and
  // 32,000 give 44,100. Four rates, 48,000, 44,100, 32,000 and 22,050, give 32,000, the lower
  // middle. Equal rates keep list order.
  std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.rate > b.rate; });
  return found[found.size() / 2].index;
}

int32_t TACMEnc::QuerySettings() {
  if (!Loaded()) return -1;
  WAVEFORMATEX source{};
  source.wFormatTag = WAVE_FORMAT_PCM;
  source.nChannels = static_cast<uint16_t>(SourceChannels);
  source.nSamplesPerSec = SourceSamplingRate;
  // For stereo 16-bit, block align is 2 × 16 / 8 = 4, and the average rate is 44,100 × 4 = 176,400
  // bytes/s.
  source.nBlockAlign = static_cast<uint16_t>(SourceChannels * SourceBitPerSample / 8);
  source.nAvgBytesPerSec = SourceSamplingRate * source.nBlockAlign;
  source.wBitsPerSample = SourceBitPerSample;
  source.cbSize = 0;
  MPEGLAYER3WAVEFORMAT dest;
  // The first sizeof dest bytes of the profile record become the destination format.
  std::memcpy(&dest, DestinationProfile.Bytes.data(), sizeof dest);
  const int32_t result = FApi->Initialize(&source, &dest);
  if (result < 0) return -1;
  // The file is opened only after the library has accepted the format pair.
  if (Destination == TEncodeDestination::edFile) {
    FDest.close();
    FDest.setFileName(DestinationFile);
    // Created when missing; an existing file is written over from its start.
    if (!FDest.open(QIODevice::ReadWrite)) return -1;
  }
  return result;
}

void TACMEnc::Execute() {
  // Any earlier feeder is drained and stopped before a new one starts.
  StopFeeder(true);
  FIsEncoding = true;
  // A receiver's failure (an exception) must not end the broadcast's encoder
  // thread: the queue counts it and goes on with the next block.
  FFeeder.Start([this](TByteBlock& block) {
    WriteBuffer(block.data(), static_cast<int32_t>(block.size()));
    return true;
  });
}

void TACMEnc::Deliver(const void* data, int32_t bytes) {
  // In file mode output goes only to an open file; otherwise to OnEncoding when set.
  if (bytes <= 0 || !data) return;
  if (Destination == TEncodeDestination::edFile) {
    if (FDest.isOpen()) FDest.write(static_cast<const char*>(data), bytes);
  } else if (OnEncoding) {
    OnEncoding(this, data, bytes);
  }
}

void TACMEnc::WriteBuffer(const void* Buffer, int32_t Bytes) {
  if (!Loaded()) return;
  void* out = nullptr;
  int32_t count = 0;
  FApi->Encode(Buffer, Bytes, &out, &count);
  // A count of zero or less means this block produced no output yet.
  if (count > 0) Deliver(out, count);
}

void TACMEnc::WritePcm(const void* data, size_t bytes) {
  // Blocks are refused once AbortEncode has cleared FIsEncoding.
  if (!FIsEncoding.load() || !data || bytes == 0) return;
  const auto* p = static_cast<const uint8_t*>(data);
  FFeeder.Push(TByteBlock(p, p + bytes));  // refused while stopping or full
}

void TACMEnc::StopFeeder(bool drain) { FFeeder.Stop(drain); }

void TACMEnc::AbortEncode() {
  // Everything handed over before the stop is encoded first, then the
  // library flushes: the library allows one call at a time.
  StopFeeder(true);
  if (Loaded()) {
    void* out = nullptr;
    int32_t count = 0;
    FApi->EncodeFinish(&out, &count);
    if (count > 0) {
      // The flushed tail is written to the file in file mode, and is also passed to OnEncoding
      // when one is set.
      if (Destination == TEncodeDestination::edFile && FDest.isOpen())
        FDest.write(static_cast<const char*>(out), count);
      if (OnEncoding) OnEncoding(this, out, count);
    }
  }
  // Closing a file that was never opened, as in memory mode, does nothing.
  FDest.close();
  FIsEncoding = false;
}
