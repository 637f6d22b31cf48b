#pragma once

// What the modulation preview tests share: the modulation page's song with its set's sample
// holding frames and assigned to the set, the real player engine on that song, and the preview
// placed in the frame. The view's timer asks; the tests drain the Audio role (one portion of a
// curve per drain) and then the GUI role, which applies the curve.

#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "model/InstrumentTypes.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/modulation/SampleMixerModulationDevice.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "model/modulation/SampleOperandModulationDevice.h"
#include "model/prefs/PlayerPrefs.h"
#include "player/song/PlayerSong.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/views/EditorDoorsTestSupport.h"
#include "tests/views/modulation/ModulationPageTestSupport.h"
#include "views/modulation/SampleModulationPreviewView.h"
#include "views/modulation/SampleModulationView.h"

#include <memory>
#include <string>
#include <vector>

class SampleModulationPreviewViewTest : public ModulationPageViewTest {
protected:
  using TPreview = TSampleModulationPreviewView;
  using TPlanText = TPreview::TPlanText;
  static constexpr int kPreviewFrames = 256;

  void SetUp() override {
    ModulationPageViewTest::SetUp();
    if (!TPlayerPrefs::Instance()) {
      TPlayerPrefs::CreateInstance()->OnCreated();
      mOwnPrefs = true;
    }
    TPlayerPrefs::Instance()->mNumberOfConcurrentAudioThreads = 1;
    mDevices = std::make_unique<TFakeDeviceLayer>();
    CreatePlayerModuleSingletons();
    TSample& sample = *Generator().Samples().At(0);
    ASSERT_TRUE(sample.CreateSampleBuffer(400000, 1, 16, 44100));
    float* data = sample.ChannelData(0);
    for (unsigned frame = 0; frame < 400000; ++frame) {
      data[frame] = (frame / 50) % 2 == 0 ? 0.25f : -0.25f;
    }
    sample.mModulationSetIndex = 0;
    mSong->ClearUndoHistory();
    MakeEngine();
    mPreview = new TPreview(mSong.Get(), mPage.Get(), RegisteredEditorDoors().mModulationCurves,
                            RegisteredEditorDoors().mPlayPositions);
    Put(mPreview.Get(), 10, 10);
    mPreview->SetSize(400, 200);
  }
  void TearDown() override {
    if (mPreview && mPreview->Parent()) {
      mPreview->Parent()->RemoveChild(mPreview.Get());
    }
    mPreview = nullptr;
    Drain();
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
    DestroyPlayerModuleSingletons();
    PumpUntilIdle();
    mDevices.reset();
    if (mOwnPrefs) {
      TPlayerPrefs::DestroyInstance();
    }
    ModulationPageViewTest::TearDown();
  }

  void MakeEngine() {
    mEngine = TPlayerEngine::CreateInstance(mSong.Get());
    PumpUntilIdle();
    mEngine->mNumInputs = 1;
    mEngine->SetNumInputs(1);
    mEngine->mNumOutputs = 1;
    mEngine->SetNumOutputs(1);
    const TScopedThreadRole audio(kThreadRoleAudio);
    mEngine->SetSampleRate(44100);
  }
  // One timer period: the view looks once.
  void Tick() { TickGuiTimers(TPreview::kTimerMilliseconds); }
  // The Audio role until nothing is left for it, then the GUI role: the curve arrives. The
  // Audio role's part allocates nothing.
  void Drain() {
    for (int pass = 0; pass < 100000 && Communicator().Queue(kThreadRoleGui, kThreadRoleAudio).IsPending(); ++pass) {
      const TScopedThreadRole audio(kThreadRoleAudio);
      const AllocationTrap::TScopedRealtimeThread realtime;
      const int64_t before = AllocationTrap::ThreadAllocationCount();
      Communicator().ProcessCommands();
      EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before) << "pass " << pass;
    }
    PumpUntilIdle();
  }
  void Render(int blocks) {
    for (int block = 0; block < blocks; ++block) {
      mOutputs.Fill(0.0f);
      const TScopedThreadRole audio(kThreadRoleAudio);
      mEngine->ProcessWithoutDenormals(mInputs.Left(), mInputs.Right(), mOutputs.Left(), mOutputs.Right(),
                                       kPreviewFrames, nullptr);
    }
  }
  // An operand of the value at the end of the set, acting on the target.
  TSampleModulationDevice& AddOperand(int target, float value) {
    const TPtr<TSampleOperandModulationDevice> operand(new TSampleOperandModulationDevice());
    operand->mTarget.SetValue(target);
    operand->Value().mValue = value;
    mSet->Devices().AppendNode(operand.Get());
    mSong->ClearUndoHistory();
    PumpUntilIdle();
    return *operand;
  }
  TSampleMixerModulationDevice& Mixer() const { return *mSet->GetMixerDevice(); }
  std::vector<std::string> Texts(TPlanText::TKind kind) const {
    std::vector<std::string> texts;
    for (const TPlanText& text : mPreview->Plan().mTexts) {
      if (text.mKind == kind) {
        texts.push_back(Text(text.mText));
      }
    }
    return texts;
  }

  TPtr<TPreview> mPreview;
  TPlayerEngine* mEngine = nullptr;
  std::unique_ptr<TFakeDeviceLayer> mDevices;
  TEngineTestChannels mInputs{1, kPreviewFrames};
  TEngineTestChannels mOutputs{1, kPreviewFrames};
  bool mOwnPrefs = false;
};
