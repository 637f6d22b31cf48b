/*
 * Builds the options panel and dialog for one plug-in type and carries edits into the host's
 * plug-in cache and the open song. Each field and switch is bound to a getter and setter of the
 * options view, and each setter goes through Change, which edits the cached entry, hands it to the
 * host and then calls the apply function with the entry before and after. The dialog supplies an
 * apply function that finds the song through the owner view and updates the devices there that
 * hold the same plug-in. The owner view is borrowed, so CloseForOwner must be able to end the
 * dialog when that view goes.
 */
#include "views/plugins/AudioPluginOptionsDialog.h"

#include "base/desktop/MessageBoxes.h"
#include "base/text/Placeholders.h"
#include "document/DocumentList.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "gui/windows/chrome/WindowChrome.h"
#include "gui/windows/text/MultilineTextView.h"
#include "hosting/host/AudioPluginHost.h"
#include "model/devices/AudioPlugin.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/instrument/AudioPluginTypePrefixes.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "views/devices/FilterDeviceView.h"

#include <atomic>
#include <vector>

namespace {

constexpr int kPluginOptionsMargin = 4;
constexpr int kPluginOptionsSwitchStyle = 5;
constexpr int kPluginOptionsFieldStyle = 2;
constexpr int kPluginOptionsNoteGap = 4;
constexpr int kPluginOptionsGroupGap = 9;

// Shared by all options views of the process, so the reload hint appears once per run and not once
// per dialog.
std::atomic<bool> sPluginOptionsAutoScaleMessageShown{false};

// A negative style leaves the rack's background untouched. The outer rack uses this with -1, so
// only the sections inside it set a background style.
TPtr<TRackView> NewPluginOptionsRack(int backgroundStyle) {
  TPtr<TRackView> rack = new TUniformedColumnRack();
  rack->SetUniformMargin(kPluginOptionsMargin);
  rack->SetSpacing(0, kPluginOptionsMargin);
  if (backgroundStyle >= 0) {
    rack->SetBackgroundStyle(backgroundStyle);
  }
  return rack;
}

TPtr<TView> NewPluginOptionsTitle(const char16_t* text) {
  TPtr<TTextView> title = new TTextView(ExpandProductPlaceholders(text), 2, 0, 0);
  title->SetSize(TAudioPluginOptionsView::kTextWidth, TAudioPluginOptionsView::kRowHeight);
  // The returned pointer takes its hold on the view before the local one lets go, so the view
  // survives the change of pointer type.
  return TPtr<TView>(title.Get());
}

// Unlike the title, a note gets no fixed height here: only the width for its text is given, since
// the length of the notes varies.
TPtr<TView> NewPluginOptionsNote(const char16_t* text) {
  TPtr<TMultilineTextView> note = new TMultilineTextView({}, TAudioPluginOptionsView::kNoteStyle);
  note->SetText(ExpandProductPlaceholders(text), TAudioPluginOptionsView::kTextWidth);
  return TPtr<TView>(note.Get());
}

// An empty view one unit wide, which takes up height in a rack where a larger gap than the rack's
// own spacing is wanted.
TPtr<TView> NewPluginOptionsSpace(int height) {
  TPtr<TView> space = new TView();
  space->SetSize(1, height);
  return space;
}

// The plug-in devices of the song, in track order, then in instrument and sample chain order.
std::vector<TAudioPluginDevice*> SongPluginDevices(TKorvaneSong& song) {
  // The pointers are borrowed from the song's chains. Use the list at once and don't keep it
  // across changes to the tracks, instruments or devices.
  std::vector<TAudioPluginDevice*> devices;
  const auto collect = [&devices](const TFilterDeviceContainer& chain) {
    for (int i = 0; i < chain.DeviceCount(); ++i) {
      // The chains hold filter devices of other kinds too; the cast yields null for those and they
      // are skipped.
      if (auto* device = dynamic_cast<TAudioPluginDevice*>(chain.GetDevice(i))) {
        devices.push_back(device);
      }
    }
  };
  for (int i = 0; i < song.Tracks().Count(); ++i) {
    collect(song.Tracks().At(i)->FilterDevices());
  }
  for (int i = 0; i < song.Instruments().Count(); ++i) {
    const TInstrumentSampleGenerator& generator = song.Instruments().At(i)->SampleGenerator();
    for (int j = 0; j < generator.DeviceChains().Count(); ++j) {
      collect(*generator.DeviceChains().At(j));
    }
  }
  return devices;
}

}  // namespace

