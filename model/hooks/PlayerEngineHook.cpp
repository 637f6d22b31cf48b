/*
 * Gives the model the engine registered in the slot, but hides it during set-up, so callers get by
 * with a single null check.
 */
#include "model/hooks/PlayerEngineHook.h"
#include "model/ModelGlobalStorageSlots.h"

#include "model/hooks/HookSlots.h"
#include "base/text/NumberFormatting.h"

namespace {
using TPlayerEngineSlot = THookSlot<TPlayerEngineHook, kGlobalStorageSlotPlayerEngineHook>;
}

TPlayerEngineHook* TPlayerEngineHook::Instance() {
  TPlayerEngineHook* engine = TPlayerEngineSlot::Get();
  return engine && !engine->IsSettingUp() ? engine : nullptr;
}

void TPlayerEngineHook::Register(TPlayerEngineHook* engine) { TPlayerEngineSlot::Fill(engine); }

void TPlayerEngineHook::Unregister(TPlayerEngineHook* engine) { TPlayerEngineSlot::Empty(engine); }

TString EngineOutputPairName(int pair) {
  TString name(u"Output ");
  // Pairs count from 0, channels from 1: pair 2 gives 5 and 6, "Output 5 + 6".
  name += IntToString(2 * pair + 1);
  name += TString(u" + ");
  name += IntToString(2 * pair + 2);
  return name;
}
