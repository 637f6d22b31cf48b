/*
 * Checks how plug-in state is packed into preset bytes, read back and applied, from the bare file
 * format up to a live plug-in. The format tests damage a small two-chunk fixture byte by byte and
 * need no plug-in. The plug-in tests save and load through a temporary folder made for each test,
 * and use the module's log to prove which calls arrived and in what order. File functions report
 * failure by throwing TReadableException, while the state chunk functions write to the host's log
 * and return. The last tests cover where presets are stored and how vendor and plug-in names
 * become folder names.
 */
#include "base/folders/KnownFolders.h"
#include "base/text/ReadableException.h"
#include "hosting/vst3/Vst3PresetFile.h"
#include "tests/hosting/Vst3PlugTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

using namespace Steinberg;
namespace fs = std::filesystem;

namespace {

// Returns what the command printed on its standard output. A non-zero exit adds a marker to the
// text, so a comparison with the expected listing fails even when the output itself looks right.
// If the pipe can't be opened the result is empty.
std::string Vst3StateRun(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    // A line longer than the buffer arrives in pieces, and appending joins them again.
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
      output += buffer;
    }
    if (::pclose(pipe) != 0) {
      output += "<failed>";
    }
  }
  return output;
}

bool Vst3StateHasPython() { return std::system("python3 -c 'import struct' >/dev/null 2>&1") == 0; }

const std::string kVst3StatePython = std::string("python3 ") + LUMBO_SOURCE_DIR + "/tests/hosting/vstpreset.py";

// Turns a thrown message into a text that can be compared. Other exception types pass through, and
// a call that throws nothing gives a marker that no expected message equals.
std::string Vst3StateThrown(const std::function<void()>& call) {
  try {
    call();
  } catch (const TReadableException& exception) {
    return exception.Message().ToStdString(TString::kEncodingUtf8);
  }
  return "<nothing thrown>";
}

// A preset file of two chunks: "Comp" {1, 2, 3} and "Cont" {4, 5}.
std::vector<uint8_t> Vst3PresetFixture() {
  // The class id has to be exactly 32 characters to fill its field in the header. The chunks keep
  // the order in which they are added, which the offsets in the tests below rely on.
  TVst3PresetFileWriter writer("4C554D425445535450524F4300000001");
  const uint8_t component[] = {1, 2, 3};
  const uint8_t controller[] = {4, 5};
  writer.AddChunk("Comp", component, sizeof(component));
  writer.AddChunk("Cont", controller, sizeof(controller));
  return writer.Finish();
}

// Gives each test an empty folder of its own, so files of the same name in different tests can't
// meet. The folder and all it holds go away before the base class tears down.
class Vst3PlugStateTest : public Vst3PlugTest {
protected:
  void SetUp() override {
    Vst3PlugTest::SetUp();
    // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/lumbo-vst3-state-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    mFolder = pattern;
  }
  void TearDown() override {
    fs::remove_all(mFolder);
    Vst3PlugTest::TearDown();
  }
  std::string PathOf(const std::string& name) const { return (mFolder / name).string(); }

  fs::path mFolder;
};

}  // namespace

TEST(Vst3PresetFile, WrittenFileReadsBackAndBadBytesAreRefused) {
  const std::vector<uint8_t> bytes = Vst3PresetFixture();
  TVst3PresetFile file;
  ASSERT_TRUE(file.Read(bytes.data(), bytes.size()));
  EXPECT_EQ(file.ClassId(), "4C554D425445535450524F4300000001");
  size_t size = 0;
  const uint8_t* data = file.ChunkData("Cont", size);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(data, data + size), (std::vector<uint8_t>{4, 5}));
  // An id that is not in the list gives null, which sets it apart from a chunk that exists but is
  // empty.
  EXPECT_EQ(file.ChunkData("Prog", size), nullptr);

  // Every cut of the file is refused, and so is a chunk pointing past the list.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    EXPECT_FALSE(file.Read(bytes.data(), cut)) << cut;
  }
  std::vector<uint8_t> bad = bytes;
  bad[bad.size() - 8] = 0xFF;  // the last chunk's size, high byte region
  // The last eight bytes are the second chunk's size, low byte first. With both changes the size
  // goes from 2 to 0x7F000000000000FF, still positive as a signed number but far beyond the file.
  bad[bad.size() - 1] = 0x7F;
  EXPECT_FALSE(file.Read(bad.data(), bad.size()));
  bad = bytes;
  bad[0] = 'X';
  EXPECT_FALSE(file.Read(bad.data(), bad.size()));
  // The same object read a good file at the start, so an empty id shows that a refused read also
  // drops what was read before.
  EXPECT_TRUE(file.ClassId().empty());
}

