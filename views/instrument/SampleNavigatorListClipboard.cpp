// Copy and paste of whole samples: a sample goes to the sample clipboard as its XML document,
// its data in a file of the song that the document refers to. Audio copied in the sample
// editor more recently than the last sample copy is pasted through the sample editor instead.
// A sliced instrument copies the shown range of its master through the sample editor.

#include "app/application/MenuEntry.h"
#include "app/clipboard/Clipboards.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "document/ClassNames.h"
#include "document/DocumentRoot.h"
#include "document/NamingRules.h"
#include "model/AudioTypes.h"
#include "model/hooks/ApplicationClipboard.h"
#include "model/hooks/ApplicationClipboardHook.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/song/KorvaneSong.h"
#include "views/instrument/SampleNavigatorListView.h"
#include "views/sample_editor/SampleEditorView.h"

#include <cstdint>
#include <vector>

namespace {

constexpr int kNavigatorClipboardErrorSeverity = 2;

// The document type name of samples, which names their clipboard.
TString NavigatorSampleTypeName() { return DocumentTypeNameFromClassName(StoredClassNameOf<TSample>()); }

// The sample clipboard of the instance; null when none is registered.
TApplicationClipboard* NavigatorSampleClipboard() { return FindClipboardOfType(NavigatorSampleTypeName()); }

bool NavigatorSampleClipboardHasData() {
  const TApplicationClipboard* clipboard = NavigatorSampleClipboard();
  return clipboard && clipboard->HasContent();
}

// The audio clipboard holds data and was written after the sample clipboard (or the sample
// clipboard is empty).
bool NavigatorAudioClipboardIsNewer() {
  if (!SampleClipboardHasData()) {
    return false;
  }
  if (!NavigatorSampleClipboardHasData()) {
    return true;
  }
  const TClipboardGlobals* clipboards = TClipboardGlobals::Instance();
  if (!clipboards || !clipboards->AudioClipboard()) {
    return false;
  }
  float sampleAge = -1.0f;
  const TString sampleTypeName = NavigatorSampleTypeName();
  for (const TPtr<TClipboard>& clipboard : clipboards->XmlClipboards()) {
    if (clipboard->Name() == sampleTypeName) {
      sampleAge = clipboard->MillisecondsSinceLastChange();
    }
  }
  return sampleAge < 0.0f || clipboards->AudioClipboard()->MillisecondsSinceLastChange() < sampleAge;
}

// Runs the sample editor's command on the sample's shown range, all channels; the selection is
// cleared afterwards.
void NavigatorRunOnDisplayedRange(TSample* sample, const char16_t* command) {
  const TKeyBindingFunction function = FindSampleEditorCommand(TString(command));
  if (!function) {
    return;
  }
  if (sample) {
    sample->mSelectionRangeStart.SetValue(sample->mDisplayStart.Value());
    sample->mSelectionRangeEnd.SetValue(sample->mDisplayStart.Value() + sample->mDisplayLength.Value());
    sample->mSelectedChannel.SetValue(TAudioTypes::kChannelMixLeftAndRight);
  }
  function(0, false);
  if (sample) {
    sample->mSelectionRangeStart.SetValue(-1);
    sample->mSelectionRangeEnd.SetValue(-1);
  }
}

}  // namespace

bool TSampleNavigatorListView::CanPasteSample() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return CanEditSampleList() && (NavigatorSampleClipboardHasData() || SampleClipboardHasData());
}

bool TSampleNavigatorListView::CopySelectedSample() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSample* sample = CurrentSample();
  TInstrumentSampleGenerator* generator = Generator();
  if (!sample || !generator) {
    return false;
  }
  if (generator->IsSliced()) {
    NavigatorRunOnDisplayedRange(sample, u"Copy");
    return true;
  }
  TApplicationClipboard* clipboard = sample->GetSampleClipboard();
  if (!clipboard) {
    return false;
  }
  try {
    // The document refers to the data by a file of the song, which stays registered with it.
    if (!sample->IsAlias()) {
      sample->EnsureBackedByFile(true);
    }
    std::vector<uint8_t> bytes;
    sample->SaveToXmlMemory(bytes, 0);
    clipboard->SetContent(bytes);
    return true;
  } catch (const TReadableException& exception) {
    ShowStatusMessage(FormatWithString(TString(u"Failed to copy the sample (%s)."), exception.Message()),
                      kNavigatorClipboardErrorSeverity);
    return false;
  }
}

bool TSampleNavigatorListView::PasteSample() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator = Generator();
  if (!generator || generator->IsSliced()) {
    return false;
  }
  if (NavigatorAudioClipboardIsNewer()) {
    NavigatorRunOnDisplayedRange(mpSong ? mpSong->GetSelectedSample() : nullptr, u"Paste");
    return true;
  }
  const TApplicationClipboard* clipboard = NavigatorSampleClipboard();
  if (!clipboard || !clipboard->HasContent()) {
    return false;
  }
  const TPtr<TSample> pasted(new TSample());
  try {
    const std::vector<uint8_t> bytes = clipboard->GetContent();
    pasted->LoadFromXmlMemory(bytes.data(), bytes.size());
    // The copy's data is read from the file its document names; the pasted sample keeps no
    // share in that file, so that deleting one never loses the other's data.
    TString path = pasted->TakeTempFileReference();
    if (path.IsEmpty()) {
      path = pasted->GetFileReferencePath();
    }
    if (!pasted->HasSampleData() && !path.IsEmpty() && FileExists(path)) {
      pasted->LoadFromFile(path, false);
    }
  } catch (const TReadableException& exception) {
    ShowStatusMessage(FormatWithString(TString(u"Failed to paste the sample (%s)."), exception.Message()),
                      kNavigatorClipboardErrorSeverity);
    return false;
  }
  const int layer = ShownLayer();
  pasted->Mapping().mLayer.SetValue(layer);
  const TManeuverScope step(mpSong.Get());
  const TSample* selected = generator->GetSample(generator->GetSelectedSampleIndex());
  if (!selected || selected->Mapping().mLayer.Value() != layer) {
    generator->InsertSample(0, true, true, layer);
    generator->SelectSample(0);
  }
  generator->ReplaceSample(pasted.Get(), generator->GetSelectedSampleIndex());
  return true;
}
