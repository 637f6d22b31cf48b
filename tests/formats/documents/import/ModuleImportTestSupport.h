#pragma once

// What the module import tests share: the document files' fixture with the pattern mnemonics,
// fakes for the engine and the MIDI layer that a song load stops and reopens, the importers'
// cores run on bytes in memory, module files written into the user folder, and readers of the
// imported song's cells in the current command codes.

#include "model/pattern/PatternLine.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternTrack.h"
#include "tests/formats/documents/DocumentFilesTestSupport.h"
#include "tests/formats/legacy/LegacyLoaderCase.h"
#include "tests/model/ModulationTestSupport.h"
#include "tests/model/PatternLineTestSupport.h"

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <fstream>
#include <string>
#include <vector>

class ModuleImportTest : public DocumentFilesTest {
protected:
  void SetUp() override {
    DocumentFilesTest::SetUp();
    RegisterPatternLineTestClasses();
    InitPatternLineMnemonics();
    RegisterModulationTestKinds();
    mEngine = std::make_unique<TFakePlayerEngine>();
    mMidi = std::make_unique<TFakeAudioAndMidiDevices>();
  }
  void TearDown() override {
    mEditorFrame->mCurrentDocument = nullptr;
    mMidi.reset();
    mEngine.reset();
    ReleasePatternLineMnemonics();
    DocumentFilesTest::TearDown();
  }

  // The core on the bytes into a new song; the refusal's text, or nothing.
  template <class TRead>
  static std::optional<TString> ReadBytes(TRead read, const std::vector<uint8_t>& bytes, TKorvaneSong& song) {
    TLegacyMemoryFile file(bytes);
    try {
      read(file.File(), song);
    } catch (const TReadableException& exception) {
      return exception.Message();
    }
    return std::nullopt;
  }

  std::string WriteModuleFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string path = UserPath(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  static std::string CellCode(TCharacterPair pair) { return std::string({FirstCharacter(pair), SecondCharacter(pair)}); }
  static TPatternLine Line(const TKorvaneSong& song, int pattern, int track, int line) {
    return song.PatternPool().PatternTrackAt(pattern, track)->GetLine(line);
  }
  // "<number> <value as %02X>" of effect column 0.
  static std::string Effect(const TKorvaneSong& song, int pattern, int track, int line) {
    const TPatternLine stored = Line(song, pattern, track, line);
    const TPatternLineEffectColumn effect = stored.EffectColumn(0);
    char text[16];
    std::snprintf(text, sizeof text, "%s %02X", CellCode(effect.mNumber).c_str(), effect.mValue);
    return text;
  }
  static std::string EmptyEffect() { return CellCode(TPatternLineEffectColumn::kEmptyNumber) + " 00"; }
  static TPatternLineNoteColumn NoteColumn(const TKorvaneSong& song, int pattern, int track, int line) {
    const TPatternLine stored = Line(song, pattern, track, line);
    return stored.NoteColumn(0);
  }
  static int Note(const TKorvaneSong& song, int pattern, int track, int line) {
    return NoteColumn(song, pattern, track, line).mNote;
  }
  static std::string Volume(const TKorvaneSong& song, int pattern, int track, int line) {
    return CellCode(NoteColumn(song, pattern, track, line).mVolume);
  }
  static std::string Panning(const TKorvaneSong& song, int pattern, int track, int line) {
    return CellCode(NoteColumn(song, pattern, track, line).mPanning);
  }
  // Every line of every sequencer track of the pattern is empty.
  static bool PatternIsEmpty(const TKorvaneSong& song, int pattern) {
    for (int track = 0; track < song.GetSequencerTrackCount(); ++track) {
      const TPatternTrack* slot = song.PatternPool().PatternTrackAt(pattern, track);
      for (int line = 0; slot && line < song.PatternPool().NumberOfLinesInPattern(pattern); ++line) {
        if (!slot->GetLine(line).IsEmpty()) {
          return false;
        }
      }
    }
    return true;
  }

  std::unique_ptr<TFakePlayerEngine> mEngine;
  std::unique_ptr<TFakeAudioAndMidiDevices> mMidi;
};

// The module player's description of a file (openmpt123 --info --message): its "Key: value"
// lines by key ("Message" collects its lines, the sample names of a module without a message).
// Empty when the tool is not installed.
struct TModulePlayerInfo {
  bool mAvailable = false;
  std::map<std::string, std::string> mFields;
  std::vector<std::string> mMessage;
};

inline TModulePlayerInfo ModulePlayerInfo(const std::string& path) {
  TModulePlayerInfo info;
  std::string output;
  if (RunDocumentTool({"openmpt123", "--info", "--message", path}, &output) != 0) {
    return info;
  }
  info.mAvailable = true;
  std::string key;
  for (const std::string& line : DocumentToolLines(output)) {
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) {
      continue;
    }
    std::string name = line.substr(0, colon);
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
      name.pop_back();
    }
    const std::string value = line.substr(colon + 2);
    if (!name.empty()) {
      key = name;
    }
    if (key == "Message") {
      info.mMessage.push_back(value);
    } else if (!name.empty()) {
      info.mFields[name] = value;
    }
  }
  return info;
}

inline bool ModulePlayerInstalled() {
  std::string output;
  return RunDocumentTool({"openmpt123", "--version"}, &output) == 0;
}
