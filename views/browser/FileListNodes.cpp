#include "views/browser/FileListNodes.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/TextOrdering.h"
#include "base/threads/ThreadManager.h"
#include "base/values/Date.h"
#include "gui/widgets/statics/StaticViews.h"

#include <algorithm>
#include <climits>
#include <map>
#include <tuple>

namespace {

const char16_t kFolderIconPath[] = u"Icons/Folder_closed.bmp";
const char16_t kAudioFileIconPath[] = u"Icons/Browser_AudioFile.bmp";

// Whether the name's sort extension (the text after the last '.', at `dot`, where a dot in the
// first position does not count) is the given one, unit by unit.
bool EndsWithExtension(const TString& name, int dot, const TString& extension) {
  if (dot <= 0) {
    return extension.IsEmpty();
  }
  const char16_t* x = name.Chars() + dot + 1;
  const char16_t* y = extension.Chars();
  while (*x != 0 && *x == *y) {
    ++x;
    ++y;
  }
  return *x == *y;
}

int ExtensionPriority(const TString& extension, const TStringDeque& priorities) {
  for (size_t i = 0; i < priorities.size(); ++i) {
    if (CompareStringsNoCase(extension, priorities[i]) == 0) {
      return int(i);
    }
  }
  return -1;
}

using TDateTimeKey = std::tuple<int, int, int, int, int, int>;

TDateTimeKey DateTimeKey(const TFileProperties& properties) {
  const TDate& date = properties.ModificationDate();
  const TDayTime& time = properties.ModificationTime();
  return {date.Year(), date.Month(), date.Day(), time.Hours(), time.Minutes(), time.Seconds()};
}

TFileProperties& PropertiesOf(const TPtr<TNodeListViewNode>& node) {
  return *static_cast<TFileListViewNode*>(node.Get())->Properties();
}

// A file row in the name sort: its extension's group, its number and its key's head.
struct TSortedFileRow {
  int mGroup;
  int mRow;
  uint64_t mHead;
};

// Byte `at` of the row's group and head (0 the head's lowest, 11 the group's highest).
uint32_t GroupAndHeadByte(const TSortedFileRow& row, int at) {
  return at < 8 ? static_cast<uint32_t>(row.mHead >> (8 * at)) & 0xFF
                : (static_cast<uint32_t>(row.mGroup) >> (8 * (at - 8))) & 0xFF;
}

// Sorts the rows by group, then head: a stable pass for each byte from the lowest, without
// comparing pairs, where a byte that every row shares needs no pass. Groups are not negative.
void SortByGroupAndHead(std::vector<TSortedFileRow>& rows) {
  constexpr int kBytes = 12;
  constexpr size_t kValues = 256;
  std::vector<uint32_t> counts(kBytes * kValues, 0);
  for (const TSortedFileRow& row : rows) {
    for (int at = 0; at < kBytes; ++at) {
      ++counts[static_cast<size_t>(at) * kValues + GroupAndHeadByte(row, at)];
    }
  }
  std::vector<TSortedFileRow> sorted(rows.size());
  for (int at = 0; at < kBytes; ++at) {
    uint32_t* const places = counts.data() + static_cast<size_t>(at) * kValues;
    if (std::find(places, places + kValues, static_cast<uint32_t>(rows.size())) != places + kValues) {
      continue;
    }
    uint32_t next = 0;
    for (size_t value = 0; value < kValues; ++value) {
      const uint32_t count = places[value];
      places[value] = next;
      next += count;
    }
    for (const TSortedFileRow& row : rows) {
      sorted[places[GroupAndHeadByte(row, at)]++] = row;
    }
    rows.swap(sorted);
  }
}

// The rows of the listing before, found by name: of the rows of one name, the first one met
// when searching cyclically from a position, as a plain search from there would, but without
// comparing every name (a forced re-listing of a large folder would take quadratic time, since
// the rows are sorted while the folder lists in its own order).
class TPreviousRows {
public:
  // `order`: the rows' positions in the order they were made (empty: their own order), which
  // is the order the folder listed their files in.
  TPreviousRows(const std::vector<TPtr<TFileListViewNode>>& rows, const std::vector<uint32_t>& order) : mRows(rows) {
    mListed.reserve(rows.size());
    const bool ordered = order.size() == rows.size();
    for (size_t i = 0; i < rows.size(); ++i) {
      if (TFileListViewNode* row = rows[ordered ? order[i] : i].Get()) {
        mListed.push_back(row);
      }
    }
  }
  // The row of the name: a folder lists each name once, so the first one found from `start`
  // on is the only one. A folder that did not change lists its files in the order it did
  // before: the `start`-th file of the listing before is looked at first, the rows' names
  // only where that one has another.
  TFileListViewNode* Find(const TString& name, size_t start) const {
    if (start < mListed.size() && mListed[start]->Name() == name) {
      return mListed[start];
    }
    if (mRows.empty()) {
      return nullptr;
    }
    if (mIndex.empty()) {
      MakeIndex();
    }
    const uint64_t hash = HashNoCase(name);
    const size_t count = mRows.size();
    TFileListViewNode* best = nullptr;
    size_t bestDistance = count;
    for (auto found = std::lower_bound(mIndex.begin(), mIndex.end(), std::pair<uint64_t, size_t>(hash, 0));
         found != mIndex.end() && found->first == hash; ++found) {
      const size_t index = found->second;
      const size_t distance = (index + count - start % count) % count;
      if (distance < bestDistance && mRows[index]->Name() == name) {
        best = mRows[index].Get();
        bestDistance = distance;
      }
    }
    return best;
  }

private:
  // The rows' name hashes with their positions, sorted: one array, however many rows; made at
  // the first name that the listing before did not have in its place.
  void MakeIndex() const {
    mIndex.reserve(mRows.size());
    for (size_t i = 0; i < mRows.size(); ++i) {
      if (mRows[i]) {
        mIndex.emplace_back(HashNoCase(mRows[i]->Name()), i);
      }
    }
    std::sort(mIndex.begin(), mIndex.end());
  }

