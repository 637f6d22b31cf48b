/*
 * Shows logged MIDI lines in a scrolling console under a row of column headers, with filter
 * switches and a Clear button below. The view filters each incoming message, has it formatted and
 * adds the resulting lines to the console, which keeps a bounded list and draws just the rows in
 * sight. The two stay in step both ways: the console reports horizontal scrolling and font changes
 * so that the view can move and resize the headers, and it reads the header widths back to place
 * its column separators. While hidden, the console collects lines without resizing, and catches up
 * when shown.
 */
#include "views/instrument/midi/MidiMonitorView.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/surface/Surface.h"
#include "app/graphics/text/TextFitting.h"
#include "audio_io/midi/MidiPorts.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "views/prefs/MidiMonitorPrefs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kConsoleEmptySide = 100;
constexpr int kConsoleWidthReserve = 16;
// Half brightness: three components of 128. Sums run from 0 to 765, and 384 or more counts as a
// light background.
constexpr int kLightBackgroundSum = 384;
constexpr int kSeparatorOffset = 80;
constexpr int kMonitorFrameStyle = 2;
constexpr int kMonitorScrollerStyle = 1;
constexpr int kHeaderStyle = 16;
constexpr int kHeaderFontRole = 3;
constexpr int kHeaderHeight = 14;
constexpr int kSwitchStyle = 5;
constexpr int kSwitchSide = 18;
constexpr int kClearWidth = 45;
constexpr int kRowHeight = 18;

// The names refer to the background: mDark holds the brighter colours used on a dark one, mLight
// the deeper ones used on a light one.
struct TKindColours {
  TColor mDark;
  TColor mLight;
};

// Indexed by TMidiMessageType with kMidiInvalid as the last row, so the rows must follow the order
// of that enumeration.
constexpr TKindColours kKindColours[kMidiInvalid + 1] = {
    {{176, 176, 176}, {64, 64, 64}},  {{255, 255, 255}, {0, 0, 0}},   {{0, 192, 0}, {0, 96, 0}},
    {{48, 160, 255}, {2, 96, 160}},   {{128, 128, 255}, {16, 16, 144}}, {{255, 0, 255}, {160, 0, 160}},
    {{0, 192, 0}, {0, 96, 0}},        {{0, 240, 240}, {0, 128, 128}}, {{240, 48, 0}, {176, 32, 0}},
    {{255, 128, 0}, {160, 64, 0}},    {{224, 224, 0}, {96, 96, 0}},   {{224, 224, 0}, {96, 96, 0}},
    {{255, 0, 0}, {255, 0, 0}},
};

// Header captions and their widths in digit zeros (the field plus its three blanks).
struct THeaderColumn {
  const char16_t* mCaption;
  int mDigits;
};
// The last column has no width of its own, as it stretches to fill the row. UpdateHeaderWidths
// pairs the entries with the header views by index.
constexpr THeaderColumn kHeaderColumns[] = {
    {u"Time", 13}, {u"Data", 11}, {u"Device", 23}, {u"Ch", 5}, {u"Type", 21}, {u"Subtype/Note", 33}, {u"Value", 0},
};

TColor MainBack() {
  // Without skin colours the background counts as black, which selects the colours for dark
  // backgrounds.
  const TSkinColors* colours = TSkinColors::Instance();
  return colours ? colours->mMain_Back.Value() : TColor(0, 0, 0);
}

int ColourSum(const TColor& colour) { return colour.mRed + colour.mGreen + colour.mBlue; }

// Moves a colour away from the background by a fixed amount: with 80, a component of 255 lowers to
// 175 and one of 30 rises to 110. Clamping keeps results within 0 to 255.
TColor Shifted(const TColor& colour, int amount, bool lower) {
  const auto shift = [&](int component) { return std::clamp(lower ? component - amount : component + amount, 0, 255); };
  return TColor(shift(colour.mRed), shift(colour.mGreen), shift(colour.mBlue));
}

// Null without a graphics port, so users of the line font test it first.
TPtr<TFont> PortFont(int role) {
  TGraphPort* port = TGraphPort::Instance();
  return port ? port->Font(role) : TPtr<TFont>();
}

}  // namespace

// ---- console

TMidiMonitorConsole::TMidiMonitorConsole(TMidiMonitorView* owner) : mpOwner(owner), mLineFont(PortFont(kLineFontRole)) {
  UpdateColours();
  SetSize(kConsoleEmptySide, kConsoleEmptySide);
}

