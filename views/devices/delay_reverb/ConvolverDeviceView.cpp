/*
 * Builds the panel of a convolution reverb device and keeps it in step with that device. The load
 * dialog, the reload button, the step arrows and file drops all end in LoadImpulseFile, which
 * checks that the file exists and hands it to the device. News comes back through notifiers on the
 * impulse buffer, the sample name and the sample directory, which refresh the reload button and
 * the sorted folder listing. That listing, mFolderFileNames, is what the arrows walk through.
 * Destruction has to undo the notifiers before the widgets go.
 */
#include "views/devices/delay_reverb/ConvolverDeviceView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/core/WeakPtr.h"
#include "base/desktop/FileDialogs.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/Directory.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/platform/NativePath.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/text/TextOrdering.h"
#include "base/threads/ThreadManager.h"
#include "base/values/Color.h"
#include "base/values/Range.h"
#include "document/DocumentRoot.h"
#include "dsp/converters/ValueConverter.h"
#include "formats/audio/AudioFile.h"
#include "formats/audio/AudioFileReaders.h"
#include "gui/core/DragContent.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/skin/Skin.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/buttons/IncDecButtonPair.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "gui/widgets/values/ValueField.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/delay_reverb/ConvolverDevice.h"
#include "views/browser/FileListView.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/envelope_editor/ParameterAutomationView.h"
#include "views/files/FileHandler.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

constexpr int kConvolverRightColumnTopMargin = 2;
constexpr int kConvolverRightColumnBottomMargin = 1;
// Same value as kConvolverRowNameWidth, so the "Impulse" label is as wide as the parameter names
// below it; change the two together.
constexpr int kConvolverImpulseLabelWidth = 60;
constexpr int kConvolverImpulseRowGap = 2;
constexpr int kConvolverLedRackSideMargin = 2;
constexpr int kConvolverLedRackTopMargin = 3;
constexpr int kConvolverValueRowGap = 4;
constexpr int kConvolverRowNameWidth = 60;
constexpr int kConvolverMiniSliderWidth = 86;
constexpr int kConvolverMiniSliderHeight = 14;
constexpr int kConvolverIndicatorSize = 14;
constexpr int kConvolverValueFieldWidth = 60;
constexpr int kConvolverValueFieldStyle = 2;

// A single attribute query: true for an existing regular file (not a folder, socket or device).
bool ConvolverViewIsRegularFile(const TString& path) {
  if (path.IsEmpty()) {
    return false;
  }
  struct stat status;
  // The mode is looked at only after stat returns 0, since a failed call leaves the struct
  // unfilled. stat follows symbolic links, so a link to a regular file counts as one. Any failure,
  // such as a folder on the way that may not be searched, reads the same as a missing file.
  return ::stat(NativePath(LongPathForm(path)).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

TString ConvolverViewNormalisedFilePath(const TString& path) { return TFile(path).Path(); }

// The one file a "File" drag carries, or null for anything else.
const TString* ConvolverViewSingleDroppedFile(const TDragContent* content) {
  // The result points into the drag content's own path list, so it must not be kept longer than
  // the content.
  if (!content || content->ContentType() != TString(u"File")) {
    return nullptr;
  }
  const auto* files = dynamic_cast<const TFileDragContent*>(content);
  // Two or more files are refused as a whole; the first one is not picked out.
  if (!files || files->Paths().size() != 1) {
    return nullptr;
  }
  return &files->Paths().front();
}

TView* ConvolverViewAppend(TRackView& rack, TView* child) {
  rack.InsertChild(child, rack.ChildCount());
  return child;
}

}  // namespace

// ---- TImpulseLoadingLedView

TImpulseLoadingLedView::TImpulseLoadingLedView(TConvolverDevice* device)
    : TDeviceLedView(kIdle, kPending), mDevice(device) {}

TImpulseLoadingLedView::~TImpulseLoadingLedView() { mDevice = nullptr; }

// Polls the device's counter on each call. Any non-zero count looks the same, so 1 and 5 pending
// updates both light the LED. Relaxed order is enough because the number only picks a colour and
// no other data is read on the strength of it.
void TImpulseLoadingLedView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mDevice) {
    Follow(mDevice->PendingUpdates().load(std::memory_order_relaxed) != 0);
  }
}

// ---- TConvolverDeviceView

