/*
 * Keeps the children, attributes and texts of a binding tree and finds the child that belongs to
 * an element name. InsertChild decides whether the names count as unique, and FindChildWhere
 * chooses its way of searching by that flag and by the kind of list bound here. Attributes, binary
 * content and their observable share one block made on first need, and const readers return a
 * shared empty vector while it is absent. The reserved names are globals behind a reader-writer
 * lock; the tree itself takes no lock.
 */
#include "document/XmlNode.h"

#include "document/Serializable.h"

#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>

namespace {

constexpr const char16_t* kCommentName = u"<Comment>";
constexpr const char16_t* kCDataName = u"<CData>";

// Written once by the start-up, read from every thread afterwards.
std::shared_mutex gNamesLock;
// Empty before CreateXmlNodeNames and after ResetXmlNodeNames; the getters then build the name
// from the literal.
std::optional<TString> gCommentName;
std::optional<TString> gCDataName;

}  // namespace

// Returns a copy made under the lock, so a reset on another thread cannot take the text away from
// the caller.
TString XmlCommentNodeName() {
  const std::shared_lock<std::shared_mutex> lock(gNamesLock);
  return gCommentName ? *gCommentName : TString(kCommentName);
}

TString XmlCDataNodeName() {
  const std::shared_lock<std::shared_mutex> lock(gNamesLock);
  return gCDataName ? *gCDataName : TString(kCDataName);
}

// A repeated call just stores the same names again.
void CreateXmlNodeNames() {
  const std::unique_lock<std::shared_mutex> lock(gNamesLock);
  gCommentName.emplace(kCommentName);
  gCDataName.emplace(kCDataName);
}

void ResetXmlNodeNames() {
  const std::unique_lock<std::shared_mutex> lock(gNamesLock);
  gCommentName.reset();
  gCDataName.reset();
}

TXmlNode::TXmlNode(const TString& name) : mName(name) {}

TXmlNode::TXmlNode() = default;

namespace {

// Whether the UTF-8 text decodes to the name: its ASCII part unit by unit, the rest (if any)
// decoded.
bool NameEqualsUtf8(const TString& name, const char* utf8) {
  const char16_t* unit = name.Chars();
  const auto* byte = reinterpret_cast<const unsigned char*>(utf8);
  // Cannot run past the name's end: its terminating 0 differs from the non-zero byte and returns
  // false.
  for (; *byte != 0 && *byte < 0x80; ++byte, ++unit) {
    if (*unit != *byte) {
      return false;
    }
  }
  // The name must end here too, or "Gain" would match "Gain2".
  if (*byte == 0) {
    return *unit == 0;
  }
  return TString(reinterpret_cast<const char*>(byte), TString::kEncodingUtf8) == unit;
}

}  // namespace

TXmlNode::TExtras& TXmlNode::Extras() {
  if (!mExtras) {
    mExtras = std::make_unique<TExtras>();
  }
  return *mExtras;
}

const std::vector<uint8_t>& TXmlNode::BinaryContent() const {
  static const std::vector<uint8_t> kNoContent;
  return mExtras ? mExtras->mBinaryContent : kNoContent;
}

const std::vector<TXmlNode::TAttribute>& TXmlNode::Attributes() const {
  static const std::vector<TAttribute> kNoAttributes;
  return mExtras ? mExtras->mAttributes : kNoAttributes;
}

// Creates the extras as well as the observable, even if nobody subscribes afterwards.
TObservableBang& TXmlNode::DataChangedObservable() {
  TExtras& extras = Extras();
  if (!extras.mDataChanged) {
    extras.mDataChanged = std::make_unique<TObservableBang>();
  }
  return *extras.mDataChanged;
}

// Compares with the literal rather than the global name, so it needs no lock and works before
// start-up.
bool TXmlNode::IsCommentNode() const { return mName == kCommentName; }

bool TXmlNode::IsCDataNode() const { return mName == kCDataName; }

TXmlNode* TXmlNode::ChildAt(int index) const {
  return index >= 0 && index < ChildCount() ? mChildren[static_cast<std::size_t>(index)].mNode.Get()
                                            : nullptr;
}

namespace {
constexpr std::size_t kXmlNodeFirstChildCapacity = 4;
}  // namespace

