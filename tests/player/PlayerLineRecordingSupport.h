/*
 * Turns the processing of a pattern line into text that a test can compare. The test fills the one
 * line of the source and sets the public switches, the processor calls the receivers of its
 * columns, and all receivers append to the processor's one log, so calls to different columns keep
 * their overall order. The recorded calls change no other state: notes, instruments and flags stay
 * as the test set them.
 */
#pragma once

// What the line processing tests share: an effect receiver that logs every call as one text
// ("column: operation arguments"), a line source with one line and settable column
// visibility, lines built from the compact text form of pattern lines, and a line processor
// over recording receivers.

#include "model/pattern/PatternLine.h"
#include "player/common/PlayerPatternLine.h"
#include "player/common/PlayerPatternLineContainer.h"
#include "player/song/PlayerPatternLineProcessor.h"
#include "player/voices/PlayerPatternLineFxProcessor.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class TRecordingLineFx : public TPlayerPatternLineFxProcessor {
public:
  // The log is borrowed and has to outlive the receiver; several receivers may share it, told
  // apart by the column number.
  TRecordingLineFx(int column, std::vector<std::string>* log) : mColumn(column), mpLog(log) {}

  int CurrentNote() const override { return mCurrentNote; }
  int BaseNote() const override { return mBaseNote; }
  int CurrentInstrument() const override { return mCurrentInstrument; }
  // Shares the field of the current instrument, so the two cannot be made to differ, unlike the
  // two notes.
  int BaseInstrument() const override { return mCurrentInstrument; }
  int CurrentVelocity() const override { return 127; }
  int BaseVelocity() const override { return 127; }
  void TriggerNoteOn(int note, int instrument, float volume, TCharacterPair volumeCharacters, float panning,
                     TCharacterPair panningCharacters, int sampleOffset, int phraseTrigger, bool glide, bool backwards,
                     int delay, bool retrigger) override {
    char text[160];
    // A character pair holds its first character in the high byte: 'M' and '2', 0x4D32, print as
    // "M2". The glide, backwards and retrigger flags print as 0 or 1, and the floats are rounded
    // to three places, 0.5 as 0.500.
    std::snprintf(text, sizeof text, "on %d i%d v%.3f %c%c p%.3f %c%c s%d z%d g%d b%d d%d r%d", note, instrument,
                  volume, volumeCharacters >> 8, volumeCharacters & 0xFF, panning, panningCharacters >> 8,
                  panningCharacters & 0xFF, sampleOffset, phraseTrigger, glide, backwards, delay, retrigger);
    Log(text);
  }
  // The release velocity is left out of the text, so a test on the log cannot see it.
  void TriggerNoteOff(int delay, int releaseVelocity) override { Log("off d" + std::to_string(delay)); }
  void StopOutputNotes(int delay) override { Log("stopout d" + std::to_string(delay)); }
  void TriggerNoteCut(int delay) override { Log("cut d" + std::to_string(delay)); }
  void MemorizeRetriggerOffset(int delay) override { Log("memorize d" + std::to_string(delay)); }
  void ResetRetriggerOffset(int delay) override { Log("resetretrigger d" + std::to_string(delay)); }
  void TriggerAftertouch(int instrument, int note, int value, int delay) override {
    Log(Text("aftertouch", instrument, note, value, delay));
  }
  void SendControlChange(int instrument, int controller, int value, int delay) override {
    Log(Text("cc", instrument, controller, value, delay));
  }
  void SendChannelPressure(int instrument, int value, int delay) override {
    Log(Text("pressure", instrument, value, delay));
  }
  void SendPitchBend(int instrument, int high, int low, int delay) override {
    Log(Text("bend", instrument, high, low, delay));
  }
  void SendProgramChange(int instrument, int program, int delay) override {
    Log(Text("program", instrument, program, delay));
  }
  // Answers from the field alone: ResetModulation logs its call and does not clear it, so the
  // answer stays the same until the test changes it.
  bool NeedsModulationReset() const override { return mNeedsModulationReset; }
  void ResetModulation(int delay) override { Log("resetmodulation d" + std::to_string(delay)); }
  void SetColumnVolume(float volume, int delay) override { Log(FloatText("volume", volume, delay)); }
  void SetColumnPanning(float panning, int delay) override { Log(FloatText("panning", panning, delay)); }
  void RestartColumnVolume(int delay) override { Log("restartvolume d" + std::to_string(delay)); }
  // The flags come out as numbers: amount 16 at tick 1, downwards, with a note and no delay, reads
  // "colvolslide 16 1 1 0 0".
  void SlideColumnVolume(int amount, int tick, bool down, bool noNote, int delay) override {
    Log(Text("colvolslide", amount, tick, down, noNote, delay));
  }
  void SlideColumnPanning(int amount, int tick, bool left, bool noNote, int delay) override {
    Log(Text("colpanslide", amount, tick, left, noNote, delay));
  }
  void SlideColumnPitch(int amount, int tick, bool down, bool noNote, int delay) override {
    Log(Text("colpitchslide", amount, tick, down, noNote, delay));
  }
  void GlideColumnPitch(int amount, int tick, int delay) override { Log(Text("colglide", amount, tick, delay)); }
  void Arpeggio(int value, int tick, int delay) override { Log(Text("arpeggio", value, tick, delay)); }
  void SlidePitch(int value, int tick, bool down, bool noNote, int delay) override {
    Log(Text("pitchslide", value, tick, down, noNote, delay));
  }
  void GlidePitch(int value, int tick, int delay) override { Log(Text("glide", value, tick, delay)); }
  void SliceVolume(int value, int tick, float lineVolume, int delay) override {
    // Thousandths, cut off rather than rounded, let the volume pass through the integer form: 0.5
    // is logged as 500.
    Log(Text("slice", value, tick, static_cast<int>(lineVolume * 1000.0f), delay));
  }
  void SlideVolume(int value, int tick, bool down, bool noNote, int delay) override {
    Log(Text("volslide", value, tick, down, noNote, delay));
  }
  void Vibrato(int value, int tick, int delay) override { Log(Text("vibrato", value, tick, delay)); }
  void Tremolo(int value, int tick, int delay) override { Log(Text("tremolo", value, tick, delay)); }
  void AutoPan(int value, int tick, int delay) override { Log(Text("autopan", value, tick, delay)); }
  void SetEnvelopePosition(int value, int delay) override { Log(Text("envelope", value, delay)); }
  void SetPlayingDirectionAndOffset(bool backwards, int sampleOffset, int delay) override {
    Log(Text("direction", backwards, sampleOffset, delay));
  }

  int mCurrentNote = 121;
  int mBaseNote = 48;
  int mCurrentInstrument = -1;
  bool mNeedsModulationReset = false;

