// The sample list's rows and their painting: which sample each row shows, the rows rebuilt
// from the instrument's layer, their column texts and widths, what is drawn on them, their tooltips.

#include "views/instrument/SampleNavigatorListView.h"

#include "app/graphics/surface/Surface.h"
#include "app/graphics/text/TextFitting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "dsp/converters/NoteNames.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/InstrumentTypes.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMap.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/song/KorvaneSong.h"
#include "views/common/SampleFileDialogs.h"
#include "views/files/FileHandler.h"
#include "views/instrument/keyzones/SampleSplitMapContainerView.h"
#include "views/instrument/keyzones/SampleSplitMapView.h"
#include "views/sample_editor/SampleEditorView.h"
#include "views/sample_editor/SampleWaveView.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <utility>

namespace {

// Both upper bounds are inclusive and pair with a low end of 0. RebuildRows treats a mapping over
// notes 0 to 119 and velocities 0 to 127 as unrestricted.
constexpr int kNavigatorListFullNoteHigh = 119;
constexpr int kNavigatorListFullVelocityHigh = 127;
constexpr int kNavigatorListSmallFont = 4;
constexpr int kNavigatorListNameFont = 0;

// The format must take exactly one int. Text past 31 characters is cut off rather than written
// beyond the buffer. "%.2X" pads to two hex digits, so 10 gives 0A.
TString NavigatorListFormat(const char* format, int value) {
  char text[32];
  std::snprintf(text, sizeof(text), format, value);
  return TString(text, TString::kEncodingUtf8);
}

TString NavigatorListNoteName(int note) { return NoteNumberToText(note, TRange<int>(0, kNavigatorListFullNoteHigh), -1); }

// Lets the range tests in RebuildRows ignore which end was stored first: 60 to 48 becomes 48 to
// 60. RowColumnTexts prints the ends in their stored order instead.
std::pair<int, int> NavigatorListOrdered(int start, int end) { return {std::min(start, end), std::max(start, end)}; }

// Blends into a copy, so a skin colour passed as the first argument stays as it was.
TColor NavigatorListBlend(const TColor& a, const TColor& b, float amount) {
  TColor blended = a;
  blended.Blend(b, amount);
  return blended;
}

}  // namespace

// ---- rows

TSample* TSampleNavigatorListView::RowSample(int row) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A filter can hide rows, so a visible row is first turned into its source index, and
  // mRowSamples is kept by source.
  const int source = SourceIndexOfRow(row);
  if (source < 0 || source >= int(mRowSamples.size())) {
    return nullptr;
  }
  // The rows hold weak pointers and may outlast a sample until the next rebuild, so callers must
  // expect null here even for a valid row.
  return mRowSamples[size_t(source)].Get();
}

// Gives the position in the instrument's sample list, not in the rows. A row without a sample
// passes null on and yields -1.
int TSampleNavigatorListView::RowSampleIndex(int row) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return SampleIndexOf(RowSample(row));
}

int TSampleNavigatorListView::SampleIndexOf(const TSample* sample) const {
  const TInstrumentSampleGenerator* generator = Generator();
  if (!sample || !generator) {
    return -1;
  }
  // The index as of the last rebuild, checked against the list: a change of the list that
  // has not rebuilt the rows yet asks the list itself.
  if (const auto found = mSourceOfSample.find(sample); found != mSourceOfSample.end()) {
    // The map gives the sample's source row, and that row then gives the list index, so both
    // containers have to be refilled together, as RebuildRows does.
    const int index = mRowSampleIndices[size_t(found->second)];
    // The cached index can be -1, past the end, or point at another sample. If the sample ahead of
    // index 3 is removed before a rebuild, this one now sits at 2, the comparison fails and the
    // list is searched.
    if (index >= 0 && index < generator->GetSampleCount() && generator->GetSample(index) == sample) {
      return index;
    }
  }
  return generator->Samples().IndexOf(sample);
}

