/*
 * Draws selectable frames over mappable controls while a mapping mode is on, and switches the
 * macro mode. The mode lives in the shared preferences, which frames watch to show or hide
 * themselves; the selected frame and the mode's callbacks live in the statics singleton.
 * BeginParameterMappingMode installs the callbacks and turns the mode on, a click selects a frame,
 * HandleMappingFrameKey handles the delete keys for it, and EndParameterMappingMode restores the
 * defaults.
 */
#include "views/devices/MidiMappingFrame.h"

#include "app/graphics/surface/Surface.h"
#include "app/graphics/text/TextFitting.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "dsp/converters/NoteNames.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/LinkedViewValue.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MidiMapping.h"

namespace {

constexpr int kNarrowFrameWidth = 20;
constexpr int kMediumFrameWidth = 40;
constexpr float kPlainFillOpacity = 0.55f;
constexpr float kLabelledFillOpacity = 0.85f;
constexpr int kSelectedFontRole = 2;
constexpr int kPlainFontRole = 0;
// Notes of a mapping lie in 0..119; the off value lies outside, so no note reads "OFF".
constexpr TRange<int> kMappableNotes{0, 119};
constexpr int kNoOffNote = -1000;

TBaseViewsPrefs::TMappingMode CurrentMappingMode() {
  const TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance();
  return prefs ? prefs->mMappingFrameMode.EnumValue() : TBaseViewsPrefs::kMappingModeNone;
}

void SetMappingMode(TBaseViewsPrefs::TMappingMode mode) {
  if (TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance()) {
    prefs->mMappingFrameMode.SetEnumValue(mode);
  }
}

TString MappedNoteName(int note) {
  TString name = NoteNumberToText(note, kMappableNotes, kNoOffNote);
  name.RemoveAll(TString(u"-"));
  return name;
}

}  // namespace

// ---- statics

TMidiMappingFrameStatics::TMidiMappingFrameStatics() { RestoreDefaultCallbacks(); }

// A null predicate has a meaning of its own: ShouldBeVisible then applies the nested-chain test.
// The other defaults do nothing or return nothing.
void TMidiMappingFrameStatics::RestoreDefaultCallbacks() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mMappingLookup = [](const TString&) -> TMidiMapping* { return nullptr; };
  mRemoveAction = [] {};
  mLabelFunction = [](TFilterDeviceParameter*) { return TString(); };
  mVisibilityPredicate = nullptr;
  mModeContext = nullptr;
}

void RegisterMidiMappingFrameStatics() { TMidiMappingFrameStatics::CreateInstance()->OnCreated(); }

void ReleaseMidiMappingFrameStatics() {
  if (TMidiMappingFrameStatics::Instance()) {
    TMidiMappingFrameStatics::DestroyInstance();
  }
}

// ---- the frame

TMidiMappingFrame::TMidiMappingFrame(TFilterDeviceParameter* parameter) : mParameter(parameter) { Init(); }

// With no parameter the frame shows in MIDI mode, never in macro mode, and looks its mapping up by
// name.
TMidiMappingFrame::TMidiMappingFrame(const TString& targetName, const TString& alternativeName,
                                     TReferenceCountable* valueConverter)
    : mTargetName(targetName), mAlternativeName(alternativeName), mValueConverter(valueConverter) {
  Init();
}

TMidiMappingFrame::~TMidiMappingFrame() {
  if (TMidiMappingFrameStatics* statics = TMidiMappingFrameStatics::Instance()) {
    statics->mLiveFrames.erase(this);
  }
}

void TMidiMappingFrame::Init() {
  if (TMidiMappingFrameStatics* statics = TMidiMappingFrameStatics::Instance()) {
    statics->mLiveFrames.insert(this);
  }
  mMappingLink = new TConstLinkedViewValue<TMidiMapping*>(this, {this, &TMidiMappingFrame::CurrentMapping});
  mMappingLink->AddAttachAndDidChangeNotifier<&TMidiMappingFrame::FollowMappingLink>(this);
  // Without preferences there is no mode to watch, and CurrentMappingMode reports none, so the
  // frame starts hidden.
  if (TBaseViewsPrefs* prefs = TBaseViewsPrefs::Instance()) {
    prefs->mMappingFrameMode.AddDidChangeNotifier<&TMidiMappingFrame::OnModeChanged>(this);
  }
  SetVisible(ShouldBeVisible());
  SetCursor(0);
}

void TMidiMappingFrame::OnModeChanged() {
  SetVisible(ShouldBeVisible());
}

// Moves the Invalidate notifier from the old mapping to the present one, so one mapping at a time
// repaints this frame. Null on either side is skipped.
void TMidiMappingFrame::FollowMappingLink() {
  if (TMidiMapping* old = mObservedMapping.Get()) {
    old->ChangedObservable().RemoveDidChangeNotifier<&TMidiMappingFrame::Invalidate>(this);
  }
  // The link's cache may name a mapping that went since; the getter tells what is there now.
  TMidiMapping* current = CurrentMapping();
  mObservedMapping = current;
  if (current) {
    current->ChangedObservable().AddDidChangeNotifier<&TMidiMappingFrame::Invalidate>(this);
  }
  Invalidate();
}

