#pragma once
// Ties controls to the station model, both ways: a control shows its value
// when the model changes (at load, from another page, over D-Bus), and a
// change the user makes in the control goes to the model at once. Controls
// hold nothing the model lacks. Ids no control is bound to are simply not
// shown. Main thread.

#include <QHash>
#include <QObject>
#include <functional>

#include "app/settings_keys.h"

class TStationModel;

class TSettingsBinder {
 public:
  using Getter = std::function<QVariant()>;
  using Setter = std::function<void(const QVariant&)>;

  explicit TSettingsBinder(TStationModel& model);
  TSettingsBinder(const TSettingsBinder&) = delete;
  TSettingsBinder& operator=(const TSettingsBinder&) = delete;

  // `set` shows a model value in the control; `get` reads the control.
  void Bind(const QString& id, Getter get, Setter set);
  // Bind, and send the control's value to the model whenever `sender` emits
  // `signal` (a user-side change signal of the control).
  template <typename Sender, typename Signal>
  void Bind(const QString& id, Getter get, Setter set, Sender* sender, Signal signal) {
    Bind(id, std::move(get), std::move(set));
    QObject::connect(sender, signal, &FContext, [this, id] { Push(id); });
  }
  bool IsBound(const QString& id) const { return FBindings.contains(id); }

  // Shows every bound value of the model, in table order.
  void Apply();
  // Sends one control's value (or every one) to the model; values held
  // outside controls (tokens a dialog set) reach it this way before a save.
  void Push(const QString& id);
  void PushAll();
  // Forgets every control (their window is going).
  void Unbind();

 private:
  struct Binding {
    Getter get;
    Setter set;
  };
  void Show(const QString& id, const QVariant& value);

  TStationModel& FModel;
  QObject FContext;  // owns the connections; they end with the binder
  QHash<QString, Binding> FBindings;
  QString FShowing;  // the id being shown: its control's echo is not a change
};
