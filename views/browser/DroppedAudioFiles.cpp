/*
 * Filters a file drag by the file handler's sample patterns and hands a single dropped path to
 * that handler for loading; without a TFileHandler instance both functions return false.
 */
#include "views/browser/DroppedAudioFiles.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/Path.h"
#include "base/text/ReadableException.h"
#include "gui/core/DragContent.h"
#include "model/hooks/FileHandlerHook.h"
#include "views/browser/FileListView.h"
#include "views/files/FileHandler.h"

bool LoadDroppedAudioFileIntoSelectedSample(const TString& path) {
  TFileHandler* files = TFileHandler::Instance();
  if (!files) {
    return false;
  }
  try {
    return files->LoadFile(ExtractDirectory(path), ExtractFileName(path), TFileHandlerHook::kFileKindSample,
                           TFileHandler::kDefaultOptions, false, false);
  } catch (const TReadableException& exception) {
    // Readable exceptions end here as a status message, so a caller working through several files
    // can go on; other exception types still propagate.
    ShowStatusMessage(exception.Message(), 2);
    return false;
  }
}

bool CollectDraggedAudioFiles(const TDragContent* content, std::vector<TString>* paths) {
  if (paths) {
    // Cleared ahead of the early returns, so a rejected drag leaves no paths from an earlier call.
    paths->clear();
  }
  if (!content || content->ContentType() != TString(u"File")) {
    return false;
  }
  const auto* files = dynamic_cast<const TFileDragContent*>(content);
  const TFileHandler* handler = TFileHandler::Instance();
  if (!files || !handler) {
    return false;
  }
  const std::vector<TString> dragged = files->Paths();
  const TStringDeque patterns = handler->FileExtensions(TFileHandlerHook::kFileKindSample);
  for (const TString& path : dragged) {
    if (!MatchesFilePatterns(ExtractFileName(path), patterns)) {
      continue;
    }
    // Without a list the first match settles the answer, so the final return is reached with a
    // null list only when nothing matched.
    if (!paths) {
      return true;
    }
    paths->push_back(path);
  }
  return paths && !paths->empty();
}