// ---- applying

void ApplyPluginOptionsToSong(TKorvaneSong* song, const TAudioPluginInfo& oldEntry, const TAudioPluginInfo& newEntry) {
  // Both names are handled as one change: if either differs, both are written to the devices.
  const bool namesChanged = oldEntry.mDisplayName != newEntry.mDisplayName ||
                            oldEntry.mShortDisplayName != newEntry.mShortDisplayName;
  // Stops when there is no song or when nothing the devices keep has changed. Visibility and
  // auto-scaling aren't compared, so SetVisible, which alters only mIsVisible, ends here without
  // walking the song.
  if (!song || (!namesChanged && oldEntry.mNeedsStaticProcessingBuffer == newEntry.mNeedsStaticProcessingBuffer &&
                oldEntry.mEnableAutoSuspending == newEntry.mEnableAutoSuspending &&
                oldEntry.mSupportsMultiProcessors == newEntry.mSupportsMultiProcessors)) {
    return;
  }
  for (TAudioPluginDevice* device : SongPluginDevices(*song)) {
    // The device's identifier carries a type prefix that the entry's document identifier lacks, so
    // it is stripped before comparing. Devices holding other plug-ins are left alone.
    if (StripAudioPluginTypePrefix(device->mPluginIdentifier.Value()) != newEntry.mDocumentIdentifier) {
      continue;
    }
    // Carries over one kind of change per call, the first that differs in this order. That suits
    // Change, whose callers each edit a single field; an entry with several differences would need
    // one call for each. Example: with equal names and equal static buffer flags, auto suspend
    // going from true to false reaches the third branch and calls SetAutoSuspend(false). The last
    // branch needs no test, because the early return has already ruled out the case where nothing
    // differs.
    if (namesChanged) {
      device->SetDisplayName(newEntry.mDisplayName);
      device->SetLinkTargetName(newEntry.mShortDisplayName);
      device->mPluginDisplayName = newEntry.mDisplayName;
      device->mPluginShortDisplayName = newEntry.mShortDisplayName;
    } else if (oldEntry.mNeedsStaticProcessingBuffer != newEntry.mNeedsStaticProcessingBuffer) {
      device->SetNeedsStaticProcessingBuffer(newEntry.mNeedsStaticProcessingBuffer);
    } else if (oldEntry.mEnableAutoSuspending != newEntry.mEnableAutoSuspending) {
      device->SetAutoSuspend(newEntry.mEnableAutoSuspending);
    } else {
      device->SetSupportsMultiProcessing(newEntry.mSupportsMultiProcessors);
    }
  }
}

// Finds the song through the owner view's device. A null view, a view without a device or a
// document root that isn't a song all give a null song, which the other overload ignores.
void ApplyPluginOptionsToSong(TFilterDeviceView* ownerView, const TAudioPluginInfo& oldEntry,
                              const TAudioPluginInfo& newEntry) {
  TFilterDevice* device = ownerView ? ownerView->Device() : nullptr;
  ApplyPluginOptionsToSong(device ? dynamic_cast<TKorvaneSong*>(device->GetDocumentRoot()) : nullptr, oldEntry,
                           newEntry);
}

// ---- the view

