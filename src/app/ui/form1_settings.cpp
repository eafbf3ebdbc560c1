// The main window's settings, update check, font change and confirmed close.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QMessageBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "app/font_record.h"
#include "app/broadcast_core.h"
#include "app/station_links.h"
#include "audio/ui/dialog_select_loopback.h"
#include <QScrollBar>
#include "app/settings_store.h"
#include <QFileInfo>
#include "app/ui/form1.h"

#include "encode/acm_enc.h"
#include "platform/service_hosts.h"
#include "net/custom_meta_source.h"
#include "ui/meta_data_group.h"
#include "ui/prop_grid.h"
#include "ui/radio_group.h"
#include "ui/schedule_group.h"
#include "ui/silence_group.h"

namespace {

// A stored text selects the entry with exactly that text; no match, no selection.
void SelectText(QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text, Qt::MatchExactly)); }

// Advance page: reconnecting after an unintended end. Where titles come from
// and whether they go out by themselves are the title service's, which the
// core keeps in step with the model.
void BindReconnect(TSettingsBinder& b, TFormAdvance* page) {
  // Without a schedule group neither reconnect key is bound, so the binder has no reader or writer
  // for them.
  TScheduleGroup* schedule = page->GroupSchedule;
  if (!schedule) return;
  // Each binding pairs a settings key with a reader that turns the control's state into a QVariant
  // and a writer that sets it back from one, then names the control and the signal that reports
  // its changes.
  b.Bind("AutoConnect/ReconnectEnable", [schedule] { return QVariant(schedule->CheckReconnect->isChecked()); },
         [schedule](const QVariant& v) { schedule->CheckReconnect->setChecked(v.toBool()); }, schedule->CheckReconnect,
         &QAbstractButton::toggled);
  b.Bind("AutoConnect/ReconnectTime", [schedule] { return QVariant(schedule->SpinReconnect->value()); },
         [schedule](const QVariant& v) { schedule->SpinReconnect->setValue(v.toInt()); }, schedule->SpinReconnect,
         &QSpinBox::valueChanged);
}

// Advance page: what an unattended show does about dead air and the end of
// the player's list. The core reads the model at each look.
void BindUnattended(TSettingsBinder& b, TFormAdvance* page) {
  // The helper captures the binder by reference and is only called within this function. The
  // reader and writer it hands to Bind capture just the control pointer, so they stay usable as
  // long as the control lives.
  const auto spin = [&b](const char* id, QSpinBox* box) {
    b.Bind(QString::fromLatin1(id), [box] { return QVariant(box->value()); },
           [box](const QVariant& v) { box->setValue(v.toInt()); }, box, &QSpinBox::valueChanged);
  };
  const auto check = [&b](const char* id, QAbstractButton* button) {
    b.Bind(QString::fromLatin1(id), [button] { return QVariant(button->isChecked()); },
           [button](const QVariant& v) { button->setChecked(v.toBool()); }, button, &QAbstractButton::toggled);
  };
  // The silence keys are bound only when the page has that group; all six share the "Silence"
  // section.
  if (TSilenceGroup* silence = page->GroupSilence) {
    spin("Silence/Threshold", silence->SpinThreshold);
    spin("Silence/Seconds", silence->SpinSeconds);
    check("Silence/Warn", silence->CheckWarn);
    check("Silence/StopBroadcast", silence->CheckStopBroadcast);
    check("Silence/StopRecording", silence->CheckStopRecording);
    check("Silence/StartOnSound", silence->CheckStartOnSound);
  }
  // This key sits in the InternalSettings section although its check box belongs to the schedule
  // group.
  if (TScheduleGroup* schedule = page->GroupSchedule)
    check("InternalSettings/StopAtListEnd", schedule->CheckStopAtListEnd);
}

}  // namespace