// A parameter without a device, or a device without a chain, counts as not nested. The callers
// check mParameter first.
bool TMidiMappingFrame::IsInNestedChain() const {
  const TFilterDevice* device = TFilterDeviceParameter::GetOwningFilterDevice(mParameter.Get());
  const TFilterDeviceContainer* chain = device ? TFilterDevice::GetOwningDeviceContainer(device) : nullptr;
  return chain && IsInsideDeviceChain(chain);
}

bool TMidiMappingFrame::ShouldBeVisible() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  switch (CurrentMappingMode()) {
    case TBaseViewsPrefs::kMappingModeMidi:
      if (!mParameter) {
        return true;
      }
      return (mParameter->Flags() & TFilterDeviceParameter::kFlagMidiMappable) && !IsInNestedChain();
    case TBaseViewsPrefs::kMappingModeMacro: {
      if (!mParameter || !(mParameter->Flags() & TFilterDeviceParameter::kFlagMacroMappable)) {
        return false;
      }
      const TMidiMappingFrameStatics* statics = TMidiMappingFrameStatics::Instance();
      // A predicate replaces the nested-chain test altogether, so a mode can offer parameters in
      // nested chains. The macro flag is still required, as it is checked before.
      if (statics && statics->mVisibilityPredicate) {
        return statics->mVisibilityPredicate(mParameter.Get());
      }
      return !IsInNestedChain();
    }
    default:
      return false;
  }
}

TMidiMapping* TMidiMappingFrame::CurrentMapping() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mParameter) {
    return mParameter->GetMidiMapping();
  }
  const TMidiMappingFrameStatics* statics = TMidiMappingFrameStatics::Instance();
  if (!statics || !statics->mMappingLookup) {
    return nullptr;
  }
  // The alternative name is tried just when the first finds nothing, so the target name wins if
  // both are mapped.
  TMidiMapping* mapping = statics->mMappingLookup(mTargetName);
  if (!mapping && !mAlternativeName.IsEmpty()) {
    mapping = statics->mMappingLookup(mAlternativeName);
  }
  return mapping;
}

TString TMidiMappingFrame::LabelText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TBaseViewsPrefs::TMappingMode mode = CurrentMappingMode();
  if (mode == TBaseViewsPrefs::kMappingModeMidi) {
    const TMidiMapping* mapping = CurrentMapping();
    if (!mapping) {
      return TString();
    }
    const bool isNote = mapping->mMappingMode.EnumValue() == TMidiMapping::kNotes;
    const int number = mapping->mCCNumberOrNote.Value();
    // The label grows with the frame. For controller 74 with stored channel 0, width 19 gives [*],
    // widths 20 to 40 give 74, and 41 or more gives Ch1|CC74.
    if (Width() < kNarrowFrameWidth) {
      return TString(u"[*]");
    }
    if (Width() <= kMediumFrameWidth) {
      return isNote ? MappedNoteName(number) : IntToString(number);
    }
    const TString channel = TString(u"Ch") + IntToString(mapping->mChannel.Value() + 1) + TString(u"|");
    return channel + (isNote ? MappedNoteName(number) : TString(u"CC") + IntToString(number));
  }
  if (mode == TBaseViewsPrefs::kMappingModeMacro && mParameter) {
    const TMidiMappingFrameStatics* statics = TMidiMappingFrameStatics::Instance();
    return statics && statics->mLabelFunction ? statics->mLabelFunction(mParameter.Get()) : TString();
  }
  return TString();
}

// Does not release an earlier selection; the caller does that first with Deselect. The pointer and
// the flag are both set before the notice, so listeners see them agree.
void TMidiMappingFrame::Select() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMidiMappingFrameStatics* statics = TMidiMappingFrameStatics::Instance();
  if (statics) {
    statics->mSelectedFrame = this;
  }
  mSelected = true;
  if (statics) {
    statics->mSelectionBang.Notify(TObservable::kDidChange);
  }
  Invalidate();
}

// Clears the shared selection whichever frame is passed, so pass the selected one. Null does
// nothing.
void TMidiMappingFrame::Deselect(TMidiMappingFrame* frame) {
  if (!frame) {
    return;
  }
  TMidiMappingFrameStatics* statics = TMidiMappingFrameStatics::Instance();
  if (statics) {
    statics->mSelectedFrame = nullptr;
  }
  frame->mSelected = false;
  if (statics) {
    statics->mSelectionBang.Notify(TObservable::kDidChange);
  }
  frame->Invalidate();
}

bool TMidiMappingFrame::OnLeftButtonDown(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mSelected) {
    // Holds this frame while selection listeners run, since they could drop its last other
    // reference. A click on a selected frame is taken without a notice.
    const TPtr<TMidiMappingFrame> keep = this;
    Deselect(GetSelectedMappingFrame());
    Select();
  }
  return true;
}