TConvolverDeviceView::TConvolverDeviceView(TConvolverDevice* device) : TFilterDeviceView(device) {
  // The column must exist before BuildTopRow, which appends to it, and the row goes in before the
  // sliders so that it comes first.
  mLeftColumn = NewEffectSliderColumn(kLeftColumnWrapLength);
  BuildTopRow(*device);
  AppendEffectSliders(*mLeftColumn, {&device->PreDelay(), &device->Color(), &device->Dry(), &device->Wet()});

  BuildRightColumn(*device);

  // Both columns have to be filled by now, because their widths decide the width of the frame.
  const int contentWidth = mLeftColumn->Width() + mRightColumn->Width() + kContentExtraWidth;
  BuildFrame(contentWidth, -1);
  mLeftColumn->SetPosition(0, kLeftColumnY);
  AddToContent(mLeftColumn.Get());
  mRightColumn->SetPosition(mLeftColumn->Width(), kRightColumnY);
  AddToContent(mRightColumn.Get());

  // Registered last, when the widgets the callbacks touch are in place. The constructor does not
  // fill the folder listing itself; that is left to the directory notifier.
  device->ImpulseBufferChangedObservable().AddAttachAndDidChangeNotifier<&TConvolverDeviceView::UpdateReloadButton>(
      this);
  device->mSampleName.AddAttachAndDidChangeNotifier<&TConvolverDeviceView::UpdateReloadButton>(this);
  device->mSampleDirectoryPath.AddAttachAndDidChangeNotifier<&TConvolverDeviceView::FollowSampleDirectory>(this);
}

TConvolverDeviceView::~TConvolverDeviceView() {
  // Each removal must bind the same method and object as the registration in the constructor, or
  // the device would keep a callback into a destroyed view. If the device pointer is already null
  // there is nothing to detach from.
  if (TConvolverDevice* device = Convolver()) {
    device->mSampleDirectoryPath.RemoveNotifier(
        TObservable::BindAttachAndDidChange<&TConvolverDeviceView::FollowSampleDirectory>(this));
    device->mSampleName.RemoveNotifier(
        TObservable::BindAttachAndDidChange<&TConvolverDeviceView::UpdateReloadButton>(this));
    device->ImpulseBufferChangedObservable().RemoveNotifier(
        TObservable::BindAttachAndDidChange<&TConvolverDeviceView::UpdateReloadButton>(this));
  }
  // Let go only after the notifiers are removed, so UpdateReloadButton cannot be called while the
  // members are being cleared.
  mStepButtons = nullptr;
  mReloadButton = nullptr;
  mFolderFileNames.clear();
}

// The cast is unchecked and holds because the constructor takes nothing but a TConvolverDevice. A
// null Device() stays null through it, which is why callers test the result.
TConvolverDevice* TConvolverDeviceView::Convolver() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return static_cast<TConvolverDevice*>(Device());
}

void TConvolverDeviceView::BuildTopRow(TConvolverDevice& device) {
  const TPtr<TRowRack> row(new TRowRack());
  row->SetMargins(0, 0, 0, 0);
  row->SetSpacing(-1, 0);

  mLoadButton = new TButton();
  mLoadButton->SetText(ExpandProductPlaceholders(u"Load"));
  mLoadButton->SetTooltip(ExpandProductPlaceholders(u"Load impulse response sample."));
  mLoadButton->SetSize(kLoadButtonWidth, kRowHeight);
  // The button handlers capture a bare this, so they count on the buttons not firing once the view
  // is gone.
  mLoadButton->mLeftClickAction = [this] { ShowLoadDialog(); };
  ConvolverViewAppend(*row, mLoadButton.Get());

  mReloadButton = new TButton();
  // Without a bitmap cache the button merely lacks its picture; size, tooltip and action are set
  // regardless.
  if (TBitmapCache* cache = TBitmapCache::Instance()) {
    TBitmap* picture = cache->GetRecolorableBitmap<TConvolverDeviceView, 0>(TString(u"Icons/Browser_Rescan.bmp"));
    mReloadButton->SetBitmaps(picture, picture, true);
  }
  mReloadButton->SetTooltip(ExpandProductPlaceholders(u"Reload the current loaded sample."));
  mReloadButton->SetSize(kReloadButtonWidth, kRowHeight);
  mReloadButton->mLeftClickAction = [this] { ReloadImpulseFile(); };
  ConvolverViewAppend(*row, mReloadButton.Get());

  mStepButtons = new TIncDecButtonPair();
  mStepButtons->SetSize(kStepButtonsWidth, kRowHeight);
  mStepButtons->DecrementArrow()->mLeftReleaseAction = [this] { LoadPreviousFile(); };
  mStepButtons->IncrementArrow()->mLeftReleaseAction = [this] { LoadNextFile(); };
  mStepButtons->SetTooltip(ExpandProductPlaceholders(u"Load previous/next sample in current directory."));
  // The arrows ask CanStepFiles for their state, while the reload button has its state pushed by
  // UpdateReloadButton.
  mStepButtons->SetEnableCondition([this] { return CanStepFiles(); });
  ConvolverViewAppend(*row, mStepButtons.Get());

  // Bound to the device's name value by address, so no notifier of this view has to update the
  // label, and the value must live as long as the label uses it.
  mNameView = new TTextView(&device.mSampleName, 1, 0);
  mNameView->SetSize(kNameViewWidth, kRowHeight);
  mNameView->SetTooltip(TString());
  // The text is built on request, so it describes the impulse loaded at that moment and not the
  // one present when the row was built.
  mNameView->SetTooltipProvider([this] { return ImpulseInfoText(); });
  ConvolverViewAppend(*row, mNameView.Get());

  row->LayoutChildren();
  ConvolverViewAppend(*mLeftColumn, row.Get());
}