// A sample shown on several rows resolves to the first of them, because the map keeps the first
// source it was given.
int TSampleNavigatorListView::RowOfSample(const TSample* sample) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const auto found = sample ? mSourceOfSample.find(sample) : mSourceOfSample.end();
  // The map's keys are plain addresses that do not keep a sample alive. Comparing with the weak
  // pointer of that row rejects an entry whose sample is gone, even if a new sample now sits at
  // the same address.
  if (found == mSourceOfSample.end() || mRowSamples[size_t(found->second)].Get() != sample) {
    return -1;
  }
  const int source = found->second;
  // Without a filter that hides rows, the rows are the sources.
  if (ItemCount() == int(AllItems().size())) {
    return source;
  }
  // The base only translates rows to sources, so the reverse way is a search. A sample hidden by
  // the filter ends in -1.
  for (int row = 0; row < ItemCount(); ++row) {
    if (SourceIndexOfRow(row) == source) {
      return row;
    }
  }
  return -1;
}

TSample* TSampleNavigatorListView::CurrentSample() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int cursor = CursorRow();
  // The cursor can stand on a row that is not selected, for instance after it was deselected. In
  // that case the base's selected row decides, and without one there is no current sample.
  const int row = cursor >= 0 && IsRowSelected(cursor) ? cursor : SelectedIndex();
  return row >= 0 ? RowSample(row) : nullptr;
}

int TSampleNavigatorListView::CurrentSampleIndex() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return SampleIndexOf(CurrentSample());
}

std::vector<TSample*> TSampleNavigatorListView::SelectedSamples() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The base keeps its rows sorted; the current row was selected last.
  std::vector<TSample*> samples;
  TSample* current = CurrentSample();
  for (const int row : SelectedRows()) {
    TSample* sample = RowSample(row);
    // The current sample is held back here and appended after the loop, so it comes last, once,
    // whatever its row. With rows 2, 5 and 7 selected and the cursor on 5, the order is 2, 7, 5.
    if (sample && sample != current) {
      samples.push_back(sample);
    }
  }
  if (current) {
    samples.push_back(current);
  }
  return samples;
}

// Keeps the order of SelectedSamples, so the last entry belongs to the current sample when there
// is one. The indices are therefore not sorted.
std::vector<int> TSampleNavigatorListView::SelectedSampleIndices() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<int> indices;
  for (const TSample* sample : SelectedSamples()) {
    indices.push_back(SampleIndexOf(sample));
  }
  return indices;
}