// The child must not be null. The entry shares ownership of it, while the value is kept as a plain
// pointer and must outlive its use here.
void TXmlNode::InsertChild(TXmlNode* child, TSerializable* value, int flags, int index) {
  child->mValue = value;
  child->mFlags = flags;
  // With three children, both -1 and 7 become 3 and append; 1 inserts before the second child.
  if (index < 0 || index > ChildCount()) {
    index = ChildCount();
  }
  // Tests the capacity, not the size, so that room made by ReserveChildren is kept.
  if (mChildren.capacity() == 0) {
    // Most bindings hold a few members: one allocation for them instead of one per doubling.
    mChildren.reserve(kXmlNodeFirstChildCapacity);
  }
  if (index == ChildCount()) {
    mChildren.emplace_back(TPtr<TXmlNode>(child));
  } else {
    mChildren.emplace(mChildren.begin() + index, TPtr<TXmlNode>(child));
  }
  if (IsBoundToListWithSeveralKinds() || IsBoundToListWithValueMembers()) {
    mUniqueNames = false;
  } else if (mChildren.size() >= 2 && !child->IsCommentNode()) {
    // Two entries A, A give false. A, B and then another A stays true, as the first two differ;
    // the search then returns the A nearest to the position.
    mUniqueNames = !(mChildren[0].Name() == mChildren[1].Name());
  }
}

// Counts down with the test before the decrement, so the unsigned index stops at 0 without
// wrapping. The uniqueness flag keeps its value until the next insertion.
void TXmlNode::RemoveChild(TXmlNode* child) {
  for (std::size_t i = mChildren.size(); i-- > 0;) {
    if (mChildren[i].mNode.Get() == child) {
      mChildren.erase(mChildren.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

void TXmlNode::SwapChildren(int i, int j) {
  if (i == j || !ChildAt(i) || !ChildAt(j)) {
    return;
  }
  std::swap(mChildren[static_cast<std::size_t>(i)], mChildren[static_cast<std::size_t>(j)]);
}

// nameAt is called with indices inside the children only, so the callers' lambdas may index
// without a test.
template <class TNameMatches>
TXmlNode* TXmlNode::FindChildWhere(const TNameMatches& nameAt, int position, int occurrence) const {
  const int count = ChildCount();
  if (mUniqueNames) {
    if (position >= 0 && position < count && nameAt(position)) {
      return ChildAt(position);
    }
    // With five children and position 2, the order is 2, 3, 1, 4, 0. The position may lie outside
    // the children, so both candidates are tested for range: from 7 with three children, the
    // backward side reaches 2 at step 5.
    for (int step = 1; position + step < count || position - step >= 0; ++step) {
      const int forward = position + step;
      if (forward >= 0 && forward < count && nameAt(forward)) {
        return ChildAt(forward);
      }
      const int backward = position - step;
      if (backward >= 0 && backward < count && nameAt(backward)) {
        return ChildAt(backward);
      }
    }
    return nullptr;
  }
  // The position plays no part here. Among A, B, A, occurrence 1 of A is the entry at index 2.
  if (IsBoundToListWithValueMembers()) {
    int seen = 0;
    for (int i = 0; i < count; ++i) {
      if (nameAt(i)) {
        if (occurrence < 0 || seen == occurrence) {
          return ChildAt(i);
        }
        ++seen;
      }
    }
    return nullptr;
  }
  return position >= 0 && position < count && nameAt(position) ? ChildAt(position) : nullptr;
}

TXmlNode* TXmlNode::FindChild(const TString& name, int position, int occurrence) const {
  return FindChildWhere(
      [&](int index) { return mChildren[static_cast<std::size_t>(index)].Name() == name; }, position, occurrence);
}

TXmlNode* TXmlNode::FindChildUtf8(const char* name, int position, int occurrence) const {
  return FindChildWhere(
      [&](int index) { return NameEqualsUtf8(mChildren[static_cast<std::size_t>(index)].Name(), name); }, position,
      occurrence);
}

// Appends without looking for the same name; HasAttribute tells a caller whether it is already
// there.
void TXmlNode::AddAttribute(const TString& name, TSerializable* value) {
  Extras().mAttributes.push_back(TAttribute{name, TWeakPtr<TSerializable>(value)});
}

bool TXmlNode::HasAttribute(const TString& name) const {
  for (const TAttribute& attribute : Attributes()) {
    if (attribute.mName == name) {
      return true;
    }
  }
  return false;
}

// A comment without a value keeps its text, while one with a value takes the value's text like any
// other node.
void TXmlNode::UpdateTexts() {
  if (mValue) {
    mText = mValue->ToString();
  } else if (!IsCommentNode()) {
    mText.reset();
  }
  for (const TChild& child : mChildren) {
    child.mNode->UpdateTexts();
  }
}

// Comments keep their text here even when a value supplied it.
void TXmlNode::ClearTexts() {
  if (!IsCommentNode()) {
    mText.reset();
  }
  for (const TChild& child : mChildren) {
    child.mNode->ClearTexts();
  }
}
