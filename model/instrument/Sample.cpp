// The sample document: its preset slots, queries and file references. Its making, data and
// overview are in SampleData.cpp, its alias upkeep in SampleAliases.cpp, its view state in
// SampleViewState.cpp, and what reads the generator and instrument holding it (its preset load
// and save, its set and chain, its copies) in SampleInInstrument.cpp, so that this source
// includes none of the parts the sample holds nor what holds it.

#include "model/instrument/Sample.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/Path.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "document/NamingRules.h"
#include "model/devices/PresetLibraries.h"
#include "model/hooks/ApplicationClipboardHook.h"
#include "model/hooks/DocumentFilesHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/OwningInstrument.h"
#include "model/SongContext.h"

namespace {

constexpr int kSampleErrorSeverity = 2;

const char16_t kTemporaryReferencePrefix[] = u"//Temp:";
const char16_t kFileReferencePrefix[] = u"//File:";

TString SamplePresetsFolderName() { return TString(u"Samples"); }

}  // namespace

// ---- preset slots ----------------------------------------------------------------------------

// Which of the two formats the sample files take comes with them; until then samples are
// offered as WAV.
TPresetKind TSample::PresetKind() const {
  return {.typeName = TString(u"Sample"), .folder = SamplePresetsFolderName(),
          .fileFilter = TString(u"*.wav"), .fileHandlerKind = TFileHandlerHook::kFileKindSample};
}

void TSample::ResetToDefaults() {
  SetManeuverName(ExpandProductPlaceholders(TString(u"Clear Sample")), 0.0f);
  try {
    if (!IsAlias()) {
      EnsureBackedByFile(false);
    }
    const TPtr<TSample> fresh(new TSample());
    std::vector<uint8_t> bytes;
    fresh->SaveToXmlMemory(bytes, kSaveAllMembers);
    LoadFromXmlMemory(bytes.data(), bytes.size());
  } catch (const TReadableException& exception) {
    ShowStatusMessage(FormatWithString(TString(u"Failed to clear a sample (%s)."), exception.Message()),
                      kSampleErrorSeverity);
  }
}

// The keyzone map's own modified flag follows its samples once the generator has one.
void TSample::OnModified() { TPresetDocumentNode::OnModified(); }

void TSample::OnAfterLoading(bool succeeded) {
  TPresetDocumentNode::OnAfterLoading(succeeded);
  PutOwnReferenceBack();
  if (HasSampleData()) {
    ClampLoopRange();
    ClampDisplayAndSelection();
  }
}

// ---- queries ---------------------------------------------------------------------------------

TKorvaneInstrument* TSample::GetInstrument() const { return FindOwningInstrument(this); }

TApplicationClipboard* TSample::GetSampleClipboard() const { return FindClipboardOfType(DocumentTypeName()); }

// ---- file references -------------------------------------------------------------------------

TString TSample::GetFileReferencePath() const {
  TString path = mFileName.Value();
  for (const char16_t* prefix : {kTemporaryReferencePrefix, kFileReferencePrefix}) {
    if (path.StartsWith(TString(prefix))) {
      path = path.SubString(TString(prefix).Length());
      if (path.Length() > 0 && path[path.Length() - 1] == u'*') {
        path = path.SubString(0, path.Length() - 1);
      }
      return path;
    }
  }
  return path;
}

bool TSample::IsFileReferenceModified() const {
  const TString& name = mFileName.Value();
  return name.Length() > 0 && name[name.Length() - 1] == u'*';
}

void TSample::MarkFileReferenceModified() {
  if (mFileName.Value().StartsWith(TString(kFileReferencePrefix)) && !IsFileReferenceModified()) {
    mFileName = mFileName.Value() + TString(u"*");
  }
}

TString TSample::TakeFileReference() {
  if (!mFileName.Value().StartsWith(TString(kFileReferencePrefix))) {
    return TString();
  }
  const TString path = GetFileReferencePath();
  const TInternalChangeScope unrecorded(GetDocumentRoot());
  mFileName = TString();
  mFileModificationDate = TDate::Unset();
  mFileModificationDayTime = TDayTime();
  return path;
}

void TSample::ReleaseTempFileReference() {
  TSongContext* song = OwningSongContext(*this);
  if (song && mFileName.Value().StartsWith(TString(kTemporaryReferencePrefix))) {
    song->ReleaseTempSampleRef(GetFileReferencePath());
  }
}

TString TSample::TakeTempFileReference() {
  const TString prefix(kTemporaryReferencePrefix);
  if (!mFileName.Value().StartsWith(prefix)) {
    return TString();
  }
  const TString path = mFileName.Value().SubString(prefix.Length());
  const TInternalChangeScope unrecorded(GetDocumentRoot());
  mFileName = TString();
  mFileModificationDate = TDate::Unset();
  mFileModificationDayTime = TDayTime();
  return path;
}
