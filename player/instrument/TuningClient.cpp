/*
 * Turns note numbers and scale steps into frequencies and semitone corrections. The stepping code
 * in the base class relies only on the three virtual queries, so it works the same over a tuning
 * map and over the MTS-ESP library. FractionalRetuning and StepsBetween both walk from note to
 * note through NextMappedNoteUp and NextMappedNoteDown, passing the returned note back in as the
 * next start. The library's functions are looked up once and shared by the clients made later.
 */
#include "player/instrument/TuningClient.h"

#include "formats/tuning/TuningTable.h"

#include <dlfcn.h>

#include <cmath>
#include <tuple>

namespace {

// A remainder of steps below this counts as none, which spares the lookup of a neighbouring note.
constexpr double kTuningNoFraction = 1e-12;

double EqualTemperedFrequency(int note) { return 440.0 * std::exp2((note - 69) / 12.0); }

// A retuning from a frequency; 0 for an unmapped note (-1 Hz) or anything not finite.
double RetuningFromFrequency(double frequency, int note) {
  // Written as a negated comparison so that NaN is caught along with zero and negative values.
  if (!(frequency > 0.0)) {
    return 0.0;
  }
  // For note 69 a frequency of 466.16 Hz gives about +1 semitone, and 440 Hz gives 0.
  const double semitones = 12.0 * std::log2(frequency / 440.0) + 69.0 - note;
  return std::isfinite(semitones) ? semitones : 0.0;
}

}  // namespace

// ---- the steps between mapped notes

std::pair<double, int> TTuningClient::NextMappedNoteUp(int note) const {
  double last = NoteFrequency(note);
  if (note >= kHighestNote) {
    return {last, kHighestNote};
  }
  // Notes that repeat a frequency are one step: from the first of 400, 400, 420 Hz the walk passes
  // the second and returns the third.
  for (int candidate = note + 1; candidate < kHighestNote; ++candidate) {
    const double frequency = NoteFrequency(candidate);
    if (!IsNoteUnmapped(candidate) && frequency != last) {
      return {frequency, candidate};
    }
    // Follows unmapped notes as well, so a candidate is compared with its direct neighbour and not
    // with the starting note.
    last = frequency;
  }
  return {last, kHighestNote};
}

std::pair<double, int> TTuningClient::NextMappedNoteDown(int note) const {
  double last = NoteFrequency(note);
  if (note <= 0) {
    return {last, 0};
  }
  for (int candidate = note - 1; candidate >= 0; --candidate) {
    const double frequency = NoteFrequency(candidate);
    if (!IsNoteUnmapped(candidate) && frequency != last) {
      return {frequency, candidate};
    }
    last = frequency;
  }
  return {last, -1};
}

// Counts by frequency, not by note number. With distinct rising frequencies, 60 to 62 looks at 61,
// still below the target, then at 62, and returns 2. The test on the note ends the walk at the
// edge of the range if the target is never reached.
int TTuningClient::StepsBetween(int from, int to) const {
  const double target = NoteFrequency(to);
  int count = 1;
  if (to > from) {
    auto [frequency, note] = NextMappedNoteUp(from);
    while (frequency < target && note < kHighestNote) {
      ++count;
      std::tie(frequency, note) = NextMappedNoteUp(note);
    }
    return count;
  }
  auto [frequency, note] = NextMappedNoteDown(from);
  while (target < frequency && note > 0) {
    ++count;
    std::tie(frequency, note) = NextMappedNoteDown(note);
  }
  return -count;
}