  const std::vector<TPtr<TFileListViewNode>>& mRows;
  // The file rows in the order the folder listed them.
  std::vector<TFileListViewNode*> mListed;
  mutable std::vector<std::pair<uint64_t, size_t>> mIndex;
};

}  // namespace

// ---- icons and texts

TRecolorableBitmap* GetCachedNodeIcon(const std::type_info& nodeClass, const TString& path) {
  TBitmapCache* cache = TBitmapCache::Instance();
  if (!cache) {
    return nullptr;
  }
  TRecolorableBitmap* icon = cache->RecolorableBitmapInSlot(nodeClass.name(), path, 0);
  if (icon) {
    icon->SetColorKey(true, TColor(0, 0, 0));
  }
  return icon;
}

TString FileSizeColumnText(uint64_t bytes) {
  const uint64_t kilobytes = bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
  TString digits(std::to_string(kilobytes).c_str());
  if (kilobytes >= 1000) {
    digits.Insert(digits.Length() - 3, u".");
  }
  return digits + TString(u" KB");
}

// ---- nodes

TFileListViewNode::TFileListViewNode(const TDirectory& folder, TFileProperties* properties)
    : TNodeListViewNode(properties ? properties->Name() : TString::Empty()), mFolder(folder), mProperties(properties) {}

TBitmap* TAudioFileNode::Icon() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return GetCachedNodeIcon(typeid(TAudioFileNode), TString(kAudioFileIconPath));
}

TFlatDirectoryNode::TFlatDirectoryNode(const TDirectory& folder, TFileProperties* properties)
    : TNodeListViewNode(properties ? properties->Name() : TString(u"..")), mFolder(folder), mProperties(properties) {}

TBitmap* TFlatDirectoryNode::Icon() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return GetCachedNodeIcon(typeid(TFlatDirectoryNode), TString(kFolderIconPath));
}

float TFlatDirectoryNode::IconOpacity() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mProperties && (mProperties->IsHidden() || mProperties->IsSystem()) ? 0.75f : 1.0f;
}

TFileListRootNode::TFileListRootNode(TDiskBrowserListOwner* browser, int foldersShown, const TDirectory& folder,
                                     const TStringDeque& patterns, bool showAllFiles, int sortOrder)
    : TNodeListViewNode(folder.Path()),
      mFoldersShown(foldersShown),
      mFolder(folder),
      mPatterns(patterns),
      mShowAllFiles(showAllFiles),
      mSortOrder(sortOrder),
      mBrowser(browser) {
  if (mFolder.Exists()) {
    mHasChildren = true;
    // Unfolding lists the folder (OnExpand with refresh 0).
    Unfold();
  }
}

// The rows go in the order they were made, which is the order of their memory and of their
// records' and names' memory: the sorted order would visit it at random.
TFileListRootNode::~TFileListRootNode() {
  std::vector<TPtr<TNodeListViewNode>> rows = TakeChildren();
  ReleaseInOrder(rows, mMadeOrder);
}

bool TFileListRootNode::Lists(const TDirectory& folder, int foldersShown, const TStringDeque& patterns,
                              bool showAllFiles, int sortOrder) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return folder == mFolder && foldersShown == mFoldersShown && patterns == mPatterns &&
         showAllFiles == mShowAllFiles && sortOrder == mSortOrder;
}