// Works from the inside out: the LED rack is laid out first, then the row holding it, then the
// column, because each container needs the final size of what it contains.
void TConvolverDeviceView::BuildRightColumn(TConvolverDevice& device) {
  mRightColumn = new TColumnRack();
  mRightColumn->SetBackgroundStyle(kEffectPanelBackgroundStyle);
  mRightColumn->SetMargins(0, 0, kConvolverRightColumnTopMargin, kConvolverRightColumnBottomMargin);
  mRightColumn->SetSpacing(0, 0);

  const TPtr<TRowRack> impulseRow(new TRowRack());
  impulseRow->SetMargins(0, 0, 0, 0);
  impulseRow->SetSpacing(kConvolverImpulseRowGap, 0);

  mModeField = new TSwitchButtonField<bool>(&device.mStereo);
  // Labels follow the order of the bool's values: index 0 is false (mono), index 1 is true
  // (stereo).
  mModeField->ButtonAt(0)->SetText(ExpandProductPlaceholders(u"Mono"));
  mModeField->ButtonAt(1)->SetText(ExpandProductPlaceholders(u"Stereo"));
  TString modeTip = ExpandProductPlaceholders(u"Configure the convolver's general processing mode.");
  modeTip += u"\n";
  modeTip += ExpandProductPlaceholders(
      u"Mono will process only the left signal of the impulse response on both stereo channels to save a few CPU "
      u"cycles...");
  mModeField->SetTooltip(modeTip);
  mModeField->SetSize(kModeFieldWidth, kRowHeight);
  ConvolverViewAppend(*impulseRow, mModeField.Get());

  // This rack exists to put space around the LED: with margins of 2 at each side and 3 above and
  // below, it comes out 4 wider and 6 higher than kLedSize.
  const TPtr<TRowRack> ledRack(new TRowRack());
  ledRack->SetMargins(kConvolverLedRackSideMargin, kConvolverLedRackSideMargin, kConvolverLedRackTopMargin,
                      kConvolverLedRackTopMargin);
  ledRack->SetSpacing(0, 0);
  mLed = new TImpulseLoadingLedView(&device);
  mLed->SetSize(kLedSize, kLedSize);
  mLed->SetTooltip(
      ExpandProductPlaceholders(u"Lights up in red when the impulse response is about to be processed in background."));
  ConvolverViewAppend(*ledRack, mLed.Get());
  ledRack->LayoutChildren();
  ConvolverViewAppend(*impulseRow, ledRack.Get());
  impulseRow->LayoutChildren();

  ConvolverViewAppend(*mRightColumn, TPtr<TView>(new TViewPair(ExpandProductPlaceholders(u"Impulse"), impulseRow.Get(),
                                                               kConvolverImpulseLabelWidth))
                                         .Get());
  // The order of this list is the order of the rows from top to bottom.
  for (TFilterDeviceParameter* parameter : {&device.Gain(), &device.Start(), &device.Length(), &device.Resample()}) {
    ConvolverViewAppend(*mRightColumn, CreateParameterValueRow(parameter).Get());
  }
  mRightColumn->LayoutChildren();
}

