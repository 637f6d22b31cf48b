/*
 * Answers the song side's engine interface with constants, drops most control calls and counts a
 * few requests. A test constructs the engine with a rate and block size, sets the public song
 * document pointer, hands the built song to Drive and then renders the song's parts itself.
 * Commands from the four submitting methods meet in SubmitCommand and finish before the call
 * returns. Audio lands in two bus buffers that the song's parts reach by raw pointer, and the test
 * reads and clears them between blocks.
 */
#pragma once

// A fake engine driver for the player's song side: it fills TPlayerSongEngine with fixed
// timing, runs what the song submits at once (as the engine does for a command that runs in the
// event pass) and counts the song's requests, so that a test builds a playing song with its
// tracks, instruments and device chains and renders through them without an engine. It sits in
// the instance's engine slot while it lives, where the song side's devices look for it.

#include "base/globals/GlobalStorage.h"
#include "base/threads/Command.h"
#include "base/threads/SpinLock.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "player/PlayerGlobalStorageSlots.h"
#include "player/PlayerSongEngine.h"
#include "player/common/TickTimeCounter.h"
#include "player/song/PlayerSong.h"

#include <algorithm>
#include <vector>

class TFakeSongEngine : public TPlayerSongEngine {
public:
  TFakeSongEngine(int sampleRate, int blockSize)
      : TPlayerSongEngine(sampleRate, blockSize), mBusLeft(blockSize, 0.0f), mBusRight(blockSize, 0.0f) {
    // The 12 ticks per line, 4 lines per beat and 120 BPM repeat what the getters below return as
    // literals, so a change here needs the same change there. At 44100 Hz they give 22050 samples
    // per beat, 5512.5 per line and 459.375 per tick.
    mpTickTimeCounter->Configure(true, 12, 4, 120.0f, 120.0f, false, sampleRate, nullptr, nullptr);
    SetGlobalStorageSlot(kGlobalStorageSlotPlayerEngine, static_cast<TPlayerSongEngine*>(this));
  }
  ~TFakeSongEngine() override {
    // Clears the slot only while it still holds this object. If engine B is built after A,
    // destroying A leaves B registered; destroying B then empties the slot and does not bring A
    // back.
    if (GetGlobalStorageSlot(kGlobalStorageSlotPlayerEngine) == static_cast<TPlayerSongEngine*>(this)) {
      SetGlobalStorageSlot(kGlobalStorageSlotPlayerEngine, nullptr);
    }
  }

  // The playing song the fake drives, once it is built.
  void Drive(TPlayerSong* song) { mpSong = song; }

  // ---- the audio player
  bool IsOutputActive(int pairIndex) override { return pairIndex == 0; }
  // Ignored like the three setters after it: rate and block size stay as constructed, and the bus
  // buffers keep their length.
  void SetNumInputs(int count) override {}
  void SetNumOutputs(int count) override {}
  void SetSampleRate(int rate) override {}
  void SetBlockSize(int frames) override {}
  // The test renders through the song's parts itself.
  void Process(TBufferList inputsLeft, TBufferList inputsRight, TBufferList outputsLeft, TBufferList outputsRight,
               int frames, const THostTimeInfo* hostTimeInfo) override {}
  // Runs the command before returning; the sample offset has no effect on when it executes.
  void PostCommand(TCommand* command, int sampleOffset) override { SubmitCommand(command, sampleOffset); }

  // ---- the song model's engine hook
  bool IsSettingUp() const override { return false; }
  int BlockLoopCoefficient() const override { return 4; }
  bool IsPlaying() const override { return false; }
  int OutputPairCount() const override { return 1; }
  bool IsStartPending() const override { return false; }
  bool IsRenderingOffline() const override { return false; }
  int CurrentLine() const override { return 0; }
  void RelocateToLine(int line, bool redirectLine) override {}
  void RequestAutomationStateUpdate() override {}
  double SampleRate() const override { return mSampleRate; }
  bool IsTempoControlledExternally() const override { return false; }
  bool IsSyncedToHostTransport() const override { return false; }
  float CurrentTempo() const override { return 120.0f; }
  int CurrentLinesPerBeat() const override { return 4; }
  int CurrentTicksPerLine() const override { return 12; }
  void HostSignature(int& numerator, int& denominator) const override {
    numerator = 4;
    denominator = 4;
  }
  void SetCurrentPosInSequencer(int position) override {}
  // Leaves both references unwritten, so a caller may read them only after a true result.
  bool GetSequenceLoopRange(int& first, int& last) const override { return false; }