void TFileListRootNode::OnExpand(int refresh) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int64_t folderTime = mFolder.PreciseModificationTime(false);
  if (!refresh && mListedTime > 0 && mListedTime == folderTime) {
    return;
  }
  mListedTime = folderTime;

  std::vector<TPtr<TNodeListViewNode>> before = TakeChildren();
  const std::vector<uint32_t> beforeOrder = std::move(mMadeOrder);
  mMadeOrder.clear();
  std::vector<TPtr<TFileListViewNode>> previous;
  previous.reserve(before.size());
  for (const TPtr<TNodeListViewNode>& child : before) {
    previous.emplace_back(dynamic_cast<TFileListViewNode*>(child.Get()));
  }
  std::vector<TPtr<TNodeListViewNode>> children;
  ListChildren(previous, beforeOrder, children);
  mHasChildren = !children.empty();
  AddChildren(std::move(children));
  // The rows of the listing before that were not kept go in the order they were made.
  previous.clear();
  ReleaseInOrder(before, beforeOrder);
}

void TFileListRootNode::ListChildren(const std::vector<TPtr<TFileListViewNode>>& previous,
                                     const std::vector<uint32_t>& previousOrder,
                                     std::vector<TPtr<TNodeListViewNode>>& children) {
  if (!mFolder.Exists()) {
    return;
  }
  const TPreviousRows previousRows(previous, previousOrder);
  // Hidden entries (a leading '.') come with the show-all setting only.
  const bool includeHidden = mShowAllFiles;
  const TStringDeque patterns = mShowAllFiles ? TStringDeque{TString(u"*.*")} : mPatterns;
  // The folder is read once for the folder rows and the file rows.
  std::vector<TPtr<TFileProperties>> files;
  std::vector<TPtr<TFileProperties>> subFolders;
  mFolder.ListingProperties(patterns, includeHidden, files, mFoldersShown == 1 ? &subFolders : nullptr);
  if (mFoldersShown == 1) {
    if (mFolder.Path() != u"/") {
      children.emplace_back(new TFlatDirectoryNode(mFolder, nullptr));
    }
    std::vector<TPtr<TNodeListViewNode>> folders;
    for (const TPtr<TFileProperties>& properties : subFolders) {
      folders.emplace_back(new TFlatDirectoryNode(mFolder, properties.Get()));
    }
    std::sort(folders.begin(), folders.end(), [](const TPtr<TNodeListViewNode>& a, const TPtr<TNodeListViewNode>& b) {
      return CompareNatural(a->Name(), b->Name()) < 0;
    });
    for (TPtr<TNodeListViewNode>& folder : folders) {
      children.push_back(std::move(folder));
    }
  }
  const size_t folderRows = children.size();

  std::vector<TPtr<TNodeListViewNode>> rows;
  rows.reserve(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    TFileProperties* properties = files[i].Get();
    TPtr<TFileListViewNode> row;
    if (TFileListViewNode* candidate = previousRows.Find(properties->Name(), i);
        candidate && DateTimeKey(*candidate->Properties()) == DateTimeKey(*properties)) {
      row = candidate;
    }
    if (row) {
      row->OnExpand(1);
    } else if (TDiskBrowserListOwner* browser = mBrowser.Get()) {
      row = browser->CreateFileNode(mFolder, properties);
    }
    if (row) {
      rows.emplace_back(std::move(row));
    }
  }
  std::vector<uint32_t> listed;
  if (rows.size() >= 2) {
    SortFileRows(rows, mSortOrder, mPatterns, &listed);
  }
  children.reserve(folderRows + rows.size());
  for (TPtr<TNodeListViewNode>& row : rows) {
    children.push_back(std::move(row));
  }
  // The order the rows were made in: the folder rows as they stand, then the file rows as the
  // folder listed them.
  if (!listed.empty()) {
    mMadeOrder.resize(folderRows + listed.size());
    for (size_t i = 0; i < folderRows; ++i) {
      mMadeOrder[i] = static_cast<uint32_t>(i);
    }
    for (size_t sorted = 0; sorted < listed.size(); ++sorted) {
      mMadeOrder[folderRows + listed[sorted]] = static_cast<uint32_t>(folderRows + sorted);
    }
  }
}

void TFileListRootNode::ReleaseInOrder(std::vector<TPtr<TNodeListViewNode>>& rows, const std::vector<uint32_t>& order) {
  if (order.size() == rows.size()) {
    for (const uint32_t at : order) {
      rows[at] = nullptr;
    }
  }
  rows.clear();
}

