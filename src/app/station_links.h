#pragma once
// Turns the station model's values into what the program does, window or not:
// mixing levels, mutes, preamps, the live equaliser, gate and limiter, the
// master volume (the processing chain's atomics), the internal player's
// level, and where song titles come from. Services that change a value by
// themselves (the Pause key's live mute, the player's volume over D-Bus, the
// title source chosen on the Advance page) are followed back into the model.
// Main thread.

#include <QObject>
#include <QString>
#include <QVariant>

class TAudioSystem;
class TInternalPlayer;
class TLiveMuteMirror;
class TStationModel;
class TTitleService;
struct TSinkState;

class TStationLinks : public QObject {
  Q_OBJECT
 public:
  struct TTargets {
    TAudioSystem* audio = nullptr;
    TLiveMuteMirror* liveMute = nullptr;
    TInternalPlayer* player = nullptr;
    TTitleService* titles = nullptr;
    TSinkState* sink = nullptr;
  };
  // Every target may be null (tests); what is given follows the model from now on.
  TStationLinks(TStationModel& model, const TTargets& targets, QObject* parent = nullptr);

  // Applies every value the model holds (after loading, or once at start).
  void ApplyAll();
  // The custom title source was edited in place (its dialog works on the
  // core's source): its whole state goes to the model at once.
  void TakeCustomTitleSource();

 private:
  void Apply(const QString& id, const QVariant& value);
  void ApplyCustomTitleSource();

  TStationModel& FModel;
  TTargets F;
  bool FTakingCustom = false;
};