TEST(Vst3PresetFile, DamagedHeadersListsAndChunksAreRefusedAndLooseOnesRead) {
  // "Comp" of 3 bytes at 48, "Cont" of 2 at 51, the list at 53: "List", 2, then the entries at
  // 61 and 81.
  const std::vector<uint8_t> good = Vst3PresetFixture();
  // 48 bytes of header, 3 + 2 of chunk data, 8 for the list's magic and count, and 2 * 20 for the
  // entries make 101. The fixed offsets in the cases below hold for just this layout.
  ASSERT_EQ(good.size(), 101u);
  // Writes the lowest bytes of the value, low byte first, as the format stores its numbers. Four
  // bytes of 0xFFFFFFFF therefore read as -1 in a signed 32-bit field.
  const auto put = [](std::vector<uint8_t>& bytes, size_t at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) {
      bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
  };
  constexpr size_t kList = 53;
  // An entry is an id of 4 bytes, an offset of 8 and a size of 8. The second entry starts at 53 +
  // 8 + 20 = 81, with its offset at +4 and its size at +12.
  constexpr size_t kSecondEntry = kList + 8 + 20;
  struct TCase {
    const char* mWhat;
    std::function<void(std::vector<uint8_t>&)> mChange;
    bool mRead;
    // The chunks read, each as its id and size.
    std::string mChunks;
  };
  // Several values are picked to fool a check that adds before it compares. The wrapping list
  // offset is 2^64 - 5, and adding the list's 8 bytes gives 3. The wrapping chunk size gives 51 +
  // (2^64 - 1) = 50, which looks like an end before the list. The count 0x7FFFFFFF times 20 does
  // not fit in 32 bits. Others miss by one: a chunk at 47 touches the header, and 51 + 3 = 54
  // reaches into the list at 53.
  const TCase cases[] = {
      {"the file as written", [](auto&) {}, true, "Comp:3 Cont:2"},
      {"another magic", [](auto& b) { b[3] = '2'; }, false, ""},
      {"version 0", [&](auto& b) { put(b, 4, 0, 4); }, false, ""},
      {"a negative version", [&](auto& b) { put(b, 4, 0xFFFFFFFF, 4); }, false, ""},
      {"a later version", [&](auto& b) { put(b, 4, 2, 4); }, true, "Comp:3 Cont:2"},
      {"the list inside the header", [&](auto& b) { put(b, 40, 40, 8); }, false, ""},
      {"the list past the end", [&](auto& b) { put(b, 40, 102, 8); }, false, ""},
      {"the list at the end", [&](auto& b) { put(b, 40, 101, 8); }, false, ""},
      {"the list's count cut", [&](auto& b) {
         // The magic fills bytes 95 to 98, which leaves two of the four bytes the count needs.
         put(b, 40, 95, 8);
         std::memcpy(b.data() + 95, "List", 4);
       },
       false, ""},
      {"a list offset that wraps", [&](auto& b) { put(b, 40, ~uint64_t{0} - 4, 8); }, false, ""},
      {"no list magic", [](auto& b) { b[kList] = 'l'; }, false, ""},
      {"a negative count", [&](auto& b) { put(b, kList + 4, 0xFFFFFFFF, 4); }, false, ""},
      {"a count beyond the entries", [&](auto& b) { put(b, kList + 4, 3, 4); }, false, ""},
      {"a count that overflows the entries' size", [&](auto& b) { put(b, kList + 4, 0x7FFFFFFF, 4); }, false, ""},
      {"fewer entries counted", [&](auto& b) { put(b, kList + 4, 1, 4); }, true, "Comp:3"},
      {"no entries", [&](auto& b) { put(b, kList + 4, 0, 4); }, true, ""},
      {"a chunk inside the header", [&](auto& b) { put(b, kSecondEntry + 4, 47, 8); }, false, ""},
      {"a chunk past the list", [&](auto& b) { put(b, kSecondEntry + 4, 54, 8); }, false, ""},
      {"a chunk into the list", [&](auto& b) { put(b, kSecondEntry + 12, 3, 8); }, false, ""},
      {"a chunk size that wraps", [&](auto& b) { put(b, kSecondEntry + 12, ~uint64_t{0}, 8); }, false, ""},
      {"an empty chunk at the list", [&](auto& b) {
         // Offset 53 with size 0 ends exactly where the list begins, which is the furthest a chunk
         // may go.
         put(b, kSecondEntry + 4, kList, 8);
         put(b, kSecondEntry + 12, 0, 8);
       },
       true, "Comp:3 Cont:0"},
      {"the cut last entry", [](auto& b) { b.resize(b.size() - 1); }, false, ""},
  };
  for (const TCase& test : cases) {
    std::vector<uint8_t> bytes = good;
    test.mChange(bytes);
    // An exact copy on the heap: a read past the bytes is a fault the sanitizer sees.
    const std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    TVst3PresetFile file;
    const bool read = file.Read(exact.get(), bytes.size());
    std::string chunks;
    // The chunks are collected after refused reads too, and the empty text expected there proves
    // that no entry read before the error stays behind.
    for (const TVst3PresetChunk& chunk : file.Chunks()) {
      chunks += (chunks.empty() ? "" : " ") + chunk.mId + ":" + std::to_string(chunk.mSize);
    }
    EXPECT_EQ(read, test.mRead) << test.mWhat;
    EXPECT_EQ(chunks, test.mChunks) << test.mWhat;
    EXPECT_EQ(file.ClassId().empty(), !read) << test.mWhat;
  }
  // A class id of 32 characters needs no terminator.
  std::vector<uint8_t> full = good;
  // Bytes 8 to 39 are the whole id field and the list offset follows at once, so reading the id up
  // to a zero byte would run on into that number.
  std::fill(full.begin() + 8, full.begin() + 40, 'A');
  TVst3PresetFile file;
  ASSERT_TRUE(file.Read(full.data(), full.size()));
  EXPECT_EQ(file.ClassId(), std::string(32, 'A'));
  EXPECT_FALSE(file.Read(nullptr, 0));
}

