/* A stand-in for the outside pattern library: every entry the player resolves. The entries of
   the phrase script render answer what the test scripted through the stand_in_motivix_*
   functions (a compile failure, a parameter set of n entries, events at given times or at a
   period). Pattern instances (new_pattern_instance) are the library's own objects: their
   memory comes through the allocation callbacks that initialize was given, and they run,
   advance and take time bases and trigger events like the library's; their runs emit the
   scripted batches (stand_in_motivix_add_batch, up to 12 notes each, 254 and 255 included) at
   the batches' instance times. Nothing here allocates from the system: the render and the
   processors call it on the audio thread under the allocation trap. Built a second time with
   LUMBO_STAND_IN_INCOMPLETE, which leaves out the last entry. */

#include "model/phrase/MotivixTypes.h"

#include <stdlib.h>
#include <string.h>

/* Default visibility keeps the entry in the library's dynamic symbol table even when the build
   hides symbols, so that a lookup by name finds it. */
#define STAND_IN_EXPORT __attribute__((visibility("default")))
#define STAND_IN_MAX_EVENTS 64
#define STAND_IN_MAX_PARAMETERS 32

/* The script and the counters are plain statics, neither locked nor atomic: a test that scripts on
   one thread and renders on another has to order the two itself. */
static char gCompileError[2048];
static int gFailCompile;
static int gParameterCount;
static char gIdentifiers[STAND_IN_MAX_PARAMETERS][16];
static TMotivixParameter gParameters[STAND_IN_MAX_PARAMETERS];
static TMotivixParameterSet gParameterSet;
static uint64_t gTimes[STAND_IN_MAX_EVENTS];
static uint64_t gLengths[STAND_IN_MAX_EVENTS];
static uint8_t gNotes[STAND_IN_MAX_EVENTS];
static int gEventCount;
static uint64_t gPeriod;
static int gDroppedPatterns;
static int gDroppedErrors;
/* -1 stands for no trigger, as 0 is itself a note number. This one belongs to the compiled
   pattern; each instance keeps its own. */
static int gTriggerNote = -1;
static int gPattern; /* the one pattern's address is the handle */
/* End of the last render, exclusive, and so the start of the next window. It is one value for the
   one pattern handle: a successful compilation sets it back to 0 and the next render starts over. */
static uint64_t gRenderedUntil;
static int gRuns;
static int gFailRun;
static char gRunError[256];
static int gLongIdentifier;
static char gLongIdentifierText[80];
static char gCompiledScript[4096]; /* the text of the last compilation, cut to fit */

/* Declared ahead because the reset below needs it, while the instance state it clears is defined
   further down. */
static void ResetInstances(void);

/* Puts the script and the counters back between tests. The allocation callbacks stay, so the
   library remains initialized, and so do the instances still held, with their live count. */
