/*
 * Binds the capture library's entry points into one table and keeps the library only when every
 * entry resolved; otherwise every method returns a neutral value without calling into it.
 * Construction readies the library, selects device 0 and prepares it. Reselecting a device
 * finalizes and prepares again, and teardown finalizes, ends a prepared device and unloads the
 * library.
 */
#include "audio/orrin_control.h"

#include <dlfcn.h>

#include <QStringList>

#include "orrin/orrin.h"

namespace {
// The identity alias lets each field declaration and cast name the exported type as one unit in
// front of the name, whatever its spelling.
template <typename T>
using TEntry = T;
}  // namespace

struct TOrrinEntryPoints {
#define TV_ORRIN_FIELD(name, type) TEntry<type> name = nullptr;
  TV_ORRIN_EXPORTS(TV_ORRIN_FIELD)
#undef TV_ORRIN_FIELD
};

TOrrinControl::TOrrinControl(const QString& programDir) {
  const QByteArray path = (programDir + '/' + kLibraryName).toLocal8Bit();
  // RTLD_NOW resolves the library's undefined symbols before dlopen returns, so an incomplete
  // library fails here; RTLD_LOCAL keeps its symbols out of lookups made for libraries loaded
  // later.
  void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    FLoadError = QString::fromLocal8Bit(dlerror());
    return;
  }
  auto entry = std::make_unique<TOrrinEntryPoints>();
  QStringList missing;
#define TV_ORRIN_RESOLVE(name, type)                                  \
  entry->name = reinterpret_cast<TEntry<type>>(dlsym(handle, #name)); \
  if (!entry->name) missing << QStringLiteral(#name);
  // Every name is tried so the error lists all missing entries; nothing is called until all of
  // them are present.
  TV_ORRIN_EXPORTS(TV_ORRIN_RESOLVE)
#undef TV_ORRIN_RESOLVE
  if (!missing.isEmpty()) {
    FLoadError = QStringLiteral("%1 lacks %2").arg(kLibraryName, missing.join(", "));
    dlclose(handle);
    return;
  }
  // The handle is stored only at this point, so a refused library leaves Loaded() false.
  FLib = handle;
  FEntry = std::move(entry);
  FEntry->Ready();
  FBuffer.resize(kBufferBytes);
  FEntry->SelectRender(0);
  Init();
}

TOrrinControl::~TOrrinControl() {
  if (!FLib) return;
  FEntry->Finalize();
  if (FReady) FEntry->End();
  dlclose(FLib);
}

void TOrrinControl::Init() {
  const int32_t r = FEntry->Init();
  FReady = r > 0;
  // Integer division: a result of 100000 gives 5 ms, and any positive result below 20000 gives 0.
  if (FReady) FWaitTime = r / 20000;
}

int TOrrinControl::GetRenderCount() const { return FLib ? FEntry->RenderCount() : 0; }

void TOrrinControl::RenderName(int index, QString* id, QString* name) const {
  if (!FLib) return;
  char16_t idBuf[kOrrinNameChars] = {}, nameBuf[kOrrinNameChars] = {};
  int32_t unused = 0;
  FEntry->RenderName(index, idBuf, nameBuf, &unused);
  idBuf[kOrrinNameChars - 1] = nameBuf[kOrrinNameChars - 1] = 0;  // never trust the terminator
  if (id) *id = QString::fromUtf16(idBuf);
  if (name) *name = QString::fromUtf16(nameBuf);
}

QString TOrrinControl::GetRenderID(int index) const {
  QString id;
  RenderName(index, &id, nullptr);
  return id;
}

QString TOrrinControl::GetRenderName(int index) const {
  QString name;
  RenderName(index, nullptr, &name);
  return name;
}

bool TOrrinControl::SelectRender(int index) {
  if (!FLib) return false;
  FEntry->Finalize();
  const int32_t r = FEntry->SelectRender(index);
  Init();
  // True only for a result of 1; Ready() reflects the new Init whatever the selection returned.
  return r == 1;
}

int TOrrinControl::CurrentRender() const { return FLib ? FEntry->CurrentRender() : -1; }

void TOrrinControl::GetRenderWaveFormat(int* channels, int* rate) const {
  *channels = *rate = 0;
  if (!FLib) return;
  uint8_t format[18] = {};
  // Channels are read from bytes 2-3 and the rate from bytes 4-7, little-endian: rate bytes 44 AC
  // 00 00 give 44,100.
  FEntry->RenderWaveFormat(format);
  *channels = format[2] | format[3] << 8;
  *rate = int(uint32_t(format[4]) | uint32_t(format[5]) << 8 | uint32_t(format[6]) << 16 |
              uint32_t(format[7]) << 24);
}

void TOrrinControl::Start() {
  if (!FLib) return;
  // With no device selected, device 0 is taken before starting.
  if (FEntry->CurrentRender() < 0) FEntry->SelectRender(0);
  FEntry->Start();
}

int32_t TOrrinControl::GetBuffer(const uint8_t** data, int32_t* bytes) {
  *data = FBuffer.data();
  *bytes = 0;
  if (!FLib) return 0;
  *bytes = kBufferBytes;
  // bytes goes in as the buffer capacity and comes back as the count filled; the library's return
  // value is passed through even when that count is rejected.
  const int32_t r = FEntry->GetBuffer(FBuffer.data(), bytes);
  if (*bytes < 0 || *bytes > kBufferBytes) *bytes = 0;  // a count past the buffer is not believed
  return r;
}

void TOrrinControl::Stop() {
  if (FLib) FEntry->Stop();
}