// Bindings are only registered here; LoadSettings calls this first, and only then does Apply write
// loaded values into the controls.
void TForm1::BindSettings() {
  TSettingsBinder& b = FSettings;
  const auto text = [&b](const char* id, QLineEdit* edit) {
    b.Bind(QString::fromLatin1(id), [edit] { return QVariant(edit->text()); },
           [edit](const QVariant& v) { edit->setText(v.toString()); }, edit, &QLineEdit::textChanged);
  };
  const auto check = [&b](const char* id, QAbstractButton* button) {
    b.Bind(QString::fromLatin1(id), [button] { return QVariant(button->isChecked()); },
           [button](const QVariant& v) { button->setChecked(v.toBool()); }, button, &QAbstractButton::toggled);
  };
  const auto slider = [&b](const QString& id, QAbstractSlider* bar) {
    b.Bind(id, [bar] { return QVariant(bar->value()); }, [bar](const QVariant& v) { bar->setValue(v.toInt()); }, bar,
           &QAbstractSlider::valueChanged);
  };
  // The key joins section and row name: "Program" and "Title" give "Program/Title". The reader and
  // writer address the grid row by the same name.
  const auto grid = [&b](const char* section, TPropGrid* g, const char* name) {
    const QString item = QString::fromLatin1(name);
    b.Bind(QString::fromLatin1(section) + QLatin1Char('/') + item, [g, item] { return QVariant(g->Value(item)); },
           [g, item](const QVariant& v) { g->SetValue(item, v.toString()); }, g, &TPropGrid::ValueChanged);
  };
  // Values dialogs set outside any control: they reach the model when the
  // dialog is done (PushAll) and before every save.
  const auto field = [&b](const char* id, QString* value) {
    // A field has no control and no change signal, so nothing pushes it as it changes.
    b.Bind(QString::fromLatin1(id), [value] { return QVariant(*value); },
           [value](const QVariant& v) { *value = v.toString(); });
  };
  // The position is stored, not the text, so after the list's items change a stored index selects
  // whatever entry then sits there.
  const auto index = [&b](const char* id, QComboBox* box) {
    b.Bind(QString::fromLatin1(id), [box] { return QVariant(box->currentIndex()); },
           [box](const QVariant& v) { box->setCurrentIndex(v.toInt()); }, box, &QComboBox::currentIndexChanged);
  };

  // General page.
  TFormGeneral* g = FormGeneral;
  // The server box is bound by its edit text, so a typed server that is not in the list is stored
  // and restored as typed.
  b.Bind("Server/Server", [g] { return QVariant(g->EditServer->currentText()); },
         [g](const QVariant& v) { g->EditServer->setEditText(v.toString()); }, g->EditServer,
         &QComboBox::editTextChanged);
  b.Bind("Server/Port", [g] { return QVariant(g->SpinPort->value()); },
         [g](const QVariant& v) { g->SpinPort->setValue(v.toInt()); }, g->SpinPort, &QSpinBox::valueChanged);
  b.Bind("Server/Type", [g] { return QVariant(g->GroupRadioType->ItemIndex()); },
         [g](const QVariant& v) { g->GroupRadioType->SetItemIndex(v.toInt()); }, g->GroupRadioType,
         &TRadioGroup::ItemIndexChanged);
  text("Server/Password", g->EditPassword);
  slider("MasterVolume/Level", g->MasterVolumeTrack);
  check("MasterVolume/Mute", g->SpeedMasterMute);
  // Ten keys in all, five per grid, every one under the "Program" section.
  for (const char* item : {"Title", "Genre", "Explain", "URL", "Mount"}) grid("Program", g->PropGrid1, item);
  for (const char* item : {"DJ", "Charset", "ICQ", "AIM", "IRC"}) grid("Program", g->PropGrid2, item);
  check("Program/Public", g->CheckPublicServer);
  field("Twitter/EncryptedAccessToken", &g->TwAccessToken);
  field("Twitter/EncryptedAccessTokenSecret", &g->TwAccessTokenSecret);
  field("Twitter/UserID", &g->TwUserID);
  field("Twitter/ScreenName", &g->TwScreenName);
  // The login time is kept as a date-time QVariant rather than a string field.
  b.Bind("Twitter/LoginDate", [g] { return QVariant(g->TwLoginDateTime); },
         [g](const QVariant& v) { g->TwLoginDateTime = v.toDateTime(); });
  field("Twitter/TokenFingerPrint", &g->TwTokenHash);
  TTwOptions* tw = &g->TwOptions;
  // These bind the fields of g->TwOptions through a pointer to it; like the plain fields, they
  // have no change signal.
  b.Bind("Twitter/Opt.AutoTweetOnStart", [tw] { return QVariant(tw->AutoTweetOnStart); },
         [tw](const QVariant& v) { tw->AutoTweetOnStart = v.toBool(); });
  b.Bind("Twitter/Opt.ConfirmBeforePost", [tw] { return QVariant(tw->ConfirmBeforePost); },
         [tw](const QVariant& v) { tw->ConfirmBeforePost = v.toBool(); });
  b.Bind("Twitter/Opt.LadioTweetType", [tw] { return QVariant(tw->LadioTweetType); },
         [tw](const QVariant& v) { tw->LadioTweetType = v.toInt(); });
  b.Bind("Twitter/Opt.TweetDelay", [tw] { return QVariant(tw->TweetDelay); },
         [tw](const QVariant& v) { tw->TweetDelay = v.toInt(); });
  field("Twitter/Opt.Tweet_Template", &tw->Tweet_Template);
  // The Fediverse values live in this window's FFediverse member but are stored in the "Twitter"
  // section under the "Opt." prefix.
  b.Bind("Twitter/Opt.FediverseEnabled", [this] { return QVariant(FFediverse.Enabled); },
         [this](const QVariant& v) { FFediverse.Enabled = v.toBool(); });
  field("Twitter/Opt.FediverseServer", &FFediverse.Server);
  field("Twitter/Opt.FediverseToken", &FFediverse.AccessToken);

  // Advance page volumes.
  BindReconnect(b, FormAdvance);
  BindUnattended(b, FormAdvance);
  // The custom title source's dialog edits the core's source in place; a
  // confirmed dialog (and every save) hands its state to the model.
  if (TMetaDataGroup* meta = FormAdvance->GroupMeta)
    connect(meta, &TMetaDataGroup::CustomSourceEdited, this, [this] { Core.Links->TakeCustomTitleSource(); });
  // The four mixing sliders use the "...New" keys of the Mixing section.
  slider("Mixing/LiveNew", FormAdvance->VolumeLive);
  slider("Mixing/PlayerNew", FormAdvance->VolumePlayer);
  slider("Mixing/SkypeNew", FormAdvance->VolumeSkype);
  slider("Mixing/VMixNew", FormAdvance->VolumeVMix);

  // Stream page.
  TFormStream* st = FormStream;
  check("Stream/UseMP3", st->EncType1);
  check("Stream/UseOgg", st->EncType2);
  check("Stream/UseAAC", st->EncType3);
  check("Stream/UseOpus", st->EncType4);
  check("Stream/UseFlac", st->EncType5);
  check("Stream/MP3UseACM", st->SpeedACM);
  check("Stream/MP3UseLame", st->SpeedLame);
  check("Stream/MP3UseGogo", st->SpeedGogo);
  // The ACM profile row; without a stored one (or one this library does not
  // have) the 48 kbit/s profile of the middle sample rate, if any.
  b.Bind("Stream/ACMIndex", [st] { return QVariant(st->ListACM->currentRow()); },
         [this, st](const QVariant& v) {
           int row = v.toInt();
           // A stored row of 7 with five rows listed, or -1, falls back to ACM's 48 kbit/s row.
           // Without ACM the row is -1, which clears the selection.
           if (row < 0 || row >= st->ListACM->count()) row = ACM ? ACM->IndexOfBitrate(48) : -1;
           st->ListACM->setCurrentRow(row);
         },
         st->ListACM, &QListWidget::currentRowChanged);
  check("Stream/WriteWave", st->CheckSaveStreamWave);
  check("Stream/WriteEncoded", st->CheckSaveStreamMP3);
  text("Stream/WriteFolder", st->EditSaveStream);
  // The stored split choice is held to 0..2: a stored 5 selects 2 and a -1 selects 0.
  b.Bind("Stream/WaveSplit", [st] { return QVariant(st->ComboSplit->currentIndex()); },
         [st](const QVariant& v) { st->ComboSplit->setCurrentIndex(std::clamp(v.toInt(), 0, 2)); }, st->ComboSplit,
         &QComboBox::currentIndexChanged);
  b.Bind("Stream/WaveSplitMinutes", [st] { return QVariant(st->SpinSplitMinutes->value()); },
         [st](const QVariant& v) { st->SpinSplitMinutes->setValue(v.toInt()); }, st->SpinSplitMinutes,
         &QSpinBox::valueChanged);
  index("MP3Encode/Channel", st->EncodeChannel);
  // The bitrate is stored as text and restored through the page's own SelectEncodeBrate, not
  // SelectText.
  b.Bind("MP3Encode/Bitrate", [st] { return QVariant(st->EncodeBrate->currentText()); },
         [st](const QVariant& v) { st->SelectEncodeBrate(v.toString()); }, st->EncodeBrate,
         &QComboBox::currentIndexChanged);
  // A sample rate text that matches no entry gives findText's -1, and the box ends up with no
  // selection.
  b.Bind("MP3Encode/SampleRate", [st] { return QVariant(st->EncodeSRate->currentText()); },
         [st](const QVariant& v) { SelectText(st->EncodeSRate, v.toString()); }, st->EncodeSRate,
         &QComboBox::currentIndexChanged);
  check("MP3Encode/Phy", st->EncodeUsePsyAnalize);
  check("MP3Encode/LPF", st->EncodeUseLPF);
  slider("OggEncode/Quality", st->TrackQuality);
  b.Bind("AACEncode/Bitrate", [st] { return QVariant(st->ComboAACBit->currentText()); },
         [st](const QVariant& v) { SelectText(st->ComboAACBit, v.toString()); }, st->ComboAACBit,
         &QComboBox::currentIndexChanged);
  index("AACEncode/Type", st->ComboAACType);
  b.Bind("OpusEncode/Bitrate", [st] { return QVariant(st->ComboOpusBit->currentText()); },
         [st](const QVariant& v) { SelectText(st->ComboOpusBit, v.toString()); }, st->ComboOpusBit,
         &QComboBox::currentIndexChanged);
  b.Bind("FlacEncode/Level", [st] { return QVariant(st->ComboFlacLevel->currentText()); },
         [st](const QVariant& v) { SelectText(st->ComboFlacLevel, v.toString()); }, st->ComboFlacLevel,
         &QComboBox::currentIndexChanged);

  // Internal page.
  check("InternalSettings/Mute", FormInternal->SpeedInternalMute);
  // The Internal page's four level sliders; the two scroll bars also scale the meters bound in
  // CreateMeters.
  slider("InternalSettings/PlayerLevel", FormInternal->IntlPreScrollBar);
  slider("InternalSettings/PlayerListenLevel", FormInternal->InternalVolume);
  slider("InternalSettings/SkypeLevel", FormInternal->ScrollDest);
  slider("InternalSettings/VMixLevel", FormInternal->ScrollVMix);
  // Virtual mix device choice.
  check("InternalSettings/VMixNextNone", DialogSelectLoopback->NextNone);
  // The loopback dialog's last chosen device ID, a plain string field.
  field("InternalSettings/VMixLastID", &DialogSelectLoopback->LastID);

  // Tool page.
  check("Livein/UseGate", FormTool->CheckGate);
  slider("Livein/Gate", FormTool->TrackGate);
  check("Livein/UseLimitter", FormTool->CheckLimitter);
  slider("Livein/Limitter", FormTool->TrackLimitter);
  check("Livein/UseAGC", FormTool->CheckAGC);
  check("Livein/Subsonic", FormTool->SpeedSubsonic);

  // Live effect page.
  check("LiveSettings/Mute", FormEffect->SpeedLiveMute);
  slider("LiveSettings/LiveLevel", FormEffect->PreScrollBar);
  check("LiveSettings/UseEq", FormEffect->CheckUseEq);
  // Band 0 is stored as "LiveEq/1" and band 9 as "LiveEq/10".
  for (int band = 0; band < 10; ++band)
    slider(QStringLiteral("LiveEq/%1").arg(band + 1), FormEffect->EqScrollBar[band]);

  // Main window.
  b.Bind("ETC/NotVerCheck", [this] { return QVariant(Core.NotVerCheck); },
         [this](const QVariant& v) { Core.NotVerCheck = Core.NotVerCheck || v.toBool(); });
  // The device is stored by name, so a changed device order still finds it. A name that is no
  // longer present leaves no selection, and LoadSettings then picks entry 0.
  b.Bind("ETC/Device", [this] { return QVariant(DevCombo->currentText()); },
         [this](const QVariant& v) { SelectText(DevCombo, v.toString()); }, DevCombo, &QComboBox::currentIndexChanged);
  // The font is kept as its text form and applied later by LoadSettings through ApplyFontText.
  b.Bind("ETC/Font", [this] { return QVariant(FFontText); }, [this](const QVariant& v) { FFontText = v.toString(); });
}