void TMidiMonitorConsole::UpdateColours() {
  const bool light = ColourSum(MainBack()) >= kLightBackgroundSum;
  for (size_t i = 0; i < mColours.size(); ++i) {
    mColours[i] = light ? kKindColours[i].mLight : kKindColours[i].mDark;
  }
}

TColor TMidiMonitorConsole::TypeColour(TMidiMessageType type) const {
  // Clamped so that a type outside the enumeration still picks an existing entry.
  return mColours[static_cast<size_t>(std::clamp(static_cast<int>(type), 0, static_cast<int>(kMidiInvalid)))];
}

// Keeps mWidestLine as the index of the line with the most characters, or -1 when there are no
// lines. PreferredContentSize indexes the list with it, so each change to the list must keep it
// valid.
void TMidiMonitorConsole::AddLine(const TString& text, TMidiMessageType type) {
  if (static_cast<int>(mLines.size()) >= kMaximumLines) {
    // Drops a whole block of the oldest lines at once, so the cost of shifting the rest is not
    // paid for every new line at the limit.
    mLines.erase(mLines.begin(), mLines.begin() + kTrimmedLines);
    // If the widest line was in the dropped block, the remaining lines are searched again;
    // otherwise its index just moves down with the list.
    if (mWidestLine < kTrimmedLines) {
      mWidestLine = -1;
      int widest = -1;
      for (int i = 0; i < static_cast<int>(mLines.size()); ++i) {
        if (mLines[static_cast<size_t>(i)].mText.Length() > widest) {
          widest = mLines[static_cast<size_t>(i)].mText.Length();
          mWidestLine = i;
        }
      }
    } else {
      mWidestLine -= kTrimmedLines;
    }
  }
  mLines.push_back({type, text});
  // The -1 test must come first, as it guards the index. On a tie the newer line wins, which keeps
  // the index out of the dropped block for longer and saves searches.
  if (mWidestLine < 0 || text.Length() >= mLines[static_cast<size_t>(mWidestLine)].mText.Length()) {
    mWidestLine = static_cast<int>(mLines.size()) - 1;
  }
  // A hidden console only stores the line; OnVisibilityChanged does the sizing and scrolling
  // later.
  if (IsVisibleInTree()) {
    SizeToContent();
    ShowNewestLine();
  }
}

void TMidiMonitorConsole::Clear() {
  mLines.clear();
  mWidestLine = -1;
  SizeToContent();
}

void TMidiMonitorConsole::SetTitle(const TString& title) {
  mTitle = title;
  UpdateTitleFont();
  Invalidate();
}

void TMidiMonitorConsole::ShowNewestLine() {
  if (Scroller()) {
    // Keeps the horizontal position and aims at the bottom edge. SizeToContent has to run first,
    // so that Height() already includes the new line.
    ScrollTo({GetScrollPosition().mX, Height()});
  }
}

TPointT<int> TMidiMonitorConsole::PreferredContentSize() const {
  TPointT<int> size{kConsoleEmptySide, kConsoleEmptySide};
  if (!mLines.empty()) {
    const int lineHeight = mLineFont ? mLineFont->LineHeight() : 12;
    size.mX = (mLineFont ? mLineFont->TextWidth(mLines[static_cast<size_t>(mWidestLine)].mText) : 0) +
              kConsoleWidthReserve;
    // The two extra pixels per line must match the pitch in Draw. With a line height of 12, 200
    // lines take 14 * 200 = 2800 pixels.
    size.mY = (lineHeight + 2) * static_cast<int>(mLines.size());
  }
  if (Scroller()) {
    const TRectT<int> viewport = GetViewportRect();
    // At least as large as the viewport, so a short log still covers the whole visible area.
    size.mX = std::max(size.mX, viewport.mWidth);
    size.mY = std::max(size.mY, viewport.mHeight);
  }
  return size;
}

void TMidiMonitorConsole::SizeToContent() {
  const TPointT<int> size = PreferredContentSize();
  if (size.mX != Width() || size.mY != Height()) {
    SetSize(size.mX, size.mY);
  }
  // Repaints even when the size stays the same, since lines can change without altering it, for
  // example while they still fit in the viewport.
  Invalidate();
}

void TMidiMonitorConsole::OnVisibilityChanged() {
  if (IsVisibleInTree()) {
    SizeToContent();
    ShowNewestLine();
  }
}

void TMidiMonitorConsole::OnSkinChanged() {
  UpdateColours();
  Invalidate();
}

void TMidiMonitorConsole::OnFontsChanged() {
  mFontChanged.Notify(TObservable::kWillChange);
  // Replaced between the two notifications: the view measures its headers on the second one and
  // must find the new font by then.
  mLineFont = PortFont(kLineFontRole);
  mFontChanged.Notify(TObservable::kDidChange);
  if (Width() > 0 && Height() > 0) {
    UpdateTitleFont();
  }
}

