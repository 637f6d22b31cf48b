#include "views/common/ComputerKeyboardView.h"

#include "app/events/ApplicationEventQueue.h"
#include "app/graphics/fonts/Font.h"
#include "app/graphics/surface/DrawnPixelsCache.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/surface/SurfaceRestorers.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/keyboard/PianoKeys.h"
#include "app/windows/InputEvents.h"
#include "app/windows/Window.h"
#include "base/core/AssignIfChanged.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/ReadableException.h"
#include "dsp/converters/NoteNames.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/windows/KeyboardEventHandler.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

// Row 0 the digits 1 .. 0, Minus, Equals; row 1 Q .. ]; row 2 A .. ' and an empty place; row 3
// Z .. / and two empty places.
const std::array<int, TComputerKeyboardView::kKeyCount> TComputerKeyboardView::kKeyCodes = {
    2,  3,  4,  5,  6,  7,  8,  9,  10, 1,  51, 53,  //
    27, 33, 15, 28, 30, 35, 31, 19, 25, 26, 46, 47,  //
    11, 29, 14, 16, 17, 18, 20, 21, 22, 40, 38, -1,  //
    36, 34, 13, 32, 12, 24, 23, 41, 42, 44, -1, -1,
};

namespace {

constexpr int kKeyboardHexagonCells = 25;
constexpr float kKeyboardInactiveOpacity = 0.35f;
// The share of each channel that a pressed key keeps, in 8-bit fixed point (0.85).
constexpr int kKeyboardPressedShade = 218;
// Override colours whose channels sum below this get white text.
constexpr int kKeyboardDarkColourSum = 387;
constexpr int kKeyboardLastNamedNote = 119;
// The kind of the keys' kept drawings.
constexpr int kKeyboardDrawnKey = 101;

using THexagon = std::array<TPointT<float>, 6>;

// The sine and cosine of 30°, in single precision as the layout computes them.
float KeyboardSin30() { return std::sin(float(std::numbers::pi) / 6.0f); }
float KeyboardCos30() { return std::cos(float(std::numbers::pi) / 6.0f); }

TColor KeyboardShaded(const TColor& colour) {
  const auto shade = [](int channel) { return std::clamp((channel * kKeyboardPressedShade) >> 8, 0, 255); };
  return TColor(shade(colour.mRed), shade(colour.mGreen), shade(colour.mBlue));
}

// The text colour as it shows at the opacity over the fill behind it.
TColor KeyboardFadedOver(const TColor& colour, const TColor& ground, float alpha) {
  const auto mix = [alpha](int top, int bottom) { return int(std::lround(bottom + (top - bottom) * alpha)); };
  return TColor(mix(colour.mRed, ground.mRed), mix(colour.mGreen, ground.mGreen), mix(colour.mBlue, ground.mBlue));
}

bool KeyboardIsWhiteOffset(int offset) {
  switch (offset % 12) {
    case 0:
    case 2:
    case 4:
    case 5:
    case 7:
    case 9:
    case 11:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- TComputerKeyboardView

TComputerKeyboardView::TComputerKeyboardView(TKorvaneSong* song, TValue<int>* octave)
    : mOctave(octave), mpSong(song) {
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      TPtr<TKeyView> key(new TKeyView(this, kKeyCodes[size_t(row * kColumns + column)], row, column));
      InsertChild(key.Get(), ChildCount());
      mKeys.push_back(key);
    }
  }
  if (TValue<int>* value = mOctave.Get()) {
    value->AddDidChangeNotifier<&TComputerKeyboardView::RefreshNoteNames>(this);
  }
  RefreshNoteNames();
  SetSize(100, 825);
}

TComputerKeyboardView::~TComputerKeyboardView() {
  if (TValue<int>* value = mOctave.Get()) {
    value->RemoveDidChangeNotifier<&TComputerKeyboardView::RefreshNoteNames>(this);
  }
}

TComputerKeyboardView::TKeyView* TComputerKeyboardView::KeyOfCode(int keyCode) const {
  for (const TPtr<TKeyView>& key : mKeys) {
    if (keyCode != -1 && key->KeyCode() == keyCode) {
      return key.Get();
    }
  }
  return nullptr;
}

int TComputerKeyboardView::Octave() const {
  const TValue<int>* value = mOctave.Get();
  return value ? value->Value() : TGlobalSongData::kDefaultOctave;
}

void TComputerKeyboardView::RefreshNoteNames() {
  for (const TPtr<TKeyView>& key : mKeys) {
    if (key->HasOverride()) {
      continue;
    }
    const int note = key->Note();
    key->SetTooltip(note >= 0 && note <= kKeyboardLastNamedNote
                        ? NoteNumberToText(note, TRange<int>(0, kKeyboardLastNamedNote), kKeyboardLastNamedNote + 1)
                        : TString());
  }
}

void TComputerKeyboardView::ApplyKeyLabel(TKeyView* key, const TKeyLabel& label) {
  if (!key) {
    return;
  }
  key->SetOverride(label);
  key->SetTooltip(label.mText);
}

bool TComputerKeyboardView::TopLevelAcceptsKeyboardFocus() const {
  const TMainFrameView* frame = MainFrame();
  return frame && frame->FocusOnClickMode() != kNeverFocusOnClick;
}

bool TComputerKeyboardView::IsActive() const {
  const TWindow* window = Window();
  return TopLevelAcceptsKeyboardFocus() && window && window->HasKeyboardFocus();
}

bool TComputerKeyboardView::IsKeyHeld(int keyCode) const {
  const auto* window = dynamic_cast<const TViewWindow*>(Window());
  const TKeyboardEventHandler* handler = window ? window->KeyboardHandler() : nullptr;
  return handler && handler->IsKeyHeld(keyCode);
}

void TComputerKeyboardView::OnResized() {
  const float sin30 = KeyboardSin30();
  const float cos30 = KeyboardCos30();
  const float byWidth = float(Width() - 2) / float(kColumns + 1) / (2.0f * sin30 + 2.0f);
  const float byHeight = float(Height() - 2) / 6.0f / cos30;
  const float s = byWidth < byHeight ? byWidth : byHeight;
  mSide = s;

  // The cells step by whole pixels, across by the side and a half, down by half a hexagon's
  // height, each rounded to the nearer pixel where the grid still fits, else down: every key
  // then has the same hexagon at the same fractions of a pixel, which the surface rasterises
  // once and copies for the other keys (TSurface::SetKeepsPolygonCoverage). The hexagons are
  // regular to within half a pixel and tile without gaps; the corners lie on 1/256 pixel, so
  // that adding a key's whole-pixel position to them loses nothing.
  const float exactStep = s * (1.0f + sin30);
  const float exactHalfHeight = s * cos30;
  const auto gridWidth = [](float step) { return float(kKeyboardHexagonCells) * step + step / 3.0f; };
  float step = std::round(exactStep);
  if (gridWidth(step) > float(Width() - 2)) {
    step = std::floor(exactStep);
  }
  float halfHeight = std::round(exactHalfHeight);
  if (6.0f * halfHeight > float(Height() - 2)) {
    halfHeight = std::floor(exactHalfHeight);
  }
  step = std::max(step, 0.0f);
  halfHeight = std::max(halfHeight, 0.0f);
  // The slanted sides' reach across: a third of the step, as for a regular hexagon.
  const float slant = std::round(step / 3.0f * 256.0f) / 256.0f;
  const THexagon corners = {TPointT<float>{slant, 0.0f},
                            {step, 0.0f},
                            {step + slant, halfHeight},
                            {step, 2.0f * halfHeight},
                            {slant, 2.0f * halfHeight},
                            {0.0f, halfHeight}};
  mGridSize = {gridWidth(step) - step / 3.0f + slant, 6.0f * halfHeight};
  const int cx = (Width() - int(mGridSize.mX)) / 2;
  const int cy = (Height() - int(mGridSize.mY)) / 2;
  const int keyWidth = int(std::ceil(step + slant)) + 1;
  const int keyHeight = int(2.0f * halfHeight) + 1;
  mDrawings.Clear();

  for (const TPtr<TKeyView>& key : mKeys) {
    const int column = key->Column();
    // The hexagon row and cell: even cells sit half a hexagon higher than the odd ones.
    int hexagonRow = 0;
    int cell = 0;
    switch (key->Row()) {
      case 0: hexagonRow = 0, cell = 2 * column; break;
      case 1: hexagonRow = 0, cell = 2 * column + 1; break;
      case 2: hexagonRow = 1, cell = 2 * column + 1; break;
      default: hexagonRow = 2, cell = 2 * column + 2; break;
    }
    const int left = int(step) * cell;
    const int top = int(halfHeight) * (2 * hexagonRow + cell % 2);
    key->SetPosition(cx + left, cy + top);
    key->SetSize(keyWidth, keyHeight);
    key->SetCorners(corners);
  }
}

void TComputerKeyboardView::OnVisibilityChanged() {
  TFocusRootView::OnVisibilityChanged();
  if (IsVisibleInTree()) {
    for (const TPtr<TKeyView>& key : mKeys) {
      key->SetDisplayState(TKeyView::kIdle);
    }
  }
}

void TComputerKeyboardView::OnUpdate() {
  const bool active = IsActive();
  for (const TPtr<TKeyView>& key : mKeys) {
    if (key->KeyCode() != -1) {
      key->SetDisplayState(active && IsKeyHeld(key->KeyCode()) ? TKeyView::kHeld : TKeyView::kIdle);
    }
    key->SetInactive(!active);
  }
}

// ---- TComputerKeyboardView::TKeyView

TComputerKeyboardView::TKeyView::TKeyView(TComputerKeyboardView* keyboard, int keyCode, int row, int column)
    : mKeyCode(keyCode), mColumn(column), mRow(row), mKeyboard(keyboard) {}

TComputerKeyboardView::TKeyView::~TKeyView() = default;

int TComputerKeyboardView::TKeyView::NoteOffset() const {
  return mKeyCode == -1 ? -1 : KeyToPianoNote(TKeyboardKey(mKeyCode, 0));
}

int TComputerKeyboardView::TKeyView::Note() const {
  const int offset = NoteOffset();
  const TComputerKeyboardView* keyboard = mKeyboard.Get();
  return offset == -1 ? -1 : (keyboard ? keyboard->Octave() : TGlobalSongData::kDefaultOctave) * 12 + offset;
}

void TComputerKeyboardView::TKeyView::SetInScale(bool inScale) {
  if (AssignIfChanged(mInScale, inScale)) {
    Invalidate();
  }
}

void TComputerKeyboardView::TKeyView::SetDisplayState(int state) {
  if (AssignIfChanged(mDisplayState, state)) {
    Invalidate();
  }
}

void TComputerKeyboardView::TKeyView::SetInactive(bool inactive) {
  if (AssignIfChanged(mInactive, inactive)) {
    Invalidate();
  }
}

void TComputerKeyboardView::TKeyView::SetOverride(const TKeyLabel& label) {
  mHasOverride = true;
  mOverride = label;
  Invalidate();
}

void TComputerKeyboardView::TKeyView::ClearOverride() {
  mHasOverride = false;
  mOverride = TKeyLabel();
  Invalidate();
}

std::vector<TPointT<float>> TComputerKeyboardView::TKeyView::Polygon() const {
  const TPointT<int>& at = AbsolutePosition();
  std::vector<TPointT<float>> points;
  for (const TPointT<float>& corner : mCorners) {
    points.push_back({corner.mX + float(at.mX), corner.mY + float(at.mY)});
  }
  return points;
}

TString TComputerKeyboardView::TKeyView::Label() const {
  if (mKeyCode == -1) {
    return TString();
  }
  const char16_t character = TKeyboardKey(mKeyCode, 0).GetCharacter();
  if (!character) {
    return TString();
  }
  TString label(std::u16string(1, character).c_str());
  label.ToUpper();
  return label;
}

bool TComputerKeyboardView::TKeyView::ContainsPoint(int x, int y) const {
  if (!TView::ContainsPoint(x, y)) {
    return false;
  }
  const std::vector<TPointT<float>> polygon = Polygon();
  const float px = float(x);
  const float py = float(y);
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const TPointT<float>& a = polygon[i];
    const TPointT<float>& b = polygon[j];
    if ((a.mY > py) != (b.mY > py) && px < (b.mX - a.mX) * (py - a.mY) / (b.mY - a.mY) + a.mX) {
      inside = !inside;
    }
  }
  return inside;
}

