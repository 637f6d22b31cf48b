/*
 * Turns model notifications into a small icon and tooltip. The constructor subscribes to the
 * parameter, the song's pattern sequence and its pattern pool; the shared handler drops events
 * that cannot concern this parameter or the current pattern, UpdateState chooses icon and tooltip,
 * and Draw paints the result. The icons live in a global storage slot shared by the indicators of
 * an instance and are counted by Acquire and Release, so each constructor call must be paired with
 * a destructor call. Mouse clicks run the other way: they navigate in the pattern pool or offer
 * menu entries that delete from it. The install functions at the end make this view the one
 * created for parameters.
 */
#include "views/envelope_editor/AutomationStateView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/surface/Surface.h"
#include "base/core/AssignIfChanged.h"
#include "base/core/WeakPtr.h"
#include "base/globals/GlobalStorage.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/pattern/PatternPool.h"
#include "model/pattern/PatternPoolEvents.h"
#include "model/pattern/PatternSequence.h"
#include "model/pattern/PatternSequenceEvents.h"
#include "model/pattern/PatternTrackAliasChangedObservable.h"
#include "model/pattern/TrackAutomationEventObservable.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "views/envelope_editor/ParameterAutomationView.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <array>

namespace {
// Named, so that its short names stay apart from those of the files a unity build joins.
namespace automation_state_view {

// The view is taller than the icon (18 pixels), so Draw centres the square instead of drawing at
// the view's corner.
constexpr int kAutomationIconSize = 12;
constexpr float kAutomationStepMilliseconds = 2000.0f;
// Serves both as the icon kind and as the index in mIcons: three kinds with two states each fill
// slots 0 to 5, so the macro icon lands in slot 6. A further two-state kind would shift it.
constexpr int kAutomationMacroIcon = 6;

// The instance's icons, coloured with its skin, and its live indicators.
struct TAutomationStateResources {
  // Envelope, envelope and pattern, pattern: active then inactive; the macro icon last.
  std::array<TPtr<TBitmap>, 7> mIcons;
  // Raised by each constructor and lowered by each destructor; the icons are freed when it reaches
  // zero.
  int mViewCount = 0;
};

// Null before the first indicator of the instance and again after the release, so callers have to
// test the result.
TAutomationStateResources* InstanceAutomationResources() {
  return static_cast<TAutomationStateResources*>(GetGlobalStorageSlot(kGlobalStorageSlotAutomationStateResources));
}

// The order is the icon kind: file i fills slot 2 * i (active) and slot 2 * i + 1 (inactive), so
// reordering the files changes what InstanceIcon returns.
const char16_t* const kAutomationIconFiles[] = {u"Icons/Automation_Envelope.bmp",
                                                u"Icons/Automation_EnvelopeAndPattern.bmp",
                                                u"Icons/Automation_Pattern.bmp"};

// Runs once after loading and again on a skin change. Without skin colours the icons keep the
// colours they have.
void ColourAutomationIcons(TAutomationStateResources& resources) {
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  for (size_t i = 0; i < resources.mIcons.size(); ++i) {
    auto* icon = dynamic_cast<TRecolorableBitmap*>(resources.mIcons[i].Get());
    // The cast also yields null for an empty slot, so an icon whose file failed to load is passed
    // over here.
    if (!icon) {
      continue;
    }
    // Even slots are the active variants, so 0, 2 and 4 take the value box colours and 1, 3 and 5
    // the body colours. The macro icon has no inactive variant and counts as active.
    const bool active = i == kAutomationMacroIcon || i % 2 == 0;
    if (active) {
      icon->SetRecolor(true, colours->mValueBox_Back.Value(), colours->mValueBox_Font.Value());
    } else {
      icon->SetRecolor(true, colours->mBody_Back.Value(), colours->mBody_Font.Value());
    }
  }
}

// A file that cannot be read leaves a null pointer instead of passing the exception on; the
// indicator then falls back to the plain box in Draw. With colourKey set, black becomes the
// transparent colour.
TPtr<TBitmap> LoadAutomationIcon(const char16_t* file, bool colourKey) {
  try {
    TPtr<TRecolorableBitmap> icon(new TRecolorableBitmap(TString(file)));
    icon->Load();
    if (colourKey) {
      icon->SetColorKey(true, TColor(0, 0, 0));
    }
    return TPtr<TBitmap>(icon.Get());
  } catch (const TReadableException&) {
    return TPtr<TBitmap>();
  }
}

// Loads the icons for the first indicator of an instance and only counts up for later ones. Each
// call needs one ReleaseAutomationResources(false).
TAutomationStateResources& AcquireAutomationResources() {
  TAutomationStateResources* resources = InstanceAutomationResources();
  if (!resources) {
    resources = new TAutomationStateResources();
    // Each file is loaded twice because the recolouring is a setting of the bitmap object: one
    // shared bitmap could not show the active and the inactive colours at once.
    for (int i = 0; i < 3; ++i) {
      resources->mIcons[size_t(2 * i)] = LoadAutomationIcon(kAutomationIconFiles[i], true);
      resources->mIcons[size_t(2 * i + 1)] = LoadAutomationIcon(kAutomationIconFiles[i], true);
    }
    resources->mIcons[kAutomationMacroIcon] = LoadAutomationIcon(u"Icons/Automation_Macro.bmp", false);
    ColourAutomationIcons(*resources);
    SetGlobalStorageSlot(kGlobalStorageSlotAutomationStateResources, resources);
  }
  ++resources->mViewCount;
  return *resources;
}

// With all set, the set goes whatever the count is; otherwise one user is taken off first. With
// two indicators, the first release leaves a count of 1 and keeps the icons, the second reaches 0
// and deletes them.
void ReleaseAutomationResources(bool all) {
  TAutomationStateResources* resources = InstanceAutomationResources();
  if (resources && (all || --resources->mViewCount <= 0)) {
    // The slot is emptied before the delete so that a lookup finds null rather than a dangling
    // pointer. A later release in the same instance then does nothing.
    SetGlobalStorageSlot(kGlobalStorageSlotAutomationStateResources, nullptr);
    delete resources;
  }
}

// The creator function that gets installed. Its signature has to match what
// InstallParameterAutomationViewCreator takes, because new instances receive its address as an
// untyped pointer.
TPtr<TView> CreateAutomationStateViewFor(TFilterDeviceParameter* parameter) {
  if (!parameter) {
    return TPtr<TView>();
  }
  return TPtr<TView>(new TAutomationStateView(parameter));
}

// Storage slots hold untyped pointers, so the function's address itself is the value a new
// instance finds in its slot.
void* AutomationCreatorForNewInstances() {
  return reinterpret_cast<void*>(&CreateAutomationStateViewFor);
}

// Replaces the creator above after removal, so that instances made later start with an empty slot.
void* NoAutomationCreatorForNewInstances() { return nullptr; }

// An instance that goes while indicators of it still live takes its icons along.
void DestroyAutomationResources(void* resources) { delete static_cast<TAutomationStateResources*>(resources); }

}  // namespace automation_state_view
}  // namespace

