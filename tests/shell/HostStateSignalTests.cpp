// The host told of the instance's own edits, in both formats: every edit that changes the saved
// state (a transpose, a sample loaded as the browser loads one, a preset step, an undo) reaches
// the host once per GUI frame, as a display update (VST 2.4) or setDirty (VST3) beside an edit
// of the announcement parameter with its unchanged value; what the host did itself and what the
// instance reported as automation already are not announced again.

#include "tests/shell/Vst3ShellTestSupport.h"

#include "base/globals/GlobalStorage.h"
#include "document/DocumentRoot.h"
#include "formats/audio/AudioStream.h"
#include "formats/audio/WaveFile.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/song/LumboSong.h"
#include "shell/vst3/Vst3PluginEditor.h"
#include "views/files/FileHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The edits of the table, as the editor's controls make them: each inside a step of the song.
enum class EHostStateEdit { kTranspose, kSampleLoad, kPresetStep, kUndo };

struct THostStateCase {
  const char* mName;
  EHostStateEdit mEdit;
};

const THostStateCase kHostStateCases[] = {
    {"transpose", EHostStateEdit::kTranspose},
    {"sample load", EHostStateEdit::kSampleLoad},
    {"preset step", EHostStateEdit::kPresetStep},
    {"undo", EHostStateEdit::kUndo},
};

class HostStateSignalTest : public Vst3ShellTest {
protected:
  void SetUp() override {
    Vst3ShellTest::SetUp();
    mWave = mSandbox + "Short Sine.wav";
    const TPtr<TWaveFile> file(new TWaveFile());
    file->Create(TString(mWave.c_str()), 44100, kSampleFormatInt16, 1);
    std::vector<float> frames(2000);
    for (std::size_t frame = 0; frame < frames.size(); ++frame) {
      frames[frame] = static_cast<float>(frame % 100) * 100.0f;
    }
    float* channels[] = {frames.data()};
    file->Stream()->WriteFloatFrames({channels, 1}, static_cast<int>(frames.size()));
    file->Close();
  }

  // Runs the edit on the instance's GUI role, in its storage.
  void Edit(TAudioPluginShell& shell, EHostStateEdit edit) {
    const TGlobalStorageScope storage(shell.GlobalStorageIndex());
    const TScopedThreadRole gui(kThreadRoleGui);
    auto& document = static_cast<TLumboPluginDocument&>(*shell.Document());
    TLumboSong& song = document.Song();
    TKorvaneInstrument* instrument = document.Instrument();
    ASSERT_NE(instrument, nullptr);
    if (edit == EHostStateEdit::kUndo) {
      ASSERT_TRUE(song.CanUndo());
      song.Undo();
      return;
    }
    const TManeuverScope step(&song);
    switch (edit) {
      case EHostStateEdit::kTranspose:
        instrument->GlobalProperties().mTranspose.SetValue(instrument->GlobalProperties().mTranspose.Value() + 3);
        break;
      case EHostStateEdit::kSampleLoad: {
        TDirectory folder{TString(mSandbox.c_str())};
        ASSERT_TRUE(TFileHandler::Instance()->LoadFile(folder, TString(u"Short Sine.wav"), -1,
                                                       TFileHandler::kDefaultOptions, false, false));
        break;
      }
      case EHostStateEdit::kPresetStep:
        instrument->SelectNextPreset();
        break;
      case EHostStateEdit::kUndo:
        break;
    }
  }
  // A transpose first, so that the preset step and the undo find something to change.
  void Prepare(TAudioPluginShell& shell, EHostStateEdit edit) {
    if (edit == EHostStateEdit::kPresetStep || edit == EHostStateEdit::kUndo) {
      Edit(shell, EHostStateEdit::kTranspose);
    }
  }

  std::string mWave;
};

int CountOf(const std::vector<int32_t>& opcodes, int32_t opcode) {
  return static_cast<int>(std::count(opcodes.begin(), opcodes.end(), opcode));
}

int CountOf(const std::vector<std::string>& calls, const std::string& call) {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// A host frame of the VST 2.4 editor (closed: its idle runs the frame's commands and ends it).
void Vst2Frames(TVstPluginShell& shell, int frames) {
  for (int frame = 0; frame < frames; ++frame) {
    shell.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
  }
}

}  // namespace

class HostStateSignalEditTest : public HostStateSignalTest, public testing::WithParamInterface<THostStateCase> {};

TEST_P(HostStateSignalEditTest, ReachesAVst2HostOnceAsADisplayUpdateAndAnAutomatedUnchangedValue) {
  const EHostStateEdit edit = GetParam().mEdit;
  TVstPluginShell& shell = NewShell();
  Prepare(shell, edit);
  Vst2Frames(shell, 2);
  gVstShellHostOpcodes.clear();
  gVstShellAutomatedValues.clear();
  Edit(shell, edit);
  Vst2Frames(shell, 3);
  EXPECT_EQ(CountOf(gVstShellHostOpcodes, audioMasterUpdateDisplay), 1);
  // The announcement parameter with the value it has: the host marks its project and records
  // no change of sound.
  const int index = shell.StateAnnouncementParameter();
  EXPECT_EQ(index, 7) << "the last macro, which drives nothing";
  ASSERT_EQ(gVstShellAutomatedValues.size(), 1u);
  EXPECT_FLOAT_EQ(gVstShellAutomatedValues[0], shell.getParameter(index));
  EXPECT_EQ(CountOf(gVstShellHostOpcodes, audioMasterBeginEdit), 1);
  EXPECT_EQ(CountOf(gVstShellHostOpcodes, audioMasterEndEdit), 1);
}