void TFileListRootNode::SortFileRows(std::vector<TPtr<TNodeListViewNode>>& rows, int sortOrder,
                                     const TStringDeque& patterns, std::vector<uint32_t>* listedPositions) {
  using TRow = TPtr<TNodeListViewNode>;
  // Rows move once, to the places that the sort of their numbers gave them.
  const auto arrange = [&](const auto& positions, const auto& positionOf) {
    std::vector<TRow> sorted;
    sorted.reserve(rows.size());
    for (const auto& position : positions) {
      sorted.push_back(std::move(rows[positionOf(position)]));
    }
    rows = std::move(sorted);
    if (listedPositions) {
      listedPositions->clear();
      listedPositions->reserve(positions.size());
      for (const auto& position : positions) {
        listedPositions->push_back(static_cast<uint32_t>(positionOf(position)));
      }
    }
  };
  const auto identity = [](uint32_t position) { return static_cast<size_t>(position); };
  if (sortOrder == TDiskBrowserListOwner::kSortDate || sortOrder == TDiskBrowserListOwner::kSortSize) {
    std::vector<uint32_t> positions(rows.size());
    for (size_t i = 0; i < positions.size(); ++i) {
      positions[i] = static_cast<uint32_t>(i);
    }
    // Sorting the numbers takes the same steps as sorting the rows would.
    if (sortOrder == TDiskBrowserListOwner::kSortDate) {
      std::sort(positions.begin(), positions.end(), [&](uint32_t a, uint32_t b) {
        return DateTimeKey(PropertiesOf(rows[a])) > DateTimeKey(PropertiesOf(rows[b]));
      });
    } else {
      std::sort(positions.begin(), positions.end(),
                [&](uint32_t a, uint32_t b) { return PropertiesOf(rows[a]).Size() > PropertiesOf(rows[b]).Size(); });
    }
    arrange(positions, identity);
    return;
  }
  TStringDeque priorities;
  for (TString pattern : patterns) {
    pattern.RemoveFirst(TString(u"*."));
    pattern.ToLower();
    priorities.push_back(pattern);
  }
  // Each row's keys are worked out once (a 10,000-file folder costs some 140,000
  // comparisons), and the sort moves the rows' numbers, not the rows with their names.
  // Rows of one extension stay together: the extensions of the patterns first, in the
  // patterns' order, then the others alphabetically ignoring case; each extension's place in
  // that order is its group, a number.
  struct TExtensionOrder {
    bool operator()(const std::pair<int, TString>& a, const std::pair<int, TString>& b) const {
      return a.first != b.first ? a.first < b.first : CompareStrings(a.second, b.second) < 0;
    }
  };
  using TGroups = std::map<std::pair<int, TString>, int, TExtensionOrder>;
  TGroups groups;
  std::vector<TGroups::iterator> extensions;
  extensions.reserve(rows.size());
  TNaturalSortKeys names;
  names.Reserve(rows.size(), rows.size() * 16);
  // A folder's files mostly share their extension: a row with the extension of the row before
  // joins its group without a look-up.
  TString previousExtension;
  for (const TRow& row : rows) {
    // A file row's name is its record's.
    const TString& name = PropertiesOf(row).Name();
    const int dot = name.FindChar(u'.', name.Length() - 1, true);
    if (extensions.empty() || !EndsWithExtension(name, dot, previousExtension)) {
      previousExtension = dot > 0 ? name.SubString(dot + 1) : TString();
      TString extension = previousExtension;
      const int priority = ExtensionPriority(extension, priorities);
      extension.ToLower();  // compared unit by unit, as a case-free comparison would
      extensions.push_back(groups.try_emplace({priority >= 0 ? priority : INT_MAX, extension}, 0).first);
    } else {
      extensions.push_back(extensions.back());
    }
    names.Add(name);
  }
  int next = 0;
  for (auto& group : groups) {
    group.second = next++;
  }
  // The sort moves each row's group, its key's head and its number: most comparisons end at
  // the group or the head, without reading the keys.
  const std::vector<uint64_t> heads = names.Heads();
  std::vector<TSortedFileRow> order;
  order.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    order.push_back({extensions[i]->second, static_cast<int>(i), heads[i]});
  }
  SortByGroupAndHead(order);
  // Names of one place in natural order ("Take 1" and "take1") go by their units, so that
  // the order does not depend on the order the folder lists them in. Every name has a place
  // of its own in that order, so sorting the rows of one group and head among themselves
  // gives what one sort of all rows by the whole comparison would.
  const auto before = [&](const TSortedFileRow& a, const TSortedFileRow& b) {
    const int natural = names.Compare(a.mRow, b.mRow);
    return natural != 0 ? natural < 0
                        : CompareStrings(rows[static_cast<size_t>(a.mRow)]->Name(),
                                         rows[static_cast<size_t>(b.mRow)]->Name()) < 0;
  };
  for (auto first = order.begin(); first != order.end();) {
    auto last = first + 1;
    while (last != order.end() && last->mGroup == first->mGroup && last->mHead == first->mHead) {
      ++last;
    }
    if (last - first > 1) {
      std::sort(first, last, before);
    }
    first = last;
  }
  arrange(order, [](const TSortedFileRow& row) { return static_cast<size_t>(row.mRow); });
}
