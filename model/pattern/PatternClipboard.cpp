// The clipboard and its buffers as document nodes, and the exchange of the owned buffers with
// the application clipboard.

#include "model/pattern/PatternClipboard.h"

#include "base/desktop/StatusMessages.h"
#include "base/text/ReadableException.h"
#include "document/NamingRules.h"
#include "model/hooks/ApplicationClipboard.h"
#include "model/hooks/ApplicationClipboardHook.h"

#include <cstdint>
#include <vector>

namespace {

constexpr int kClipboardErrorSeverity = 2;
// Saved with the buffer, never recorded for undo.
constexpr int kBufferMemberFlags = TDocumentNode::kXmlReadWrite;

// The string passed in decides the XML element name, so changing it changes the form in which
// buffers are saved and exchanged.
void AddBufferMember(TDocumentNode& node, TSerializable& value, const char16_t* name) {
  node.AddObservableMember(value, MemberNameToElementName(TString(name)), kBufferMemberFlags);
}

void AddBufferList(TDocumentNode& node, TObservableListBase& list, const char16_t* name) {
  node.AddObservableListMember(list, MemberNameToElementName(TString(name)), kBufferMemberFlags);
}

void AddBufferNode(TDocumentNode& node, TDocumentNode* child, const char16_t* name) {
  node.AddNodeMember(child, MemberNameToElementName(TString(name)), kBufferMemberFlags);
}

}  // namespace

// ---- the clipboard

TPatternClipboard::TPatternClipboard()
    : mpBlockBuffer(new TBlockBuffer()),
      mpColumnBuffer(new TColumnBuffer()),
      mpTrackBuffer(new TTrackBuffer()),
      mpPatternBuffer(new TPatternBuffer()),
      mpPatternMatrixBuffer(new TPatternMatrixBuffer()),
      mpPatternSequenceBuffer(new TPatternSequenceBuffer()) {
  // The six buffers become members of the clipboard's document node. The edit mask is not
  // registered, so it is not saved with them.
  AddBufferNode(*this, mpBlockBuffer.Get(), u"mpBlockBuffer");
  AddBufferNode(*this, mpColumnBuffer.Get(), u"mpColumnBuffer");
  AddBufferNode(*this, mpTrackBuffer.Get(), u"mpTrackBuffer");
  AddBufferNode(*this, mpPatternBuffer.Get(), u"mpPatternBuffer");
  AddBufferNode(*this, mpPatternMatrixBuffer.Get(), u"mpPatternMatrixBuffer");
  AddBufferNode(*this, mpPatternSequenceBuffer.Get(), u"mpPatternSequenceBuffer");
  InitTypeName();
  // Only these six get an owner. Buffers nested inside them, such as the track buffers of a
  // pattern buffer, get none here and so stay out of the exchange with the application clipboard.
  mpBlockBuffer->SetOwner(this);
  mpColumnBuffer->SetOwner(this);
  mpTrackBuffer->SetOwner(this);
  mpPatternBuffer->SetOwner(this);
  mpPatternMatrixBuffer->SetOwner(this);
  mpPatternSequenceBuffer->SetOwner(this);
}

// ---- what every buffer shares

bool TPatternClipboard::TBuffer::IsOwned() const {
  // The owner is held weakly: a buffer that outlives its clipboard finds null here and counts as
  // private.
  const TPatternClipboard* owner = mpOwner.Get();
  if (!owner) {
    return false;
  }
  // An owner alone is not enough; the buffer must be one of the six members. They differ in class,
  // so they are compared through their common base.
  const TDocumentNode* self = this;
  return self == owner->mpBlockBuffer.Get() || self == owner->mpColumnBuffer.Get() ||
         self == owner->mpTrackBuffer.Get() || self == owner->mpPatternBuffer.Get() ||
         self == owner->mpPatternMatrixBuffer.Get() || self == owner->mpPatternSequenceBuffer.Get();
}

TApplicationClipboard* TPatternClipboard::TBuffer::ApplicationClipboard() const {
  // The type name is that of the concrete buffer, so each kind of content has its own application
  // clipboard and a copied track does not replace a copied block.
  return FindClipboardOfType(DocumentTypeName());
}

void TPatternClipboard::TBuffer::Publish() {
  if (!IsOwned()) {
    return;
  }
  TApplicationClipboard* clipboard = ApplicationClipboard();
  if (!clipboard) {
    return;
  }
  try {
    // The XML is complete before SetContent is called, so a save that throws leaves the earlier
    // clipboard content in place.
    std::vector<uint8_t> bytes;
    SaveToXmlMemory(bytes, 0);
    clipboard->SetContent(bytes);
  } catch (const TReadableException& exception) {
    ShowStatusMessage(exception.Message(), kClipboardErrorSeverity);
  }
}

