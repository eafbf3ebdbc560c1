/*
 * Maps each TCurrentMode to its enumerator's name for logs; a value outside the enum falls through
 * the switch to "?".
 */
#include "encode/current_mode.h"

const char* CurrentModeName(TCurrentMode mode) {
  switch (mode) {
    case TCurrentMode::cmMP3: return "cmMP3";
    case TCurrentMode::cmLame: return "cmLame";
    case TCurrentMode::cmACM: return "cmACM";
    case TCurrentMode::cmOgg: return "cmOgg";
    case TCurrentMode::cmAAC: return "cmAAC";
    case TCurrentMode::cmOpus: return "cmOpus";
    case TCurrentMode::cmFlac: return "cmFlac";
  }
  return "?";
}
