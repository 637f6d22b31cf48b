#pragma once

// TPlayerSampleChannel: one sample voice. It plays one sample of one instrument for one note:
// at a pitch (a 32.32 step through the resampling kernels), with volume and panning ramps, with
// the sample's modulation set (one tick per modulation tick, on its own command scheduler), and
// hands its output to the sample's effect chain, the generator's delayed mix buffer or the note
// column's output. The note column holds 13 inline and decides which voice a note uses.
//
// States: 0 playing (held), 1 stopped, 2 fading out, 3 released by a note-off, 4 released by a
// new note action. A stopped voice holds no sample, buffer or command.
//
// Pitch is in semitones: current (glided toward the target by the column's effects) + the
// trigger's pitch offset + the modulation's + the effects' extra offset; base pitch is the note
// against the keyzone's base note plus the instrument's and sample's transposes. The step is
// computed in double and held to 16 × 2^-32 .. 1024 before it becomes an integer, so long
// slides cannot overflow it; a pitch that is not finite plays at the sample's own pitch.
//
// Gains on the read state: base gain (instrument × sample volume) and pan gains from the sample;
// declick ramp mFadeGain (1/64), volume ramp mReleaseGain (1/256, or a fade speed's), the linear
// modulation volume mLinearGain, the panning pair mPanGain and the linear modulation panning
// pair mLinearPanGain.
//
// Beat sync: "Repitch" (mode 0) plays the sample at the speed that makes it last its beat sync
// lines. The two time-stretch modes (1 "Percussion", 2 "Texture") read the sample at its own
// pitch (read state A) into a RubberBand stretcher taken from the song's pool, which stretches
// it to its lines and shifts it to the note's pitch; read state B follows the stretched
// position. B comes with the stretcher (PlayerTimeStretcher.h): only a voice that holds one
// has it, so the voices that never stretch do not carry a second read state. Stretched
// rendering needs the track's stretch scratch (kStretchScratchFrames per channel); without it
// the voice plays as without beat sync.
//
// Thread: the one processing its note column (the Audio role or one mixing thread at a time).
// Nothing allocates while triggering or rendering.

#include "base/core/Ptr.h"
#include "base/threads/CommandScheduler.h"
#include "dsp/resampler/ResamplerState.h"
#include "model/instrument/Sample.h"
#include "player/modulation/PlayerSampleModulationState.h"

#include <array>
#include <cstdint>

class TPlayerTimeStretcher;
class TPlayerVoiceInstrument;
class TPlayerVoiceColumn;
class TPlayerSample;
class TPlayerVoiceContext;
class TResampler;
class TVAMoogLadderFilter;

class TPlayerSampleChannel {
public:
  enum TState : int {
    kPlaying = 0,
    kStopped = 1,
    kFading = 2,
    kReleased = 3,
    kReleasedByNewNote = 4,
  };
  // The step's limits: 16 × 2^-32 and 1024 frames per frame.
  static constexpr double kLeastStep = 16.0;
  static constexpr double kGreatestStep = 4398046511104.0;
  // The least length of the stretch scratch the track passes to Render (per channel); the
  // stretcher is never fed more per call.
  static constexpr int kStretchScratchFrames = 16384;
  // RubberBand's detector, phase and transient options of the two time-stretch modes.
  static constexpr int kDetectorCompound = 0;
  static constexpr int kDetectorSoft = 2048;
  static constexpr int kPhaseIndependent = 8192;
  static constexpr int kTransientsCrisp = 0;
  static constexpr int kTransientsSmooth = 512;

  // What a note asks of a voice.
  struct TTrigger {
    int mNote = 48;
    int mBaseNote = 48;
    bool mGlide = false;
    float mVolume = 1.0f;
    float mPanning = 0.5f;
    double mPitchOffset = 0.0;
    // -1: none; else 0..255 (a 1/256 of the sample, or a slice number on a sliced sample).
    int mStartOffset = -1;
    bool mBackward = false;
    bool mKeyNotMapped = false;
    bool mVelocityNotMapped = false;
    bool mNoLoop = false;
    // No modulation set and no device chain (previews).
    bool mRaw = false;
    // The offset counts 1/256 of the sample even on a sliced one.
    bool mPlainOffset = false;
    bool mAutoSeek = false;
    bool mNoteOffLayer = false;
  };

  // `slots`: the song's stock the voice keeps its modulation processors in (null: room for a
  // full set of its own).
  TPlayerSampleChannel(TPlayerVoiceContext* context, TPlayerVoiceColumn* column, TModulationSlotStock* slots = nullptr);
  ~TPlayerSampleChannel();
  TPlayerSampleChannel(const TPlayerSampleChannel&) = delete;
  TPlayerSampleChannel& operator=(const TPlayerSampleChannel&) = delete;