TEST_F(Vst3PlugStateTest, StateChunkRoundTripRestoresInTheOrderOfItsParts) {
  TTestModule module("Synth");
  TVst3Plug* plug = Open("Synth", 1);
  ASSERT_TRUE(mOpened);
  plug->Controller()->setParamNormalized(2, 3.0 / 7.0);
  module.Clear();
  const std::vector<uint8_t> chunk = plug->GetStateChunk();
  // The chunk is made in a fixed order: component, controller, program. It is an ordinary preset
  // file, so the file reader below can open it.
  EXPECT_EQ(module.Log(), "component.getState;controller.getState;program.getProgramData;");
  TVst3PresetFile file;
  ASSERT_TRUE(file.Read(chunk.data(), chunk.size()));
  EXPECT_EQ(TString(file.ClassId().c_str()), plug->ClassIdentifier());
  ASSERT_EQ(file.Chunks().size(), 3u);
  EXPECT_EQ(file.Chunks()[2].mId, "Prog");

  module.Clear();
  plug->SetStateChunk(chunk);
  // Three chunks lead to four calls, because the component's state is also handed to the
  // controller. The controller's own state comes after that, so its values win over those derived
  // from the component.
  EXPECT_EQ(module.Log(), "component.setState;controller.setComponentState;controller.setState;program.setProgramData;");

  // Another class's chunk or bytes that are no preset change nothing.
  TLogRecorder log;
  std::vector<uint8_t> foreign = chunk;
  // Byte 39 is the last character of the class id. Swapping between two digits guarantees a change
  // whatever was there, and the file stays well formed, so the id check is what refuses it.
  foreign[8 + 31] = foreign[8 + 31] == '1' ? '2' : '1';
  module.Clear();
  plug->SetStateChunk(foreign);
  plug->SetStateChunk(std::vector<uint8_t>(chunk.begin(), chunk.begin() + 60));
  // Both refusals happen before the first call into the plug-in. They are logged with different
  // texts, one for the wrong class and one for unreadable bytes.
  EXPECT_EQ(module.Log(), "");
  EXPECT_EQ(CountLogged(log, u"Vst3Plugs",
                        u"Ouch. FAILED to read preset file: class id mismatch for plugin 'Lumbo Tests: Synth'"),
            1);
  EXPECT_EQ(CountLogged(log, u"Vst3Plugs", u"Ouch. FAILED to read preset file contents of plugin 'Lumbo Tests: Synth'"),
            1);
  Drop(plug);
}

