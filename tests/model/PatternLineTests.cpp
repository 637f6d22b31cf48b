// Pattern lines: column setters and their notifications, copies, equality, the XML and compact
// text forms, the node form, and the observable list of lines.

#include "base/text/ReadableException.h"
#include "document/ObservableList.h"
#include "tests/model/PatternLineTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Exercises pattern lines from single setters up to lists of lines. Most tests build a line with
// LineWith, attach a TLineRecorder, make one change and compare both the columns and the codes the
// observer received. Equality looks at neither the line index nor empty columns at the end, so
// tests that care about those check them separately. The XML tests go through text and xmllint,
// the node tests through TPatternLineNode directly, and the compact form has its own table of
// cases.
class PatternLineRecordTest : public PatternLineTest {
protected:
  // Records what the line tells, from now on.
  class TLineRecorder {
  public:
    // Keeps a reference to the line, so the line has to outlive the recorder. Declaring the
    // recorder after its line ensures this, as locals are destroyed in reverse order.
    explicit TLineRecorder(TPatternLine& line)
        : mLine(line), mObserver(new TRecordingObserver(kThreadRoleGui)) {
      mLine.AddNotifier(mObserver.Get(), &TRecordingObserver::OnNotify);
      // Registering itself reports a code; dropping it here leaves only what later changes cause.
      mObserver->Clear();
    }
    ~TLineRecorder() { mLine.RemoveNotifier(mObserver.Get(), &TRecordingObserver::OnNotify); }
    // Hands over the codes and forgets them, so each call covers just the time since the previous
    // one. An empty result means that nothing was told in between.
    std::vector<int> TakeCodes() {
      std::vector<int> codes = mObserver->Codes();
      mObserver->Clear();
      return codes;
    }

  private:
    TPatternLine& mLine;
    // Released only after the destructor's body has run, so the observer still exists while it is
    // being removed from the line.
    TPtr<TRecordingObserver> mObserver;
  };

  // Builds a line as the setters would leave it, which means that empty columns at the end of the
  // vectors are not kept. An empty column before a filled one survives: with a note, an empty
  // column and a note off, the second call stores nothing lasting, and the third pads column 1
  // again and leaves three columns.
  static TPatternLine LineWith(std::vector<TPatternLineNoteColumn> notes,
                               std::vector<TPatternLineEffectColumn> effects, int index = -1) {
    TPatternLine line;
    line.SetLineIndex(index);
    for (std::size_t i = 0; i < notes.size(); ++i) {
      line.SetNoteColumn(static_cast<int>(i), notes[i], false);
    }
    for (std::size_t i = 0; i < effects.size(); ++i) {
      line.SetEffectColumn(static_cast<int>(i), effects[i], false);
    }
    return line;
  }

  // The text written to a file and read by xmllint.
  std::string CheckedByXmllint(const TString& text) {
    const std::string path = WrittenFile("line.xml", Utf8(text));
    ExpectXmllintAccepts(path);
    return path;
  }
};

}  // namespace

TEST_F(PatternLineRecordTest, ANoteBeyondTheColumnsPadsWithEmptyColumnsAndNotifiesOnce) {
  TPatternLine line;
  TLineRecorder recorder(line);
  line.SetNoteColumnNote(3, 48);
  // One pair of codes covers the whole call, although the line grew by four columns; the padding
  // is not reported by itself.
  EXPECT_EQ(recorder.TakeCodes(), (std::vector<int>{2, 3}));
  ASSERT_EQ(line.NoteColumnCount(), 4);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(IsNoteColumnEmpty(line.NoteColumn(i))) << i;
  }
  EXPECT_EQ(line.NoteColumn(3).mNote, 48);
  // Note and effect columns are counted apart, so padding one list leaves the other as it was.
  EXPECT_EQ(line.EffectColumnCount(), 0);
}

