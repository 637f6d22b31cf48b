/*
 * Runs a document through up to three checks, each of which can end the run: the zip archive, the
 * document's type and version, and the schema. An archive's document is first extracted to the
 * temporary folder, and one owner object then hands out the path to read, which is the copy if one
 * was made and otherwise the file itself. The later checks therefore need not know whether they
 * look at an archive. That object also removes the copy on whichever way the check ends.
 */
#include "formats/documents/DocumentValidation.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/folders/KnownFolders.h"
#include "base/folders/TemporaryFolders.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/ReadableException.h"
#include "document/xml/XmlFileInfo.h"
#include "formats/zip/ZipArchive.h"

namespace {

constexpr int kValidationErrorShownLength = 2000;
constexpr const char16_t* kValidationFailedText = u"Document validation failed with the error:\n\n%s";

// Deletes the extracted document copy when it is not the validated file itself.
class TValidationCopy {
public:
  explicit TValidationCopy(const TString& path) : mPath(path) {}
  ~TValidationCopy() { Delete(); }
  // Two owners of the same path would both delete the file, so copying is ruled out.
  TValidationCopy(const TValidationCopy&) = delete;
  TValidationCopy& operator=(const TValidationCopy&) = delete;

  void Set(const TString& copyPath) { mCopy = copyPath; }
  // An empty copy path stands for a plain file that is checked in place, so `mPath` is never the
  // file that gets deleted.
  const TString& DocumentPath() const { return mCopy.IsEmpty() ? mPath : mCopy; }
  // Can be called repeatedly: clearing the path turns the destructor's later call into a no-op.
  // Afterwards DocumentPath() gives the original file again, so call this only when nothing needs
  // the copy any more.
  void Delete() {
    if (!mCopy.IsEmpty()) {
      TFile(mCopy).Delete();
      mCopy = TString();
    }
  }

private:
  TString mPath;
  TString mCopy;
};

// Tests every entry and extracts the document member; false (with the error shown) when the
// archive is damaged or the member cannot be extracted.
bool ExtractValidatedArchiveDocument(const TString& path, TValidationCopy& copy) {
  ShowStatusMessage(FormatWithString(TString(u"Validating '%s' (testing the zip archive)..."), path), 0);
  TZipArchive archive(path);
  try {
    if (!archive.Open(TZipArchive::kModeRead)) {
      throw TReadableException(FormatWithString(TString(u"Failed to open the zip archive '%s'."), path));
    }
    // The first entry whose test throws ends the loop and fails the whole archive, even if the
    // document member itself is intact.
    for (int i = 0; i < archive.EntryCount(); ++i) {
      archive.TestEntry(i);
    }
  } catch (const TReadableException& exception) {
    archive.Close(true);
    ShowStatusMessage(
        FormatWithString(TString(u"Validating the zip archive failed with the error:\n\n%s"), exception.Message()), 2);
    return false;
  }
  int member = -1;
  TString memberName;
  // The order decides for an archive that holds several of these: with both "Song.xml" and
  // "Instrument.xml" the song is the one checked.
  for (const char16_t* name : {u"Song.xml", u"Instrument.xml", u"DeviceChain.xml"}) {
    member = archive.FindEntryNoCase(TString(name));
    if (member >= 0) {
      // The lookup ignores case, so the stored spelling is taken: a member "song.xml" is extracted
      // under that name, and the path built from "Song.xml" would miss it where file names are
      // case-sensitive.
      memberName = archive.EntryInfo(member).mName;
      break;
    }
  }
  if (member < 0) {
    archive.Close(true);
    // Thrown outside the try blocks here and before the one in ValidateDocumentFile is entered, so
    // it passes through to the caller.
    throw TReadableException(TString(u"The specified file does not contain a Korvane document!"));
  }
  const TDirectory temporary = TemporaryDirectory();
  TString copyPath = temporary.Path();
  copyPath += memberName;
  // Removes a leftover of the same name, so that the existence test below speaks only of this
  // extraction.
  TFile(copyPath).Delete();
  bool extracted = false;
  try {
    extracted = archive.ExtractEntry(member, temporary.Path(), false);
  } catch (const TReadableException&) {
    extracted = false;
  }
  archive.Close(true);
  // Handed over before the result is looked at: a failed extraction can leave a partial file, and
  // that has to be deleted too.
  if (FileExists(copyPath)) {
    copy.Set(copyPath);
  }
  if (!extracted) {
    copy.Delete();
    ShowStatusMessage(TString(u"There was an error while extracting the document!\n"
                              u"Please make sure there is enough disk space available on your system drive."),
                      2);
    return false;
  }
  return true;
}

}  // namespace

TString ShortenedValidationError(const TString& error) {
  // Exactly 2000 characters pass unchanged, while 2001 become 2000 plus the three dots, 2003 in
  // all.
  if (error.Length() <= kValidationErrorShownLength) {
    return error;
  }
  TString shortened = error.SubString(0, kValidationErrorShownLength);
  shortened += u"...";
  return shortened;
}

bool ValidateDocumentFile(const TString& path) {
  TValidationCopy copy(path);
  if (IsZipFile(path) && !ExtractValidatedArchiveDocument(path, copy)) {
    return false;
  }
  try {
    ShowStatusMessage(FormatWithString(TString(u"Validating '%s' (checking the document)..."), path), 0);
    TString typeName;
    int version = 0;
    TString error;
    if (!ReadXmlFileInfo(copy.DocumentPath(), typeName, version, error)) {
      throw TReadableException(FormatWithString(TString(u"Failed to parse the XML document (%s)!"), error));
    }
    if (IsDevelopmentEnvironment()) {
      TDirectory schemas = ResourceBaseDirectory();
      schemas.Append(TString(u"Schemas"));
      TString schemaPath = schemas.Path();
      schemaPath += typeName;
      // Type "KorvaneInstrument" with version 34 looks for "Schemas/KorvaneInstrument34.xsd".
      schemaPath += IntToString(version, TString(u"%d"));
      schemaPath += u".xsd";
      if (!FileExists(schemaPath)) {
        // A missing schema counts as passed. The copy is deleted before the message appears rather
        // than at the end of the scope.
        copy.Delete();
        ShowStatusMessage(TString(u"No schema could be found for this kind of document or version. "
                                  u"Validation was skipped..."),
                          0);
        return true;
      }
      TString schemaError;
      if (!ValidateXmlFile(schemaPath, copy.DocumentPath(), schemaError)) {
        copy.Delete();
        ShowStatusMessage(FormatWithString(TString(kValidationFailedText), ShortenedValidationError(schemaError)), 2);
        return false;
      }
    }
  } catch (const TReadableException& exception) {
    copy.Delete();
    ShowStatusMessage(FormatWithString(TString(kValidationFailedText), exception.Message()), 2);
    return false;
  }
  return true;
}
