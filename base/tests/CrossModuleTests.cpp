// Exceptions thrown and strings allocated in a DLL reach this program intact:
// the editor control's DLL and the plug-ins rely on this.
#include "base/tests/TestSupport.h"

#include "base/DataFileGuard.h"
#include "base/tests/crossmodule/CrossModule.h"
#include "framework/Exception.h"

#include <new>

using basetest::RefCountOf;
using basetest::S;
using basetest::W;

TEST(CrossModule, FrameworkExceptionIsCaughtByType) {
    bool caught = false;
    try {
        crossmodule::ThrowFrameworkException("CText::Insert() - Invalid position");
    } catch (const tlib::TException&) {
        ADD_FAILURE() << "caught as the wrong type";
    } catch (const fw::Exception& e) {
        caught = true;
        EXPECT_EQ(e.Message(), "CText::Insert() - Invalid position");
    }
    EXPECT_TRUE(caught);
}

TEST(CrossModule, BaseExceptionIsCaughtByType) {
    bool caught = false;
    try {
        crossmodule::ThrowBaseException(L"from the DLL");
    } catch (const fw::Exception&) {
        ADD_FAILURE() << "caught as the wrong type";
    } catch (const tlib::TException& e) {
        caught = true;
        EXPECT_EQ(std::wstring(e.GetMessage()),
                  L"CrossModule::ThrowBaseException() - from the DLL");
    }
    EXPECT_TRUE(caught);
}

// What a data file's reader raises, from whichever module, reads as damage.
TEST(CrossModule, TheDataFileGuardTurnsEveryExceptionIntoDamage) {
    EXPECT_TRUE(tlib::ReadDataFileGuarded([] { return true; }));
    EXPECT_FALSE(tlib::ReadDataFileGuarded([] { return false; }));
    EXPECT_FALSE(tlib::ReadDataFileGuarded([] {
        crossmodule::ThrowBaseException(L"TString::_GetLength() - Invalid string data");
        return true;
    }));
    EXPECT_FALSE(tlib::ReadDataFileGuarded([] {
        crossmodule::ThrowFrameworkException("CMenuLoader::Load() - Invalid menu");
        return true;
    }));
    EXPECT_FALSE(tlib::ReadDataFileGuarded([]() -> bool { throw std::bad_alloc(); }));
}

TEST(CrossModule, StringsAreReleasedOnTheOtherSide) {
    {
        tlib::TString made = crossmodule::MakeString(L"dll");
        EXPECT_EQ(made.length, 5u);
        EXPECT_EQ(made._GetLength(), 4u);
        EXPECT_EQ(made[3], 0x10000u);
        tlib::TString copy = made;
        EXPECT_EQ(RefCountOf(made), 2u);
    } // the buffer allocated in the DLL is freed here

    tlib::TString mine = S(L"exe side");
    tlib::TString keep = mine;
    EXPECT_EQ(crossmodule::ConsumeString(mine), 8u); // the DLL drops its copy
    EXPECT_EQ(RefCountOf(keep), 2u);
    mine = tlib::TString();
    EXPECT_EQ(RefCountOf(keep), 1u);
    EXPECT_EQ(W(keep), L"exe side");

    // Many round trips: a mismatch of heaps would corrupt or crash here.
    for (int i = 0; i < 1000; i++) {
        tlib::TString s = crossmodule::MakeString(L"round trip");
        crossmodule::ConsumeString(s);
    }
}