// A change that leaves its column empty is stored without a word, and trimmed at the end.
TEST_F(PatternLineRecordTest, EmptyColumnsAreStoredSilentlyAndTrimmed) {
  TPatternLine line = LineWith({NoteColumnOf(48)}, {EffectColumnOf("0V", 0x40)});
  TLineRecorder recorder(line);
  // The column held nothing but its note, so removing the note makes the whole column empty and it
  // is trimmed.
  line.SetNoteColumnNote(0, TPatternLineNoteColumn::kEmptyNote);
  EXPECT_EQ(line.NoteColumnCount(), 0);
  // An effect column is empty only with number 00 and value 0 together. This call is therefore a
  // real change and accounts for the single pair of codes expected at the end.
  line.SetEffectColumnValue(0, 0);
  EXPECT_EQ(line.EffectColumnCount(), 1) << "0V with 0 is no empty column";
  line.SetEffectColumnNumber(0, Pair("00"));
  EXPECT_EQ(line.EffectColumnCount(), 0);
  // Writing an empty column far beyond the end must not leave the padding behind: the count stays
  // 0 instead of growing to 6.
  line.SetNoteColumn(5, TPatternLineNoteColumn::Empty(), true);
  line.SetEffectColumn(2, TPatternLineEffectColumn::Empty(), true);
  EXPECT_EQ(line.NoteColumnCount(), 0);
  EXPECT_EQ(line.EffectColumnCount(), 0);
  EXPECT_EQ(recorder.TakeCodes(), (std::vector<int>{2, 3})) << "only the value change of the effect column";
}

TEST_F(PatternLineRecordTest, ClearingAMiddleColumnKeepsTheColumnsAfterIt) {
  TPatternLine line = LineWith({NoteColumnOf(48), NoteColumnOf(50), NoteColumnOf(52)}, {});
  line.ClearNoteColumn(1);
  ASSERT_EQ(line.NoteColumnCount(), 3);
  EXPECT_TRUE(IsNoteColumnEmpty(line.NoteColumn(1)));
  // With the last column gone, column 1, emptied before, is at the end too, so the count drops
  // from 3 to 1 in one call.
  line.ClearNoteColumn(2);
  EXPECT_EQ(line.NoteColumnCount(), 1) << "the empty columns at the end go";
}

TEST_F(PatternLineRecordTest, EveryFieldSetterChangesItsFieldAndOnlyOnChange) {
  // Each case states both columns as expected after the call, so a setter that also touches the
  // other column fails. The setters are lambdas without captures, which convert to plain function
  // pointers.
  struct TFieldCase {
    const char* mName;
    void (*mSet)(TPatternLine&);
    TPatternLineNoteColumn mNote;
    TPatternLineEffectColumn mEffect;
  };
  const TPatternLineEffectColumn effectBase = EffectColumnOf("0V", 0x7F);
  // All seven fields hold values that are not empty and that differ from the ones set below. A
  // field written by mistake shows up, and no single setter can leave the column empty, which
  // would change the notification.
  const TPatternLineNoteColumn base = NoteColumnOf(48, 1, "40", "80", 0x10, "0A", 0x22);
  // Copies the base and changes one field in the copy, so each expectation differs from the base
  // in just the field named.
  const auto with = [&base](auto change) {
    TPatternLineNoteColumn column = base;
    change(column);
    return column;
  };
  const std::vector<TFieldCase> cases = {
      {"note", [](TPatternLine& l) { l.SetNoteColumnNote(0, 60); }, with([](auto& c) { c.mNote = 60; }),
       effectBase},
      {"instrument", [](TPatternLine& l) { l.SetNoteColumnInstrument(0, 7); },
       with([](auto& c) { c.mInstrument = 7; }), effectBase},
      {"volume", [](TPatternLine& l) { l.SetNoteColumnVolume(0, Pair("C0")); },
       with([](auto& c) { c.mVolume = Pair("C0"); }), effectBase},
      {"panning", [](TPatternLine& l) { l.SetNoteColumnPanning(0, Pair("M1")); },
       with([](auto& c) { c.mPanning = Pair("M1"); }), effectBase},
      {"delay", [](TPatternLine& l) { l.SetNoteColumnDelay(0, 0x80); },
       with([](auto& c) { c.mDelay = 0x80; }), effectBase},
      {"effect number", [](TPatternLine& l) { l.SetNoteColumnEffectNumber(0, Pair("0S")); },
       with([](auto& c) { c.mEffectNumber = Pair("0S"); }), effectBase},
      {"effect value", [](TPatternLine& l) { l.SetNoteColumnEffectValue(0, 0x33); },
       with([](auto& c) { c.mEffectValue = 0x33; }), effectBase},
      {"effect column number", [](TPatternLine& l) { l.SetEffectColumnNumber(0, Pair("ZT")); }, base,
       EffectColumnOf("ZT", 0x7F)},
      {"effect column value", [](TPatternLine& l) { l.SetEffectColumnValue(0, 0x10); }, base,
       EffectColumnOf("0V", 0x10)},
  };
  for (const TFieldCase& field : cases) {
    SCOPED_TRACE(field.mName);
    TPatternLine line = LineWith({base}, {effectBase});
    TLineRecorder recorder(line);
    field.mSet(line);
    EXPECT_EQ(line.NoteColumn(0), field.mNote);
    EXPECT_EQ(line.EffectColumn(0), field.mEffect);
    EXPECT_EQ(recorder.TakeCodes(), (std::vector<int>{2, 3}));
    // The same call again with the value now in place: a setter has to compare before it stores
    // and tells.
    field.mSet(line);
    EXPECT_TRUE(recorder.TakeCodes().empty()) << "the field holds the value already";
  }
}

