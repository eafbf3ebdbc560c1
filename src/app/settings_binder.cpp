#include "app/settings_binder.h"

void TSettingsBinder::Bind(const QString& id, Getter get, Setter set) {
  // A misspelled id would silently never load or save: stop at start-up instead.
  if (!IsSettingId(id)) qFatal("tavirel: unknown settings id %s", qPrintable(id));
  FBindings.insert(id, {std::move(get), std::move(set)});
}

void TSettingsBinder::Apply(const TSettingsValues& loaded) {
  FLoaded = loaded;
  for (const TSettingKey& k : SettingKeys()) {
    const auto binding = FBindings.constFind(k.Id());
    const auto value = loaded.constFind(k.Id());
    if (binding != FBindings.constEnd() && value != loaded.constEnd() && binding->set) binding->set(*value);
  }
}

TSettingsValues TSettingsBinder::Collect() const {
  TSettingsValues values = FLoaded;
  for (auto it = FBindings.constBegin(); it != FBindings.constEnd(); ++it)
    if (it->get) values.insert(it.key(), it->get());
  return values;
}
