/*
 * Exercises the parts around reading and writing documents: file kinds and names, import
 * preferences, byte order, message formatting, and validation before loading and after saving. The
 * tests write real files into the user folder, damage some of them on purpose and check both the
 * return value and the status messages recorded by the base fixture. Several drop or reconfigure
 * the fixture's file handler or editor frame first, to see which defaults apply without them.
 */
#include "base/desktop/MessageBoxes.h"
#include "base/files/File.h"
#include "base/folders/KnownFolders.h"
#include "base/text/ReadableException.h"
#include "formats/documents/DeviceChainImportPrefs.h"
#include "formats/documents/DocumentArchiveReader.h"
#include "formats/documents/DocumentFileNames.h"
#include "formats/documents/DocumentValidation.h"
#include "formats/documents/FileKind.h"
#include "formats/documents/InstrumentFiles.h"
#include "formats/documents/MidiImportPrefs.h"
#include "formats/documents/ObservableStringFormatting.h"
#include "formats/documents/RawSampleImportPrefs.h"
#include "formats/documents/WavImportPrefs.h"
#include "tests/formats/documents/DocumentFilesTestSupport.h"

#include <algorithm>
#include <stdexcept>

namespace {

class DocumentFrameTest : public DocumentFilesTest {};

TEST_F(DocumentFrameTest, FileKindsHaveTheirNames) {
  // The position in the list is the numeric value of the kind, so the order matters as much as the
  // names.
  const char* const names[] = {"Song",          "MIDI",           "Instrument", "Multi-Sample", "Effect Chain",
                               "Effect Preset", "Modulation Set", "Phrase",     "Sample",       "Skin"};
  for (int kind = 0; kind < 10; ++kind) {
    EXPECT_EQ(Utf8(FileKindName(kind)), names[kind]);
  }
  // The nearest values on either side of the range 0 to 9; both have to throw rather than yield a
  // name.
  for (const int bad : {-1, 10}) {
    try {
      FileKindName(bad);
      ADD_FAILURE() << bad;
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Invalid enum value");
    }
  }
}

TEST_F(DocumentFrameTest, WithoutAFileHandlerEachKindHasItsOwnPattern) {
  // Takes the handler away, so the patterns have to come from the built-in fallback. That fallback
  // has nothing for skins and returns an empty list.
  mFileHandler.reset();
  EXPECT_EQ(FileKindPatterns(TFileHandlerHook::kFileKindInstrument), TStringDeque{TString(u"*.xkvi")});
  EXPECT_EQ(FileKindPatterns(TFileHandlerHook::kFileKindSong), TStringDeque{TString(u"*.xkvs")});
  EXPECT_EQ(FileKindPatterns(TFileHandlerHook::kFileKindPhrase), TStringDeque{TString(u"*.xkvz")});
  EXPECT_TRUE(FileKindPatterns(TFileHandlerHook::kFileKindSkin).empty());
  // Kit.other is no instrument name of its own kind now: it keeps its extension.
  EXPECT_EQ(Utf8(FinalDocumentPath(UserFolder(), TString(u"Kit.other"), TFileHandlerHook::kFileKindInstrument)),
            UserPath("Kit.other.xkvi"));
}

TEST_F(DocumentFrameTest, ImportPreferencesStartWithTheirDefaults) {
  const TRawSampleImportPrefs raw;
  EXPECT_EQ(Utf8(raw.mBits.ToString()), "16 Bit Signed");
  EXPECT_EQ(Utf8(raw.mSamplerate.ToString()), "44100");
  EXPECT_EQ(raw.mSkipHeaderBytes.Value(), 0);
  EXPECT_FALSE(raw.mBigEndian.Value());
  const TWavImportPrefs wav;
  EXPECT_TRUE(wav.mImportLoops.Value());
  EXPECT_TRUE(wav.mAutoGuessBeatSync.Value());
  EXPECT_TRUE(TDeviceChainImportPrefs().mReplaceExistingDevices.Value());
  const TMidiImportPrefs midi;
  EXPECT_TRUE(midi.mCreateInstruments.Value());
  EXPECT_TRUE(midi.mCreateMidiCCDevices.Value());
  EXPECT_EQ(midi.mLinesPerPattern.Value(), 64);
  EXPECT_TRUE(midi.mMidiDeviceName.Value().IsEmpty());
}

// Assigning one set of preferences to another copies the values and leaves the target's observers
// attached, and those hear only about real changes.
TEST_F(DocumentFrameTest, CopyingImportPreferencesNotifiesEachChangedValue) {
  const TPtr<TRecordingObserver> observer(new TRecordingObserver(kThreadRoleGui));
  TMidiImportPrefs stored;
  stored.mLinesPerPattern = 128;
  stored.mMidiDeviceName = TString(u"Port 1");
  TMidiImportPrefs working;
  working.mLinesPerPattern.AddNotifier(observer.Get(), &TRecordingObserver::OnNotify);
  working.mMidiDeviceName.AddNotifier(observer.Get(), &TRecordingObserver::OnNotify);
  const auto changes = [&] {
    const std::vector<int> codes = observer->Codes();
    // Counts only the codes for a completed change, so other notifications from the same values do
    // not affect the number.
    return std::count(codes.begin(), codes.end(), static_cast<int>(TObservable::kDidChange));
  };
  working = stored;
  EXPECT_EQ(working.mLinesPerPattern.Value(), 128);
  EXPECT_EQ(Utf8(working.mMidiDeviceName.Value()), "Port 1");
  EXPECT_EQ(changes(), 2);
  // Self-assignment gives each value what it already holds, so the count stays at 2.
  working = working;
  EXPECT_EQ(changes(), 2);

  TWavImportPrefs wav;
  TWavImportPrefs off;
  off.mImportLoops = false;
  wav = off;
  // Only the value that differed is switched; the other was true on both sides.
  EXPECT_FALSE(wav.mImportLoops.Value());
  EXPECT_TRUE(wav.mAutoGuessBeatSync.Value());
}

TEST_F(DocumentFrameTest, SixteenBitReadsFollowTheFileByteOrder) {
  const std::string path = UserPath("two.bin");
  // The unnamed stream is closed at the end of this statement, so the three bytes are on disk
  // before the file is opened for reading.
  std::ofstream(path, std::ios::binary) << std::string("\x12\x34\x56", 3);
  TFile file{TString(path.c_str())};
  ASSERT_TRUE(file.Open(TFile::kModeRead));
  file.SetByteOrder(TFile::kBigEndianByteOrder);
  uint16_t value = 0;
  file.ReadUInt16(value);
  EXPECT_EQ(value, 0x1234);
  try {
    // Two of the three bytes are used up, so one is left where two are needed. A partial read has
    // to throw.
    file.ReadUInt16(value);
    ADD_FAILURE();
  } catch (const TReadableException& exception) {
    EXPECT_EQ(Utf8(exception.Message()), "Unexpected end of file!");
  }
  file.Close();
  // Reopening starts again at the first byte. In native order 12 34 reads as 0x3412, which holds
  // on a little-endian machine.
  ASSERT_TRUE(file.Open(TFile::kModeRead));
  file.SetByteOrder(TFile::kNativeByteOrder);
  file.ReadUInt16(value);
  EXPECT_EQ(value, 0x3412);
}

TEST_F(DocumentFrameTest, MessagesTakeTheObservablesText) {
  TObservableBaseType<TString> name{TString(u"Kit")};
  EXPECT_EQ(Utf8(FormatWithObservableString(TString(u"Loading '%s'..."), name)), "Loading 'Kit'...");
  // The two arguments fill the first two placeholders, and the third remains in the text as it
  // stands.
  EXPECT_EQ(Utf8(FormatWithObservableStringAndString(TString(u"'%s': %s (%s)"), name, TString(u"gone"))),
            "'Kit': gone (%s)");
}

TEST_F(DocumentFrameTest, FileSafeNames) {
  struct TSafeNameCase {
    const char16_t* mName;
    const char* mSafe;
  };
  // Outer blanks are trimmed, and a name with nothing left becomes "Unnamed". Forbidden characters
  // are replaced one for one, so the five in "Snare*?<>|" give five underscores, while letters
  // outside ASCII are kept.
  const TSafeNameCase cases[] = {
      {u"  Kick  ", "Kick"},   {u"", "Unnamed"},          {u"   ", "Unnamed"}, {u"a/b\\c:d", "a_b_c_d"},
      {u"Bass \"Fat\"", "Bass _Fat_"}, {u"Snare*?<>|", "Snare_____"}, {u"Über", "Über"},
  };
  for (const TSafeNameCase& test : cases) {
    EXPECT_EQ(Utf8(MakeFileSafeName(TString(test.mName))), test.mSafe) << test.mSafe;
  }
}

TEST_F(DocumentFrameTest, TheModuleFolderAndWhatLiesBelowItTakeNoDocuments) {
  TDirectory below = ModuleDirectory();
  below.Append(TString(u"Presets"));
  EXPECT_FALSE(CanSaveIntoDirectory(ModuleDirectory()));
  EXPECT_FALSE(CanSaveIntoDirectory(below));
  const std::vector<TRecordedStatus> status = TakeStatusMessages();
  // One message for each of the two refusals.
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status[0].mSeverity, 2);
  // A search from the back limited to position 0 matches only at the very start, so this checks
  // for a prefix.
  EXPECT_EQ(status[0].mText.rfind("Cannot save into directory '" + Utf8(ModuleDirectory().Path()) + "'.\n\n", 0), 0u);
  EXPECT_NE(status[0].mText.find("Please choose a different directory, then save the file again."), std::string::npos);
  EXPECT_TRUE(CanSaveIntoDirectory(UserFolder()));

