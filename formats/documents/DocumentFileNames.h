#pragma once

// The names and folders of saved documents: where a document of a kind is saved, which
// folders no document may be saved into, and the file-safe form of the names that become
// parts of file and archive member names.

#include "base/files/Directory.h"
#include "base/text/String.h"
#include "formats/documents/FileKind.h"

// The folder joined with the name, without the extension of the first of the kind's
// patterns that the name ends with (case ignored), and with the kind's own extension: an
// instrument saved as "Lead" or "Lead.xkvi" goes to "Lead.xkvi".
TString FinalDocumentPath(const TDirectory& folder, const TString& fileName, TFileKind kind);

// False, with an error status message naming the folder, when the folder is the program's
// module folder or lies below it: installing a new version overwrites that folder.
bool CanSaveIntoDirectory(const TDirectory& folder);

// The name trimmed, every character a file name may not hold (path separators included)
// replaced by '_'; when that is still no valid file name, every character above 126 replaced
// by 'X'; when still invalid, "XXX". An empty (or blank) name gives "Unnamed".
TString MakeFileSafeName(const TString& name);
