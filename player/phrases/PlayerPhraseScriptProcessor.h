#pragma once

// TPlayerPhraseScriptProcessor: one running script phrase on one note column. It holds an
// instance of the pattern that the phrase's script device compiled (or, while the script does
// not compile, of its last good pattern), primed with the triggering note, and runs it in
// sample time for the note column phrase player: each run hands the player the position of
// every event batch the instance emits and every note in it.
//
//   note events: time in samples since the run started, the batch's step length, the column
//   (the note's place in its batch, counting the batch's empty places: note 254 is passed
//   over but keeps its place), the note (0..127, 255 a note-off), instrument (-1 none),
//   volume, panning and delay (a fraction of the step).
//
// The instance is made again at the current position whenever the script recompiles (then the
// change notification is raised, code 3; the song's pool passes the recompilation on) and on
// every seek; a time base change re-times the
// running instance. Library failures never throw: their texts become the script device's
// runtime error (and go back to the library); where building or advancing an instance failed,
// the processor goes on without one and plays nothing until the next instantiation.
//
//   TPlayerPhraseScriptProcessor* processor = pool.TakeProcessor(song, phrase, &trigger, 1);
//   processor->Run(frames, player, &OnPosition, &OnNote);   // every block
//   pool.ReturnProcessor(processor);
//
// Threads: built, run, sought, re-timed and destroyed on the Audio role, in a slot of the
// song's processor pool; nothing here allocates from the system, building included (the
// trigger events stay inline and on the stack, the library allocates from the script pool).

#include "base/core/Ptr.h"
#include "document/Observable.h"
#include "dsp/audio/AudioObject.h"

#include <cstdint>

class TPlayerInstrumentPhrase;
class TPlayerPhraseSongContext;
struct TMotivixEmittedEvent;
struct TMotivixResult;
struct TMotivixTimeBase;

class TPlayerPhraseScriptProcessor : public TAudioObject {
public:
  // The trigger events kept inline (a phrase start hands one).
  static constexpr int kMaxTriggerEvents = 12;
  static constexpr int kNoNote = 254;
  static constexpr int kNoteOff = 255;

  // Volume 0..1, panning -1..1 (both clamped where the library gets them).
  struct TTriggerEvent {
    uint8_t mNote = 48;
    float mVolume = 1.0f;
    float mPanning = 0.0f;
  };

  struct TNoteEvent {
    int64_t mTime = 0;
    uint64_t mStepLength = 0;
    int32_t mColumn = 0;
    int32_t mNote = 0;
    int32_t mInstrument = -1;
    float mVolume = 1.0f;
    float mPanning = 0.0f;
    float mDelay = 0.0f;
  };

  // What a run tells its receiver: each batch's time since the run started and step length,
  // then each of the batch's notes.
  using TPositionCallback = void (*)(void* receiver, int64_t time, uint64_t stepLength);
  using TNoteCallback = void (*)(void* receiver, const TNoteEvent& event);

  // Song may be null (then the time base is 120 bpm, 4 beats per bar, 44.1 kHz). At most
  // kMaxTriggerEvents events are kept.
  TPlayerPhraseScriptProcessor(TPlayerPhraseSongContext* song, TPlayerInstrumentPhrase* phrase,
                               const TTriggerEvent* events, int count);
  ~TPlayerPhraseScriptProcessor() override;

  // A fresh instance of the script device's pattern, advanced (silently) to the position.
  void Instantiate(int64_t position);
  void Seek(int64_t position) { Instantiate(position); }
  // Advances the position by the samples, the instance emitting what falls in between.
  void Run(int samples, void* receiver, TPositionCallback onPosition, TNoteCallback onNote);
  // Advances the position and the instance without emitting anything (autoseek).
  void AdvanceSilently(int samples);

  // The engine's and the song's values (beats per bar as
  // TPlayerPhraseSongContext::ScriptBeatsPerBar counts them); re-times the running instance.
  void SetTimeBase(int sampleRate, float beatsPerMinute, int beatsPerBar);
  // Hands the time base to the instance (a failure becomes the runtime error).
  void ApplyTimeBase();

  int SampleRate() const { return mSampleRate; }
  float BeatsPerMinute() const { return mBeatsPerMinute; }
  int BeatsPerBar() const { return mBeatsPerBar; }
  int64_t Position() const { return mPosition; }
  bool HasInstance() const { return mpInstance != nullptr; }
  TPlayerInstrumentPhrase& Phrase() const { return *mpPhrase; }
  // Raised (code 3) after the script recompiled and the instance was made again.
  TObservableBang& ChangedObservable() { return mChanged; }
  // The one owner on the audio road (the phrase player) hears of a replaced instance through a
  // plain call, made before the change notification: subscribing would allocate. Null stops it.
  using TReplacedListener = void (*)(void* receiver);
  void SetReplacedListener(void* receiver, TReplacedListener listener) {
    mpReplacedReceiver = receiver;
    mReplacedListener = listener;
  }
  // The script device recompiled (Audio role): a fresh instance at the current position, then
  // the change notification. The song's processor pool hands the recompilation to the
  // processors of the device's phrase, so that building a processor subscribes to nothing
  // (a subscription would allocate on the audio thread).
  void OnScriptDeviceChanged();

  // The library's callback of a run (context: the run's own record).
  static void DispatchEventBatch(void* context, const TMotivixEmittedEvent* batch);

private:
  TMotivixTimeBase TimeBase() const;
  bool SetTriggerEvents();
  void DropInstance();
  // The failure's text to the script device as its runtime error, then back to the library.
  void ReportFailure(const TMotivixResult& result);

  TObservableBang mChanged;
  int mSampleRate = 44100;
  float mBeatsPerMinute = 120.0f;
  int mBeatsPerBar = 4;
  TTriggerEvent mTriggerEvents[kMaxTriggerEvents];
  int mTriggerEventCount = 0;
  void* mpInstance = nullptr;
  int64_t mPosition = 0;
  void* mpReplacedReceiver = nullptr;
  TReplacedListener mReplacedListener = nullptr;
  TPtr<TPlayerInstrumentPhrase> mpPhrase;
};
