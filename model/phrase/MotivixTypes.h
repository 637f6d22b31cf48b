#pragma once

// The C forms that the outside pattern library "motivix" exchanges with its callers: the
// phrase script render of the model and the phrase script processors of the instrument voices
// share them. They are plain records in the library's C layout; their sizes are fixed
// (static_asserts below) because the library is built apart from this program.
//
// Every call returns a TMotivixResult: a success flag and an 8-byte payload, on success the
// call's result (a pattern, a parameter set, a number), on failure an error text that belongs
// to the library and goes back to it through drop_error_string.
//
// The typed entry table (TMotivixFunctions) is what the player's loader fills from the loaded
// library; the model reaches it through MotivixFunctions(), null while no library is loaded.

// The records are C as well: the test stand-in of the library is written in C against them.
#ifdef __cplusplus
#include <cstdint>
extern "C" {
#else
#include <stdint.h>
#endif

typedef struct TMotivixResult {
  int32_t mSucceeded;
  union {
    void* mPointer;
    int64_t mInteger;
    double mNumber;
    const char* mError;
  } mPayload;
} TMotivixResult;

// The song's timing for a new pattern.
typedef struct TMotivixTimeBase {
  float mBeatsPerMinute;
  int32_t mBarLength;
  int32_t mSampleRate;
} TMotivixTimeBase;

// One note of an event. Notes 0..119, 254 empty, 255 note-off (other values count as 119);
// instrument -1 none; volume 1.0 none; panning -1..1, 0 none; delay a fraction of the event's
// length.
typedef struct TMotivixNoteEvent {
  uint8_t mNote;
  uint8_t mPadding[3];
  int32_t mInstrument;
  float mVolume;
  float mPanning;
  float mDelay;
} TMotivixNoteEvent;

enum { kMotivixMaxNotesPerEvent = 12, kMotivixEmptyNote = 254, kMotivixNoteOff = 255 };

// An event as the render stores it: time and length in samples, at most 12 notes.
typedef struct TMotivixRenderedEvent {
  uint64_t mTime;
  uint64_t mLength;
  uint64_t mNoteCount;
  TMotivixNoteEvent mNotes[kMotivixMaxNotesPerEvent];
} TMotivixRenderedEvent;

// An event as run_pattern_until_time emits it: the notes stay the library's.
typedef struct TMotivixEmittedEvent {
  uint64_t mTime;
  uint64_t mLength;
  uint64_t mNoteCount;
  const TMotivixNoteEvent* mNotes;
} TMotivixEmittedEvent;

// One input parameter of a compiled pattern, and the set of them (the library's until
// drop_parameter_set).
typedef struct TMotivixParameter {
  const char* mIdentifier;
  const char* mName;
  int32_t mType;
  double mMinimum;
  double mMaximum;
  double mDefault;
  uint64_t mStringValueCount;
  const char* const* mStringValues;
} TMotivixParameter;

typedef struct TMotivixParameterSet {
  uint64_t mCount;
  const TMotivixParameter* mParameters;
} TMotivixParameterSet;

typedef void (*TMotivixEventCallback)(void* context, const TMotivixEmittedEvent* event);

// The memory callbacks the library allocates through once initialize has them: the program's
// script pool, never the system heap.
typedef void* (*TMotivixAllocFunction)(uintptr_t size, uintptr_t alignment);
typedef void (*TMotivixFreeFunction)(void* block);

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(TMotivixResult) == 16, "flag, padding and an 8-byte payload");
static_assert(sizeof(TMotivixTimeBase) == 12, "tempo, bar length, sample rate");
static_assert(sizeof(TMotivixNoteEvent) == 20, "the library's note event");
static_assert(sizeof(TMotivixRenderedEvent) == 264, "time, length, count and 12 notes");

// The entries the phrase script render and processors call, resolved from the loaded library.
struct TMotivixFunctions {
  void (*mDropErrorString)(const char* text);
  void (*mDropParameterSet)(const TMotivixParameterSet* set);
  TMotivixResult (*mNewPatternFromString)(TMotivixTimeBase timeBase, int32_t flags, const char* script,
                                          const char* name);
  void (*mDropPattern)(void* pattern);
  TMotivixResult (*mPatternParameters)(void* pattern);
  TMotivixResult (*mSetPatternParameterValue)(void* pattern, const char* identifier, float value);
  TMotivixResult (*mPatternSamplesPerStep)(void* pattern);
  TMotivixResult (*mPatternStepCount)(void* pattern);
  TMotivixResult (*mSetPatternTriggerEvent)(void* pattern, const TMotivixNoteEvent* events, uint64_t count);
  TMotivixResult (*mRunPatternUntilTime)(void* pattern, uint64_t time, void* context, TMotivixEventCallback callback);
  // The instances of a pattern that the phrase script processors run (given back with
  // mDropPattern); run_pattern_until_time runs them as it runs a pattern.
  TMotivixResult (*mNewPatternInstance)(void* pattern, TMotivixTimeBase timeBase);
  TMotivixResult (*mSetPatternTimeBase)(void* instance, TMotivixTimeBase timeBase);
  TMotivixResult (*mAdvancePatternUntilTime)(void* instance, uint64_t time);
};

// The table of the loaded library; null while none is loaded. Any thread (the loader sets it
// while no render runs).
const TMotivixFunctions* MotivixFunctions();
// The loader's: the table of a library just loaded, or null when it is unloaded. The table
// must outlive its use.
void SetMotivixFunctions(const TMotivixFunctions* functions);
#endif
