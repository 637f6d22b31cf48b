#pragma once

// TTuningClient: where a tuned instrument takes its notes' frequencies from: the MTS-ESP master
// through the client library (TMTSTuningClient) or the instrument's own tuning map
// (TTuningMapClient). Clients are short-lived values on the stack around a borrowed source.
//
// Pitches inside a tuned voice count scale steps; FractionalRetuning turns note + steps into
// the semitone correction against 12-tone equal temperament (A4 = note 69 = 440 Hz) that the
// voice adds before its step. A note the source leaves unmapped (map frequency -1) or a
// retuning that is not finite gives 0 semitones, never NaN.
//
// Audio role; no client allocates or locks.

#include <utility>

class TTuningTable;

class TTuningClient {
public:
  static constexpr int kHighestNote = 127;

  virtual bool IsNoteUnmapped(int note) const = 0;
  // The deviation from equal temperament, in semitones.
  virtual double RetuningInSemitones(int note) const = 0;
  // Hz.
  virtual double NoteFrequency(int note) const = 0;

  // The next note up whose frequency differs from the last one seen, with that frequency;
  // note 127 (with the last frequency seen) when there is none.
  std::pair<double, int> NextMappedNoteUp(int note) const;
  // Mirrored downward; -1 when there is none.
  std::pair<double, int> NextMappedNoteDown(int note) const;
  // Mapped steps from one note to the other: positive upward, negative downward or for equal
  // notes (-1).
  int StepsBetween(int from, int to) const;
  double FractionalRetuning(int note, double steps) const;

protected:
  // Not deleted through the interface.
  ~TTuningClient() = default;
};

// The instrument's tuning map.
class TTuningMapClient final : public TTuningClient {
public:
  explicit TTuningMapClient(const TTuningTable* map) : mpMap(map) {}

  bool IsNoteUnmapped(int note) const override;
  double RetuningInSemitones(int note) const override;
  double NoteFrequency(int note) const override;

private:
  const TTuningTable* mpMap;
};

// The MTS-ESP master through the client library; without the library (or one of its queries)
// there is no master: no note is filtered or retuned and frequencies are equal-tempered.
class TMTSTuningClient final : public TTuningClient {
public:
  // The library's queries, resolved once per process.
  struct TQueries;

  // The loaded client library (MtsEspLibrary()), or null.
  explicit TMTSTuningClient(void* library);

  // Whether the library reports a connected master.
  bool HasMaster() const;
  bool IsNoteUnmapped(int note) const override;
  double RetuningInSemitones(int note) const override;
  double NoteFrequency(int note) const override;

private:
  const TQueries* mpQueries;
};