void TForm1::LoadSettings() {
  BindSettings();
  // Whether the settings file existed is judged before the core loads, so a missing file marks the
  // first start.
  FFirstStart = !QFileInfo(TSettingsStore(Core.Paths.SettingsDir, SettingsWritable).FileName()).isFile();
  Core.LoadSettings();
  // Apply writes the loaded model values into every bound control and field.
  FSettings.Apply();
  if (DevCombo->currentIndex() < 0 && DevCombo->count() > 0) DevCombo->setCurrentIndex(0);
  // A stored engine that is missing here cannot stay chosen.
  FormStream->EnsureAvailableEngine();
  // The handlers that follow a loaded value (what they show beside the control).
  FormGeneral->MasterVolumeTrackChange(FormGeneral->MasterVolumeTrack->value());
  // The handlers are called directly: a loaded value equal to the control's current one makes Qt
  // emit no change signal, and the text beside the control would stay stale.
  FormGeneral->PropGrid2ValueChanged(QStringLiteral("DJ"));
  FormGeneral->SpeedMasterMuteClick();
  FormAdvance->VolumeLiveChange();
  FormAdvance->VolumePlayerChange();
  FormAdvance->VolumeSkypeChange();
  FormAdvance->VolumeVMixChange();
  // Only the first checked engine, in the order Gogo, Lame, ACM, gets its click handler run.
  if (FormStream->SpeedGogo->isChecked()) FormStream->SpeedGogoClick();
  else if (FormStream->SpeedLame->isChecked()) FormStream->SpeedLameClick();
  else if (FormStream->SpeedACM->isChecked()) FormStream->SpeedACMClick();
  // Text that does not parse into a font record leaves the font as it is.
  ApplyFontText(FFontText);
  if (const auto placement = TSettingsStore(Core.Paths.SettingsDir, SettingsWritable).LoadFormPlacement()) {
    // The record stores edges, so width is right minus left: a stored 10,20,110,70 becomes a
    // 100x50 window at (10,20).
    setGeometry(placement->left, placement->top, placement->right - placement->left,
                placement->bottom - placement->top);
    // Maximizing comes after setGeometry, so the stored rectangle stays the normal geometry that
    // is restored on leaving the maximized state.
    if (placement->maximized) setWindowState(windowState() | Qt::WindowMaximized);
    // With FPlaced set, FitOnScreen clamps this rectangle instead of taking the default size.
    FPlaced = true;
  }
  // A place remembered on another screen (or size) is brought onto this one.
  FitOnScreen();
}

