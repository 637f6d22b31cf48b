/*
 * Draws one device slot of a chain row and turns mouse input on it into selection, bypass, editor
 * and drag actions. Construction caches the device's link type and selection state, then registers
 * with the observables of the device and its generator; the destructor unregisters through the
 * same routine. Notifications refresh those caches and request a redraw, while name and bypass
 * state are read from the device at each drawing. A click never sets the highlight itself: it
 * changes the selection in the generator and chain, and their notifications bring the change back
 * to the slot.
 */
#include "views/instrument/effects/SampleEffectsMixerDeviceView.h"

#include "app/graphics/surface/Surface.h"
#include "app/graphics/text/TextFitting.h"
#include "base/core/AssignIfChanged.h"
#include "base/threads/ThreadManager.h"
#include "document/Observable.h"
#include "gui/core/CaptureView.h"
#include "gui/core/DragContent.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/instrument/AudioPluginTypePrefixes.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "views/common/FollowObservables.h"
#include "views/common/SampleDeviceChainViews.h"
#include "views/devices/FilterDeviceDragContents.h"

#include <utility>
#include <vector>

namespace {

// An active value at or below this counts as bypassed, so exactly 0.5 is bypassed.
constexpr float kSampleEffectsSlotActiveThreshold = 0.5f;
constexpr float kSampleEffectsSlotOtherChainBlend = 0.25f;
constexpr float kSampleEffectsSlotBypassedBlend = 0.6f;
// Shared by measuring and drawing, so a name shortened to fit is drawn in the font it was measured
// with.
constexpr int kSampleEffectsSlotFontRole = 0;
constexpr int kSampleEffectsSlotTextInset = 4;
// Selection colours darker than this (sum of red, green and blue) get a thicker outline.
constexpr int kSampleEffectsSlotDarkSelectionSum = 387;
// The arrowhead that stands for ">" in meta and routing device names.
constexpr char16_t kSampleEffectsSlotArrowhead = u'\u27A4';

TColor SampleEffectsSlotSelectionColour(bool focusActive) {
  return SampleDeviceChainSkinColour(focusActive ? &TSkinColors::mSelection_Back
                                                 : &TSkinColors::mStandBy_Selection_Back);
}

// The comparison is strict: channels of 129, 129 and 129 add up to 387 and are not dark, while
// 128, 129 and 129 give 386 and are.
bool SampleEffectsSlotIsDark(const TColor& colour) {
  return int(colour.mRed) + int(colour.mGreen) + int(colour.mBlue) < kSampleEffectsSlotDarkSelectionSum;
}

// Nests one-pixel rectangles inwards, so the outline never grows beyond the given rectangle. With
// width 2 the second one starts one pixel further in and is two pixels smaller in both directions.
void SampleEffectsSlotOutline(TSurface& port, const TRectT<int>& rect, const TColor& colour, float opacity,
                              int width) {
  for (int inset = 0; inset < width; ++inset) {
    port.DrawRect({rect.mX + inset, rect.mY + inset, rect.mWidth - 2 * inset, rect.mHeight - 2 * inset}, colour,
                  opacity);
  }
}

}  // namespace

TSampleEffectsMixerDeviceView::TSampleEffectsMixerDeviceView(TView* row, TSampleEffectsMixerRowOwner* mixer,
                                                             TFilterDevice* device)
    : mDevice(device), mRow(row), mMixer(mixer) {
  SetSize(kWidth, kHeight);
  if (mDevice) {
    mLinkType = int(mDevice->mLinkType.Value());
  }
  // The caches are filled before Watch registers, so the first notification is compared with real
  // state. The result is of no use here.
  UpdateSelectionState();
  Watch(true);
}

TSampleEffectsMixerDeviceView::~TSampleEffectsMixerDeviceView() { Watch(false); }

// Looked up on each call, because a device can move between containers. Gives null without a
// device or when its container is not a sample device chain.
TSampleFilterDeviceChain* TSampleEffectsMixerDeviceView::Chain() const {
  return mDevice ? dynamic_cast<TSampleFilterDeviceChain*>(TFilterDevice::GetOwningDeviceContainer(mDevice.Get()))
                 : nullptr;
}

TInstrumentSampleGenerator* TSampleEffectsMixerDeviceView::Generator() const {
  const TSampleFilterDeviceChain* chain = Chain();
  return chain ? GetOwningSampleGenerator(chain) : nullptr;
}

