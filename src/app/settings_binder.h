#pragma once
// Connects settings ids ("Section/Key") to the controls that hold them. Values
// of ids no control is bound to (a page that is absent) are kept as loaded, so
// they survive a save unchanged.

#include <QHash>
#include <functional>

#include "app/settings_keys.h"

class TSettingsBinder {
 public:
  using Getter = std::function<QVariant()>;
  using Setter = std::function<void(const QVariant&)>;

  void Bind(const QString& id, Getter get, Setter set);
  bool IsBound(const QString& id) const { return FBindings.contains(id); }

  // Sets every bound control, in table order, and remembers every value.
  void Apply(const TSettingsValues& loaded);
  // The values to save: the bound controls' current values, the rest as loaded.
  TSettingsValues Collect() const;

 private:
  struct Binding {
    Getter get;
    Setter set;
  };
  QHash<QString, Binding> FBindings;
  TSettingsValues FLoaded;
};