  // The frames the one-pole volume ramp needs from 1 to 2^-12 at each fade speed, for the
  // engine's rate (recomputed when the rate changes; audio thread).
  static std::array<int, 4> FadeLengths(int sampleRate);

  // The note column's binding: a column made before it knows its song binds its voices later.
  void Bind(TPlayerVoiceContext* context, TPlayerVoiceColumn* column);
  // Back to the state of a new voice (stopped; nothing of the earlier note stays but the
  // modulation processors a later note may continue from, as from any stopped voice).
  void Reset();
  // Binds the voice to the instrument's sample (instrument -2 and -1: the song's two internal
  // instruments) and copies its values into the read state. Nothing for a missing sample.
  void AssignSample(int instrument, int sample);
  // Starts a note, or glides a sounding voice; `previous` is the voice whose modulation goes on.
  void Trigger(const TPlayerSampleChannel* previous, const TTrigger& trigger);
  void SetCurrentPitch(double semitones);
  void SetVolume(float volume);
  float VolumeTarget() const;
  float PanningTarget() const;
  void SetDirection(bool backward);
  void SetStartOffset(bool backward, int offset, bool plain);
  // Places read state A (and the stretched position B) at the frame, clamped into the sample.
  void SetPlayPosition(int64_t frame);
  // 0..3: the volume ramp's coefficient 1/256, 1/64, 1/32 or 1/16.
  void SetFadeSpeed(int speed);
  // Fades out to silence at the speed (state 2), the fade counter restarted: cuts, steals,
  // mute groups and stops.
  void FadeOut(int fadeSpeed);
  // The fade speed with a restarted fade counter (the ramp keeps its target).
  void RestartFade(int fadeSpeed);
  // The panning (0..1) and the column's pitch offset (semitones) of a sounding voice; the
  // ramps and the step follow.
  void SetPanning(float panning);
  void SetPitchOffset(double semitones);
  // Releases the note into state 3 or 4, or fades it at the speed.
  void NoteOff(int releaseState, int fadeSpeed);
  void SetState(int state);
  // Pitch, stretching and loop again after the sample changed.
  void RefreshSample();
  void StartModulation(const TPlayerSampleChannel* previous, bool newNote);
  void ProcessModulationTick();
  void CheckSilence(double elapsedTicks);

  // Renders `frames` frames (part of a block at `blockOffset`) into the voice scratch and adds
  // them to the sample chain, the generator's mix buffer or the output. True when the output
  // got them. The stretch scratch (kStretchScratchFrames per channel, not advanced between
  // the sub-blocks of a block) is needed by time-stretched voices only.
  bool Render(const TResampler& resampler, float* outputLeft, float* outputRight, int frames, int blockOffset,
              float* voiceLeft, float* voiceRight, float* stretchLeft = nullptr, float* stretchRight = nullptr);
  // Whether the voice may render beside others (RenderSideBySide): it reads without
  // oversampling and without the stretcher, so that its frames of a render fit its share of the
  // voice scratch.
  bool RendersInPairs() const;
  // Renders `frames` frames of up to kMaxSideBySide voices, voice v into the voice scratch
  // from voiceLeft + v * frames and voiceRight + v * frames on (so the scratch holds
  // voiceCount * frames floats per channel, which the 4 * frames of an oversampled render's
  // scratch provide), and adds them to their destinations in their order, as a Render of each
  // in turn does, with the same bits and states: each voice runs its ticks, reads and filters
  // in its own order, and where several filter a chunk with a settled ladder
  // (PrepareLadderBlock) their ladders run side by side (four, two, or one alone) as far as the
  // shortest of those chunks reaches. The voices must render in pairs and be distinct. True
  // when the output got frames of any.
  static constexpr int kMaxSideBySide = 4;
  static bool RenderSideBySide(TPlayerSampleChannel* const* voices, int voiceCount, const TResampler& resampler,
                               float* outputLeft, float* outputRight, int frames, int blockOffset, float* voiceLeft,
                               float* voiceRight);
  // RenderSideBySide of first and second.
  static bool RenderPair(TPlayerSampleChannel& first, TPlayerSampleChannel& second, const TResampler& resampler,
                         float* outputLeft, float* outputRight, int frames, int blockOffset, float* voiceLeft,
                         float* voiceRight) {
    TPlayerSampleChannel* const voices[2] = {&first, &second};
    return RenderSideBySide(voices, 2, resampler, outputLeft, outputRight, frames, blockOffset, voiceLeft, voiceRight);
  }
  // An autoseek voice advances without output.
  void AdvanceSilently(int frames);
  // The frames the voice may render before its end (a slice end, or the fade-out of an
  // auto-fading sample).
  int FramesUntilEnd(int frames) const;
  // The kernels read one frame before and two after the data (loops wrap into them).
  void WriteGuardSamples();
  void ComputeStep();

