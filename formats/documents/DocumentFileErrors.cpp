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
  // A document may itself lie in the temporary folder (a host's state is restored from there):
  // its own path is no extracted copy and stays as it is.
  TString shown;
  int from = 0;
  for (int at = archivePath.IsEmpty() ? -1 : text.Find(archivePath); at >= 0; at = text.Find(archivePath, from)) {
    shown += TextWithTemporaryFolderReplaced(text.SubString(from, at), namedArchive);
    shown += archivePath;
    from = at + archivePath.Length();
  }
  shown += TextWithTemporaryFolderReplaced(text.SubString(from), namedArchive);
  ShowStatusMessage(FormatWithString(TString(format), shown), 2);
}
