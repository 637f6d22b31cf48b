// The ".fxp" and ".fxb" files of hosted VST2 plug-ins: their layout (checked by an independent
// reader in Python), loading into plug-ins with other parameter and program counts, chunk
// plug-ins, and the refusal of files that do not hold, with the plug-in left untouched.

#include "tests/hosting/VstPlugTestSupport.h"

#include "base/text/ReadableException.h"
#include "hosting/vst2/VstPresetFiles.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include <dlfcn.h>

namespace {

// Presets and banks are written by one recorder plug-in, compared byte by byte at fixed offsets,
// handed to the Python reader, and loaded into further recorders with other counts. OpenRecorder
// picks the counts, ReadBytes and WriteBytes move whole files, and Word, SetWord and Magic reach
// single header fields. Refusal turns a thrown text into a string, so a refused load can be
// compared like a value. Where the plug-in's own memory matters, the tests look into the
// recorder's state directly instead of asking the host.
class VstPresetFilesTest : public VstPlugHostedTest {
protected:
  // The recorder reads both variables in its entry function, so they have to be set while
  // OpenTestPlugin runs. It limits the counts to what its arrays hold.
  TVstPlug* OpenRecorder(int parameters, int programs) {
    const TScopedVariable params("LUMBO_TEST_RECORDER_PARAMS", std::to_string(parameters));
    const TScopedVariable count("LUMBO_TEST_RECORDER_PROGRAMS", std::to_string(programs));
    return OpenTestPlugin("recorder");
  }
  std::string Path(const std::string& name) const { return TemporaryFolder() + name; }
  static TString Text(const std::string& text) { return TString(text.c_str(), TString::kEncodingUtf8); }
  static std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  static void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  // Four bytes, highest first: 00 00 00 58 gives 88. Nothing checks the offset, so the tests
  // assert the file's size before they read a word.
  static uint32_t Word(const std::vector<uint8_t>& bytes, std::size_t offset) {
    return (uint32_t(bytes[offset]) << 24) | (uint32_t(bytes[offset + 1]) << 16) | (uint32_t(bytes[offset + 2]) << 8) |
           uint32_t(bytes[offset + 3]);
  }
  // The shifts are 24, 16, 8 and 0, the reverse of Word: a value of 5 is stored as 00 00 00 05.
  // The vector is not grown, so the four bytes have to exist already.
  static void SetWord(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
      bytes[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }
  }
  static std::string Magic(const std::vector<uint8_t>& bytes, std::size_t offset) {
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4));
  }
  // The independent reader's JSON of a file.
  static std::string PythonReads(const std::string& path) {
    // The quotes keep a path with spaces one argument for the shell.
    const std::string command = std::string("python3 ") + LUMBO_VST_PRESET_READER_SCRIPT + " '" + path + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
      // An empty answer contains none of the texts searched for, so a reader that cannot be
      // started fails the expectations.
      return {};
    }
    std::string output;
    char buffer[4096];
    // The buffer carries no closing zero, so the count read decides how much is appended; a count
    // of 0 ends the loop.
    while (std::size_t read = std::fread(buffer, 1, sizeof(buffer), pipe)) {
      output.append(buffer, read);
    }
    ::pclose(pipe);
    return output;
  }
  // The text the operation throws; empty when it succeeds.
  static std::string Refusal(const std::function<void()>& operation) {
    // Only the readable exception becomes text. Any other type leaves this function and fails the
    // test.
    try {
      operation();
    } catch (const TReadableException& error) {
      return error.Message().ToStdString(TString::kEncodingUtf8);
    }
    return {};
  }
  // Asks for each value through ParameterValue, not through the cache that CachedParameterValue
  // answers from.
  static std::vector<float> Values(TVstPlug& plug) {
    std::vector<float> values;
    for (int i = 0; i < plug.ParameterCount(); ++i) {
      values.push_back(plug.ParameterValue(i));
    }
    return values;
  }
};

