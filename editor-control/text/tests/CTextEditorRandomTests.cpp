// Seeded random runs of the engine's commands, then undo of everything (the
// original text and state come back) and redo of everything (the final text
// and state come back). Along the way: the text keeps its rules, the cursor
// and selection stay inside the text, the widest line matches a full scan,
// and the change flags agree with the saved position.
#include "EngineTestSupport.h"

#include "base/TException.h"
#include "editor-control/text/CUndoDiff.h"
#include "editor-control/text/CUndoManager.h"
#include "framework/Exception.h"

#include <algorithm>
#include <random>
#include <vector>

namespace InkwellTest {
namespace {

// A snapshot of the view, cursor, selection and widest line. The state before all edits is
// compared with the state after undo of everything, and the state after all edits with the state
// after redo of everything.
struct SState {
    int viewX, viewY, cursorX, cursorY, selState;
    CTextLocation anchor, end;
    int widestWidth, widestLine;

    // The anchor counts only when a selection is started, and the end only when it is complete, so
    // leftover locations of an inactive selection never make two states differ.
    bool operator==(const SState& o) const {
        return viewX == o.viewX && viewY == o.viewY && cursorX == o.cursorX &&
               cursorY == o.cursorY && selState == o.selState &&
               (selState < 1 || anchor == o.anchor) && (selState < 2 || end == o.end) &&
               widestWidth == o.widestWidth && widestLine == o.widestLine;
    }
};

// Lets gtest print both states when an EXPECT_EQ on them fails.
std::ostream& operator<<(std::ostream& os, const SState& s) {
    return os << "view(" << s.viewX << "," << s.viewY << ") cursor(" << s.cursorX << ","
              << s.cursorY << ") sel " << s.selState << " (" << s.anchor.x << "," << s.anchor.y
              << ")-(" << s.end.x << "," << s.end.y << ") widest " << s.widestWidth << "@"
              << s.widestLine;
}

SState StateOf(Inkwell::CTextEditor& e) {
    SState s;
    s.viewX = e.GetViewX();
    s.viewY = e.GetViewY();
    s.cursorX = e.GetCursorX();
    s.cursorY = e.GetCursorY();
    s.selState = e.GetSelState();
    // Locations that the selection does not use stay default, matching what operator== ignores.
    s.anchor = s.selState >= 1 ? e.GetSelStartLocation() : CTextLocation();
    s.end = s.selState == 2 ? e.GetSelEndLocation() : CTextLocation();
    s.widestWidth = e.GetWidestWidth();
    s.widestLine = e.GetWidestLine();
    return s;
}

class Runner {
public:
    // The same seed gives the same commands, so a failing seed repeats.
    Runner(unsigned seed, const std::wstring& initial) : rng(seed), eng(initial, 40, 12) {}

