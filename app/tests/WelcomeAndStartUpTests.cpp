// The welcome window, the hand-off through the real application window, the
// message window with its timers and messages, and the exception guard of
// every Win32 entry the program owns.
#include "AppFixture.h"

#include "app/AppStrings.h"
#include "app/HandoffRecord.h"
#include "app/OpenRouting.h"
#include "app/StartUp.h"
#include "base/TException.h"
#include "framework/Button.h"
#include "framework/Exception.h"
#include "framework/ListBox.h"
#include "framework/MenuItem.h"
#include "framework/Screen.h"

#include <new>
#include <shlobj.h>

namespace {

// dwData is always 0. The size can be smaller than the buffer, and nullData sends a null pointer,
// so tests can hand the application window truncated records or records with no data pointer.
LRESULT SendRecord(const std::vector<unsigned char>& bytes, size_t size, bool nullData = false) {
    COPYDATASTRUCT data = {0, static_cast<DWORD>(size),
                           nullData ? nullptr : const_cast<unsigned char*>(bytes.data())};
    return SendMessageW(fw::Application().Handle(), WM_COPYDATA, 0,
                        reinterpret_cast<LPARAM>(&data));
}

void PressChar(HWND window, wchar_t c) {
    // The key is posted rather than sent, so it goes through the normal queue and only takes
    // effect once Pump runs.
    PostMessageW(window, WM_CHAR, c, 1);
}

} // namespace

TEST_F(AppTest, WelcomeKeysQuitNewAndOpen) {
    WelcomeForm->Show();
    Pump();
    // "n" (either case) hides the window and opens an untitled document.
    PressChar(WelcomeForm->DocumentList->Handle(), L'N');
    Pump();
    ASSERT_EQ(1, DocumentCount());
    EXPECT_FALSE(WelcomeForm->Visible());
    EXPECT_EQ("Untitled - Quillbox", Document(0)->Form->Caption());
    // Other letters do nothing.
    WelcomeForm->Show();
    Pump();
    PressChar(WelcomeForm->DocumentList->Handle(), L'x');
    Pump();
    EXPECT_TRUE(WelcomeForm->Visible());
    EXPECT_EQ(1, DocumentCount());
    // "q" with a document open only hides.
    PressChar(WelcomeForm->QuitBtn->Handle(), L'q');
    Pump();
    EXPECT_FALSE(WelcomeForm->Visible());
    EXPECT_FALSE(fw::Application().Terminated());
    // With no document "q" ends the program.
    Document(0)->Form->Close();
    Pump();
    EXPECT_TRUE(fw::Application().Terminated());
}

// The welcome window owns the open dialog, which the system places over its
// owner: hidden or not, the welcome window stands in the middle of the
// screen from its creation on, not in the top-left corner until it has been
// shown once.
TEST_F(AppTest, WelcomeIsCentredOnTheScreenFromItsCreation) {
    ASSERT_FALSE(WelcomeForm->Visible());
    RECT area, window;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    GetWindowRect(WelcomeForm->Handle(), &window);
    // Centres are compared within 1 pixel because halving an odd sum truncates.
    EXPECT_NEAR((area.left + area.right) / 2, (window.left + window.right) / 2, 1);
    EXPECT_NEAR((area.top + area.bottom) / 2, (window.top + window.bottom) / 2, 1);
    RECT client;
    GetClientRect(WelcomeForm->Handle(), &client);
    // The fixed size applies to the client area, not the frame, and is scaled with fw::ScaleX and
    // fw::ScaleY.
    EXPECT_EQ(fw::ScaleX(321), client.right);
    EXPECT_EQ(fw::ScaleY(353), client.bottom);
    WelcomeForm->Show();
    RECT shown;
    GetWindowRect(WelcomeForm->Handle(), &shown);
    EXPECT_EQ(window.left, shown.left) << "showing it does not move it";
    EXPECT_EQ(window.top, shown.top);
}

TEST_F(AppTest, WelcomeCloseHidesWhileDocumentsAreOpen) {
    WelcomeForm->Show();
    NewDocument();
    SendMessageW(WelcomeForm->Handle(), WM_CLOSE, 0, 0);
    Pump();
    EXPECT_FALSE(WelcomeForm->Visible());
    EXPECT_FALSE(fw::Application().Terminated());
    // A return of 1 lets the session end go ahead even while documents are open.
    EXPECT_EQ(1, SendMessageW(WelcomeForm->Handle(), WM_QUERYENDSESSION, 0, 0));
}