TPtr<TView> TConvolverDeviceView::CreateParameterValueRow(TFilterDeviceParameter* parameter) {
  const TPtr<TDynamicRowLayoutView> row(new TDynamicRowLayoutView());
  row->SetSpacing(kConvolverValueRowGap);
  row->SetVerticalAlignment(4);

  const TPtr<TTextView> name(new TTextView(parameter->DisplayName().Value(), 1, 0, 0));
  name->SetSize(kConvolverRowNameWidth, kRowHeight);
  row->InsertChild(name.Get(), row->ChildCount());

  const TPtr<TFilterDeviceMiniSlider> slider(new TFilterDeviceMiniSlider(parameter));
  slider->SetSize(kConvolverMiniSliderWidth, kConvolverMiniSliderHeight);
  row->InsertChild(slider.Get(), row->ChildCount());

  // Either flag is enough to get an indicator. Without one, the value field moves left by 18: the
  // indicator's 14 plus one gap of 4.
  if ((parameter->Flags() & (TFilterDeviceParameter::kFlagAutomatable | TFilterDeviceParameter::kFlagMetaDestination)) !=
      0) {
    const TPtr<TView> indicator = CreateParameterAutomationView(parameter);
    indicator->SetSize(kConvolverIndicatorSize, kConvolverIndicatorSize);
    row->InsertChild(indicator.Get(), row->ChildCount());
  }

  // Works directly on the parameter's value, with the parameter's own range and converter, so the
  // field keeps no copy that could drift from the slider's parameter.
  const TPtr<TValueField<float>> field(new TValueField<float>(&parameter->mValue, parameter->ValueRange(),
                                                             parameter->ValueConverter().Get(),
                                                             kConvolverValueFieldStyle));
  field->SetSize(kConvolverValueFieldWidth, kRowHeight);
  row->InsertChild(field.Get(), row->ChildCount());

  // The row takes its size from its children, so this must come after the last insertion.
  const TPointT<int> size = row->ContentSize();
  row->SetSize(size.mX, size.mY);
  return row;
}

// ---- loading

void TConvolverDeviceView::LoadImpulseFile(const TString& path) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TConvolverDevice* device = Convolver();
  // An empty path ends quietly, without the status message a missing file gets.
  if (path.IsEmpty() || !device) {
    return;
  }
  // The check and the load both use this normalised form, so they cannot disagree about which file
  // is meant.
  const TString normalised = ConvolverViewNormalisedFilePath(path);
  if (ConvolverViewIsRegularFile(normalised)) {
    // Drops and dialogs may come outside a gesture: the load is one undo step either way. The
    // device reports its own failures.
    const TManeuverScope step(device->GetDocumentRoot());
    device->LoadImpulseFile(normalised);
    return;
  }
  TString message =
      ExpandProductPlaceholders(u"The file '%s' does no longer exist or can not be accessed. Loading failed.");
  // Shows the path as it was passed in, not the normalised form. It is inserted by plain
  // replacement, so a percent sign in a file name is not taken as a format code.
  message.ReplaceFirst(TString(u"%s"), path);
  ShowStatusMessage(message, 2);
}

void TConvolverDeviceView::ShowLoadDialog() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TConvolverDevice* device = Convolver();
  if (!device) {
    return;
  }
  // The dialog returns at once and may be answered after this view has closed. The weak pointer
  // then yields null and the choice is dropped.
  const TWeakPtr<TConvolverDeviceView> self(this);
  ShowOpenFileDialogAsync(SupportedAudioFilePatterns(), TDirectory(device->mSampleDirectoryPath.Value()), TString(),
                          ExpandProductPlaceholders(u"Load an Impulse Response sample(s)..."),
                          [self](const TString& chosen) {
                            if (TConvolverDeviceView* view = self.Get()) {
                              view->LoadImpulseFile(chosen);
                            }
                          });
}

TString TConvolverDeviceView::LoadedImpulsePath() const {
  const TConvolverDevice* device = Convolver();
  if (!device) {
    return TString();
  }
  // The parts are joined without adding a separator, so the directory value must end in one:
  // "/irs/" and "Hall.wav" give "/irs/Hall.wav", whereas "/irs" would give "/irsHall.wav".
  TString path = device->mSampleDirectoryPath.Value();
  path += device->mSampleName.Value();
  return path;
}

void TConvolverDeviceView::ReloadImpulseFile() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (Convolver()) {
    // Takes the same route as a fresh load, so it is also one undo step, and a file deleted in the
    // meantime produces the status message.
    LoadImpulseFile(LoadedImpulsePath());
  }
}

void TConvolverDeviceView::StepFile(int step) {
  TConvolverDevice* device = Convolver();
  if (!device || mFolderFileNames.empty()) {
    return;
  }
  const TString name = device->mSampleName.Value();
  // Exact comparison: the sort folds case, the file system does not.
  const auto found = std::find(mFolderFileNames.begin(), mFolderFileNames.end(), name);
  // The listing is a snapshot, so the current name may be absent from it. There is then no
  // position to step from and nothing is loaded.
  if (found == mFolderFileNames.end()) {
    return;
  }
  const int count = static_cast<int>(mFolderFileNames.size());
  const int index = static_cast<int>(found - mFolderFileNames.begin());
  // Wraps at both ends. With 5 files, stepping -1 from index 0 gives (0 + 5 - 1) % 5 = 4, and +1
  // from index 4 gives 10 % 5 = 0. Adding count keeps the left side from going negative, as % in
  // C++ would then give a negative index.
  const TString next = mFolderFileNames[static_cast<size_t>((index + count + step) % count)];
  // In a folder with a single file the step wraps back to the same name, which is not loaded
  // again.
  if (next != name) {
    TString path = device->mSampleDirectoryPath.Value();
    path += next;
    LoadImpulseFile(path);
  }
}

