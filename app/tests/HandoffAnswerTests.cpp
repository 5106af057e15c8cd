// A second start that asks for an answer: what the running instance tells
// it while its hand-off is served (a question waits, opening failed) and
// what the hand-off returns; a sender that does not ask gets what it always
// got.
#include "AppFixture.h"

#include "app/AppStrings.h"
#include "app/HandoffAnswer.h"
#include "app/HandoffRecord.h"
#include "app/OpenRouting.h"
#include "app/StartUp.h"

#include <memory>

namespace {

struct SNote {
    ULONG_PTR Kind;
    std::wstring Text;
    bool operator==(const SNote& other) const { return Kind == other.Kind && Text == other.Text; }
};

void PrintTo(const SNote& note, std::ostream* out) {
    *out << "{" << note.Kind << ", \"" << qb::WideToAnsiString(qb::ToTString(note.Text)) << "\"}";
}

const SNote Question = {qb::HandoffNoteQuestion, L""};

// A failure the box names the path of: no path before the tab.
SNote FailedToFind(const std::wstring& path) {
    return {qb::HandoffNoteFailure, L"\tUnable to find file: '" + path + L"'"};
}

// A sender's window in this process, of the answer class or of another one;
// it keeps the notes it gets.
class CSenderWindow {
public:
    explicit CSenderWindow(const wchar_t* className = qb::HandoffAnswerClass) {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = Proc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = className;
        RegisterClassW(&windowClass);
        Handle = CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 windowClass.hInstance, nullptr);
        SetWindowLongPtrW(Handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~CSenderWindow() { DestroyWindow(Handle); }

    // Hands the command line over as a second start in directory does;
    // answered: with dwData asking for an answer.
    LRESULT HandOver(const std::wstring& directory, const std::wstring& commandLine,
                     bool answered = true) {
        std::vector<unsigned char> record = qb::BuildHandoffRecord(directory, commandLine);
        COPYDATASTRUCT data = {answered ? qb::HandoffAnswerWanted : 0,
                               static_cast<DWORD>(record.size()), record.data()};
        return SendMessageW(fw::Application().Handle(), WM_COPYDATA,
                            reinterpret_cast<WPARAM>(Handle), reinterpret_cast<LPARAM>(&data));
    }

    HWND Handle = nullptr;
    std::vector<SNote> Notes;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_COPYDATA) {
            auto* self = reinterpret_cast<CSenderWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            if (self && reinterpret_cast<HWND>(wParam) == fw::Application().Handle())
                self->Notes.push_back(
                    {data->dwData, std::wstring(static_cast<const wchar_t*>(data->lpData),
                                                data->cbData / sizeof(wchar_t))});
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

constexpr LRESULT Opened = qb::HandoffResultBase + qb::DocumentOpened;
constexpr LRESULT NothingOpened = qb::HandoffResultBase + qb::NothingOpened;

// Runs the message loop for a while, as a question's loop does while the
// user thinks.
void Think() {
    testsupport::PumpUntil([] { return false; }, qb::HandoffQuestionDelayMs * 2);
}

class HandoffAnswerTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        qb::InstallApplicationWindowProc();
        // Each box records which notes the sender had by then.
        onBox = [this] { notesAtBox.push_back(sender.Notes.size()); };
    }
    void TearDown() override {
        InvalidCharactersAsker = nullptr;
        AppTest::TearDown();
    }
    std::wstring Line(const std::wstring& argument) {
        return argument.empty() ? L"Quillbox.exe" : L"Quillbox.exe \"" + argument + L"\"";
    }
    CSenderWindow sender;
    std::vector<size_t> notesAtBox;
};

} // namespace