// Collects the new rows in local lists first and compares them with the present ones. Only a real
// difference replaces the items and settles the selection again; otherwise the list is just
// repainted.
void TSampleNavigatorListView::RebuildRows() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentSampleGenerator* generator = Generator();
  // A batch of changes rebuilds once, at its end.
  if (generator && generator->SplitMap().IsInBatch()) {
    return;
  }
  const int page = GeneratorPage();
  const bool phraseEditor = IsPhraseEditorVisible();
  const bool hasSamples = generator && generator->GetSampleCount() > 0;
  const int sets = generator ? generator->GetModulationSetCount() : 0;
  const int chains = generator ? generator->GetDeviceChainCount() : 0;
  // The set and chain columns each need their own page, so they do not show together. Either one
  // takes the place of the note and velocity columns below.
  mShowModulationSetColumn = hasSamples && !phraseEditor && page == TSampleGeneratorPages::kModulationPage && sets > 0;
  // With a single set there is nothing to tell apart, so the selected one is picked out only from
  // two sets on. The chain column follows the same rule.
  mHighlightModulationSet = mShowModulationSetColumn && sets > 1;
  mShowDeviceChainColumn = hasSamples && !phraseEditor && page == TSampleGeneratorPages::kEffectsPage && chains > 0;
  mHighlightDeviceChain = mShowDeviceChainColumn && chains > 1;
  const bool setOrChainShown = mShowModulationSetColumn || mShowDeviceChainColumn;

  // These two run in parallel and must be pushed to in pairs: entry n of each describes source row
  // n.
  std::vector<TWeakPtr<TSample>> samples;
  std::vector<TString> texts;
  const bool phraseMode = phraseEditor && PhraseShowsInstrumentColumn();
  // These two cases list each sample of the instrument once, in list order and by its own name.
  // All others list the mappings of one layer, in keyzone order and by display name.
  if (generator && (phraseMode || generator->IsSliced())) {
    for (int index = 0; index < generator->GetSampleCount(); ++index) {
      TSample* sample = generator->GetSample(index);
      samples.emplace_back(sample);
      texts.push_back(sample->mName.Value());
    }
    mShowIndexColumn = phraseMode;
    mShowNoteColumn = !phraseMode && !setOrChainShown;
    mShowVelocityColumn = false;
  } else {
    bool narrowedNotes = false;
    bool narrowedVelocities = false;
    if (generator) {
      const TSampleSplitMap& map = generator->SplitMap();
      // Every shown layer except note-off falls back to the note-on keyzones.
      const auto& keyzones = ShownLayer() == TInstrumentTypes::kSampleSplitNoteOffLayer ? map.NoteOffKeyzones()
                                                                                        : map.NoteOnKeyzones();
      for (const TPtr<TSampleSplitMapping>& mapping : keyzones) {
        TSample* sample = mapping->GetSample();
        // A mapping without a sample gets no row, and skipping it here also keeps its ranges from
        // switching a column on.
        if (!sample) {
          continue;
        }
        samples.emplace_back(sample);
        texts.push_back(mapping->GetDisplayName());
        const auto [noteLow, noteHigh] = NavigatorListOrdered(mapping->mNoteStart.Value(), mapping->mNoteEnd.Value());
        const auto [velocityLow, velocityHigh] =
            NavigatorListOrdered(mapping->mVelocityStart.Value(), mapping->mVelocityEnd.Value());
        // One narrowed mapping is enough to show the column for all rows. If the rest span 0 to
        // 119 and one spans 48 to 59, the notes column appears, while full ranges throughout leave
        // it hidden.
        narrowedNotes = narrowedNotes || noteLow != 0 || noteHigh != kNavigatorListFullNoteHigh;
        narrowedVelocities =
            narrowedVelocities || velocityLow != 0 || velocityHigh != kNavigatorListFullVelocityHigh;
      }
    }
    mShowIndexColumn = false;
    mShowNoteColumn = !setOrChainShown && narrowedNotes;
    mShowVelocityColumn = !setOrChainShown && narrowedVelocities;
  }

  // The texts are compared with the unfiltered items, so an active filter does not count as a
  // change. The pointers are compared too, because two samples with the same name may have changed
  // places.
  bool same = samples.size() == mRowSamples.size() && texts == AllItems();
  for (size_t index = 0; same && index < samples.size(); ++index) {
    same = samples[index].Get() == mRowSamples[index].Get();
  }
  // Kept per row for the update passes, which look rows up without asking the samples: one
  // pass over the list, not a search per row.
  std::unordered_map<const TSample*, int> listIndices;
  for (int index = 0; generator && index < generator->GetSampleCount(); ++index) {
    listIndices.emplace(generator->GetSample(index), index);
  }
  // Refreshed even when the rows turn out the same: reordering the instrument's samples can leave
  // the keyzone rows untouched while their list indices differ.
  mRowSampleIndices.clear();
  mSourceOfSample.clear();
  for (const TWeakPtr<TSample>& sample : samples) {
    const auto found = listIndices.find(sample.Get());
    // The size before the push is the number of the row being added, so this has to come first.
    // For a sample already entered, emplace changes nothing and the first row stays.
    mSourceOfSample.emplace(sample.Get(), int(mRowSampleIndices.size()));
    mRowSampleIndices.push_back(found != listIndices.end() ? found->second : -1);
  }
  // The column flags may have changed although the rows did not, so a repaint is needed in either
  // case.
  if (same) {
    Invalidate();
    return;
  }
  {
    // A new row set passes no transient selection on: the exchange below settles it.
    const TGuard songIntake(mSongIntakeGuard);
    const TGuard keyzoneIntake(mKeyzoneIntakeGuard);
    // The samples are exchanged ahead of the item texts, so a row looked up while SetItems runs
    // already leads to the new sample. The marks are reset to the same length.
    mRowSamples = std::move(samples);
    mPlayingMarks.assign(mRowSamples.size(), false);
    SetItems(texts);
    Invalidate();
  }
  // Under construction nobody holds the list yet, and a selection notice would free it: the
  // selection follows once a parent holds it.
  if (ReferenceCount() > 0) {
    // The song's choice is applied to the new rows before the list reports its current sample
    // back. Reversed, whatever the exchange left selected would go to the song first.
    SelectSongSelectedSample();
    PushCurrentSampleToSong();
    ScrollToSelection();
  }
}

