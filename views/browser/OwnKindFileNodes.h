#pragma once

// The file-list rows of the program's own document kinds, each with its kind's icon, and the
// song and instrument archives as expandable rows that list the audio files stored inside
// them, so that a sample can be preheard or loaded straight out of a song or instrument.
//
//   TPtr<TFileListViewNode> row = CreateOwnKindFileNode(folder, properties, files);   // by file name
//
// An archive entry's row name is the archive's file name, "/" and the entry's path inside the
// archive, so that the list's folder plus the name is the path the file handler reads out of
// the archive. Unfolding an unchanged archive again reuses its entry rows. GUI thread only.

#include "base/core/Ptr.h"
#include "model/hooks/Door.h"
#include "views/browser/FileListView.h"

class TDirectory;
class TFileHandlerHook;
class TFileProperties;

// The row of one listed file, by the first kind whose patterns the name matches (song and
// instrument archives first; the kinds' patterns are the file handler's behind the door); a
// plain row for names of no own kind.
TPtr<TFileListViewNode> CreateOwnKindFileNode(const TDirectory& folder, TFileProperties* properties,
                                              const TDoor<TFileHandlerHook>& files);

// The name shown for an archive entry row ("Song.xkvs/SampleData/Instrument01 (Piano)/
// Sample02 (C4).flac" shows as "01 (Piano)\02 (C4).flac").
TString ZipEntryDisplayName(const TString& rowName);

// A song or instrument archive: its children are the archive's audio entries.
class TZipAudioFileListNode : public TFileListViewNode {
public:
  TZipAudioFileListNode(const TDirectory& folder, TFileProperties* properties);

  bool HasChildren() const override { return mMayHaveChildren; }
  // Re-lists the archive while unfolded.
  void OnExpand(int refresh) override;
  TBitmap* SelectedIcon() const override { return Icon(); }

private:
  bool mMayHaveChildren = true;
};

class TXKvsAudioFileListNode : public TZipAudioFileListNode {
public:
  using TZipAudioFileListNode::TZipAudioFileListNode;
  TBitmap* Icon() const override;
};

class TXKviAudioFileListNode : public TZipAudioFileListNode {
public:
  using TZipAudioFileListNode::TZipAudioFileListNode;
  TBitmap* Icon() const override;
};

// One audio file inside an archive.
class TZipEntryAudioFileListNode : public TAudioFileNode {
public:
  using TAudioFileNode::TAudioFileNode;
  TString DisplayText() const override { return ZipEntryDisplayName(Name()); }
};

// A row of an own kind that only differs by its icon.
template <const char16_t* IconPath>
class TOwnKindFileNode : public TFileListViewNode {
public:
  using TFileListViewNode::TFileListViewNode;
  TBitmap* Icon() const override;
  TBitmap* SelectedIcon() const override { return Icon(); }
};

inline constexpr char16_t kInstrumentFileIconPath[] = u"Icons/Browser_KorvaneInstrumentFile.bmp";
inline constexpr char16_t kDeviceChainFileIconPath[] = u"Icons/Browser_KorvaneDeviceChainFile.bmp";
inline constexpr char16_t kModulationSetFileIconPath[] = u"Icons/Browser_KorvaneModulationSetFile.bmp";
inline constexpr char16_t kPhraseFileIconPath[] = u"Icons/Browser_KorvanePhraseFile.bmp";
inline constexpr char16_t kThemeFileIconPath[] = u"Icons/Browser_KorvaneThemeFile.bmp";

class TKorvaneInstrumentFileNode : public TOwnKindFileNode<kInstrumentFileIconPath> {
  using TOwnKindFileNode::TOwnKindFileNode;
};
class TKorvaneDeviceChainFileNode : public TOwnKindFileNode<kDeviceChainFileIconPath> {
  using TOwnKindFileNode::TOwnKindFileNode;
};
// Presets share the effect chains' icon.
class TKorvaneDevicePresetFileNode : public TOwnKindFileNode<kDeviceChainFileIconPath> {
  using TOwnKindFileNode::TOwnKindFileNode;
};
class TKorvaneModulationSetFileNode : public TOwnKindFileNode<kModulationSetFileIconPath> {
  using TOwnKindFileNode::TOwnKindFileNode;
};
class TKorvanePhraseFileNode : public TOwnKindFileNode<kPhraseFileIconPath> {
  using TOwnKindFileNode::TOwnKindFileNode;
};
class TKorvaneThemeFileNode : public TOwnKindFileNode<kThemeFileIconPath> {
  using TOwnKindFileNode::TOwnKindFileNode;
};