  int State() const { return mState; }
  int InstrumentIndex() const { return mInstrument; }
  int SampleIndex() const { return mSample; }
  TPlayerSample* Sample() const { return mpSample.Get(); }
  int Note() const { return mNote; }
  int64_t TriggerStamp() const { return mTriggerStamp; }
  const TResamplerState& ReadState() const { return mReadState; }
  TResamplerState& ReadState() { return mReadState; }
  // The stretched position of a time-stretched voice (read state B); null while the voice
  // holds no stretcher.
  const TResamplerState* StretchedReadState() const;
  bool IsTimeStretched() const { return mBeatSync && (mBeatSyncMode == 1 || mBeatSyncMode == 2); }
  bool HoldsStretcher() const { return mpStretcher != nullptr; }
  // Time ratio and pitch scale to the stretcher (the pitch scale within 1/32 and 32, the time
  // ratio within 1/64 and 64 and their product too); B's step.
  void UpdateStretchRatios();
  TPlayerSampleModulationState& Modulation() { return mModulation; }
  const TCommandScheduler& Scheduler() const { return *mpScheduler; }
  double BasePitch() const { return mBasePitch; }
  double CurrentPitch() const { return mCurrentPitch; }
  double TargetPitch() const { return mTargetPitch; }
  double ModulationPitch() const { return mModulationPitch; }
  int CurrentSlice() const { return mCurrentSlice; }
  int SliceEnd() const { return mSliceEnd; }
  float ModulationVolume() const { return mModulationVolume; }
  int FadeSpeed() const { return mFadeSpeed; }
  // What the note column reads of the voice.
  bool IsOneShot() const { return mOneShot; }
  int NewNoteAction() const { return mNewNoteAction; }
  bool IsNoteOffLayer() const { return mNoteOffLayer; }
  bool StartedDuringAutoseek() const { return mAutoSeek; }
  bool HasDeferredTick() const { return mTicksSuspended; }
  // The instrument's new index after the song's instrument list moved it.
  void SetInstrumentIndex(int index) { mInstrument = index; }
  // The autoseek is over: the voice plays on as any other.
  void ClearAutoseek();
  float TriggerVolume() const { return mTriggerVolume; }
  float Volume() const { return mVolume; }
  float Panning() const { return mPanning; }
  double PitchOffset() const { return mPitchOffset; }
  bool IsBeatSynced() const { return mBeatSync; }
  bool IsRaw() const { return mRaw; }
  // The voice's age in modulation ticks (carried over through glides) and its time released.
  double ElapsedTicks() const { return mElapsedTicks; }
  double ReleasedTicks() const { return mReleasedTicks; }

  // The note column's effect offsets (cleared with a new note): semitones added to the pitch
  // (arpeggio, vibrato; the step is recomputed), an offset added to the volume before its
  // ramp's target (tremolo) and one added to the panning (auto-pan); each ramp is retargeted
  // when its offset changes.
  void SetEffectPitchOffset(double semitones);
  void SetTremoloOffset(float offset);
  void SetAutoPanOffset(float offset);
  double EffectPitchOffset() const { return mExtraPitchOffset; }
  float TremoloOffset() const { return mVolumeOffset; }
  float AutoPanOffset() const { return mPanningOffset; }
  // Moves every modulation processor that has a device to the fraction (0..1) of its course,
  // then runs the modulation tick at once in place of the pending one.
  void SeekModulation(double fraction);

private:
  // The voice's modulation tick on its own scheduler, made with the voice inside it and
  // rescheduled; `mCancelled` makes a tick still queued do nothing. Held by counted references
  // as any command, but the last release leaves it in its voice.
  class TProcessModulationTickEventCommand final : public TCommand {
  public:
    explicit TProcessModulationTickEventCommand(TPlayerSampleChannel* voice) : mpVoice(voice) {}
    void Execute() override {
      if (!mCancelled) {
        mpVoice->ProcessModulationTick();
      }
    }
    bool MayBeDeletedNow() override { return false; }

    TPlayerSampleChannel* mpVoice;
    bool mCancelled = false;
  };