// Makes up for the selection step that RebuildRows skips while the list has no reference yet.
void TSampleNavigatorListView::OnAddedToParent() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TListView::OnAddedToParent();
  SelectSongSelectedSample();
}

// Measures the widest text expected in each column instead of the actual rows, so columns keep
// their width when values change. The added pixels are spacing.
void TSampleNavigatorListView::UpdateColumnWidths() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mIndexColumnWidth = StaticTextWidth(TString(u"FF"), kNavigatorListSmallFont) + 5;
  mNoteColumnWidth = StaticTextWidth(TString(u"C#0-C#9"), kNavigatorListSmallFont) + 10;
  mVelocityColumnWidth = StaticTextWidth(TString(u"7F-7F"), kNavigatorListSmallFont) + 10;
  mModulationSetColumnWidth = StaticTextWidth(TString(u"Mod 99"), kNavigatorListSmallFont) + 10;
  mDeviceChainColumnWidth = StaticTextWidth(TString(u"FX 99"), kNavigatorListSmallFont) + 10;
}

// The widths depend on the font, so they are measured again after the base has handled the change
// and before the repaint.
void TSampleNavigatorListView::OnFontsChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TListView::OnFontsChanged();
  UpdateColumnWidths();
  Invalidate();
}

// The index column is left out because it sits on the left. Name width, dividers and tooltips all
// build on this sum, so a new right-hand column must be added here too.
int TSampleNavigatorListView::ShownRightColumnsWidth() const {
  return (mShowNoteColumn ? mNoteColumnWidth : 0) + (mShowVelocityColumn ? mVelocityColumnWidth : 0) +
         (mShowModulationSetColumn ? mModulationSetColumnWidth : 0) +
         (mShowDeviceChainColumn ? mDeviceChainColumnWidth : 0);
}

// Reads the mapping's display name afresh. In phrase or sliced mode the list item itself holds the
// sample's own name instead.
TString TSampleNavigatorListView::RowDisplayName(int row) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSample* sample = RowSample(row);
  return sample ? sample->Mapping().GetDisplayName() : TString();
}

// Returns texts for the shown columns only, in the order notes, velocities, set, chain.
// DrawRowText takes them one after another in that same order, so the two must be changed
// together.
std::vector<TString> TSampleNavigatorListView::RowColumnTexts(int row) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  std::vector<TString> texts;
  const TSample* sample = RowSample(row);
  const TInstrumentSampleGenerator* generator = Generator();
  if (!sample || !generator) {
    return texts;
  }
  const TSampleSplitMapping& mapping = sample->Mapping();
  // A sample on the disabled layer has no column texts at all, which leaves its right-hand columns
  // blank.
  if (mapping.mLayer.Value() == TInstrumentTypes::kSampleSplitDisabledLayer) {
    return texts;
  }
  if (mShowNoteColumn) {
    const int start = mapping.mNoteStart.Value();
    const int end = mapping.mNoteEnd.Value();
    texts.push_back(start == end ? NavigatorListNoteName(start)
                                 : NavigatorListNoteName(start) + TString(u"-") + NavigatorListNoteName(end));
  }
  if (mShowVelocityColumn) {
    const int start = mapping.mVelocityStart.Value();
    const int end = mapping.mVelocityEnd.Value();
    // Velocities appear in hex: 0 to 127 reads 00-7F, and a range of just 64 reads 40.
    texts.push_back(start == end ? NavigatorListFormat("%.2X", start)
                                 : NavigatorListFormat("%.2X", start) + TString(u"-") +
                                       NavigatorListFormat("%.2X", end));
  }
  if (mShowModulationSetColumn) {
    // Stored indices count from 0 and the text from 1, so index 0 reads Mod 01. A negative index,
    // or one left over from a removed set, reads None.
    const int set = sample->mModulationSetIndex.Value();
    texts.push_back(set >= 0 && set < generator->GetModulationSetCount() ? NavigatorListFormat("Mod %.2d", set + 1)
                                                                          : TString(u"None"));
  }
  if (mShowDeviceChainColumn) {
    const int chain = sample->mDeviceChainIndex.Value();
    texts.push_back(chain >= 0 && chain < generator->GetDeviceChainCount() ? NavigatorListFormat("FX %.2d", chain + 1)
                                                                            : TString(u"None"));
  }
  return texts;
}

