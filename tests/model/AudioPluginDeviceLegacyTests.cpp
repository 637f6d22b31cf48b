/*
 * Feeds plug-in chunks of the old document layouts to a device and checks what it stores, what it
 * passes on to its plug-in and where it stops reading. Read builds a new plug-in and device for
 * each chunk, so the recorded calls belong to that chunk alone. The plug-in logs its calls as
 * strings in order, which lets a test compare whole sequences, while the device's own fields show
 * what stays in the document. Pauses go through a replaced sleep hook into a list shared by the
 * whole process.
 */
#include "base/text/ReadableException.h"
#include "formats/legacy/LegacyReading.h"
#include "model/hooks/ModelSleep.h"
#include "tests/model/LegacyPluginChunkLoader.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Static because the sleep hook is a plain function without access to the fixture. The list
// outlives each test, hence the clearing in SetUp.
std::vector<int>& RecordedLegacyPauses() {
  static std::vector<int> pauses;
  return pauses;
}

void RecordLegacyPause(int milliseconds) { RecordedLegacyPauses().push_back(milliseconds); }

// A device of a recording plug-in (2 programs, 2 parameters, chunk-aware unless said), the
// pauses recorded instead of waited for, and the bytes after the chunk that it must not touch.
class AudioPluginDeviceLegacyTest : public ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    RecordedLegacyPauses().clear();
    SetModelSleep(&RecordLegacyPause);
  }
  void TearDown() override {
    // The hook is process-wide, so it is taken back here and later tests do not record into this
    // list.
    SetModelSleep(nullptr);
    mDevice = nullptr;
    ModelTest::TearDown();
  }

  // Reads the chunk followed by 3 bytes of the next record; answers the bytes left (3 when the
  // reader stopped at the chunk's end).
  int64_t Read(const TLegacyWriter& chunk, int programs = 2, int parameters = 2, bool usesChunks = true,
               bool instance = true) {
    // The fixture never deletes mPlugin and the next Read replaces it, so look at its calls before
    // reading again. It is null when instance is false.
    mPlugin = instance ? new TLegacyRecordingPlugin(programs, parameters, usesChunks) : nullptr;
    mDevice = NewLegacyPluginDevice(mPlugin);
    // Starts out active, so that a 0 found afterwards must come from the read.
    mDevice->SetActiveAudioValue(true);
    TLegacyWriter bytes;
    bytes.Append(chunk).Fill(3, 0xAB);
    TLegacyMemoryFile memory(bytes.Data());
    mDevice->ReadLegacyExtrasChunk(memory.File());
    return LegacyBytesLeft(memory.File());
  }
  float ActiveValue() const { return mDevice->IsActiveParameter()->AudioValue().Value(); }
  // The outer index is the stored program and the inner one the parameter, whatever the plug-in's
  // own counts are.
  std::vector<std::vector<float>> StoredValues() const {
    std::vector<std::vector<float>> programs;
    for (int k = 0; k < mDevice->mParameterValues.Count(); ++k) {
      std::vector<float> values;
      for (int j = 0; j < mDevice->mParameterValues.At(k)->Count(); ++j) {
        values.push_back(mDevice->mParameterValues.At(k)->At(j)->Value());
      }
      programs.push_back(values);
    }
    return programs;
  }
  std::vector<std::string> StoredNames() const {
    std::vector<std::string> names;
    for (int k = 0; k < mDevice->mProgramNames.Count(); ++k) {
      names.push_back(mDevice->mProgramNames.At(k)->Value().ToStdString(TString::kEncodingUtf8));
    }
    return names;
  }

  TLegacyRecordingPlugin* mPlugin = nullptr;
  TPtr<TAudioPluginDevice> mDevice;
};

using TCalls = std::vector<std::string>;

TEST_F(AudioPluginDeviceLegacyTest, AChunkWithoutAKnownNameIsReadInTheOldestLayout) {
  // This layout holds a single set of values: it is stored at index 0 although the active program
  // is 1.
  EXPECT_EQ(Read(LegacyPluginChunkUnversioned(7, {0.5f, 0.75f}, 1)), 3);
  // The stored program is selected as it is read; the values follow as one program change.
  EXPECT_EQ(mPlugin->mCalls, (TCalls{"select 1", "begin", "apply 0 0.5", "apply 1 0.75", "end"}));
  EXPECT_EQ(StoredValues(), (std::vector<std::vector<float>>{{0.5f, 0.75f}}));
  EXPECT_EQ(mDevice->mActiveProgram.Value(), 1);
  EXPECT_EQ(ActiveValue(), 1.0f);
}

TEST_F(AudioPluginDeviceLegacyTest, ChunkedVst01WithoutValuesOrChunkAppliesNothing) {
  // The plug-in has 0 parameters here, which matches the empty value list, so this is not the
  // count mismatch case.
  EXPECT_EQ(Read(LegacyPluginChunkVst0x(true, true, 7, {}, 0), 2, 0), 3);
  EXPECT_TRUE(StoredValues().empty());
  for (const std::string& call : mPlugin->mCalls) {
    // rfind with position 0 gives 0 only if the call starts with the word, so this rejects every
    // "apply" whatever its arguments.
    EXPECT_NE(call.rfind("apply", 0), 0u) << call;
    EXPECT_NE(call.rfind("chunk", 0), 0u) << call;
  }
}