TEST_F(AppTest, WelcomeListIsRefilledWhenShownAfterAChange) {
    WelcomeForm->Hide();
    // While the window is hidden, a new recent entry only marks the list dirty; the refill waits
    // for Show.
    App->AddRecentDocument(qb::ToTString(folder.PathOf(L"one.txt")));
    EXPECT_EQ(0, WelcomeForm->DocumentList->Count());
    EXPECT_TRUE(WelcomeForm->RecentListDirty);
    WelcomeForm->Show();
    Pump();
    ASSERT_EQ(1, WelcomeForm->DocumentList->Count());
    EXPECT_EQ("one.txt", WelcomeForm->DocumentList->Item(0));
    // While visible it follows at once.
    App->AddRecentDocument(qb::ToTString(folder.PathOf(L"two.txt")));
    ASSERT_EQ(2, WelcomeForm->DocumentList->Count());
    // The newest entry comes first, so two.txt now sits at index 0.
    EXPECT_EQ("two.txt", WelcomeForm->DocumentList->Item(0));
}

TEST_F(AppTest, WelcomeEnterAndDoubleClickOpenTheSelectedEntry) {
    folder.Write(L"r1.txt", "1\n");
    folder.Write(L"r2.txt", "2\n");
    App->AddRecentDocument(qb::ToTString(folder.PathOf(L"r1.txt")));
    App->AddRecentDocument(qb::ToTString(folder.PathOf(L"r2.txt")));
    WelcomeForm->Show();
    Pump();
    // Without a selection nothing happens.
    WelcomeForm->DocumentList->SetItemIndex(-1);
    PressChar(WelcomeForm->DocumentList->Handle(), L'\r');
    Pump();
    EXPECT_EQ(0, DocumentCount());
    // Enter opens the selected entry and the welcome window hides.
    WelcomeForm->DocumentList->SetItemIndex(1);
    PressChar(WelcomeForm->DocumentList->Handle(), L'\r');
    Pump();
    ASSERT_EQ(1, DocumentCount());
    EXPECT_EQ(folder.PathOf(L"r1.txt"), qb::ToWide(Document(0)->Path));
    EXPECT_FALSE(WelcomeForm->Visible());
    // A double-click does the same.
    WelcomeForm->Show();
    Pump();
    WelcomeForm->DocumentList->SetItemIndex(1);
    // OpenSelected stands for the double-click; opening r1 again raises the document count to 2.
    WelcomeForm->OpenSelected();
    Pump();
    EXPECT_EQ(2, DocumentCount());
}

TEST_F(AppTest, OnlyValidHandoffRecordsReachTheCommandLine) {
    // Installs the procedure that parses WM_COPYDATA on the application window, which is where the
    // records below are sent.
    qb::InstallApplicationWindowProc();
    std::vector<std::pair<std::wstring, std::wstring>> received;
    qb::SetHandoffReceiver([&](const std::wstring& d, const std::wstring& c) {
        received.emplace_back(d, c);
        return qb::DocumentOpened;
    });
    auto good = qb::BuildHandoffRecord(L"C:\\dir", L"Quillbox.exe a.txt");
    // A return of 1 means the record was accepted and passed to the receiver, and 0 means it was
    // rejected. A null pointer, a size of zero, a size of 7 and a size one byte short of the full
    // record are all refused.
    EXPECT_EQ(1, SendRecord(good, good.size()));
    EXPECT_EQ(0, SendRecord(good, good.size(), true));
    EXPECT_EQ(0, SendRecord(good, 0));
    EXPECT_EQ(0, SendRecord(good, 7));
    EXPECT_EQ(0, SendRecord(good, good.size() - 1));
    auto bad = good;
    // Overwriting the first four bytes makes an otherwise complete record invalid.
    bad[0] = 0xFF, bad[1] = 0xFF, bad[2] = 0xFF, bad[3] = 0xFF;
    EXPECT_EQ(0, SendRecord(bad, bad.size()));
    auto empty = qb::BuildHandoffRecord(L"", L"");
    // An empty directory and an empty command line still form a valid record, so this one reaches
    // the receiver as the second entry.
    EXPECT_EQ(1, SendRecord(empty, empty.size()));
    ASSERT_EQ(2u, received.size());
    EXPECT_EQ(L"C:\\dir", received[0].first);
    EXPECT_EQ(L"Quillbox.exe a.txt", received[0].second);
    EXPECT_EQ(L"", received[1].second);
    // Rejected records are refused silently, with no message box.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AppTest, AHandoffThatOpensNothingShowsTheWelcomeWindow) {
    qb::InstallApplicationWindowProc();
    folder.Write(L"h.txt", "h\n");
    WelcomeForm->Hide();
    // A command line with only the program name opens nothing, so the welcome window is shown
    // instead.
    auto none = qb::BuildHandoffRecord(folder.PathOf(), L"Quillbox.exe");
    SendRecord(none, none.size());
    Pump();
    EXPECT_TRUE(WelcomeForm->Visible());
    // A relative name resolves against the sender's directory.
    auto one = qb::BuildHandoffRecord(folder.PathOf(), L"Quillbox.exe h.txt");
    SendRecord(one, one.size());
    Pump();
    ASSERT_EQ(1, DocumentCount());
    EXPECT_EQ(folder.PathOf(L"h.txt"), qb::ToWide(Document(0)->Path));
}

