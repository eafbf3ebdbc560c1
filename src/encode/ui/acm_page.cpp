/*
 * Fills the Stream page's ACM list and button from the ACM encoder, and routes the encoder's
 * output to the relay.
 */
#include "encode/ui/acm_page.h"

#include <QListWidget>
#include <QToolButton>

#include "encode/acm_enc.h"
#include "encode/encoded_data_relay.h"
#include "encode/ui/form_stream.h"

bool TACMPage::Attach(TFormStream* page, TACMEnc* acm, TEncodedDataRelay* relay, TCurrentModes* enabled,
                      int select) {
  // Cleared first, so the profile names of an earlier encoder never stay behind.
  page->ListACM->clear();
  if (!acm || !acm->Loaded()) {
    if (enabled) enabled->Exclude(TCurrentMode::cmACM);
    page->SpeedACM->setEnabled(false);
    return false;
  }
  if (relay)
    acm->OnEncoding = [relay](void* sender, const void* buffer, int32_t bytes) {
      relay->ACMEncoding(sender, buffer, bytes);
    };
  if (enabled) enabled->Include(TCurrentMode::cmACM);
  for (int32_t i = 0; i < acm->ProfileCount(); ++i) page->ListACM->addItem(acm->GetProfileName(i));
  if (select >= 0 && select < page->ListACM->count()) page->ListACM->setCurrentRow(select);
  page->SpeedACM->setEnabled(true);
  return true;
}