private:
  // The fold appends each argument after a space, in the order given: Text("cc", 0, 7, 64, 0)
  // gives "cc 0 7 64 0". The cast to int turns flags into 0 or 1 and would drop a fraction, which
  // is why column volumes and pannings go through FloatText.
  template <class... TArgs>
  static std::string Text(const char* name, TArgs... args) {
    std::string text = name;
    ((text += " " + std::to_string(static_cast<int>(args))), ...);
    return text;
  }
  static std::string FloatText(const char* name, float value, int delay) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %.4f d%d", name, value, delay);
    return text;
  }
  // The column comes first: a cut in column 2 without delay is "2: cut d0".
  void Log(const std::string& entry) { mpLog->push_back(std::to_string(mColumn) + ": " + entry); }

  int mColumn;
  std::vector<std::string>* mpLog;
};

// One line for every index, with the visibility the test sets.
class TOneLineSource : public TPlayerPatternLineContainer {
public:
  explicit TOneLineSource(TPlayerSong* song) {}

  int NumberOfVisibleNoteColumns() const override { return mNoteColumns; }
  int NumberOfVisibleEffectColumns() const override { return mEffectColumns; }
  bool InstrumentColumnIsVisible() const override { return true; }
  bool VolumeColumnIsVisible() const override { return mVolume; }
  bool PanningColumnIsVisible() const override { return mPanning; }
  bool DelayColumnIsVisible() const override { return mDelay; }
  bool SampleEffectColumnIsVisible() const override { return mSampleEffects; }
  int NumberOfLines() const override { return 64; }
  // As a pattern track: effect column 0, the last visible note column with an instrument and
  // "M0".."M3".
  bool IsMidiCommandLine(const TPlayerPatternLine& line, int column) const override {
    // Needs at least one note column, as 0 would ask for column -1.
    const TPatternLineNoteColumn& last = line.NoteColumn(mNoteColumns - 1);
    const TCharacterPair panning = last.mPanning;
    // The first character is in the high byte, so "M2" passes and "M4" does not. A hidden panning
    // column or an empty instrument also fails the line.
    return column == 0 && mPanning && last.mInstrument != TPatternLineNoteColumn::kEmptyInstrument &&
           (panning >> 8) == 'M' && (panning & 0xFF) >= '0' && (panning & 0xFF) <= '3';
  }
  // The index is ignored and the reference is to the member, so a later SetText also changes what
  // an earlier caller still holds.
  const TPlayerPatternLine& Line(int index) const override { return mLine; }