bool TForm1::SaveSettings() {
  // While maximized, normalGeometry holds the restored size, which is what must be stored; when it
  // is invalid the current geometry is used.
  const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
  // Right and bottom are left plus width and top plus height, the inverse of the arithmetic in
  // LoadSettings.
  const TFormPlacement placement{r.left(), r.top(), r.left() + r.width(), r.top() + r.height(), isMaximized()};
  // Every control value must reach the model before the custom title source is taken and the core
  // writes the file.
  FSettings.PushAll();
  Core.Links->TakeCustomTitleSource();
  return Core.SaveSettings(nullptr, &placement);
}

void TForm1::StartUpdateCheck(bool requestedByUser) { Core.StartUpdateCheck(requestedByUser); }

void TForm1::UpdateCheckFound(const TVersionFile& file) {
  // With the window hidden the question is skipped and NotVerCheck stays unchanged.
  if (!isVisible()) return;  // nobody to ask
  const auto answer = QMessageBox::information(
      this, Msg("MSG_NOTIFY"), NewVersionText([this](const QString& k) { return Messages.Text(k); }, file),
      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  // Yes opens the download page, No clears NotVerCheck, and Cancel or closing the box sets it.
  // Loading ORs the stored flag in, so only this No answer clears a set flag.
  if (answer == QMessageBox::Yes) QDesktopServices::openUrl(QUrl(QString::fromLatin1(hosts::kDownloadPageUrl)));
  else if (answer == QMessageBox::No) Core.NotVerCheck = false;
  else Core.NotVerCheck = true;
}

void TForm1::ApplyFontText(const QString& text) {
  const auto record = TFontRecord::FromText(text);
  if (!record) return;
  QFont font(record->name, record->size);
  // Each style bit maps to one font attribute; a style of Bold|Italic gives a bold italic font
  // with no underline.
  font.setBold(record->style & TFontRecord::Bold);
  font.setItalic(record->style & TFontRecord::Italic);
  font.setUnderline(record->style & TFontRecord::Underline);
  font.setStrikeOut(record->style & TFontRecord::StrikeOut);
  // Setting every top-level widget as well as the application default also reaches the floating
  // page windows already open.
  QApplication::setFont(font);
  for (QWidget* w : QApplication::topLevelWidgets()) w->setFont(font);
  for (QWidget* w : {static_cast<QWidget*>(FormGeneral->PropGrid1), static_cast<QWidget*>(FormGeneral->PropGrid2)})
    w->setFont(font);
  FFontText = text;
  // Pushing the key puts the new text into the model at once instead of waiting for the next save.
  FSettings.Push(QStringLiteral("ETC/Font"));
  // The side list is as wide as its longest item: measure it again in the new font.
  AdvPolyList1->setFixedWidth(AdvPolyList1->sizeHintForColumn(0) + 24);
  // The list's parent is held to the list's new width so the side column shrinks or grows with it.
  AdvPolyList1->parentWidget()->setFixedWidth(AdvPolyList1->width());
  update();
  // A larger font can raise the minimum size hint, so the window is fitted to the screen again.
  FitOnScreen();
}

void TForm1::ChangeFont() {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, font(), this);
  if (!ok) return;
  TFontRecord record;
  record.name = chosen.family();
  // pointSize() is -1 for a font sized in pixels; the record then gets 9 points.
  record.size = chosen.pointSize() > 0 ? chosen.pointSize() : 9;
  record.height = -chosen.pixelSize();
  record.style = (chosen.bold() ? TFontRecord::Bold : 0) | (chosen.italic() ? TFontRecord::Italic : 0) |
                 (chosen.underline() ? TFontRecord::Underline : 0) |
                 (chosen.strikeOut() ? TFontRecord::StrikeOut : 0);
  // The choice goes through the text form so it takes the same path as a font loaded from
  // settings, which also stores it under ETC/Font.
  ApplyFontText(record.ToText());
}

void TForm1::CloseConfirmed() {
  // The flag is set before close() so it is already in place when the close event is delivered.
  FCloseConfirmed = true;
  close();
}
