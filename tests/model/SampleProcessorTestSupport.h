#pragma once

// What the sample processor tests share: a song with one instrument whose first sample is
// selected, a processor on it without a display, an audio clipboard and the editor's
// preferences as the editor would register them, and the status texts shown (severity after a
// slash when not 0).

#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/text/ReadableException.h"
#include "document/UndoChain.h"
#include "model/hooks/AudioClipboardHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/Sample.h"
#include "model/sample_editing/SampleEditingPrefs.h"
#include "model/sample_editing/SampleProcessor.h"
#include "model/sample_editing/SampleStates.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using TChannels = std::vector<std::vector<float>>;

// Reloads a sample whose file reference undo or redo changed, as the file handler does.
class TSampleReloadingHook : public TFileHandlerHook {
public:
  TSampleReloadingHook() { Register(this); }
  ~TSampleReloadingHook() override { Unregister(this); }
  bool LoadFile(const TDirectory&, const TString&, int, int, bool, bool) override { return false; }
  TStringDeque FileExtensions(int) const override { return {}; }
  bool LoadSampleSynchronously(const TDirectory& folder, const TString& fileName, TSample& sample) override {
    sample.LoadFromFile(folder.Path() + fileName, false);
    return true;
  }
};

// The audio clipboard of one slot, in memory: naming another file deletes the one named
// before, and so does the clipboard's end, as the application's audio clipboard does.
class TMemoryAudioClipboard : public TAudioClipboardHook {
public:
  TMemoryAudioClipboard() { Register(this); }
  ~TMemoryAudioClipboard() override {
    Unregister(this);
    DeleteFileOf(GetFilePath());
  }
  TMemoryAudioClipboard(const TMemoryAudioClipboard&) = delete;
  TMemoryAudioClipboard& operator=(const TMemoryAudioClipboard&) = delete;

  bool HasContent() const override { return !mBytes.empty(); }
  void SetContent(const std::vector<uint8_t>& bytes) override { mBytes = bytes; }
  TString GetFilePath() const override {
    TString path;
    path.AssignBytes(mBytes.data(), static_cast<int>(mBytes.size()), TString::kEncodingSystem);
    return path;
  }
  void SetFilePath(const TString& path) override {
    DeleteFileOf(GetFilePath());
    mBytes = path.ToBytes(TString::kEncodingSystem);
  }
  // Sets the bytes of a path, leaving the file named before alone.
  void SetContentPath(const TString& path) { SetContent(path.ToBytes(TString::kEncodingSystem)); }

private:
  static void DeleteFileOf(const TString& path) {
    if (path.IsEmpty()) {
      return;
    }
    TFile file(path);
    if (file.Exists()) {
      file.Delete();
    }
  }

  std::vector<uint8_t> mBytes;
};

// The editor's preferences that the sample operations follow, with the editor's defaults.
class TTestSampleEditingPrefs : public TSampleEditingPrefs {
public:
  TTestSampleEditingPrefs() { Register(this); }
  ~TTestSampleEditingPrefs() override { Unregister(this); }
  TTestSampleEditingPrefs(const TTestSampleEditingPrefs&) = delete;
  TTestSampleEditingPrefs& operator=(const TTestSampleEditingPrefs&) = delete;

  bool UndoInSampleEditor() const override { return mUndo; }
  TObservableBaseType<int>& OnsetDetectionSensitivity() override { return mSensitivity; }

  bool mUndo = true;
  TObservableBaseType<int> mSensitivity{50};
};

class SampleProcessorTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    mClipboard.emplace();
    mFiles.emplace();
    RegisterSampleEditorRestorableStates();
    mPrefs.emplace();
    SetStatusHandler(&RecordStatus, this);
    mSong = NewSong();
    AppendInstrument(*mSong, u"one");
    mSong->SelectSample(0);
    mProcessor = new TSampleProcessor(nullptr, mSong.Get());
  }
  void TearDown() override {
    SetStatusHandler(nullptr, nullptr);
    mProcessor.Reset();
    mSong.Reset();
    mPrefs.reset();
    mClipboard.reset();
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
    if (test.mThrowAfter && entry == "Done." && test.mStatus.size() >= 2 &&
        test.mStatus[test.mStatus.size() - 2] == test.mThrowAfter) {
      throw TReadableException(TString(u"The disk is on fire."));
    }
  }

  TSample& Sample() const { return *mSong->GetSelectedSample(); }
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
        data[channel][frame] = float(int(frame * 37 + channel * 5000) % 20000 - 10000) * 1.5f;
      }
    }
    MakeSample(data, bits);
  }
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
  std::optional<TMemoryAudioClipboard> mClipboard;
  std::optional<TSampleReloadingHook> mFiles;
  std::optional<TTestSampleEditingPrefs> mPrefs;
  std::vector<std::string> mStatus;
  const char* mThrowAfter = nullptr;
};