  const TPtr<TKorvaneSong> song = NewSong();
  AddInstrumentWithSamples(*song, u"Kit", {});
  // The save goes through the same directory check, so it must return false and leave no file
  // behind.
  EXPECT_FALSE(SaveInstrumentFile(*song, ModuleDirectory(), TString(u"Kit")));
  EXPECT_FALSE(std::filesystem::exists(Utf8(ModuleDirectory().Path()) + "Kit.xkvi"));
}

TEST_F(DocumentFrameTest, TheValidatorReadsBackArchivesAndDocuments) {
  const TPtr<TKorvaneSong> song = NewSong();
  AddInstrumentWithSamples(*song, u"Good", {100});
  ASSERT_TRUE(SaveInstrumentFile(*song, UserFolder(), TString(u"Good")));
  TakeStatusMessages();
  EXPECT_TRUE(ValidateDocumentFile(TString(UserPath("Good.xkvi").c_str())));
  EXPECT_EQ(TakeStatusMessages().back().mText, "Validating '" + UserPath("Good.xkvi") + "' (checking the document)...");

  // A damaged member fails the CRC test.
  std::string bytes = DocumentFileBytes(UserPath("Good.xkvi"));
  const std::size_t sample = bytes.find("SampleData/Sample00 (S0).flac");
  ASSERT_NE(sample, std::string::npos);
  // The member's name is 29 characters long, so this hits a byte 60 places behind the name, inside
  // the member's data. XOR with a nonzero mask changes the byte whatever its value was.
  bytes[sample + 29 + 60] = static_cast<char>(bytes[sample + 29 + 60] ^ 0x5A);
  std::ofstream(UserPath("Damaged.xkvi"), std::ios::binary) << bytes;
  EXPECT_FALSE(ValidateDocumentFile(TString(UserPath("Damaged.xkvi").c_str())));
  EXPECT_EQ(TakeStatusMessages().back().mText.rfind("Validating the zip archive failed with the error:\n\n", 0), 0u);

  // A plain XML document and a broken one.
  std::ofstream(UserPath("Chain.xkvt")) << "<KorvaneDeviceChain doc_version=\"22\"/>";
  // A document does not have to be an archive; bare XML is accepted as well.
  EXPECT_TRUE(ValidateDocumentFile(TString(UserPath("Chain.xkvt").c_str())));
  std::ofstream(UserPath("Broken.xkvt")) << "<KorvaneDeviceChain";
  TakeStatusMessages();
  EXPECT_FALSE(ValidateDocumentFile(TString(UserPath("Broken.xkvt").c_str())));
  EXPECT_EQ(TakeStatusMessages().back(),
            (TRecordedStatus{"Document validation failed with the error:\n\n"
                             "Failed to parse the XML document (Not a valid XML document!)!",
                             2}));

  // An archive without any document raises to the caller.
  WriteTestArchive(UserPath("Other.zip"), {{"Song.txt", "text"}});
  // This case differs from the damaged files above, which return false and leave a status message.
  try {
    ValidateDocumentFile(TString(UserPath("Other.zip").c_str()));
    ADD_FAILURE();
  } catch (const TReadableException& exception) {
    EXPECT_EQ(Utf8(exception.Message()), "The specified file does not contain a Korvane document!");
  }
  // A document member in another letter case is found; no extracted copy stays.
  WriteTestArchive(UserPath("Case.xkvt"), {{"devicechain.xml", "<KorvaneDeviceChain doc_version=\"3\"/>"}});
  EXPECT_TRUE(ValidateDocumentFile(TString(UserPath("Case.xkvt").c_str())));
  // An extracted copy would carry a file extension, so any entry with one counts as a leftover.
  for (const auto& entry : std::filesystem::directory_iterator(TemporaryFolder())) {
    EXPECT_EQ(entry.path().extension(), "") << entry.path();
  }
}