void TComputerKeyboardView::TKeyView::Draw(TSurface& port) {
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  const bool pressed = IsDrawnPressed();
  const float alpha = mInactive ? kKeyboardInactiveOpacity : 1.0f;
  const TColor body = colours->mBody_Back.Value();
  const TColor outline = AdjustBrightness(body, kBrightnessSunken);
  TColor textColour = colours->mBody_Font.Value();
  TColor ground = body;
  // The 48 keys look alike from one paint to the next: a key drawn before in the same state
  // over the same pixels is copied from the kept drawing.
  const TString label = Label();
  TDrawnPixelsKey key;
  key.Add(kKeyboardDrawnKey);
  AddLookState(key);
  // The hexagon as its corners within the key, which the key's rectangle below places.
  for (const TPointT<float>& corner : mCorners) {
    key.Add(corner.mX);
    key.Add(corner.mY);
  }
  key.Add(pressed);
  key.Add(alpha);
  key.Add(body);
  key.Add(textColour);
  key.Add(colours->mSelection_Back.Value());
  key.Add(mHasOverride);
  key.Add(TColor(mOverride.mRed, mOverride.mGreen, mOverride.mBlue));
  const int noteOffset = NoteOffset();
  key.Add(noteOffset);
  key.Add(mInScale);
  key.Add(label);
  key.Add(AbsoluteRect());
  TDrawnPixelsCache::TScope kept(SkinDrawnPixels(), port, AbsoluteRect(), key);
  if (kept.Replayed()) {
    return;
  }

  // Every key has the same hexagon at the same fractions of a pixel (OnResized): the first
  // key's fill and outline are rasterised, the others' copied from them; and a key drawn in the
  // same look over pixels that an earlier one was drawn over is copied from what those became.
  TComputerKeyboardView* keyboard = mKeyboard.Get();
  const bool coloured = mHasOverride && (mOverride.mRed != 0 || mOverride.mGreen != 0 || mOverride.mBlue != 0);
  const int offset = mHasOverride ? -1 : noteOffset;
  const bool white = !mHasOverride && offset != -1 && KeyboardIsWhiteOffset(offset);
  TColor fill = body;
  if (mHasOverride) {
    const TColor base = coloured ? TColor(mOverride.mRed, mOverride.mGreen, mOverride.mBlue) : body;
    fill = pressed ? KeyboardShaded(base) : base;
    if (coloured) {
      textColour = mOverride.mRed + mOverride.mGreen + mOverride.mBlue < kKeyboardDarkColourSum ? TColor(255, 255, 255)
                                                                                               : TColor(0, 0, 0);
    }
    ground = fill;
  } else if (offset != -1) {
    fill = white ? (pressed ? TColor(120, 120, 120) : TColor(255, 255, 255))
                 : (pressed ? TColor(80, 80, 80) : TColor(0, 0, 0));
    textColour = white ? TColor(0, 0, 0) : TColor(255, 255, 255);
    ground = fill;
  }
  TDrawnPixelsKey look;
  for (const TPointT<float>& corner : mCorners) {
    look.Add(corner.mX);
    look.Add(corner.mY);
  }
  look.Add(mHasOverride);
  look.Add(offset == -1 ? 0 : (white ? 1 : 2));
  look.Add(fill);
  look.Add(outline);
  look.Add(alpha);
  look.Add(mInScale && !pressed);
  look.Add(colours->mSelection_Back.Value());
  std::optional<TRepeatedDrawings::TScope> tile;
  if (keyboard) {
    tile.emplace(keyboard->mDrawings, port, AbsoluteRect(), look);
  }
  if (!tile || !tile->Copied()) {
    const std::vector<TPointT<float>> polygon = Polygon();
    TSurfacePolygonCoverageKeeper keeper(port);
    if (mHasOverride) {
      port.FillPolygon(polygon, fill, alpha);
      port.DrawPolygon(polygon, outline, 1.0f, 1.0f);
    } else if (offset == -1) {
      port.DrawPolygon(polygon, outline, 1.0f, 1.0f);
    } else if (white) {
      port.FillPolygon(polygon, fill, alpha);
      if (mInScale && !pressed) {
        port.FillPolygon(polygon, colours->mSelection_Back.Value(), 0.35f * alpha);
      }
      port.DrawPolygon(polygon, outline, 1.0f, 1.0f);
    } else {
      port.FillPolygon(polygon, fill, alpha);
      if (mInScale && !pressed) {
        port.FillPolygon(polygon, colours->mSelection_Back.Value(), 0.65f * alpha);
      }
    }
    if (tile) {
      tile->Keep();
    }
  }
  if (!label.IsEmpty()) {
    const TRectT<int> r = AbsoluteRect();
    // Text has no opacity of its own: it is faded over the colour the key shows behind it.
    DrawTextInRect(port, {r.mX, r.mY + (pressed ? 1 : 0), r.mWidth, r.mHeight}, label, kTextAlignCentre,
                   KeyboardFadedOver(textColour, ground, alpha), kFontRoleBold);
  }
  kept.Keep();
}

