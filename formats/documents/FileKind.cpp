/*
 * Answers what a file kind is called, which extension it is saved with and which file names belong
 * to it. The kind's number indexes both tables directly, so each function that reads one checks
 * the range first.
 */
#include "formats/documents/FileKind.h"

#include "formats/audio/AudioFile.h"
#include "formats/audio/AudioFileReaders.h"

#include <stdexcept>

namespace {

constexpr const char16_t* kFileKindNames[] = {
    u"Song", u"MIDI", u"Instrument", u"Multi-Sample", u"Effect Chain", u"Effect Preset",
    u"Modulation Set", u"Phrase", u"Sample", u"Skin",
};

// Entries follow the enum's numbers, as in the names above; an empty entry keeps the later ones in
// place.
constexpr const char16_t* kFileKindExtensions[] = {
    u".xkvs", u"", u".xkvi", u".sfz", u".xkvt", u".xkdp", u".xkvo", u".xkvz", u"", u"",
};

}  // namespace

TString FileKindName(int kind) {
  if (kind < TFileHandlerHook::kFileKindSong || kind > TFileHandlerHook::kFileKindSkin) {
    throw std::runtime_error("Invalid enum value");
  }
  return TString(kFileKindNames[kind]);
}

TString FileKindExtension(TFileKind kind) {
  if (kind < TFileHandlerHook::kFileKindSong || kind > TFileHandlerHook::kFileKindSkin) {
    return TString();
  }
  return TString(kFileKindExtensions[kind]);
}

TStringDeque FileKindPatterns(TFileKind kind) {
  if (TFileHandlerHook* fileHandler = TFileHandlerHook::Instance()) {
    return fileHandler->FileExtensions(kind);
  }
  if (kind == TFileHandlerHook::kFileKindSample) {
    return SupportedAudioFilePatterns();
  }
  if (kind == TFileHandlerHook::kFileKindMidi) {
    return {TString(u"*.mid"), TString(u"*.midi")};
  }
  const TString extension = FileKindExtension(kind);
  // Without a file handler a skin ends here with no patterns, since a bare "*" would match every
  // file.
  if (extension.IsEmpty()) {
    return {};
  }
  TString pattern(u"*");
  pattern += extension;
  return {pattern};
}