TEST_F(AudioPluginDeviceLegacyTest, ChunkedVst02ProgramsBeyondThePluginsAreOnlyStored) {
  const std::vector<TLegacyPluginProgram> programs = {{"Lead", {0.25f, 0.5f}}, {"Pad", {1.0f}}, {"Bass", {0.375f}}};
  EXPECT_EQ(Read(LegacyPluginChunkVst02Programs(true, 7, 1, programs)), 3);
  // Bass is the third program of a plug-in with 2, so it leaves just an empty "begin", "end" pair.
  // Pad's single value is applied although the plug-in has 2 parameters. The closing "select 0",
  // "select 1" ends on the stored active program.
  EXPECT_EQ(mPlugin->mCalls, (TCalls{"select 0", "begin", "rename Lead", "apply 0 0.25", "apply 1 0.5", "end",
                                     "select 1", "begin", "rename Pad", "apply 0 1", "end", "begin", "end",
                                     "select 0", "select 1"}));
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Lead", "Pad", "Bass"}));
  EXPECT_EQ(StoredValues(), (std::vector<std::vector<float>>{{0.25f, 0.5f}, {1.0f}, {0.375f}}));
  EXPECT_EQ(mDevice->mActiveProgram.Value(), 1);
  EXPECT_EQ(ActiveValue(), 1.0f);
}

TEST_F(AudioPluginDeviceLegacyTest, ChunkedVst02StoresAndPassesItsStateChunk) {
  EXPECT_EQ(Read(LegacyPluginChunkVst02Chunk(true, 7, 5, 3, {1, 2, 3})), 3);
  // The state chunk is the only call: no program is selected and no single value applied.
  EXPECT_EQ(mPlugin->mCalls, (TCalls{"chunk 3"}));
  EXPECT_EQ(mDevice->ParameterChunk().Size(), 3u);
  EXPECT_EQ(mDevice->mParameterChunkType.EnumValue(), TAudioPluginDevice::kChunk);
  // A plug-in without chunks only has it stored.
  EXPECT_EQ(Read(LegacyPluginChunkVst02Chunk(true, 7, 0, 3, {1, 2, 3}), 2, 2, false), 3);
  EXPECT_EQ(mPlugin->mCalls, (TCalls{"select 0"}));
  EXPECT_EQ(mDevice->ParameterChunk().Size(), 3u);
}

TEST_F(AudioPluginDeviceLegacyTest, TheActiveByteDecidesTheBypass) {
  struct TCase {
    const char* mLabel;
    TLegacyWriter mChunk;
    float mActive;
  };
  const std::vector<TCase> cases = {
      {"ChunkedVst00 is always active", LegacyPluginChunkVst0x(false, false, 7, {0.1f, 0.2f}, 0), 1.0f},
      {"ChunkedVst01 with active 0", LegacyPluginChunkVst0x(true, false, 7, {0.1f, 0.2f}, 0), 0.0f},
      {"ChunkedVst01 with active 1", LegacyPluginChunkVst0x(true, true, 7, {0.1f, 0.2f}, 0), 1.0f},
      {"ChunkedVst02 with active 0", LegacyPluginChunkVst02Programs(false, 7, 0, {}), 0.0f},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mLabel);
    EXPECT_EQ(Read(test.mChunk), 3);
    EXPECT_EQ(ActiveValue(), test.mActive);
  }
}

TEST_F(AudioPluginDeviceLegacyTest, ThePausingPluginIsGivenItsPauseInEveryLayout) {
  const int32_t id = kLegacyPausingPluginId;
  const std::vector<TLegacyWriter> chunks = {LegacyPluginChunkVst02Programs(true, id, 0, {{"A", {0.5f}}}),
                                             LegacyPluginChunkVst02Chunk(true, id, 0, 1, {7}),
                                             LegacyPluginChunkVst0x(true, true, id, {0.1f, 0.2f}, 0),
                                             LegacyPluginChunkVst0x(false, true, id, {0.1f, 0.2f}, 0),
                                             LegacyPluginChunkUnversioned(id, {0.1f, 0.2f}, 0),
                                             LegacyPluginChunkUnversioned(id + 1, {0.1f, 0.2f}, 0)};
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    SCOPED_TRACE(i);
    // SetUp clears the list only once per test, so without this the pauses of earlier chunks would
    // add up.
    RecordedLegacyPauses().clear();
    EXPECT_EQ(Read(chunks[i]), 3);
    // Chunks 0 to 4 carry the pausing id and expect one pause of 10000 ms; the last, at index 5,
    // expects none.
    EXPECT_EQ(RecordedLegacyPauses(), i + 1 < chunks.size() ? std::vector<int>{10000} : std::vector<int>{});
  }
}