  TPlayerVoiceInstrument* FindInstrument(int index) const;
  int EngineRate() const;
  double EngineSamplesPerLine() const;
  int EngineTicksPerLine() const;
  int PlaybackEngineVersion() const;
  bool SampleOffsetCompatibility() const;
  bool IsSliced() const;
  uint32_t MarkerPosition(int marker) const;
  void ClampPosition();
  double StretchSpeed() const;
  void ApplyRepitch();
  void TakeStretcher();
  void ReturnStretcher();
  // Frames produced into the voice scratch through the stretcher.
  int RenderStretched(const TResampler& resampler, float* left, float* right, int frames, float* stretchLeft,
                      float* stretchRight);
  // Modulation ticks per song tick (compatibility) or 1, and the tick's length in samples.
  double ModulationTickScale() const;
  void RetargetModulationRamps(float volume, float panning, int frames, bool jump);
  void NotifyColumn();
  // The voice scheduler's next chunk of at most `frames`, ending at the next due command.
  int AdvanceScheduler(int frames);

  // One voice's way through a render call, so that several voices' calls may interleave
  // (RenderSideBySide): the destination decided on entry, the frames produced and those still to
  // render, and the chunk just read.
  struct TRenderPass {
    TPtr<TPlayerSample> mpSample;
    TPlayerVoiceInstrument* mpPlayer = nullptr;
    bool mRaw = false;
    bool mHadPending = false;
    int mProduced = 0;
    int mRemaining = 0;
    float* mpVoiceLeft = nullptr;
    float* mpVoiceRight = nullptr;
    int mChunk = 0;
    int mGot = 0;
    bool mStretched = false;
    // The chunk's frames are mono and centred: the filter runs on the left, copied to the right.
    bool mMono = false;
  };
  TRenderPass BeginRender(int frames, float* voiceLeft, float* voiceRight);
  // The next chunk: its tick, its reads and its filter, and the end test. With mayDefer, a
  // chunk whose filter is a settled ladder's block (PrepareLadderBlock) is read only and its
  // ladder returned, set up; the caller runs the ladder over the chunk's mGot frames at
  // mProduced (stereo, or the left alone when mMono) and then calls EndLadderChunk. Null when
  // the chunk is done.
  TVAMoogLadderFilter* RenderChunk(const TResampler& resampler, TRenderPass& pass, float* stretchLeft,
                                   float* stretchRight, bool mayDefer);
  void EndLadderChunk(TRenderPass& pass);
  void EndChunk(TRenderPass& pass);
  // The frames produced into their destination; true when the output got them.
  bool EndRender(TRenderPass& pass, float* outputLeft, float* outputRight, int blockOffset);

  TPlayerVoiceContext* mpContext;
  TPlayerVoiceColumn* mpColumn;
  int mInstrument = 0;
  int mSample = 0;
  TPtr<TPlayerSample> mpSample;
  TPtr<TSample::TBuffer> mpBuffer;
  bool mOneShot = false;
  int mNewNoteAction = 1;
  bool mBeatSync = false;
  int mBeatSyncMode = 0;
  int mBeatSyncLines = 1;
  float mRateFactor = 1.0f;
  int mSliceBase = 0;

  int mNote = 0;
  int mBaseNote = 48;
  float mTriggerVolume = 1.0f;
  float mVolume = 1.0f;
  float mPanning = 0.5f;
  int64_t mTriggerStamp = 0;
  bool mVelocityNotMapped = false;
  bool mNoLoop = false;
  bool mRaw = false;
  bool mAutoSeek = false;
  bool mNoteOffLayer = false;

  double mBasePitch = 0.0;
  double mCurrentPitch = 0.0;
  double mTargetPitch = 0.0;
  double mPitchOffset = 0.0;
  double mModulationPitch = 0.0;

  int mState = kStopped;
  int mFadeSpeed = 0;
  double mFadeElapsed = 0.0;
  double mSilenceTimer = 0.0;
  int mCurrentSlice = -1;
  int mSliceEnd = -1;
  TResamplerState mReadState;
  // With its read state B; null unless the voice stretches.
  TPlayerTimeStretcher* mpStretcher = nullptr;
  int mStretchPrimed = 0;
  int mStretchDiscarded = 0;
  int mStretchAvailable = 0;

  TPlayerSampleModulationState mModulation;
  float mModulationVolume = 1.0f;
  float mModulationPanning = 0.0f;
  float mVolumeOffset = 0.0f;
  float mPanningOffset = 0.0f;
  double mExtraPitchOffset = 0.0;
  double mTickFraction = 0.0;
  double mElapsedTicks = 0.0;
  double mReleasedTicks = 0.0;
  bool mTicksSuspended = false;
  // The scheduler and its tick live inside the voice, beside the tick's own members: a chunk
  // and a tick read them without lines of their own to wait for.
  TCommandScheduler* const mpScheduler = &mScheduler;
  TCommandScheduler mScheduler;
  TProcessModulationTickEventCommand mTickCommand{this};
  const TPtr<TProcessModulationTickEventCommand> mpTickCommand{&mTickCommand};
};
