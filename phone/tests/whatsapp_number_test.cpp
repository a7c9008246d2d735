/*
 * Runs each typed form in the shared kTypedPhoneNumbers table through whatsAppNumber and compares
 * the result, printing the form that fails.
 */
#include "phone/whatsapp_number.h"
#include "typed_phone_numbers.h"

#include <gtest/gtest.h>

namespace korvan::phone {
namespace {

TEST(WhatsAppNumber, ReachesTheNumberInEveryFormItIsTyped)
{
    for (const testing::TypedPhoneNumber &c : testing::kTypedPhoneNumbers)
        EXPECT_EQ(whatsAppNumber(QString::fromUtf8(c.typed)).toStdString(), c.number) << c.typed;
}

} // namespace
} // namespace korvan::phone