TEST_F(AppTest, ExceptionsInOurWin32EntriesAreShownOnceAndTheProgramGoesOn) {
    qb::InstallApplicationWindowProc();
    // which selects the exception type, so one receiver can throw each of the three in turn.
    int which = 0;
    qb::SetHandoffReceiver([&](const std::wstring&, const std::wstring&) -> int {
        switch (which) {
        case 0:
            throw fw::Exception("framework failure");
        case 1:
            throw tlib::TException(L"%ls", L"base failure");
        default:
            throw std::bad_alloc();
        }
    });
    auto record = qb::BuildHandoffRecord(L"C:\\", L"Quillbox.exe x");
    for (which = 0; which < 3; ++which)
        SendRecord(record, record.size());
    // Each throw produces exactly one box and the send returns; the text of the bad_alloc box is
    // not checked.
    ASSERT_EQ(3u, boxes.size());
    EXPECT_EQ("framework failure", boxes[0].Text);
    EXPECT_EQ("base failure", boxes[1].Text);

    // The natural one: a relative path against a directory of 300 units.
    qb::SetHandoffReceiver(nullptr);
    boxes.clear();
    auto longDir = qb::BuildHandoffRecord(L"C:\\" + std::wstring(300, L'd'), L"Quillbox.exe a.txt");
    SendRecord(longDir, longDir.size());
    EXPECT_EQ(std::vector<std::string>{"Path too long"}, BoxTexts());

    // A timer callback and a posted message.
    boxes.clear();
    // ticks is static so the capture-less lambda, passed as a plain callback with a void* context,
    // can reach it.
    static int ticks = 0;
    ticks = 0;
    uint32_t id = App->AddTimer(
        10,
        [](void*) {
            ++ticks;
            throw fw::Exception("timer failure");
        },
        nullptr);
    // The timer can fire more than once before it is removed, which is why the test uses ASSERT_GE
    // and reads the posted message's box with boxes.back().
    EXPECT_TRUE(PumpUntil([] { return ticks > 0; }));
    App->RemoveTimer(id);
    Pump();
    App->PostMessage(WM_FILE_CHANGE_ERROR, 0, 0);
    Pump();
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ("timer failure", boxes[0].Text);
    EXPECT_EQ("File change error", boxes.back().Text);
}

TEST_F(AppTest, TimersFireUntilRemovedAndARemovedOneIsIgnored) {
    // fired is static for the same reason; each timer's context points at its own counter.
    static int fired[2];
    fired[0] = fired[1] = 0;
    uint32_t first = App->AddTimer(
        5, [](void* c) { ++*static_cast<int*>(c); }, &fired[0]);
    uint32_t second = App->AddTimer(
        5, [](void* c) { ++*static_cast<int*>(c); }, &fired[1]);
    EXPECT_NE(first, second);
    EXPECT_TRUE(PumpUntil([] { return fired[0] > 1 && fired[1] > 1; }));
    // Removed between the system's posting and our dispatch: nothing runs.
    App->RemoveTimer(first);
    const int before = fired[0];
    // Sending WM_TIMER with the removed id imitates a tick that was already queued when the timer
    // went away.
    SendMessageW(App->GetMessageWindow(), WM_TIMER, first, 0);
    EXPECT_EQ(before, fired[0]);
    App->RemoveTimer(second);
    EXPECT_THROW(App->RemoveTimer(second), fw::Exception);
}

