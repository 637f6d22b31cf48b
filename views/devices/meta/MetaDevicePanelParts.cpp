/*
 * Builds the racks, sliders and scaling chooser that the meta device views assemble, and looks up
 * the name shown for a note source. The New functions return views that have no parent yet, so the
 * caller inserts them, while the Append functions add theirs at the end of the given rack.
 * PlaceMetaPanels comes last: it reads the main column's width at that moment, so the columns must
 * be filled by then.
 */
#include "views/devices/meta/MetaDevicePanelParts.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/text/TextFitting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/values/Sliders.h"
#include "model/devices/FilterDevice.h"
#include "model/devices/FilterDeviceContainer.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/song/KorvaneSong.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "views/devices/DeviceViewBuild.h"
#include "views/devices/FilterDeviceSliders.h"
#include "views/devices/FilterDeviceView.h"

#include <vector>

namespace {

constexpr int kSidePanelMargin = 2;
constexpr int kFontRole = 0;
// The order here is the order of the chooser's entries, so moving an icon puts it beside another
// scaling value.
constexpr const char16_t* kScalingIcons[] = {u"Icons/Vel_LogFast.bmp", u"Icons/Vel_LogSlow.bmp",
                                             u"Icons/Vel_Linear.bmp", u"Icons/Vel_ExpSlow.bmp",
                                             u"Icons/Vel_ExpFast.bmp"};

// The scaling icons' recoloured copies are the scaling choosers' own, whoever builds them.
struct TMetaScalingChooserIcons {};

TString Fitted(const TString& name, int width) { return AbbreviateTextToWidth(name, width, kFontRole); }

}  // namespace

TPtr<TColumnRack> NewMetaMainColumn() { return NewEffectSliderColumn(kMetaMainColumnWrapLength); }

TPtr<TRowRack> NewMetaSidePanel(int horizontalGap) {
  TPtr<TRowRack> panel = new TRowRack();
  panel->SetBackgroundStyle(kMetaSidePanelBackgroundStyle);
  panel->SetUniformMargin(kSidePanelMargin);
  panel->SetSpacing(horizontalGap, 0);
  return panel;
}

TPtr<TColumnRack> NewMetaPlainColumn(int left, int right) {
  TPtr<TColumnRack> column = new TColumnRack();
  column->SetMargins(left, right, 0, 0);
  column->SetSpacing(0, 0);
  return column;
}

void AppendSpacer(TRackView& rack, int width, int height) {
  // The local pointer ends with this function; from then on the rack's hold on its child keeps the
  // spacer alive.
  const TPtr<TView> spacer = new TView();
  spacer->SetSize(width, height);
  rack.InsertChild(spacer.Get(), rack.ChildCount());
}

TPtr<TFilterDeviceSlider> NewLabelledSlider(TFilterDeviceParameter& parameter, const char16_t* label) {
  TPtr<TFilterDeviceSlider> slider = new TFilterDeviceSlider(&parameter, 0);
  slider->SetFixedLabel(true);
  slider->SetLabelText(ExpandProductPlaceholders(label));
  slider->UpdateLabelTooltip();
  return slider;
}

TPtr<TFilterDeviceSlider> AppendLabelledSlider(TRackView& rack, TFilterDeviceParameter& parameter,
                                               const char16_t* label) {
  TPtr<TFilterDeviceSlider> slider = NewLabelledSlider(parameter, label);
  rack.InsertChild(slider.Get(), rack.ChildCount());
  return slider;
}

void RefreshSliderValueText(TFilterDeviceSlider& slider) {
  // The device slider writes its text on every change of the bar's shown value.
  slider.Slider()->mShownValue.Notify(TObservable::kDidChange);
}

TPtr<TPopUpMenu> NewScalingChooser(TMetaDeviceLink& link, int width, const char16_t* tooltip) {
  TPtr<TPopUpMenu> chooser = new TPopUpMenu(&link.mScaling);
  // Without a bitmap cache the chooser is still complete, with the value names as its entries.
  if (TBitmapCache* cache = TBitmapCache::Instance()) {
    try {
      // The icons are gathered first and handed over in one call, so an exception at the third one
      // leaves the chooser untouched rather than with two icons.
      std::vector<TPtr<TBitmap>> icons;
      for (const char16_t* icon : kScalingIcons) {
        icons.emplace_back(cache->GetRecolorableBitmap<TMetaScalingChooserIcons, 0>(TString(icon)));
      }
      chooser->SetBitmapItems(icons);
    } catch (const TReadableException&) {
      // A skin without the icons keeps the value names as entries.
    }
  }
  chooser->SetTooltip(ExpandProductPlaceholders(tooltip));
  chooser->SetSize(width, kMetaChooserHeight);
  return chooser;
}

void PlaceMetaPanels(TFilterDeviceView& view, TColumnRack& main, TRowRack& side) {
  // With main 200 wide and side 100, the frame becomes 304 wide and the header 200 - 90 = 110. A
  // main column that is still empty would give a negative header width.
  PlaceDevicePanels(view, main, side, kMetaPanelGap, kMetaSidePanelY,
                    main.Width() - TFilterDeviceView::kHeaderWidthReserve);
}

TString MetaSourceName(const TFilterDevice& device, int source, int width) {
  // A device outside any container gives a null chain. Both casts below then yield null and the
  // result is the empty string.
  const TFilterDeviceContainer* own = TFilterDevice::GetOwningDeviceContainer(&device);
  // The outermost chain decides, so a device nested in inner containers is named after the track
  // or sample chain around them all.
  const TDocumentNode* chain = own ? GetOutermostDeviceChain(own) : nullptr;
  if (dynamic_cast<const TTrackFilterDeviceChain*>(chain)) {
    if (source == -1) {
      return ExpandProductPlaceholders(u"No specific instrument selected");
    }
    const auto* song = dynamic_cast<const TKorvaneSong*>(chain->GetDocumentRoot());
    // Song and index are both checked because the stored source may point past the list: with 3
    // instruments, source 2 gives the last name and source 3 the empty string.
    if (song && source >= 0 && source < song->Instruments().Count()) {
      return Fitted(song->Instruments().At(source)->mName.Value(), width);
    }
    return TString();
  }
  if (const auto* sampleChain = dynamic_cast<const TSampleFilterDeviceChain*>(chain)) {
    if (source == -1) {
      return ExpandProductPlaceholders(u"No specific sample selected");
    }
    // The sample branch follows the same pattern, with the samples of the generator that owns the
    // chain in place of the song's instruments.
    const TInstrumentSampleGenerator* generator = GetOwningSampleGenerator(sampleChain);
    if (generator && source >= 0 && source < generator->Samples().Count()) {
      return Fitted(generator->Samples().At(source)->mName.Value(), width);
    }
  }
  return TString();
}
