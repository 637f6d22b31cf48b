/*
 * Passes outgoing MIDI to a TLumboMidiOutQueue and lets callers view, filter or take back the
 * events waiting there. Each call loads mpEngine once and works on that pointer; when it is null,
 * sends are dropped and queries come back empty. An event carries 16 bytes of sender data, which
 * SendTaggedMessage packs from a tag and TakeQueuedEvents unpacks to find the event again.
 */
#include "shell/engine/LumboMidiOutDevice.h"

#include "shell/engine/LumboMidiOutQueue.h"

#include <algorithm>
#include <cstring>

TLumboMidiOutDevice::TLumboMidiOutDevice(TLumboMidiOutQueue* engine)
    : TMidiOutDevice(TString(u"Plugin: Output")), mpEngine(engine) {}

TString TLumboMidiOutDevice::KindName() const { return TString(u"Internal Plugin MIDI-IO"); }

bool TLumboMidiOutDevice::Open() {
  mIsOpen.store(true, std::memory_order_release);
  return true;
}

void TLumboMidiOutDevice::Close() { mIsOpen.store(false, std::memory_order_release); }

// Returns a view of the span the queue hands out, not a copy of the events.
TPendingMidiEvents TLumboMidiOutDevice::PendingEvents() {
  TLumboMidiOutQueue* engine = mpEngine.load(std::memory_order_acquire);
  if (!engine) {
    return {};
  }
  const std::span<THostMidiEvent> pending = engine->PendingMidiOut();
  return {pending.data(), static_cast<int>(pending.size())};
}

void TLumboMidiOutDevice::EditPendingEvents(TPendingMidiEventEditor editor) {
  if (TLumboMidiOutQueue* engine = mpEngine.load(std::memory_order_acquire); engine && editor) {
    engine->RemoveMidiOutIf(editor);
  }
}

void TLumboMidiOutDevice::SendMessage(const TMidiMessage& message, void* context, float delayMilliseconds) {
  uint8_t senderData[16] = {};
  // The pointer fills the leading bytes and the rest stay zero, so with 8-byte pointers the event
  // reads back as column 0 and phrase column 0.
  std::memcpy(senderData, &context, sizeof(context));
  if (TLumboMidiOutQueue* engine = mpEngine.load(std::memory_order_acquire)) {
    engine->QueueMidiOut(message, senderData, delayMilliseconds);
  }
}

void TLumboMidiOutDevice::SendTaggedMessage(const TMidiMessage& message, const TMidiSourceTag& tag,
                                            float delayMilliseconds) {
  uint8_t senderData[16] = {};
  // Sender at byte 0, column at 8, phrase column at 12: TakeQueuedEvents reads the same offsets,
  // so a change here must be made there too.
  std::memcpy(senderData, &tag.mSender, sizeof(tag.mSender));
  std::memcpy(senderData + 8, &tag.mColumn, sizeof(tag.mColumn));
  std::memcpy(senderData + 12, &tag.mPhraseColumn, sizeof(tag.mPhraseColumn));
  if (TLumboMidiOutQueue* engine = mpEngine.load(std::memory_order_acquire)) {
    engine->QueueMidiOut(message, senderData, delayMilliseconds);
  }
}

int TLumboMidiOutDevice::TakeQueuedEvents(const TMidiSourceTag& tag, int afterFrame, TQueuedMidiEvent* removed,
                                          int capacity) {
  TLumboMidiOutQueue* engine = mpEngine.load(std::memory_order_acquire);
  if (!engine) {
    return 0;
  }
  int count = 0;
  engine->RemoveMidiOutWhere([&](const THostMidiEvent& event) {
    TMidiSourceTag queued;
    std::memcpy(&queued.mSender, event.mSenderData, sizeof(queued.mSender));
    std::memcpy(&queued.mColumn, event.mSenderData + 8, sizeof(queued.mColumn));
    std::memcpy(&queued.mPhraseColumn, event.mSenderData + 12, sizeof(queued.mPhraseColumn));
    // The frame limit is exclusive: with `afterFrame` 100, an event at 100 stays and one at 101 is
    // taken. Once `capacity` is reached, further matches stay queued, so `removed` is never
    // written past its end.
    if (!(queued == tag) || event.mFrameOffset <= afterFrame || count >= capacity) {
      return false;
    }
    TQueuedMidiEvent& taken = removed[count++];
    std::copy(event.mMessage, event.mMessage + 3, taken.mBytes);
    taken.mTag = queued;
    taken.mFrameOffset = event.mFrameOffset;
    return true;
  });
  return count;
}