TEST_F(Vst3PlugStateTest, PresetFilesAreReadByAnIndependentReaderAndItsFilesLoad) {
  if (!Vst3StateHasPython()) {
    GTEST_SKIP() << "python3 is missing";
  }
  TTestModule module("Synth");
  TVst3Plug* plug = Open("Synth", 1);
  ASSERT_TRUE(mOpened);
  const std::string saved = PathOf("Saved.vstpreset");
  ASSERT_TRUE(plug->SavePreset(TString(saved.c_str())));
  // The script prints each chunk as hex, two digits a byte, so the listing also fixes the chunk
  // sizes: 4, 4 and 8 bytes. A writer and reader that share one mistake would still agree with
  // each other, but not with this script.
  const std::string listing = Vst3StateRun(kVst3StatePython + " read " + saved);
  EXPECT_EQ(listing,
            "class " + plug->ClassIdentifier().ToStdString(TString::kEncodingUtf8) +
                "\nchunk Comp 34120000\nchunk Cont 78560000\nchunk Prog 0100000000000000\n");

  // A fixture the independent writer made loads and reaches the plug-in in order.
  const std::string fixture = PathOf("Fixture.vstpreset");
  // The class id is taken from the open plug, since a preset with another id would be refused
  // before it reaches the plug-in.
  Vst3StateRun(kVst3StatePython + " write " + fixture + " " + plug->ClassIdentifier().ToStdString() +
               " Comp=34120000 Cont=78560000 Prog=0100000000000000");
  module.Clear();
  EXPECT_TRUE(plug->LoadPreset(TString(fixture.c_str())));
  EXPECT_EQ(module.Log(), "component.setState;controller.setComponentState;controller.setState;program.setProgramData;");
  Drop(plug);
}

