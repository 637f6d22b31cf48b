#pragma once

// TPlayerSampleModulationProcessor: the per-voice, time-dependent halves of the modulation
// devices. A device (PlayerSampleModulationDevice.h) holds the parameters and is shared by all
// voices of its set; a processor holds one voice's running state (positions, phases, levels)
// and once per modulation tick turns the device's parameters into one value that it combines
// with the target's current value (ApplyOperator).
//
// Steps are in modulation ticks; time-based kinds of an unsynced device convert them to
// milliseconds with their owner's time base: d × (S / M) / R × 1000 (S samples per line, M
// modulation ticks per line, R the sample rate). Voice states: 0 playing, 3 released by a
// note-off, 4 released by a new note action; 3 and 4 count as released.
//
// Every kind is a plain object of fixed size; TSlot holds any of them inline (a variant), so a
// voice's processors never allocate. Copying a processor copies its kind, flags and state,
// never its device or owner.
//
// Threads: a processor runs on the thread that renders its voice; it reads device members that
// change only between blocks, and writes the shared display values and the random state without
// locks (relaxed atomics).

#include "base/core/Ptr.h"
#include "player/common/EnvelopePlayPositionBoard.h"
#include "player/common/RelaxedAtomic.h"
#include "player/modulation/PlayerSampleModulationDevice.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <variant>

class TPlayerSampleModulationState;

class TPlayerSampleModulationProcessor {
public:
  enum TKind : int {
    kCompatibility = 0,
    kOperand = 1,
    kKeyTracking = 2,
    kVelocityTracking = 3,
    kAhdsr = 4,
    kEnvelope = 5,
    kStepper = 6,
    kLfo = 7,
    kFader = 8,
    kAutoAmp = 9,
  };
  static constexpr std::size_t kKindCount = kAutoAmp + 1;

  // The voice states a processor runs in.
  static constexpr int kVoicePlaying = 0;
  static constexpr int kVoiceReleased = 3;
  static constexpr int kVoiceReleasedByNewNote = 4;
  static bool IsReleased(int voiceState) {
    return voiceState == kVoiceReleased || voiceState == kVoiceReleasedByNewNote;
  }

  // The next number 0..1 of the process-wide random state (shared with the program's other
  // noise sources: voices on two threads may draw the same number).
  static double NextRandomUnit();
  // Bends a ramp x in 0..1 by the scaling s in -1..1.
  static double AhdsrShape(double x, double s);

  class TProcessor {
  public:
    explicit TProcessor(TKind kind) : mKind(kind) {}
    TProcessor(const TProcessor& other)
        : mNoteOffLayer(other.mNoteOffLayer),
          mNoDisplay(other.mNoDisplay),
          mLegacyTiming(other.mLegacyTiming),
          mKind(other.mKind) {}
    TProcessor& operator=(const TProcessor& other);
    virtual ~TProcessor() = default;

    virtual void NoteOn(int note, int velocity) {}
    // Clears the device's display value (unless displays are suppressed).
    virtual void Reset() {}
    virtual void Process(int voiceState, int note, int velocity, double step, float& value) = 0;
    virtual void Skip(int voiceState, double step) = 0;
    // Moves to a fraction 0..1 of the processor's course.
    virtual void SeekFraction(double fraction) {}

    TKind Kind() const { return mKind; }
    TPlayerSampleModulationDevice* Device() const { return mpDevice.Get(); }
    // The device's output of the last tick (the compatibility kind: the target's value it
    // gave); 0 before the first. Any thread: display queries read it while the voice renders.
    float LastOutput() const { return mLastOutput; }
    TPlayerSampleModulationState* Owner() const { return mpOwner; }
    // Binds the processor to its device and owner with the voice's and the state's flags.
    void Bind(TPlayerSampleModulationDevice* device, TPlayerSampleModulationState* owner, bool noteOffLayer,
              bool noDisplay, bool legacyTiming);
    // Drops device and owner; an unbound processor is never run.
    void Unbind();

    // The voice was started by a note-off layer: no release fade.
    bool mNoteOffLayer = false;
    bool mNoDisplay = false;
    // The song's timing mode is below 3.
    bool mLegacyTiming = false;

