#include "core/utils/amount_parser.h"
#include "core/utils/contact_links.h"
#include "typed_phone_numbers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(AmountParser, ReadsItalianAndProgramWrittenAmountsAndRefusesTheRest)
{
    const struct
    {
        QString typed;
        std::optional<double> expected;
    } cases[] = {
        {u"12,5"_s, 12.5},
        {u"1.234,50"_s, 1234.5},
        {u"1.234.567,8"_s, 1234567.8},
        {u"12.50"_s, 12.5},
        {u"50.0"_s, 50.0},
        {u"0"_s, 0.0},
        {u" 7 "_s, 7.0},
        {u"€ 12,00"_s, 12.0},
        {u"12 €"_s, 12.0},
        {u",5"_s, 0.5},
        {u"-3,5"_s, -3.5},
        {u"abc"_s, std::nullopt},
        {u"12,5,3"_s, std::nullopt},
        {u"1.2.3"_s, std::nullopt},
        {u"1e3"_s, std::nullopt},
        {u"inf"_s, std::nullopt},
        {u"0x10"_s, std::nullopt},
        {u"12a"_s, std::nullopt},
        {u""_s, std::nullopt},
        {u"   "_s, std::nullopt},
    };
    for (const auto &[typed, expected] : cases)
        EXPECT_EQ(parseAmount(typed), expected) << typed.toStdString();
    EXPECT_FALSE(invalidAmountMessage().isEmpty());
}

// The chat opens at the number the gateway's own send reaches: an Italian mobile typed without its country code
// gets it even when it begins like it (392 1234567 is not +39 21234567), and a number that is none opens nothing.
TEST(ContactLinks, ChatLinksReachTheNumberTypedInEveryForm)
{
    for (const phone::testing::TypedPhoneNumber &c : phone::testing::kTypedPhoneNumbers) {
        const QUrl link = whatsAppChatUrl(QString::fromUtf8(c.typed));
        if (*c.number == '\0')
            EXPECT_FALSE(link.isValid()) << c.typed;
        else
            EXPECT_EQ(link.toString().toStdString(), "https://wa.me/" + std::string(c.number)) << c.typed;
    }
}

TEST(ContactLinks, ChatMessageIsEncodedAsOneQueryValue)
{
    const QUrl link = whatsAppChatUrl(u"3331234567"_s, u"Ciao Mario, è arrivato! 1 & 2?"_s);
    EXPECT_TRUE(link.isValid());
    EXPECT_EQ(link.toString(QUrl::FullyEncoded),
              u"https://wa.me/393331234567?text=Ciao%20Mario%2C%20%C3%A8%20arrivato%21%201%20%26%202%3F"_s);
}

// The mail client reads back the address as written: the signs that would begin a query, a header or a fragment
// are encoded into it, and only a blank address or one holding a line break opens nothing.
TEST(ContactLinks, MailLinksOpenTheAddressAsWritten)
{
    const struct
    {
        QString address;
        QString link; // empty: refused
    } cases[] = {
        {u" mario.rossi+shop@example.it "_s, u"mailto:mario.rossi+shop@example.it"_s},
        {u"a@b.it?cc=x@y.it"_s, u"mailto:a@b.it%3Fcc%3Dx@y.it"_s},
        {u"a@b.it&bcc=x@y.it"_s, u"mailto:a@b.it%26bcc%3Dx@y.it"_s},
        {u"negozio#2@example.it"_s, u"mailto:negozio%232@example.it"_s},
        {u"sconto100%@example.it"_s, u"mailto:sconto100%25@example.it"_s},
        {u"a%3Fb@example.it"_s, u"mailto:a%253Fb@example.it"_s},
        {u"a@b.it\r\nBcc: x@y.it"_s, {}},
        {u"a@b.it\nx"_s, {}},
        {u"a@b.it\rx"_s, {}},
        {u"   "_s, {}},
        {u""_s, {}},
    };
    for (const auto &[address, expected] : cases) {
        SCOPED_TRACE(address.toStdString());
        const QUrl link = mailtoUrl(address);
        if (expected.isEmpty()) {
            EXPECT_FALSE(link.isValid());
            continue;
        }
        EXPECT_EQ(link.toString(QUrl::FullyEncoded), expected);
        EXPECT_EQ(link.path(QUrl::FullyDecoded), address.trimmed());
        EXPECT_TRUE(link.query().isEmpty());
        EXPECT_TRUE(link.fragment().isEmpty());
    }
    EXPECT_EQ(mailtoUrl(u"a@b.it"_s, u"Ordine pronto"_s, u"Riga 1\nRiga 2"_s).toString(QUrl::FullyEncoded),
              u"mailto:a@b.it?subject=Ordine%20pronto&body=Riga%201%0ARiga%202"_s);
}

TEST(ContactLinks, CallLinksRefuseNumbersThatWouldExtendTheLink)
{
    EXPECT_EQ(telUrl(u"+39 333 1234567"_s).toString(QUrl::FullyEncoded), u"tel:+39%20333%201234567"_s);
    for (const QString &bad : {u"333?x"_s, u"333&x"_s, u"333#x"_s, u"333\r\nx"_s, u"   "_s, u""_s})
        EXPECT_FALSE(telUrl(bad).isValid()) << bad.toStdString();
}

} // namespace
} // namespace korvan
