#pragma once

// What the document file tests share: the song model's test fixture with fakes behind the
// file handler, editor frame and busy cursor hooks, songs with instruments whose samples hold
// generated data, folders for saved files, the outside tools that judge written archives
// (unzip, flac) and byte comparisons of files.

#include "base/files/Directory.h"
#include "base/text/ConstantStrings.h"
#include "formats/documents/DocumentFiles.h"
#include "formats/zip/ZipArchive.h"
#include "model/hooks/BusyCursorHook.h"
#include "model/hooks/EditorFrameHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/song/KorvaneSong.h"
#include "tests/model/SongTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

// Runs the program with the arguments (found on PATH), its standard output kept in `output`
// when given; the exit status, -1 when it could not be run.
inline int RunDocumentTool(const std::vector<std::string>& command, std::string* output) {
  int pipeEnds[2] = {-1, -1};
  if (::pipe(pipeEnds) != 0) {
    return -1;
  }
  std::vector<char*> argv;
  for (const std::string& argument : command) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t count; (count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(pipeEnds[0]);
  if (spawned != 0) {
    return -1;
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (output) {
    *output = text;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::vector<std::string> DocumentToolLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) {
    lines.push_back(line);
  }
  return lines;
}

inline std::string DocumentFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The file handler behind the hook: the kinds' own patterns (plus one a scripting tool adds
// to instruments), and the previews it was asked for.
class TFakeDocumentFileHandler : public TFileHandlerHook {
public:
  TFakeDocumentFileHandler() { Register(this); }
  ~TFakeDocumentFileHandler() override { Unregister(this); }

  bool LoadFile(const TDirectory& folder, const TString& fileName, int kind, int optionsMode, bool asynchronous,
                bool intoTrackChain) override {
    return false;
  }
  TStringDeque FileExtensions(int fileKind) const override {
    switch (fileKind) {
      case 0:
        return {TString(u"*.xkvs")};
      case 2:
        return {TString(u"*.xkvi"), TString(u"*.other"), TString(u"*.xi")};
      case 3:
        return {TString(u"*.sfz")};
      case 4:
        return {TString(u"*.xkvt")};
      case 5:
        return {TString(u"*.xkdp")};
      case 6:
        return {TString(u"*.xkvo")};
      case 7:
        return {TString(u"*.xkvz")};
      case 8:
        return {TString(u"*.wav"), TString(u"*.flac"), TString(u"*.aif")};
      default:
        return {};
    }
  }
  void TriggerInstrumentPreview(int instrumentIndex, bool stopNeeded, int phraseMode) override {
    mPreviews.push_back(instrumentIndex);
  }
  bool LoadMetronomeSample(const TDirectory& folder, const TString& fileName) override {
    TString path = folder.Path();
    path += fileName;
    mMetronomeLoads.push_back(path.ToStdString(TString::kEncodingUtf8));
    return true;
  }
  // A path through a song or instrument file names an entry of it.
  bool IsPathInsideDocumentArchive(const TString& path) const override { return ArchiveEnd(path) != std::string::npos; }
  TString DocumentArchiveOfPath(const TString& path) const override {
    return TString(path.ToStdString(TString::kEncodingUtf8).substr(0, ArchiveEnd(path)).c_str());
  }
  TString ArchiveEntryOfPath(const TString& path) const override {
    return TString(path.ToStdString(TString::kEncodingUtf8).substr(ArchiveEnd(path) + 1).c_str());
  }
  std::vector<std::string> mMetronomeLoads;

  std::vector<int> mPreviews;

private:
  static std::size_t ArchiveEnd(const TString& path) {
    const std::string text = path.ToStdString(TString::kEncodingUtf8);
    for (const char* extension : {".xkvi/", ".xkvs/"}) {
      if (const std::size_t at = text.find(extension); at != std::string::npos) {
        return at + 5;
      }
    }
    return std::string::npos;
  }
};

class TFakeEditorFrame : public TEditorFrameHook {
public:
  TFakeEditorFrame() { Register(this); }
  ~TFakeEditorFrame() override { Unregister(this); }

  bool ValidateDocumentsOnLoad() const override { return mValidateOnLoad; }
  bool ValidateDocumentsOnSave() const override { return mValidateOnSave; }
  TSampleExportMode SampleExportMode() const override { return mExportMode; }
  void ShowInstrumentComments(TKorvaneSong& song) override { ++mCommentDialogs; }
  TBackupPreferences BackupPreferences() const override { return mBackupPreferences; }
  bool HasFinishedStartUp() const override { return mStarted; }
  void SetCurrentDocument(TKorvaneSong& song) override { mCurrentDocument = TPtr<TKorvaneSong>(&song); }
  void CloseSongDialogs() override { ++mClosedSongDialogs; }
  void ShowSongComments(TKorvaneSong& song) override { ++mSongCommentDialogs; }

  TBackupPreferences mBackupPreferences;
  bool mStarted = true;
  TPtr<TKorvaneSong> mCurrentDocument;
  int mClosedSongDialogs = 0;
  int mSongCommentDialogs = 0;
  bool mValidateOnLoad = false;
  bool mValidateOnSave = true;
  TSampleExportMode mExportMode = kSampleExportFlac;
  int mCommentDialogs = 0;
};

class TFakeBusyCursor : public TBusyCursorHook {
public:
  TFakeBusyCursor() { Register(this); }
  ~TFakeBusyCursor() override { Unregister(this); }
  void BeginBusyCursor() override { ++mDepth, ++mShown; }
  void EndBusyCursor() override { --mDepth; }

  int mDepth = 0;
  int mShown = 0;
};

class DocumentFilesTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    // As the API start-up does: numbers are then written in the program's own forms ("0.0").
    InitConstantStrings();
    mFileHandler = std::make_unique<TFakeDocumentFileHandler>();
    mEditorFrame = std::make_unique<TFakeEditorFrame>();
    mBusyCursor = std::make_unique<TFakeBusyCursor>();
    char pattern[] = "/tmp/lumbo-documents-XXXXXX";
    mSavedFolder = std::string(::mkdtemp(pattern)) + "/";
    mInstanceFolder = TemporaryFolder();
  }
  void TearDown() override {
    mBusyCursor.reset();
    mEditorFrame.reset();
    mFileHandler.reset();
    std::filesystem::remove_all(mSavedFolder);
    SongTest::TearDown();
    ReleaseConstantStrings();
  }

  // A folder outside the instance's temporary folder, as a user's folder is; removed after
  // the test.
  TDirectory UserFolder() const { return TDirectory(TString(mSavedFolder.c_str())); }
  std::string UserPath(const std::string& name) const { return mSavedFolder + name; }
  // The instance's temporary folder, where the plug-in state is saved.
  TDirectory InstanceFolder() const { return TDirectory(TString(mInstanceFolder.c_str())); }

  // Fills the sample with a deterministic signal of the format (a sine with a channel offset
  // at the depth's resolution).
  static void FillSample(TSample& sample, int64_t frames, int channels, int bits, int rate) {
    ASSERT_TRUE(sample.CreateSampleBuffer(frames, channels, bits, rate));
    const int usedBits = bits >= 8 && bits <= 24 ? bits : 16;
    const float step = 65536.0f / static_cast<float>(1 << usedBits);
    for (int c = 0; c < channels; ++c) {
      float* data = sample.ChannelData(c);
      for (int64_t i = 0; i < frames; ++i) {
        const float value = 20000.0f * std::sin(0.01f * static_cast<float>(i) + 0.7f * static_cast<float>(c));
        data[i] = std::round(value / step) * step;
      }
    }
  }

  // A song holding one instrument of the name with samples of the given frame counts (0: no
  // data), named "S<position>", 16-bit stereo at 44100 Hz; the instrument is selected.
  TKorvaneInstrument* AddInstrumentWithSamples(TKorvaneSong& song, const char16_t* name,
                                               const std::vector<int64_t>& frameCounts) {
    TKorvaneInstrument* instrument = AppendInstrument(song, name);
    TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
    generator.Samples().RemoveAt(0);
    for (std::size_t i = 0; i < frameCounts.size(); ++i) {
      TSample* sample = generator.InsertSample(static_cast<int>(i));
      sample->mName = TString(("S" + std::to_string(i)).c_str());
      if (frameCounts[i] > 0) {
        FillSample(*sample, frameCounts[i], 2, 16, 44100);
      }
    }
    song.SetSelectedInstrumentIndex(song.Instruments().Count() - 1);
    return instrument;
  }

  // The texts of the error status messages shown so far; all messages are forgotten.
  std::vector<std::string> TakeErrorStatusTexts() {
    std::vector<std::string> errors;
    for (const TRecordedStatus& status : TakeStatusMessages()) {
      if (status.mSeverity == 2) {
        errors.push_back(status.mText);
      }
    }
    return errors;
  }

  // An archive of the entries {name, bytes}, deflated, as another program writes one.
  static void WriteTestArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    TZipArchive archive{TString(path.c_str())};
    ASSERT_TRUE(archive.Open(TZipArchive::kModeCreate));
    for (const auto& [name, bytes] : entries) {
      TZipEntryRecord record;
      record.SetName(TString(name.c_str()));
      ASSERT_TRUE(archive.BeginEntry(record, 6, TString()));
      archive.WriteEntryData(bytes.data(), bytes.size());
      ASSERT_TRUE(archive.EndEntry());
    }
    archive.Close();
  }

  // The names of the entries of the archive, in stored order (unzip -Z1).
  static std::vector<std::string> ArchiveEntryNames(const std::string& path) {
    std::string output;
    EXPECT_EQ(RunDocumentTool({"unzip", "-Z1", path}, &output), 0);
    return DocumentToolLines(output);
  }

  std::unique_ptr<TFakeDocumentFileHandler> mFileHandler;
  std::unique_ptr<TFakeEditorFrame> mEditorFrame;
  std::unique_ptr<TFakeBusyCursor> mBusyCursor;
  std::string mSavedFolder;
  std::string mInstanceFolder;
};