using namespace automation_state_view;

TAutomationStateView::TOpenAutomationEditorHook TAutomationStateView::sOpenAutomationEditorHook = nullptr;

// Subscriptions made here must be mirrored one by one in the destructor. Both pointers may be
// null: without a parameter or song the matching subscriptions are skipped and the view stays
// passive.
TAutomationStateView::TAutomationStateView(TFilterDeviceParameter* parameter) : mParameter(parameter) {
  SetSize(kAutomationIconSize, 18);
  TDocumentRoot* root = parameter ? parameter->GetDocumentRoot() : nullptr;
  auto* song = dynamic_cast<TKorvaneSong*>(root);
  // The song that owns the parameter comes first; the instance's song stands in when the parameter
  // has no document root or its root is not a song.
  mSong = song ? song : TKorvaneSong::Instance();
  if (mParameter) {
    mParameter->AutomationStateObservable().AddNotifier(this, &TAutomationStateView::OnAutomationStateChanged);
    mParameter->MappingStateChangedObservable().AddNotifier(this, &TAutomationStateView::OnAutomationStateChanged);
  }
  if (TKorvaneSong* current = mSong.Get()) {
    // The position matters because the bright or dim state depends on the pattern at the current
    // position, which changes when the position moves even though no automation does.
    current->PatternSequence().mCurrentPosition.AddNotifier(this, &TAutomationStateView::OnAutomationStateChanged);
    current->PatternSequence().AssignmentChangedObservable().AddNotifier(this, &TAutomationStateView::OnAutomationStateChanged);
    TPatternPool& pool = current->PatternPool();
    pool.NumberOfLinesChangedObservable().AddNotifier(this, &TAutomationStateView::OnAutomationStateChanged);
    pool.AliasChangedObservable().AddNotifier(this, &TAutomationStateView::OnAutomationStateChanged);
    pool.AutomationAddedObservable().AddNotifier(this, &TAutomationStateView::OnAutomationStateChanged);
    pool.AutomationRemovedObservable().AddNotifier(this, &TAutomationStateView::OnAutomationStateChanged);
  }
  // Has to come before UpdateState, because InstanceIcon returns null while the instance has no
  // icon set.
  AcquireAutomationResources();
  UpdateState();
}

