// The file handler's kinds of file: the patterns of each kind, the detectors that tell what a
// file is by its name and first bytes, and the paths that run through song and instrument
// archives.

#include "views/files/FileHandler.h"

#include "base/files/File.h"
#include "base/files/Path.h"
#include "formats/audio/AudioFile.h"
#include "formats/audio/AudioFileReaders.h"
#include "formats/documents/FileKind.h"
#include "formats/zip/ZipArchive.h"
#include "scripting/app/ScriptingToolApplication.h"
#include "scripting/tools/ScriptingTool.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>

namespace {

// One flag for the whole process, not for each handler. It starts raised, so songs and MIDI files
// stay undetected until SetPluginMode(false) is called.
std::atomic<bool> gFileHandlerPluginMode{true};

// The file's extension in lower case.
TString LowerExtensionOf(const TString& fileName) {
  TString extension = ExtractFileExtension(fileName);
  extension.ToLower();
  return extension;
}

// The comparison is exact: the extension has to be in lower case already (LowerExtensionOf), and
// the candidates are written in lower case without the dot.
bool ExtensionIs(const TString& extension, std::initializer_list<const char16_t*> candidates) {
  for (const char16_t* candidate : candidates) {
    if (extension == TString(candidate)) {
      return true;
    }
  }
  return false;
}

// The first `count` bytes of the file, followed by a zero; none when the file does not open
// or is shorter than `minimumSize`.
std::optional<std::string> ReadKindMagic(const TString& path, std::size_t count, uint64_t minimumSize) {
  try {
    TFile file(path);
    // The minimum may be larger than the count: a song header asks for 9 bytes of a file of at
    // least 10, so a file of exactly 9 bytes gives nothing.
    if (!file.Open(TFile::kModeRead) || file.Size() < minimumSize) {
      return std::nullopt;
    }
    std::string bytes(count, '\0');
    file.ReadExactly(bytes.data(), count);
    return bytes;
  } catch (const std::exception&) {
    // Also "Unexpected end of file!": the file cannot hold the magic.
    return std::nullopt;
  }
}

// A magic compared as a zero-terminated text: the bytes up to the first zero byte must equal
// it, and the byte after it must be zero (or the end of what was read).
bool MagicIs(const std::string& bytes, const char* magic) {
  // The zero after the text keeps a short magic from matching a longer one: bytes that begin with
  // "KVN010" do not match "KVN01", because a '0' follows where the zero byte has to be. Callers
  // therefore read one byte more than their longest text, 9 for the 8 characters of "HOSQINS0".
  const std::size_t length = std::strlen(magic);
  return bytes.size() >= length && bytes.compare(0, length, magic) == 0 &&
         (bytes.size() == length || bytes[length] == '\0');
}

bool MagicIsOneOf(const std::string& bytes, std::initializer_list<const char*> magics) {
  for (const char* magic : magics) {
    if (MagicIs(bytes, magic)) {
      return true;
    }
  }
  return false;
}

// A zip archive that opens and holds the entry (name compared without case): 1; one that opens
// without it: 0; a file that is no zip archive or does not open: -1.
int ZipHoldsKindEntry(const TString& path, const char16_t* entry) {
  if (!IsZipFile(path)) {
    return -1;
  }
  try {
    TZipArchive archive(path);
    if (!archive.Open(TZipArchive::kModeRead)) {
      return -1;
    }
    const int found = archive.FindEntryNoCase(TString(entry));
    archive.Close(true);
    return found >= 0 ? 1 : 0;
  } catch (const std::exception&) {
    // An archive that fails while it is opened or searched counts as unreadable, so the detectors
    // answer a code and do not throw.
    return -1;
  }
}

// The MOD signature at offset 1080.
bool IsModSignature(const std::string& tag) {
  if (MagicIsOneOf(tag, {"M.K.", "M!K!", "FLT4", "4CHN", "6CHN", "8CHN"})) {
    return true;
  }
  // The remaining tags are two digits and "CH": "16CH" gives 16 channels and is taken, while
  // "02CH" and "33CH" fall outside 4 to 32 and are refused. "4CHN" has its 'H' at index 2 and is
  // known only through the list above.
  if (tag.size() < 4 || tag[2] != 'C' || tag[3] != 'H') {
    return false;
  }
  int channels = 0;
  int digits = 0;
  for (int i = 0; i < 2 && tag[static_cast<std::size_t>(i)] >= '0' && tag[static_cast<std::size_t>(i)] <= '9'; ++i) {
    channels = channels * 10 + (tag[static_cast<std::size_t>(i)] - '0');
    ++digits;
  }
  return digits > 0 && channels >= 4 && channels <= 32;
}

bool IsModuleFileName(const TString& fileName, const TString& extension) {
  // Module names may carry their type in front: "mod.intro" has the extension "intro" and is still
  // a module. The folder is cut off first, so that the prefix is looked for in the file name
  // alone.
  return ExtensionIs(extension, {u"xm", u"it", u"mod"}) || ExtractFileName(fileName).StartsWithNoCase(TString(u"mod."));
}

// Modules are told by their magic before their name, as trackers and players do: "Extended
// Module: " at the start (1), "IMPM" at the start (2), a MOD tag at 1080 (0). A file without
// any is no module (-1); one too short to hold the magic its name promises, or that does not
// open, is broken (-2).
int DetectModuleFile(const TString& path, const TString& extension) {
  constexpr std::size_t kExtendedMagicSize = 17;
  constexpr std::size_t kAmigaTagOffset = 1080;
  constexpr std::size_t kAmigaTagSize = 4;
  std::string bytes;
  try {
    TFile file(path);
    if (!file.Open(TFile::kModeRead)) {
      return -2;
    }
    // At most 1084 bytes are read, enough to reach the end of the MOD tag. A shorter file is read
    // whole, since asking for more than it holds would make ReadExactly throw and hide an XM or IT
    // magic at its start.
    bytes.resize(static_cast<std::size_t>(std::min<uint64_t>(file.Size(), kAmigaTagOffset + kAmigaTagSize)));
    if (!bytes.empty()) {
      file.ReadExactly(bytes.data(), bytes.size());
    }
  } catch (const std::exception&) {
    return -2;
  }
  // The two magics at the start go first, so the four bytes at 1080 decide only when neither is
  // there. The content wins over the name: a file "a.mod" that begins with "IMPM" answers 2.
  if (bytes.size() > kExtendedMagicSize && bytes.compare(0, kExtendedMagicSize, "Extended Module: ") == 0) {
    return 1;
  }
  if (bytes.size() >= 10 && bytes.compare(0, 4, "IMPM") == 0) {
    return 2;
  }
  // The tag needs the full 1084 bytes. The cut-out piece is exactly 4 bytes long, so MagicIs
  // accepts its end in place of a zero byte.
  if (bytes.size() == kAmigaTagOffset + kAmigaTagSize && IsModSignature(bytes.substr(kAmigaTagOffset))) {
    return 0;
  }
  // The name sets the size below which a file without a magic counts as broken: 18 bytes for xm,
  // 10 for it, 1084 for the others. A file of 500 bytes without a magic is thus -2 as "a.mod" but
  // -1 as "a.xm".
  const std::size_t promised = extension == TString(u"xm") ? kExtendedMagicSize + 1
                               : extension == TString(u"it") ? 10
                                                             : kAmigaTagOffset + kAmigaTagSize;
  return bytes.size() < promised ? -2 : -1;
}

// Nothing is put between the two parts, so the folder's path has to end in its separator.
TString JoinedKindPath(const TDirectory& folder, const TString& fileName) {
  TString path = folder.Path();
  path += fileName;
  return path;
}

// The first prefix of the path that ends in the extension followed by a separator and is an
// existing file; empty when none.
TString ArchivePrefixOf(const TString& path) {
  // Song parts are tried along the whole path before instrument parts, so an existing song file
  // wins even when an instrument part stands further left.
  for (const char16_t* extension : {u".xkvs", u".xkvi"}) {
    TString marker(extension);
    marker += u"/";
    for (int hit = path.FindNoCase(marker); hit >= 0; hit = path.FindNoCase(marker, hit + 1)) {
      // In "/songs/A.xkvs/Samples/k.wav" the marker is found at 8, and 8 + 5 characters give
      // "/songs/A.xkvs". A hit that is no existing file is passed over, and the search goes on one
      // character later.
      const TString prefix = path.SubString(0, hit + static_cast<int>(std::char_traits<char16_t>::length(extension)));
      if (FileExists(prefix)) {
        return prefix;
      }
    }
  }
  return TString();
}

bool ImportHookIsOfCategory(const TFileHandler::TImportHook& hook, const TString& category) {
  // Equal length together with a matching start is equality without case; the start alone would
  // also take a longer category that merely begins with the kind's name.
  return hook.mCategory.Length() == category.Length() && hook.mCategory.StartsWithNoCase(category);
}

TStringDeque ImportHookOwnPatterns(const TFileHandler::TImportHook& hook) {
  TStringDeque patterns;
  for (const TString& extension : hook.mExtensions) {
    // The hook's extensions become patterns like the built-in ones, "wav" turning into "*.wav", so
    // that one matching function serves both.
    TString pattern(u"*.");
    pattern += extension;
    patterns.push_back(pattern);
  }
  return patterns;
}

}  // namespace

