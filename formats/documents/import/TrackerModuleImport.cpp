/*
 * Routes a tracker module to the importer of its format through a table of function pointers
 * indexed by song file type, so reordering the entries changes which importer a type number
 * reaches.
 */
#include "formats/documents/import/TrackerModuleImport.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/Path.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "formats/documents/import/AmigaModuleImport.h"
#include "formats/documents/import/ExtendedModuleImport.h"
#include "formats/documents/import/ImpulseModuleImport.h"

#include <array>

namespace {

using TTrackerModuleImporter = bool (*)(const TDirectory& folder, const TString& fileName);

// By song file type.
constexpr std::array<TTrackerModuleImporter, 3> kTrackerModuleImporters = {
    &ImportAmigaModule,
    &ImportExtendedModule,
    &ImportImpulseModule,
};

// Answers null for a negative type or one past the table's end: with three entries, 2 gives the
// last importer and 3 gives null. Both functions below test that null instead of the range.
TTrackerModuleImporter TrackerModuleImporter(int type) {
  return type >= 0 && type < static_cast<int>(kTrackerModuleImporters.size())
             ? kTrackerModuleImporters[static_cast<std::size_t>(type)]
             : nullptr;
}

}  // namespace

bool HasTrackerModuleImporter(int type) { return TrackerModuleImporter(type) != nullptr; }

bool ImportTrackerModule(const TDirectory& folder, const TString& fileName, int type) {
  if (const TTrackerModuleImporter importer = TrackerModuleImporter(type)) {
    return importer(folder, fileName);
  }
  // The message names the file's extension, since the type number would mean nothing to the user.
  ShowStatusMessage(ExpandProductPlaceholders(FormatWithString(TString(u"$MProductString can't load files of type %s."),
                                                               ExtractFileExtension(fileName))),
                    2);
  return false;
}
