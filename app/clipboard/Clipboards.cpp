#include "app/clipboard/Clipboards.h"

#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "app/platform/SystemClipboard.h"
#include "base/core/LogEntry.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/folders/TemporaryFolders.h"
#include "base/text/CharacterClasses.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "document/xml/XmlFileInfo.h"

#include <algorithm>
#include <typeinfo>

namespace {

// Process-wide, in registration order; used on the GUI thread only.
std::deque<TString>& ClipboardXmlNames() {
  static std::deque<TString>* names = new std::deque<TString>();
  return *names;
}

void LogClipboard(const TString& text) { WriteLogEntry(TString(u"Clipboard"), text); }

void SendClipboardChanged() {
  if (TApplicationEventQueue* queue = TApplicationEventQueue::Instance()) {
    queue->SendEvent(new TClipboardContentChangedEvent());
  }
}

TString ClipboardFormatName(TClipboardKind kind) {
  return TString(kind == TClipboardKind::kText          ? u"Text"
                 : kind == TClipboardKind::kXmlDocument ? u"XML data"
                                                        : u"Audio");
}

// The text, after white space (line feeds and carriage returns included), begins "<?xml".
bool ClipboardTextIsXml(const TString& text) {
  int start = 0;
  while (start < text.Length() && (IsWhiteSpaceChar(text[start]) || text[start] == u'\n' || text[start] == u'\r')) {
    ++start;
  }
  return text.Length() - start >= 5 && text.SubString(start, start + 5) == TString(u"<?xml");
}

void DeleteClipboardFileOfPath(const TString& path) {
  if (path.IsEmpty()) {
    return;
  }
  TFile file(path);
  if (file.Exists()) {
    file.Delete();
  }
}

TString ClipboardBytesAsText(const std::vector<uint8_t>& bytes, TString::TEncoding encoding) {
  TString text;
  text.AssignBytes(bytes.data(), static_cast<int>(bytes.size()), encoding);
  return text;
}

}  // namespace

// ---- TClipboard

TClipboard::TClipboard(TClipboardKind kind, const TString& name) : mKind(kind), mName(name) {}

TClipboard::~TClipboard() {
  if (mKind == TClipboardKind::kAudio) {
    DeleteClipboardFileOfPath(GetFilePath());
  }
}

const std::vector<uint8_t>& TClipboard::Selected() const {
  const TClipboardGlobals* globals = TClipboardGlobals::Instance();
  return mSlots[globals ? globals->mSelectedSlot : 0];
}

std::vector<uint8_t>& TClipboard::Selected() {
  const TClipboardGlobals* globals = TClipboardGlobals::Instance();
  return mSlots[globals ? globals->mSelectedSlot : 0];
}

void TClipboard::SelectSlot(int slot) {
  TClipboardGlobals* globals = TClipboardGlobals::Instance();
  if (!globals || slot < 0 || slot >= kSlotCount || slot == globals->mSelectedSlot) {
    return;
  }
  globals->mSelectedSlot = slot;
  SendClipboardChanged();
}

bool TClipboard::HasContent() const { return !Selected().empty(); }

std::vector<uint8_t> TClipboard::GetContent() const { return Selected(); }

void TClipboard::SetContent(const void* bytes, size_t count) {
  const uint8_t* first = static_cast<const uint8_t*>(bytes);
  Selected().assign(first, first + count);
  MarkChanged();
}

TString TClipboard::GetText() const { return ClipboardBytesAsText(Selected(), TString::kEncodingUtf8); }

void TClipboard::SetText(const TString& text) {
  Selected() = text.ToBytes(TString::kEncodingUtf8);
  MarkChanged();
}

TString TClipboard::GetFilePath() const { return ClipboardBytesAsText(Selected(), TString::kEncodingSystem); }

void TClipboard::SetFilePath(const TString& path) {
  DeleteClipboardFileOfPath(GetFilePath());
  Selected() = path.ToBytes(TString::kEncodingSystem);
  MarkChanged();
}

void TClipboard::MarkChanged() {
  if (TClipboardGlobals* globals = TClipboardGlobals::Instance()) {
    globals->mLastWriter = this;
    globals->mLastWriterSlot = globals->mSelectedSlot;
  }
  mLastChange.Restart();
  SendClipboardChanged();
}

