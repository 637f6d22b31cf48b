/*
 * Sorts incoming MIDI messages by status and posts each to the live input handler, addressed to
 * the current target. ReceiveMessage first checks the processing flag, the routing bits, IsActive
 * and the handler's presence, and drops the message if one fails. Note-ons and note-offs that are
 * posted also signal activity to TMidiIO; the other kinds are posted without it.
 */
#include "shell/engine/LumboMidiInputRouter.h"

#include "audio_io/midi/MidiIO.h"
#include "player/engine/PlayerEngine.h"
#include "player/live/NoteOnOffInputHandler.h"

namespace {

// The selected instrument, track and sample; source 0 is external MIDI.
constexpr int kRouterCurrentTarget = -1;
constexpr int kRouterExternalSource = 0;

void RouterSignalActivity() {
  if (TMidiIO* midi = TMidiIO::Instance()) {
    midi->SignalActivityC();
  }
}

// Serves both forms of note-off. A note out of range is neither posted nor signalled, just as for
// note-ons.
void RouterPostNoteOff(TNoteOnOffInputHandler& input, int note, int frameOffset) {
  if (note >= TLumboMidiInputRouter::kFirstInvalidNote) {
    return;
  }
  input.PostNoteOff(kRouterCurrentTarget, kRouterCurrentTarget, note, TLumboMidiInputRouter::kLiveInputFlags,
                    kRouterExternalSource, frameOffset);
  RouterSignalActivity();
}

}  // namespace

bool TLumboMidiInputRouter::IsActive() {
  const TPlayerEngine* engine = TPlayerEngine::Instance();
  return engine && !engine->mRendering && !engine->mOfflineProcessing;
}

void TLumboMidiInputRouter::ReceiveMessage(const TString& portName, int routingBits, const TMidiMessage& message,
                                           int frameOffset, bool processingEnabled) {
  // Host input passes because 30 & 0x7E is 30; bits of 0x01 alone give 0 and are dropped.
  if (!processingEnabled || (routingBits & kAcceptedRoutingBits) == 0 || !IsActive()) {
    return;
  }
  TNoteOnOffInputHandler* input = TNoteOnOffInputHandler::Instance();
  if (!input) {
    return;
  }
  // The masks reduce 0x93 to 0x90 and keep data within 0 to 127, so the range check on notes needs
  // no lower bound.
  const int status = message.mStatus & 0xF0;
  const int data1 = message.mData1 & 0x7F;
  const int data2 = message.mData2 & 0x7F;
  const int target = kRouterCurrentTarget;
  const int source = kRouterExternalSource;
  switch (status) {
    case 0x80:
      RouterPostNoteOff(*input, data1, frameOffset);
      break;
    case 0x90:
      // MIDI defines a note-on of velocity 0 as a note-off; posted as a note-on, it would leave
      // the note sounding.
      if (data2 == 0) {
        RouterPostNoteOff(*input, data1, frameOffset);
      } else if (data1 < kFirstInvalidNote) {
        input->PostNoteOn(target, target, target, data1, data2, kLiveInputFlags, source, frameOffset);
        RouterSignalActivity();
      }
      break;
    case 0xA0:
      input->PostAftertouch(target, target, data1, data2, kLiveInputFlags, source, frameOffset);
      break;
    case 0xB0:
      input->PostController(target, target, data1, data2, kLiveInputFlags, source, frameOffset);
      break;
    case 0xC0:
      input->PostProgramChange(target, target, data1, kLiveInputFlags, source, frameOffset);
      break;
    case 0xD0:
      input->PostChannelPressure(target, target, data1, kLiveInputFlags, source, frameOffset);
      break;
    case 0xE0:
      // The bend goes on as its two 7-bit halves, low one first; the centre arrives as 0 and 64.
      input->PostPitchBend(target, target, data1, data2, kLiveInputFlags, source, frameOffset);
      break;
    default:
      // System messages (0xF0 on), and data bytes where the status belongs.
      break;
  }
}
