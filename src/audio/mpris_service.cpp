/*
 * Owns both MPRIS adaptors as children and exports them on the bus. Register exports the object
 * first, then claims the service name, and withdraws the export if the name is refused. The
 * destructor releases both only after a successful Register.
 */
#include "audio/mpris_service.h"

#include <QDBusError>

#include "audio/mpris_player.h"
#include "audio/mpris_root.h"

TMprisService::TMprisService(TInternalPlayer& player, QDBusConnection bus, QObject* parent)
    : QObject(parent), FBus(std::move(bus)) {
  // The adaptors are children of this object and export its interfaces.
  new TMprisRoot(this);
  FPlayer = new TMprisPlayer(this, player, FBus);
}

TMprisService::~TMprisService() {
  if (!FRegistered) return;
  FBus.unregisterService(kService);
  FBus.unregisterObject(kPath);
}

bool TMprisService::Register() {
  if (!FBus.isConnected() || !FBus.registerObject(kPath, this)) {
    FError = FBus.lastError().message();
    return false;
  }
  if (!FBus.registerService(kService)) {
    FError = FBus.lastError().message();
    FBus.unregisterObject(kPath);
    return false;
  }
  FRegistered = true;
  return true;
}