void TMidiMappingFrame::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  const TString label = LabelText();
  const TRectT<int> whole = AbsoluteRect();
  // The border sits one pixel in: a 100 by 20 frame at 0, 0 gives 1, 1, 98, 18. The unselected
  // fill goes in one more, to 2, 2, 96, 16.
  const TRectT<int> rect{whole.mX + 1, whole.mY + 1, whole.mWidth - 2, whole.mHeight - 2};
  const float opacity = label.IsEmpty() ? kPlainFillOpacity : kLabelledFillOpacity;
  const TColor& fill = colours->mMidi_Mapping_Back.Value();
  const TColor& border = colours->mMidi_Mapping_Font.Value();
  if (mSelected) {
    port.FillRect(rect, fill, opacity);
    port.DrawRect(rect, border, 1.0f);
  } else {
    port.FillRect({rect.mX + 1, rect.mY + 1, rect.mWidth - 2, rect.mHeight - 2}, fill, opacity);
    if (TSkin* skin = TSkin::Current()) {
      skin->DrawDottedFrame(port, rect, border);
    }
  }
  if (label.IsEmpty()) {
    return;
  }
  const int fontRole = mSelected ? kSelectedFontRole : kPlainFontRole;
  // Text is turned when the frame is more than twice as high as wide: 20 by 41 turns, 20 by 40
  // does not. Turned text runs along the height, so it is cut to that.
  if (whole.mHeight > 2 * whole.mWidth) {
    const TRectT<int> turned{rect.mX + 2, rect.mY, rect.mWidth, rect.mHeight};
    DrawVerticalTextInRect(port, turned, AbbreviateTextToWidth(label, rect.mHeight, fontRole), kTextAlignCentre,
                           border, fontRole);
  } else {
    DrawTextInRect(port, rect, AbbreviateTextToWidth(label, rect.mWidth, fontRole), kTextAlignCentre, border,
                   fontRole);
  }
}

// ---- the modes

TMidiMappingFrame* GetSelectedMappingFrame() {
  const TMidiMappingFrameStatics* statics = TMidiMappingFrameStatics::Instance();
  return statics ? statics->mSelectedFrame.Get() : nullptr;
}

void BeginParameterMappingMode(const void* modeContext, TMidiMappingFrameStatics::TVisibilityPredicate visibility,
                               TMidiMappingFrameStatics::TLabelFunction label,
                               TMidiMappingFrameStatics::TRemoveAction removeAction) {
  // Clears the former selection and callbacks and passes through no mode, so going from one macro
  // mode to another is still a change of value.
  EndParameterMappingMode();
  if (TMidiMappingFrameStatics* statics = TMidiMappingFrameStatics::Instance()) {
    statics->mModeContext = modeContext;
    statics->mVisibilityPredicate = std::move(visibility);
    statics->mLabelFunction = std::move(label);
    statics->mRemoveAction = std::move(removeAction);
  }
  // Set last: the change makes frames ask the visibility predicate, which must be in place by
  // then.
  SetMappingMode(TBaseViewsPrefs::kMappingModeMacro);
}

void EndParameterMappingMode() {
  TMidiMappingFrame::Deselect(GetSelectedMappingFrame());
  // Frames hide before the callbacks are reset, so none is judged by the defaults while macro mode
  // is still on.
  SetMappingMode(TBaseViewsPrefs::kMappingModeNone);
  if (TMidiMappingFrameStatics* statics = TMidiMappingFrameStatics::Instance()) {
    statics->RestoreDefaultCallbacks();
  }
}

bool HandleMappingFrameKey(const TKeyboardKey& key) {
  const bool deletes =
      key.KeyCode() == TKeyboardKey::DeleteKeyCode() || key.KeyCode() == TKeyboardKey::BackspaceKeyCode();
  const TBaseViewsPrefs::TMappingMode mode = CurrentMappingMode();
  TMidiMappingFrame* frame = GetSelectedMappingFrame();
  if (!deletes || key.Modifiers() != 0 || mode == TBaseViewsPrefs::kMappingModeNone || !frame) {
    return false;
  }
  // The remove action may lead to the frame being released, and the code below still uses it.
  const TPtr<TMidiMappingFrame> keep = frame;
  // The statics exist here, because the selected frame came from them.
  if (mode == TBaseViewsPrefs::kMappingModeMacro) {
    // A copy: the action may end the mode, which replaces the callbacks.
    const TMidiMappingFrameStatics::TRemoveAction remove = TMidiMappingFrameStatics::Instance()->mRemoveAction;
    if (remove) {
      remove();
    }
  }
  if (TFilterDeviceParameter* parameter = frame->Parameter(); parameter && parameter->GetMidiMapping()) {
    // Opened before the name is set and the mapping removed, so both fall inside the scope.
    const TManeuverScope step(parameter->GetDocumentRoot());
    parameter->SetManeuverName(ExpandProductPlaceholders(TString(u"Remove MIDI Mapping")), 0.0f);
    parameter->RemoveMidiMapping();
  }
  // If the action ended the mode, the frame is already deselected and this just repeats the
  // notice.
  TMidiMappingFrame::Deselect(frame);
  return true;
}