STAND_IN_EXPORT void stand_in_motivix_reset(void) {
  ResetInstances();
  gFailCompile = 0;
  gParameterCount = 0;
  gEventCount = 0;
  gPeriod = 0;
  gDroppedPatterns = 0;
  gDroppedErrors = 0;
  gTriggerNote = -1;
  gRenderedUntil = 0;
  gRuns = 0;
  gFailRun = 0;
  gLongIdentifier = 0;
  gCompiledScript[0] = '\0';
}
STAND_IN_EXPORT const char* stand_in_motivix_compiled_script(void) { return gCompiledScript; }
STAND_IN_EXPORT void stand_in_motivix_fail_compile(const char* text) {
  strncpy(gCompileError, text, sizeof gCompileError - 1);
  /* strncpy writes no terminator when the text fills the whole length, so the last byte is set by
     hand; a text over 2047 bytes is cut there. */
  gCompileError[sizeof gCompileError - 1] = '\0';
  /* Stays set until the reset: every compilation up to then fails with this text. */
  gFailCompile = 1;
}
STAND_IN_EXPORT void stand_in_motivix_set_parameter_count(int count) {
  /* A larger count is cut to the size of the static arrays: 40 gives 32 parameters. */
  gParameterCount = count < STAND_IN_MAX_PARAMETERS ? count : STAND_IN_MAX_PARAMETERS;
}
/* One note per event at the given sample times. */
STAND_IN_EXPORT void stand_in_motivix_set_events(const uint64_t* times, const uint64_t* lengths, const uint8_t* notes,
                                                 int count) {
  /* Copies into fixed arrays, so the caller's arrays may go after the call. Of 70 events the first
     64 are kept, and a new call replaces the former list rather than adding to it. */
  gEventCount = count < STAND_IN_MAX_EVENTS ? count : STAND_IN_MAX_EVENTS;
  for (int i = 0; i < gEventCount; ++i) {
    gTimes[i] = times[i];
    gLengths[i] = lengths[i];
    gNotes[i] = notes[i];
  }
}
/* A C-4 every period samples, for as long as the render runs. */
STAND_IN_EXPORT void stand_in_motivix_set_event_period(uint64_t period) { gPeriod = period; }
STAND_IN_EXPORT int stand_in_motivix_dropped_patterns(void) { return gDroppedPatterns; }
STAND_IN_EXPORT int stand_in_motivix_dropped_errors(void) { return gDroppedErrors; }
STAND_IN_EXPORT int stand_in_motivix_trigger_note(void) { return gTriggerNote; }

/* The common answer of the entries that succeed. The pointer is the handle or result to give back,
   or NULL where the entry has nothing to return. */
static TMotivixResult StandInSuccess(void* pointer) {
  TMotivixResult result;
  result.mSucceeded = 1;
  result.mPayload.mPointer = pointer;
  return result;
}

/* Both are NULL until an initialize succeeds and again after finalize; the code that calls them
   checks for that first. */
static TMotivixAllocFunction gAlloc;
static TMotivixFreeFunction gFree;
static char gInitializeError[512];
static int gFailInitialize;

/* The next initialize fails with the text. */
STAND_IN_EXPORT void stand_in_motivix_fail_initialize(const char* text) {
  strncpy(gInitializeError, text, sizeof gInitializeError - 1);
  gInitializeError[sizeof gInitializeError - 1] = '\0';
  gFailInitialize = 1;
}
/* What the library takes and gives back through the callbacks initialize handed it. */
STAND_IN_EXPORT void* stand_in_motivix_allocate(uintptr_t size, uintptr_t alignment) {
  return gAlloc ? gAlloc(size, alignment) : NULL;
}
STAND_IN_EXPORT void stand_in_motivix_free(void* block) {
  if (gFree) {
    gFree(block);
  }
}
STAND_IN_EXPORT int stand_in_motivix_has_callbacks(void) { return gAlloc != NULL && gFree != NULL; }

