#pragma once

// The controls that the instrument-linked meta device views share (the instrument macro and
// automation devices, the MIDI controller devices):
// - the instrument number box: -1 to 255 as two upper-case hexadecimal digits, -1 as "NA",
//   typed text read as hexadecimal;
// - the instrument row: a label, that box and the linked instrument's name beside it;
// - the page arrows: two 14 x 18 buttons that step a stored page count down and up within
//   the minimum (1 unless given) .. maximum and stand beside a paged column rack;
// - the paged column rack: five 18-pixel rows a column, the shown columns set by the pages;
// - the tests of where the device lives and of which song instrument an index names.
//
//   TInstrumentRow row = NewInstrumentRow(u"Instrument", 120, device->mLinkedInstrument,
//                                         new TConstLinkedViewValue<TString>(this, {this, &TMy::Name}), 160);
//   mArrows = std::make_unique<TPageArrowButtons>(*ContentView(), device->mVisiblePages, 8);
//   const int width = mArrows->Place(rack->Width(), rack->Height());   // arrows placed
//
// Every edit goes through the device's observable values, so it is an undo step of the device's
// document. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "document/ObservableValue.h"

#include <vector>

class TBitmap;
class TButton;
class TColumnRack;
class TFilterDevice;
class TKorvaneInstrument;
class TRowRack;
class TTextView;
class TView;
template <class T>
class TConstValue;
template <class T>
class TValueBox;

inline constexpr int kInstrumentNumberBoxWidth = 52;
inline constexpr int kInstrumentRowHeight = 18;
inline constexpr int kHighestInstrumentNumber = 255;
inline constexpr int kPagedRowsPerPage = 5;

// A box on the value, kInstrumentNumberBoxWidth x 18, hexadecimal with -1 as "NA".
TPtr<TValueBox<int>> NewInstrumentNumberBox(TObservableBaseType<int>& linkedInstrument);

struct TInstrumentRow {
  TPtr<TRowRack> mRow;
  TPtr<TValueBox<int>> mNumberBox;
  TPtr<TTextView> mNameView;
};

// A row without margins or gaps: the label (labelWidth x 18, "Body_Font", left-aligned; its
// natural width when labelWidth is 0), the number box and the name text (nameWidth x 18,
// left-aligned). The name view holds the value.
TInstrumentRow NewInstrumentRow(const char16_t* label, int labelWidth, TObservableBaseType<int>& linkedInstrument,
                                TConstValue<TString>* name, int nameWidth);

// True when the outermost chain that holds the device is an instrument's sample effect chain:
// such a device drives the instrument that owns the chain and shows no instrument row.
bool IsInSampleEffectChain(const TFilterDevice& device);

// The song instrument at the index when 0 <= index < the song's instrument count (the song
// above the device's chain); else null.
TKorvaneInstrument* SongInstrumentAt(const TFilterDevice& device, int index);

// The skin's recolourable icon at the path, shared by these panels; null when the skin lacks it.
TBitmap* InstrumentLinkIcon(const char16_t* path);

// A 14 x 18 arrow button in the parent with the skin's icon at the path (the fallback text when
// the skin lacks it) that acts on left clicks only; the caller sets mLeftClickAction.
TPtr<TButton> NewPageArrowButton(TView& parent, const char16_t* path, const char16_t* fallback);

// The two page arrows in the parent, "Icons/ArrowLeft.bmp" and "Icons/ArrowRight.bmp" (the
// texts "<" and ">" when the skin lacks them). A left click on the left one lowers the pages
// by one while they are at least 2, on the right one raises them while they are below the
// maximum; right clicks do nothing. The stored count is read clamped to minimum .. maximum, so
// an absurd stored value shows as the nearer end and the arithmetic of the panel width never
// sees it.
class TPageArrowButtons {
public:
  static constexpr int kWidth = 14;
  static constexpr int kHeight = 18;

  TPageArrowButtons(TView& parent, TObservableBaseType<int>& pages, int maximumPages, int minimumPages = 1);
  ~TPageArrowButtons();
  TPageArrowButtons(const TPageArrowButtons&) = delete;
  TPageArrowButtons& operator=(const TPageArrowButtons&) = delete;

  int MaximumPages() const { return mMaximumPages; }
  int MinimumPages() const { return mMinimumPages; }
  void SetMaximumPages(int maximumPages);
  // The stored count clamped to minimum .. maximum.
  int Pages() const;
  // Shows the arrows that can step, below the right end of a rack of the size: the left one at
  // (width + 2, height + 8), the right one after it (or there alone). Returns the panel width
  // that holds the rack and the shown arrows: width + 34 for both, width + 20 for one.
  int Place(int rackWidth, int rackHeight);
  // The same with the first shown arrow at (x, y); returns x + 32 for both, x + 18 for one.
  int PlaceAt(int x, int y);

  TButton* LeftArrow() const { return mLeft.Get(); }
  TButton* RightArrow() const { return mRight.Get(); }

private:
  void Step(int delta);

  TWeakPtr<TObservableBaseType<int>> mPages;
  int mMinimumPages;
  int mMaximumPages;
  TPtr<TButton> mLeft;
  TPtr<TButton> mRight;
};

// A column rack that wraps after five 18-pixel rows: margins 4 left and right, 4 between the
// wrapped columns.
TPtr<TColumnRack> NewPagedColumnRack();

// The page layout of a paged column rack: after `leadingRows` rows that always stay (the
// instrument row), paged row i is shown exactly when i + leadingRows < pages x 5; the rack
// becomes (width of the first paged row + 4) x pages + 4 wide and the arrows stand below its
// right end. Returns the panel width.
int LayoutPagedRows(TColumnRack& rack, const std::vector<TView*>& rows, int leadingRows, TPageArrowButtons& arrows);
// The same for the rows a view holds (TPtr of a view type, in order).
template <class TRowList>
int LayoutPagedRowList(TColumnRack& rack, const TRowList& rows, int leadingRows, TPageArrowButtons& arrows) {
  std::vector<TView*> views;
  for (const auto& row : rows) {
    views.push_back(row.Get());
  }
  return LayoutPagedRows(rack, views, leadingRows, arrows);
}