// Attaching and detaching build the same list, so whatever is added here is also released by the
// destructor.
void TSampleEffectsMixerDeviceView::Watch(bool watch) {
  using TSelf = TSampleEffectsMixerDeviceView;
  TFilterDevice* device = mDevice.Get();
  if (!device) {
    return;
  }
  const TObservable::TBoundNotifier redraw = TObservable::BindDidChange<&TSelf::Invalidate>(this);
  std::vector<std::pair<TObservable*, TObservable::TBoundNotifier>> watched{
      {&device->NameChangedObservable(), redraw},
      {&device->mCustomDeviceName, redraw},
      {&device->mIsSelected, TObservable::Bind(this, &TSelf::OnSelectionChanged)},
      {&device->mLinkType, TObservable::Bind(this, &TSelf::OnLinkTypeChanged)}};
  if (TFilterDeviceIsActiveParameter* active = device->IsActiveParameter()) {
    watched.emplace_back(&active->mValue, redraw);
  }
  if (watch) {
    // Remembered only when attaching. At detaching the device may have left its chain, Generator()
    // would then give null, and the registration with the generator would stay behind.
    mWatchedGenerator = Generator();
  }
  if (TInstrumentSampleGenerator* generator = mWatchedGenerator.Get()) {
    watched.emplace_back(&generator->SelectedDeviceChainChangedObservable(),
                         TObservable::Bind(this, &TSelf::OnSelectionChanged));
  }
  for (const auto& [observable, notifier] : watched) {
    FollowObservable(*observable, watch, notifier, TObservable::kDeliverDirect);
  }
}

void TSampleEffectsMixerDeviceView::OnSelectionChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange && UpdateSelectionState()) {
    Invalidate();
  }
}

void TSampleEffectsMixerDeviceView::OnLinkTypeChanged(TObservable*, int code) {
  if (code != TObservable::kDidChange || !mDevice) {
    return;
  }
  const int type = int(mDevice->mLinkType.Value());
  if (AssignIfChanged(mLinkType, type)) {
    Invalidate();
  }
}

// Returns whether a cached flag changed, so callers redraw only when needed. Without a generator
// the flags keep their last values.
bool TSampleEffectsMixerDeviceView::UpdateSelectionState() {
  const TSampleFilterDeviceChain* chain = Chain();
  const TInstrumentSampleGenerator* generator = chain ? GetOwningSampleGenerator(chain) : nullptr;
  if (!generator) {
    return false;
  }
  const bool chainSelected = generator->GetSelectedDeviceChainIndex() == generator->IndexOfDeviceChain(chain);
  // Both conditions are needed: a device marked selected in chain 2 is not highlighted while chain
  // 0 is the selected one.
  const bool highlighted = chainSelected && mDevice->mIsSelected.Value();
  const bool changed = chainSelected != mChainSelected || highlighted != mHighlighted;
  mChainSelected = chainSelected;
  mHighlighted = highlighted;
  return changed;
}

// A device without an active parameter never counts as bypassed.
bool TSampleEffectsMixerDeviceView::IsBypassed() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFilterDeviceIsActiveParameter* active = mDevice ? mDevice->IsActiveParameter() : nullptr;
  return active && active->mValue.Value() <= kSampleEffectsSlotActiveThreshold;
}

TString TSampleEffectsMixerDeviceView::ShownName() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mDevice) {
    return TString();
  }
  const TString& custom = mDevice->mCustomDeviceName.Value();
  // A custom name wins over the device's own title; the plug-in type prefix is stripped from
  // either.
  TString name = StripAudioPluginTypePrefix(custom.IsEmpty() ? mDevice->GetViewTitle() : custom);
  // Only names starting with one of these two marks are changed: "#A>B" gets the arrowhead, "A>B"
  // keeps its sign. The empty test must come first, as it guards the access to the first
  // character.
  if (!name.IsEmpty() && (name[0] == u'*' || name[0] == u'#')) {
    for (int at = name.FindChar(u'>'); at >= 0; at = name.FindChar(u'>', at + 1)) {
      name.SetCharAt(at, kSampleEffectsSlotArrowhead);
    }
  }
  return name;
}

TString TSampleEffectsMixerDeviceView::ShortenedName() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return AbbreviateTextToWidth(ShownName(), Width() - kSampleEffectsSlotTextInset, kSampleEffectsSlotFontRole);
}

TColor TSampleEffectsMixerDeviceView::TextColor() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TColor font = SampleDeviceChainSkinColour(&TSkinColors::mButton_Font);
  // Full font colour needs both an active device and a selected chain. Otherwise the font colour
  // is blended into the button background, and bypass decides the amount even in an unselected
  // chain.
  if (!IsBypassed() && mChainSelected) {
    return font;
  }
  TColor colour = SampleDeviceChainSkinColour(&TSkinColors::mButton_Back);
  colour.Blend(font, IsBypassed() ? kSampleEffectsSlotBypassedBlend : kSampleEffectsSlotOtherChainBlend);
  return colour;
}

bool TSampleEffectsMixerDeviceView::WantsMouseCapture(int, int, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A right click belongs to the row's menu: no capture, so no drag either.
  return !(modifiers & kMouseRightHeld);
}

