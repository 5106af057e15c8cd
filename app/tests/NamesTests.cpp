// Compiled twice into the test program: once as the editor, once with the
// administrator switch (and the names' namespace renamed, so both copies
// live side by side). Each copy checks the table its build gets.
#include "app/AppNames.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#ifdef QB_ADMIN_BUILD
#define QB_NAMES_SUITE AdminBuildNames
#else
#define QB_NAMES_SUITE EditorBuildNames
#endif

TEST(QB_NAMES_SUITE, TheBuildGetsItsOwnNames) {
    const qb::SAppNames& names = qb::Names();
#ifdef QB_ADMIN_BUILD
    EXPECT_TRUE(names.Admin);
    EXPECT_EQ(std::string("Quillbox 0.3 Admin"), names.Title);
    EXPECT_STREQ(L"Quillbox 0.3 Admin", names.TitleW);
    EXPECT_STREQ(L"Quillbox 0.3 Admin mutex", names.Mutex);
    EXPECT_EQ(std::string("Admin Quillbox"), names.BoxCaption);
    EXPECT_STREQ(L"Quillbox 0.3 Admin Message Window", names.MessageWindow);
    EXPECT_EQ(std::string(" - Admin Quillbox"), names.CaptionSuffix);
    EXPECT_STREQ(L"RecentDocumentsAdmin.dat", names.RecentFile);
#else
    EXPECT_FALSE(names.Admin);
    EXPECT_EQ(std::string("Quillbox 0.3"), names.Title);
    EXPECT_STREQ(L"Quillbox 0.3", names.TitleW);
    EXPECT_STREQ(L"Quillbox 0.3 mutex", names.Mutex);
    EXPECT_EQ(std::string("Quillbox"), names.BoxCaption);
    EXPECT_STREQ(L"Quillbox 0.3 Message Window", names.MessageWindow);
    EXPECT_EQ(std::string(" - Quillbox"), names.CaptionSuffix);
    EXPECT_STREQ(L"RecentDocuments.dat", names.RecentFile);
#endif
    // Both builds start under the same title, which no running instance has.
    EXPECT_EQ(std::string("New Quillbox 0.3"), qb::StartingTitle);
}