TAudioPluginOptionsView::TAudioPluginOptionsView(const TDeviceDescription& description, TFilterDeviceView* ownerView,
                                                 TAudioPluginOptionsApplyFunction apply)
    : mDescription(description), mOwnerView(ownerView), mApply(std::move(apply)) {
  // Without a host, or if the lookup fails, the panel is still built. The path and name used for
  // the lookup are the same pair Change later uses to write the entry back.
  if (TAudioPluginHost* host = TAudioPluginHost::Instance()) {
    mHasEntry = host->FindCachedPlugin(mDescription.mDevicePath, mDescription.mDeviceName, mEntry);
  }

  const TPtr<TRackView> outer = NewPluginOptionsRack(-1);
  mOuterRack = outer.Get();

  // 1. Names and visibility.
  const TPtr<TRackView> names = NewPluginOptionsRack(kSectionStyle);
  AppendChildView(*names, NewPluginOptionsTitle(u"Display Names/Categories").Get());
  mDisplayNameField = NewField(&TAudioPluginOptionsView::DisplayName, &TAudioPluginOptionsView::SetDisplayName);
  AppendChildView(*names, TPtr<TView>(new TViewPair(ExpandProductPlaceholders(u"Display name"),
                                                    mDisplayNameField.Get(), kLabelWidth))
                              .Get());
  mShortNameField = NewField(&TAudioPluginOptionsView::ShortName, &TAudioPluginOptionsView::SetShortName);
  AppendChildView(*names, TPtr<TView>(new TViewPair(ExpandProductPlaceholders(u"Short name"),
                                                    mShortNameField.Get(), kLabelWidth))
                              .Get());
  mVisibleSwitch = NewSwitch(&TAudioPluginOptionsView::Visible, &TAudioPluginOptionsView::SetVisible);
  AppendChildView(*names, TPtr<TView>(new TSwitchButtonViewPair<bool>(
                                          mVisibleSwitch.Get(),
                                          ExpandProductPlaceholders(u"Show in device browsers"), -1))
                              .Get());
  AppendChildView(*outer, names.Get());

  // 2. The note that the options hold for every instance.
  const TPtr<TRackView> note = NewPluginOptionsRack(kSectionStyle);
  AppendChildView(
      *note,
      NewPluginOptionsNote(
          u"Please note: All (compatibility) options are applied to ALL plugin instances of the same type.")
          .Get());
  AppendChildView(*outer, note.Get());

  // 3. "GUI Compatibility Options" concern only the editor scaling of a Windows 10 host; on
  // this system the section is left out.

  // 4. Audio compatibility.
  const TPtr<TRackView> audio = NewPluginOptionsRack(kSectionStyle);
  AppendChildView(*audio, NewPluginOptionsTitle(u"Audio Compatibility Options").Get());
  // Adds one group: the switch with its label, a small gap, the explanatory note and, except after
  // the last group, a larger gap. The button is taken by reference so that the member passed in
  // ends up holding the new switch.
  const auto addSwitch = [this, &audio](TPtr<TSwitchButton<bool>>& button, bool (TAudioPluginOptionsView::*getter)(),
                                        void (TAudioPluginOptionsView::*setter)(bool), const char16_t* label,
                                        const char16_t* text, bool last) {
    button = NewSwitch(getter, setter);
    AppendChildView(*audio, TPtr<TView>(new TSwitchButtonViewPair<bool>(button.Get(),
                                                                        ExpandProductPlaceholders(label), -1))
                                .Get());
    AppendChildView(*audio, NewPluginOptionsSpace(kPluginOptionsNoteGap).Get());
    AppendChildView(*audio, NewPluginOptionsNote(text).Get());
    if (!last) {
      AppendChildView(*audio, NewPluginOptionsSpace(kPluginOptionsGroupGap).Get());
    }
  };
  addSwitch(mStaticBuffersSwitch, &TAudioPluginOptionsView::StaticBuffers, &TAudioPluginOptionsView::SetStaticBuffers,
            u"Use static processing buffers",
            u"Try enabling this option when the plugin causes crackles. This option will make sure that the plugin's "
            u"processing functions are always called with the same number of sample frames.",
            false);
  addSwitch(mAutoSuspendSwitch, &TAudioPluginOptionsView::AutoSuspend, &TAudioPluginOptionsView::SetAutoSuspend,
            u"Auto suspend plugin when silent",
            u"Disable this option when the plugin should always run, even when no audio processing is necessary. May "
            u"be necessary for plugins which run their own internal sequencer.",
            false);
  addSwitch(mMultiProcessorSwitch, &TAudioPluginOptionsView::MultiProcessor,
            &TAudioPluginOptionsView::SetMultiProcessor, u"Can run in multi processor environments",
            u"Disable this option when you get crackles or even crashes when running multiple instances of this "
            u"plugin in a multi CPU environment.",
            true);
  AppendChildView(*outer, audio.Get());

  // The view takes its size from the rack once all sections are in it. The dialog reads that size
  // to lay out its frame, so sections added later would need the size set again.
  InsertChild(outer.Get(), 0);
  SetSize(outer->Width(), outer->Height());
}