void TMidiMonitorConsole::OnScrolledHorizontally() {
  if (TMidiMonitorView* owner = mpOwner.Get()) {
    owner->SetHeaderScroll(GetScrollPosition().mX);
  }
}

void TMidiMonitorConsole::OnViewportChanged() { UpdateTitleFont(); }

void TMidiMonitorConsole::UpdateTitleFont() {
  // Cleared first, so that an early return or a size of zero leaves no title font and Draw skips
  // the title.
  mTitleFont = nullptr;
  TGraphPort* port = TGraphPort::Instance();
  if (mTitle.IsEmpty() || !port || !Scroller()) {
    return;
  }
  const TRectT<int> viewport = GetViewportRect();
  // The smaller of half the viewport height, rounded up, and 1.2 times the width available per
  // character. A 400 by 200 viewport and 8 characters give min(100, 50 * 1.2) = 60. The
  // empty-title test above also prevents a division by zero.
  const int size = std::min(viewport.mHeight - viewport.mHeight / 2,
                            static_cast<int>(static_cast<float>(viewport.mWidth / mTitle.Length()) * 1.2f));
  if (size > 0) {
    mTitleFont = port->FontWithSize(kTitleFontRole, {size, size});
  }
}

TString TMidiMonitorConsole::ShownText(const TMidiMonitorLine& line) const {
  if (!mLineFont) {
    return line.mText;
  }
  const int viewportWidth = Scroller() ? GetViewportRect().mWidth : Width();
  // Text starts at the content's left edge, so the visible right edge lies at scroll plus viewport
  // width: scrolled by 50 in a 400-pixel viewport, a line may be 450 wide before it is shortened.
  // Scrolling right therefore reveals more of it.
  const int room = (Scroller() ? GetScrollPosition().mX : 0) + viewportWidth;
  if (mLineFont->TextWidth(line.mText) <= room) {
    return line.mText;
  }
  const TString dots(u"...");
  // The width of the dots is taken off beforehand, so that they fit in the room as well.
  return FitTextToWidth(line.mText, 0, room - mLineFont->TextWidth(dots), *mLineFont) + dots;
}

void TMidiMonitorConsole::Draw(TSurface& port) {
  const TRectT<int> bounds = AbsoluteRect();
  const TColor back = MainBack();
  const int sum = ColourSum(back);
  const bool light = sum >= kLightBackgroundSum;
  const TRectT<int> viewport = Scroller() ? GetViewportRect() : TRectT<int>{0, 0, Width(), Height()};
  const TPointT<int> scroll = Scroller() ? GetScrollPosition() : TPointT<int>{0, 0};
  if (!mTitle.IsEmpty() && mTitleFont) {
    // The title's contrast grows with the background's distance from mid grey: a component average
    // of 128 gives a shift of 7, black gives 18.
    const int shade = static_cast<int>((std::abs(sum / 3 - 128) / 128.0f * 0.6f + 0.4f) * 18.0f);
    const TColor titleColour = Shifted(back, shade, light);
    const int width = mTitleFont->TextWidth(mTitle);
    // Adding the scroll position keeps the title centred in the viewport while the lines move past
    // it.
    const int x = bounds.mX + scroll.mX + (viewport.mWidth - width) / 2;
    const int y = bounds.mY + scroll.mY + (viewport.mHeight - mTitleFont->LineHeight()) / 2;
    mTitleFont->DrawText(port, {x, y}, mTitle, titleColour);
  }
  if (mLines.empty() || !mLineFont) {
    return;
  }
  const int pitch = mLineFont->LineHeight() + 2;
  const int count = static_cast<int>(mLines.size());
  // Limits drawing to visible rows. With a pitch of 14, a scroll of 140 and a viewport height of
  // 100, rows 10 to 10 + 7 + 1 = 18 are drawn; the extra one covers a partly visible row. The list
  // is known to be non-empty here, so the clamp's bounds are in order.
  const int first = std::clamp(scroll.mY / std::max(pitch, 1), 0, count - 1);
  const int last = std::min(first + viewport.mHeight / std::max(pitch, 1) + 1, count - 1);
  const TColor separator = Shifted(back, kSeparatorOffset, light);
  TMidiMonitorView* owner = mpOwner.Get();
  for (int i = first; i <= last; ++i) {
    const TMidiMonitorLine& line = mLines[static_cast<size_t>(i)];
    const int y = bounds.mY + i * pitch;
    mLineFont->DrawText(port, {bounds.mX, y}, ShownText(line), TypeColour(line.mType));
    if (!owner) {
      continue;
    }
    // Message and header lines begin with the time, dump lines with their indent. A dump line gets
    // just the first separator, as the others would cut through its hex bytes.
    const bool dumpLine = line.mText.Length() > 0 && line.mText[0] == u' ';
    int x = bounds.mX;
    for (const TPtr<TBackgroundView>& header : owner->HeaderViews()) {
      x += header->Width();
      // One-pixel strokes at every second pixel make a dotted line.
      for (int dy = 0; dy < pitch; dy += 2) {
        port.DrawLine({x, y + dy}, {x, y + dy + 1}, separator, 1.0f);
      }
      // Accounts for the one-pixel spacing of the header row; the two must change together.
      x += 1;
      if (dumpLine) {
        break;
      }
    }
  }
}

