/*
 * Checks that whatsAppNumber turns a typed phone number into bare digits: ten digits starting with
 * 3 gain the prefix 39, a leading + or 00 goes, and inputs of 5, 16 or no digits give an empty
 * string.
 */
#include "functions/send_message.h"

#include <gtest/gtest.h>

using namespace korvan::gateway::functions;

TEST(WhatsAppNumber, DigitsWithTheCountryCode)
{
    struct Case
    {
        const char *given;
        const char *number;
    };
    const Case cases[] = {
        {"333 123 4567", "393331234567"},
        {"+39 333 1234567", "393331234567"},
        {"0039 333-123-4567", "393331234567"},
        {"+44 7700 900123", "447700900123"},
        {"06 1234567", "061234567"},
        {"12345", ""},
        {"", ""},
        {"1234567890123456", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(whatsAppNumber(QString::fromUtf8(c.given)), QString::fromUtf8(c.number)) << c.given;
}