TEST_F(PatternLineRecordTest, AssignmentCopiesColumnsKeepsTheIndexAndNotifiesOnlyObservers) {
  const TPatternLine source = LineWith({NoteColumnOf(48, 2)}, {EffectColumnOf("0V", 1)}, 3);
  TPatternLine target = LineWith({NoteColumnOf(12)}, {}, 7);
  target = source;
  // Assignment takes the columns but not the place: the target stays at 7 although the source is
  // at 3. The next check holds all the same because equality leaves the index out.
  EXPECT_EQ(target.LineIndex(), 7);
  EXPECT_EQ(target, source);
  TPatternLine observed = LineWith({}, {}, 9);
  TLineRecorder recorder(observed);
  observed = source;
  EXPECT_EQ(recorder.TakeCodes(), (std::vector<int>{2, 3}));
  // Goes through a reference because compilers warn about a plain assignment of a variable to
  // itself.
  const TPatternLine& itself = observed;
  observed = itself;
  EXPECT_TRUE(recorder.TakeCodes().empty()) << "assigning a line to itself does nothing";
  // Copy construction takes the index along, unlike assignment; the constructor with a second
  // argument replaces it, here 3 by 11.
  const TPatternLine copy(source);
  EXPECT_EQ(copy.LineIndex(), 3);
  const TPatternLine stored(source, 11);
  EXPECT_EQ(stored.LineIndex(), 11);
  EXPECT_EQ(stored, source);
}

// Trailing empty columns and columns past 12 note and 8 effect columns take no part.
TEST_F(PatternLineRecordTest, EqualityComparesTheShownColumns) {
  const TPatternLine plain = LineWith({NoteColumnOf(48)}, {EffectColumnOf("0V", 1)});
  TPatternLine trailing = plain;
  // The setters trim empty columns at the end, so this test gets one into a line by way of the
  // node: write the line, append an empty column node to each list, and read it back.
  TPatternLineNode node;
  trailing.WriteToNode(node);
  node.NoteColumns().AppendNode(new TPatternLineNoteColumnNode());
  node.EffectColumns().AppendNode(new TPatternLineEffectColumnNode());
  trailing.ReadFromNode(node);
  ASSERT_EQ(trailing.NoteColumnCount(), 2) << "reading keeps empty columns";
  EXPECT_EQ(trailing, plain);
  EXPECT_FALSE(trailing.IsEmpty());

  TPatternLine wide = plain;
  // Index 12 is the thirteenth note column and index 8 the ninth effect column, the first ones
  // past the limits. The indexes 11 and 7 used below are the last that still count.
  wide.SetNoteColumn(12, NoteColumnOf(60), false);
  wide.SetEffectColumn(8, EffectColumnOf("0S", 2), false);
  EXPECT_EQ(wide, plain);
  TPatternLine differing = plain;
  differing.SetNoteColumn(11, NoteColumnOf(60), false);
  EXPECT_FALSE(differing == plain);
  // Back to the plain line, so that the next comparison can fail only because of the effect
  // column.
  differing = plain;
  differing.SetEffectColumn(7, EffectColumnOf("0S", 2), false);
  EXPECT_FALSE(differing == plain);
}

