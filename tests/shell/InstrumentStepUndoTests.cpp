// Undo and redo of the steps that put another instrument, or other samples, in place of the
// plug-in's: every sample's data comes back bit for bit, edited or not, with or without a file
// reference, the state chunk comes back byte for byte (the settings it holds whose changes no
// step records included), and so do the selections of samples, sets, chains, phrases and phrase
// mappings, which the state does not hold.

#include "formats/audio/AudioStream.h"
#include "formats/audio/WaveFile.h"
#include "formats/documents/InstrumentFiles.h"
#include "formats/documents/MultiSampleFiles.h"
#include "model/devices/PresetLibraries.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleBuffers.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/sample_editing/SampleProcessor.h"
#include "document/FileBasedChain.h"
#include "document/UndoChain.h"
#include "shell/instance/LumboPluginDocument.h"
#include "tests/model/SampleImage.h"
#include "tests/shell/ShellTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Every bit of every sample of the instrument, the state chunk the host would save and what the
// editor shows selected.
struct TInstrumentBits {
  std::vector<TSampleImage> mSamples;
  std::vector<uint8_t> mState;
  // Sample, modulation set, device chain, phrase, phrase mapping.
  std::vector<int> mSelections;
  bool operator==(const TInstrumentBits&) const = default;
  friend void PrintTo(const TInstrumentBits& bits, std::ostream* out) {
    *out << bits.mSamples.size() << " samples (";
    for (const TSampleImage& sample : bits.mSamples) {
      *out << " " << sample.mFrames << "x" << sample.mChannels << "@" << sample.mBits;
    }
    *out << " ), a state of " << bits.mState.size() << " bytes, selected";
    for (const int index : bits.mSelections) {
      *out << " " << index;
    }
  }
};

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteWave(const std::string& path, int frames, int channels, int period) {
  const TPtr<TWaveFile> wave(new TWaveFile());
  wave->Create(TString(path.c_str()), 44100, kSampleFormatInt16, channels);
  std::vector<std::vector<float>> data(static_cast<std::size_t>(channels), std::vector<float>(frames));
  std::vector<float*> pointers;
  for (int channel = 0; channel < channels; ++channel) {
    for (int frame = 0; frame < frames; ++frame) {
      data[channel][frame] = static_cast<float>((frame % period) * 97 - 12000 + channel * 500);
    }
    pointers.push_back(data[static_cast<std::size_t>(channel)].data());
  }
  wave->Stream()->WriteFloatFrames({pointers.data(), channels}, frames);
  wave->Close();
}

class InstrumentStepUndoTest : public PluginInstanceTest {
protected:
  void SetUp() override {
    PluginInstanceTest::SetUp();
    mLibrary = TemporaryFolder() + "../lumbo-step-undo-library-" + std::to_string(::getpid()) + "/";
    mFiles = TemporaryFolder() + "Files/";
    std::filesystem::create_directories(mLibrary + "Instruments");
    std::filesystem::create_directories(mFiles);
    SetConfiguredUserLibraryPath(TDirectory(TString(mLibrary.c_str())));
    // As the product's start-up registers it.
    TFileHandler::SetFormatReader(TFileHandler::kReaderMultiSample,
                                  [](const TDirectory& folder, const TString& fileName, int, bool) {
                                    return ImportMultiSampleFile(folder, fileName);
                                  });
    WriteWave(mFiles + "Loop.wav", 3000, 1, 200);
    WriteWave(mFiles + "Hit.wav", 1200, 2, 75);
    mDocument = new TLumboPluginDocument();
  }
  void TearDown() override {
    mDocument = nullptr;
    TFileHandler::SetFormatReader(TFileHandler::kReaderMultiSample, nullptr);
    SetConfiguredUserLibraryPath(TDirectory());
    std::filesystem::remove_all(mLibrary);
    PluginInstanceTest::TearDown();
  }

public:
  TKorvaneSong& Song() const { return mDocument->Song(); }
  TKorvaneInstrument& Instrument() const { return *mDocument->Instrument(); }
  TInstrumentSampleGenerator& Generator() const { return Instrument().SampleGenerator(); }
  TDirectory Files() const { return TDirectory(TString(mFiles.c_str())); }

