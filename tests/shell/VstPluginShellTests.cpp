/*
 * Drives one plugin shell the way a VST 2 host would, through opcodes sent with Dispatch and Text
 * and through direct parameter calls, and checks answers, log lines and engine state. Most tests
 * take their shell from NewShell; the failure test calls CreatePluginShellInstance itself, since
 * there no instance may result. Order matters inside a test: later answers depend on the
 * arrangement, running state or stored chunk left by earlier calls.
 */
#include "tests/shell/VstShellTestSupport.h"

#include "base/folders/UserSettings.h"
#include "tests/base/GoldenFiles.h"
#include "tests/shell/ShellSineInstrument.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The two probes throw different exception types, one carrying a TString and one a
// std::runtime_error, so that creation is tested against both and each text must reach the status
// message.
void VstShellThrowReadable() { throw TReadableException(TString(u"The engine could not be built.")); }
void VstShellThrowRuntime() { throw std::runtime_error("failed to resolve motivix function: 'Init'."); }

}  // namespace

using VstPluginShellTest = VstShellTest;

TEST_F(VstPluginShellTest, TheEffectRecordDescribesTheInstrument) {
  TVstPluginShell& shell = NewShell();
  const AEffect& effect = *shell.getAeffect();
  EXPECT_EQ(effect.magic, 0x56737450);
  EXPECT_EQ(effect.uniqueID, 0x4B4C4258);
  // The version stands in the record and is also answered through effGetVendorVersion below; both
  // must give 144.
  EXPECT_EQ(effect.version, 144);
  EXPECT_EQ(effect.numPrograms, 128);
  EXPECT_EQ(effect.numParams, 8);
  EXPECT_EQ(effect.numInputs, 2);
  EXPECT_EQ(effect.numOutputs, 24);
  EXPECT_EQ(effect.flags, effFlagsIsSynth | effFlagsCanReplacing | effFlagsProgramChunks | effFlagsHasEditor);
  EXPECT_EQ(Text(shell, effGetEffectName), "Korvane Lumbo");
  EXPECT_EQ(Text(shell, effGetVendorString), "Korvane");
  EXPECT_EQ(Text(shell, effGetProductString), "Korvane Lumbo");
  EXPECT_EQ(Dispatch(shell, effGetVendorVersion), 144);
  EXPECT_EQ(Dispatch(shell, effGetVstVersion), 2400);
  EXPECT_EQ(Dispatch(shell, effGetPlugCategory), kPlugCategSynth);
  EXPECT_EQ(Dispatch(shell, effGetTailSize), 0);
  EXPECT_EQ(Dispatch(shell, effCanBeAutomated, 3), 1);
  EXPECT_EQ(Dispatch(shell, effSetBypass, 0, 1), 0);
  // The editor view offers its full-editor observable: the host's keys are wanted.
  EXPECT_EQ(Dispatch(shell, effKeysRequired), 0);
  for (const int32_t editor : {effEditGetRect, effEditOpen, effEditClose, effEditIdle, effEditKeyDown, effEditKeyUp,
                               effSetEditKnobMode}) {
    EXPECT_EQ(Dispatch(shell, editor), 0) << editor;
  }
}

TEST_F(VstPluginShellTest, CapabilityQuestionsAnswerAsTheTableSays) {
  TVstPluginShell& shell = NewShell();
  const TLogRecorder log;
  const std::pair<const char*, VstIntPtr> cases[] = {
      {"receiveVstEvents", 1},      {"receiveVstMidiEvent", 1},    {"receiveVstMidiEvents", 1},
      {"sendVstEvents", 1},         {"sendVstMidiEvent", 1},       {"sendVstMidiEvents", 1},
      {"receiveVstTimeInfo", 1},    {"canSerializeParameters", 1}, {"openCloseAnyThread", -1},
      {"midiProgramNames", -1},     {"conformsToWindowRules", 1},  {"supportsViewDpiScaling", 1},
      {"foo", 0},
  };
  for (const auto& [text, answer] : cases) {
    // The pointer argument of a dispatch is not const, so each literal is copied into a writable
    // buffer first. A new table entry must fit in 64 bytes with its terminator.
    char asked[64];
    std::strcpy(asked, text);
    EXPECT_EQ(Dispatch(shell, effCanDo, 0, 0, asked), answer) << text;
  }
  EXPECT_EQ(Dispatch(shell, effCanDo, 0, 0, nullptr), -1);
  // Only the unknown question leaves a line: neither the known ones answered with -1 nor the null
  // pointer may log.
  EXPECT_EQ(LoggedUnder(log, u"VST Shell"), (std::vector<std::string>{"Unsupported host canDo: foo"}));
}

