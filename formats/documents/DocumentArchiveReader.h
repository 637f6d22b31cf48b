#pragma once

// The steps shared by the loaders of document files: the validation question before loading,
// the extraction of an archive's document member, and the walk over an archive's sample
// members.
//
// Member names come from the file: they are parsed for their numbers only, and sample data is
// extracted into memory (for formats whose readers read memory) or to fresh unique files in the
// instance's temporary folder, never under a stored name. Everything but the decoding of sample
// members runs on the caller's thread.

#include "base/files/Directory.h"
#include "base/text/String.h"

#include <cstdint>
#include <functional>
#include <vector>

class TSample;
class TZipArchive;

// The load prologue: with the preference to validate before loading, the file is validated;
// when that fails, the user is asked whether to load it anyway. False when the load must end
// with nothing changed (also while questions are suppressed). The validator's exception
// passes to the caller.
bool ConfirmDocumentFileForLoading(const TDirectory& folder, const TString& fileName);

// The kind's texts of reading a document member.
struct TDocumentMemberTexts {
  // "%s" is the archive's path.
  const char16_t* mOpenFailure;
  const char16_t* mMissingMember;
  // "%s" is the file name; shown once an old copy is gone, before extracting (null: nothing).
  const char16_t* mLoadingProgress;
};

// Opens the archive for reading, finds the member (case ignored) and reads it into memory;
// no file is written. `archivePath` names the archive in the open failure, `fileName` in the
// progress text. Throws TReadableException with the kind's texts, or "There was an error while
// extracting the document!..." when the member does not read whole.
std::vector<uint8_t> ReadDocumentMember(TZipArchive& archive, const TString& archivePath, const TString& fileName,
                                        const TString& memberName, const TDocumentMemberTexts& texts);
// How a document read from a member is named in messages: "<archive path>/<member name>".
TString DocumentMemberNameInMessages(const TString& archivePath, const TString& memberName);

// Sample members up to this size whose readers can read memory are decoded from memory; larger
// ones (or ones that state a size they may not have) go through a file.
constexpr uint32_t kMostArchiveSampleMemberBytesInMemory = 256u << 20;
// The entry's bytes as an extraction into a file reads them (the same reads, the same CRC
// check and the same failures), straight into memory of the stated size; `bytes` may hold
// memory of an earlier member. False when the entry does not read whole; "CRC error!" throws
// with the entry closed.
bool ReadArchiveEntryIntoMemory(TZipArchive& archive, int index, std::vector<uint8_t>& bytes);

// One level of a sample member's name: the word whose number addresses a list ("Instrument",
// "Sample") and the text of a failure when the number is missing or outside the list.
struct TSampleMemberLevel {
  const char16_t* mWord;
  const char16_t* mOutOfBoundsText;
};

// The sample that the numbers of a member address (one per level), or null when a number is
// outside its list; then the failure text is the level's.
using TSampleMemberResolver = std::function<TSample*(const std::vector<int>& indices, int& failedLevel)>;
// Called once the data of a member was loaded into its sample, with the member's name.
using TSampleMemberLoaded = std::function<void(TSample& sample, const TString& memberName)>;

// Walks the archive's entries in stored order. An entry is a sample member when its name,
// split at '/', has one part per level plus one for the folder "SampleData" (exactly so, case
// counts) and its last part is not empty; other entries are ignored. Each member's data is
// loaded into the addressed sample. A TReadableException of one member is shown as an error
// ("Loading of sample '%s' failed with the error:\n\n%s.") and the walk goes on; running out
// of memory ends it.
//
// The calling thread extracts the members one after another while up to
// SampleDecodeThreadLimit() threads of their own decode the extracted ones (each into a buffer
// apart from its sample), from the first member on; then the calling thread hands them to their
// samples in stored order: the samples, the loaded calls and the errors are those of a load of
// one member after another. A member whose every reader reads memory (FLAC) is extracted into
// memory and decoded from there; the extraction waits while the members that wait for a
// decoding thread hold more than a few members' worth of it.
void ReadSampleMembers(TZipArchive& archive, const std::vector<TSampleMemberLevel>& levels,
                       const TSampleMemberResolver& resolve, const TSampleMemberLoaded& loaded);

// How many threads decode sample members at once: the processor cores, at most 4, unless
// set (1: one decoding thread beside the extracting one; 0 goes back to the cores). Where no
// thread can be made, the calling thread decodes after extracting.
int SampleDecodeThreadLimit();
void SetSampleDecodeThreadLimit(int limit);

// The number that follows the word in a member name part: the first occurrence of the word
// (case ignored) is removed and a decimal integer read from the start of what remains
// (leading blanks skipped). False when none can be read.
bool ReadSampleMemberIndex(const TString& part, const char16_t* word, int& index);
