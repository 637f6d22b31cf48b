#include "views/envelope_editor/EnvelopeToolbarView.h"

#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/values/ValueBox.h"
#include "model/devices/Envelope.h"
#include "views/envelope_editor/EnvelopeView.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kChooserWidth = 60;
constexpr int kLengthWidth = 100;
constexpr int kGap = 4;

}  // namespace

TEnvelopeToolbarView::TObservables::TObservables() = default;

TEnvelopeToolbarView::TObservables::~TObservables() {
  mPresets = nullptr;
  mSnapValueDivisions = nullptr;
  mSnapValueEnabled = nullptr;
  mSnapTimeModeNames.clear();
  mSnapTimeMode = nullptr;
  mSnapTimeEnabled = nullptr;
}

TEnvelopeToolbarView::TEnvelopeToolbarView(TEnvelopeView* envelopeView, TObservables* observables)
    : mEnvelopeView(envelopeView), mObservables(observables ? observables : new TObservables()) {
  auto* playMode = new TLinkedViewValue<int>(this, TDelegate<int()>(this, &TEnvelopeToolbarView::PlayMode),
                                             TDelegate<void(int)>(this, &TEnvelopeToolbarView::SetPlayMode));
  mInterpolation = new TPopUpMenu(playMode);
  mInterpolation->SetItems({ExpandProductPlaceholders(TString(u"Points")), ExpandProductPlaceholders(TString(u"Lines")),
                            ExpandProductPlaceholders(TString(u"Curves"))});
  mInterpolation->SetSize(kChooserWidth, kRowHeight);
  InsertChild(mInterpolation.Get(), ChildCount());
  auto* length = new TLinkedViewValue<float>(this, TDelegate<float()>(this, &TEnvelopeToolbarView::Length),
                                             TDelegate<void(float)>(this, &TEnvelopeToolbarView::SetLength));
  mLength = length;
  mLengthBox = new TValueBox<float>(length, TRange<float>(float(mMinimumLength), float(mMaximumLength)));
  mLengthBox->SetSize(kLengthWidth, kRowHeight);
  InsertChild(mLengthBox.Get(), ChildCount());
  RebuildPresetButtons();
}

TEnvelopeToolbarView::~TEnvelopeToolbarView() = default;

TEnvelope* TEnvelopeToolbarView::CurrentEnvelope() const {
  const TEnvelopeView* view = mEnvelopeView.Get();
  return view ? view->CurrentEnvelope() : nullptr;
}

void TEnvelopeToolbarView::ApplyPreset(const TEnvelope& preset) {
  if (TEnvelope* envelope = CurrentEnvelope(); envelope && envelope != &preset) {
    envelope->Assign(preset);
  }
}

void TEnvelopeToolbarView::SetTimeConverter(TValueConverter<float>* converter) {
  if (converter) {
    mLengthBox->SetValueConverter(converter);
  }
  mLengthBox->Invalidate();
}

void TEnvelopeToolbarView::SetLengthRange(int minimum, int maximum) {
  mMinimumLength = minimum;
  mMaximumLength = std::max(minimum, maximum);
  // The box keeps its converter; only its range changes.
  TValueConverter<float>* converter = mLengthBox->ValueConverter();
  const TPtr<TValueConverter<float>> kept(converter);
  RemoveChild(mLengthBox.Get());
  mLengthBox = new TValueBox<float>(mLength, TRange<float>(float(mMinimumLength), float(mMaximumLength)));
  mLengthBox->SetSize(kLengthWidth, kRowHeight);
  if (converter) {
    mLengthBox->SetValueConverter(converter);
  }
  InsertChild(mLengthBox.Get(), 1);
  Layout();
}

void TEnvelopeToolbarView::RebuildPresetButtons() {
  for (const TPtr<TButton>& button : mPresetButtons) {
    RemoveChild(button.Get());
  }
  mPresetButtons.clear();
  if (TDocumentList<TEnvelope>* presets = mObservables->mPresets.Get()) {
    for (int i = 0; i < presets->Count(); ++i) {
      TPtr<TButton> button = new TButton();
      button->SetText(IntToString(i + 1));
      button->SetSize(kPresetButtonWidth, kRowHeight);
      TWeakPtr<TDocumentList<TEnvelope>> list = presets;
      button->mLeftClickAction = [this, list, i] {
        TDocumentList<TEnvelope>* current = list.Get();
        if (current && i < current->Count()) {
          ApplyPreset(*current->At(i));
        }
      };
      InsertChild(button.Get(), ChildCount());
      mPresetButtons.push_back(button);
    }
  }
  Layout();
}

void TEnvelopeToolbarView::Layout() {
  int x = 0;
  for (int i = 0; i < ChildCount(); ++i) {
    TView* child = ChildAt(i);
    child->SetPosition(x, 0);
    x += child->Width() + kGap;
  }
  SetSize(std::max(0, x - kGap), kRowHeight);
}

int TEnvelopeToolbarView::PlayMode() {
  const TEnvelope* envelope = CurrentEnvelope();
  return envelope ? int(envelope->mPlayMode.Value()) : 0;
}

void TEnvelopeToolbarView::SetPlayMode(int mode) {
  if (TEnvelope* envelope = CurrentEnvelope(); envelope && mode >= TEnvelope::kPoints && mode <= TEnvelope::kCurves) {
    envelope->mPlayMode.SetValue(TEnvelope::TPlayMode(mode));
  }
}

float TEnvelopeToolbarView::Length() {
  const TEnvelope* envelope = CurrentEnvelope();
  return envelope ? float(envelope->mLength.Value()) : 0.0f;
}

void TEnvelopeToolbarView::SetLength(float length) {
  TEnvelope* envelope = CurrentEnvelope();
  if (!envelope || !std::isfinite(length)) {
    return;
  }
  envelope->mLength = std::clamp(int(std::lround(length)), mMinimumLength, mMaximumLength);
}