// ---- monitor

TMidiMonitorView::TMidiMonitorView(TMidiMonitorPrefs* filters, const TDoor<TMidiMonitorTaps>& clock)
    : mpFilters(filters), mClock(clock) {
  mColumn = new TDynamicColumnLayoutView();
  mColumn->SetSpacing(2);
  InsertChild(mColumn.Get(), 0);

  TPtr<TDynamicLayoutView> frame = new TDynamicColumnLayoutView();
  frame->SetBackgroundStyle(kMonitorFrameStyle);
  frame->SetMargins(4, 4, 4, 4);
  frame->SetLengthPolicies(new TDynamicLength(0, -1), new TDynamicLength(0, -1));
  mColumn->InsertChild(frame.Get(), mColumn->ChildCount());

  mHeaderRow = new TDynamicRowLayoutView();
  mHeaderRow->SetSpacing(1);
  mHeaderRow->SetLengthPolicies(new TDynamicLength(0, -1), new TFixedLength(kHeaderHeight));
  for (const THeaderColumn& column : kHeaderColumns) {
    TPtr<TBackgroundView> header = new TBackgroundView(kHeaderStyle);
    header->mFontRole = kHeaderFontRole;
    header->SetText(TString(column.mCaption));
    // A provisional width: UpdateHeaderWidths replaces it for all but the last header, which is
    // made to stretch below.
    header->SetSize(40, kHeaderHeight);
    mHeaderViews.push_back(header);
    mHeaderRow->InsertChild(header.Get(), mHeaderRow->ChildCount());
  }
  mHeaderViews.back()->SetLengthPolicies(new TDynamicLength(0, -1), new TFixedLength(kHeaderHeight));
  frame->InsertChild(mHeaderRow.Get(), frame->ChildCount());

  mScroller = new TScrollerView(TScrollerView::kPlainBar, TScrollerView::kAutoHideBar, TScrollerView::kPlainBar,
                                TScrollerView::kAutoHideBar);
  mScroller->SetBackgroundStyle(kMonitorScrollerStyle);
  mConsole = new TMidiMonitorConsole(this);
  mScroller->SetContentView(mConsole.Get());
  mScroller->SetLengthPolicies(new TDynamicLength(0, -1), new TDynamicLength(0, -1));
  frame->InsertChild(mScroller.Get(), frame->ChildCount());

  TPtr<TDynamicLayoutView> switches = new TDynamicRowLayoutView();
  switches->SetSpacing(8);
  switches->SetLengthPolicies(new TDynamicLength(0, -1), new TFixedLength(kRowHeight));
  // The switches are bound directly to the preference flags that AddMessage and AddSysExMessage
  // read, so a change affects later messages but not lines already logged. The filters pointer
  // must not be null here.
  const struct {
    TObservableBaseType<bool>* mFlag;
    const char16_t* mLabel;
  } pairs[] = {{&filters->mNoteFilterEnabled, u"Notes"},   {&filters->mControllerFilterEnabled, u"Controllers"},
               {&filters->mClockFilterEnabled, u"Clock"},  {&filters->mMmcFilterEnabled, u"MMC"},
               {&filters->mSystemFilterEnabled, u"System"}, {&filters->mActiveSensingFilterEnabled, u"Active Sensing"}};
  for (const auto& pair : pairs) {
    TPtr<TSwitchButton<bool>> button = new TSwitchButton<bool>(pair.mFlag, kSwitchStyle);
    button->SetSize(kSwitchSide, kSwitchSide);
    switches->InsertChild(button.Get(), switches->ChildCount());
    TPtr<TTextView> label = new TTextView(TString(pair.mLabel), 1, 0, 0);
    switches->InsertChild(label.Get(), switches->ChildCount());
  }
  // An empty stretching view takes up the spare width and pushes the Clear button to the right
  // end.
  TPtr<TView> spring = new TView();
  spring->SetLengthPolicies(new TDynamicLength(0, -1), new TFixedLength(kRowHeight));
  switches->InsertChild(spring.Get(), switches->ChildCount());
  mClearButton = new TButton();
  mClearButton->SetText(TString(u"Clear"));
  mClearButton->SetSize(kClearWidth, kRowHeight);
  mClearButton->mLeftClickAction = [this] { mConsole->Clear(); };
  switches->InsertChild(mClearButton.Get(), switches->ChildCount());
  mColumn->InsertChild(switches.Get(), mColumn->ChildCount());

  // Registered with a plain pointer to this view, so the destructor has to remove it.
  mConsole->FontChangedObservable().AddDidChangeNotifier<&TMidiMonitorView::UpdateHeaderWidths>(
      this, TObservable::kDeliverDirect);
  // Called once by hand, as the console got its first font before the notifier was added. It
  // precedes the size query so that the content is measured with the real header widths.
  UpdateHeaderWidths();
  const TPointT<int> size = mColumn->ContentSize();
  SetSize(size.mX, size.mY);
}