TEST_F(AudioPluginDeviceLegacyTest, NegativeCountsReadAndApplyNothing) {
  struct TCase {
    const char* mLabel;
    TLegacyWriter mChunk;
  };
  // Written out by hand because the helper takes its programs as a list, whose size cannot be
  // negative.
  TLegacyWriter negativeProgramCount;
  negativeProgramCount.Fill(4, 0).ChunkName("ChunkedVst02").Byte(1).Int32(7).Int32(0).Byte(0).Int32(0).Int32(-2);
  TLegacyWriter negativeValueCount;
  negativeValueCount.Fill(4, 0).ChunkName("ChunkedVst01").Byte(1).Int32(7).Int32(-1).Int32(0).Int32(0);
  const std::vector<TCase> cases = {
      {"ChunkedVst02 chunk size -5", LegacyPluginChunkVst02Chunk(true, 7, 0, -5, {})},
      {"ChunkedVst01 chunk size -1", LegacyPluginChunkVst0x(true, true, 7, {0.1f, 0.2f}, 0, -1)},
      {"ChunkedVst02 program count -2", negativeProgramCount},
      {"ChunkedVst01 value count -1", negativeValueCount},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mLabel);
    EXPECT_EQ(Read(test.mChunk), 3);
    // Selecting a program and an empty "begin", "end" pair are allowed, as they change no value;
    // "apply", "rename" and "chunk" are not.
    for (const std::string& call : mPlugin->mCalls) {
      EXPECT_TRUE(call.rfind("select", 0) == 0 || call == "begin" || call == "end") << call;
    }
    EXPECT_EQ(mDevice->ParameterChunk().Size(), 0u);
    EXPECT_TRUE(StoredValues().empty());
  }
}

TEST_F(AudioPluginDeviceLegacyTest, AParameterCountMismatchIsLoggedAndNotApplied) {
  const TLogRecorder log;
  // Three values meet a plug-in with 2 parameters. None is applied, not even the two that would
  // fit, and no program is selected.
  EXPECT_EQ(Read(LegacyPluginChunkVst0x(true, true, 7, {0.1f, 0.2f, 0.3f}, 0)), 3);
  EXPECT_EQ(CountLogged(log, u"Audio Plugins", u"Parametercount of 'Recorder' does not match the document version..."),
            1);
  EXPECT_TRUE(mPlugin->mCalls.empty());
  // The values stay in the document.
  EXPECT_EQ(StoredValues().size(), 1u);
  EXPECT_EQ(StoredValues()[0].size(), 3u);
}

TEST_F(AudioPluginDeviceLegacyTest, WithoutAnInstanceTheProgramsAreOnlyStored) {
  // The last argument leaves the device without a plug-in, so mPlugin is null and only the
  // device's fields can be checked.
  EXPECT_EQ(Read(LegacyPluginChunkVst02Programs(true, 7, 4, {{"One", {0.5f}}, {"Two", {}}}), 2, 2, true, false), 3);
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(StoredValues(), (std::vector<std::vector<float>>{{0.5f}, {}}));
  // The stored index is kept as read, 4, although just two programs were stored.
  EXPECT_EQ(mDevice->mActiveProgram.Value(), 4);
}

TEST_F(AudioPluginDeviceLegacyTest, AStoredNegativeProgramSelectsNone) {
  // The -3 is kept in the document but leads to no "select" call, while the values are still
  // applied as one change.
  EXPECT_EQ(Read(LegacyPluginChunkVst0x(true, true, 7, {0.1f, 0.2f}, -3)), 3);
  EXPECT_EQ(mDevice->mActiveProgram.Value(), -3);
  EXPECT_EQ(mPlugin->mCalls, (TCalls{"begin", "apply 0 0.1", "apply 1 0.2", "end"}));
}

TEST_F(AudioPluginDeviceLegacyTest, ACutChunkRefusesAndLeavesTheDeviceBypassed) {
  const std::vector<uint8_t> whole = LegacyPluginChunkVst02Programs(true, 7, 0, {{"Lead", {0.25f, 0.5f}}}).Data();
  // Does not go through Read, whose 3 trailing bytes would stand in for the 2 cut off here, so
  // that the file's end would never be met.
  mDevice = NewLegacyPluginDevice(new TLegacyRecordingPlugin(2, 2, true));
  mDevice->SetActiveAudioValue(true);
  TLegacyMemoryFile memory(std::vector<uint8_t>(whole.begin(), whole.end() - 2));
  try {
    mDevice->ReadLegacyExtrasChunk(memory.File());
    FAIL() << "a cut chunk was read";
  } catch (const TReadableException& exception) {
    EXPECT_EQ(exception.Message(), TString(u"Unexpected end of file!"));
  }
  // The device was active before and the chunk's own active byte is set too, so the 0 shows that a
  // read that fails midway leaves the device bypassed.
  EXPECT_EQ(ActiveValue(), 0.0f);
}

}  // namespace