void TConvolverDeviceView::LoadPreviousFile() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  StepFile(-1);
}

void TConvolverDeviceView::LoadNextFile() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  StepFile(1);
}

bool TConvolverDeviceView::CanStepFiles() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Looks only at the stored listing and never at the disk, so it is cheap to ask often.
  return Convolver() && mFolderFileNames.size() > 1;
}

// ---- following the device

void TConvolverDeviceView::FollowSampleDirectory() {
  // Cleared first, so an empty or missing folder leaves no names behind and the arrows go
  // inactive. Files added to the folder later appear only when this runs again.
  mFolderFileNames.clear();
  if (TConvolverDevice* device = Convolver()) {
    const TDirectory folder(device->mSampleDirectoryPath.Value());
    if (!folder.IsEmpty() && folder.Exists()) {
      for (const TString& name : folder.FileNames(SupportedAudioFilePatterns())) {
        mFolderFileNames.push_back(name);
      }
      // Names that compare equal, such as "a.wav" and "A.wav" with case folded, keep the order the
      // folder listing gave them.
      std::stable_sort(mFolderFileNames.begin(), mFolderFileNames.end(),
                       [](const TString& a, const TString& b) { return CompareNatural(a, b) < 0; });
    }
  }
  // Needed even when no folder was found, because the directory is half of the path the reload
  // button depends on.
  UpdateReloadButton();
}

void TConvolverDeviceView::UpdateReloadButton() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TConvolverDevice* device = Convolver();
  // Runs for a change of buffer, name or directory. If name and directory change one after the
  // other, the path is briefly a mix of old and new; the second notification settles it.
  if (!mReloadButton || !device) {
    return;
  }
  const TPtr<TConvolverDevice::TImpulseBuffer>& buffer = device->CurrentImpulseBuffer();
  // Reloading needs both a loaded impulse and its file still on disk. The buffer is tested first,
  // so the disk is not queried when nothing is loaded.
  const bool enabled = buffer && buffer->ChannelCount() > 0 &&
                       ConvolverViewIsRegularFile(ConvolverViewNormalisedFilePath(LoadedImpulsePath()));
  if (enabled != mReloadButton->IsEnabled()) {
    mReloadButton->SetEnabled(enabled);
  }
}

TString TConvolverDeviceView::ImpulseInfoText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TConvolverDevice* device = Convolver();
  if (!device) {
    return TString();
  }
  TString text = device->mSampleName.Value();
  const TPtr<TConvolverDevice::TImpulseBuffer>& buffer = device->CurrentImpulseBuffer();
  // With no impulse loaded the text is the name alone. A stereo one gives, for example, the name
  // followed by "Channels: 2", "SampleRate: 48000" and "Frames: 96000", each on its own line.
  if (buffer && buffer->ChannelCount() > 0) {
    const auto line = [&text](const char16_t* label, int value) {
      text += u"\n";
      text += ExpandProductPlaceholders(label);
      text += IntToString(value);
    };
    line(u"Channels: ", buffer->ChannelCount());
    line(u"SampleRate: ", buffer->SampleRate());
    line(u"Frames: ", buffer->FrameCount());
  }
  return text;
}

// ---- drops

bool TConvolverDeviceView::AcceptsDrop(int x, int y, TDragContent* content, int operation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString* path = ConvolverViewSingleDroppedFile(content);
  // Judges the name alone, wherever on the panel the pointer is. Whether the file exists is left
  // to LoadImpulseFile, which reports it after the drop.
  return path && MatchesFilePatterns(ExtractFileName(*path), SupportedAudioFilePatterns()) &&
         !IsPathInsideDocumentFile(*path);
}

void TConvolverDeviceView::OnDrop(int x, int y, TDragContent* content, int operation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The router asks AcceptsDrop first; asking again keeps a direct call to the same rules.
  if (AcceptsDrop(x, y, content, operation)) {
    // The dereference relies on AcceptsDrop having just returned true, which requires a non-null
    // path for this same content.
    LoadImpulseFile(*ConvolverViewSingleDroppedFile(content));
  }
}