    // A number from 0 to n minus 1. n must be at least 1, since a remainder by zero is undefined.
    int R(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    std::wstring RandomText(bool multiLine) {
        static const wchar_t pool[] = L"ab  x\t\t(){}_9 ";
        std::wstring s;
        int n = R(8) + 1;
        // One to eight characters. In multi-line text each has one chance in four of being a
        // newline instead of a pool character; the pool's size minus one leaves out its
        // terminating null.
        for (int i = 0; i < n; ++i) {
            if (multiLine && R(4) == 0)
                s += L'\n';
            else
                s += pool[R(static_cast<int>(sizeof(pool) / sizeof(pool[0]) - 1))];
        }
        return s;
    }

    CTextLocation RandomLocation() {
        Inkwell::CText& t = eng.text();
        // y may equal the line count, which is the end line with no text, and x may run three past
        // the line's length, into virtual space.
        int y = R(t.GetLineCount() + 1);
        int length = y < t.GetLineCount() ? t.GetLineTextLength(y) : 0;
        return CTextLocation(R(length + 4), y);
    }

    void MoveRandomly(bool select) {
        Inkwell::CText& t = eng.text();
        int y = R(t.GetLineCount() + 1);
        // x stays below 30 whatever the line's length, so moves land in virtual space as well.
        eng.ed().MoveCursor(R(30), y, select);
    }

    // One command; a failure names the command and the message.
    void Step(int forced = -1) {
        // forced 0 undoes and forced 1 redoes; any other value draws a command.
        try {
            if (forced == 0)
                eng.ed().Undo();
            else if (forced == 1)
                eng.ed().Redo();
            else
                DoStep();
        } catch (const fw::Exception& ex) {
            FAIL() << "command " << last << ": " << ex.Message();
        } catch (const tlib::TException& ex) {
            // The wide message is narrowed unit by unit for gtest's output.
            std::wstring m(ex.GetMessage());
            FAIL() << "command " << last << ": " << std::string(m.begin(), m.end());
        }
    }

    // Up to eleven characters and never a newline, so each text stays one line for ReplaceLine and
    // ReplaceLines.
    std::wstring RandomLine() {
        static const wchar_t pool[] = L"ab  x\t\t(){}_9 ";
        std::wstring s;
        int n = R(12);
        for (int i = 0; i < n; ++i)
            s += pool[R(static_cast<int>(sizeof(pool) / sizeof(pool[0]) - 1))];
        return s;
    }

    // A modify block as a plug-in or a conversion makes it: many line edits
    // straight on the text inside one operation, one line after the other
    // from the top down or from the bottom up, now and then going back into
    // lines already edited, changing the number of lines, or editing within
    // a line.
    void ModifyBlock() {
        Inkwell::CTextEditor& e = eng.ed();
        Inkwell::CText& t = eng.text();
        // All the edits run inside one eng.Op, so the whole block is one operation.
        eng.Op([&] {
            const int dir = R(3) == 0 ? -1 : 1;
            int y = R(t.GetLineCount() + 1);
            int edits = 1 + R(40);
            for (int i = 0; i < edits; ++i) {
                int lines = t.GetLineCount();
                y = std::min(std::max(y, 0), lines);
                int what = R(12);
                // At the end line, where y equals lines, every y < lines branch is skipped. A draw
                // of 3 then reaches the ReplaceLines branch with count 0, which only inserts
                // lines.
                if (what < 6 && y < lines) {
                    t.ReplaceLine(y, T(RandomLine()));
                    y += dir;
                } else if (what < 8) {
                    // count never reaches past the last line; at the end line it is 0.
                    int count = std::min(R(3), lines - y);
                    int newCount = R(4);
                    std::vector<tlib::TString> texts;
                    for (int k = 0; k < newCount; ++k)
                        texts.push_back(T(RandomLine()));
                    t.ReplaceLines(y, count, texts.data(), newCount);
                    // Going down, y skips the lines just inserted; going up, it moves to the line
                    // above.
                    y += dir > 0 ? newCount : -1;
                } else if (what < 9 && y < lines) {
                    int length = t.GetLineTextLength(y);
                    // a may run two past the line's end, and b up to three past a.
                    int a = R(length + 3), b = a + R(4);
                    e.Replace(CTextLocation(a, y), CTextLocation(b, y), T(RandomText(R(3) == 0)));
                    y += dir;
                } else if (what < 10 && y < lines) {
                    t.RemoveLine(y);
                    // Going down, y stays where it is, as the next line moves up into it.
                    y += dir < 0 ? -1 : 0;
                } else {
                    y -= dir * (1 + R(3)); // back into lines already edited
                }
            }
        });
    }

    void DoStep() {
        Inkwell::CTextEditor& e = eng.ed();
        // When modify blocks are on, one step in three is a block, and last is set to 50 so
        // failure messages name it.
        if (modifyBlocks && R(3) == 0) {
            last = 50;
            ModifyBlock();
            return;
        }
        // last is not set here, so a failure while typing names the command before it, 26 or 50.
        if (typeNext) {
            // Each step is one command, so the test sees the state before it.
            typeNext = false;
            e.TypeChar(L'q');
            return;
        }
        // 30 outcomes: 0 to 28 have cases, and only 29 falls to the default arrow move.
        int what = R(30);
        last = what;
        switch (what) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
            // The string has eight characters, so R(8) picks each with equal chance.
            e.TypeChar(L"abcxyz\t("[R(8)]);
            break;
        case 5:
        case 6:
            e.TypeChar(L' ');
            break;
        case 7:
        case 8:
            // With text selected, this step does nothing.
            if (!e.IsSelectionNonEmpty())
                e.Backspace(R(4) == 0);
            break;
        case 9:
        case 10:
            if (!e.IsSelectionNonEmpty())
                e.DeleteChar(R(4) == 0);
            else
                e.RemoveSelectedText();
            break;
        case 11:
            e.NewLine();
            break;
        case 12:
            e.BreakLine();
            break;
        case 13:
            e.Write(T(RandomText(true)), R(2) == 0);
            break;
        case 14:
        case 15:
        case 16:
            MoveRandomly(false);
            break;
        case 17:
            MoveRandomly(true);
            break;
        case 18: {
            CTextLocation a = RandomLocation(), b = RandomLocation();
            std::wstring s = RandomText(true);
            // One replacement in three is empty, a plain removal from a to b.
            eng.Op([&] { e.Replace(a, b, T(R(3) == 0 ? L"" : s)); });
            break;
        }
        case 19:
            // A modify block: several programmatic edits in one operation.
            eng.Op([&] {
                int n = R(4) + 1;
                for (int i = 0; i < n; ++i) {
                    CTextLocation a = RandomLocation(), b = RandomLocation();
                    e.Replace(a, b, T(RandomText(R(2) == 0)));
                }
            });
            break;
        case 20:
            if (e.IsLineSelection())
                e.IndentSelection();
            else
                e.IndentLine();
            break;
        case 21:
            if (e.IsLineSelection())
                e.UnindentSelection();
            else
                e.UnindentLine();
            break;
        case 22:
            e.DeleteLines();
            break;
        case 23:
            if (!e.IsSelectionNonEmpty())
                e.JoinPrevLine(R(2) == 0);
            break;
        case 24:
            if (e.IsSelectionNonEmpty())
                e.IsolateSelection(R(2) == 0);
            else
                e.OpenLine(R(2) == 0);
            break;
        case 25:
            e.SetOverwrite(!e.GetOverwrite());
            break;
        case 26:
            // Typing in virtual space, also on the end line.
            e.MoveCursor(R(12), R(2) == 0 ? eng.text().GetLineCount() : e.GetCursorY(), false);
            // The cursor went to an x below 12 and, half the time, to the end line, so the next
            // step types q where there may be no text yet.
            typeNext = true;
            break;
        case 27:
            // The clipboard text uses CR LF line breaks and ends without a newline.
            eng.clipboard.hasText = true;
            eng.clipboard.content = L"p\r\nq r\r\n\tz";
            e.Paste(false);
            break;
        case 28:
            e.SelectAll();
            break;
        default:
            // A direction from 0 to 3, extending the selection one time in three.
            e.CursorMove(R(4), R(3) == 0);
            break;
        }
    }

