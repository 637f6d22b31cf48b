/*
 * Fills the menu of filter types from the name list and the picture list of one generation. The
 * constructors, SetGeneration and SetFirstItemText lead to UpdateItems, which reads the names,
 * puts the first item text in front and hands the base menu either texts alone or texts with
 * pictures. Names and pictures are matched by position, so the two lists of a generation have to
 * keep the same order. The setters skip the rebuild when nothing changed.
 */
#include "views/devices/FilterBankPopUpMenu.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "dsp/converters/FilterBank3TypeTables.h"
#include "dsp/converters/LegacyFilterTypes.h"
#include "dsp/filters/legacy/FilterBank1TypeNames.h"
#include "views/devices/FilterDeviceParameterControls.h"

namespace {

// Exactly 1 and 2 lack pictures; other numbers, such as 0 or 7, take the third list in TypeNames
// and the pictures with it.
bool FilterBankHasPictures(int generation) { return generation != 1 && generation != 2; }

}  // namespace

// Filter types are mapped wherever they appear, whatever the parameter's own flags say.
TFilterBankPopUpMenu::TFilterBankPopUpMenu(TFilterDeviceParameter* parameter)
    : TFilterDevicePopUpMenu(parameter, nullptr, kMappingFrameAlways) {
  UpdateItems();
}

TFilterBankPopUpMenu::TFilterBankPopUpMenu(TValue<int>* value) : TFilterDevicePopUpMenu(value) {
  UpdateItems();
}

std::vector<TString> TFilterBankPopUpMenu::TypeNames(int generation) {
  const TStringDeque names = generation == 1   ? FilterBank1TypeNames()
                             : generation == 2 ? LegacyFilterTypeNames()
                                               : FilterBank3TypeNames();
  return std::vector<TString>(names.begin(), names.end());
}

std::vector<TString> TFilterBankPopUpMenu::TypePictureFiles(int generation) {
  if (!FilterBankHasPictures(generation)) {
    return {};
  }
  // Entry i is the picture of type i, so several types share a file; the empty first entry leaves
  // item 0 without a picture.
  static const char16_t* const kFiles[] = {
      u"",
      u"Icons/Filter_LP.bmp",
      u"Icons/Filter_LP.bmp",
      u"Icons/Filter_LP.bmp",
      u"Icons/Filter_LP.bmp",
      u"Icons/Filter_HP.bmp",
      u"Icons/Filter_HP.bmp",
      u"Icons/Filter_HP.bmp",
      u"Icons/Filter_BP_Peak.bmp",
      u"Icons/Filter_BP_Peak.bmp",
      u"Icons/Filter_BP_Peak.bmp",
      u"Icons/Filter_BP.bmp",
      u"Icons/Filter_BR.bmp",
      u"Icons/Filter_Vowel.bmp",
      u"Icons/Filter_Comb.bmp",
      u"Icons/Filter_Decimator.bmp",
      u"Icons/Filter_Dist_Shape.bmp",
      u"Icons/Filter_Dist_Fold.bmp",
      u"Icons/LFO_Sin.bmp",
      u"Icons/LFO_Tri.bmp",
      u"Icons/LFO_Saw.bmp",
      u"Icons/LFO_Pulse.bmp",
  };
  std::vector<TString> files;
  for (const char16_t* file : kFiles) {
    files.emplace_back(file);
  }
  return files;
}

void TFilterBankPopUpMenu::SetGeneration(int generation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (generation != mGeneration) {
    mGeneration = generation;
    UpdateItems();
  }
}

void TFilterBankPopUpMenu::SetFirstItemText(const TString& text) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (text != mFirstItemText) {
    mFirstItemText = text;
    UpdateItems();
  }
}

void TFilterBankPopUpMenu::UpdateItems() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mItemTexts = TypeNames(mGeneration);
  if (!mItemTexts.empty()) {
    mItemTexts.front() = mFirstItemText;
  }
  const std::vector<TString> files = TypePictureFiles(mGeneration);
  TBitmapCache* cache = TBitmapCache::Instance();
  if (files.empty() || !cache) {
    SetItems(mItemTexts);
    return;
  }
  std::vector<TPtr<TBitmap>> pictures;
  pictures.reserve(files.size());
  try {
    for (const TString& file : files) {
      // A null picture keeps its place in the list, so later pictures stay beside their own texts.
      TBitmap* picture = file.IsEmpty() ? nullptr : cache->GetRecolorableBitmap<TFilterBankPopUpMenu, 0>(file);
      if (picture) {
        // Loads now: a skin without the pictures gives plain texts rather than failing to draw.
        picture->Size();
      }
      pictures.emplace_back(picture);
    }
  } catch (const TReadableException&) {
    // One picture that fails to load drops them all, and SetItemsWithBitmaps is not reached.
    SetItems(mItemTexts);
    return;
  }
  SetItemsWithBitmaps(pictures, mItemTexts);
}
