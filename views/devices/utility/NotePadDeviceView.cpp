/*
 * Shows the device's text in a field that can be edited or locked, following the device's active
 * parameter. The constructor sizes the field, lays out the column, and then builds the frame
 * around the resulting width. UpdateEditable is the one place that switches between the two
 * states, and the mouse overrides and IsLocked read the mReadOnly flag it sets.
 */
#include "views/devices/utility/NotePadDeviceView.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "base/text/Placeholders.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "document/Observable.h"
#include "gui/widgets/multiline/MultilineTextField.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/devices/FilterDeviceIsActiveParameter.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/utility/NotePadDevice.h"
#include "views/devices/DeviceViewBuild.h"

namespace {

constexpr int kNotePadWrapLength = 98;
constexpr int kNotePadColumnGap = 4;
constexpr float kNotePadActiveAbove = 0.5f;

// A locked field lets the mouse through to the device view, as a panel without controls does.
class TNotePadTextField : public TMultilineTextField {
public:
  explicit TNotePadTextField(TTextList& text) : TMultilineTextField(text) {}

  // The flag is read at each event, so a change of lock applies from the next one. A locked field
  // answers false without the base class seeing the event.
  bool HandleMouseEvent(int x, int y, int code, int modifiers) override {
    return !mReadOnly && TMultilineTextField::HandleMouseEvent(x, y, code, modifiers);
  }
  bool WantsMouseCapture(int x, int y, int modifiers) override {
    return !mReadOnly && TMultilineTextField::WantsMouseCapture(x, y, modifiers);
  }
};

// Yields 0 when there is no port or no font; the field is then just kExtraWidth wide.
int NotePadSpaceWidth() {
  TGraphPort* port = TGraphPort::Instance();
  const TPtr<TFont> font = port ? port->Font(TNotePadDeviceView::kFontRole) : TPtr<TFont>();
  return font ? font->TextWidth(TString(u" ")) : 0;
}

}  // namespace

TNotePadDeviceView::TNotePadDeviceView(TNotePadDevice* device) : TFilterDeviceView(device) {
  mColumn = new TColumnRack(1, kNotePadWrapLength);
  mColumn->SetMargins(4, 4, 0, 0);
  mColumn->SetSpacing(kNotePadColumnGap, 0);

  mTextField = new TNotePadTextField(device->mParagraphs);
  mTextField->SetFontRole(kFontRole);
  const TString placeholder = ExpandProductPlaceholders(u"Insert comments here...");
  if (mTextField->PlaceholderText() != placeholder) {
    mTextField->SetPlaceholderText(placeholder);
    mTextField->Invalidate();
  }
  // With a space 7 pixels wide this gives 40 * 7 + 23 = 303. The size must be set before
  // LayoutChildren, because the frame below is built from the column's width.
  mTextField->SetSize(kColumns * NotePadSpaceWidth() + kExtraWidth, kFieldHeight);
  mColumn->InsertChild(mTextField.Get(), mColumn->ChildCount());
  mColumn->LayoutChildren();

  device->IsActiveParameter()->mValue.AddDidChangeNotifier<&TNotePadDeviceView::UpdateEditable>(this);
  // The notifier reports later changes, so the starting state is applied by hand. Both need
  // mTextField to exist already.
  UpdateEditable();

  BuildFrame(mColumn->Width());
  PlaceEffectSliderColumn(*this, *mColumn);
}

// The observer part detaches the notifier.
TNotePadDeviceView::~TNotePadDeviceView() = default;

bool TNotePadDeviceView::IsLocked() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mTextField->mReadOnly;
}

void TNotePadDeviceView::UpdateEditable() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A value of exactly 0.5 counts as bypassed.
  const bool active = Device()->IsActiveParameter()->AudioValue().Value() > kNotePadActiveAbove;
  const int style = active ? kActiveBackgroundStyle : kLockedBackgroundStyle;
  // The background may be absent, and it is repainted just when its style really changes.
  if (TBackgroundView* background = mTextField->Background(); background && background->Style() != style) {
    background->SetStyle(style);
    background->Invalidate();
  }
  mTextField->mReadOnly = !active;
  mTextField->SetCursor(active ? kTextCursorShape : -1);
  if (!active) {
    // The caret and the edit state go; the text stays as typed so far.
    mTextField->ReleaseFocus();
  }
}