STAND_IN_EXPORT TMotivixResult initialize(TMotivixAllocFunction alloc, TMotivixFreeFunction release) {
  TMotivixResult result;
  if (gFailInitialize) {
    /* The failure is used up by one call: the next initialize succeeds without any further
       scripting. The callbacks of a failed call are not taken, and those from before stay in
       force. */
    gFailInitialize = 0;
    result.mSucceeded = 0;
    result.mPayload.mError = gInitializeError;
    return result;
  }
  gAlloc = alloc;
  gFree = release;
  result.mSucceeded = 1;
  result.mPayload.mPointer = NULL;
  return result;
}
/* Tells the test that it ran: the library is gone by the time the test looks. */
STAND_IN_EXPORT void finalize(void) {
  /* From here on stand_in_motivix_allocate answers NULL and drop_pattern gives no memory back, so
     instances have to be dropped before finalize if their blocks are to reach the free callback. */
  gAlloc = NULL;
  gFree = NULL;
  setenv("LUMBO_MOTIVIX_STAND_IN_FINALIZED", "1", 1);
}
STAND_IN_EXPORT void drop_error_string(const char* text) {
  (void)text;
  /* Only counted, not freed: the error texts handed out are static buffers or a literal. The count
     lets a test see that the player gave each error back. */
  ++gDroppedErrors;
}
STAND_IN_EXPORT void drop_parameter_set(const TMotivixParameterSet* set) { (void)set; }
STAND_IN_EXPORT void new_pattern_from_file(void) {}
STAND_IN_EXPORT TMotivixResult new_pattern_from_string(TMotivixTimeBase timeBase, int32_t flags, const char* script,
                                                       const char* name) {
  (void)timeBase;
  (void)flags;
  (void)name;
  /* The text is kept before the failure is looked at, so a test can read the script of a failed
     compilation too. A null script is recorded as an empty one. */
  strncpy(gCompiledScript, script ? script : "", sizeof gCompiledScript - 1);
  gCompiledScript[sizeof gCompiledScript - 1] = '\0';
  if (gFailCompile) {
    TMotivixResult result;
    result.mSucceeded = 0;
    result.mPayload.mError = gCompileError;
    return result;
  }
  gRenderedUntil = 0;
  /* Every compilation answers the same address, so two compiled patterns can't be told apart and
     share the scripted events and the render position. */
  return StandInSuccess(&gPattern);
}
/* ---- pattern instances */

#define STAND_IN_MAX_BATCHES 64
/* Marks a live instance in its first field, so that entries taking either kind of handle can tell
   an instance from the compiled pattern. */
#define STAND_IN_INSTANCE_MAGIC 0x1257A9CEu

/* The values are the entry numbers that tests pass to stand_in_motivix_fail_instance_entry and the
   indexes into gFailing and gFailures. Slot 0 is unused, and the last name is the array size, so
   it must stay one above the highest entry. */
enum {
  kStandInNewInstance = 1,
  kStandInInstanceTrigger = 2,
  kStandInInstanceRun = 3,
  kStandInInstanceAdvance = 4,
  kStandInInstanceTimeBase = 5,
  kStandInFailureKinds = 6
};

/* The state of one instance, held in a block from the alloc callback. The position is the instance
   time up to which it has run or advanced, exclusive; it starts at 0 and never goes back. */
typedef struct TStandInInstance {
  uint32_t mMagic;
  void* mPattern;
  TMotivixTimeBase mTimeBase;
  uint64_t mPosition;
  int mTriggerNote;
  float mTriggerVolume;
  float mTriggerPanning;
} TStandInInstance;

typedef struct TStandInBatch {
  uint64_t mTime;
  uint64_t mLength;
  uint64_t mCount;
  TMotivixNoteEvent mNotes[kMotivixMaxNotesPerEvent];
} TStandInBatch;

/* The batches are shared by all instances and are not consumed by a run: each instance emits them
   by its own position, so two instances run to the same time both emit the same batch. */
static TStandInBatch gBatches[STAND_IN_MAX_BATCHES];
static int gBatchCount;
static char gFailures[kStandInFailureKinds][256];
static int gFailing[kStandInFailureKinds];
static int gInstancesMade;
static int gInstancesLive;
static int gInstanceRuns;
static int gTimeBaseCalls;
static TMotivixTimeBase gLastTimeBase;
static TStandInInstance* gLastInstance;

/* Leaves gInstancesLive and gLastInstance alone, since instances can outlive a reset: their later
   drop still lowers the count, which would go below zero had it been cleared here. */
static void ResetInstances(void) {
  gBatchCount = 0;
  memset(gFailing, 0, sizeof gFailing);
  gInstancesMade = 0;
  gInstanceRuns = 0;
  gTimeBaseCalls = 0;
  memset(&gLastTimeBase, 0, sizeof gLastTimeBase);
}