TEST_F(PatternLineRecordTest, ClearingNotifiesOnlyObserversOfALineWithContent) {
  TPatternLine line = LineWith({NoteColumnOf(48)}, {});
  line.Clear();
  EXPECT_EQ(line.NoteColumnCount(), 0);
  TPatternLine observed = LineWith({NoteColumnOf(48)}, {});
  TLineRecorder recorder(observed);
  observed.Clear();
  EXPECT_EQ(recorder.TakeCodes(), (std::vector<int>{2, 3}));
  // The line is empty by now, so clearing it again changes nothing and tells nobody.
  observed.Clear();
  EXPECT_TRUE(recorder.TakeCodes().empty());
}

// A line's XML text is one that xmllint accepts, rooted at the node's type name for a line
// bound nowhere, and reads back equal with its index.
TEST_F(PatternLineRecordTest, TheXmlTextReadsBackEqual) {
  // The line has an empty column between two filled ones, which must keep its place in the text,
  // and an effect 1F with value 0, which is not empty and must not be dropped.
  const TPatternLine line =
      LineWith({NoteColumnOf(49, 0x0A, "C0", "M2", 0x80, "0S", 0x10), TPatternLineNoteColumn::Empty(),
                NoteColumnOf(TPatternLineNoteColumn::kNoteOff)},
               {EffectColumnOf("ZT", 0x8C), EffectColumnOf("1F", 0)}, 42);
  const TString text = line.ToString();
  ASSERT_TRUE(text.StartsWith(TString(u"<?xml")));
  const std::string path = CheckedByXmllint(text);
  EXPECT_EQ(XmllintValue(path, "name(/*)"), "PatternLineNode");
  EXPECT_EQ(XmllintValue(path, "string(/*/Index)"), "42");
  // XPath counts from 1, so NoteColumn[1] is column 0 and NoteColumn[3] is column 2.
  EXPECT_EQ(XmllintValue(path, "string(/*/NoteColumns/NoteColumn[1]/Note)"), "C#4");
  EXPECT_EQ(XmllintValue(path, "string(/*/NoteColumns/NoteColumn[3]/Note)"), "OFF");
  EXPECT_EQ(XmllintValue(path, "count(/*/NoteColumns/NoteColumn[2]/*)"), "0")
      << "an empty column writes nothing";
  EXPECT_EQ(XmllintValue(path, "string(/*/EffectColumns/EffectColumn[1]/Number)"), "ZT");

  TPatternLine read;
  TLineRecorder recorder(read);
  read.FromString(text);
  // Three note columns, two effect columns and an index arrive, yet observers hear of a single
  // change.
  EXPECT_EQ(recorder.TakeCodes(), (std::vector<int>{2, 3}));
  EXPECT_EQ(read, line);
  // Reading takes the index from the text, where assignment would keep the old one. It needs its
  // own check because equality does not cover it.
  EXPECT_EQ(read.LineIndex(), 42);
  EXPECT_EQ(read.NoteColumnCount(), 3);
  EXPECT_EQ(read.EffectColumnCount(), 2);
}

// Lines of one thread share one conversion node: a text without note or effect columns reads
// none, whatever line that thread read or wrote before it.
TEST_F(PatternLineRecordTest, ATextWithoutAColumnListReadsNoneAfterALineWithColumns) {
  const TPatternLine full = LineWith({NoteColumnOf(48), NoteColumnOf(50)}, {EffectColumnOf("0V", 1)}, 1);
  const TString effectsOnly = LineWith({}, {EffectColumnOf("0A", 3)}, 2).ToString();
  const TString notesOnly = LineWith({NoteColumnOf(52)}, {}, 3).ToString();
  for (const TString* text : {&effectsOnly, &notesOnly}) {
    TPatternLine before;
    // Fills the conversion node with two note columns and one effect column. Anything left over
    // from them would show in the line read next.
    before.FromString(full.ToString());
    ASSERT_EQ(before.NoteColumnCount(), 2);
    TPatternLine read;
    read.FromString(*text);
    // Comparing texts covers the index as well, which comparing the lines would not.
    EXPECT_EQ(read.ToString(), *text);
    EXPECT_EQ(read.NoteColumnCount(), text == &effectsOnly ? 0 : 1);
    EXPECT_EQ(read.EffectColumnCount(), text == &effectsOnly ? 1 : 0);
  }
}