    // The ASSERTs return from this function only, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the run.
    void CheckInvariants() {
        Inkwell::CTextEditor& e = eng.ed();
        Inkwell::CText& t = eng.text();
        std::wstring s = eng.Text();
        // The text is empty or ends in a newline, and no line ends in a space.
        ASSERT_TRUE(s.empty() || s.back() == L'\n');
        ASSERT_EQ(s.find(L" \n"), std::wstring::npos);
        ASSERT_LE(e.GetCursorY(), t.GetLineCount());
        // No operation stays open after a command.
        ASSERT_FALSE(e.IsOperationOpen());
        // The cursor's cell maps back to its insert point.
        ASSERT_EQ(e.CellToIP(e.GetCursorX(), e.GetCursorY(), false), e.GetCursorIP())
            << "after command " << last;
        if (e.GetSelState() >= 1) {
            ASSERT_LE(e.GetSelStartLocation().y, t.GetLineCount());
        }
        if (e.GetSelState() == 2) {
            ASSERT_LE(e.GetSelEndLocation().y, t.GetLineCount());
        }
        // On an empty text no scan runs, and the widest width must then be 512, the value width
        // starts with.
        int line = -1, width = 512;
        if (t.GetLineCount() > 0) {
            WalkCells walk;
            e.GetMaxCellWidth(0, t.GetLineCount() - 1, &line, &width, 512);
        }
        ASSERT_EQ(width, e.GetWidestWidth());
        // The cells the engine keeps for the lines it works on are those of
        // the text.
        ASSERT_NO_FATAL_FAILURE(ExpectCellsAsWalked(e, t, e.GetCursorY())) << "after " << last;
        if (e.GetSelState() >= 1) {
            ASSERT_NO_FATAL_FAILURE(ExpectCellsAsWalked(e, t, e.GetSelStartLocation().y));
        }
        // ExpectCellsAsWalked may record failures that are not fatal, which
        // ASSERT_NO_FATAL_FAILURE lets pass; this check stops the run on those too.
        ASSERT_FALSE(::testing::Test::HasFailure()) << "after command " << last;
        // FlushFrames ran before this check, so no frame may stay started.
        ASSERT_FALSE(eng.renderer.IsFrameStarted());
    }