bool TComputerKeyboardView::TKeyView::OverrideTakesClicks() const {
  const TComputerKeyboardView* keyboard = mKeyboard.Get();
  return mHasOverride && keyboard && keyboard->mOverrideClickAction;
}

void TComputerKeyboardView::TKeyView::PlayKey() {
  if (mKeyCode == -1) {
    return;
  }
  TComputerKeyboardView* keyboard = mKeyboard.Get();
  if (OverrideTakesClicks()) {
    // The owner's action may fail on what it edits; the keyboard stays usable.
    try {
      const std::function<void(int)> action = keyboard->mOverrideClickAction;
      action(mKeyCode);
    } catch (const TReadableException& exception) {
      ShowStatusMessage(exception.Message(), 2);
    } catch (const std::exception& exception) {
      ShowStatusMessage(TString(exception.what(), TString::kEncodingUtf8), 2);
    }
    return;
  }
  TApplicationEventQueue* queue = TApplicationEventQueue::Instance();
  if (!keyboard || !keyboard->TopLevelAcceptsKeyboardFocus() || !queue) {
    return;
  }
  const TPtr<TKeyboardEvent> event(new TKeyboardEvent(TKeyboardKey(mKeyCode, 0), 0, false, Window()));
  queue->SendEvent(event.Get());
}

void TComputerKeyboardView::TKeyView::ReleaseKey() {
  TApplicationEventQueue* queue = TApplicationEventQueue::Instance();
  if (mKeyCode == -1 || OverrideTakesClicks() || !queue) {
    return;
  }
  const TPtr<TKeyboardEvent> event(new TKeyboardEvent(TKeyboardKey(mKeyCode, 0), 1, false, Window()));
  queue->SendEvent(event.Get());
}
