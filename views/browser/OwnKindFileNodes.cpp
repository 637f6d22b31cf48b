/*
 * Picks the row class for a listed file from its name and fills an archive's row with child rows
 * for the audio stored in it. CreateOwnKindFileNode tries two fixed archive patterns, then the
 * file handler's patterns in table order, then skins, and ends with a plain row. When an archive
 * row unfolds, OnExpand reads the zip again and builds names of the form archive, "/", entry path.
 * ZipEntryDisplayName later takes that form apart for display, so the two must change together.
 */
#include "views/browser/OwnKindFileNodes.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "base/files/Directory.h"
#include "base/files/FileProperties.h"
#include "base/files/Path.h"
#include "base/log/Log.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "base/values/Date.h"
#include "formats/audio/AudioFile.h"
#include "formats/audio/AudioFileReaders.h"
#include "formats/zip/ZipArchive.h"
#include "model/hooks/FileHandlerHook.h"

#include <typeinfo>
#include <vector>

namespace {

// Opens the door again on each call, so a handler that comes or goes later is noticed; without one
// the kind has no patterns.
TStringDeque KindPatterns(const TDoor<TFileHandlerHook>& files, int kind) {
  TFileHandlerHook* handler = files.Open();
  return handler ? handler->FileExtensions(kind) : TStringDeque();
}

bool IsOfKind(const TDoor<TFileHandlerHook>& files, const TString& name, int kind) {
  const TStringDeque patterns = KindPatterns(files, kind);
  // An empty list is ruled out first, so a kind without patterns claims no file, however
  // MatchesFilePatterns treats an empty list.
  return !patterns.empty() && MatchesFilePatterns(name, patterns);
}

// Gives every row class a maker of the same signature, so the table can hold plain function
// pointers.
template <class TNode>
TPtr<TFileListViewNode> NewOwnKindNode(const TDirectory& folder, TFileProperties* properties) {
  return new TNode(folder, properties);
}

// The kinds the browser shows with a node of their own, in the order they are tried.
struct TOwnKindNodeMaker {
  int mKind;
  TPtr<TFileListViewNode> (*mMake)(const TDirectory& folder, TFileProperties* properties);
};
// The first match wins: a name that fits the patterns of two kinds gets the row of the earlier
// entry.
constexpr TOwnKindNodeMaker kOwnKindNodeMakers[] = {
    {TFileHandlerHook::kFileKindInstrument, &NewOwnKindNode<TKorvaneInstrumentFileNode>},
    {TFileHandlerHook::kFileKindSample, &NewOwnKindNode<TAudioFileNode>},
    {TFileHandlerHook::kFileKindEffectChain, &NewOwnKindNode<TKorvaneDeviceChainFileNode>},
    {TFileHandlerHook::kFileKindEffectPreset, &NewOwnKindNode<TKorvaneDevicePresetFileNode>},
    {TFileHandlerHook::kFileKindModulationSet, &NewOwnKindNode<TKorvaneModulationSetFileNode>},
    {TFileHandlerHook::kFileKindPhrase, &NewOwnKindNode<TKorvanePhraseFileNode>},
};

// Removes the first occurrence of the word, ignoring case.
void RemoveFirstNoCase(TString& text, const TString& word) {
  const int at = text.FindNoCase(word);
  if (at >= 0) {
    text = text.SubString(0, at) + text.SubString(at + word.Length());
  }
}

// Names that could lead out of the archive's own folder are never listed.
bool IsListableEntryName(const TString& name) {
  if (name.IsEmpty() || name.StartsWith(TString(u"/"))) {
    return false;
  }
  // Compares whole components: "x/../b.wav" is refused, "a..b.wav" is listed. Backslashes must
  // already be "/", which OnExpand sees to.
  for (const TString& component : name.SplitAtChar(u'/')) {
    if (component == TString(u"..")) {
      return false;
    }
  }
  return true;
}

}  // namespace

template <const char16_t* IconPath>
TBitmap* TOwnKindFileNode<IconPath>::Icon() const {
  // typeid(*this) is the row's dynamic class, so effect chain and preset rows, which share this
  // instantiation, pass different types with the same path.
  return GetCachedNodeIcon(typeid(*this), TString(IconPath));
}

// Icon() is defined in this source file, so each icon path used by a row class needs its
// instantiation here, or the program fails to link.
template class TOwnKindFileNode<kInstrumentFileIconPath>;
template class TOwnKindFileNode<kDeviceChainFileIconPath>;
template class TOwnKindFileNode<kModulationSetFileIconPath>;
template class TOwnKindFileNode<kPhraseFileIconPath>;
template class TOwnKindFileNode<kThemeFileIconPath>;

TBitmap* TXKvsAudioFileListNode::Icon() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return GetCachedNodeIcon(typeid(TXKvsAudioFileListNode), TString(u"Icons/Browser_KorvaneSongFile.bmp"));
}

TBitmap* TXKviAudioFileListNode::Icon() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return GetCachedNodeIcon(typeid(TXKviAudioFileListNode), TString(kInstrumentFileIconPath));
}