bool TPatternClipboard::TBuffer::Fetch() {
  if (!IsOwned()) {
    // True means that the paste may go on with what the buffer holds, not that something was read.
    // A private buffer and an empty clipboard both end this way.
    return true;
  }
  const TApplicationClipboard* clipboard = ApplicationClipboard();
  if (!clipboard || !clipboard->HasContent()) {
    return true;
  }
  try {
    // The content comes from another instance or an older copy. It is read into a fresh
    // buffer first, so that content that fails half way leaves this one as it was, and then
    // taken over whole: reading alone keeps the lists that the content leaves out, and an
    // empty block must replace a full one.
    const TPtr<TDocumentNode> fresh = CreateInstance();
    // Without a fresh instance nothing is read, and the buffer's own content is used.
    if (!fresh) {
      return true;
    }
    const std::vector<uint8_t> bytes = clipboard->GetContent();
    fresh->LoadFromXmlMemory(bytes.data(), bytes.size());
    std::vector<uint8_t> complete;
    // Saving all members writes out the lists that the content omitted. If this buffer holds four
    // columns and the content none, the second form names the empty list and loading it clears the
    // four.
    fresh->SaveToXmlMemory(complete, kSaveAllMembers);
    LoadFromXmlMemory(complete.data(), complete.size());
  } catch (const TReadableException& exception) {
    // Reading and both conversions end here when they throw; the message is shown and the caller
    // is told to give up.
    ShowStatusMessage(exception.Message(), kClipboardErrorSeverity);
    return false;
  }
  return true;
}

// ---- the buffers

TPatternClipboard::TColumnBuffer::TColumnBuffer() {
  AddBufferList(*this, mLines, u"mLines");
  AddBufferMember(*this, mColumnType, u"mColumnType");
  // The mask is a serializable list and not an observable one, so it is registered as a plain
  // member, unlike the lines.
  AddBufferMember(*this, mSubColumnMask, u"mSubColumnMask");
  AddBufferMember(*this, mSrcInstrumentIndex, u"mSrcInstrumentIndex");
  InitTypeName();
}

TPatternClipboard::TBlockBuffer::TBlockBuffer() : mpColumns(new TDocumentList<TDocumentList<TColumnBuffer>>()) {
  // Registering the outer list is enough: the inner lists and their column buffers hang below it
  // as nodes.
  AddBufferNode(*this, mpColumns.Get(), u"mpColumns");
  InitTypeName();
}

TPatternClipboard::TTrackBuffer::TTrackBuffer() : mpTrack(new TPatternTrack()) {
  AddBufferNode(*this, mpTrack.Get(), u"mpTrack");
  AddBufferMember(*this, mNumberOfVisibleNoteColumns, u"mNumberOfVisibleNoteColumns");
  AddBufferMember(*this, mNumberOfVisibleEffectColumns, u"mNumberOfVisibleEffectColumns");
  AddBufferMember(*this, mSrcInstrumentIndex, u"mSrcInstrumentIndex");
  InitTypeName();
  // Belongs to no pattern and no sequencer track, whatever document it ends up in.
  mpTrack->SetPatternIndex(-1, true);
  mpTrack->SetTrackIndex(-1, true);
}

TPatternClipboard::TPatternBuffer::TPatternBuffer()
    : mpTracks(new TDocumentList<TTrackBuffer>()), mpSpecialTracks(new TDocumentList<TTrackBuffer>()) {
  // Tracks are kept as track buffers and not as bare slots, so the visible column counts and the
  // source instrument stay with each track.
  AddBufferNode(*this, mpTracks.Get(), u"mpTracks");
  AddBufferNode(*this, mpSpecialTracks.Get(), u"mpSpecialTracks");
  AddBufferMember(*this, mNumOfLines, u"mNumOfLines");
  AddBufferMember(*this, mName, u"mName");
  InitTypeName();
}

TPatternClipboard::TPatternMatrixBuffer::TPatternMatrixBuffer()
    : mpPatterns(new TDocumentList<TPatternBuffer>()),
      mpPatternSequenceEntries(new TDocumentList<TPatternSequenceEntry>()) {
  AddBufferNode(*this, mpPatterns.Get(), u"mpPatterns");
  AddBufferNode(*this, mpPatternSequenceEntries.Get(), u"mpPatternSequenceEntries");
  // The slots are plain positions and not nodes, so they go in as an observable list.
  AddBufferList(*this, mPatternTrackSlots, u"mPatternTrackSlots");
  InitTypeName();
}

TPatternClipboard::TPatternSequenceBuffer::TPatternSequenceBuffer() : mpMatrixBuffer(new TPatternMatrixBuffer()) {
  // The inner matrix buffer has no owner, so its own Publish and Fetch do nothing; its data
  // travels as part of this buffer's XML.
  AddBufferNode(*this, mpMatrixBuffer.Get(), u"mpMatrixBuffer");
  InitTypeName();
}
