/*
 * Chooses the multi-sample reader by the path's name alone. No match or a TReadableException gives
 * a null pointer with errorText filled, so callers test the pointer before calling Load.
 */
#include "formats/sfz/MultiSampleFileFormats.h"

#include "base/files/Path.h"
#include "base/text/ReadableException.h"
#include "formats/sfz/SfzMultiSampleFile.h"

TPtr<TMultiSampleFile> OpenMultiSampleFile(const TString& path, TString& errorText) {
  errorText.Clear();
  try {
    if (MatchesFilePatterns(path, TStringDeque{TString(u"*.sfz")})) {
      return TPtr<TMultiSampleFile>(new TSfzMultiSampleFile(path));
    }
    errorText = TString(u"Unknown or unsupported multi-sample file.");
  } catch (const TReadableException& exception) {
    errorText = exception.Message();
  }
  return TPtr<TMultiSampleFile>();
}