TEST_F(VstPluginShellTest, PinsAndSpeakerArrangements) {
  TVstPluginShell& shell = NewShell();
  const TLogRecorder log;
  VstPinProperties pin{};
  EXPECT_EQ(Dispatch(shell, effGetInputProperties, 0, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "In 01");
  EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
  // Both pins of a stereo pair carry the label of the pair, so pin 1 answers the same as pin 0.
  EXPECT_EQ(Dispatch(shell, effGetInputProperties, 1, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "In 01");
  EXPECT_STREQ(pin.shortLabel, "In 01");
  // Labels count pairs from one: pin 23 lies in pair 23 / 2 = 11, which is shown as "Out 12". Pin
  // 24 is the first past the end and gets logged, while a null target fails without a line.
  EXPECT_EQ(Dispatch(shell, effGetOutputProperties, 23, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "Out 12");
  EXPECT_EQ(Dispatch(shell, effGetOutputProperties, 24, 0, &pin), 0);
  EXPECT_EQ(Dispatch(shell, effGetOutputProperties, 0, 0, nullptr), 0);
  EXPECT_EQ(LoggedUnder(log, u"VST Shell"), (std::vector<std::string>{"Host queries unregistered output pin: 24"}));

  VstSpeakerArrangement input{};
  VstSpeakerArrangement output{};
  // The input arrangement travels as an address in the integer argument and the output one in the
  // pointer argument. Both are captured by reference, so they must outlive the calls.
  const auto arrange = [&](int inputs, int outputs) {
    input.numChannels = inputs;
    output.numChannels = outputs;
    return Dispatch(shell, effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&input), &output);
  };
  // Three outputs would split a stereo pair and are refused; four make two whole pairs.
  EXPECT_EQ(arrange(2, 3), 0);
  EXPECT_EQ(arrange(2, 4), 1);
  VstSpeakerArrangement* in = nullptr;
  VstSpeakerArrangement* out = nullptr;
  // Here the addresses of the two pointers are passed, and the shell points them at arrangements
  // that show the accepted 2 in, 4 out.
  EXPECT_EQ(Dispatch(shell, effGetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out), 1);
  EXPECT_EQ(in->numChannels, 2);
  EXPECT_EQ(out->numChannels, 4);
  EXPECT_EQ(out->type, kSpeakerArrStereo);
  // The pins beyond the active pairs are empty but known.
  EXPECT_EQ(Dispatch(shell, effGetOutputProperties, 5, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "");
  EXPECT_EQ(pin.flags, 0);
  // Back to 24 outputs before the shell starts: while it runs, a change to 4 is refused, but a
  // request that matches the current 24 still succeeds.
  EXPECT_EQ(arrange(2, 24), 1);

  Dispatch(shell, effMainsChanged, 0, 1);
  EXPECT_EQ(arrange(2, 4), 0);
  EXPECT_EQ(arrange(2, 24), 1);
  Dispatch(shell, effMainsChanged, 0, 0);
  const std::vector<std::string> lines = LoggedUnder(log, u"VST Shell");
  EXPECT_EQ(lines.back(), "Host requests channel config change while plugin is running");
}

TEST_F(VstPluginShellTest, ProgramsParametersAndVendorRequests) {
  TVstPluginShell& shell = NewShell();
  EXPECT_EQ(Text(shell, effGetProgramNameIndexed, 0), "No Phrase");
  EXPECT_EQ(Dispatch(shell, effGetProgramNameIndexed, 0, 0, nullptr), 0);
  char name[64];
  EXPECT_EQ(Dispatch(shell, effGetProgramNameIndexed, 128, 0, name), 0);
  EXPECT_EQ(Dispatch(shell, effGetProgram), 0);
  // Program 200 is beyond the 128 available, so the selection stays at 0.
  Dispatch(shell, effSetProgram, 0, 200);
  EXPECT_EQ(Dispatch(shell, effGetProgram), 0);
  EXPECT_EQ(Text(shell, effGetProgramName), "No Phrase");

  EXPECT_EQ(Text(shell, effGetParamName, 0), "Macro 1 (N/A)");
  EXPECT_EQ(Text(shell, effGetParamName, 8), std::string(255, 'x'));
  // Values above the range are clamped, 1.5 to 1.0, and reading the unknown index 9 gives 0
  // instead of failing.
  shell.setParameter(2, 1.5f);
  EXPECT_FLOAT_EQ(shell.getParameter(2), 1.0f);
  EXPECT_FLOAT_EQ(shell.getParameter(9), 0.0f);
  const std::string display = Text(shell, effGetParamDisplay, 2);
  const TString label = shell.Document()->ParameterInfo(2).mUnit;
  // An empty unit has to be skipped, because find on an empty string returns 0 and never npos.
  if (!label.IsEmpty()) {
    EXPECT_EQ(display.find(Utf8(label)), std::string::npos) << display;
  }

  char text[256] = "0.5";
  // Sent before the serialise request and the canDo question below, the conversion gives 0 even
  // for a valid number. After them, 0 is left for a bad index or null text, -1 means unreadable
  // text and 1 means success.
  EXPECT_EQ(Dispatch(shell, effVendorSpecific, effString2Parameter, 0, text), 0);
  EXPECT_EQ(Dispatch(shell, effVendorSpecific, TVstPluginShell::kVendorSerializeIndex,
                     TVstPluginShell::kVendorSerializeValue),
            1);
  char serialise[] = "canSerializeParameters";
  Dispatch(shell, effCanDo, 0, 0, serialise);
  std::strcpy(text, "no number");
  EXPECT_EQ(Dispatch(shell, effVendorSpecific, effString2Parameter, 0, text), -1);
  std::strcpy(text, Text(shell, effVendorSpecific, effGetParamDisplay, 0).c_str());
  EXPECT_EQ(Dispatch(shell, effVendorSpecific, effString2Parameter, 0, text), 1);
  float parsed = 0.0f;
  // The buffer is read after the conversion, so this checks that what the shell left there starts
  // with a plain number.
  EXPECT_EQ(std::sscanf(text, "%f", &parsed), 1) << text;
  EXPECT_EQ(Dispatch(shell, effVendorSpecific, effString2Parameter, 8, text), 0);
  EXPECT_EQ(Dispatch(shell, effVendorSpecific, effString2Parameter, 0, nullptr), 0);
  EXPECT_EQ(Dispatch(shell, effIdle), 1);
}

// One instance per global storage: a fresh instance is the dlopen host's scenario; here the
// chunk restores the instance it came from after its macro changed.
TEST_F(VstPluginShellTest, ChunksRestoreTheMacros) {
  TVstPluginShell& shell = NewShell();
  shell.setParameter(3, 0.75f);
  void* data = nullptr;
  const VstIntPtr size = Dispatch(shell, effGetChunk, 0, 0, &data);
  ASSERT_GT(size, 0);
  // The bank is copied out because data is overwritten by the next chunk request, while these
  // bytes are needed for the restore.
  const std::vector<uint8_t> bank(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  // "PK" are the opening bytes of a zip archive.
  EXPECT_EQ(bank[0], 'P');
  EXPECT_EQ(bank[1], 'K');
  EXPECT_GT(Dispatch(shell, effGetChunk, 1, 0, &data), 0);
  EXPECT_EQ(Dispatch(shell, effGetChunk, 1, 0, nullptr), 0);

  // Moves the macro away from the saved 0.75 so that a restore shows. Every effSetChunk here
  // returns 0, whether it restores or not, so only the parameter value tells them apart: a zero
  // size or null data must leave 0.2.
  shell.setParameter(3, 0.2f);
  EXPECT_EQ(Dispatch(shell, effSetChunk, 0, 0, const_cast<uint8_t*>(bank.data())), 0);
  EXPECT_FLOAT_EQ(shell.getParameter(3), 0.2f);
  EXPECT_EQ(Dispatch(shell, effSetChunk, 0, static_cast<VstIntPtr>(bank.size()), nullptr), 0);
  EXPECT_FLOAT_EQ(shell.getParameter(3), 0.2f);
  EXPECT_EQ(Dispatch(shell, effSetChunk, 0, static_cast<VstIntPtr>(bank.size()), const_cast<uint8_t*>(bank.data())),
            0);
  EXPECT_FLOAT_EQ(shell.getParameter(3), 0.75f);
}

TEST_F(VstPluginShellTest, ResumeAsksForMidiAndTakesTheDefaultsOfAnUnsetHost) {
  TVstPluginShell& shell = NewShell();
  // Drops the opcodes recorded so far, so that the list holds only what resuming sends.
  gVstShellHostOpcodes.clear();
  Dispatch(shell, effMainsChanged, 0, 1);
  EXPECT_TRUE(shell.IsResumed());
  EXPECT_EQ(gVstShellHostOpcodes, (std::vector<int32_t>{audioMasterWantMidi}));
  // No rate or block size was set by the host yet, so the engine runs with 44100 and 1024.
  EXPECT_EQ(shell.Engine()->mSampleRate, 44100);
  EXPECT_EQ(shell.Engine()->mBlockSize, 1024);
  // The shell is suspended while the new rate and size are set, and the engine is checked after
  // the next resume.
  Dispatch(shell, effMainsChanged, 0, 0);
  Dispatch(shell, effSetSampleRate, 0, 0, nullptr, 48000.0f);
  Dispatch(shell, effSetBlockSize, 0, 256);
  Dispatch(shell, effMainsChanged, 0, 1);
  EXPECT_EQ(shell.Engine()->mSampleRate, 48000);
  EXPECT_EQ(shell.Engine()->mBlockSize, 256);
  Dispatch(shell, effMainsChanged, 0, 0);
}

TEST_F(VstPluginShellTest, FailingPartsGiveNullWithTheirTextAndLeaveNoInstance) {
  for (void (*probe)() : {&VstShellThrowReadable, &VstShellThrowRuntime}) {
    SetPluginCreationProbeForTesting(probe);
    mStatus.clear();
    EXPECT_EQ(CreatePluginShellInstance(EPluginShellKind::kVst2, reinterpret_cast<void*>(&VstShellTestHost)),
              nullptr);
    // A failed creation must also take back its registration, or the count would stay above zero.
    EXPECT_EQ(ApiInstanceCount(), 0);
    std::vector<std::string> errors;
    for (const auto& [text, severity] : mStatus) {
      if (severity == 2) {
        errors.push_back(text);
      }
    }
    // Exactly one message of severity 2 is allowed per failure, so the same error may not be
    // reported twice.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], probe == &VstShellThrowReadable
                                    ? "Plugin failed to initialize: 'The engine could not be built.'"
                                    : "Plugin failed to initialize: 'failed to resolve motivix function: 'Init'.'");
  }
  // The probe is removed first, so that the missing skin folder alone makes creation fail. This
  // path also returns null, but without the "failed to initialize" text.
  SetPluginCreationProbeForTesting(nullptr);
  std::filesystem::remove_all(mSandbox + "Resources/Skin");
  mStatus.clear();
  EXPECT_EQ(CreatePluginShellInstance(EPluginShellKind::kVst2, reinterpret_cast<void*>(&VstShellTestHost)), nullptr);
  EXPECT_EQ(ApiInstanceCount(), 0);
  for (const auto& [text, severity] : mStatus) {
    EXPECT_EQ(text.find("Plugin failed to initialize"), std::string::npos) << text;
  }
}

TEST_F(VstPluginShellTest, AFullDiskCostsTheHostNeitherTheStateNorItsProcess) {
  TVstPluginShell& shell = NewShell();
  FillWithSineSample(*static_cast<TLumboPluginDocument*>(shell.Document())->Instrument());
  void* data = nullptr;
  const VstIntPtr size = Dispatch(shell, effGetChunk, 0, 0, &data);
  // The state must be larger than the 2048-byte limit used below, so that a file holding all of it
  // cannot be written under either limit.
  ASSERT_GT(size, 10000);
  const std::vector<uint8_t> bank(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  const std::string config = ReadFileBytes(UserSettingsDirectory().Path().ToStdString(TString::kEncodingUtf8) + "Config.xml");
  // With 0 the first byte of a file already fails; with 2048 a write can begin and then break off
  // partway.
  for (const rlim_t limit : {rlim_t(0), rlim_t(2048)}) {
    SCOPED_TRACE(limit);
    const TFileSizeLimit full(limit);
    // Reset so that a pointer left from the previous call cannot satisfy the comparison.
    data = nullptr;
    ASSERT_EQ(Dispatch(shell, effGetChunk, 0, 0, &data), size);
    EXPECT_EQ(std::memcmp(data, bank.data(), bank.size()), 0);
  }
  {
    // Closing logs and saves the preferences: neither may end the host, and the preferences
    // saved before stay whole.
    const TFileSizeLimit full(0);
    Dispatch(shell, effClose);
    ReleasePluginShellInstance(mShells.back());
    // The released shell leaves the list at once, so no dangling entry remains in it.
    mShells.pop_back();
  }
  // Compared after the limit's scope has ended, against the bytes read before any limit was set.
  EXPECT_EQ(ReadFileBytes(UserSettingsDirectory().Path().ToStdString(TString::kEncodingUtf8) + "Config.xml"), config);
}