  protected:
    // The members that read the owning state (its range, time base, context and stamp) are
    // defined beside it, in PlayerSampleModulationState.cpp, so that the processors' source
    // does not include the state that holds them.
    // Combines the output x with the value by the device's operator over its target's range.
    float ApplyOperator(float value, float output) const;
    // Skips by processing note 48 at velocity 127 into a discarded value.
    void ProcessDiscarded(int voiceState, double step);
    // A step in modulation ticks in the unit of an unsynced time-based device.
    double ToMilliseconds(double step) const;
    double TimeStep(double step) const { return mpDevice->mTempoSynced ? step : ToMilliseconds(step); }
    float Bipolar(float output) const { return mpDevice->mBipolar ? 2.0f * output - 1.0f : output; }
    void WriteDisplay(TModulationDisplayValue& display, float value) const {
      if (!mNoDisplay) {
        display.Store(value);
      }
    }
    // Shows the voice's position in the device's envelope on the board of the voice's context,
    // where the device's editor draws it as a play cursor (unless displays are suppressed).
    void ShowPlayPosition(TEnvelopePlayPositionClaim& claim, double position) const;

    TKind mKind;
    TPtr<TPlayerSampleModulationDevice> mpDevice;
    TPlayerSampleModulationState* mpOwner = nullptr;
    mutable TRelaxedAtomic<float> mLastOutput{0.0f};
  };

  class TOperandProcessor final : public TProcessor {
  public:
    TOperandProcessor() : TProcessor(kOperand) {}
    void Process(int voiceState, int note, int velocity, double step, float& value) override;
    void Skip(int voiceState, double step) override {}
  };

  class TKeyTrackingProcessor final : public TProcessor {
  public:
    TKeyTrackingProcessor() : TProcessor(kKeyTracking) {}
    void Reset() override;
    void Process(int voiceState, int note, int velocity, double step, float& value) override;
    void Skip(int voiceState, double step) override {}
  };

  class TVelocityTrackingProcessor final : public TProcessor {
  public:
    TVelocityTrackingProcessor() : TProcessor(kVelocityTracking) {}
    void Reset() override;
    void Process(int voiceState, int note, int velocity, double step, float& value) override;
    void Skip(int voiceState, double step) override {}
  };

  class TAhdsrProcessor final : public TProcessor {
  public:
    enum TStage : int { kAttack, kHold, kDecay, kSustain, kRelease, kFinished };

    TAhdsrProcessor() : TProcessor(kAhdsr) {}
    void Process(int voiceState, int note, int velocity, double step, float& value) override;
    void Skip(int voiceState, double step) override;
    void SeekFraction(double fraction) override;

    int mStage = kFinished;
    double mLevel = 0.0;
    double mReleaseStartLevel = 0.0;
    double mMillisecondPosition = 0.0;
    double mTickPosition = 0.0;
    double mTickCarry = 0.0;

  private:
    const TPlayerSampleAhdsrModulationDevice& Ahdsr() const;
    void Advance(double position);
  };

  class TLfoProcessor final : public TProcessor {
  public:
    TLfoProcessor() : TProcessor(kLfo) {}
    void Reset() override;
    void Process(int voiceState, int note, int velocity, double step, float& value) override;
    void Skip(int voiceState, double step) override;

    // Degrees.
    double mPhase = 0.0;
    double mDelayCounter = 0.0;
    float mHeldRandom = 0.0f;

  private:
    float Wave(const TPlayerSampleLfoModulationDevice& lfo, double step);
  };

  class TFaderProcessor final : public TProcessor {
  public:
    TFaderProcessor() : TProcessor(kFader) {}
    void Process(int voiceState, int note, int velocity, double step, float& value) override;
    void Skip(int voiceState, double step) override;
    void SeekFraction(double fraction) override;

    double mPosition = 0.0;
  };

  class TStepperProcessor final : public TProcessor {
  public:
    TStepperProcessor() : TProcessor(kStepper) {}
    // Takes the voice's play cursor off the editor's board.
    void Reset() override { mPlayPosition.Release(); }
    void NoteOn(int note, int velocity) override;
    void Process(int voiceState, int note, int velocity, double step, float& value) override;
    void Skip(int voiceState, double step) override {}
    void SeekFraction(double fraction) override;

    float mStepValue = -1.0f;
    // The step the voice plays: taken at its note, or the shared one while the amount is 0.
    int mStep = 0;
    // The voice's play cursor on its context's board while it runs the device.
    TEnvelopePlayPositionClaim mPlayPosition;