TEST_F(DocumentFrameTest, LongSchemaErrorsAreCutToTwoThousandCharacters) {
  std::u16string error(5000, u'e');
  // Marks both sides of the cut: index 1999 is the last character kept and 2000 the first one
  // dropped. With the three dots the length is 2000 + 3 = 2003.
  error[1999] = u'L';
  error[2000] = u'X';
  const TString shown = ShortenedValidationError(TString(error.c_str()));
  EXPECT_EQ(shown.Length(), 2003);
  EXPECT_EQ(shown[1999], u'L');
  EXPECT_EQ(Utf8(shown.SubString(2000)), "...");
  // Exactly 2000 characters still fit, so nothing is cut and no dots are added.
  const TString exact(std::u16string(2000, u'e').c_str());
  EXPECT_EQ(ShortenedValidationError(exact), exact);
}

TEST_F(DocumentFrameTest, AFailedValidationBeforeLoadingAsksAndASuppressedQuestionEndsTheLoad) {
  const TPtr<TKorvaneSong> song = NewSong();
  TKorvaneInstrument* kept = AddInstrumentWithSamples(*song, u"Kept", {10});
  std::string bytes;
  ASSERT_TRUE(SaveInstrumentFile(*song, UserFolder(), TString(u"Kit")));
  bytes = DocumentFileBytes(UserPath("Kit.xkvi"));
  // The document member's stored bytes damaged: its CRC no longer matches.
  bytes[60] = static_cast<char>(bytes[60] ^ 0x33);
  std::ofstream(UserPath("Bad.xkvi"), std::ios::binary) << bytes;
  mEditorFrame->mValidateOnLoad = true;
  // With message boxes suppressed, the question whether to load anyway counts as declined.
  const TScopedMessageBoxSuppression quiet;
  EXPECT_FALSE(ConfirmDocumentFileForLoading(UserFolder(), TString(u"Bad.xkvi")));
  EXPECT_FALSE(LoadInstrumentFile(*song, UserFolder(), TString(u"Bad.xkvi")));
  // The refused load must leave the song as it was, with the earlier instrument still selected.
  EXPECT_EQ(song->SelectedInstrument(), kept);
  EXPECT_TRUE(ConfirmDocumentFileForLoading(UserFolder(), TString(u"Kit.xkvi")));
  mEditorFrame->mValidateOnLoad = false;
  // The same damaged file passes once validation is off, because its contents are then not checked
  // at this point.
  EXPECT_TRUE(ConfirmDocumentFileForLoading(UserFolder(), TString(u"Bad.xkvi")));
}