/* A run of an instance emits this batch when it passes the instance time. */
STAND_IN_EXPORT void stand_in_motivix_add_batch(uint64_t time, uint64_t length, const TMotivixNoteEvent* notes,
                                                int count) {
  /* A full table ignores the batch without a sign to the caller: the 65th one is not emitted. */
  if (gBatchCount >= STAND_IN_MAX_BATCHES) {
    return;
  }
  TStandInBatch* batch = &gBatches[gBatchCount++];
  batch->mTime = time;
  batch->mLength = length;
  batch->mCount = (uint64_t)(count < kMotivixMaxNotesPerEvent ? count : kMotivixMaxNotesPerEvent);
  for (uint64_t i = 0; i < batch->mCount; ++i) {
    batch->mNotes[i] = notes[i];
  }
}
/* The entry (1 new_pattern_instance, 2 set_pattern_trigger_event on an instance, 3
   run_pattern_until_time on an instance, 4 advance_pattern_until_time, 5 set_pattern_time_base)
   fails with the text from now on; a null text makes it succeed again. */
STAND_IN_EXPORT void stand_in_motivix_fail_instance_entry(int entry, const char* text) {
  /* Keeps the index inside the arrays: 0, 6 and negative numbers do nothing. */
  if (entry <= 0 || entry >= kStandInFailureKinds) {
    return;
  }
  /* A null text clears the flag and leaves the old text in its buffer, where an error pointer
     handed out earlier can still be read. */
  gFailing[entry] = text != NULL;
  if (text) {
    strncpy(gFailures[entry], text, sizeof gFailures[entry] - 1);
    gFailures[entry][sizeof gFailures[entry] - 1] = '\0';
  }
}
STAND_IN_EXPORT int stand_in_motivix_instances_made(void) { return gInstancesMade; }
STAND_IN_EXPORT int stand_in_motivix_instances_live(void) { return gInstancesLive; }
STAND_IN_EXPORT int stand_in_motivix_instance_runs(void) { return gInstanceRuns; }
STAND_IN_EXPORT int stand_in_motivix_time_base_calls(void) { return gTimeBaseCalls; }
STAND_IN_EXPORT TMotivixTimeBase stand_in_motivix_last_time_base(void) { return gLastTimeBase; }
/* The newest instance still alive: its time base, position and trigger; -1 / 0 without one. */
STAND_IN_EXPORT TMotivixTimeBase stand_in_motivix_instance_time_base(void) {
  TMotivixTimeBase none;
  memset(&none, 0, sizeof none);
  return gLastInstance ? gLastInstance->mTimeBase : none;
}
STAND_IN_EXPORT int64_t stand_in_motivix_instance_position(void) {
  return gLastInstance ? (int64_t)gLastInstance->mPosition : -1;
}
STAND_IN_EXPORT int stand_in_motivix_instance_trigger_note(void) {
  return gLastInstance ? gLastInstance->mTriggerNote : -1;
}
STAND_IN_EXPORT float stand_in_motivix_instance_trigger_panning(void) {
  return gLastInstance ? gLastInstance->mTriggerPanning : 0.0f;
}
STAND_IN_EXPORT float stand_in_motivix_instance_trigger_volume(void) {
  return gLastInstance ? gLastInstance->mTriggerVolume : 0.0f;
}

/* Sorts handles for the entries that serve both kinds: NULL for a null handle or the compiled
   pattern, else the instance if its magic matches. The compiled pattern is ruled out by address
   before the magic is read, as it is a mere int. Any other handle must point to readable memory. */
static TStandInInstance* InstanceOf(void* handle) {
  if (!handle || handle == (void*)&gPattern) {
    return NULL;
  }
  TStandInInstance* instance = (TStandInInstance*)handle;
  return instance->mMagic == STAND_IN_INSTANCE_MAGIC ? instance : NULL;
}

/* Answers with the entry's own buffer rather than a copy, so scripting a new text for the same
   entry also changes what an earlier error pointer shows. */
static TMotivixResult StandInFailure(int entry) {
  TMotivixResult result;
  result.mSucceeded = 0;
  result.mPayload.mError = gFailures[entry];
  return result;
}