TEST_F(PatternLineRecordTest, AnEmptyLineIsTheEmptyText) {
  const TPatternLine empty = LineWith({}, {}, 5);
  EXPECT_TRUE(empty.IsEmpty());
  // The line has index 5, yet its text is empty: an empty line does not write its index either.
  EXPECT_TRUE(empty.ToString().IsEmpty());
  TPatternLine line = LineWith({NoteColumnOf(48)}, {}, 5);
  line.FromString(TString());
  EXPECT_TRUE(line.IsEmpty());
  EXPECT_EQ(line.NoteColumnCount(), 0);
}

TEST_F(PatternLineRecordTest, ARefusedXmlTextLeavesTheLine) {
  const TPatternLine original = LineWith({NoteColumnOf(48)}, {EffectColumnOf("0V", 1)}, 4);
  // The first text is well formed up to its missing end tag. The second has no colon and would
  // leave the columns alone as compact text; that it throws shows that capital letters after "<?"
  // are still taken as XML.
  for (const char16_t* text : {u"<?xml version=\"1.0\"?><Line><Index>3</Index>", u"<?XML nonsense"}) {
    TPatternLine line = original;
    EXPECT_THROW(line.FromString(TString(text)), TReadableException) << Utf8(TString(text));
    EXPECT_EQ(line, original);
    // The first text carries index 3, so an index still at 4 shows that nothing is taken over
    // before the whole text has been parsed.
    EXPECT_EQ(line.LineIndex(), 4);
  }
}

// The node of an empty column carries empty texts in all seven fields.
TEST_F(PatternLineRecordTest, EmptyColumnNodesHoldEmptyTexts) {
  TPatternLineNoteColumnNode node;
  // Filled in all seven fields first, so a field that the empty column fails to reset keeps a
  // visible text.
  node.Assign(NoteColumnOf(48, 1, "40", "80", 0x10, "0A", 0x22));
  node.Assign(TPatternLineNoteColumn::Empty());
  for (const TSerializable* field :
       std::vector<const TSerializable*>{&node.mNote, &node.mInstrument, &node.mVolume, &node.mPanning,
                                         &node.mDelay, &node.mEffectNumber, &node.mEffectValue}) {
    EXPECT_EQ(Utf8(field->ToString()), "");
  }
  TPatternLineEffectColumnNode effect;
  EXPECT_EQ(Utf8(effect.mNumber.ToString()), "");
  EXPECT_EQ(Utf8(effect.mValue.ToString()), "");
}

// Writing a shorter line into a node removes its surplus column nodes; resetting keeps them,
// emptied.
TEST_F(PatternLineRecordTest, TheNodeFollowsTheLineWrittenIntoIt) {
  TPatternLineNode node;
  LineWith({NoteColumnOf(48), NoteColumnOf(50)}, {EffectColumnOf("0V", 1)}, 8).WriteToNode(node);
  EXPECT_EQ(node.NoteColumns().Count(), 2);
  EXPECT_EQ(node.mIndex.Value(), 8);
  // Goes from two note columns and one effect column to one and none, so both lists have to
  // shrink, one of them down to nothing.
  LineWith({NoteColumnOf(52)}, {}, 9).WriteToNode(node);
  ASSERT_EQ(node.NoteColumns().Count(), 1);
  EXPECT_EQ(node.EffectColumns().Count(), 0);
  EXPECT_EQ(node.NoteColumns().At(0)->mNote.Value(), 52);
  TPatternLine::ResetNode(node);
  EXPECT_EQ(node.mIndex.Value(), -1);
  ASSERT_EQ(node.NoteColumns().Count(), 1);
  EXPECT_TRUE(node.NoteColumns().At(0)->mNote.IsEmpty());
}

