#pragma once

// What the song model's tests share: the document framework and thread system of the
// document tests with a private instance temporary folder, the player preferences the
// instance's start-up would make, fakes that fill the model's hooks, a document root to hold
// nodes under test, and xmllint as the outside reader of written files.

#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "document/Maneuver.h"
#include "document/NamingRules.h"
#include "document/UndoChain.h"
#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/hooks/EditorEngine.h"
#include "model/hooks/PlayerEngineHook.h"
#include "model/phrase/InstrumentPhrasePreviewStartCounter.h"
#include "model/prefs/PlayerPrefs.h"
#include "tests/document/UndoTestSupport.h"
#include "tests/document/XmllintSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

// A player engine behind the hook, and behind the editors' interfaces as the real engine is: its
// state is set by the test, its requests are recorded, and a relocation posts a command to the
// Audio role as the real engine does.
class TFakePlayerEngine : public TPlayerEngineHook, public TEditorEngine {
public:
  TFakePlayerEngine() { Register(this); }
  ~TFakePlayerEngine() override { Unregister(this); }

  bool IsSettingUp() const override { return mSettingUp; }
  int BlockLoopCoefficient() const override { return mBlockLoopCoefficient; }
  bool IsPlaying() const override { return mPlaying; }
  int OutputPairCount() const override { return mOutputPairCount; }
  bool IsStartPending() const override { return mStartPending; }
  int CurrentLine() const override { return mCurrentLine; }
  void RelocateToLine(int line, bool redirectLine) override {
    mRelocations.push_back(line);
    TThreadCommunicator::Instance()->PostFunction(kThreadRoleAudio, [this, line] {
      mLinesReachedOnAudio.push_back({line, CurrentThreadRole()});
    });
    (void)redirectLine;
  }
  void RequestAutomationStateUpdate() override { ++mAutomationUpdates; }
  double SampleRate() const override { return mSampleRate; }
  bool IsTempoControlledExternally() const override { return mTempoControlledExternally; }
  bool IsSyncedToHostTransport() const override { return mSyncedToHost; }
  float CurrentTempo() const override { return mTempo; }
  int CurrentLinesPerBeat() const override { return mLinesPerBeat; }
  int CurrentTicksPerLine() const override { return mTicksPerLine; }
  void HostSignature(int& numerator, int& denominator) const override {
    numerator = mHostNumerator;
    denominator = mHostDenominator;
  }
  void SetCurrentPosInSequencer(int position) override { mSequencePositions.push_back(position); }
  bool GetSequenceLoopRange(int& first, int& last) const override {
    first = mLoopFirst;
    last = mLoopLast;
    return mLoopFirst >= 0;
  }
  // The phrase editor's audition: each request recorded; a start counts as pending for good, as
  // a command the Audio role never ran.
  struct TPhrasePreviewRequest {
    int mKind = 0;  // 0 play/stop, 1 start, 2 stop
    int mInstrument = -1;
    int mPhrase = -1;
    int mNote = -1;
    int mStartLine = 0;
    int mQuantisation = 0;
  };
  void PlayStopPhrasePreview(int instrument, int phrase, int note, int startLine, int quantisation) override {
    mPhrasePreviews.push_back({0, instrument, phrase, note, startLine, quantisation});
  }
  void StartPhrasePreview(const TPtr<TInstrumentPhrasePreviewStartCounter>& pending, int instrument,
                          int phrase, int note, int startLine, int quantisation) override {
    if (pending) {
      pending->Increment();
    }
    mPhrasePreviews.push_back({1, instrument, phrase, note, startLine, quantisation});
  }
  void StopPhrasePreview() override { mPhrasePreviews.push_back({2}); }
  bool IsPhrasePreviewPlaying() const override { return mPhrasePreviewPlaying; }

  bool mSettingUp = false;
  int mBlockLoopCoefficient = 4;
  bool mPlaying = false;
  int mOutputPairCount = 1;
  bool mStartPending = false;
  int mCurrentLine = 0;

  std::vector<int> mRelocations;
  // {line, role of the thread that ran the posted relocation}
  std::vector<std::pair<int, int>> mLinesReachedOnAudio;
  int mAutomationUpdates = 0;
  std::vector<int> mSequencePositions;
  double mSampleRate = 44100.0;
  bool mTempoControlledExternally = false;
  bool mSyncedToHost = false;
  float mTempo = 120.0f;
  int mLinesPerBeat = 4;
  int mTicksPerLine = 12;
  int mHostNumerator = 4;
  int mHostDenominator = 4;
  int mLoopFirst = -1;
  int mLoopLast = -1;
  std::vector<TPhrasePreviewRequest> mPhrasePreviews;
  bool mPhrasePreviewPlaying = false;
};