  bool LoadFile(const TDirectory& folder, const char16_t* name, int kind) const {
    return TFileHandler::Instance()->LoadFile(folder, TString(name), kind, TFileHandler::kDefaultOptions, false,
                                              false);
  }

  // A sample loaded as the browser loads it and reversed in the sample editor, one loaded and
  // left alone, and one drawn in memory with values off the grid of its depth and beyond full
  // scale, which no file holds: each as its own undo step, as a musician makes them.
  void BuildEditedInstrument() {
    TInstrumentSampleGenerator& generator = Generator();
    generator.InsertModulationSet(0);
    generator.InsertDeviceChain(0);
    {
      const TManeuverScope step(&Song());
      ASSERT_TRUE(LoadFile(Files(), u"Loop.wav", TFileHandlerHook::kFileKindSample));
    }
    generator.SelectSample(0);
    {
      const TPtr<TSampleProcessor> processor(new TSampleProcessor(nullptr, &Song()));
      processor->ProcessSample(TSampleProcessor::kReverse);
    }
    ASSERT_TRUE(generator.Samples().At(0)->IsFileReferenceModified());
    {
      const TManeuverScope step(&Song());
      generator.InsertSample(1);
      generator.SelectSample(1);
      ASSERT_TRUE(LoadFile(Files(), u"Hit.wav", TFileHandlerHook::kFileKindSample));
    }
    {
      const TManeuverScope step(&Song());
      TSample* drawn = generator.InsertSample(2);
      ASSERT_TRUE(drawn->CreateSampleBuffer(777, 2, 16, 48000));
      for (int channel = 0; channel < 2; ++channel) {
        for (int frame = 0; frame < 777; ++frame) {
          drawn->ChannelData(channel)[frame] = static_cast<float>(frame) * 0.37f - 3000.25f + 40000.0f * channel;
        }
      }
      drawn->RebuildOverview();
      drawn->mName = TString(u"Drawn");
    }
    ASSERT_TRUE(generator.Samples().At(2)->mFileName.Value().IsEmpty());
    {
      const TManeuverScope step(&Song());
      TInstrumentPhraseGenerator& phrases = Instrument().PhraseGenerator();
      for (int index = 0; index < 3; ++index) {
        phrases.InsertPhrase(index);
      }
      for (int position = 0; position < 2; ++position) {
        ASSERT_NE(phrases.PhraseMap().InsertNewPhrase(position, phrases.Phrases().At(position)), nullptr);
      }
    }
    // What the editor shows of the instrument, none of it as a new instrument has it, and its
    // selections, none of them the first, which a lost selection falls back to.
    TInstrumentGlobalProperties& properties = Instrument().GlobalProperties();
    properties.mMacrosVisible = true;
    properties.mShowCommentsAfterLoading = true;
    Instrument().PhraseGenerator().mPlaybackSync = true;
    generator.SelectSample(1);
    generator.SelectModulationSet(1);
    generator.SelectDeviceChain(1);
    Instrument().PhraseGenerator().SelectPhrase(2);
    Instrument().PhraseGenerator().PhraseMap().SelectMapping(1);
    PumpUntilIdle();
  }

  TInstrumentBits Bits() const {
    TInstrumentBits bits;
    const TDocumentList<TSample>& samples = Generator().Samples();
    for (int index = 0; index < samples.Count(); ++index) {
      bits.mSamples.push_back(ImageOf(*samples.At(index)));
    }
    bits.mState = mDocument->SaveState();
    const TInstrumentPhraseGenerator& phrases = Instrument().PhraseGenerator();
    bits.mSelections = {Generator().mSelectedSampleIndex.Value(), Generator().mSelectedModulationSetIndex.Value(),
                        Generator().mSelectedDeviceChainIndex.Value(), phrases.StoredSelectedPhraseIndex(),
                        phrases.PhraseMap().mSelectedMappingIndex.Value()};
    return bits;
  }