// ---- painting

void TSampleNavigatorListView::DrawRowText(TSurface& port, int rowTop, int row, const TColor& textColour,
                                           const TColor& backColour) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  const TSample* sample = RowSample(row);
  const TInstrumentSampleGenerator* generator = Generator();
  if (!colours || !sample || !generator) {
    return;
  }
  const TColor mainBack = colours->mMain_Back.Value();
  const TColor mainFont = colours->mMain_Font.Value();
  const bool selected = IsRowSelected(row);
  TColor nameColour = textColour;
  TColor columnColour = textColour;
  TColor highlight = textColour;
  const int left = AbsolutePosition().mX;
  if (selected) {
    // The cursor row stands out only among several selected rows, by a brighter name and a frame
    // one pixel inside the row.
    if (SelectedRows().size() > 1 && row == CursorRow()) {
      nameColour *= 1.35f;
      port.DrawRect({left + 1, rowTop + 1, RowAreaWidth() - 2, RowHeight() - 2}, backColour * 1.35f, 1.0f);
    }
  } else {
    nameColour = mainFont;
    columnColour = NavigatorListBlend(mainFont, mainBack, 0.5f);
    // Aliases and samples without data are dimmed. Their column colour has already been blended
    // once above, so it ends up weaker than the name.
    if (sample->IsAlias() || !sample->HasSampleData()) {
      nameColour.Blend(mainBack, 0.5f);
      columnColour.Blend(mainBack, 0.5f);
    }
    // Set only for unselected rows. On a selected row the highlight equals the normal text colour,
    // so the chosen set or chain is not marked there.
    highlight = colours->mSelection_Back.Value();
  }
  const int width = RowAreaWidth() - ShownRightColumnsWidth();
  // In a list too narrow for a name, the index, mark and name are left out together, while the
  // right-hand columns are still drawn.
  if (width > kNameOffset) {
    const int indexWidth = mShowIndexColumn ? mIndexColumnWidth : 0;
    if (mShowIndexColumn) {
      // Shows the instrument's list index in hex, not the row number, so it stays right under a
      // filter. Index 26 reads 1A.
      DrawTextInRect(port, {left + 2, rowTop, mIndexColumnWidth, RowHeight()},
                     NavigatorListFormat("%.2X", SampleIndexOf(sample)), kTextAlignLeft,
                     columnColour, kNavigatorListSmallFont);
    }
    const bool sounding = size_t(row) < mPlayingMarks.size() && mPlayingMarks[size_t(row)];
    const TColor fill = sounding ? NavigatorListBlend(colours->mSelection_Back.Value(), mainBack, 0.7f)
                                 : NavigatorListBlend(mainFont, mainBack, 0.15f);
    const TRectT<int> mark{left + indexWidth + 2, rowTop + (RowHeight() - kMarkSize) / 2, kMarkSize, kMarkSize};
    port.FillRect(mark, fill, 1.0f);
    port.DrawRect(mark, fill * 0.75f, 1.0f);
    const int group = sample->mMuteGroupIndex.Value();
    // -1 stands for no mute group. Others are shown one higher and in hex, so a stored 0 reads 1
    // and a stored 9 reads A.
    if (group != -1) {
      DrawTextInRect(port, mark, NavigatorListFormat("%X", group + 1), kTextAlignCentre,
                     NavigatorListBlend(mainFont, mainBack, sounding ? 0.15f : 0.7f), kNavigatorListSmallFont);
    }
    const int nameWidth = width - indexWidth - 20;
    DrawTextInRect(port, {left + indexWidth + kNameOffset, rowTop, std::max(nameWidth, 0), RowHeight()},
                   AbbreviateTextToWidth(sample->Mapping().GetDisplayName(), nameWidth, kNavigatorListNameFont),
                   kTextAlignLeft, nameColour, kNavigatorListNameFont);
  }
  const std::vector<TString> texts = RowColumnTexts(row);
  int x = left + width;
  size_t text = 0;
  // Text and position advance only for a column that is shown. If just velocities are shown, the
  // note call returns untouched and the first text lands at the left edge of the velocity column.
  const auto column = [&](bool shown, int columnWidth, int alignment, bool highlighted) {
    if (!shown || text >= texts.size()) {
      return;
    }
    // The inset is also taken off the width, so a left-aligned text keeps clear of its divider
    // without running into the next column.
    const int inset = alignment == kTextAlignLeft ? 2 : 0;
    DrawTextInRect(port, {x + inset, rowTop, columnWidth - inset, RowHeight()}, texts[text++], alignment,
                   highlighted ? highlight : columnColour, kNavigatorListSmallFont);
    x += columnWidth;
  };
  column(mShowNoteColumn, mNoteColumnWidth, kTextAlignCentre, false);
  column(mShowVelocityColumn, mVelocityColumnWidth, kTextAlignLeft, false);
  column(mShowModulationSetColumn, mModulationSetColumnWidth, kTextAlignLeft,
         mHighlightModulationSet &&
             sample->mModulationSetIndex.Value() == generator->GetSelectedModulationSetIndex());
  column(mShowDeviceChainColumn, mDeviceChainColumnWidth, kTextAlignLeft,
         mHighlightDeviceChain && sample->mDeviceChainIndex.Value() == generator->GetSelectedDeviceChainIndex());
}

