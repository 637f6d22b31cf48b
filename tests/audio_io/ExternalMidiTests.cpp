// Raw MIDI from outside the MIDI ports (the OSC server's): the device layer hands it to the MIDI
// manager's input router as a message of another port, with the input state of the moment.

#include "audio_io/midi/MidiInputRouter.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "tests/audio_io/MidiIOTestSupport.h"

#include <gtest/gtest.h>

namespace {

class ExternalMidiTest : public MidiIOTest {};

}  // namespace

TEST_F(ExternalMidiTest, ReachesTheInputRouterAsAMessageOfAnotherPort) {
  TAudioAndMidiDevicesHook* hook = TAudioAndMidiDevicesHook::Instance();
  ASSERT_NE(hook, nullptr);
  const uint8_t noteOn[3] = {0x90, 0x3C, 0x7F};
  const TString port(u"Korvane OSC Device");
  // Without a router nothing is taken.
  hook->ReceiveExternalMidi(port, noteOn, 0);
  const TPtr<TRecordingMidiRouter> router(new TRecordingMidiRouter());
  Midi().Start(router.Get());
  PumpUntilIdle();
  for (const bool enabled : {true, false}) {
    enabled ? Midi().EnableProcessing() : Midi().DisableProcessing();
    const TScopedThreadRole audio(kThreadRoleAudio);
    hook->ReceiveExternalMidi(port, noteOn, 0);
  }
  const std::vector<TRoutedMidi> received = router->Received();
  ASSERT_EQ(received.size(), 2u);
  for (std::size_t i = 0; i < received.size(); ++i) {
    EXPECT_EQ(received[i].mPortName, "Korvane OSC Device");
    EXPECT_EQ(received[i].mRoutingBits, kMidiRoutingOtherPort);
    EXPECT_EQ(received[i].mMessage.mStatus, 0x90);
    EXPECT_EQ(received[i].mMessage.mData1, 0x3C);
    EXPECT_EQ(received[i].mMessage.mData2, 0x7F);
    EXPECT_FALSE(received[i].mIsSysex);
    // At once, on the calling thread: the OSC server's Audio role.
    EXPECT_EQ(received[i].mRole, kThreadRoleAudio);
  }
  EXPECT_TRUE(received[0].mProcessingEnabled);
  EXPECT_FALSE(received[1].mProcessingEnabled);
  Midi().Shutdown();
}