  TPtr<TLumboPluginDocument> mDocument;
  std::vector<uint8_t> mState;
  std::string mLibrary;
  std::string mFiles;
};

// An instrument file of two samples in the user library's instrument folder: one from a file,
// one drawn (a file of the user library keeps no sample reference).
void SaveOtherInstrument(TLumboPluginDocument& document, const std::string& folder, const char16_t* name) {
  TKorvaneSong& song = document.Song();
  const TPtr<TKorvaneInstrument> other(new TKorvaneInstrument());
  TInstrumentSampleGenerator& generator = other->SampleGenerator();
  generator.InsertModulationSet(0);
  generator.InsertDeviceChain(0);
  for (int index = 0; index < 2; ++index) {
    TSample* sample = generator.InsertSample(index);
    ASSERT_TRUE(sample->CreateSampleBuffer(500 + 100 * static_cast<unsigned>(index), 1, 24, 44100));
    for (int frame = 0; frame < sample->FrameCount(); ++frame) {
      sample->ChannelData(0)[frame] = static_cast<float>((frame * (index + 3)) % 311) * 64.0f - 9000.0f;
    }
    sample->RebuildOverview();
  }
  other->mName = TString(name);
  const int selected = song.mSelectedInstrumentIndex.Value();
  song.Instruments().AppendNode(other.Get());
  song.SetSelectedInstrumentIndex(song.Instruments().Count() - 1);
  ASSERT_TRUE(SaveInstrumentFile(song, TDirectory(TString(folder.c_str())), TString(name)));
  song.SetSelectedInstrumentIndex(selected);
  song.Instruments().RemoveAt(song.Instruments().Count() - 1);
}

struct TStepCase {
  const char* mName;
  std::function<void(InstrumentStepUndoTest&)> mPrepare;
  std::function<void(InstrumentStepUndoTest&)> mStep;
  // The step opens its own maneuver (a host's call); else it runs in one, as the editor's
  // events do.
  bool mOwnStep = false;
};