STAND_IN_EXPORT TMotivixResult new_pattern_instance(void* pattern, TMotivixTimeBase timeBase) {
  /* Looked at before the allocation, so a scripted failure takes no memory and leaves the counts
     as they were. */
  if (gFailing[kStandInNewInstance]) {
    return StandInFailure(kStandInNewInstance);
  }
  TStandInInstance* instance =
      gAlloc ? (TStandInInstance*)gAlloc(sizeof(TStandInInstance), sizeof(void*)) : NULL;
  /* Reached when the callback answers NULL and also when there is no callback, as before
     initialize; both look like a lack of memory to the caller. */
  if (!instance) {
    TMotivixResult result;
    result.mSucceeded = 0;
    result.mPayload.mError = "out of memory";
    return result;
  }
  memset(instance, 0, sizeof *instance);
  instance->mMagic = STAND_IN_INSTANCE_MAGIC;
  instance->mPattern = pattern;
  instance->mTimeBase = timeBase;
  instance->mTriggerNote = -1;
  ++gInstancesMade;
  ++gInstancesLive;
  gLastInstance = instance;
  return StandInSuccess(instance);
}
/* Takes both kinds of handle. The compiled pattern is static, so its drop is only counted, and a
   null handle counts there as well; an instance leaves the live count and its block goes back
   through the free callback. */
STAND_IN_EXPORT void drop_pattern(void* pattern) {
  TStandInInstance* instance = InstanceOf(pattern);
  if (!instance) {
    ++gDroppedPatterns;
    return;
  }
  instance->mMagic = 0;
  --gInstancesLive;
  /* There is no step back to an older instance. With A made and then B, dropping B leaves NULL
     although A lives, and the instance getters answer -1 or 0; dropping A first leaves B in place. */
  if (gLastInstance == instance) {
    gLastInstance = NULL;
  }
  if (gFree) {
    gFree(instance);
  }
}
STAND_IN_EXPORT TMotivixResult pattern_parameters(void* pattern) {
  (void)pattern;
  /* Fills the static entries anew on each call, so the pointers in an earlier answer stay valid
     and show the latest values. The identifiers follow the index: 0 gives "pa", 1 gives "pb". */
  for (int i = 0; i < gParameterCount; ++i) {
    gIdentifiers[i][0] = 'p';
    gIdentifiers[i][1] = (char)('a' + i);
    gIdentifiers[i][2] = '\0';
    gParameters[i].mIdentifier = gIdentifiers[i];
    gParameters[i].mName = "";
    gParameters[i].mType = 2;
    gParameters[i].mMinimum = 0.0;
    gParameters[i].mMaximum = 1.0;
    gParameters[i].mDefault = 0.0;
    gParameters[i].mStringValueCount = 0;
    gParameters[i].mStringValues = NULL;
  }
  /* Only the pointer of parameter 0 changes, and the next call without the switch sets it back.
     The long text has its own buffer because a row of gIdentifiers holds 16 bytes. */
  if (gLongIdentifier && gParameterCount > 0) {
    memset(gLongIdentifierText, 'x', 65);
    gLongIdentifierText[65] = '\0';
    gParameters[0].mIdentifier = gLongIdentifierText;
  }
  gParameterSet.mCount = (uint64_t)gParameterCount;
  gParameterSet.mParameters = gParameters;
  return StandInSuccess(&gParameterSet);
}
STAND_IN_EXPORT TMotivixResult set_pattern_parameter_value(void* pattern, const char* identifier, float value) {
  (void)pattern;
  (void)identifier;
  (void)value;
  return StandInSuccess(NULL);
}
STAND_IN_EXPORT TMotivixResult pattern_samples_per_step(void* pattern) {
  TMotivixResult result = StandInSuccess(pattern);
  /* Replaces the pointer payload that StandInSuccess filled in: this entry answers with a number,
     and pattern_step_count below does the same with an integer. */
  result.mPayload.mNumber = 11025.0;
  return result;
}
STAND_IN_EXPORT TMotivixResult pattern_step_count(void* pattern) {
  TMotivixResult result = StandInSuccess(pattern);
  result.mPayload.mInteger = 2;
  return result;
}
STAND_IN_EXPORT TMotivixResult set_pattern_time_base(void* pattern, TMotivixTimeBase timeBase) {
  TStandInInstance* instance = InstanceOf(pattern);
  /* The call and its time base are recorded before the failure check and for either kind of
     handle, so a test sees failed attempts too. The instance's own time base changes only on
     success. */
  ++gTimeBaseCalls;
  gLastTimeBase = timeBase;
  if (gFailing[kStandInInstanceTimeBase]) {
    return StandInFailure(kStandInInstanceTimeBase);
  }
  if (instance) {
    instance->mTimeBase = timeBase;
  }
  return StandInSuccess(NULL);
}
STAND_IN_EXPORT TMotivixResult set_pattern_trigger_event(void* pattern, const TMotivixNoteEvent* events,
                                                         uint64_t count) {
  TStandInInstance* instance = InstanceOf(pattern);
  /* A scripted failure touches instances only; the compiled pattern's trigger always succeeds. The
     two notes are kept apart, so a trigger on an instance leaves gTriggerNote as it was. */
  if (instance) {
    if (gFailing[kStandInInstanceTrigger]) {
      return StandInFailure(kStandInInstanceTrigger);
    }
    /* A count of 0 clears the trigger to -1 and zeroes volume and panning without reading the
       events, which may then be null. */
    instance->mTriggerNote = count > 0 ? events[0].mNote : -1;
    instance->mTriggerVolume = count > 0 ? events[0].mVolume : 0.0f;
    instance->mTriggerPanning = count > 0 ? events[0].mPanning : 0.0f;
    return StandInSuccess(NULL);
  }
  gTriggerNote = count > 0 ? events[0].mNote : -1;
  return StandInSuccess(pattern);
}