// The linked value ties the button to the view: it reads through the getter, and a click writes
// through the setter and so through Change. The value belongs to this view and dies with it.
TPtr<TSwitchButton<bool>> TAudioPluginOptionsView::NewSwitch(bool (TAudioPluginOptionsView::*getter)(),
                                                             void (TAudioPluginOptionsView::*setter)(bool)) {
  TPtr<TSwitchButton<bool>> button =
      new TSwitchButton<bool>(new TLinkedViewValue<bool>(this, {this, getter}, {this, setter}), kPluginOptionsSwitchStyle);
  button->SetSize(kRowHeight, kRowHeight);
  return button;
}

TPtr<TTextField> TAudioPluginOptionsView::NewField(TString (TAudioPluginOptionsView::*getter)(),
                                                   void (TAudioPluginOptionsView::*setter)(TString)) {
  TPtr<TTextField> field =
      new TTextField(new TLinkedViewValue<TString>(this, {this, getter}, {this, setter}), kPluginOptionsFieldStyle);
  field->SetSize(kFieldWidth, kRowHeight);
  return field;
}

// The one path for every edit. The old entry must be copied before the change runs, because the
// apply function compares the two to find out what differs. Example: SetStaticBuffers(true) on an
// entry holding false passes old = false and new = true, and the matching devices in the song are
// switched. The host's cache is updated first and doesn't depend on an apply function or an owner
// view being present.
void TAudioPluginOptionsView::Change(const std::function<void(TAudioPluginInfo& entry)>& change) {
  const TAudioPluginInfo old = mEntry;
  change(mEntry);
  // A failed write is reported by the host.
  if (TAudioPluginHost* host = TAudioPluginHost::Instance()) {
    host->UpdateCachedPlugin(mDescription.mDevicePath, mDescription.mDeviceName, mEntry);
  }
  if (mApply) {
    mApply(mOwnerView, old, mEntry);
  }
}

// An empty name is ignored, so the entry keeps its last name and neither the cache nor the song is
// touched.
void TAudioPluginOptionsView::SetDisplayName(TString name) {
  if (!name.IsEmpty()) {
    Change([&name](TAudioPluginInfo& entry) { entry.mDisplayName = name; });
  }
}

void TAudioPluginOptionsView::SetShortName(TString name) {
  if (!name.IsEmpty()) {
    Change([&name](TAudioPluginInfo& entry) { entry.mShortDisplayName = name; });
  }
}

void TAudioPluginOptionsView::SetVisible(bool visible) {
  Change([visible](TAudioPluginInfo& entry) { entry.mIsVisible = visible; });
}