TAutomationStateView::~TAutomationStateView() {
  if (mParameter) {
    mParameter->AutomationStateObservable().RemoveNotifier(this, &TAutomationStateView::OnAutomationStateChanged);
    mParameter->MappingStateChangedObservable().RemoveNotifier(this, &TAutomationStateView::OnAutomationStateChanged);
  }
  // mSong is set only in the constructor, so this is the same song that was subscribed to there.
  if (TKorvaneSong* current = mSong.Get()) {
    current->PatternSequence().mCurrentPosition.RemoveNotifier(this, &TAutomationStateView::OnAutomationStateChanged);
    current->PatternSequence().AssignmentChangedObservable().RemoveNotifier(this,
                                                                             &TAutomationStateView::OnAutomationStateChanged);
    TPatternPool& pool = current->PatternPool();
    pool.NumberOfLinesChangedObservable().RemoveNotifier(this, &TAutomationStateView::OnAutomationStateChanged);
    pool.AliasChangedObservable().RemoveNotifier(this, &TAutomationStateView::OnAutomationStateChanged);
    pool.AutomationAddedObservable().RemoveNotifier(this, &TAutomationStateView::OnAutomationStateChanged);
    pool.AutomationRemovedObservable().RemoveNotifier(this, &TAutomationStateView::OnAutomationStateChanged);
  }
  // Lets go of the view's own reference first, so that the shared set is released without this
  // view still pointing at one of its bitmaps.
  mIcon = nullptr;
  ReleaseAutomationResources(false);
}

TBitmap* TAutomationStateView::InstanceIcon(int kind, bool active) {
  TAutomationStateResources* resources = InstanceAutomationResources();
  if (!resources || kind < 0 || kind > kAutomationMacroIcon) {
    return nullptr;
  }
  // Example: kind 1 active gives slot 2, kind 2 inactive gives slot 5. The macro kind ignores the
  // active flag.
  const size_t index = kind == kAutomationMacroIcon ? size_t(kind) : size_t(2 * kind + (active ? 0 : 1));
  return resources->mIcons[index].Get();
}

int TAutomationStateView::InstanceViewCount() {
  const TAutomationStateResources* resources = InstanceAutomationResources();
  return resources ? resources->mViewCount : 0;
}

// One handler for all subscriptions; the sender's dynamic type tells which event it is. Senders
// that match none of the casts, such as the parameter's own observables or the sequence position,
// go straight to UpdateState.
void TAutomationStateView::OnAutomationStateChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  // Events about other sequence positions, patterns or parameters change nothing here.
  if (mSong) {
    // Example: with the sequence at position 5, a new assignment at position 3 is ignored, while
    // one at position 5 swaps the current pattern and needs a refresh. Line count and alias events
    // are compared by pattern index instead, since one pattern can stand at several positions.
    const TPatternSequence& sequence = mSong->PatternSequence();
    if (const auto* assignment = dynamic_cast<const TPatternSequenceAssignmentChangedObservable*>(sender)) {
      if (assignment->mPosition != sequence.CurrentPosition()) {
        return;
      }
    } else if (const auto* lines = dynamic_cast<const TNumberOfLinesInPatternChangedObservable*>(sender)) {
      if (lines->mPatternIndex != sequence.GetCurrentPatternIndex()) {
        return;
      }
    } else if (const auto* alias = dynamic_cast<const TPatternTrackAliasChangedObservable*>(sender)) {
      if (alias->mPatternIndex != sequence.GetCurrentPatternIndex()) {
        return;
      }
    } else if (const auto* automation = dynamic_cast<const TTrackAutomationEventObservable*>(sender)) {
      if (automation->mpParameter.Get() != mParameter.Get()) {
        return;
      }
    }
  }
  UpdateState();
}

