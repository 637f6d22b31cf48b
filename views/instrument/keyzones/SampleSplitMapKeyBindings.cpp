#include "views/instrument/keyzones/SampleSplitMapKeyBindings.h"

#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/text/String.h"
#include "views/instrument/keyzones/SampleSplitMapView.h"

namespace {

constexpr int kControl = TKeyboardKey::kControlModifier;
constexpr int kLetterD = 14;
constexpr int kLetterE = 15;
constexpr int kLetterL = 22;

// The page an action runs on: none on key release.
TSampleSplitMapView* ActingPage(uint32_t kind) { return kind != 0 ? nullptr : TSampleSplitMapView::Current(); }

template <void (TSampleSplitMapView::*Operation)()>
void PageAction(uint32_t kind, bool) {
  if (TSampleSplitMapView* page = ActingPage(kind)) {
    (page->*Operation)();
  }
}

struct TKeyzoneBinding {
  const char16_t* mTopic;
  const char16_t* mName;
  TKeyBindingAction::TFunction mAction;
  int mKey;
  int mModifiers;
  bool mRepeat;
};

}  // namespace

void DrumKitMapKeyAction(uint32_t kind, bool isRepeat) {
  PageAction<&TSampleSplitMapView::GenerateDrumKitMap>(kind, isRepeat);
}

void DistributedRangeMapKeyAction(uint32_t kind, bool isRepeat) {
  PageAction<&TSampleSplitMapView::GenerateDistributedRangeMap>(kind, isRepeat);
}

void LayeredMapKeyAction(uint32_t kind, bool isRepeat) {
  PageAction<&TSampleSplitMapView::GenerateLayeredMap>(kind, isRepeat);
}

void RegisterSampleKeyzonesKeyBindings(TKeyboardBindings& bindings) {
  const TString category(u"Sample Keyzones");
  bindings.AddCategory(category, typeid(TSampleSplitMapView));
  const TKeyzoneBinding table[] = {
      {u"Generate", u"Drum Kit Map", &DrumKitMapKeyAction, kLetterD, kControl, false},
      {u"Generate", u"Distributed Range Map", &DistributedRangeMapKeyAction, kLetterE, kControl, false},
      {u"Generate", u"Layered Map", &LayeredMapKeyAction, kLetterL, kControl, false},
  };
  for (const TKeyzoneBinding& binding : table) {
    bindings.AddBinding(category, TString(binding.mTopic), TString(binding.mName),
                        TKeyBindingAction(binding.mAction), TKeyboardKey(binding.mKey, binding.mModifiers),
                        binding.mRepeat);
  }
}