TMidiMonitorView::~TMidiMonitorView() {
  // Runs while mConsole is still held, since members are released only after the destructor's
  // body.
  mConsole->FontChangedObservable().RemoveDidChangeNotifier<&TMidiMonitorView::UpdateHeaderWidths>(this);
}

void TMidiMonitorView::OnResized() { mColumn->SetSize(Width(), Height()); }

void TMidiMonitorView::UpdateHeaderWidths() {
  TFont* font = mConsole->LineFont();
  const auto zeros = [font](int n) { return font ? font->TextWidth(TString(std::u16string(size_t(n), u'0').c_str())) : 7 * n; };
  for (size_t i = 0; i + 1 < mHeaderViews.size(); ++i) {
    const int digits = kHeaderColumns[i].mDigits;
    // Puts separators in the middle of the three-blank gaps when characters are as wide as a zero:
    // the time takes 11, so 12.5 is mid-gap, and each later field adds its whole width. The pixel
    // taken off makes up for the row's spacing. With the fallback of 7 pixels, Time gets 91 - 3 =
    // 88 and Data 77 - 1 = 76, so the second separator falls at 88 + 1 + 76 = 165.
    const int width = i == 0 ? zeros(digits) - zeros(1) / 2 : zeros(digits) - 1;
    mHeaderViews[i]->SetLengthPolicies(new TFixedLength(width), new TFixedLength(kHeaderHeight));
  }
}

// A negative left margin moves the headers left by as much as the console has scrolled, keeping
// them above their columns.
void TMidiMonitorView::SetHeaderScroll(int x) { mHeaderRow->SetMargins(-x, 0, 0, 0); }

uint32_t TMidiMonitorView::MonitorMilliseconds(float stamp) const {
  // A stamp of zero or less counts as missing and is replaced by the current time of the MIDI
  // side, or by 0 when the door opens to nothing. The last test also keeps a negative float from
  // being converted to unsigned, which is undefined.
  if (stamp <= 0.0f) {
    const TMidiMonitorTaps* io = mClock.Open();
    stamp = io ? io->Time() : 0.0f;
  }
  return stamp <= 0.0f ? 0u : static_cast<uint32_t>(stamp);
}

void TMidiMonitorView::AddMessage(const TString& deviceName, const TMidiMessage& message) {
  // Applies the full set of switches, including clock and active sensing again, because a switch
  // may have changed after the command was posted.
  if (!MidiMonitorShowsMessage(*mpFilters, message)) {
    return;
  }
  mConsole->AddLine(MidiMonitorMessageLine(MonitorMilliseconds(message.mTime), deviceName, message), message.Type());
}

void TMidiMonitorView::AddSysExMessage(const TString& deviceName, const TMidiSysexMessage& sysex, uint64_t fullLength) {
  // The length test spares the type lookup for messages that yield no lines anyway.
  if (sysex.mLength <= 3 || !MidiMonitorShowsSysex(*mpFilters, sysex)) {
    return;
  }
  // The time is worked out once for the message, and the header line comes first, so its dump
  // lines follow directly beneath it.
  for (const TMidiMonitorLine& line : MidiMonitorSysexLines(MonitorMilliseconds(sysex.mTime), deviceName, sysex, fullLength)) {
    mConsole->AddLine(line.mText, line.mType);
  }
}