// Follows parameter, owning device and device container. A null at any step ends in false, so a
// true result also guarantees that mParameter is set; the click handlers rely on this.
bool TAutomationStateView::IsTrackDeviceParameter() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFilterDevice* device = mParameter ? TFilterDeviceParameter::GetOwningFilterDevice(mParameter.Get()) : nullptr;
  const TFilterDeviceContainer* chain = device ? TFilterDevice::GetOwningDeviceContainer(device) : nullptr;
  return dynamic_cast<const TTrackFilterDeviceChain*>(chain) != nullptr;
}

// Asks the parameter's overall flag first and searches the current pattern only when that is set.
// Like its sibling below, it returns false without a song or parameter.
bool TAutomationStateView::HasEnvelopesHere() const {
  return mSong && mParameter && mParameter->IsAutomatedByEnvelope() &&
         mSong->PatternPool().HasEnvelopeInCurrentPattern(mParameter.Get());
}

bool TAutomationStateView::HasCommandsHere() const {
  return mSong && mParameter && mParameter->IsAutomatedByPattern() &&
         mSong->PatternPool().HasPatternCommandsInCurrentPattern(mParameter.Get());
}

// While the view is hidden, it only notes that a refresh is due, and OnVisibilityChanged makes up
// for it. Many notifications to a hidden indicator thus cost one update when it appears.
void TAutomationStateView::UpdateState() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsVisibleInTree()) {
    mUpdatePending = true;
    return;
  }
  mUpdatePending = false;
  if (!mParameter) {
    return;
  }
  TBitmap* icon = nullptr;
  TString tooltip;
  if (IsTrackDeviceParameter()) {
    const bool env = mParameter->IsAutomatedByEnvelope();
    const bool cmd = mParameter->IsAutomatedByPattern();
    if (!env && !cmd) {
      tooltip = ExpandProductPlaceholders(u"This parameter is not automated.") +
                TString(
                    u" Click to open the automation editor or move the nearby control with the right mouse "
                    u"button.");
    } else {
      // Either kind of automation in the current pattern is enough. A parameter with envelopes
      // only in other patterns but commands in this one gets slot 2, the active combined icon;
      // with neither here it gets slot 3.
      const bool active = (env && HasEnvelopesHere()) || (cmd && HasCommandsHere());
      if (env && cmd) {
        icon = InstanceIcon(1, active);
        tooltip = ExpandProductPlaceholders(
            u"This parameter is automated by both pattern commands and envelopes.\nClick to go "
            u"to the next (or previous with SHIFT) automation in the pattern.");
      } else if (env) {
        icon = InstanceIcon(0, active);
        tooltip = ExpandProductPlaceholders(
            u"This parameter is automated by envelopes.\nClick to open the envelope automation editor.");
      } else {
        icon = InstanceIcon(2, active);
        tooltip = ExpandProductPlaceholders(
            u"This parameter is automated by pattern commands.\nClick to go to the next (or "
            u"previous with SHIFT) command in the pattern.");
      }
    }
  } else if (mParameter->IsMacroMapped()) {
    icon = InstanceIcon(kAutomationMacroIcon, true);
    switch (mParameter->MacroIndex()) {
      case -3:
        tooltip = TString(u"This parameter is automated by the channel pressure macro.");
        break;
      case -2:
        tooltip = TString(u"This parameter is automated by the modulation wheel macro.");
        break;
      case -1:
        tooltip = TString(u"This parameter is automated by the pitch-bend macro.");
        break;
      default:
        // Macro indices start at zero and the text at one, so index 0 reads "macro 1". Negative
        // indices are the special controllers handled above.
        tooltip = TString(u"This parameter is automated by macro ") +
                  FormatInt(mParameter->MacroIndex() + 1, TString(u"%d")) + TString(u".");
        break;
    }
  } else {
    tooltip = ExpandProductPlaceholders(u"This parameter is not automated.");
  }
  SetTooltip(tooltip);
  // The tooltip can change without a new icon, so it is set each time, while a repaint is
  // requested only when the icon pointer differs.
  if (AssignIfChanged(mIcon, icon)) {
    Invalidate();
  }
}

