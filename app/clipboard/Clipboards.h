#pragma once

// The application's clipboards: one for plain text, one for audio and one per copyable
// document type (pattern blocks, device chains, envelopes, ...), each with four slots. One
// slot number, selected for all clipboards at once, is the current one; copy and paste read
// and write it. The clipboard written last goes to the system clipboard (SystemClipboard.h)
// when the program loses activation, and the system clipboard comes back into the matching
// clipboard when it is activated again, so that text, XML documents and audio move between
// the program, its other instances and other programs. Every change of content or of the
// selected slot is announced by a TClipboardContentChangedEvent.
//
//   TClipboardGlobals::Instance()->TextClipboard()->SetText(TString(u"C-4"));
//   if (TClipboard* chains = FindXmlClipboard(TString(u"FilterDeviceClipboard"))) { ... }
//
// GUI thread only.

#include "app/events/AppGlobalStorageSlots.h"
#include "app/events/ApplicationEventListener.h"
#include "base/core/Ptr.h"
#include "base/globals/Singleton.h"
#include "base/system/Clock.h"
#include "base/text/String.h"

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

enum class TClipboardKind : int32_t {
  kText = 0,
  kXmlDocument = 1,
  kAudio = 2,
};

// Counted (as every event listener); made with new and held by TPtr.
class TClipboard : public TApplicationEventListener {
public:
  static constexpr int kSlotCount = 4;

  // Registers with the instance's event queue; four empty slots. `name` is the document type
  // name (root element name) of an XML clipboard's content, empty for the others.
  TClipboard(TClipboardKind kind, const TString& name);
  // An audio clipboard deletes the temporary WAV file its selected slot names.
  ~TClipboard() override;

  TClipboardKind Kind() const { return mKind; }
  const TString& Name() const { return mName; }
  // Milliseconds since the content of any slot last changed: of two clipboards the one with
  // the smaller value was filled last.
  float MillisecondsSinceLastChange() const { return mLastChange.ElapsedMilliseconds(); }

  // Selects the slot (0..3) for all clipboards; a change sends one content-changed event.
  void SelectSlot(int slot);

  // ---- the selected slot
  bool HasContent() const;
  std::vector<uint8_t> GetContent() const;
  void SetContent(const void* bytes, size_t count);
  TString GetText() const;
  void SetText(const TString& text);
  // Audio: the path of the slot's WAV file. Setting it deletes the file named before.
  TString GetFilePath() const;
  void SetFilePath(const TString& path);

  // ---- the system clipboard exchange
  void ExportToSystemClipboard(int slot);
  // True when the system clipboard held new content of this clipboard's kind.
  bool ImportFromSystemClipboard(int slot);

  // ---- TApplicationEventListener
  int32_t EventMask() const override;
  int32_t HandleEvent(TApplicationEvent* event) override;

private:
  void MarkChanged();
  const std::vector<uint8_t>& Selected() const;
  std::vector<uint8_t>& Selected();

  const TClipboardKind mKind;
  const TString mName;
  TStopwatch mLastChange;
  std::array<std::vector<uint8_t>, kSlotCount> mSlots;
};

// The clipboards of one plug-in instance and the state they share.
class TClipboardGlobals : public TSingleton<TClipboardGlobals> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotClipboardGlobals;

  // Makes the text clipboard, then the audio clipboard, importing the system clipboard into
  // the text clipboard and, only when that took nothing, into the audio clipboard; then one
  // XML clipboard per registered name, each followed by its import.
  TClipboardGlobals();
  ~TClipboardGlobals() override;

  int SelectedSlot() const { return mSelectedSlot; }
  TClipboard* TextClipboard() const { return mTextClipboard.Get(); }
  TClipboard* AudioClipboard() const { return mAudioClipboard.Get(); }
  const std::deque<TPtr<TClipboard>>& XmlClipboards() const { return mXmlClipboards; }
  // The clipboard whose content was set last and not yet exported (null when none), and the
  // slot it wrote.
  TClipboard* LastWriter() const { return mLastWriter; }
  int LastWriterSlot() const { return mLastWriterSlot; }
  // The system clipboard's sequence number at the last exchange; -1 before the first.
  int32_t LastSequenceNumber() const { return mLastSequenceNumber; }

  // The plug-in's editor view does for all clipboards what their listeners do on activation:
  // on losing the focus the last writer exports its slot, on getting it every clipboard
  // imports.
  void ExportLastWriter();

private:
  friend class TClipboard;
  friend bool RegisterXmlClipboard(const TString& name);

  int mSelectedSlot = 0;
  TClipboard* mLastWriter = nullptr;
  int mLastWriterSlot = 0;
  int32_t mLastSequenceNumber = -1;
  TPtr<TClipboard> mTextClipboard;
  TPtr<TClipboard> mAudioClipboard;
  std::deque<TPtr<TClipboard>> mXmlClipboards;
};

// Adds a document type name to the process-wide list, makes its XML clipboard for the current
// instance and imports the system clipboard into it; the import's result. Later instances get
// one XML clipboard per listed name.
bool RegisterXmlClipboard(const TString& name);
// The current instance's XML clipboard of that name (compared exactly), or null.
TClipboard* FindXmlClipboard(const TString& name);
// The names registered so far, in registration order.
const std::deque<TString>& RegisteredXmlClipboardNames();
// Imports the system clipboard into the selected slot of the text, the audio and then each
// XML clipboard, sending a content-changed event after each import that took something.
void RefreshClipboardsFromSystem();
// Forgets the registered names and destroys the current instance's clipboards.
void ShutDownClipboardGlobals();