    std::mt19937 rng;
    Engine eng;
    // Set by command 26, so the next step types q at the spot that command moved to.
    bool typeNext = false;
    bool modifyBlocks = false; // steps include modify blocks of many line edits
    // The last command drawn: 50 for a modify block, 100 and 101 for forced undo and redo, and -1
    // before any command.
    int last = -1;
};

// Random steps from an initial text, then undo of everything and redo of
// everything.
void UndoAllThenRedoAll(unsigned seed, const std::wstring& initial, bool modifyBlocks) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    Runner r(seed, initial);
    r.modifyBlocks = modifyBlocks;
    Inkwell::CTextEditor& e = r.eng.ed();
    std::wstring original = r.eng.Text();
    SState before = StateOf(e);
    // 60 to 259 steps; the save happens just before step savedAt.
    int steps = 60 + r.R(200);
    int savedAt = r.R(steps);
    int savedPosition = -1;
    for (int i = 0; i < steps; ++i) {
        // before is taken again at every step while nothing can be undone, so it is the state at
        // the last point with no record, which undo of everything must return to.
        if (!e.GetCanUndo())
            before = StateOf(e);
        if (i == savedAt) {
            e.ResetChanged();
            // The undo position at the save, checked against 0 after undo of everything.
            savedPosition = e.GetUndoManager()->GetPosition();
        }
        ASSERT_NO_FATAL_FAILURE(r.Step()) << "step " << i;
        r.eng.renderer.FlushFrames();
        ASSERT_NO_FATAL_FAILURE(r.CheckInvariants()) << "step " << i;
    }
    // The last operation fixes the final state as the last record holds it.
    r.eng.Op([&] { e.Insert(CTextLocation(0, 0), T(L"Z\n")); });
    std::wstring final = r.eng.Text();
    SState after = StateOf(e);

