/*
 * Sets up everything a sample processor touches, in dependency order, and takes it down again with
 * the status recorder detached first. Tests fill the selected sample with known values, run the
 * processor, and then compare channel data, view state, undo count and recorded texts. The status
 * texts come in through a plain callback that carries the fixture as its context, so the handler
 * must not stay set longer than the fixture lives.
 */
#pragma once

// What the sample processor tests share: a song with one instrument whose first sample is
// selected, a processor on it without a wave view, the audio clipboard, and the status texts
// shown (severity after a slash when not 0).

#include "app/clipboard/Clipboards.h"
#include "base/core/ReadableException.h"
#include "base/desktop/StatusMessages.h"
#include "document/UndoChain.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/Sample.h"
#include "tests/model/SongTestSupport.h"
#include "views/prefs/SampleEditorPrefs.h"
#include "views/sample_editor/SampleProcessor.h"
#include "views/sample_editor/SampleStates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using TChannels = std::vector<std::vector<float>>;

// Reloads a sample whose file reference undo or redo changed, as the file handler does.
class TSampleReloadingHook : public TFileHandlerHook {
public:
  // Registration lasts as long as the object, so emplacing and resetting the fixture's optional
  // decides when reloads are served.
  TSampleReloadingHook() { Register(this); }
  ~TSampleReloadingHook() override { Unregister(this); }
  bool LoadFile(const TDirectory&, const TString&, int, int, bool, bool) override { return false; }
  TStringDeque FileExtensions(int) const override { return {}; }
  bool LoadSampleSynchronously(const TDirectory& folder, const TString& fileName, TSample& sample) override {
    // The two parts are joined without a separator, so this relies on the folder's path ending in
    // one.
    sample.LoadFromFile(folder.Path() + fileName, false);
    return true;
  }
};

class SampleProcessorTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    TClipboardGlobals::CreateInstance();
    mFiles.emplace();
    RegisterSampleEditorRestorableStates();
    TSampleEditorPrefs::CreateInstance()->OnCreated();
    // Set before the song and the processor are built, so texts shown while they are constructed
    // are recorded too.
    SetStatusHandler(&RecordStatus, this);
    mSong = NewSong();
    AppendInstrument(*mSong, u"one");
    mSong->SelectSample(0);
    mProcessor = new TSampleProcessor(nullptr, mSong.Get());
  }
  void TearDown() override {
    // Comes first so that nothing shown during the teardown is recorded, or throws because of
    // mThrowAfter.
    SetStatusHandler(nullptr, nullptr);
    mProcessor.Reset();
    mSong.Reset();
    TSampleEditorPrefs::DestroyInstance();
    ShutDownClipboardGlobals();
    mFiles.reset();
    SongTest::TearDown();
  }

  static void RecordStatus(void* context, const TString& text, int severity) {
    auto& test = *static_cast<SampleProcessorTest*>(context);
    std::string entry = SongUtf8(text);
    if (severity != 0) {
      entry += "/" + std::to_string(severity);
    }
    test.mStatus.push_back(entry);
    // Lets a test make the code that shows "Done." fail: with mThrowAfter set to "A", the texts
    // "A" and "Done." in a row throw on the second. The size check guards the look at the last but
    // one entry, and a "Done." with a severity does not match because of its suffix.
    if (test.mThrowAfter && entry == "Done." && test.mStatus.size() >= 2 &&
        test.mStatus[test.mStatus.size() - 2] == test.mThrowAfter) {
      throw TReadableException(TString(u"The disk is on fire."));
    }
  }

  TSample& Sample() const { return *mSong->GetSelectedSample(); }
  // The first channel sets the buffer's length, so there must be at least one channel and the
  // others must not be longer. A failed assertion leaves only this helper, not the calling test.
  void MakeSample(const TChannels& channels, int bits = 32, int rate = 44100) const {
    ASSERT_TRUE(Sample().CreateSampleBuffer(unsigned(channels[0].size()), unsigned(channels.size()), bits, rate));
    for (size_t channel = 0; channel < channels.size(); ++channel) {
      std::copy(channels[channel].begin(), channels[channel].end(), Sample().ChannelData(int(channel)));
    }
    Sample().SetDisplayRange(0, int(channels[0].size()));
  }
  // Integers on every grid, different per channel and frame.
  void MakeRampSample(unsigned frames, unsigned channels, int bits) const {
    TChannels data(channels, std::vector<float>(frames));
    for (unsigned channel = 0; channel < channels; ++channel) {
      for (unsigned frame = 0; frame < frames; ++frame) {
        // The remainder runs from 0 to 19999, so values lie between -15000 and 14998.5. Frame 0
        // gives -15000 on channel 0 and -7500 on channel 1; channel 0 wraps at frame 541, where
        // 20017 leaves 17.
        data[channel][frame] = float(int(frame * 37 + channel * 5000) % 20000 - 10000) * 1.5f;
      }
    }
    MakeSample(data, bits);
  }
  // Returns copies, so a result taken before an edit can be compared after the buffer has changed.
  TChannels Data() const {
    TChannels data;
    for (int channel = 0; channel < Sample().ChannelCount(); ++channel) {
      const float* values = Sample().ChannelData(channel);
      data.emplace_back(values, values + Sample().FrameCount());
    }
    return data;
  }
  struct TViewState {
    int mSelectionStart, mSelectionEnd, mDisplayStart, mDisplayLength, mChannel;
    bool operator==(const TViewState&) const = default;
  };
  TViewState ViewState() const {
    return {Sample().mSelectionRangeStart.Value(), Sample().mSelectionRangeEnd.Value(), Sample().mDisplayStart.Value(),
            Sample().mDisplayLength.Value(), int(Sample().mSelectedChannel.Value())};
  }
  int UndoSteps() const { return mSong->UndoChain().Count(); }

  TPtr<TKorvaneSong> mSong;
  TPtr<TSampleProcessor> mProcessor;
  std::optional<TSampleReloadingHook> mFiles;
  std::vector<std::string> mStatus;
  const char* mThrowAfter = nullptr;
};