void TSampleNavigatorListView::DrawOverRows(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  const TColor mainBack = colours->mMain_Back.Value();
  const TColor mainFont = colours->mMain_Font.Value();
  const TRectT<int> area = AbsoluteRect();
  // Walks the columns from right to left, the reverse of DrawRowText, so each divider falls on the
  // left edge of its column.
  if (ShownRightColumnsWidth() > 0) {
    const TColor line = NavigatorListBlend(mainFont, mainBack, 0.15f);
    // Starts the dividers lower while the search field is visible, so that they do not cross it.
    const int top = area.mY + (IsSearchFieldVisible() ? 20 : 2);
    const int bottom = area.mY + area.mHeight - 2;
    int x = area.mX + RowAreaWidth();
    const std::pair<bool, int> columns[] = {{mShowDeviceChainColumn, mDeviceChainColumnWidth},
                                            {mShowModulationSetColumn, mModulationSetColumnWidth},
                                            {mShowVelocityColumn, mVelocityColumnWidth},
                                            {mShowNoteColumn, mNoteColumnWidth}};
    for (const auto& [shown, width] : columns) {
      if (shown) {
        // Moving before drawing gives the left edge. With a row area of 300, velocities 40 wide
        // and notes 60 wide, the lines stand at 260 and 200.
        x -= width;
        port.FillRect({x, top, 1, bottom - top}, line, 1.0f);
      }
    }
  }
  const TInstrumentSampleGenerator* generator = Generator();
  // Depends on the instrument's samples, not on the rows: a filter or a layer that leaves the list
  // empty does not bring up this message.
  if (!generator || generator->GetSampleCount() == 0) {
    DrawTextInRect(port, area, ExpandProductPlaceholders(u"No samples present"), kTextAlignCentre,
                   NavigatorListBlend(mainFont, mainBack, 0.5f), kNavigatorListNameFont);
  }
}

TString TSampleNavigatorListView::RowTooltipText(int row) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSample* sample = RowSample(row);
  if (!sample) {
    return TString();
  }
  const TString text = sample->Mapping().GetDisplayName();
  const int room = RowAreaWidth() - kNameOffset - (mShowIndexColumn ? mIndexColumnWidth : 0) - ShownRightColumnsWidth();
  // The tooltip repeats the name only when it is wider than the space left beside the columns. An
  // exact fit gives an empty text.
  return StaticTextWidth(text, kNavigatorListNameFont) > room ? text : TString();
}
