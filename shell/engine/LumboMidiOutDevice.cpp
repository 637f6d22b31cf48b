#include "shell/engine/LumboMidiOutDevice.h"

#include "shell/engine/LumboPluginEngine.h"

#include <cstring>

TLumboMidiOutDevice::TLumboMidiOutDevice(TLumboPluginEngine* engine)
    : TMidiOutDevice(TString(u"Plugin: Output")), mpEngine(engine) {}

TString TLumboMidiOutDevice::KindName() const { return TString(u"Internal Plugin MIDI-IO"); }

bool TLumboMidiOutDevice::Open() {
  mIsOpen.store(true, std::memory_order_release);
  return true;
}

void TLumboMidiOutDevice::Close() { mIsOpen.store(false, std::memory_order_release); }

TPendingMidiEvents TLumboMidiOutDevice::PendingEvents() {
  TLumboPluginEngine* engine = mpEngine.load(std::memory_order_acquire);
  if (!engine) {
    return {};
  }
  const std::span<THostMidiEvent> pending = engine->PendingMidiOut();
  return {pending.data(), static_cast<int>(pending.size())};
}

void TLumboMidiOutDevice::EditPendingEvents(TPendingMidiEventEditor editor) {
  if (TLumboPluginEngine* engine = mpEngine.load(std::memory_order_acquire); engine && editor) {
    engine->RemoveMidiOutIf(editor);
  }
}

void TLumboMidiOutDevice::SendMessage(const TMidiMessage& message, void* context, float delayMilliseconds) {
  uint8_t senderData[16] = {};
  std::memcpy(senderData, &context, sizeof(context));
  if (TLumboPluginEngine* engine = mpEngine.load(std::memory_order_acquire)) {
    engine->QueueMidiOut(message, senderData, delayMilliseconds);
  }
}
