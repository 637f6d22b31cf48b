#pragma once

// TPatternSelection: a rectangular selection inside pattern-line containers: a range of
// tracks, of columns, of cursor positions inside the first and last column, and of rows, plus
// the anchor from which an extending drag or shift-selection grows. Columns count the visible
// note columns first (0 .. V - 1) and the visible effect columns after them; positions are the
// container's cursor positions inside one column (a note column's NoteColumnWidth, 4 in an
// effect column). Every selection covers whole two-digit fields; the note is a field alone.
//
//   TPatternSelection selection;
//   selection.Begin(phrase, 0, 4, 0, -1);     // row 4, the whole of column 0
//   selection.Extend(phrase, 0, 9, 2, -1);    // rows 4..9, columns 0..2 whole
//
// TPatternSubColumnMask: which parts of a note or effect column a copy, paste or line
// operation touches: 0 note, 1 instrument, 2 volume, 3 panning, 4 delay, 5 effect number,
// 6 effect value (a note column's sample effect, or the effect column's own), 7 automation
// (whole-track clipboard operations only).
//
// Plain values of the GUI thread's editors.

#include <utility>

class TPatternLineContainer;

struct TPatternSubColumnMask {
  static constexpr int kNote = 0;
  static constexpr int kInstrument = 1;
  static constexpr int kVolume = 2;
  static constexpr int kPanning = 3;
  static constexpr int kDelay = 4;
  static constexpr int kEffectNumber = 5;
  static constexpr int kEffectValue = 6;
  static constexpr int kAutomation = 7;
  static constexpr int kCount = 8;

  // Every flag set; a default mask has every flag clear.
  static TPatternSubColumnMask All();

  bool operator[](int index) const { return mFlags[index]; }
  bool& operator[](int index) { return mFlags[index]; }
  bool operator==(const TPatternSubColumnMask&) const = default;
  // Any flag from `first` to `last`, both included.
  bool AnyOf(int first, int last) const;

  bool mFlags[kCount] = {};
};

struct TPatternSelection {
  // ---- setting it; a position of -1 stands for the whole column
  void Begin(const TPatternLineContainer& container, int track, int row, int column, int position);
  void Extend(const TPatternLineContainer& container, int track, int row, int column, int position);
  void SelectTracks(const TPatternLineContainer& container, int firstTrack, int lastTrack, int firstRow,
                    int lastRow);
  void SelectTrack(const TPatternLineContainer& container, int track);
  void SelectColumnRows(const TPatternLineContainer& container, int track, int column, int firstRow, int lastRow);
  void SelectColumn(const TPatternLineContainer& container, int track, int column);
  // The field under the position, on track 0.
  void SelectFieldRows(const TPatternLineContainer& container, int column, int position, int firstRow,
                       int lastRow);
  void SelectField(const TPatternLineContainer& container, int column, int position);
  // Every field into the container's columns, positions and rows, tracks to 0; an empty
  // selection stays as it is.
  void ClampTo(const TPatternLineContainer& container);
  // Nothing selected: tracks, columns and rows -1, the anchor 0; the positions stay.
  void Clear();

  // ---- reading it
  bool IsSet() const { return mFirstTrack != -1 && mLastTrack != -1; }
  // The ranges, the anchor left out.
  bool Equals(const TPatternSelection& other) const;
  // The row lies in the rows, and (track, column, position) between the first and last
  // corner in that order.
  bool Contains(int track, int row, int column, int position) const;
  // The positions of the column the selection covers, both included, the high end one past
  // the column's last position for a column it runs through; rows and whether the column is
  // selected at all are not looked at.
  std::pair<int, int> GetSubColumnRange(const TPatternLineContainer& container, int track, int column) const;

  int mFirstTrack = -1;
  int mLastTrack = -1;
  int mFirstColumn = -1;
  int mLastColumn = -1;
  int mFirstPosition = 0;
  int mLastPosition = 0;
  int mFirstRow = -1;
  int mLastRow = -1;
  int mAnchorTrack = 0;
  int mAnchorRow = 0;
  int mAnchorColumn = 0;
  int mAnchorPosition = 0;
};

// The names it also goes by, so that a search under either finds it.
using TPatternSelectionRange = TPatternSelection;

// The parts of a note column whose first position lies in [first, last]; hidden parts never.
TPatternSubColumnMask NoteColumnMaskForRange(const TPatternLineContainer& container, int first, int last);
// The same for an effect column: the number from position 0, the value from position 2.
TPatternSubColumnMask EffectColumnMaskForRange(int first, int last);
