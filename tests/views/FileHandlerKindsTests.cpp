/*
 * Checks how the file handler sorts files into kinds: by name, by the first bytes or archive
 * entries, by the patterns it offers, and by whether a path runs into an archive. The tests write
 * small files into the fixture's folder and compare the detectors' codes. Plug-in mode and the
 * registered import hooks are state that changes the answers, so the order of those calls within a
 * test matters.
 */
#include "formats/audio/AudioFile.h"
#include "formats/audio/AudioFileReaders.h"
#include "tests/views/FileHandlerTestSupport.h"

#include <stdexcept>

namespace {

class FileHandlerKindsTest : public FileHandlerTest {
protected:
  // 1080 bytes of padding and the four bytes of a MOD signature.
  static std::string ModBytes(const std::string& tag) { return std::string(1080, '\0') + tag + std::string(16, '\0'); }
  // Takes the detector as a member pointer, so one table can drive the detectors for all kinds
  // that share this signature.
  int Detect(int (TFileHandler::*detector)(const TDirectory&, const TString&) const, const char* name) const {
    return (Handler().*detector)(Folder(), TString(name));
  }
};

// A code has meaning only within its detector: 0 is an Amiga module for songs but an XI file for
// instruments. Negative codes are refusals, and a missing file gives -2 where the detector has to
// look inside. Names such as "warm.XKDP" and "set.xkvo" are never written and still give 0, so
// those kinds are told by name alone.
TEST_F(FileHandlerKindsTest, DetectorsTellKindsByNameAndFirstBytes) {
  // Has to come first: in plug-in mode the song and MIDI detectors answer -1 for everything this
  // test expects of them, as its last lines show.
  TFileHandler::SetPluginMode(false);
  // The case of the entry's name does not matter, nor that of the file's extension: this one and
  // the next both give 5.
  WriteArchive("song.xkvs", {{"song.XML", "<x/>"}});
  WriteArchive("SONG2.XKVS", {{"Song.xml", "<x/>"}});
  WriteArchive("empty.xkvs", {{"Other.xml", "<x/>"}});
  WriteBytes("broken.xkvs", "not a zip");
  WriteArchive("inst.xkvi", {{"Instrument.xml", "<x/>"}});
  // A device chain may be bare XML or an archive; both forms give code 1.
  WriteBytes("plain.xkvt", "<?xml version=\"1.0\"?><KorvaneDeviceChain/>");
  WriteArchive("zipped.xkvt", {{"DeviceChain.xml", "<x/>"}});
  WriteArchive("other.xkvt", {{"Chain.xml", "<x/>"}});
  // The length is passed because the ninth byte is a zero, at which a plain literal would end.
  // "odd.jqi" has an x in that place and is refused with -2.
  WriteBytes("old.jqi", std::string("KVNINST2\0", 9) + "rest");
  WriteBytes("odd.jqi", "KVNINST2xrest");
  WriteBytes("older.jqi", std::string("KVNINST0\0", 9) + "rest");
  WriteBytes("ext.xi", "Extended Instrument: name");
  WriteBytes("short.xi", "Extended");
  WriteBytes("old.jqt", std::string("KVNTRFX0\0", 9));
  // Ten bytes, zeros included. The digits after the tag select the code: 05 and 018 give 4, 02
  // gives 3. "tiny.kvn" has the right tag but stops after five bytes and gives -2.
  WriteBytes("song.kvn", std::string("KVN05\0\0\0\0\0", 10));
  WriteBytes("song2.kvn", std::string("KVN018\0\0\0\0", 10));
  WriteBytes("old.kvn", std::string("KVN02\0\0\0\0\0", 10));
  WriteBytes("tiny.kvn", "KVN05");
  WriteBytes("module.xm", "Extended Module: and more");
  WriteBytes("module.it", "IMPM and more bytes");
  WriteBytes("a.mod", ModBytes("M.K."));
  // Amiga modules may carry "mod" as a prefix instead of an extension.
  WriteBytes("mod.intro", ModBytes("M.K."));
  WriteBytes("twelve.mod", ModBytes("12CH"));
  // The channel count in the signature has a limit: 12 channels are accepted, 40 give -1.
  WriteBytes("forty.mod", ModBytes("40CH"));
  WriteBytes("three.mod", ModBytes("3CH."));
  // Four bytes cannot reach the signature's place at offset 1080, so this is -2, too short, and
  // not -1 as for a wrong signature.
  WriteBytes("short.mod", "M.K.");
  // Modules named as another module format: the magic tells.
  WriteBytes("extended.mod", std::string("Extended Module: Tune") + std::string(1200, '\0'));
  WriteBytes("impulse.xm", std::string("IMPM Tune") + std::string(1200, '\0'));
  WriteBytes("amiga.it", ModBytes("M.K."));
  // Only 25 bytes long, far from offset 1080, yet it gives 2: the magic at the start is enough,
  // and the missing Amiga signature does not turn it into a short file.
  WriteBytes("mod.impulse", std::string("IMPM Tune") + std::string(16, '\0'));
  WriteBytes("text.xm", "A text file named like a module.");
  WriteBytes("tune.mid", "MThd and more");
  WriteBytes("bad.mid", "RIFF and more");
  using TDetector = int (TFileHandler::*)(const TDirectory&, const TString&) const;
  struct TDetectCase {
    const char* mName;
    TDetector mDetector;
    int mCode;
  };
  const TDetectCase cases[] = {
      {"song.xkvs", &TFileHandler::DetectSongFileType, 5},
      {"SONG2.XKVS", &TFileHandler::DetectSongFileType, 5},
      {"empty.xkvs", &TFileHandler::DetectSongFileType, -1},
      {"broken.xkvs", &TFileHandler::DetectSongFileType, -2},
      {"missing.xkvs", &TFileHandler::DetectSongFileType, -2},
      {"song.kvn", &TFileHandler::DetectSongFileType, 4},
      {"song2.kvn", &TFileHandler::DetectSongFileType, 4},
      {"old.kvn", &TFileHandler::DetectSongFileType, 3},
      {"tiny.kvn", &TFileHandler::DetectSongFileType, -2},
      {"module.xm", &TFileHandler::DetectSongFileType, 1},
      {"module.it", &TFileHandler::DetectSongFileType, 2},
      {"a.mod", &TFileHandler::DetectSongFileType, 0},
      {"mod.intro", &TFileHandler::DetectSongFileType, 0},
      {"twelve.mod", &TFileHandler::DetectSongFileType, 0},
      {"forty.mod", &TFileHandler::DetectSongFileType, -1},
      {"three.mod", &TFileHandler::DetectSongFileType, -1},
      {"short.mod", &TFileHandler::DetectSongFileType, -2},
      {"extended.mod", &TFileHandler::DetectSongFileType, 1},
      {"impulse.xm", &TFileHandler::DetectSongFileType, 2},
      {"amiga.it", &TFileHandler::DetectSongFileType, 0},
      {"mod.impulse", &TFileHandler::DetectSongFileType, 2},
      {"text.xm", &TFileHandler::DetectSongFileType, -1},
      {"notes.txt", &TFileHandler::DetectSongFileType, -1},
      {"tune.mid", &TFileHandler::DetectMidiFileType, 0},
      {"bad.mid", &TFileHandler::DetectMidiFileType, -1},
      {"gone.midi", &TFileHandler::DetectMidiFileType, -2},
      {"inst.xkvi", &TFileHandler::DetectInstrumentFileType, 3},
      {"song.xkvs", &TFileHandler::DetectInstrumentFileType, -1},
      {"missing.xkvi", &TFileHandler::DetectInstrumentFileType, -2},
      {"old.jqi", &TFileHandler::DetectInstrumentFileType, 2},
      {"odd.jqi", &TFileHandler::DetectInstrumentFileType, -2},
      {"older.jqi", &TFileHandler::DetectInstrumentFileType, 1},
      {"ext.xi", &TFileHandler::DetectInstrumentFileType, 0},
      {"short.xi", &TFileHandler::DetectInstrumentFileType, -2},
      {"plain.xkvt", &TFileHandler::DetectDeviceChainFileType, 1},
      {"zipped.xkvt", &TFileHandler::DetectDeviceChainFileType, 1},
      {"other.xkvt", &TFileHandler::DetectDeviceChainFileType, -2},
      {"old.jqt", &TFileHandler::DetectDeviceChainFileType, 0},
      {"missing.jqt", &TFileHandler::DetectDeviceChainFileType, -2},
      {"warm.XKDP", &TFileHandler::DetectDevicePresetFileType, 0},
      {"set.xkvo", &TFileHandler::DetectModulationSetFileType, 0},
      {"riff.xkvz", &TFileHandler::DetectPhraseFileType, 0},
      {"riff.xkvo", &TFileHandler::DetectPhraseFileType, -1},
      {"theme.xkvc", &TFileHandler::DetectThemeFileType, 0},
      {"theme.xml", &TFileHandler::DetectThemeFileType, 0},
  };
  for (const TDetectCase& test : cases) {
    EXPECT_EQ(Detect(test.mDetector, test.mName), test.mCode) << test.mName;
  }

  // A module's name that the file does not live up to is refused as what it is not.
  EXPECT_EQ(SongUtf8(Handler().UnknownSongFileText(TString(u"text.xm"))),
            "Not a valid FastTracker 2.0x, Impulse Tracker or Amiga module!");
  EXPECT_EQ(SongUtf8(Handler().UnknownSongFileText(TString(u"notes.txt"))), "Unknown or unsupported song filetype!");

  // Plug-in mode offers and detects no songs and MIDI files.
  TFileHandler::SetPluginMode(true);
  // The same two files gave 5 and 0 above; only the mode has changed.
  EXPECT_EQ(Detect(&TFileHandler::DetectSongFileType, "song.xkvs"), -1);
  EXPECT_EQ(Detect(&TFileHandler::DetectMidiFileType, "tune.mid"), -1);
}

// Nothing is written to disk here, so the answers come from the names alone. 0 is an audio file, 1
// raw data and -1 one of the program's own documents. "theme.xml" counts as raw data although the
// theme detector accepts that name.
TEST_F(FileHandlerKindsTest, SampleNamesAreAudioFilesRawDataOrOwnDocuments) {
  struct TSampleCase {
    const char* mName;
    int mCode;
    bool mPlain;
  };
  for (const TSampleCase& test : {TSampleCase{"Kick.WAV", 0, true}, TSampleCase{"pad.flac", 0, true},
                                  TSampleCase{"data.bin", 1, false}, TSampleCase{"Drums.xkvi", -1, false},
                                  TSampleCase{"Song.xkvs", -1, false}, TSampleCase{"Chain.xkvt", -1, false},
                                  TSampleCase{"theme.xml", 1, false}}) {
    EXPECT_EQ(Handler().DetectSampleFileType(TString(test.mName)), test.mCode) << test.mName;
    EXPECT_EQ(Handler().IsPlainSampleFile(TString(test.mName)), test.mPlain) << test.mName;
  }
}

TEST_F(FileHandlerKindsTest, PatternListsHoldTheBuiltInPatternsThenTheImportHooks) {
  const auto texts = [](const TStringDeque& patterns) {
    std::vector<std::string> result;
    for (const TString& pattern : patterns) {
      result.push_back(SongUtf8(pattern));
    }
    return result;
  };
  EXPECT_EQ(texts(Handler().FileExtensions(TFileHandlerHook::kFileKindInstrument)),
            (std::vector<std::string>{"*.xkvi", "*.jqi", "*.zqi", "*.xi"}));
  EXPECT_EQ(texts(Handler().FileExtensions(TFileHandlerHook::kFileKindEffectChain)),
            (std::vector<std::string>{"*.xkvt", "*.jqt"}));
  EXPECT_EQ(texts(Handler().FileExtensions(TFileHandlerHook::kFileKindSkin)),
            (std::vector<std::string>{"*.xml", "*.xkvc"}));
  EXPECT_EQ(Handler().FileExtensions(TFileHandlerHook::kFileKindSample), SupportedAudioFilePatterns());
  // The fixture leaves plug-in mode on, so the song and MIDI kinds are empty until the mode is
  // switched below.
  EXPECT_TRUE(Handler().FileExtensions(TFileHandlerHook::kFileKindSong).empty());
  EXPECT_TRUE(Handler().FileExtensions(TFileHandlerHook::kFileKindMidi).empty());
  // A number that is no kind throws; an empty list would look like a kind without patterns.
  EXPECT_THROW(Handler().FileExtensions(10), std::runtime_error);

  // A registered "XKVS" is a text of its own beside "*.xkvs"; an equal one is not repeated.
  TFileHandler::SetPluginMode(false);
  // The kind is written in lower case here and with a capital in the next hook; both find their
  // list. "*.xkvs" is already built in and is dropped, while "*.XKVS" and "*.dmf" go to the end.
  Handler().AddImportHook({TString(u"song"), {TString(u"XKVS"), TString(u"xkvs"), TString(u"dmf")}, nullptr});
  Handler().AddImportHook({TString(u"Instrument"), {TString(u"xkvi")}, nullptr});
  EXPECT_EQ(texts(Handler().FileExtensions(TFileHandlerHook::kFileKindSong)),
            (std::vector<std::string>{"*.xkvs", "*.kvn", "*.gld", "*.zqf", "*.xm", "*.it", "*.mod", "*.XKVS",
                                      "*.dmf"}));
  EXPECT_EQ(texts(Handler().FileExtensions(TFileHandlerHook::kFileKindInstrument)),
            (std::vector<std::string>{"*.xkvi", "*.jqi", "*.zqi", "*.xi"}));
  // A hook's name wins over the built-in detection.
  EXPECT_EQ(Handler().DetectSongFileType(Folder(), TString(u"tune.dmf")), 6);
  // The instrument list did not change, since "*.xkvi" was there already, but the hook still takes
  // over detection. Its code is one past the highest built-in one, 4 after 3, as 6 follows 5 for
  // songs. No such file exists, and the built-in check would have given -2.
  EXPECT_EQ(Handler().DetectInstrumentFileType(Folder(), TString(u"any.xkvi")), 4);
  const TStringDeque all = Handler().AllFileExtensions();
  // The pattern comes from the built-in list and from a hook, yet appears once in the combined
  // list.
  EXPECT_EQ(std::count(all.begin(), all.end(), TString(u"*.xkvi")), 1);
  EXPECT_EQ(all.front(), TString(u"*.xkvs"));

  // In plug-in mode the song kind holds only what hooks register.
  TFileHandler::SetPluginMode(true);
  // The hooks survive the change of mode. With the built-in patterns gone, the registered "xkvs"
  // no longer repeats anything and now appears, in the order in which it was registered.
  EXPECT_EQ(texts(Handler().FileExtensions(TFileHandlerHook::kFileKindSong)),
            (std::vector<std::string>{"*.XKVS", "*.xkvs", "*.dmf"}));
}

TEST_F(FileHandlerKindsTest, PathsRunThroughAnArchiveOnlyWhenItIsAFile) {
  WriteArchive("a.xkvi", {{"Instrument.xml", "<x/>"}});
  // Folders whose names contain or end in an archive extension: the first has it in the middle,
  // the second at its end.
  std::filesystem::create_directories(PathOf("a.xkvi.bak"));
  std::filesystem::create_directories(PathOf("dir.XKVS"));
  struct TPathCase {
    std::string mPath;
    bool mInside;
    std::string mArchive;
    std::string mEntry;
  };
  // Inside an archive, the path splits into the archive file and the entry below it. Otherwise
  // both answers are the whole path unchanged, so a caller cannot tell the cases apart by an empty
  // text. The second row spells the extension differently from the file that was written.
  const TPathCase cases[] = {
      {PathOf("a.xkvi/SampleData/x.wav"), true, PathOf("a.xkvi"), "SampleData/x.wav"},
      {PathOf("a.XKVI/x.wav"), false, PathOf("a.XKVI/x.wav"), PathOf("a.XKVI/x.wav")},
      {PathOf("a.xkvi.bak/x.wav"), false, PathOf("a.xkvi.bak/x.wav"), PathOf("a.xkvi.bak/x.wav")},
      {PathOf("dir.XKVS/x.wav"), false, PathOf("dir.XKVS/x.wav"), PathOf("dir.XKVS/x.wav")},
  };
  for (const TPathCase& test : cases) {
    const TString path(test.mPath.c_str());
    EXPECT_EQ(Handler().IsPathInsideDocumentArchive(path), test.mInside) << test.mPath;
    EXPECT_EQ(SongUtf8(Handler().DocumentArchiveOfPath(path)), test.mArchive) << test.mPath;
    EXPECT_EQ(SongUtf8(Handler().ArchiveEntryOfPath(path)), test.mEntry) << test.mPath;
  }
  // The model reaches the same answers through its hook.
  TFileHandlerHook* hook = TFileHandlerHook::Instance();
  // The hook is the handler object itself, so the call below runs the same code through the
  // interface.
  ASSERT_EQ(hook, &Handler());
  EXPECT_TRUE(hook->IsPathInsideDocumentArchive(TString(cases[0].mPath.c_str())));
}

}  // namespace