void TSampleEffectsMixerDeviceView::SelectDeviceAndChain() {
  TSampleFilterDeviceChain* chain = Chain();
  TInstrumentSampleGenerator* generator = chain ? GetOwningSampleGenerator(chain) : nullptr;
  if (!generator) {
    return;
  }
  // Selecting sends notifications and calls the mixer, which may drop this slot; the reference
  // keeps it alive until the method returns.
  const TPtr<TSampleEffectsMixerDeviceView> keep(this);
  generator->SelectDeviceChain(generator->IndexOfDeviceChain(chain));
  chain->SelectDevice(mDevice.Get());
  // Read after both selections, since they may have removed the row. The mixer is told last and so
  // finds chain and device already selected.
  TSampleEffectsMixerRowOwner* mixer = mRow.Get() ? mMixer.Get() : nullptr;
  if (mixer) {
    mixer->OnSelectionChanged();
  }
}

bool TSampleEffectsMixerDeviceView::OnLeftButtonDown(int, int, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (modifiers & kMouseAlt) {
    if (mDevice && mDevice->IsActiveParameter()) {
      const TManeuverScope step(mDevice->GetDocumentRoot());
      // The present bypass state is the new active value, which makes this a toggle: a bypassed
      // device gets true and becomes active. The selection stays as it was.
      mDevice->SetActiveAudioValue(IsBypassed());
    }
    return true;
  }
  SelectDeviceAndChain();
  return true;
}

bool TSampleEffectsMixerDeviceView::OnLeftDoubleClick(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mDevice && mDevice->HasExternalEditor()) {
    mDevice->SetExternalEditorOpen(!mDevice->IsExternalEditorOpen());
  }
  return true;
}

bool TSampleEffectsMixerDeviceView::OnMouseDrag(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mDevice || !IsDragGesture(x, y)) {
    return false;
  }
  const TPointT<int> press = LastPressPosition();
  // Press position relative to the slot: a press at 110 on a slot starting at 100 gives 10. The
  // current pointer would be wrong, as it has already moved when the gesture is recognised.
  const TPointT<int> hotSpot{press.mX - AbsolutePosition().mX, press.mY - AbsolutePosition().mY};
  std::vector<TDragContent::TDragImage> images{{new TCaptureView(this), hotSpot}};
  TView* row = mRow.Get();
  // The drag source is the view two levels above the row, or null when the row is gone or has no
  // parent.
  TView* source = row && row->Parent() ? row->Parent()->Parent() : nullptr;
  const TPtr<TDragContent> content(new TExistingFilterDeviceDragContent(source, mDevice.Get(), std::move(images)));
  SetCurrentDragContent(content.Get());
  return true;
}

void TSampleEffectsMixerDeviceView::OnFocusChanged(TFocusRootView*, TFocusRootView*, bool) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Focus only changes the selection colour, which is used for the highlight and the link frames;
  // other slots look the same either way.
  if (mHighlighted || mLinkType != 0) {
    Invalidate();
  }
}

TString TSampleEffectsMixerDeviceView::TooltipText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString full = ShownName();
  // A tooltip appears only when the name had to be shortened.
  return ShortenedName() == full ? TString() : full;
}

void TSampleEffectsMixerDeviceView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> rect = AbsoluteRect();
  if (TSkin* skin = TSkin::Current()) {
    // Drawn one pixel wider on both sides than the slot itself.
    skin->DrawPlainButton(port, {rect.mX - 1, rect.mY, rect.mWidth + 2, rect.mHeight}, 0, nullptr, TString(), 0,
                          kSampleEffectsSlotFontRole, true);
  }
  const TRectT<int> inner{rect.mX, rect.mY + 1, rect.mWidth, rect.mHeight - 2};
  const TColor selection = SampleEffectsSlotSelectionColour(IsInFocusChain());
  const bool dark = SampleEffectsSlotIsDark(selection);
  const int outline = dark ? 2 : 1;
  // The highlight takes precedence: a selected device shows no link frame.
  if (mHighlighted) {
    SampleEffectsSlotOutline(port, inner, selection, 1.0f, outline);
  } else if (mLinkType == TFilterDevice::kLinkOutgoing) {
    if (TSkin* skin = TSkin::Current()) {
      if (dark) {
        skin->DrawDashedFrame(port, inner, selection);
      } else {
        skin->DrawDottedFrame(port, inner, selection);
      }
    }
  } else if (mLinkType == TFilterDevice::kLinkIncoming) {
    port.FillRect(inner, selection, 0.25f);
    SampleEffectsSlotOutline(port, inner, selection, 0.5f, outline);
  }
  // Slots this narrow keep their frame but get neither name nor bypass line.
  if (rect.mWidth <= kNameMinimumWidth) {
    return;
  }
  const TColor colour = TextColor();
  DrawTextInRect(port, rect, ShortenedName(), 2, colour, kSampleEffectsSlotFontRole);
  if (IsBypassed()) {
    // Strikes the name through at half height, inset on both sides: a slot 60 pixels wide gets a
    // line of 52.
    port.DrawHorizontalLine({rect.mX + kSampleEffectsSlotTextInset, rect.mY + rect.mHeight / 2},
                            rect.mWidth - 2 * kSampleEffectsSlotTextInset, colour, 1.0f);
  }
}