    // Counts the undo steps; the final insert guarantees at least one.
    int records = 0;
    while (e.GetCanUndo()) {
        r.last = 100;
        ASSERT_NO_FATAL_FAILURE(r.Step(0));
        ++records;
        ASSERT_NO_FATAL_FAILURE(r.CheckInvariants());
    }
    EXPECT_EQ(original, r.eng.Text());
    EXPECT_EQ(before, StateOf(e));
    // Back at the saved position the document is clean; elsewhere not.
    if (savedPosition == 0) {
        EXPECT_FALSE(e.GetTextChanged());
    }
    while (e.GetCanRedo()) {
        r.last = 101;
        ASSERT_NO_FATAL_FAILURE(r.Step(1));
        ASSERT_NO_FATAL_FAILURE(r.CheckInvariants());
    }
    EXPECT_EQ(final, r.eng.Text());
    EXPECT_EQ(after, StateOf(e));
    // The final insert comes after any save, so redo of everything never ends clean.
    EXPECT_TRUE(e.GetTextChanged());
    EXPECT_GT(records, 0);
}

// Four initial texts, picked by the seed modulo 4; the first is empty.
const std::wstring kInitials[] = {
    L"",
    L"alpha beta\n\tgamma (delta)\n\n\t\tzeta eta\nlast line\n",
    L"x\n",
    L"\t\t\n  a\n(\n)\n",
};

TEST_F(EngineTest, RandomCommandsUndoAllThenRedoAll) {
    for (unsigned seed = 1; seed <= 400; ++seed)
        ASSERT_NO_FATAL_FAILURE(UndoAllThenRedoAll(seed, kInitials[seed % 4], false));
}

TEST_F(EngineTest, RandomModifyBlocksOfLineEditsUndoAllThenRedoAll) {
    for (unsigned seed = 1000; seed < 1300; ++seed)
        ASSERT_NO_FATAL_FAILURE(UndoAllThenRedoAll(seed, kInitials[seed % 4], true));
}

// The same steps with changes merging in place and with every
// change taking the general merge: the records hold the same changes.
TEST_F(EngineTest, MergeInPlaceGivesTheRecordsOfTheGeneralMerge) {
    // The destructor turns merge in place back on even when an ASSERT leaves the test early, since
    // the setting is a static one shared by both runners.
    struct SRestore {
        ~SRestore() { Inkwell::CUndoDiff::SetMergeInPlaceForTesting(true); }
    } restore;
    for (unsigned seed = 2000; seed < 2200; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        // Both runners get the same seed and initial text, so they draw the same commands.
        Runner fast(seed, kInitials[seed % 4]), general(seed, kInitials[seed % 4]);
        fast.modifyBlocks = general.modifyBlocks = true;
        int steps = 40 + fast.R(150);
        // This discarded draw keeps general's random numbers in step with fast's, after fast drew
        // the step count.
        general.R(150);
        for (int i = 0; i < steps; ++i) {
            // The mode is switched before each runner's step, because one static setting serves
            // both.
            Inkwell::CUndoDiff::SetMergeInPlaceForTesting(true);
            ASSERT_NO_FATAL_FAILURE(fast.Step()) << "step " << i;
            Inkwell::CUndoDiff::SetMergeInPlaceForTesting(false);
            ASSERT_NO_FATAL_FAILURE(general.Step()) << "step " << i;
            fast.eng.renderer.FlushFrames();
            general.eng.renderer.FlushFrames();
            ASSERT_EQ(fast.eng.Text(), general.eng.Text()) << "step " << i;
        }
        Inkwell::CUndoManager* a = fast.eng.ed().GetUndoManager();
        Inkwell::CUndoManager* b = general.eng.ed().GetUndoManager();
        // Equal positions mean b can undo as often as a, so the loop undoes both together and
        // compares each record's diffs field by field.
        ASSERT_EQ(a->GetPosition(), b->GetPosition());
        while (a->CanUndo()) {
            const std::vector<Inkwell::CTextDiff>& da = a->Undo()->GetTextDiffs();
            const std::vector<Inkwell::CTextDiff>& db = b->Undo()->GetTextDiffs();
            ASSERT_EQ(da.size(), db.size()) << "record " << a->GetPosition();
            for (size_t k = 0; k < da.size(); ++k) {
                EXPECT_EQ(da[k].start, db[k].start);
                EXPECT_EQ(da[k].oldEnd, db[k].oldEnd);
                EXPECT_EQ(da[k].newEnd, db[k].newEnd);
                EXPECT_EQ(W(da[k].removed), W(db[k].removed)) << "record " << a->GetPosition();
                EXPECT_EQ(W(da[k].inserted), W(db[k].inserted)) << "record " << a->GetPosition();
            }
        }
    }
}

TEST_F(EngineTest, RandomUndoRedoInterleavedWithEdits) {
    // Undo and redo in the middle of editing, with the saved position
    // checked against the texts seen at each position.
    for (unsigned seed = 100; seed < 400; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Runner r(seed, L"one two\n\tthree\nfour\n");
        Inkwell::CTextEditor& e = r.eng.ed();
        std::wstring savedText = r.eng.Text();
        e.ResetChanged();
        for (int i = 0; i < 200; ++i) {
            int what = r.R(10);
            // Two steps in ten force an undo or a redo, one in ten saves, and the rest are random
            // commands.
            if (what == 0 || what == 1) {
                r.last = 100 + what;
                ASSERT_NO_FATAL_FAILURE(r.Step(what)) << "step " << i;
            } else if (what == 2) {
                e.ResetChanged();
                // savedText holds the text at the last save and is compared whenever the document
                // reads clean.
                savedText = r.eng.Text();
            } else {
                ASSERT_NO_FATAL_FAILURE(r.Step()) << "step " << i;
            }
            r.eng.renderer.FlushFrames();
            ASSERT_NO_FATAL_FAILURE(r.CheckInvariants()) << "step " << i;
            // A clean document reads as it was saved.
            if (!e.GetTextChanged()) {
                ASSERT_EQ(savedText, r.eng.Text()) << "step " << i;
            }
        }
    }
}

} // namespace
} // namespace InkwellTest