void TClipboard::ExportToSystemClipboard(int slot) {
  TSystemClipboard* system = SystemClipboard();
  if (!system || !system->CanOpen() || slot < 0 || slot >= kSlotCount) {
    LogClipboard(TString(u"FAILED to open the system clipboard (Unknown reason)!"));
    return;
  }
  try {
    if (mKind != TClipboardKind::kAudio) {
      // The slot's bytes are UTF-8 already; they go over as they are.
      if (!system->Write(TSystemClipboardFormat::kText, mSlots[slot])) {
        LogClipboard(FormatWithString(TString(u"FAILED to update the system clipboard (Format: %s)!"),
                                      ClipboardFormatName(mKind)));
      }
    } else {
      TFile file(ClipboardBytesAsText(mSlots[slot], TString::kEncodingSystem));
      if (file.Open(TFile::kModeRead)) {
        // The WAV bytes go over unchanged: the exchange neither parses nor checks them.
        std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
        file.ReadExactly(bytes.data(), bytes.size());
        if (!system->Write(TSystemClipboardFormat::kWave, std::move(bytes))) {
          LogClipboard(TString(u"FAILED to update the system clipboard (Format: Audio)!"));
        }
      }
    }
  } catch (const TReadableException& exception) {
    LogClipboard(FormatWithString(
        TString(u"Failed to copy over the internal clipboard content to the platform clipboard (error: %s)!"),
        exception.Message()));
  } catch (const std::bad_alloc&) {
    LogClipboard(FormatWithString(TString(u"FAILED to allocate memory for the the system clipboard (Format: %s)!"),
                                  ClipboardFormatName(mKind)));
  }
  if (TClipboardGlobals* globals = TClipboardGlobals::Instance()) {
    // The program must not read its own export back.
    globals->mLastSequenceNumber = system->SequenceNumber();
  }
}

bool TClipboard::ImportFromSystemClipboard(int slot) {
  TSystemClipboard* system = SystemClipboard();
  TClipboardGlobals* globals = TClipboardGlobals::Instance();
  if (!system || !globals || slot < 0 || slot >= kSlotCount || !system->CanOpen()) {
    return false;
  }
  const int32_t sequence = system->SequenceNumber();
  if (sequence == globals->mLastSequenceNumber) {
    return false;
  }
  const TSystemClipboardFormat format =
      mKind == TClipboardKind::kAudio ? TSystemClipboardFormat::kWave : TSystemClipboardFormat::kText;
  if (!system->IsFormatAvailable(format)) {
    return false;
  }
  try {
    std::vector<uint8_t> bytes;
    if (!system->Read(format, bytes)) {
      return false;
    }
    if (mKind != TClipboardKind::kAudio) {
      const TString text = ClipboardBytesAsText(bytes, TString::kEncodingUtf8);
      const bool isXml = ClipboardTextIsXml(text);
      if (isXml != (mKind == TClipboardKind::kXmlDocument)) {
        return false;
      }
      std::vector<uint8_t> utf8 = text.ToBytes(TString::kEncodingUtf8);
      if (mKind == TClipboardKind::kText) {
        mSlots[slot] = std::move(utf8);
      } else {
        TString rootName, error;
        int version = 0;
        if (!ParseXmlInfo(utf8.data(), utf8.size(), rootName, version, error) || rootName != mName) {
          return false;
        }
        mSlots[slot] = std::move(utf8);
        mLastChange.Restart();
      }
      globals->mLastSequenceNumber = sequence;
      return true;
    }
    const TString path = UniqueTempFilePath(TemporaryDirectory(), TString(u".wav"));
    TFile file(path);
    if (!file.Open(TFile::kModeWrite)) {
      return false;
    }
    file.WriteExactly(bytes.data(), bytes.size());
    file.Close();
    DeleteClipboardFileOfPath(ClipboardBytesAsText(mSlots[slot], TString::kEncodingSystem));
    mSlots[slot] = path.ToBytes(TString::kEncodingSystem);
    mLastChange.Restart();
    globals->mLastSequenceNumber = sequence;
    return true;
  } catch (const TReadableException& exception) {
    LogClipboard(FormatWithString(
        TString(u"Failed to copy over the internal clipboard content from the platform clipboard (Error: %s)!"),
        exception.Message()));
  } catch (const std::bad_alloc&) {
    LogClipboard(TString(
        u"Failed to copy over the internal clipboard content from the platform clipboard (Error: out of memory)!"));
  }
  return false;
}