void TFileHandler::SetPluginMode(bool pluginMode) { gFileHandlerPluginMode.store(pluginMode, std::memory_order_release); }

bool TFileHandler::IsPluginMode() { return gFileHandlerPluginMode.load(std::memory_order_acquire); }

void TFileHandler::AddImportHook(TImportHook hook) { mImportHooks.push_back(std::move(hook)); }

// The order of the list is the order of precedence: ImportHookFor takes the first match, so a
// tool's hook goes before one added through AddImportHook. Without an application, or with one of
// another type, the cast gives null and only the added hooks remain.
std::vector<TFileHandler::TImportHook> TFileHandler::ImportHooks() const {
  std::vector<TImportHook> hooks;
  if (const auto* tools = dynamic_cast<const TScriptingToolApplication*>(GetApplication())) {
    for (const TScriptingToolApplication::TToolFileImportHook& tool : tools->ToolFileImportHooks()) {
      // The function captures this pointer by value, so the action stays alive as long as a copy
      // of the hook does. A hook without an action answers false.
      const TPtr<TScriptingTool::TFileImportHook> action = tool.mAction;
      hooks.push_back({tool.mCategory, TStringDeque(tool.mExtensions.begin(), tool.mExtensions.end()),
                       [action](const TString& path) { return action && action->Invoke(path); }});
    }
  }
  hooks.insert(hooks.end(), mImportHooks.begin(), mImportHooks.end());
  return hooks;
}