TEST_P(HostStateSignalEditTest, ReachesAVst3HostOnceAsSetDirtyBesideAnEditOfAnUnchangedValue) {
  const EHostStateEdit edit = GetParam().mEdit;
  TVst3PluginShell& shell = NewInitializedShell();
  Steinberg::IPlugView* view = Controller(shell)->createView(Steinberg::Vst::ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  auto& editor = *static_cast<TVst3PluginShell::TPluginEditor*>(view);
  const auto frames = [&](int count) {
    for (int frame = 0; frame < count; ++frame) {
      const TGlobalStorageScope storage(shell.GlobalStorageIndex());
      const TScopedThreadRole gui(kThreadRoleGui);
      editor.EditorWindow().Idle();
    }
  };
  Prepare(shell, edit);
  frames(2);
  mHandler.mCalls.clear();
  Edit(shell, edit);
  frames(3);
  EXPECT_EQ(CountOf(mHandler.mCalls, "dirty 1"), 1);
  const int index = shell.StateAnnouncementParameter();
  const std::string id = std::to_string(index);
  EXPECT_EQ(CountOf(mHandler.mCalls, "begin " + id), 1);
  EXPECT_EQ(CountOf(mHandler.mCalls, "end " + id), 1);
  char perform[64];
  std::snprintf(perform, sizeof(perform), "perform %d %g", index,
                Controller(shell)->getParamNormalized(static_cast<Steinberg::Vst::ParamID>(index)));
  EXPECT_EQ(CountOf(mHandler.mCalls, perform), 1);
  view->release();
}

INSTANTIATE_TEST_SUITE_P(Edits, HostStateSignalEditTest, testing::ValuesIn(kHostStateCases),
                         [](const testing::TestParamInfo<THostStateCase>& info) {
                           std::string name = info.param.mName;
                           std::erase(name, ' ');
                           return name;
                         });

TEST_F(HostStateSignalTest, WhatAVst2HostSetItselfIsNotAnnouncedBack) {
  TVstPluginShell& shell = NewShell();
  Edit(shell, EHostStateEdit::kTranspose);
  void* data = nullptr;
  const VstIntPtr size = Dispatch(shell, effGetChunk, 0, 0, &data);
  ASSERT_GT(size, 0);
  const std::vector<uint8_t> bank(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  Vst2Frames(shell, 2);
  gVstShellHostOpcodes.clear();
  // A state, a program and a parameter value of the host's own.
  Dispatch(shell, effSetChunk, 0, static_cast<VstIntPtr>(bank.size()), const_cast<uint8_t*>(bank.data()));
  Vst2Frames(shell, 3);
  Dispatch(shell, effSetProgram, 0, 2);
  shell.setParameter(3, 0.25f);
  Vst2Frames(shell, 3);
  EXPECT_EQ(CountOf(gVstShellHostOpcodes, audioMasterAutomate), 0);
  EXPECT_EQ(CountOf(gVstShellHostOpcodes, audioMasterBeginEdit), 0);
}

TEST_F(HostStateSignalTest, WhatAVst3HostSetItselfIsNotAnnouncedBack) {
  TVst3PluginShell& vst3 = NewInitializedShell();
  Edit(vst3, EHostStateEdit::kTranspose);
  Steinberg::MemoryStream stream;
  ASSERT_EQ(Component(vst3)->getState(&stream), Steinberg::kResultOk);
  Steinberg::IPlugView* view = Controller(vst3)->createView(Steinberg::Vst::ViewType::kEditor);
  auto& editor = *static_cast<TVst3PluginShell::TPluginEditor*>(view);
  const auto frame = [&] {
    const TGlobalStorageScope storage(vst3.GlobalStorageIndex());
    const TScopedThreadRole gui(kThreadRoleGui);
    editor.EditorWindow().Idle();
  };
  frame();
  mHandler.mCalls.clear();
  stream.seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
  ASSERT_EQ(Component(vst3)->setState(&stream), Steinberg::kResultOk);
  Controller(vst3)->setParamNormalized(TVst3PluginShell::kPresetId, 3.0 / 128.0);
  frame();
  frame();
  EXPECT_EQ(CountOf(mHandler.mCalls, "dirty 1"), 0);
  EXPECT_TRUE(std::none_of(mHandler.mCalls.begin(), mHandler.mCalls.end(),
                           [](const std::string& call) { return call.rfind("perform", 0) == 0; }));
  view->release();
}

TEST_F(HostStateSignalTest, AMacroEditReportedAsAutomationIsNotAnnouncedAgain) {
  TVstPluginShell& shell = NewShell();
  Vst2Frames(shell, 2);
  gVstShellHostOpcodes.clear();
  gVstShellAutomatedValues.clear();
  {
    const TGlobalStorageScope storage(shell.GlobalStorageIndex());
    const TScopedThreadRole gui(kThreadRoleGui);
    TLumboSong& song = static_cast<TLumboPluginDocument&>(*shell.Document()).Song();
    const TManeuverScope step(&song);
    shell.Document()->SetParameterValue(1, 0.3f);
  }
  Vst2Frames(shell, 3);
  // The macro's own edit, and nothing beside it.
  ASSERT_EQ(gVstShellAutomatedValues.size(), 1u);
  EXPECT_FLOAT_EQ(gVstShellAutomatedValues[0], shell.getParameter(1));
  EXPECT_EQ(CountOf(gVstShellHostOpcodes, audioMasterUpdateDisplay), 0);
}