// The entry stores the opposite sense: auto-scale on is kept as mIsDpiAware = false.
// ApplyPluginOptionsToSong doesn't carry this flag to loaded devices, hence the message asking for
// a reload.
void TAudioPluginOptionsView::SetAutoScale(bool autoScale) {
  Change([autoScale](TAudioPluginInfo& entry) { entry.mIsDpiAware = !autoScale; });
  // The exchange sets the flag and returns its former value in one step: the first call gets false
  // and shows the message, later calls get true and stay quiet.
  if (!sPluginOptionsAutoScaleMessageShown.exchange(true)) {
    ShowInfoMessage(
        ExpandProductPlaceholders(u"In order to apply changes to the auto-scale option, please unload the plugin "
                                  u"and load it again."),
        ExpandProductPlaceholders(u"Apply auto-scale option"));
  }
}

void TAudioPluginOptionsView::SetStaticBuffers(bool on) {
  Change([on](TAudioPluginInfo& entry) { entry.mNeedsStaticProcessingBuffer = on; });
}

void TAudioPluginOptionsView::SetAutoSuspend(bool on) {
  Change([on](TAudioPluginInfo& entry) { entry.mEnableAutoSuspending = on; });
}

void TAudioPluginOptionsView::SetMultiProcessor(bool on) {
  Change([on](TAudioPluginInfo& entry) { entry.mSupportsMultiProcessors = on; });
}

bool TAudioPluginOptionsView::AutoScaleMessageShown() { return sPluginOptionsAutoScaleMessageShown.load(); }

// Clears the process-wide flag, so the next SetAutoScale shows its message again.
void TAudioPluginOptionsView::ResetAutoScaleMessageForTesting() { sPluginOptionsAutoScaleMessageShown.store(false); }

// ---- the dialog

TAudioPluginOptionsDialog::TAudioPluginOptionsDialog(const TDeviceDescription& description,
                                                     TFilterDeviceView* ownerView)
    : TDialog(nullptr, kPlainDialog, TWindowCaption::kCloseButton, true), mOwnerView(ownerView) {
  // The lambda selects the overload that starts from a view and looks up the song at each edit, so
  // no song pointer is kept in the dialog.
  mOptionsView = new TAudioPluginOptionsView(
      description, ownerView,
      [](TFilterDeviceView* owner, const TAudioPluginInfo& oldEntry, const TAudioPluginInfo& newEntry) {
        ApplyPluginOptionsToSong(owner, oldEntry, newEntry);
      });
  TDialogBackgroundView* background = Frame()->Background();
  background->InsertChild(mOptionsView.Get(), 0);
  background->SetContentView(mOptionsView.Get());
  const TPointT<int> size =
      Frame()->LayoutForContent(ExpandProductPlaceholders(u"Plugin Options"), mOptionsView->Size());
  ShowCentered(size, false);
}

TAudioPluginOptionsDialog* TAudioPluginOptionsDialog::ShowFor(const TDeviceDescription& description,
                                                              TFilterDeviceView* ownerView) {
  // Closes a dialog that is still on screen before making the new one, so a second request
  // replaces the first, even for the same plug-in. An instance whose native window is already gone
  // is left as it is.
  if (TAudioPluginOptionsDialog* open = Instance(); open && open->HasNativeWindow()) {
    open->DestroyNativeWindow();
  }
  return new TAudioPluginOptionsDialog(description, ownerView);
}

// Forgets the owner once the dialog is closed, so a later CloseForOwner from that view finds no
// match and doesn't destroy the window a second time.
void TAudioPluginOptionsDialog::OnClosed() {
  TDialog::OnClosed();
  mOwnerView = nullptr;
}

// Ends the dialog only for the view it was opened for; calls from other views do nothing. The null
// test matters because mOwnerView is itself null after closing, and two nulls would otherwise
// count as a match. The owner is cleared before the window is destroyed, so nothing that runs
// during the destruction finds the departing view in this member.
void TAudioPluginOptionsDialog::CloseForOwner(TFilterDeviceView* ownerView) {
  if (ownerView && ownerView == mOwnerView) {
    mOwnerView = nullptr;
    DestroyNativeWindow();
  }
}
