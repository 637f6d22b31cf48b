// The MIDI sync output of the engine: clocks at the ticks, the song position pointer at the
// line after a jump, start and stop with their MMC forms. Every message goes through the device
// layer's send with the engine as sender, timing kind 2 and not for rendering, timed from the
// event pass's position in the block; the audio thread never waits for the output.

#include "player/engine/PlayerEngine.h"

#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "player/common/TickTimeCounter.h"

#include <algorithm>

namespace {

constexpr int kMidiSyncTimingKind = 2;
constexpr int kMidiClocksPerBeat = 24;
constexpr uint8_t kMidiClock = 0xF8;
constexpr uint8_t kMidiStart = 0xFA;
constexpr uint8_t kMidiStop = 0xFC;
constexpr uint8_t kMidiSongPositionPointer = 0xF2;
constexpr uint8_t kMmcPlay[] = {0xF0, 0x7F, 0x0D, 0x06, 0x02, 0xF7};
constexpr uint8_t kMmcStop[] = {0xF0, 0x7F, 0x0D, 0x06, 0x01, 0xF7};
// The pointer goes out just after the line's clocks would.
constexpr float kSongPositionPointerLeadMilliseconds = 1.0f;

}  // namespace

float TPlayerEngine::MidiOutTimeMs(int sampleOffset) const {
  const double samplesPerMillisecond = mSampleRate > 0 ? mSampleRate / 1000.0 : 44.1;
  const double inBlock =
      (sampleOffset + mSamplesDoneInBlock) / samplesPerMillisecond - mBlockStopwatch.ElapsedMilliseconds();
  const double latency = Devices().AudioOutputLatencyMilliseconds() + mpSettingsDevices->mSyncOutOffset.Value() +
                         DelayCompensationMs();
  return static_cast<float>(std::max(0.0, inBlock) + std::max(0.0, latency));
}

void TPlayerEngine::SendSyncMessage(const uint8_t* bytes, int count, float delayMilliseconds) {
  Devices().SendMidiMessage(mSyncOutputDevice, bytes, count, this, kMidiSyncTimingKind, delayMilliseconds, false);
}

void TPlayerEngine::ResetMidiClock() {
  mMidiClockCount = kMidiClockCountAfterReset;
  mMidiClockRemainder = 0.0;
}

void TPlayerEngine::SendMidiClocks() {
  if (mSyncOutputDevice == -1 || !mSyncSendClock) {
    return;
  }
  const TTickTimeCounter& counter = *mpTickTimeCounter;
  const double clocksPerTick = static_cast<double>(kMidiClocksPerBeat) / (LinesPerBeat() * mTicksPerLine);
  mMidiClockRemainder += clocksPerTick;
  for (int clock = 0; mMidiClockRemainder > 0.0; ++clock) {
    const uint8_t message[] = {kMidiClock};
    SendSyncMessage(message, 1, MidiOutTimeMs(static_cast<int>(clock * counter.mSamplesPerTick / clocksPerTick)));
    mMidiClockRemainder -= 1.0;
    // The first clock after a reset and then every 24th.
    if (++mMidiClockCount > kMidiClockCountAfterReset) {
      mMidiClockCount = 0;
      Devices().RequestMidiOutputFlush();
    }
  }
}

void TPlayerEngine::SendSongPositionPointer() {
  if (mSyncOutputDevice == -1 || !mSyncSendSPP) {
    return;
  }
  // Sixteenth notes since the song start.
  const int position = static_cast<int>(mUnshuffledLineStartBeats * 4.0 + 0.5);
  const uint8_t message[] = {kMidiSongPositionPointer, static_cast<uint8_t>(position & 0x7F),
                             static_cast<uint8_t>((position >> 7) & 0x7F)};
  SendSyncMessage(message, 3, MidiOutTimeMs(0) + kSongPositionPointerLeadMilliseconds);
  Devices().RequestMidiOutputFlush();
}

void TPlayerEngine::SendPlaybackStartSync() {
  if (mSyncOutputDevice == -1) {
    return;
  }
  const float at = MidiOutTimeMs(0);
  if (mSyncSendStartStop) {
    const uint8_t message[] = {kMidiStart};
    SendSyncMessage(message, 1, at);
  }
  if (mSyncSendMMC) {
    SendSyncMessage(kMmcPlay, sizeof(kMmcPlay), at);
  }
  Devices().RequestMidiOutputFlush();
}

void TPlayerEngine::SendPlaybackStopSync() {
  if (mSyncOutputDevice == -1 || (!mSyncSendStartStop && !mSyncSendMMC)) {
    return;
  }
  const float at = MidiOutTimeMs(0);
  if (mSyncSendStartStop) {
    const uint8_t message[] = {kMidiStop};
    SendSyncMessage(message, 1, at);
  }
  if (mSyncSendMMC) {
    SendSyncMessage(kMmcStop, sizeof(kMmcStop), at);
  }
  Devices().RequestMidiOutputFlush();
}
