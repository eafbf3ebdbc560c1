#include "app/settings_binder.h"

#include "app/station_model.h"

TSettingsBinder::TSettingsBinder(TStationModel& model) : FModel(model) {
  QObject::connect(&FModel, &TStationModel::Changed, &FContext,
                   [this](const QString& id, const QVariant& value) { Show(id, value); });
}

void TSettingsBinder::Bind(const QString& id, Getter get, Setter set) {
  // A misspelled id would silently never load or save: stop at start-up instead.
  if (!IsSettingId(id)) qFatal("tavirel: unknown settings id %s", qPrintable(id));
  FBindings.insert(id, {std::move(get), std::move(set)});
}

void TSettingsBinder::Show(const QString& id, const QVariant& value) {
  const auto binding = FBindings.constFind(id);
  if (binding == FBindings.constEnd() || !binding->set || FShowing == id) return;
  const QString outer = FShowing;
  FShowing = id;
  binding->set(value);
  FShowing = outer;
  // A control that cannot show the value (a list without that entry) keeps
  // its own; the model follows it so that both say the same.
  Push(id);
}

void TSettingsBinder::Apply() {
  for (const TSettingKey& k : SettingKeys()) Show(k.Id(), FModel.Value(k.Id()));
}

void TSettingsBinder::Push(const QString& id) {
  const auto binding = FBindings.constFind(id);
  if (binding == FBindings.constEnd() || !binding->get || FShowing == id) return;
  FModel.SetValue(id, binding->get());
}

void TSettingsBinder::PushAll() {
  for (auto it = FBindings.constBegin(); it != FBindings.constEnd(); ++it) Push(it.key());
}

void TSettingsBinder::Unbind() {
  FBindings.clear();
  QObject::disconnect(&FModel, nullptr, &FContext, nullptr);
}