void TAutomationStateView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRectT<int> rect = AbsoluteRect();
  // At the initial size of 12 by 18 the icon starts 0 pixels from the left and 3 from the top.
  const TPointT<int> origin(rect.mX + (rect.mWidth - kAutomationIconSize) / 2,
                            rect.mY + (rect.mHeight - kAutomationIconSize) / 2);
  if (mIcon) {
    mIcon->Draw(port, origin, 1.0f);
    return;
  }
  // Without an icon, either because nothing automates the parameter or because the file did not
  // load, a darkened box of 10 by 10 pixels marks the place.
  const TSkinColors* colours = TSkinColors::Instance();
  TSkin* skin = TSkin::Instance();
  if (!colours || !skin) {
    return;
  }
  const TColor back = colours->mBody_Back.Value();
  const TRectT<int> box(origin.mX + 1, origin.mY + 1, kAutomationIconSize - 2, kAutomationIconSize - 2);
  skin->FillRoundedFrame(port, box, back * 0.75f, back * 0.5f);
}

void TAutomationStateView::OnVisibilityChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mUpdatePending && IsVisibleInTree()) {
    UpdateState();
  }
}

// The icon set is shared, so each indicator that gets this call recolours all of it; repeating
// that with the same colours changes nothing. The explicit repaint is needed because the bitmap
// pointers stay the same and UpdateState would see no difference.
void TAutomationStateView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TAutomationStateResources* resources = InstanceAutomationResources()) {
    ColourAutomationIcons(*resources);
  }
  Invalidate();
}

bool TAutomationStateView::OnLeftButtonUp(int, int, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsEnabled() || !HasMouseCapture() || !IsTrackDeviceParameter() || !mSong) {
    return false;
  }
  // Pattern commands win over envelopes: a parameter automated by both jumps to a command, and the
  // editor hook is tried only when there are no commands. The click counts as handled even if no
  // hook is set.
  if (mParameter->IsAutomatedByPattern()) {
    if (modifiers & kMouseShift) {
      mSong->PatternPool().SelectPreviousPatternCommand(mParameter.Get());
    } else {
      mSong->PatternPool().SelectNextPatternCommand(mParameter.Get());
    }
  } else if (sOpenAutomationEditorHook) {
    sOpenAutomationEditorHook(mParameter.Get());
  }
  return true;
}

bool TAutomationStateView::OnRightButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Repeated events of a held button are refused, so one press opens one menu.
  if (!IsEnabled() || !HasMouseCapture() || !IsTrackDeviceParameter() || (modifiers & kMouseAutoRepeat)) {
    return false;
  }
  new TContextMenu(this, TString(u"DSP Device Automation"), ContextMenuEntries(), TPointT<int>(x, y), false);
  return true;
}

// Needs mSong and mParameter; it is reached through menu entries, which are built only when both
// are set. The step is named before the first deletion, and the loop covers every pattern in the
// pool, whether or not the sequence uses it.
void TAutomationStateView::DeleteEnvelopesInSong() {
  mSong->SetManeuverName(ExpandProductPlaceholders(u"Delete Automation in Song"), false, kAutomationStepMilliseconds);
  TPatternPool& pool = mSong->PatternPool();
  for (int pattern = 0; pattern < pool.NumberOfPatterns(); ++pattern) {
    pool.DeleteEnvelope(pattern, mParameter.Get());
  }
}

void TAutomationStateView::DeletePatternCommandsInSong() {
  TPatternPool& pool = mSong->PatternPool();
  for (int pattern = 0; pattern < pool.NumberOfPatterns(); ++pattern) {
    pool.DeletePatternCommands(pattern, mParameter.Get());
  }
}

void TAutomationStateView::DeleteAllAutomationInSong() {
  mSong->SetManeuverName(ExpandProductPlaceholders(u"Delete All Automation in Song"), false,
                         kAutomationStepMilliseconds);
  DeletePatternCommandsInSong();
  DeleteEnvelopesInSong();
}