TEST_F(DocumentFrameTest, WithoutValidationAfterSavingTheSuccessIsShownAtOnce) {
  mEditorFrame->mValidateOnSave = false;
  const TPtr<TKorvaneSong> song = NewSong();
  AddInstrumentWithSamples(*song, u"Quick", {10});
  ASSERT_TRUE(SaveInstrumentFile(*song, UserFolder(), TString(u"Quick")));
  // The save itself may still report its status; only validation messages are ruled out.
  for (const TRecordedStatus& status : TakeStatusMessages()) {
    EXPECT_EQ(status.mText.find("Validating"), std::string::npos) << status.mText;
  }
}

TEST_F(DocumentFrameTest, WithoutAnEditorFrameTheFilePreferencesKeepTheirDefaults) {
  mEditorFrame.reset();
  // With no editor frame to ask, validation is off for loading and on for saving, and samples are
  // exported as FLAC.
  EXPECT_FALSE(ValidateDocumentsOnLoad());
  EXPECT_TRUE(ValidateDocumentsOnSave());
  EXPECT_EQ(SampleExportMode(), TEditorFrameHook::kSampleExportFlac);
  // The instrument file writer is the model's while the document files live; it writes the
  // current song's selected instrument.
  EXPECT_EQ(TDocumentFilesHook::Instance(), nullptr);
  {
    // Registers itself as the hook's instance for as long as it lives. The inner scope ends that
    // life, so the check after it can see the instance become null again.
    TDocumentFiles documentFiles;
    ASSERT_EQ(TDocumentFilesHook::Instance(), &documentFiles);
    const TPtr<TKorvaneSong> song = NewSong();
    // The writer called through the hook gets no song as an argument, so the new song has to be
    // the current one.
    ASSERT_EQ(TKorvaneSong::Instance(), song.Get());
    AddInstrumentWithSamples(*song, u"Hooked", {32});
    EXPECT_TRUE(WriteInstrumentFileThroughHook(UserFolder(), TString(u"Hooked")));
    EXPECT_EQ(ArchiveEntryNames(UserPath("Hooked.xkvi")),
              (std::vector<std::string>{"Instrument.xml", "SampleData/Sample00 (S0).flac"}));
  }
  EXPECT_EQ(TDocumentFilesHook::Instance(), nullptr);
}

}  // namespace
