#include "formats/documents/DocumentFileErrors.h"

#include "base/desktop/StatusMessages.h"
#include "base/folders/TemporaryFolders.h"
#include "base/text/Formatting.h"

TString TextWithTemporaryFolderReplaced(const TString& text, const TString& replacement) {
  TString result = text;
  // The folder's path ends in '/', so the replacement (which ends in one) takes its place.
  result.ReplaceAll(TemporaryDirectory().Path(), replacement);
  return result;
}

void ShowDocumentFileFailure(const char16_t* format, const TString& text, const TString& archivePath) {
  TString namedArchive = archivePath;
  namedArchive += u"/";
  ShowStatusMessage(FormatWithString(TString(format), TextWithTemporaryFolderReplaced(text, namedArchive)), 2);
}
