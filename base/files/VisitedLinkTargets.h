#pragma once

// TVisitedLinkTargets: keeps a recursive folder scan from walking into one linked folder
// again and again. It maps each link target to the link folders through which the scan
// entered it, in the order met. The scan owns the table and hands the same one to every
// TDirectory::SubDirectoryNames call; that call keys targets by their real (canonical) path,
// so every spelling of one folder shares one entry and a scan over any tree of links ends.

#include "base/files/Directory.h"

#include <map>
#include <string>
#include <vector>

class TVisitedLinkTargets {
public:
  // True when the scan must not enter `linkFolder` (a link to `target`): the link lies
  // inside its own target, or inside a folder through which the scan already entered that
  // target. Otherwise the link folder is recorded for the target and the answer is false.
  bool IsRevisit(const TDirectory& linkFolder, const TDirectory& target);

private:
  std::map<std::u16string, std::vector<TDirectory>> mEntries;
};