// Enabled states are a snapshot taken when the menu is built, while the actions look up the
// current pattern when they run. The list is empty without a song or parameter.
TMenuEntry::TEntries TAutomationStateView::ContextMenuEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TMenuEntry::TEntries entries;
  if (!mSong || !mParameter) {
    return entries;
  }
  const bool env = mParameter->IsAutomatedByEnvelope();
  const bool cmd = mParameter->IsAutomatedByPattern();
  const bool envHere = HasEnvelopesHere();
  const bool cmdHere = HasCommandsHere();
  const auto add = [](TMenuEntry::TEntries& list, const char16_t* name, bool enabled, bool group,
                      TMenuEntry::TAction action) {
    TPtr<TMenuEntry> entry = TMenuEntry::Named(name, std::move(action), group, enabled);
    list.push_back(entry);
  };
  const TWeakPtr<TAutomationStateView> weak(this);
  // Wraps an action for a menu that may outlive the view. The weak pointer turns the action into a
  // no-op once the view is gone, the strong one keeps the view alive while the action runs, and
  // the scope spans its changes to the song. Actions are plain function pointers, so their lambdas
  // cannot capture anything and work on the view passed in.
  const auto run = [weak](void (*what)(TAutomationStateView&)) {
    return [weak, what] {
      if (TAutomationStateView* view = weak.Get()) {
        const TPtr<TAutomationStateView> keep(view);
        const TManeuverScope step(view->mSong.Get());
        what(*view);
      }
    };
  };
  // Left out rather than greyed when the current pattern has no envelope. The next entry therefore
  // begins a group only if envHere is true, which avoids a separator at the top of the menu.
  if (envHere) {
    add(entries, u"Open Envelope Editor", sOpenAutomationEditorHook != nullptr, false, run([](TAutomationStateView& v) {
          if (sOpenAutomationEditorHook) {
            sOpenAutomationEditorHook(v.mParameter.Get());
          }
        }));
  }
  // Enabled by commands anywhere, not just in the current pattern, unlike the deletion entries for
  // the current pattern below.
  add(entries, u"Go to Next Pattern Command", cmd, envHere, run([](TAutomationStateView& v) {
        v.mSong->PatternPool().SelectNextPatternCommand(v.mParameter.Get());
      }));
  add(entries, u"Go to Previous Pattern Command", cmd, false, run([](TAutomationStateView& v) {
        v.mSong->PatternPool().SelectPreviousPatternCommand(v.mParameter.Get());
      }));
  TMenuEntry::TEntries deletions;
  add(deletions, u"All Envelopes in Current Pattern", envHere, false, run([](TAutomationStateView& v) {
        v.mSong->PatternPool().DeleteEnvelope(v.mSong->PatternSequence().GetCurrentPatternIndex(), v.mParameter.Get());
      }));
  add(deletions, u"All Envelopes in Song", env, false,
      run([](TAutomationStateView& v) { v.DeleteEnvelopesInSong(); }));
  add(deletions, u"All Pattern Commands in Current Pattern", cmdHere, true, run([](TAutomationStateView& v) {
        v.mSong->PatternPool().DeletePatternCommands(v.mSong->PatternSequence().GetCurrentPatternIndex(),
                                                     v.mParameter.Get());
      }));
  add(deletions, u"All Pattern Commands in Song", cmd, false,
      run([](TAutomationStateView& v) { v.DeletePatternCommandsInSong(); }));
  add(deletions, u"All Automation in Song", env || cmd, true,
      run([](TAutomationStateView& v) { v.DeleteAllAutomationInSong(); }));
  TPtr<TMenuEntry> deleteMenu(new TMenuEntry(deletions));
  deleteMenu->mName = TString(u"Delete");
  deleteMenu->mBeginsGroup = true;
  entries.push_back(deleteMenu);
  return entries;
}

// Three registrations work together: the creator for the running instance, the same creator for
// instances made later, and a destroyer that frees the icons if an instance ends with indicators
// still alive.
void InstallAutomationStateViewCreator() {
  InstallParameterAutomationViewCreator(&CreateAutomationStateViewFor);
  RegisterGlobalStorageCreator(kGlobalStorageSlotParameterAutomationViewCreator, &AutomationCreatorForNewInstances);
  RegisterGlobalStorageDestroyer(kGlobalStorageSlotAutomationStateResources, &DestroyAutomationResources);
}

// Stops new instances and then this one from creating indicators before the icons go. Indicators
// still alive hold their own reference to the current icon, and their destructors find the slot
// empty.
void RemoveAutomationStateViewCreator() {
  RegisterGlobalStorageCreator(kGlobalStorageSlotParameterAutomationViewCreator, &NoAutomationCreatorForNewInstances);
  InstallParameterAutomationViewCreator(nullptr);
  ReleaseAutomationResources(true);
}