// Ten values are saved once, then loaded into a plug-in with eight parameters and one with twelve,
// so both a surplus and a shortage are covered.
TEST_F(VstPresetFilesTest, AParameterPresetHasItsLayoutAndLoadsIntoOtherParameterCounts) {
  TVstPlug* source = OpenRecorder(10, 4);
  ASSERT_NE(source, nullptr);
  for (int i = 0; i < 10; ++i) {
    // Steps of an eighth reach 1.0 at index 8; index 9 gets 0.0625 to stay within 0 to 1. All of
    // these are exact in binary, so the exact comparisons and the reader's printed decimals hold
    // without rounding.
    source->HandleParameterAutomated(i, i < 9 ? 0.125f * i : 0.0625f);
  }
  source->RenameCurrentProgram(TString(u"Seed"));
  const std::string path = Path("ten.fxp");
  ASSERT_TRUE(source->SavePreset(Text(path)));
  const std::vector<uint8_t> bytes = ReadBytes(path);
  // A header of 56 bytes, then ten floats of four bytes: 96 in all.
  ASSERT_EQ(bytes.size(), 56u + 4u * 10u);
  EXPECT_EQ(Magic(bytes, 0), "CcnK");
  // The size field counts neither the magic nor itself: 96 - 8 = 88.
  EXPECT_EQ(Word(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(Magic(bytes, 8), "FxCk");
  EXPECT_EQ(Word(bytes, 12), 1u);
  // The recorder's default identifier, whose four characters are stored in reading order.
  EXPECT_EQ(Magic(bytes, 16), "LtRc");
  // The version the recorder reports in its effect, not a version of the file format.
  EXPECT_EQ(Word(bytes, 20), 7u);
  EXPECT_EQ(Word(bytes, 24), 10u);
  const std::string python = PythonReads(path);
  EXPECT_NE(python.find("\"fxMagic\": \"FxCk\""), std::string::npos) << python;
  EXPECT_NE(python.find("\"name\": \"Seed\""), std::string::npos) << python;
  EXPECT_NE(python.find("\"values\": [0.0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1.0, 0.0625]"),
            std::string::npos)
      << python;
  // Consumed equals the file size, so the reader found no bytes left over after the last value.
  EXPECT_NE(python.find("\"consumed\": 96, \"fileSize\": 96"), std::string::npos) << python;

  // Eight parameters take the first eight values; 1.0 and 0.0625 from the file have no place to go
  // and do not stop the load.
  TVstPlug* fewer = OpenRecorder(8, 4);
  ASSERT_NE(fewer, nullptr);
  ASSERT_TRUE(fewer->LoadPreset(Text(path)));
  EXPECT_EQ(Values(*fewer), (std::vector<float>{0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f}));
  EXPECT_EQ(fewer->CurrentProgramName(), u"Seed");
  // Indices 0 to 9 come from the file, while 10 and 11 keep the 0.5 every recorder parameter
  // starts with.
  TVstPlug* more = OpenRecorder(12, 4);
  ASSERT_NE(more, nullptr);
  ASSERT_TRUE(more->LoadPreset(Text(path)));
  const std::vector<float> values = Values(*more);
  EXPECT_FLOAT_EQ(values[8], 1.0f);
  EXPECT_FLOAT_EQ(values[9], 0.0625f);
  EXPECT_FLOAT_EQ(values[10], 0.5f) << "beyond the file: unchanged";
  EXPECT_FLOAT_EQ(values[11], 0.5f);
  EXPECT_FLOAT_EQ(more->CachedParameterValue(9), 0.0625f) << "the cache follows";
}

// The name field takes the 28 bytes from offset 28 to 55. For the character of two bytes, 26
// letters plus 2 make 28, one too many; a plain cut at 27 would keep half of it, so the stored
// name ends after the 26 letters.
TEST_F(VstPresetFilesTest, NamesAreStoredAsAtMost27BytesAndAZero) {
  TVstPresetProgram program;
  program.mName = std::string(40, 'n');
  program.mNumParams = 1;
  program.mValues = {0.5f};
  const std::vector<uint8_t> bytes = VstPresetFiles::WritePreset(program);
  // Offsets 28 to 54 hold the 27 kept letters, 55 the zero, and the values begin at 56.
  EXPECT_EQ(std::string(bytes.begin() + 28, bytes.begin() + 55), std::string(27, 'n'));
  EXPECT_EQ(bytes[55], 0);
  EXPECT_EQ(VstPresetFiles::ReadPreset(bytes.data(), bytes.size()).mName, std::string(27, 'n'));
  // A character of several bytes is never cut in two.
  EXPECT_EQ(VstPresetFiles::StoredName(std::string(26, 'a') + "\xC3\xA9"), std::string(26, 'a'));
  EXPECT_EQ(VstPresetFiles::StoredName("short"), "short");
}

// One bank of four programs goes into a plug-in with sixteen; then a bank of thirty-two is offered
// to the same plug-in.
TEST_F(VstPresetFilesTest, ABankLoadsIntoMoreProgramsAndOneWithTooManyIsRefused) {
  TVstPlug* source = OpenRecorder(4, 4);
  ASSERT_NE(source, nullptr);
  for (int p = 0; p < 4; ++p) {
    source->SelectProgram(p);
    source->RenameCurrentProgram(Text("Bank " + std::to_string(p)));
    for (int i = 0; i < 4; ++i) {
      // Each program gets its own row of values: program 2 holds 0.125, 0.375, 0.625 and 0.875. A
      // program stored in the wrong place would show, and the largest value, 0.9375, stays below
      // 1.
      source->HandleParameterAutomated(i, 0.25f * i + 0.0625f * p);
    }
  }
  // Program 1 is neither the first nor the last, so a save that ended on either of them would be
  // noticed.
  source->SelectProgram(1);
  const std::string path = Path("four.fxb");
  ASSERT_TRUE(source->SaveBank(Text(path)));
  EXPECT_EQ(source->CurrentProgram(), 1) << "the current program is selected again";
  const std::vector<uint8_t> bytes = ReadBytes(path);
  // The bank's header takes 156 bytes, and each program is a whole preset record of 56 + 16 = 72
  // bytes: 156 + 4 * 72 = 444.
  ASSERT_EQ(bytes.size(), 156u + 4u * (56u + 16u));
  EXPECT_EQ(Magic(bytes, 8), "FxBk");
  EXPECT_EQ(Word(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(Word(bytes, 24), 4u);
  // As in a single preset, the record leaves out its first eight bytes: 72 - 8 = 64.
  EXPECT_EQ(Word(bytes, 156 + 4), 4u * 4u + 48u) << "a program record's byteSize";
  const std::string python = PythonReads(path);
  EXPECT_NE(python.find("\"futureZero\": true"), std::string::npos) << python;
  EXPECT_NE(python.find("\"name\": \"Bank 3\""), std::string::npos) << python;
  EXPECT_NE(python.find("\"values\": [0.125, 0.375, 0.625, 0.875]"), std::string::npos) << python;
  EXPECT_NE(python.find("\"consumed\": 444, \"fileSize\": 444"), std::string::npos) << python;

  TVstPlug* target = OpenRecorder(4, 16);
  ASSERT_NE(target, nullptr);
  // Program 9 lies beyond the four in the file, so the load has to come back to a program it does
  // not fill.
  target->SelectProgram(9);
  ASSERT_TRUE(target->LoadBank(Text(path)));
  EXPECT_EQ(target->CurrentProgram(), 9);
  TTestVst2RecorderState& recorder = Recorder(*target);
  EXPECT_STREQ(recorder.mProgramNames[2], "Bank 2");
  EXPECT_FLOAT_EQ(recorder.mParams[2][3], 0.875f);
  EXPECT_STREQ(recorder.mProgramNames[4], "ProgramE") << "programs 4 to 15 unchanged";
  EXPECT_FLOAT_EQ(recorder.mParams[15][0], 0.5f);

  TVstPlug* large = OpenRecorder(4, 32);
  ASSERT_NE(large, nullptr);
  const std::string largePath = Path("thirty-two.fxb");
  ASSERT_TRUE(large->SaveBank(Text(largePath)));
  // The bank comes from the same kind of plug-in, so its identifier matches; its 32 programs
  // against 16 are what refuses it, with the text also used for another plug-in's bank.
  EXPECT_EQ(Refusal([&] { target->LoadBank(Text(largePath)); }),
            "This is not a 'Lumbo Test: LumboTest-recorder' FX Bank!");
}

// Three parameters in two programs make a preset chunk of 12 bytes and a bank chunk of 24, so the
// two kinds cannot be mistaken for each other by size.
TEST_F(VstPresetFilesTest, ChunkPluginsRoundTripTheirPresetsAndBanks) {
  TVstPlug* plug = OpenRecorder(3, 2);
  ASSERT_NE(plug, nullptr);
  TTestVst2RecorderState& recorder = Recorder(*plug);
  // The recorder does not report chunks by itself. With the flag raised in its effect, the files
  // carry "FPCh" and "FBCh" instead of lists of values.
  recorder.mEffect.flags |= effFlagsProgramChunks;
  // Written straight into the plug-in's memory, one value in each program: the preset can bring
  // back only the first, the bank both.
  recorder.mParams[0][0] = 0.75f;
  recorder.mParams[1][2] = 0.125f;
  const std::string preset = Path("chunk.fxp");
  const std::string bank = Path("chunk.fxb");
  ASSERT_TRUE(plug->SavePreset(Text(preset)));
  ASSERT_TRUE(plug->SaveBank(Text(bank)));
  const std::vector<uint8_t> presetBytes = ReadBytes(preset);
  ASSERT_EQ(presetBytes.size(), 56u + 4u + 12u);
  EXPECT_EQ(Magic(presetBytes, 8), "FPCh");
  EXPECT_EQ(Word(presetBytes, 56), 12u) << "the chunk size, then the chunk";
  const std::vector<uint8_t> bankBytes = ReadBytes(bank);
  // Header, chunk size, then two programs of three floats: 156 + 4 + 24 = 184, the count the
  // Python reader has to consume.
  ASSERT_EQ(bankBytes.size(), 156u + 4u + 24u);
  EXPECT_EQ(Magic(bankBytes, 8), "FBCh");
  EXPECT_NE(PythonReads(bank).find("\"consumed\": 184"), std::string::npos);

  // Cleared first, so the values found after the load can only come from the file.
  recorder.mParams[0][0] = 0.0f;
  recorder.mParams[1][2] = 0.0f;
  ASSERT_TRUE(plug->LoadBank(Text(bank)));
  EXPECT_FLOAT_EQ(recorder.mParams[0][0], 0.75f);
  EXPECT_FLOAT_EQ(recorder.mParams[1][2], 0.125f);
  // Program 0 is current, and it is the one whose three values the preset chunk holds.
  recorder.mParams[0][0] = 0.0f;
  ASSERT_TRUE(plug->LoadPreset(Text(preset)));
  EXPECT_FLOAT_EQ(recorder.mParams[0][0], 0.75f);
  EXPECT_FLOAT_EQ(plug->CachedParameterValue(0), 0.75f);
}

// Good files are saved first, then damaged one way at a time. Each case expects its exact text, so
// a file refused for the wrong reason fails too.
TEST_F(VstPresetFilesTest, FilesThatDoNotHoldAreRefusedAndThePluginIsUntouched) {
  TVstPlug* plug = OpenRecorder(4, 4);
  ASSERT_NE(plug, nullptr);
  const std::string presetPath = Path("good.fxp");
  const std::string bankPath = Path("good.fxb");
  ASSERT_TRUE(plug->SavePreset(Text(presetPath)));
  ASSERT_TRUE(plug->SaveBank(Text(bankPath)));
  const std::vector<uint8_t> preset = ReadBytes(presetPath);
  const std::vector<uint8_t> bank = ReadBytes(bankPath);
  // The saved files hold 0.5 and the old name. Moving the plug-in to 0.9 and "Kept" afterwards
  // makes even a partly applied load visible.
  for (int i = 0; i < 4; ++i) {
    plug->HandleParameterAutomated(i, 0.9f);
  }
  plug->RenameCurrentProgram(TString(u"Kept"));
  const std::string invalidPreset = "This is not a valid VST FX Preset file!";
  const std::string end = "Unexpected end of file!";
  const std::string notBank = "This is not a VST FX Bank file!";
  const std::string invalidBank = "This is not a valid VST FX Bank file!";
  const std::string otherBank = "This is not a 'Lumbo Test: LumboTest-recorder' FX Bank!";
  // mBank chooses which good file is copied and which load is called, mChange damages the copy,
  // and mText is the refusal expected.
  struct TCase {
    const char* mWhat;
    bool mBank;
    std::function<void(std::vector<uint8_t>&)> mChange;
    std::string mText;
  };
  // The good preset has 72 bytes and the good bank 444. Offset 8 holds the kind, 24 the count, and
  // program records start at 156, 72 bytes apart. A count of 0x40000000 floats is 2^32 bytes,
  // which wraps to 0 in 32 bits, so the size check needs wider arithmetic. Five programs are
  // refused for their number, not for the missing fifth record, so that check comes before the
  // records are read.
  const TCase cases[] = {
      {"unknown preset magic", false, [](auto& b) { std::memcpy(b.data() + 8, "XXXX", 4); }, invalidPreset},
      {"a bank's magic as preset", false, [](auto& b) { std::memcpy(b.data() + 8, "FxBk", 4); }, invalidPreset},
      {"a cut header", false, [](auto& b) { b.resize(30); }, end},
      {"cut values", false, [](auto& b) { b.resize(b.size() - 2); }, end},
      {"a count beyond the bytes", false, [](auto& b) { SetWord(b, 24, 0x40000000); }, end},
      {"a negative count", false, [](auto& b) { SetWord(b, 24, 0xFFFFFFFF); }, end},
      {"a chunk larger than the file", false,
       [](auto& b) {
         // Under the chunk magic, the word at 56 is no longer the first value but the chunk's
         // size; only 12 bytes follow it here.
         std::memcpy(b.data() + 8, "FPCh", 4);
         SetWord(b, 56, 0x7FFFFFF0);
       },
       end},
      {"a negative chunk size", false,
       [](auto& b) {
         // Only the top bit is set: negative as a signed number, and far beyond the file as an
         // unsigned one.
         std::memcpy(b.data() + 8, "FPCh", 4);
         SetWord(b, 56, 0x80000000);
       },
       end},
      {"a chunk cut inside its size", false,
       [](auto& b) {
         // Two of the size's four bytes remain, so the size itself cannot be read.
         std::memcpy(b.data() + 8, "FPCh", 4);
         b.resize(58);
       },
       end},
      {"an empty file", false, [](auto& b) { b.clear(); }, end},
      {"no container magic", true, [](auto& b) { std::memcpy(b.data(), "CcnX", 4); }, notBank},
      {"another plug-in's bank", true, [](auto& b) { SetWord(b, 16, 0x12345678); }, otherBank},
      {"unknown bank magic", true, [](auto& b) { std::memcpy(b.data() + 8, "XXXX", 4); }, invalidBank},
      {"more programs than the plug-in", true, [](auto& b) { SetWord(b, 24, 5); }, otherBank},
      {"a program without its magic", true, [](auto& b) { std::memcpy(b.data() + 156 + 72 + 8, "FPCh", 4); },
       invalidBank},
      {"a negative program count", true, [](auto& b) { SetWord(b, 24, 0xFFFFFFFF); }, end},
      {"a cut program", true, [](auto& b) { b.resize(b.size() - 20); }, end},
      {"a program count beyond the bytes", true, [](auto& b) { SetWord(b, 156 + 72 * 2 + 24, 0x3FFFFFFF); }, end},
      {"a bank chunk larger than the file", true,
       [](auto& b) {
         // In a chunk bank the size stands at 156, where the first program record was; 444 - 160 =
         // 284 bytes follow it.
         std::memcpy(b.data() + 8, "FBCh", 4);
         SetWord(b, 156, 0x7FFFFFFF);
       },
       end},
      {"a bank chunk cut inside its size", true,
       [](auto& b) {
         std::memcpy(b.data() + 8, "FBCh", 4);
         b.resize(158);
       },
       end},
      {"a cut bank header", true, [](auto& b) { b.resize(155); }, end},
      {"a bank cut inside a program's header", true, [](auto& b) { b.resize(156 + 72 + 30); }, end},
  };
  // One plug-in goes through all the cases, so whatever a refused file left behind would also fail
  // the cases after it.
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mWhat);
    // A fresh copy, because mChange alters the bytes in place.
    std::vector<uint8_t> bytes = test.mBank ? bank : preset;
    test.mChange(bytes);
    const std::string path = Path("bad");
    WriteBytes(path, bytes);
    EXPECT_EQ(Refusal([&] { test.mBank ? plug->LoadBank(Text(path)) : plug->LoadPreset(Text(path)); }), test.mText);
    EXPECT_EQ(Values(*plug), std::vector<float>(4, 0.9f));
    EXPECT_EQ(plug->CurrentProgramName(), u"Kept");
    EXPECT_EQ(plug->CurrentProgram(), 0);
  }
  // Files that cannot be opened are refused in the same way, for reading and for writing.
  EXPECT_EQ(Refusal([&] { plug->LoadPreset(Text(Path("missing.fxp"))); }), "Could not open the file!");
  EXPECT_EQ(Refusal([&] { plug->SaveBank(Text(Path("no/such/folder.fxb"))); }), "Could not open the file!");
  // The base turns the texts into a failed answer.
  EXPECT_FALSE(plug->TryLoadPreset(Text(Path("missing.fxp"))));
  EXPECT_TRUE(plug->CanLoadPresets());
  EXPECT_EQ(plug->PresetFileFilter(), u"*.fxp");
  EXPECT_EQ(plug->BankFileFilter(), u"*.fxb");
}

// Here the chunk comes from a real synth, whose size and content the test does not know in
// advance; it checks only how the chunk is framed and that it can be loaded again.
TEST_F(VstPresetFilesTest, AnInstalledChunkSynthRoundTripsItsBank) {
  const std::string file = "/usr/lib/vst/ZynAddSubFX.so";
  if (!std::filesystem::exists(file)) {
    GTEST_SKIP() << "zynaddsubfx-vst is not installed (scripts/install-deps installs it)";
  }
  // The synth's entry leaks a little of its own; kept mapped, the leak checker can name it
  // (the suppressions list the library) whichever test loaded it first.
  ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  TVstPlug* plug = OpenFile(file, 48000, 256);
  ASSERT_NE(plug, nullptr);
  ASSERT_TRUE(plug->UsesChunks());
  const std::string bank = Path("zyn.fxb");
  const std::string preset = Path("zyn.fxp");
  ASSERT_TRUE(plug->SaveBank(Text(bank)));
  ASSERT_TRUE(plug->SavePreset(Text(preset)));
  const std::vector<uint8_t> bankBytes = ReadBytes(bank);
  // 156 bytes of header and 4 of size make 160, so anything above that means a chunk that is not
  // empty. It also makes the word at 156 readable.
  ASSERT_GT(bankBytes.size(), 160u);
  EXPECT_EQ(Magic(bankBytes, 8), "FBCh");
  EXPECT_EQ(Word(bankBytes, 156), bankBytes.size() - 160) << "the chunk follows its size directly";
  const std::string python = PythonReads(bank);
  EXPECT_NE(python.find("\"consumed\": " + std::to_string(bankBytes.size())), std::string::npos);
  EXPECT_TRUE(plug->LoadBank(Text(bank)));
  EXPECT_TRUE(plug->LoadPreset(Text(preset)));
  const std::string again = Path("zyn-again.fxb");
  ASSERT_TRUE(plug->SaveBank(Text(again)));
  // Only the sizes are compared, so bytes that change from one save to the next would not fail the
  // test.
  EXPECT_EQ(ReadBytes(again).size(), bankBytes.size()) << "the state read back is the state written";
}

}  // namespace