TEST_F(HandoffAnswerTest, TheSenderLearnsWhetherItsFileOpened) {
    folder.Write(L"here.txt", "here\n");
    struct SCase {
        std::wstring Argument;
        LRESULT Result;
        std::vector<SNote> Notes;
    } cases[] = {
        {L"here.txt", Opened, {}},
        // Already open: the window comes to the front, and it counts.
        {L"here.txt", Opened, {}},
        {L"gone.txt", NothingOpened, {FailedToFind(folder.PathOf(L"gone.txt"))}},
        // A pattern that matches nothing.
        {L"none*.txt", NothingOpened, {FailedToFind(folder.PathOf(L"none*.txt"))}},
        {folder.Path(), NothingOpened, {}},
        // Nothing to open: the welcome window shows.
        {L"", NothingOpened, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(qb::WideToAnsiString(qb::ToTString(c.Argument)));
        sender.Notes.clear();
        boxes.clear();
        notesAtBox.clear();
        WelcomeForm->Hide();
        EXPECT_EQ(c.Result, sender.HandOver(folder.PathOf(), Line(c.Argument)));
        if (c.Argument == folder.Path()) {
            // A folder is refused by the load, whose box says why; the note
            // names the path that failed.
            ASSERT_EQ(1u, sender.Notes.size());
            EXPECT_EQ(qb::HandoffNoteFailure, sender.Notes[0].Kind);
            EXPECT_EQ(0u, sender.Notes[0].Text.find(folder.Path() + L"\tFailed to open file: "));
            EXPECT_NE(std::wstring::npos, sender.Notes[0].Text.find(L"is a folder"));
        } else {
            EXPECT_EQ(c.Notes, sender.Notes);
        }
        // Each failure is told before its box shows, and no box asks more.
        ASSERT_EQ(sender.Notes.size(), boxes.size());
        for (size_t at : notesAtBox) {
            EXPECT_EQ(1u, at);
        }
        if (c.Argument.empty()) {
            EXPECT_TRUE(WelcomeForm->Visible());
        }
    }
    EXPECT_EQ(1, DocumentCount());
}

TEST_F(HandoffAnswerTest, AQuestionIsToldOnceWhileItWaitsAndTheOutcomeAfterIt) {
    folder.Write(L"c.txt", "a\x01"
                           "b\n");
    for (int choice : {1, 0}) {
        SCOPED_TRACE(choice);
        sender.Notes.clear();
        std::vector<SNote> whileAsked;
        InvalidCharactersAsker = [&](TForm1&) {
            Think();
            whileAsked = sender.Notes;
            Think();
            return choice;
        };
        const LRESULT result = sender.HandOver(folder.PathOf(), Line(L"c.txt"));
        EXPECT_EQ(std::vector<SNote>{Question}, whileAsked);
        EXPECT_EQ(std::vector<SNote>{Question}, sender.Notes);
        // Answered with a choice it opens; cancelled it does not.
        EXPECT_EQ(choice ? Opened : NothingOpened, result);
        EXPECT_EQ(choice ? 1 : 0, DocumentCount());
        if (choice) {
            Document(0)->Form->SkipSavePrompt = true;
            Document(0)->Form->Close();
            Pump();
        }
    }
    EXPECT_TRUE(boxes.empty());
    // Once served, nothing more is told, whatever loops run later.
    sender.Notes.clear();
    Think();
    EXPECT_TRUE(sender.Notes.empty());
}

// A hand-off that comes while another one's question waits is served inside
// that question's loop: each sender hears of its own file only.
TEST_F(HandoffAnswerTest, AHandoffInsideAnotherOnesQuestionIsToldApart) {
    folder.Write(L"c.txt", "a\x01"
                           "b\n");
    CSenderWindow inner;
    LRESULT innerResult = 0;
    InvalidCharactersAsker = [&](TForm1&) {
        Think();
        innerResult = inner.HandOver(folder.PathOf(), Line(L"gone.txt"));
        Think();
        return 1;
    };
    EXPECT_EQ(Opened, sender.HandOver(folder.PathOf(), Line(L"c.txt")));
    EXPECT_EQ(NothingOpened, innerResult);
    EXPECT_EQ(std::vector<SNote>{Question}, sender.Notes);
    EXPECT_EQ(std::vector<SNote>{FailedToFind(folder.PathOf(L"gone.txt"))}, inner.Notes);
}

// Senders that do not ask, and windows that are no answer window, get what
// a hand-off always returned: 1 once served, and never a note.
TEST_F(HandoffAnswerTest, SendersThatDoNotAskGetWhatTheyAlwaysGot) {
    CSenderWindow other(L"Quillbox hand-off test other");
    std::vector<unsigned char> record = qb::BuildHandoffRecord(folder.PathOf(), Line(L"gone.txt"));
    COPYDATASTRUCT asked = {qb::HandoffAnswerWanted, static_cast<DWORD>(record.size()),
                            record.data()};
    struct SCase {
        const char* Name;
        LRESULT Result;
    } cases[] = {
        {"not asked", sender.HandOver(folder.PathOf(), Line(L"gone.txt"), false)},
        {"another window's class", other.HandOver(folder.PathOf(), Line(L"gone.txt"))},
        {"no window", SendMessageW(fw::Application().Handle(), WM_COPYDATA, 0,
                                   reinterpret_cast<LPARAM>(&asked))},
        {"a window gone",
         [&] {
             CSenderWindow gone;
             HWND handle = gone.Handle;
             DestroyWindow(handle);
             gone.Handle = nullptr;
             return SendMessageW(fw::Application().Handle(), WM_COPYDATA,
                                 reinterpret_cast<WPARAM>(handle),
                                 reinterpret_cast<LPARAM>(&asked));
         }()},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(1, c.Result) << c.Name;
    EXPECT_TRUE(sender.Notes.empty());
    EXPECT_TRUE(other.Notes.empty());
    EXPECT_EQ(4u, boxes.size());
    // A record that breaks a rule is refused, asked or not.
    record.pop_back();
    asked.cbData = static_cast<DWORD>(record.size());
    EXPECT_EQ(0, SendMessageW(fw::Application().Handle(), WM_COPYDATA,
                              reinterpret_cast<WPARAM>(sender.Handle),
                              reinterpret_cast<LPARAM>(&asked)));
}