TPtr<TFileListViewNode> CreateOwnKindFileNode(const TDirectory& folder, TFileProperties* properties,
                                              const TDoor<TFileHandlerHook>& files) {
  const TString name = properties ? properties->Name() : TString();
  // Tested before the table, so an archive stays expandable even if the handler lists its
  // extension under another kind.
  if (MatchesFilePatterns(name, {TString(u"*.xkvs")})) {
    return new TXKvsAudioFileListNode(folder, properties);
  }
  if (MatchesFilePatterns(name, {TString(u"*.xkvi")})) {
    return new TXKviAudioFileListNode(folder, properties);
  }
  for (const TOwnKindNodeMaker& maker : kOwnKindNodeMakers) {
    if (IsOfKind(files, name, maker.mKind)) {
      return maker.mMake(folder, properties);
    }
  }
  // Skins stay out of the table because of this exception: an .xml file that fits the skin
  // patterns gets the plain row.
  if (IsOfKind(files, name, TFileHandlerHook::kFileKindSkin) &&
      !MatchesFilePatterns(name, {TString(u"*.xml")})) {
    return new TKorvaneThemeFileNode(folder, properties);
  }
  return new TFileListViewNode(folder, properties);
}

TString ZipEntryDisplayName(const TString& rowName) {
  const TStringDeque components = rowName.SplitAtChar(u'/');
  const TString instrument(u"Instrument");
  const TString sample(u"Sample");
  TString joined;
  // Starts at 2 to leave out the archive's name and the top folder inside it:
  // "A.xkvi/SampleData/Sample01.wav" shows as "01.wav".
  for (size_t index = 2; index < components.size(); ++index) {
    TString component = components[index];
    if (component.StartsWith(instrument)) {
      RemoveFirstNoCase(component, instrument);
    } else if (component.StartsWith(sample)) {
      RemoveFirstNoCase(component, sample);
    }
    if (!joined.IsEmpty() || index > 2) {
      joined += u"\\";
    }
    joined += component;
  }
  // This pass works on the whole joined text, so it also takes a word that did not begin its
  // component: "Old Instrument\01.wav" becomes "Old \01.wav".
  if (!joined.StartsWith(TString(u"\\Sample"))) {
    RemoveFirstNoCase(joined, instrument);
  }
  return joined;
}

TZipAudioFileListNode::TZipAudioFileListNode(const TDirectory& folder, TFileProperties* properties)
    : TFileListViewNode(folder, properties) {}

void TZipAudioFileListNode::OnExpand(int refresh) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Folding leaves the child rows alone; the archive is read on unfolding.
  if (IsFolded()) {
    return;
  }
  // These references keep the old rows alive after they are detached, so that matching ones can be
  // added again below.
  std::vector<TPtr<TNodeListViewNode>> kept = Children();
  DetachChildren();
  // Stays false unless an entry is added, so an unreadable archive, or one without audio, stops
  // offering to unfold.
  mMayHaveChildren = false;

  const TString path = Folder().Path() + Name();
  if (!IsZipFile(path)) {
    return;
  }
  try {
    TZipArchive archive(path);
    if (!archive.Open(TZipArchive::kModeRead)) {
      return;
    }
    const TStringDeque patterns = SupportedAudioFilePatterns();
    // One flag per old row: two entries with equal name and time must not both get the same row
    // object.
    std::vector<bool> reused(kept.size(), false);
    for (int index = 0; index < archive.EntryCount(); ++index) {
      const TZipEntryInfo info = archive.EntryInfo(index);
      TString entryName = info.mName;
      entryName.ReplaceChar(u'\\', u'/');
      if (info.mIsDirectory || !IsListableEntryName(entryName) || !MatchesFilePatterns(entryName, patterns)) {
        continue;
      }
      const TString rowName = Name() + TString(u"/") + entryName;
      const TDate date(info.mYear, info.mMonth, info.mDay);
      const TDayTime time(info.mHour, info.mMinute, info.mSecond);
      TPtr<TNodeListViewNode> row;
      for (size_t step = 0; step < kept.size() && !row; ++step) {
        // Starts near the entry's old place and wraps around: with 3 old rows, entry 4 tries 1, 2,
        // 0. With no old rows the loop body never runs, so there is no division by zero.
        const size_t at = (size_t(index) + step) % kept.size();
        const auto* candidate = static_cast<TFileListViewNode*>(kept[at].Get());
        if (!reused[at] && candidate->Name() == rowName && candidate->Properties() &&
            candidate->Properties()->ModificationDate() == date &&
            candidate->Properties()->ModificationTime() == time) {
          reused[at] = true;
          row = kept[at];
        }
      }
      if (!row) {
        row = new TZipEntryAudioFileListNode(
            Folder(), new TFileProperties(rowName, date, time, info.mUncompressedSize, 0));
      }
      AddChild(row);
      mMayHaveChildren = true;
    }
    archive.Close(true);
  } catch (const TReadableException& exception) {
    if (const TPtr<TLog> log = TLog::Instance()) {
      log->Print("DiskBrowser", "Caught an exception (%s) while trying to access the zip file '%s'",
                 exception.Message().CString(TString::kEncodingUtf8), path.CString(TString::kEncodingUtf8));
    }
    // Drops the rows added before the exception too, so a half-read archive shows no entries
    // instead of a part of them.
    DetachChildren();
    mMayHaveChildren = false;
  }
}