/* Parameter 0 gets an identifier of 65 characters. */
STAND_IN_EXPORT void stand_in_motivix_use_long_identifier(int on) { gLongIdentifier = on; }
/* The test runs fail with the text. */
STAND_IN_EXPORT void stand_in_motivix_fail_run(const char* text) {
  strncpy(gRunError, text, sizeof gRunError - 1);
  gRunError[sizeof gRunError - 1] = '\0';
  gFailRun = 1;
}
STAND_IN_EXPORT int stand_in_motivix_runs(void) { return gRuns; }

/* A test run emits the scripted events (at any time) or the periodic one. */
STAND_IN_EXPORT TMotivixResult run_pattern(void* pattern, void* context, TMotivixEventCallback callback) {
  /* Counted before the failure check, so failed runs are included. */
  ++gRuns;
  if (gFailRun) {
    TMotivixResult result;
    result.mSucceeded = 0;
    result.mPayload.mError = gRunError;
    return result;
  }
  /* Emits a single event at time 0 however many are scripted: the first scripted note with its
     length, or note 48 lasting one period when no events are set. With neither, the run succeeds
     and calls nothing. */
  if (gEventCount > 0 || gPeriod > 0) {
    TMotivixNoteEvent note;
    memset(&note, 0, sizeof note);
    note.mNote = gEventCount > 0 ? gNotes[0] : 48;
    note.mInstrument = -1;
    note.mVolume = 1.0f;
    TMotivixEmittedEvent event;
    event.mTime = 0;
    event.mLength = gEventCount > 0 ? gLengths[0] : gPeriod;
    event.mNoteCount = 1;
    event.mNotes = &note;
    /* The event and its note live on this stack frame, so the callback has to copy what it wants
       to keep. */
    callback(context, &event);
  }
  return StandInSuccess(pattern);
}
/* An instance emits the scripted batches whose time lies in [position, time). */
static TMotivixResult RunInstanceUntil(TStandInInstance* instance, uint64_t time, void* context,
                                       TMotivixEventCallback callback) {
  ++gInstanceRuns;
  /* A failed run is counted but emits nothing and leaves the position, so the next run that
     succeeds still covers the same stretch. */
  if (gFailing[kStandInInstanceRun]) {
    return StandInFailure(kStandInInstanceRun);
  }
  for (int i = 0; i < gBatchCount; ++i) {
    const TStandInBatch* batch = &gBatches[i];
    /* Half open, so consecutive runs neither miss nor repeat a batch: runs to 512 and then to 1024
       emit a batch at 512 in the second one only. Batches come out in the order they were added,
       not sorted by time. */
    if (batch->mTime >= instance->mPosition && batch->mTime < time) {
      TMotivixEmittedEvent event;
      event.mTime = batch->mTime;
      event.mLength = batch->mLength;
      event.mNoteCount = batch->mCount;
      event.mNotes = batch->mNotes;
      callback(context, &event);
    }
  }
  /* A run to an earlier time emits nothing and must not pull the position back, or batches already
     emitted would come again. */
  if (time > instance->mPosition) {
    instance->mPosition = time;
  }
  return StandInSuccess(NULL);
}

