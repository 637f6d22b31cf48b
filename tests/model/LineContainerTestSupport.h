/*
 * Lets a test drive a line container and check what it announces. The container keeps its layout
 * in plain members behind the virtual getters and setters, so a test can change them at any point.
 * A recorder registers itself with a container on construction, turns each callback into a small
 * value record, and hands the records over when the test takes them. The fixture builds the lines
 * that a test puts in.
 */
#pragma once

// A line container whose row count, column limits and visibility the test sets, with
// recorders of its line-change callbacks and set-line listeners.

#include "model/pattern/PatternLineContainer.h"
#include "tests/model/PatternLineTestSupport.h"

#include <mutex>
#include <string>
#include <vector>

class TTestLineContainer : public TPatternLineContainer {
public:
  TTestLineContainer() { InitTypeName(); }

  int NumberOfLines() const override { return mLineCount; }
  // Stores the count and does nothing else: no line is touched and no callback is raised from
  // here.
  void SetNumberOfLines(int count) override { mLineCount = count; }
  int MinNoteColumns() const override { return 1; }
  int MaxNoteColumns() const override { return 12; }
  int VisibleNoteColumns() const override { return mNoteColumns; }
  // The count isn't clamped to the limits above, so 20 would be reported back as 20 although the
  // maximum is 12.
  void SetVisibleNoteColumns(int count) override { mNoteColumns = count; }
  int MinEffectColumns() const override { return 0; }
  int MaxEffectColumns() const override { return 8; }
  int VisibleEffectColumns() const override { return mEffectColumns; }
  void SetVisibleEffectColumns(int count) override { mEffectColumns = count; }
  bool InstrumentColumnIsVisible() const override { return mInstrument; }
  void SetInstrumentColumnIsVisible(bool visible) override { mInstrument = visible; }
  bool VolumeColumnIsVisible() const override { return mVolume; }
  void SetVolumeColumnIsVisible(bool visible) override { mVolume = visible; }
  bool PanningColumnIsVisible() const override { return mPanning; }
  void SetPanningColumnIsVisible(bool visible) override { mPanning = visible; }
  bool DelayColumnIsVisible() const override { return mDelay; }
  void SetDelayColumnIsVisible(bool visible) override { mDelay = visible; }
  bool SampleEffectsColumnIsVisible() const override { return mSampleEffects; }
  void SetSampleEffectsColumnIsVisible(bool visible) override { mSampleEffects = visible; }
  // Both checks accept any character pair, so a test can't see a command refused by this
  // container.
  bool IsValidEffectColumnCommand(TCharacterPair) const override { return true; }
  bool IsValidSampleEffectCommand(TCharacterPair) const override { return true; }

  TString PresetTypeName() const override { return TString(u"Test Lines"); }
  std::vector<TPresetFolder> PresetFolderNames() const override { return {}; }
  TDirectory PresetFolderName() const override { return TDirectory(); }
  TString PresetFileFilter() const override { return TString(u"*.xktl"); }
  TStringDeque PresetFileExtensions() const override { return {}; }
  void ResetToDefaults() override { Reset(); }
  // Loading and saving report failure without looking at the path.
  bool LoadPreset(const TString&) override { return false; }
  bool SavePreset(const TString&) override { return false; }

  int mLineCount = 64;
  int mNoteColumns = 1;
  int mEffectColumns = 1;
  bool mInstrument = true;
  bool mVolume = true;
  bool mPanning = true;
  bool mDelay = false;
  bool mSampleEffects = false;
};

// What a line-change callback was told: the row and the notes of column 0 of both lines.
struct TLineChange {
  int mRow;
  int mOldNote;
  int mNewNote;
  // Decided by address, not content: a separate line that happens to be empty gives false.
  bool mNewIsSharedEmptyLine;
  bool operator==(const TLineChange&) const = default;
};

// The container must outlive the recorder, because the destructor unregisters through the
// reference. The mutex and the reference rule out copying, so the registered pointer keeps naming
// this object.
class TLineChangeRecorder {
public:
  explicit TLineChangeRecorder(TPatternLineContainer& container) : mContainer(container) {
    mContainer.AddLineChangeCallback(this, &OnLineChange);
    mContainer.AddSetLineListener(this, &OnSetLine);
  }
  ~TLineChangeRecorder() {
    // Removal passes the same receiver and function pair that was registered.
    mContainer.RemoveLineChangeCallback(this, &OnLineChange);
    mContainer.RemoveSetLineListener(this, &OnSetLine);
  }
  std::vector<TLineChange> TakeChanges() {
    const std::lock_guard<std::mutex> lock(mLock);
    // The swap leaves the list empty, so a second call returns just the changes that came after
    // the first.
    return std::exchange(mChanges, {});
  }
  // Rows stay in call order with repeats kept: 3, 3, 5 comes back as {3, 3, 5}.
  std::vector<int> TakeSetLineRows() { return std::exchange(mSetLineRows, {}); }

private:
  static void OnLineChange(void* receiver, TPatternLineContainer*, int row, const TPatternLine& oldLine,
                           const TPatternLine& newLine) {
    auto* recorder = static_cast<TLineChangeRecorder*>(receiver);
    const std::lock_guard<std::mutex> lock(recorder->mLock);
    // Copies the notes out as numbers, so a record stays valid after the lines passed in have
    // changed or gone.
    recorder->mChanges.push_back({row, oldLine.NoteColumn(0).mNote, newLine.NoteColumn(0).mNote,
                                  &newLine == &TPatternLineContainer::SharedEmptyLine()});
  }
  static void OnSetLine(void* receiver, TPatternLineContainer*, int row) {
    static_cast<TLineChangeRecorder*>(receiver)->mSetLineRows.push_back(row);
  }

  TPatternLineContainer& mContainer;
  std::mutex mLock;
  std::vector<TLineChange> mChanges;
  std::vector<int> mSetLineRows;
};

class LineContainerTest : public PatternLineTest {
protected:
  // A line whose first note column holds the note.
  static TPatternLine NoteLine(uint8_t note) { return LineWithNote(note); }
  // A line whose first note column holds the note, volume and panning.
  static TPatternLine LineWithNote(uint8_t note, const char* volume = "FF", const char* panning = "FF") {
    TPatternLine line;
    // The instrument is fixed to the empty one; only note, volume and panning vary.
    line.SetNoteColumn(0, NoteColumnOf(note, TPatternLineNoteColumn::kEmptyInstrument, volume, panning),
                       false);
    return line;
  }
};