TStringDeque TFileHandler::ImportHookPatterns(int kind) const {
  const TString category = FileKindName(kind);
  TStringDeque patterns;
  for (const TImportHook& hook : ImportHooks()) {
    if (ImportHookIsOfCategory(hook, category)) {
      for (const TString& pattern : ImportHookOwnPatterns(hook)) {
        // Two tools that take the same extension offer it once.
        if (std::find(patterns.begin(), patterns.end(), pattern) == patterns.end()) {
          patterns.push_back(pattern);
        }
      }
    }
  }
  return patterns;
}

bool TFileHandler::MatchesImportHook(int kind, const TString& fileName) const {
  const TStringDeque patterns = ImportHookPatterns(kind);
  // An empty list is answered here, so the result does not rest on what MatchesFilePatterns makes
  // of no patterns.
  return !patterns.empty() && MatchesFilePatterns(fileName, patterns);
}

// The function is returned by value because the list it comes from is a temporary. The result must
// be tested before it is called, since calling an empty std::function throws.
std::function<bool(const TString& path)> TFileHandler::ImportHookFor(int kind, const TString& fileName) const {
  const TString category = FileKindName(kind);
  for (const TImportHook& hook : ImportHooks()) {
    if (ImportHookIsOfCategory(hook, category) && MatchesFilePatterns(fileName, ImportHookOwnPatterns(hook))) {
      return hook.mImport;
    }
  }
  return {};
}