int32_t TClipboard::EventMask() const { return TApplicationEvent::kApplicationEvents; }

int32_t TClipboard::HandleEvent(TApplicationEvent* event) {
  TClipboardGlobals* globals = TClipboardGlobals::Instance();
  if (!globals || !event || event->Category() != TApplicationEvent::kApplicationEvents) {
    return 1;
  }
  if (typeid(*event) == typeid(TAppActivatedEvent)) {
    if (ImportFromSystemClipboard(globals->mSelectedSlot)) {
      SendClipboardChanged();
    }
  } else if (typeid(*event) == typeid(TAppDeactivatedEvent) && globals->mLastWriter == this) {
    ExportToSystemClipboard(globals->mLastWriterSlot);
    globals->mLastWriter = nullptr;
  }
  return 1;
}

// ---- TClipboardGlobals

TClipboardGlobals::TClipboardGlobals() {
  // Instance() answers this object already, so the imports below find the selected slot.
  mTextClipboard = TPtr<TClipboard>(new TClipboard(TClipboardKind::kText, TString()));
  mAudioClipboard = TPtr<TClipboard>(new TClipboard(TClipboardKind::kAudio, TString()));
  if (!mTextClipboard->ImportFromSystemClipboard(mSelectedSlot)) {
    mAudioClipboard->ImportFromSystemClipboard(mSelectedSlot);
  }
  for (const TString& name : ClipboardXmlNames()) {
    mXmlClipboards.push_back(TPtr<TClipboard>(new TClipboard(TClipboardKind::kXmlDocument, name)));
    mXmlClipboards.back()->ImportFromSystemClipboard(mSelectedSlot);
  }
}

TClipboardGlobals::~TClipboardGlobals() {
  mLastWriter = nullptr;
  mXmlClipboards.clear();
  mAudioClipboard = nullptr;
  mTextClipboard = nullptr;
}

void TClipboardGlobals::ExportLastWriter() {
  if (TClipboard* writer = mLastWriter) {
    writer->ExportToSystemClipboard(mLastWriterSlot);
    mLastWriter = nullptr;
  }
}

// ---- process-wide

bool RegisterXmlClipboard(const TString& name) {
  ClipboardXmlNames().push_back(name);
  TClipboardGlobals* globals = TClipboardGlobals::Instance();
  if (!globals) {
    return false;
  }
  globals->mXmlClipboards.push_back(TPtr<TClipboard>(new TClipboard(TClipboardKind::kXmlDocument, name)));
  return globals->mXmlClipboards.back()->ImportFromSystemClipboard(globals->mSelectedSlot);
}

TClipboard* FindXmlClipboard(const TString& name) {
  const TClipboardGlobals* globals = TClipboardGlobals::Instance();
  if (!globals) {
    return nullptr;
  }
  for (const TPtr<TClipboard>& clipboard : globals->XmlClipboards()) {
    if (clipboard->Name() == name) {
      return clipboard.Get();
    }
  }
  return nullptr;
}

const std::deque<TString>& RegisteredXmlClipboardNames() { return ClipboardXmlNames(); }

void RefreshClipboardsFromSystem() {
  TClipboardGlobals* globals = TClipboardGlobals::Instance();
  if (!globals) {
    return;
  }
  std::vector<TClipboard*> clipboards = {globals->TextClipboard(), globals->AudioClipboard()};
  for (const TPtr<TClipboard>& clipboard : globals->XmlClipboards()) {
    clipboards.push_back(clipboard.Get());
  }
  for (TClipboard* clipboard : clipboards) {
    if (clipboard && clipboard->ImportFromSystemClipboard(globals->SelectedSlot())) {
      SendClipboardChanged();
    }
  }
}

void ShutDownClipboardGlobals() {
  ClipboardXmlNames().clear();
  TClipboardGlobals::DestroyInstance();
}
