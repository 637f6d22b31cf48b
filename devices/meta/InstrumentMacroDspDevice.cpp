/*
 * Couples a device document to a player instrument in both directions. A parameter change arrives
 * at OnDocumentChanged, which works out the sender and hands its value to the matching send
 * method. OnTick runs the other way: it compares the instrument's state with a cache of the last
 * values read and writes the differences into the document. Those writes pass through the same
 * notification and send path again. Bypass stops the sends, but not the mirroring in OnTick.
 */
#include "devices/meta/InstrumentMacroDspDevice.h"

#include "devices/meta/LinkedPlayerInstrument.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/meta/InstrumentMacroDevice.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentGlobalProperties.h"
#include "player/instrument/PlayerInstrumentMacroParameter.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/song/PlayerSong.h"

TInstrumentMacroDspDevice::TInstrumentMacroDspDevice(TInstrumentMacroDevice* document)
    : TDspDevice(document, kControlOnly),
      mpMacroDocument(document),
      mLinkedIndex(this, &document->mLinkedInstrument) {
  // -1 stands for "nothing read yet", so the first tick that finds an instrument writes each
  // controller whose value differs from -1.
  mLastValues.fill(-1.0f);
  for (int controller = kFirstController; controller < kMacroCount; ++controller) {
    document->ControllerParameter(controller)->AudioValue().AddNotifier(
        this, &TInstrumentMacroDspDevice::OnDocumentChanged);
  }
  document->PhraseProgram().AudioValue().AddNotifier(this, &TInstrumentMacroDspDevice::OnDocumentChanged);
}

void TInstrumentMacroDspDevice::OnDocumentChanged(TObservable* sender, int code) {
  // The linked index is the audio value's own copy; the parameters send on changes only.
  if (code != TObservable::kDidChange) {
    return;
  }
  TInstrumentMacroDevice& document = *mpMacroDocument;
  if (sender == &document.PhraseProgram().AudioValue()) {
    SendPhraseProgram(static_cast<int>(document.PhraseProgram().AudioValue().Value()));
    return;
  }
  // The sender is recognized by the address of its audio value; one that matches no controller
  // from -3 to 7 is ignored.
  for (int controller = kFirstController; controller < kMacroCount; ++controller) {
    TFilterDeviceParameter& parameter = *document.ControllerParameter(controller);
    if (sender == &parameter.AudioValue()) {
      SendControllerValue(controller, parameter.AudioValue().Value());
      return;
    }
  }
}

TPlayerInstrument* TInstrumentMacroDspDevice::TargetInstrument() const {
  return ResolveLinkedPlayerInstrument(ParentChain(), mLinkedIndex);
}

void TInstrumentMacroDspDevice::SendControllerValue(int controller, float normalized) {
  if (!IsEffectivelyActive()) {
    return;
  }
  TPlayerInstrument* instrument = TargetInstrument();
  if (!instrument) {
    return;
  }
  if (TPlayerInstrumentMacroParameter* macro = instrument->GlobalProperties().MacroAt(controller)) {
    macro->SetValueWithDelay(normalized, ParentChain()->PendingLineDelay());
  }
}

void TInstrumentMacroDspDevice::SendPhraseProgram(int program) {
  if (!IsEffectivelyActive()) {
    return;
  }
  if (TPlayerInstrument* instrument = TargetInstrument()) {
    instrument->PhraseGenerator().SetActivePhraseProgram(program);
  }
}

void TInstrumentMacroDspDevice::ResendAllOutputs() {
  // Each send method repeats both tests; making them here first spares a device without a target
  // twelve futile sends.
  if (!IsEffectivelyActive() || !TargetInstrument()) {
    return;
  }
  TInstrumentMacroDevice& document = *mpMacroDocument;
  for (int controller = kFirstController; controller < kMacroCount; ++controller) {
    SendControllerValue(controller, document.ControllerParameter(controller)->AudioValue().Value());
  }
  SendPhraseProgram(static_cast<int>(document.PhraseProgram().AudioValue().Value()));
}

void TInstrumentMacroDspDevice::OnTick() {
  TPlayerInstrument* instrument = TargetInstrument();
  if (!instrument) {
    // Forgetting the cache makes the next instrument found write its values even where they equal
    // those last mirrored from the former one.
    mLastValues.fill(-1.0f);
    mLastPhraseProgram = -1;
    return;
  }
  TInstrumentMacroDevice& document = *mpMacroDocument;
  for (int controller = kFirstController; controller < kMacroCount; ++controller) {
    const TPlayerInstrumentMacroParameter* macro = instrument->GlobalProperties().MacroAt(controller);
    if (!macro) {
      continue;
    }
    const float current = macro->NormalizedValue();
    // Controller -3 lands on index 0, -1 on index 2 and macro 7 on index 10.
    float& last = mLastValues[static_cast<std::size_t>(controller - kFirstController)];
    // Ordered comparison: a NaN on either side counts as unchanged.
    if (current < last || current > last) {
      // The cache is updated before the write, because SetValue notifies synchronously and
      // whatever runs inside it should already see the new value.
      last = current;
      document.ControllerParameter(controller)->AudioValue().SetValue(current);
    }
  }
  const TInstrumentPhraseGenerator* phrases = instrument->PhraseGenerator().Document();
  // An instrument without a phrase document is mirrored as program 0, which stays distinct from
  // the unlinked -1.
  const int program = phrases ? phrases->ActivePhraseProgramValue() : 0;
  if (program != mLastPhraseProgram) {
    mLastPhraseProgram = program;
    document.PhraseProgram().AudioValue().SetValue(static_cast<float>(program));
  }
}
