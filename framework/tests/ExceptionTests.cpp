/*
 * Checks that a framework exception keeps its message when caught and copied, and that a null
 * message reads back as empty text.
 */
#include "framework/Exception.h"

#include <gtest/gtest.h>

TEST(FrameworkException, CarriesItsMessageThroughCopies) {
    try {
        throw fw::Exception("CText::CText() - Invalid text buffer");
    } catch (const fw::Exception& e) {
        fw::Exception copy = e;
        EXPECT_EQ(copy.Message(), "CText::CText() - Invalid text buffer");
    }
    EXPECT_EQ(fw::Exception(static_cast<const char*>(nullptr)).Message(), "");
}