TEST_F(InstrumentStepUndoTest, UndoAndRedoOfEveryInstrumentReplacingStepRestoreEverySampleBitAndTheState) {
  const std::vector<TStepCase> cases = {
      {"the preset chooser's next preset",
       [](InstrumentStepUndoTest& test) {
         SaveOtherInstrument(*test.mDocument, test.mLibrary + "Instruments/", u"Other");
       },
       [](InstrumentStepUndoTest& test) {
         // As the chooser's action guard, which holds the node the step replaces.
         const TPtr<TKorvaneInstrument> stepped(&test.Instrument());
         stepped->SelectNextPreset();
       }},
      {"the preset chooser's next preset, \"Init\" (no other preset)",
       [](InstrumentStepUndoTest& test) {
         // The cases before left theirs in the library.
         std::filesystem::remove_all(test.mLibrary + "Instruments");
         std::filesystem::create_directories(test.mLibrary + "Instruments");
       },
       [](InstrumentStepUndoTest& test) {
         const TPtr<TKorvaneInstrument> stepped(&test.Instrument());
         stepped->SelectNextPreset();
         ASSERT_TRUE(stepped->GetSelectedPresetName() == GetInitPresetName());
       }},
      {"an instrument file loaded",
       [](InstrumentStepUndoTest& test) { SaveOtherInstrument(*test.mDocument, test.mFiles, u"Loaded"); },
       [](InstrumentStepUndoTest& test) {
         ASSERT_TRUE(test.LoadFile(test.Files(), u"Loaded.xkvi", TFileHandlerHook::kFileKindInstrument));
       }},
      {"a multi-sample file imported",
       [](InstrumentStepUndoTest& test) {
         std::ofstream(test.mFiles + "Kit.sfz") << "<region> sample=Hit.wav lokey=10 hikey=20\n"
                                                << "<region> sample=Loop.wav lokey=30 hikey=40\n";
       },
       [](InstrumentStepUndoTest& test) {
         ASSERT_TRUE(test.LoadFile(test.Files(), u"Kit.sfz", TFileHandlerHook::kFileKindMultiSample));
       }},
      // A second of sound, from which a reading of the file alone would guess eight beat-sync
      // lines: the import keeps the sample's sixteen, and so must its redo.
      {"a multi-sample file imported whose file is a second long",
       [](InstrumentStepUndoTest& test) {
         WriteWave(test.mFiles + "Bar.wav", 44100, 1, 441);
         std::ofstream(test.mFiles + "Bar.sfz") << "<region> sample=Bar.wav lokey=10 hikey=20\n";
       },
       [](InstrumentStepUndoTest& test) {
         ASSERT_TRUE(test.LoadFile(test.Files(), u"Bar.sfz", TFileHandlerHook::kFileKindMultiSample));
         ASSERT_EQ(test.Generator().Samples().At(0)->mBeatSyncLines.Value(), 16);
       }},
      {"a state loaded by the host while the editor shows",
       [](InstrumentStepUndoTest& test) {
         SaveOtherInstrument(*test.mDocument, test.mFiles, u"State");
         test.mState = ReadBytes(test.mFiles + "State.xkvi");
       },
       [](InstrumentStepUndoTest& test) { test.mDocument->LoadState(test.mState); }, true},
  };
  for (const TStepCase& test : cases) {
    SCOPED_TRACE(test.mName);
    mDocument = new TLumboPluginDocument();
    BuildEditedInstrument();
    test.mPrepare(*this);
    PumpUntilIdle();
    const TInstrumentBits before = Bits();
    const int steps = Song().UndoChain().Count();
    if (test.mOwnStep) {
      test.mStep(*this);
    } else {
      const TManeuverScope step(&Song());
      test.mStep(*this);
    }
    PumpUntilIdle();
    const TInstrumentBits after = Bits();
    ASSERT_EQ(Song().UndoChain().Count(), steps + 1) << "one undo step";
    EXPECT_NE(after.mSamples, before.mSamples);
    for (int round = 0; round < 2; ++round) {
      Song().Undo();
      PumpUntilIdle();
      EXPECT_EQ(Bits(), before) << "undone, round " << round;
      Song().Redo();
      PumpUntilIdle();
      EXPECT_EQ(Bits(), after) << "redone, round " << round;
    }
  }
}

// What the step keeps in memory is the buffers themselves, and only those no unchanged file
// gives back: the step shares them, copies nothing, and lets them go once it leaves the history.
TEST_F(InstrumentStepUndoTest, TheStepSharesOnlyTheBuffersNoFileGivesBackAndLetsThemGoWithIt) {
  BuildEditedInstrument();
  SaveOtherInstrument(*mDocument, mLibrary + "Instruments/", u"Other");
  const TDocumentList<TSample>& samples = Generator().Samples();
  const TPtr<TSample::TBuffer> reversed = samples.At(0)->BufferReference();
  const TPtr<TSample::TBuffer> loaded = samples.At(1)->BufferReference();
  const TPtr<TSample::TBuffer> drawn = samples.At(2)->BufferReference();
  const TFileBasedChain& chain = Song().UndoChain().FileChain();
  const int keptBefore = chain.KeptObjectCount();
  {
    const TManeuverScope step(&Song());
    const TPtr<TKorvaneInstrument> stepped(&Instrument());
    stepped->SelectNextPreset();
  }
  // The reversed and the drawn sample that leave, and the two that come without a reference.
  EXPECT_EQ(chain.KeptObjectCount(), keptBefore + 4);

  Song().Undo();
  PumpUntilIdle();
  EXPECT_EQ(Generator().Samples().At(0)->BufferReference().Get(), reversed.Get());
  EXPECT_EQ(Generator().Samples().At(2)->BufferReference().Get(), drawn.Get());
  EXPECT_NE(Generator().Samples().At(1)->BufferReference().Get(), loaded.Get()) << "read again from its file";

  // A new step drops the undone one from the history, and what it kept with it.
  {
    const TManeuverScope step(&Song());
    Instrument().mName = TString(u"Renamed");
  }
  EXPECT_EQ(chain.KeptObjectCount(), keptBefore);
}

}  // namespace