TStringDeque TFileHandler::FileExtensionsOfKind(int kind) const {
  // Throws "Invalid enum value" for a kind outside 0..9.
  FileKindName(kind);
  TStringDeque patterns;
  const auto add = [&patterns](std::initializer_list<const char16_t*> list) {
    for (const char16_t* pattern : list) {
      patterns.push_back(TString(pattern));
    }
  };
  // In plug-in mode songs and MIDI files get no built-in patterns, but the hook patterns added
  // after the switch do not depend on the mode.
  switch (kind) {
    case kFileKindSong:
      if (!IsPluginMode()) {
        add({u"*.xkvs", u"*.kvn", u"*.gld", u"*.zqf", u"*.xm", u"*.it", u"*.mod"});
      }
      break;
    case kFileKindMidi:
      if (!IsPluginMode()) {
        add({u"*.mid", u"*.midi"});
      }
      break;
    case kFileKindInstrument:
      add({u"*.xkvi", u"*.jqi", u"*.zqi", u"*.xi"});
      break;
    case kFileKindMultiSample:
      add({u"*.sfz"});
      break;
    case kFileKindEffectChain:
      add({u"*.xkvt", u"*.jqt"});
      break;
    case kFileKindEffectPreset:
      add({u"*.xkdp"});
      break;
    case kFileKindModulationSet:
      add({u"*.xkvo"});
      break;
    case kFileKindPhrase:
      add({u"*.xkvz"});
      break;
    case kFileKindSample:
      patterns = SupportedAudioFilePatterns();
      break;
    case kFileKindSkin:
      add({u"*.xml", u"*.xkvc"});
      break;
    default:
      break;
  }
  // A hook that takes an extension the kind already has, such as "wav" for samples, adds no second
  // entry.
  for (const TString& pattern : ImportHookPatterns(kind)) {
    if (std::find(patterns.begin(), patterns.end(), pattern) == patterns.end()) {
      patterns.push_back(pattern);
    }
  }
  return patterns;
}

TStringDeque TFileHandler::AllFileExtensions() const {
  TStringDeque all;
  // The loop counts through the enumeration, so the kinds have to stay consecutive from song to
  // skin. A pattern that two kinds share appears twice in the result.
  for (int kind = kFileKindSong; kind <= kFileKindSkin; ++kind) {
    for (const TString& pattern : FileExtensionsOfKind(kind)) {
      all.push_back(pattern);
    }
  }
  return all;
}

int TFileHandler::DetectSongFileType(const TDirectory& folder, const TString& fileName) const {
  if (IsPluginMode()) {
    return -1;
  }
  // Hooks are asked before the file is touched, so a tool can take over a built-in extension, and
  // a file it claims is not checked for existence or content.
  if (MatchesImportHook(kFileKindSong, fileName)) {
    return 6;
  }
  const TString path = JoinedKindPath(folder, fileName);
  const TString extension = LowerExtensionOf(fileName);
  if (extension == TString(u"xkvs")) {
    // An archive that opens without "Song.xml" is simply no song (-1), while one that does not
    // open is broken (-2).
    const int entry = ZipHoldsKindEntry(path, u"Song.xml");
    return entry > 0 ? 5 : entry == 0 ? -1 : -2;
  }
  if (ExtensionIs(extension, {u"kvn", u"zqf", u"gld"})) {
    // The 9 bytes hold the longest text compared below, the 8 characters of "HOSQSNG0", and the
    // byte that has to be zero after it.
    const std::optional<std::string> magic = ReadKindMagic(path, 9, 10);
    if (!magic) {
      return -2;
    }
    if (extension == TString(u"zqf")) {
      for (int i = 0; i <= 9; ++i) {
        if (MagicIs(*magic, ("HOSQSNG" + std::to_string(i)).c_str())) {
          return 3;
        }
      }
      for (int i = 10; i <= 22; ++i) {
        if (MagicIs(*magic, ("ZQF" + std::to_string(i)).c_str())) {
          return 3;
        }
      }
      return -2;
    }
    // The extension is not compared with the magic here: a "kvn" file that begins with "GLD01" is
    // accepted too.
    if (MagicIsOneOf(*magic, {"GLD01", "GLD02", "KVN01", "KVN02", "KVN03"})) {
      return 3;
    }
    for (int i = 4; i <= 18; ++i) {
      // "KVN04" .. "KVN09", then "KVN010" .. "KVN018".
      if (MagicIs(*magic, ("KVN0" + std::to_string(i)).c_str())) {
        return 4;
      }
    }
    return -1;
  }
  if (IsModuleFileName(fileName, extension)) {
    return DetectModuleFile(path, extension);
  }
  return -1;
}