TEST_F(Vst3PlugStateTest, PresetFileErrorsAreThrownBeforeAnythingIsApplied) {
  TTestModule module("Synth");
  TVst3Plug* plug = Open("Synth", 1);
  ASSERT_TRUE(mOpened);
  const std::string saved = PathOf("Good.vstpreset");
  ASSERT_TRUE(plug->SavePreset(TString(saved.c_str())));
  std::ifstream in(saved, std::ios::binary);
  const std::vector<char> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The stream is a temporary that ends with the statement, so the file is written out and closed
  // before its path is returned to the loader.
  const auto writeFile = [&](const std::string& name, std::vector<char> bytes) {
    std::ofstream(PathOf(name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return TString(PathOf(name).c_str());
  };
  std::vector<char> foreign = good;
  // Byte 8 is the first character of the class id; the rest of the file stays valid.
  foreign[8] = foreign[8] == '4' ? '5' : '4';
  std::vector<char> badComponent = good;
  // Byte 48 is the first one after the header and so the first of the component's state. The file
  // itself stays valid, and the error has to come from the plug-in.
  badComponent[48] = 0;  // the component refuses a state that is not its own

  module.Clear();
  EXPECT_EQ(Vst3StateThrown([&] { plug->LoadPreset(TString(PathOf("Missing.vstpreset").c_str())); }),
            "Preset file does not or no longer exist, or can't be accessed.");
  EXPECT_EQ(Vst3StateThrown([&] {
              plug->LoadPreset(writeFile("Cut.vstpreset", std::vector<char>(good.begin(), good.end() - 10)));
            }),
            "Can't read preset file: File is not a valid VST3 preset file.");
  EXPECT_EQ(Vst3StateThrown([&] { plug->LoadPreset(writeFile("Foreign.vstpreset", foreign)); }),
            "Failed to apply preset file: file was created by a different kind of plugin.");
  // This check has to stand before the next load, which passes the file checks and does call into
  // the plug-in.
  EXPECT_EQ(module.Log(), "") << "nothing reached the plug-in";
  EXPECT_EQ(Vst3StateThrown([&] { plug->LoadPreset(writeFile("Bad.vstpreset", badComponent)); }),
            "Failed to apply preset file: Failed to restore plugin component state");
  // The folder in between does not exist, so opening the file fails.
  EXPECT_EQ(Vst3StateThrown([&] { plug->SavePreset(TString((mFolder / "no" / "x.vstpreset").string().c_str())); }),
            "Preset file can not be opened for writing.");
  Drop(plug);
}

// Plug-ins that throw: each test in a process of its own under ctest.
using Vst3PlugStateDeathTest = Vst3PlugStateTest;

TEST_F(Vst3PlugStateDeathTest, AnExceptionOutOfTheStateCallsIsLoggedReportedOnceAndChangesNothing) {
  TTestModule module("Synth");
  TVst3Plug* plug = Open("Synth", 1);
  ASSERT_TRUE(mOpened);
  // The good state and the good file are made before throwing is switched on; both are needed
  // later to show that nothing was lost.
  const std::vector<uint8_t> good = plug->GetStateChunk();
  const std::string saved = PathOf("Good.vstpreset");
  ASSERT_TRUE(plug->SavePreset(TString(saved.c_str())));
  TLogRecorder log;
  const auto failures = [&] {
    return CountLogged(log, u"Vst3Plugs",
                       u"Plugin 'Lumbo Tests: Synth' crashed while calling one of its preset store/recall functions!");
  };
  module.RequestThrow(kVst3ThrowState);
  module.Clear();
  // Each side's state, and whether the program's data is kept at all, fail in turn.
  const std::vector<uint8_t> written = plug->GetStateChunk();
  EXPECT_EQ(module.Log(), "component.getState;controller.getState;");
  // The log shows two calls but there are three failures: the third comes from asking whether
  // program data is supported, before any data is fetched.
  EXPECT_EQ(failures(), 3);
  TVst3PresetFile file;
  ASSERT_TRUE(file.Read(written.data(), written.size())) << "still a preset file, of no chunks";
  EXPECT_TRUE(file.Chunks().empty());
  module.Clear();
  plug->SetStateChunk(good);
  EXPECT_EQ(module.Log(), "component.setState;controller.setComponentState;controller.setState;");
  // Four more: the three logged calls and the one for the program's data. A failing part does not
  // stop the parts after it.
  EXPECT_EQ(failures(), 7);
  EXPECT_EQ(Vst3StateThrown([&] { plug->SavePreset(TString(PathOf("New.vstpreset").c_str())); }),
            "Failed to create preset file: Failed to fetch component state from plugin.");
  // The state is fetched before the file is opened, so a failed save leaves no file behind.
  EXPECT_FALSE(fs::exists(PathOf("New.vstpreset")));
  EXPECT_EQ(Vst3StateThrown([&] { plug->LoadPreset(TString(saved.c_str())); }),
            "Failed to apply preset file: Failed to restore plugin component state");
  // Unlike the state chunk functions, saving and loading a file stop at the first failure, so each
  // adds one: 7 + 1 + 1 = 9.
  EXPECT_EQ(failures(), 9);
  module.RequestThrow(0);
  // The box is delivered when the queued commands run. Nine failures still lead to a single box.
  Communicator().ProcessCommands();
  EXPECT_EQ(Logged(log, u"Warning Message",
                   u"Ouch. The VST3 plugin 'Lumbo Tests: Synth (from Lumbo Tests)' crashed in event, function or "
                   u"class: 'IPresetFile'"),
            1);
  // The host goes on with the plug-in: its state is the one it had, and it round-trips again.
  EXPECT_EQ(plug->GetStateChunk(), good);
  EXPECT_TRUE(plug->LoadPreset(TString(saved.c_str())));
  Drop(plug);
}

TEST_F(Vst3PlugStateTest, PresetFolderStaysInsideTheVst3PresetsFolder) {
  TTestModule module("Synth");
  TVst3Plug* plug = Open("Synth", 0);
  ASSERT_TRUE(mOpened);
  const TString folder = plug->PresetFolder();
  const TString documents = DocumentsDirectory().Path();
  ASSERT_FALSE(documents.IsEmpty());
  EXPECT_EQ(folder, documents + TString("VST3 Presets/Lumbo Tests/Synth/"));
  // The folder is there once the path has been asked for, so a caller can use it without creating
  // it first.
  EXPECT_TRUE(fs::is_directory(folder.ToStdString(TString::kEncodingUtf8)));
  Drop(plug);
}

TEST(Vst3PresetFolder, PluginTextsBecomeSingleSafeFolderNames) {
  // Slashes and control characters are dropped and so are leading dots: "../x" becomes "x" and
  // "a/b" becomes "ab", one folder and not two. A text with nothing left, such as "..", becomes
  // "Unknown", so the path keeps exactly two levels below the presets folder.
  const struct {
    const char* vendor;
    const char* name;
    const char* folder;
  } kCases[] = {
      {"V", "N", "/docs/VST3 Presets/V/N/"},
      {"../x", "a/b", "/docs/VST3 Presets/x/ab/"},
      {"..", ".", "/docs/VST3 Presets/Unknown/Unknown/"},
      {".hidden", "tab\there\x01", "/docs/VST3 Presets/hidden/tabhere/"},
      {"/etc", "", "/docs/VST3 Presets/etc/Unknown/"},
  };
  for (const auto& entry : kCases) {
    const TString folder = Vst3PresetFolderPath(TString("/docs/"), TString(entry.vendor), TString(entry.name));
    EXPECT_EQ(folder, TString(entry.folder)) << entry.vendor;
    EXPECT_TRUE(folder.StartsWith(TString("/docs/VST3 Presets/")));
  }
}