  private:
    TPlayerSampleStepperModulationDevice& Stepper() const;
  };

  class TAutoAmpProcessor final : public TProcessor {
  public:
    TAutoAmpProcessor() : TProcessor(kAutoAmp) {}
    void Reset() override;
    // The follower of this kind leaves the value as it is.
    void Process(int voiceState, int note, int velocity, double step, float& value) override {}
    void Skip(int voiceState, double step) override {}

    float mFollowerLevel = 8888.0f;
  };

  // The position stepping through a point envelope with sustain and loops, shared by the
  // envelope and compatibility processors.
  struct TEnvelopeStepper {
    double mPosition = 0.0;
    // Moving backward inside a backward or ping-pong loop.
    bool mBackwards = false;

    struct TShape {
      int mLength;
      bool mSustainIsActive;
      int mSustainPos;
      int mLoopMode;
      int mLoopStart;
      int mLoopEnd;
    };
    // Moves by the step and returns the position to evaluate: the new one, or with
    // `valueBeforeMove` the quantised one before the move (the compatibility rule).
    double Step(const TShape& shape, double step, int voiceState, bool valueBeforeMove);
    // In whole units of 1 (songs of timing mode below 3).
    double StepByTicks(const TShape& shape, double step, int voiceState);
    // For large advances: wraps loops by their length.
    void Skip(const TShape& shape, double step, int voiceState);
  };

  class TEnvelopeProcessor final : public TProcessor {
  public:
    TEnvelopeProcessor() : TProcessor(kEnvelope) {}
    // Takes the voice's play cursor off the editor's board.
    void Reset() override { mPlayPosition.Release(); }
    void Process(int voiceState, int note, int velocity, double step, float& value) override;
    void Skip(int voiceState, double step) override;
    void SeekFraction(double fraction) override;

    int mReleaseCounter = 0;
    TEnvelopeStepper mStepper;
    // The voice's play cursor on its context's board while it runs the device.
    TEnvelopePlayPositionClaim mPlayPosition;

  private:
    const TPlayerSampleEnvelopeModulationDevice& Envelope() const;
    TEnvelopeStepper::TShape Shape() const;
  };

  class TCompatibilityProcessor final : public TProcessor {
  public:
    TCompatibilityProcessor() : TProcessor(kCompatibility) {}
    void Reset() override;
    void Process(int voiceState, int note, int velocity, double step, float& value) override;
    void Skip(int voiceState, double step) override;
    void SeekFraction(double fraction) override;

    float mFollowerLevel = 8888.0f;
    int mReleaseCounter = 0;
    TEnvelopeStepper mStepper;
    double mLfoPhases[2] = {0.0, 0.0};
    float mLfoHeldRandoms[2] = {0.0f, 0.0f};
    // The voice's play cursor on its context's board while its envelope takes part.
    TEnvelopePlayPositionClaim mPlayPosition;

  private:
    TPlayerSampleCompatibilityModulationDevice& Compatibility() const;
    TEnvelopeStepper::TShape Shape() const;
    float LfoValue(int lfo, double step);
  };

  // One fixed-size place for a processor of any kind.
  class TSlot {
  public:
    TSlot() = default;
    // Empty for a kind number outside the table.
    void Emplace(TKind kind);
    void Clear() { mProcessor.emplace<std::monostate>(); }
    // A copy of the other slot's processor: kind, flags and state, no device, no owner.
    void CopyFrom(const TSlot& other) { mProcessor = other.mProcessor; }
    // Null when empty.
    TProcessor* Get();
    const TProcessor* Get() const { return const_cast<TSlot*>(this)->Get(); }

  private:
    template <std::size_t... kKinds>
    void EmplaceKind(TKind kind, std::index_sequence<kKinds...>);

    std::variant<std::monostate, TCompatibilityProcessor, TOperandProcessor, TKeyTrackingProcessor,
                 TVelocityTrackingProcessor, TAhdsrProcessor, TEnvelopeProcessor, TStepperProcessor, TLfoProcessor,
                 TFaderProcessor, TAutoAmpProcessor>
        mProcessor;
    static_assert(std::variant_size_v<decltype(mProcessor)> == kKindCount + 1);
  };
};
