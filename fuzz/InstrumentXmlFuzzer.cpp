// An instrument document inside a state chunk: the input is the chunk's "Instrument.xml",
// packed with the chunk's other members by the zip writer, so that every input reaches the
// document's XML reading (root check, upgrades, members, fix-ups). The seeds are the
// documents the instance wrote into its chunks.

#include "base/text/ReadableException.h"
#include "formats/zip/ZipArchive.h"
#include "fuzz/support/ShellFuzzing.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// Fuzzes the instrument document through the plug-in's own chunk call. Start-up opens one
// instance, writes seeds from its chunks if asked, and keeps the other members of its preset
// chunk. Each input is then zipped with those members, sent to the instance with effSetChunk, and
// followed by a check that the instance still answers. The instance lives until exit, so whatever
// state an input leaves in it meets the next one.
constexpr const char* kDocumentMember = "Instrument.xml";

TString XmlFuzzPath(const std::string& path) { return TString(path.c_str(), TString::kEncodingUtf8); }

AEffect* gEffect = nullptr;
// The other members of the instance's own chunk, by name.
std::vector<std::pair<TString, fuzz::TBytes>> gOtherMembers;

// Every member of a chunk, by name.
std::vector<std::pair<TString, fuzz::TBytes>> ChunkMembers(const fuzz::TBytes& chunk) {
  const std::string path = fuzz::WriteWorkFile("members.zip", chunk.data(), chunk.size());
  std::vector<std::pair<TString, fuzz::TBytes>> members;
  TZipArchive archive(XmlFuzzPath(path));
  // A chunk that does not open as an archive gives an empty list, not a failure.
  if (!archive.Open(TZipArchive::kModeRead)) {
    return members;
  }
  for (int index = 0; index < archive.EntryCount(); ++index) {
    TZipEntryRecord record;
    if (!archive.GetEntryRecord(record, index) || !archive.OpenEntry(index)) {
      continue;
    }
    fuzz::TBytes bytes;
    uint8_t buffer[16384];
    // A read of 0 bytes ends the entry.
    while (const std::size_t got = archive.ReadEntry(buffer, sizeof(buffer))) {
      bytes.insert(bytes.end(), buffer, buffer + got);
    }
    archive.CloseEntry(TString());
    members.emplace_back(record.Name(), std::move(bytes));
  }
  archive.Close(true);
  return members;
}

fuzz::TBytes ChunkWithDocument(const uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WorkPath("chunk.zip");
  {
    // The archive is closed and destroyed in this scope, before the file is read back.
    TZipArchive archive(XmlFuzzPath(path));
    archive.Open(TZipArchive::kModeCreate);
    const auto add = [&](const TString& name, const uint8_t* bytes, std::size_t count) {
      TZipEntryRecord record;
      record.SetName(name);
      archive.BeginEntry(record, 0, TString());
      if (count > 0) {
        archive.WriteEntryData(bytes, count);
      }
      archive.EndEntry();
    };
    add(TString(kDocumentMember, TString::kEncodingUtf8), data, size);
    for (const auto& [name, bytes] : gOtherMembers) {
      add(name, bytes.data(), bytes.size());
    }
    archive.Close();
  }
  return fuzz::ReadWholeFile(path);
}

void WriteDocumentSeeds(const std::string& folder) {
  int index = 0;
  // The index runs on across both kinds of chunk, so the second document does not overwrite the
  // first seed.
  for (const bool preset : {false, true}) {
    for (const auto& [name, bytes] : ChunkMembers(fuzz::EffectChunk(gEffect, preset))) {
      if (name == TString(kDocumentMember, TString::kEncodingUtf8)) {
        fuzz::WriteSeed(folder, "instrument" + std::to_string(index++) + ".xml", bytes);
      }
    }
  }
}

int PrepareDocumentTarget() {
  fuzz::PrepareShellProcess();
  gEffect = fuzz::OpenEffectUntilExit();
  fuzz::Require(gEffect != nullptr, "the library makes an instance");
  // Must follow the opening of the instance, since the seeds are read from its chunks.
  fuzz::WriteSeedsIfAsked(&WriteDocumentSeeds);
  for (auto& member : ChunkMembers(fuzz::EffectChunk(gEffect, true))) {
    // The document is left out because each input takes its place; keeping it would put two
    // members of that name in the archive.
    if (!(member.first == TString(kDocumentMember, TString::kEncodingUtf8))) {
      gOtherMembers.push_back(std::move(member));
    }
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return PrepareDocumentTarget(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::TBytes chunk;
  try {
    chunk = ChunkWithDocument(data, size);
  } catch (const TReadableException&) {
    // An input the zip writer refuses never reaches the instance.
    return 0;
  }
  {
    // Starts after the packing, so only the instance's reading falls under the bound, which is
    // taken from the input's size and not the chunk's.
    const fuzz::TAllocationBound bound(size);
    // Index 1 means a preset chunk, matching the kind the other members were taken from.
    fuzz::Dispatch(gEffect, effSetChunk, 1, static_cast<VstIntPtr>(chunk.size()), chunk.data());
  }
  fuzz::CheckEffectAnswers(gEffect);
  return 0;
}