  // From the compact text ("0:C-400....,0S40"); fields the text does not carry are set on
  // the result.
  void SetText(const char16_t* text) {
    // Parsed as a document line and then converted; the assignment replaces the whole line, so
    // fields set by hand have to be set after this call.
    TPatternLine line;
    line.FromString(TString(text));
    mLine = TPlayerPatternLine(line);
  }

  TPlayerPatternLine mLine;
  int mNoteColumns = 1;
  int mEffectColumns = 1;
  bool mVolume = true;
  bool mPanning = true;
  bool mDelay = true;
  bool mSampleEffects = false;
};

// A line processor with a recording receiver per column, settable mutes, pattern delay and
// extra effect targets (besides itself) for its effect columns.
class TTestLineProcessor : public TPlayerPatternLineProcessor {
public:
  explicit TTestLineProcessor(TPlayerSong* song) : TPlayerPatternLineProcessor(song) {
    for (int column = 0; column < kColumns; ++column) {
      // The receivers keep the address of mLog, which is declared before them and so is destroyed
      // after them.
      mReceivers.push_back(std::make_unique<TRecordingLineFx>(column, &mLog));
    }
  }
  bool IsPatternDelayActive() const override { return mPatternDelay; }
  bool IsMutedAt(int sequencePosition) const override { return mMuted; }
  bool IsColumnMuted(int column) const override { return column == mMutedColumn; }
  int NumberOfColumnPlayers() const override { return kColumns; }
  TPlayerPatternLineFxProcessor* ColumnFx(int column) const override { return mReceivers[column].get(); }
  // The same object answers for the column's state and takes its effects, so a state set on the
  // receiver is what the processor reads. The index is not checked and has to be below kColumns.
  TPlayerPatternLineFxProcessor* ColumnState(int column) const override { return mReceivers[column].get(); }
  void CollectEffectTargets(const TPlayerPatternLineContainer& source, TEffectTargets& targets) override {
    // The base collects its targets first; the extra ones are then appended in their own order and
    // replace nothing.
    TPlayerPatternLineProcessor::CollectEffectTargets(source, targets);
    for (const TEffectTarget& target : mExtraTargets) {
      targets.push_back(target);
    }
  }

  std::vector<std::string> mLog;
  std::vector<std::unique_ptr<TRecordingLineFx>> mReceivers;
  std::vector<TEffectTarget> mExtraTargets;
  bool mMuted = false;
  bool mPatternDelay = false;
  // No column has the number -1, so none is muted at the start.
  int mMutedColumn = -1;
};