  // ---- the song side's engine
  void SubmitCommand(TCommand* command, int sampleOffset) override {
    // Keeps the command alive while it executes, so a caller can pass a newly created one. A
    // caller that needs it afterwards must hold its own TPtr.
    const TPtr<TCommand> held(command);
    // Counted before execution: a command that submits another raises the count to 2, and the
    // inner one finishes before the outer one continues.
    ++mSubmittedCommands;
    command->Execute();
  }
  void ScheduleAutomationCommand(TCommand* command, int sampleOffset) override { SubmitCommand(command, 0); }
  void SubmitAudioTimeAutomation(TCommand* command) override { SubmitCommand(command, 0); }
  // Time stands still here: the difference between two stamps is 0 however much the test renders.
  int64_t CurrentStamp() const override { return 0; }
  int64_t CommandClock() const override { return 0; }
  int PlayerSampleRate() const override { return mSampleRate; }
  int PlayerBlockSize() const override { return mBlockSize; }
  int CurrentSequencePosition() const override { return 0; }
  int SignatureNumerator() const override { return 4; }
  int SignatureDenominator() const override { return 4; }
  float NominalBpm() const override { return 120.0f; }
  float EffectiveBpm() const override { return 120.0f; }
  int LinesPerBeat() const override { return 4; }
  double PlayingSamplePosition() const override { return 0.0; }
  double PlayingBeatPosition() const override { return 0.0; }
  bool IsPatternDelayActive() const override { return false; }
  int SamplesUntilQuantizationPoint(int quantize) const override { return 0; }
  float DelayCompensationMs() const override { return 0.0f; }
  int Latency(bool withNegativeDelay) const override { return 0; }
  float BlockElapsedMilliseconds() const override { return 0.0f; }
  uint64_t BlockCount() const override { return 0; }
  TTickTimeCounter& TickTimeCounter() const override { return *mpTickTimeCounter; }
  void AdvanceTimeInfo(THostTimeInfo& record, int samples) override {}
  void SetTempo(float nominalBpm, float effectiveBpm, bool postEvent) override {}
  void SetLinesPerBeat(int linesPerBeat, bool postEvent) override {}
  void SetTicksPerLine(int ticksPerLine, bool postEvent) override {}
  void SetShuffleActive(int value) override {}
  void BreakPattern() override {}
  void SetPatternDelay(int lines) override {}
  void RestartStoppedLineGrid() override {}
  void SyncPhrasePlayback() override {}
  void StopPhraseColumn(int instrument, int phrase, int phraseColumn, bool stop) override {}
  void RefreshTrackDependentState() override {}
  // Only counts, as do the next two: no replan or latency update follows from the call.
  void OnTracksChanged() override { ++mTrackChanges; }
  void RequestMixerReplan() override { ++mMixerReplans; }
  void RequestLatencyUpdate() override { ++mLatencyUpdates; }
  void RequestDelayUpdate() override {}
  void OnSequenceChanged() override {}
  void OnPatternLengthChanged() override {}
  void OnTrackMuteChanged(int position, const std::vector<int>& before, const std::vector<int>& after) override {}
  void RequestSongTimeRecalculation() override {}
  void RequestAutomationStateRefresh() override {}
  bool IsAutoseekReplaying() const override { return false; }
  void AutoseekPhrase(TPlayerTrackNoteColumnPlayer& player, int line, double samples, bool backwards) override {}
  void RequestSeekOfSilentColumns() override {}
  // Needs mpSongDocument to be set first; likewise PlayerSong and PlayerSongContext need a prior
  // Drive, which HasPlayerSong reports.
  TKorvaneSong& SongDocument() const override { return *mpSongDocument; }
  TPlayerSong& PlayerSong() const override { return *mpSong; }
  TPlayerChainSongContext& PlayerSongContext() const override { return *mpSong; }
  bool HasPlayerSong() const override { return mpSong != nullptr; }
  TAudioAndMidiDevicesHook& Devices() const override { return mNoDevices; }
  int InputPairCount() const override { return 0; }
  float* InputLeft(int pair) const override { return nullptr; }
  float* InputRight(int pair) const override { return nullptr; }
  // One output pair of a block, which the test reads and clears.
  float* OutputLeft(int pair) const override { return pair == 0 ? mBusLeft.data() : nullptr; }
  // Pair 0 is the one pair that IsOutputActive and OutputPairCount announce. The buffer holds one
  // block: with 512 frames, a write starting at offset 200 may cover at most 312.
  float* OutputRight(int pair) const override { return pair == 0 ? mBusRight.data() : nullptr; }
  // Nothing else in this class zeroes the buses, so parts that add to them would pile one block on
  // the last. The storage is kept, and pointers already handed out stay valid.
  void ClearOutputs() {
    std::fill(mBusLeft.begin(), mBusLeft.end(), 0.0f);
    std::fill(mBusRight.begin(), mBusRight.end(), 0.0f);
  }
  const std::vector<float>& BusLeft() const { return mBusLeft; }
  const std::vector<float>& BusRight() const { return mBusRight; }
  // Each index yields the same lock, so code must not hold the locks of two pairs at once.
  TSpinLock* OutputBusLock(int pair) override { return &mOutputBusLock; }

  // Not owned: the test sets it and keeps the document alive while the engine is in use.
  TKorvaneSong* mpSongDocument = nullptr;
  // Covers all four submitting methods: one call to each makes 4. No counter is reset here, so a
  // test compares against an earlier value or zeroes it.
  int mSubmittedCommands = 0;
  int mTrackChanges = 0;
  int mMixerReplans = 0;
  int mLatencyUpdates = 0;

private:
  // Not owned, and null until Drive.
  TPlayerSong* mpSong = nullptr;
  TPtr<TTickTimeCounter> mpTickTimeCounter{new TTickTimeCounter()};
  // Mutable, like the buses, because const getters hand out writable access to it.
  mutable TAudioAndMidiDevicesHook mNoDevices;
  mutable std::vector<float> mBusLeft;
  mutable std::vector<float> mBusRight;
  TSpinLock mOutputBusLock;
};