TString TFileHandler::UnknownSongFileText(const TString& fileName) const {
  // Only the name is looked at, so the text can be chosen without opening the file again.
  if (IsModuleFileName(fileName, LowerExtensionOf(fileName))) {
    return TString(u"Not a valid FastTracker 2.0x, Impulse Tracker or Amiga module!");
  }
  return TString(u"Unknown or unsupported song filetype!");
}

int TFileHandler::DetectMidiFileType(const TDirectory& folder, const TString& fileName) const {
  if (IsPluginMode()) {
    return -1;
  }
  if (MatchesImportHook(kFileKindMidi, fileName)) {
    return 1;
  }
  const TString extension = LowerExtensionOf(fileName);
  if (!ExtensionIs(extension, {u"mid", u"midi"})) {
    return -1;
  }
  const std::optional<std::string> magic = ReadKindMagic(JoinedKindPath(folder, fileName), 4, 5);
  if (!magic) {
    return -2;
  }
  // The four characters are compared without asking for a zero after them. A readable file with
  // another start is no MIDI file (-1), while one under 5 bytes was already answered with -2.
  return magic->compare(0, 4, "MThd") == 0 ? 0 : -1;
}

int TFileHandler::DetectInstrumentFileType(const TDirectory& folder, const TString& fileName) const {
  if (MatchesImportHook(kFileKindInstrument, fileName)) {
    return 4;
  }
  const TString path = JoinedKindPath(folder, fileName);
  const TString extension = LowerExtensionOf(fileName);
  if (extension == TString(u"xkvi")) {
    // Unlike a song, an archive without its main entry is reported as broken here, the same as a
    // file that is no archive.
    return ZipHoldsKindEntry(path, u"Instrument.xml") > 0 ? 3 : -2;
  }
  if (extension == TString(u"jqi")) {
    // All the texts below have 8 characters, so the ninth byte read is the zero that MagicIs asks
    // for.
    const std::optional<std::string> magic = ReadKindMagic(path, 9, 9);
    if (magic && MagicIsOneOf(*magic, {"HOSQINS0", "HOSQINS1", "HOSQINS2", "KVNINST0", "KVNINST1"})) {
      return 1;
    }
    if (magic && MagicIsOneOf(*magic, {"KVNINST2", "KVNINST3", "KVNINST4"})) {
      return 2;
    }
    return -2;
  }
  if (extension == TString(u"xi")) {
    const std::optional<std::string> magic = ReadKindMagic(path, 21, 21);
    // The text is 21 characters long and is compared by its length alone, because other header
    // bytes follow it directly and no zero is to be expected there.
    return magic && magic->compare(0, 21, "Extended Instrument: ") == 0 ? 0 : -2;
  }
  return -1;
}

int TFileHandler::DetectDeviceChainFileType(const TDirectory& folder, const TString& fileName) const {
  if (MatchesImportHook(kFileKindEffectChain, fileName)) {
    return 2;
  }
  const TString path = JoinedKindPath(folder, fileName);
  const TString extension = LowerExtensionOf(fileName);
  if (extension == TString(u"xkvt")) {
    // This answer rests on the name and on the file not being a zip archive. The XML itself is not
    // read, so 1 does not promise that the chain will load.
    if (!IsZipFile(path)) {
      // A current chain is a plain XML file.
      return 1;
    }
    return ZipHoldsKindEntry(path, u"DeviceChain.xml") > 0 ? 1 : -2;
  }
  if (extension == TString(u"jqt")) {
    const std::optional<std::string> magic = ReadKindMagic(path, 9, 9);
    return magic && MagicIs(*magic, "KVNTRFX0") ? 0 : -2;
  }
  return -1;
}