double TTuningClient::FractionalRetuning(int note, double steps) const {
  if (std::fabs(steps) < kTuningNoFraction) {
    const double retuning = RetuningInSemitones(note);
    return std::isfinite(retuning) ? retuning : 0.0;
  }
  double frequency = NoteFrequency(note);
  int current = note;
  if (steps > 0.0) {
    const double whole = std::floor(steps);
    for (int step = 0; step < static_cast<int>(whole); ++step) {
      std::tie(frequency, current) = NextMappedNoteUp(current);
    }
    const double rest = steps - whole;
    if (rest > kTuningNoFraction) {
      frequency += (NextMappedNoteUp(current).first - frequency) * rest;
    }
  } else {
    // Rounding toward zero keeps the rest negative: -2.5 steps become two steps down and a rest of
    // -0.5.
    const double whole = std::ceil(steps);
    for (int step = 0; step < static_cast<int>(-whole); ++step) {
      std::tie(frequency, current) = NextMappedNoteDown(current);
    }
    const double rest = steps - whole;
    if (rest < -kTuningNoFraction) {
      // Both the difference and the rest are normally negative here: from 200 Hz toward 190 Hz
      // with a rest of -0.5 the result is 200 - 5 = 195 Hz.
      frequency -= (NextMappedNoteDown(current).first - frequency) * rest;
    }
  }
  if (!(frequency > 0.0)) {
    return 0.0;
  }
  // The steps are subtracted because the voice adds them itself; in equal temperament whole steps
  // therefore give 0.
  const double semitones = 12.0 * std::log2(frequency / 440.0) + 69.0 - (note + steps);
  return std::isfinite(semitones) ? semitones : 0.0;
}

// ---- the tuning map

bool TTuningMapClient::IsNoteUnmapped(int note) const { return mpMap->NoteToFrequency(note) < 0.0; }

double TTuningMapClient::RetuningInSemitones(int note) const {
  return RetuningFromFrequency(mpMap->NoteToFrequency(note), note);
}

double TTuningMapClient::NoteFrequency(int note) const { return mpMap->NoteToFrequency(note); }

// ---- the MTS-ESP client library

// The library's queries, each asked without a MIDI channel (-1).
struct TMTSTuningClient::TQueries {
  bool (*mHasMaster)() = nullptr;
  bool (*mShouldFilterNote)(char note, char channel) = nullptr;
  double (*mRetuningInSemitones)(char note, char channel) = nullptr;
  double (*mNoteToFrequency)(char note, char channel) = nullptr;
};

namespace {

// Resolved once for the one library of the process; a library without one of the queries
// counts as having no master.
const TMTSTuningClient::TQueries* ResolveMtsQueries(void* library);

}  // namespace

// A null library never reaches the lookup, so it cannot settle the process-wide result for later
// clients.
TMTSTuningClient::TMTSTuningClient(void* library) : mpQueries(library ? ResolveMtsQueries(library) : nullptr) {}

bool TMTSTuningClient::HasMaster() const { return mpQueries && mpQueries->mHasMaster(); }

bool TMTSTuningClient::IsNoteUnmapped(int note) const {
  return mpQueries && mpQueries->mShouldFilterNote(static_cast<char>(note), -1);
}

double TMTSTuningClient::RetuningInSemitones(int note) const {
  if (!mpQueries) {
    return 0.0;
  }
  const double retuning = mpQueries->mRetuningInSemitones(static_cast<char>(note), -1);
  return std::isfinite(retuning) ? retuning : 0.0;
}

double TMTSTuningClient::NoteFrequency(int note) const {
  return mpQueries ? mpQueries->mNoteToFrequency(static_cast<char>(note), -1) : EqualTemperedFrequency(note);
}

namespace {

const TMTSTuningClient::TQueries* ResolveMtsQueries(void* library) {
  // The first caller resolves; the library stays loaded until the process unloads it.
  static const TMTSTuningClient::TQueries* const kResolved = [library]() -> const TMTSTuningClient::TQueries* {
    // Static because the returned pointer is kept by clients long after this lambda has ended.
    static TMTSTuningClient::TQueries queries;
    queries.mHasMaster = reinterpret_cast<bool (*)()>(dlsym(library, "MTS_HasMaster"));
    queries.mShouldFilterNote = reinterpret_cast<bool (*)(char, char)>(dlsym(library, "MTS_ShouldFilterNote"));
    queries.mRetuningInSemitones =
        reinterpret_cast<double (*)(char, char)>(dlsym(library, "MTS_RetuningInSemitones"));
    queries.mNoteToFrequency = reinterpret_cast<double (*)(char, char)>(dlsym(library, "MTS_NoteToFrequency"));
    const bool complete =
        queries.mHasMaster && queries.mShouldFilterNote && queries.mRetuningInSemitones && queries.mNoteToFrequency;
    // An incomplete table is never handed out, so the clients test one pointer and then call the
    // queries without further checks.
    return complete ? &queries : nullptr;
  }();
  return kResolved;
}

}  // namespace