STAND_IN_EXPORT TMotivixResult run_pattern_until_time(void* pattern, uint64_t time, void* context,
                                                      TMotivixEventCallback callback) {
  TStandInInstance* instance = InstanceOf(pattern);
  /* An instance runs through its batches; the compiled pattern goes on below with the scripted
     events and the period, from gRenderedUntil up to but without time. */
  if (instance) {
    return RunInstanceUntil(instance, time, context, callback);
  }
  /* One note and one event are reused for all callbacks of this render and overwritten for the
     next, so their addresses mean nothing after a callback returns. */
  TMotivixNoteEvent note;
  memset(&note, 0, sizeof note);
  note.mInstrument = -1;
  note.mVolume = 1.0f;
  TMotivixEmittedEvent event;
  event.mNoteCount = 1;
  event.mNotes = &note;
  for (int i = 0; i < gEventCount; ++i) {
    if (gTimes[i] >= gRenderedUntil && gTimes[i] < time) {
      note.mNote = gNotes[i];
      event.mTime = gTimes[i];
      event.mLength = gLengths[i];
      callback(context, &event);
    }
  }
  if (gPeriod > 0) {
    /* Rounds the window's start up to a multiple of the period. With a period of 300 and a start
       of 1000, 1299 / 300 * 300 gives 1200, and a render to 1600 emits 1200 and 1500. A start of
       exactly 1200 stays 1200, as the render before stopped short of it. */
    uint64_t first = (gRenderedUntil + gPeriod - 1) / gPeriod * gPeriod;
    for (uint64_t at = first; at < time; at += gPeriod) {
      note.mNote = 48;
      event.mTime = at;
      event.mLength = gPeriod;
      callback(context, &event);
    }
  }
  /* Taken as it is, unlike an instance's position: a smaller time moves the next window back. */
  gRenderedUntil = time;
  return StandInSuccess(pattern);
}
#ifndef LUMBO_STAND_IN_INCOMPLETE
STAND_IN_EXPORT TMotivixResult advance_pattern_until_time(void* pattern, uint64_t time) {
  TStandInInstance* instance = InstanceOf(pattern);
  if (gFailing[kStandInInstanceAdvance]) {
    return StandInFailure(kStandInInstanceAdvance);
  }
  /* Moves the position without any callback, so what lies between is skipped for good by this
     instance: advanced from 100 to 500, it never emits a batch at 300, while one at 500 comes with
     the next run past it. Other handles succeed with nothing done. */
  if (instance && time > instance->mPosition) {
    instance->mPosition = time;
  }
  return StandInSuccess(NULL);
}
#endif
