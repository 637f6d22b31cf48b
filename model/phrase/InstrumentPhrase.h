#pragma once

// TInstrumentPhrase: a phrase of an instrument, lines of note data that a note plays. Its
// lines and their editing are those of the line container; the phrase answers the
// container's questions from its own members: up to 512 lines, 1 to 12 note columns, 0 to 8
// effect columns, and in both kinds of column the standard commands of volume, panning, pitch
// and sample classes except "0L", "0P" and "0W". This form holds those members.
//
// The phrase's preset files need the preset libraries: until they are known it names no
// folder and reads or writes no file.

#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/pattern/PatternLineContainer.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"

class TInstrumentPhrase : public TPatternLineContainer {
public:
  // How the phrase plays: its lines, or the phrase script's pattern.
  enum TPlaybackMode : int { kPlaybackModePattern = 0, kPlaybackModeScript = 1 };

  TInstrumentPhrase();
  ~TInstrumentPhrase() override;

  int NumberOfLines() const override { return mNumberOfLines.Value(); }
  void SetNumberOfLines(int count) override;
  int MinNoteColumns() const override { return 1; }
  int MaxNoteColumns() const override { return 12; }
  int VisibleNoteColumns() const override { return mVisibleNoteColumns.Value(); }
  // Moves the MIDI commands of the old last visible note column into the new one.
  void SetVisibleNoteColumns(int count) override;
  int MinEffectColumns() const override { return 0; }
  int MaxEffectColumns() const override { return 8; }
  int VisibleEffectColumns() const override { return mVisibleEffectColumns.Value(); }
  void SetVisibleEffectColumns(int count) override { mVisibleEffectColumns = count; }
  bool InstrumentColumnIsVisible() const override { return mInstrumentColumnIsVisible.Value(); }
  void SetInstrumentColumnIsVisible(bool visible) override { mInstrumentColumnIsVisible = visible; }
  bool VolumeColumnIsVisible() const override { return mVolumeColumnIsVisible.Value(); }
  void SetVolumeColumnIsVisible(bool visible) override { mVolumeColumnIsVisible = visible; }
  bool PanningColumnIsVisible() const override { return mPanningColumnIsVisible.Value(); }
  void SetPanningColumnIsVisible(bool visible) override { mPanningColumnIsVisible = visible; }
  bool DelayColumnIsVisible() const override { return mDelayColumnIsVisible.Value(); }
  void SetDelayColumnIsVisible(bool visible) override { mDelayColumnIsVisible = visible; }
  bool SampleEffectsColumnIsVisible() const override { return mSampleEffectsColumnIsVisible.Value(); }
  void SetSampleEffectsColumnIsVisible(bool visible) override { mSampleEffectsColumnIsVisible = visible; }
  bool IsValidEffectColumnCommand(TCharacterPair number) const override;
  bool IsValidSampleEffectCommand(TCharacterPair number) const override;

  TString PresetTypeName() const override { return TString(u"Phrase"); }
  std::vector<TPresetFolder> PresetFolderNames() const override { return {}; }
  TDirectory PresetFolderName() const override { return TDirectory(); }
  TString PresetFileFilter() const override { return TString(u"*.xkvz"); }
  TStringDeque PresetFileExtensions() const override { return {}; }
  // No stored line, and C-4 in the first note column of line 0.
  void ResetToDefaults() override;
  bool LoadPreset(const TString& path) override { return false; }
  bool SavePreset(const TString& path) override { return false; }

  TObservableBaseType<TString> mName;
  TObservableEnum<TPlaybackMode> mPlaybackMode;
  TObservableBaseType<int> mNumberOfLines{32};
  TObservableBaseType<int> mVisibleNoteColumns{4};
  TObservableBaseType<int> mVisibleEffectColumns{1};
  TObservableBaseType<bool> mInstrumentColumnIsVisible{false};
  TObservableBaseType<bool> mVolumeColumnIsVisible{true};
  TObservableBaseType<bool> mPanningColumnIsVisible{false};
  TObservableBaseType<bool> mDelayColumnIsVisible{false};
  TObservableBaseType<bool> mSampleEffectsColumnIsVisible{true};

  TInstrumentPhraseTriggerOptions& TriggerOptions() const { return *mpTriggerOptions; }

private:
  TPtr<TInstrumentPhraseTriggerOptions> mpTriggerOptions{new TInstrumentPhraseTriggerOptions()};
};

template <>
struct TEnumValueNames<TInstrumentPhrase::TPlaybackMode> {
  static TObservableEnumBase::TNames Names() {
    static constexpr const char* kNames[] = {"Pattern", "Script"};
    return kNames;
  }
};
