#include "base/files/Directory.h"

#include <string>

namespace {

constexpr char16_t kSeparator = u'/';

// The normalisation works on a plain buffer and builds the string once at the end.
std::u16string ToBuffer(const TString& text) { return std::u16string(text.Chars(), static_cast<std::size_t>(text.Length())); }

TString FromBuffer(const std::u16string& text) { return TString(text.data(), static_cast<int>(text.size())); }

void AppendMissingSeparator(std::u16string& path) {
  if (!path.empty() && path.back() != kSeparator) {
    path.push_back(kSeparator);
  }
}

// Every run of separators becomes one. A leading pair is no special case: there are no
// network paths here, and the kernel reads "//a" as "/a".
void CollapseDoubledSeparators(std::u16string& path) {
  std::size_t hit = path.find(u"//");
  while (hit != std::u16string::npos) {
    path.erase(hit, 1);
    hit = path.find(u"//", hit);
  }
}

// "/./" becomes "/", scanning left to right and resuming after the '/' that stays, so that
// one "/./" of a run "/././" remains.
void RemoveCurrentFolderElements(std::u16string& path) {
  std::size_t hit = path.find(u"/./");
  while (hit != std::u16string::npos) {
    path.erase(hit + 1, 2);
    hit = path.find(u"/./", hit + 1);
  }
}

// "/name/../" collapses to "/". A ".." with no folder name before it cannot be resolved
// textually; then every ".." of the path is left as it was, so that the result never names a
// folder the original did not.
void ResolveParentFolderElements(std::u16string& path) {
  const std::u16string remembered = path;
  for (;;) {
    const std::size_t hit = path.find(u"/../");
    if (hit == std::u16string::npos) {
      return;
    }
    const std::size_t previous = hit == 0 ? std::u16string::npos : path.rfind(kSeparator, hit - 1);
    if (previous == std::u16string::npos) {
      path = remembered;
      return;
    }
    path.erase(previous, hit + 3 - previous);
  }
}

TString Normalised(const TString& source) {
  std::u16string path = ToBuffer(source);
  AppendMissingSeparator(path);
  CollapseDoubledSeparators(path);
  RemoveCurrentFolderElements(path);
  ResolveParentFolderElements(path);
  return FromBuffer(path);
}

// Both non-empty and `path` begins with all of `prefix`.
bool HasPathPrefix(const TString& path, const TString& prefix) {
  return !path.IsEmpty() && !prefix.IsEmpty() && path.StartsWith(prefix);
}

}  // namespace

TDirectory::TDirectory(const TString& path) { SetPath(path); }

void TDirectory::SetPath(const TString& path) { mPath = Normalised(path); }

TDirectory& TDirectory::Append(const TString& relativePath) {
  if (!relativePath.IsEmpty()) {
    SetPath(mPath + relativePath);
  }
  return *this;
}

TStringDeque TDirectory::PathComponents(const TDirectory& root) const {
  if (root.IsEmpty()) {
    if (IsEmpty()) {
      return {};
    }
    TString rest = mPath.SubString(0, mPath.Length() - 1);
    if (rest.StartsWith(TString(u"/"))) {
      rest = rest.SubString(1);
    }
    return rest.SplitAtString(TString(u"/"));
  }
  TStringDeque components;
  components.push_back(root.mPath.SubString(0, root.mPath.Length() - 1));
  TString rest = mPath;
  rest.RemoveFirst(root.mPath);
  rest.RemoveLast(TString(u"/"));
  for (TString& name : rest.SplitAtChar(kSeparator)) {
    components.push_back(std::move(name));
  }
  return components;
}

bool TDirectory::operator==(const TDirectory& other) const { return mPath == other.mPath; }

bool TDirectory::IsSubDirectoryOf(const TDirectory& other) const {
  return HasPathPrefix(mPath, other.mPath) && *this != other;
}

bool TDirectory::IsParentOf(const TDirectory& other) const { return other.IsSubDirectoryOf(*this); }

bool TDirectory::IsSameOrSubDirectoryOf(const TDirectory& other) const { return HasPathPrefix(mPath, other.mPath); }

TDirectory& ParentDirectory(TDirectory& directory) {
  const TString& path = directory.Path();
  if (path.CountChar(kSeparator) < 2) {
    return directory;
  }
  int index = path.Length() - 2;
  while (index > 0 && path[index] != kSeparator) {
    --index;
  }
  directory.SetPath(path.SubString(0, index + 1));
  return directory;
}