int TFileHandler::DetectDevicePresetFileType(const TDirectory& folder, const TString& fileName) const {
  if (MatchesImportHook(kFileKindEffectPreset, fileName)) {
    return 1;
  }
  // Only the name decides, and the file is not opened. A missing or damaged preset is therefore
  // not told apart here, and -2 is not among the answers; modulation sets, phrases and themes are
  // detected the same way.
  return LowerExtensionOf(fileName) == TString(u"xkdp") ? 0 : -1;
}

int TFileHandler::DetectModulationSetFileType(const TDirectory& folder, const TString& fileName) const {
  if (MatchesImportHook(kFileKindModulationSet, fileName)) {
    return 1;
  }
  return LowerExtensionOf(fileName) == TString(u"xkvo") ? 0 : -1;
}

int TFileHandler::DetectPhraseFileType(const TDirectory& folder, const TString& fileName) const {
  if (MatchesImportHook(kFileKindPhrase, fileName)) {
    return 1;
  }
  return LowerExtensionOf(fileName) == TString(u"xkvz") ? 0 : -1;
}

int TFileHandler::DetectThemeFileType(const TDirectory& folder, const TString& fileName) const {
  if (MatchesImportHook(kFileKindSkin, fileName)) {
    return 1;
  }
  // A name ending in "xml" is enough to count as a theme, whatever the document inside is.
  return ExtensionIs(LowerExtensionOf(fileName), {u"xkvc", u"xml"}) ? 0 : -1;
}

int TFileHandler::DetectSampleFileType(const TString& fileName) const {
  if (MatchesImportHook(kFileKindSample, fileName)) {
    return 2;
  }
  if (MatchesFilePatterns(fileName, SupportedAudioFilePatterns())) {
    return 0;
  }
  // Document archives are refused by name because the last answer takes everything else:
  // "kick.bin" gives 1, but "song.xkvs" gives -1. The hook and audio checks come first, so a hook
  // that takes "xkvs" for samples would still get 2.
  if (ExtensionIs(LowerExtensionOf(fileName), {u"xkvs", u"xkvi", u"xkvt"})) {
    return -1;
  }
  return 1;
}

bool TFileHandler::IsPlainSampleFile(const TString& fileName) const {
  // The patterns include those of the hooks, so a "wav" file stops being plain once a tool
  // registers "wav" for instruments. In plug-in mode the song kind contributes its hook patterns
  // only.
  for (const int kind : {kFileKindSong, kFileKindEffectChain, kFileKindInstrument, kFileKindSkin}) {
    const TStringDeque patterns = FileExtensionsOfKind(kind);
    if (!patterns.empty() && MatchesFilePatterns(fileName, patterns)) {
      return false;
    }
  }
  // Only 0 passes: a sample that a hook would import (2) or a name of no known audio type (1) is
  // not plain.
  return DetectSampleFileType(fileName) == 0;
}

bool IsPathInsideDocumentFile(const TString& path) { return !ArchivePrefixOf(path).IsEmpty(); }

bool TFileHandler::IsPathInsideDocumentArchive(const TString& path) const { return IsPathInsideDocumentFile(path); }

TString TFileHandler::DocumentArchiveOfPath(const TString& path) const {
  const TString prefix = ArchivePrefixOf(path);
  // A path outside an archive comes back unchanged, so the result alone does not tell whether
  // there was one; IsPathInsideDocumentArchive does.
  return prefix.IsEmpty() ? path : prefix;
}

TString TFileHandler::ArchiveEntryOfPath(const TString& path) const {
  // The archive's path is where the path begins, followed by the separator.
  const TString prefix = ArchivePrefixOf(path);
  // The added 1 skips the separator: "/songs/A.xkvs/Samples/k.wav" has a prefix of 13 characters,
  // and the rest from 14 on is "Samples/k.wav".
  return prefix.IsEmpty() ? path : path.SubString(prefix.Length() + 1);
}