TEST_F(AppTest, InitialiseOnceAndDataFolders) {
    // Opening a document makes sure the application is initialised, after which a second
    // Initialise throws.
    NewDocument();
    EXPECT_TRUE(App->IsInitialised());
    EXPECT_THROW(App->Initialise(), fw::Exception);
    tlib::TString local;
    // GetLocalDataDirectory returns false on success; the test below shows true meaning failure.
    ASSERT_FALSE(App->GetLocalDataDirectory(local, true));
    std::wstring path = qb::ToWide(local);
    // The last 13 characters are the application folder, the version folder and their backslashes:
    // 8 + 1 + 3 + 1.
    EXPECT_EQ(L"Quillbox\\0.3\\", path.substr(path.size() - 13));
}

TEST_F(AppTest, FindingTheRunningInstanceWaitsForIt) {
    int calls = 0;
    // The finder is called until it returns a non-null window. HWND_DESKTOP + 1, returned on the
    // fourth call, is only compared and never used as a window.
    HWND found = qb::FindRunningInstance(
        [&]() -> HWND { return ++calls == 4 ? HWND_DESKTOP + 1 : nullptr; }, 21, 1);
    EXPECT_EQ(HWND_DESKTOP + 1, found);
    EXPECT_EQ(4, calls);
    calls = 0;
    DWORD start = GetTickCount();
    EXPECT_EQ(nullptr, qb::FindRunningInstance(
                           [&]() -> HWND {
                               ++calls;
                               return nullptr;
                           },
                           21, 100));
    // All 21 attempts run. Twenty gaps of 100 ms make about 2000 ms, and 1900 leaves room for the
    // coarse GetTickCount clock.
    EXPECT_EQ(21, calls);
    EXPECT_GE(GetTickCount() - start, 1900u);
}

TEST_F(AppTest, AFailingMenuCommandIsShownOnceAndTheWindowStays) {
    TForm1* form = NewDocument()->Form;
    int runs = 0;
    // The handler throws during WM_COMMAND dispatch; the test expects one run, one box, and the
    // window and document still open.
    form->OptionsItem->OnClick = [&](fw::TObject*) {
        ++runs;
        throw std::bad_alloc();
    };
    SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(form->OptionsItem->Command(), 0), 0);
    Pump();
    EXPECT_EQ(1, runs);
    EXPECT_EQ(1u, boxes.size());
    EXPECT_EQ(1, DocumentCount());
    EXPECT_TRUE(form->Visible());
}

TEST_F(AppTest, AFileWhereTheDataFolderBelongsMakesItFail) {
    tlib::TString local;
    ASSERT_FALSE(App->GetLocalDataDirectory(local, true));
    // local ends with "Quillbox\0.3\": its parent's "Quillbox" entry.
    std::wstring quillbox = qb::ToWide(local);
    // Dropping the last five characters, \0.3\, leaves the parent folder's path without a trailing
    // backslash, which is how MoveFileW and CreateFileW name the entry itself.
    quillbox = quillbox.substr(0, quillbox.size() - 5);
    std::wstring moved = quillbox + L".moved";
    ASSERT_TRUE(MoveFileW(quillbox.c_str(), moved.c_str()));
    HANDLE file = CreateFileW(quillbox.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
    tlib::TString path;
    // With a file standing where the folder should be, the call fails both when creating and when
    // only looking up.
    EXPECT_TRUE(App->GetLocalDataDirectory(path, true));
    EXPECT_TRUE(App->GetLocalDataDirectory(path, false));
    DeleteFileW(quillbox.c_str());
    ASSERT_TRUE(MoveFileW(moved.c_str(), quillbox.c_str()));
    // Once the folder is moved back, the lookup succeeds without creating anything.
    EXPECT_FALSE(App->GetLocalDataDirectory(path, false));
}

// Every combination of result 0 to 2 with the admin flag is checked. Only result 2 with admin is
// flagged unexpected, and with admin set the welcome window is never shown.
TEST(StartAction, ResultsOfBothBuilds) {
    struct SCase {
        int Result;
        bool Admin, ShowWelcome, RunLoop, Unexpected;
    } cases[] = {
        {0, false, true, true, false},   {1, false, false, true, false},
        {2, false, false, false, false}, {0, true, false, false, false},
        {1, true, false, true, false},   {2, true, false, false, true},
    };
    for (const SCase& c : cases) {
        qb::SStartAction a = qb::StartActionFor(c.Result, c.Admin);
        EXPECT_EQ(c.ShowWelcome, a.ShowWelcome) << c.Result << " " << c.Admin;
        EXPECT_EQ(c.RunLoop, a.RunLoop) << c.Result << " " << c.Admin;
        EXPECT_EQ(c.Unexpected, a.Unexpected) << c.Result << " " << c.Admin;
    }
}
