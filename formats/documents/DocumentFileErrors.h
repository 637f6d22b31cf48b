#pragma once

// The failure texts of document savers and loaders name files inside archives as the archive's
// path, a slash and the member: every mention of the instance's temporary folder (where members
// are extracted and intermediate files written) is replaced by the given text.

#include "base/text/String.h"

TString TextWithTemporaryFolderReplaced(const TString& text, const TString& replacement);

// Shows the failure as an error status message: the format's "%s" becomes the exception's text
// with the temporary folder replaced by the archive's path and "/", except in the archive's own
// path where that lies in the temporary folder.
void ShowDocumentFileFailure(const char16_t* format, const TString& text, const TString& archivePath);