// Records the codes a bang sends, from its attachment on, without the attachment's 0.
class TModelBangRecorder {
public:
  explicit TModelBangRecorder(TObservable& bang) : mBang(bang), mObserver(new TRecordingObserver(kThreadRoleGui)) {
    mBang.AddNotifier(mObserver.Get(), &TRecordingObserver::OnNotify);
    mObserver->Clear();
  }
  ~TModelBangRecorder() { mBang.RemoveNotifier(mObserver.Get(), &TRecordingObserver::OnNotify); }
  TModelBangRecorder(const TModelBangRecorder&) = delete;
  TModelBangRecorder& operator=(const TModelBangRecorder&) = delete;
  std::vector<int> TakeCodes() {
    std::vector<int> codes = mObserver->Codes();
    mObserver->Clear();
    return codes;
  }

private:
  TObservable& mBang;
  TPtr<TRecordingObserver> mObserver;
};

// The device layer behind the hook.
class TFakeAudioAndMidiDevices : public TAudioAndMidiDevicesHook {
public:
  TFakeAudioAndMidiDevices() { Register(this); }
  ~TFakeAudioAndMidiDevices() override { Unregister(this); }

  bool IsAudioDeviceOpen() const override { return mAudioDeviceOpen; }
  std::vector<TString> OutputPairNames() const override { return mOutputPairNames; }
  bool IsAudioDeviceRunning() const override { return mAudioDeviceRunning; }

  bool mAudioDeviceOpen = false;
  bool mAudioDeviceRunning = false;
  std::vector<TString> mOutputPairNames;
};

// A document root holding one node under test as its undoable member "Node".
template <class TNode>
class TModelTestRoot : public TDocumentRoot {
public:
  TModelTestRoot() : mpNode(new TNode()) {
    AddNodeMember(mpNode.Get(), TString(u"Node"), kXmlReadWrite | kUndoable);
    InitTypeName();
  }
  TNode& Node() const { return *mpNode; }

private:
  TPtr<TNode> mpNode;
};

class ModelTest : public UndoTest {
protected:
  void SetUp() override {
    UndoTest::SetUp();
    TPlayerPrefs::CreateInstance()->OnCreated();
  }
  void TearDown() override {
    TPlayerPrefs::DestroyInstance();
    PumpUntilIdle();
    UndoTest::TearDown();
  }

  static TPlayerPrefs& Prefs() { return *TPlayerPrefs::Instance(); }

  // The number of stored undo steps of the root.
  static int UndoStepCount(const TDocumentRoot& root) { return root.UndoChain().Count(); }

  static std::string SavedText(TDocumentNode& node, int flags) {
    std::vector<uint8_t> bytes;
    node.SaveToXmlMemory(bytes, flags);
    return std::string(bytes.begin(), bytes.end());
  }
  static void LoadText(TDocumentNode& node, const std::string& text) {
    node.LoadFromXmlMemory(text.data(), text.size());
  }
  // The text in a file of the test's temporary folder, for xmllint.
  std::string WrittenFile(const std::string& name, const std::string& text) const {
    const std::string path = TemporaryFolder() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

// The value of an XPath expression over the file, as xmllint gives it (without its line end).
inline std::string XmllintValue(const std::string& path, const std::string& xpath) {
  std::string value = XmllintOutput({"--xpath", xpath, path});
  if (!value.empty() && value.back() == '\n') {
    value.pop_back();
  }
  return value;
}

// The names of the elements that `xpath` selects in the file, as xmllint reads them, in
// document order: the outermost elements of xmllint's answer.
inline std::vector<std::string> XmllintElementNames(const std::string& path, const std::string& xpath) {
  const std::string answer = XmllintOutput({"--xpath", xpath, path});
  std::vector<std::string> names;
  int depth = 0;
  for (std::size_t at = answer.find('<'); at != std::string::npos; at = answer.find('<', at + 1)) {
    const std::size_t end = answer.find('>', at);
    if (end == std::string::npos) {
      break;
    }
    const bool closing = answer[at + 1] == '/';
    const bool selfClosing = answer[end - 1] == '/';
    if (closing) {
      --depth;
      continue;
    }
    if (depth == 0) {
      const std::size_t nameEnd = answer.find_first_of(" />", at + 1);
      names.push_back(answer.substr(at + 1, nameEnd - at - 1));
    }
    if (!selfClosing) {
      ++depth;
    }
  }
  return names;
}
