/*
 * Decides whether a scan may follow a link: a link inside its target is refused without touching
 * the table, then the folders recorded for that target are tried.
 */
#include "base/files/VisitedLinkTargets.h"

bool TVisitedLinkTargets::IsRevisit(const TDirectory& linkFolder, const TDirectory& target) {
  if (linkFolder.IsSubDirectoryOf(target)) {
    return true;
  }
  std::vector<TDirectory>& folders =
      mEntries[std::u16string(target.Path().Chars(), static_cast<std::size_t>(target.Path().Length()))];
  for (const TDirectory& folder : folders) {
    if (linkFolder.IsSubDirectoryOf(folder)) {
      return true;
    }
  }
  folders.push_back(linkFolder);
  return false;
}