TEST_F(PatternLineRecordTest, CompactTextsReplaceTheColumns) {
  struct TCompactCase {
    const char16_t* mText;
    int mIndex;
    std::vector<TPatternLineNoteColumn> mNotes;
    std::vector<TPatternLineEffectColumn> mEffects;
  };
  const TPatternLineNoteColumn previous = NoteColumnOf(12);
  // A number and a colon come first, then pieces split at commas. In C-40A40M1 the nine characters
  // are note, instrument, volume and panning; the four of 0S10 are an effect number and its value.
  // Pieces of other lengths, such as "C-4" and "xx", are skipped without leaving a gap, so 0V7F
  // lands in effect column 1. An index that is no number reads as 0. Without a colon, or with two,
  // the line keeps its columns and its index 2.
  const std::vector<TCompactCase> cases = {
      {u"12:", 12, {}, {}},
      {u"3:C-40A40M1,0S10", 3, {NoteColumnOf(48, 0x0A, "40", "M1")}, {EffectColumnOf("0S", 0x10)}},
      {u"4:---......,d#3....80",
       4,
       {TPatternLineNoteColumn::Empty(), NoteColumnOf(39, 0xFF, "FF", "80")},
       {}},
      {u"5:C-4,0a1f,xx,0V7F", 5, {}, {EffectColumnOf("0A", 0x1F), EffectColumnOf("0V", 0x7F)}},
      {u"x:OFF......", 0, {NoteColumnOf(TPatternLineNoteColumn::kNoteOff)}, {}},
      {u"no colon", 2, {previous}, {}},
      {u"1:2:C-4......", 2, {previous}, {}},
  };
  for (const TCompactCase& compact : cases) {
    SCOPED_TRACE(Utf8(TString(compact.mText)));
    TPatternLine line = LineWith({previous}, {}, 2);
    TLineRecorder recorder(line);
    line.FromString(TString(compact.mText));
    // Expected for each case, so even a text that leaves the columns and the index as they were is
    // reported as a change.
    EXPECT_EQ(recorder.TakeCodes(), (std::vector<int>{2, 3}));
    EXPECT_EQ(line.LineIndex(), compact.mIndex);
    EXPECT_EQ(line, LineWith(compact.mNotes, compact.mEffects));
    // Equality passes over empty columns at the end, so the stored number is checked as well.
    EXPECT_EQ(line.NoteColumnCount(), static_cast<int>(compact.mNotes.size()));
  }
}

// Lists of lines copy their lines from their own pool without telling anyone.
TEST_F(PatternLineRecordTest, ListsOfLinesCopyTheirLines) {
  TObservableList<TPatternLine> lines;
  // Twenty lines are more than one block of 16 holds, so the copy's allocator needs a second
  // block.
  for (int i = 0; i < 20; ++i) {
    lines.Append(LineWith({NoteColumnOf(static_cast<uint8_t>(i))}, {}, i));
  }
  const TPtr<TRecordingObserver> observer(new TRecordingObserver(kThreadRoleGui));
  lines.AddedObservable().AddNotifier(observer.Get(), &TRecordingObserver::OnNotify);
  // Drops what registering reported, so that any code found after the copy would come from the
  // copying.
  observer->Clear();
  const TObservableList<TPatternLine> copy(lines);
  EXPECT_TRUE(observer->Codes().empty());
  ASSERT_EQ(copy.Count(), 20);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(*copy.At(i), *lines.At(i));
    EXPECT_EQ(copy.At(i)->LineIndex(), i);
    // Equal contents at different addresses: the copy owns lines of its own and does not share
    // those of the source.
    EXPECT_NE(copy.At(i), lines.At(i));
  }
  EXPECT_EQ(copy.Allocator().BlockCount(), 2) << "20 lines in blocks of 16";
  lines.AddedObservable().RemoveNotifier(observer.Get(), &TRecordingObserver::OnNotify);
}
