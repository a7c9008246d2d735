/*
 * Covers the steps around handing an order to its customer: the figures for the till, the arrival
 * message sent by hand and the legibility of coloured text. The first two compare results with
 * fixed values, while the last computes contrast on its own with the two helpers above it.
 */
#include "core/theme/colour_contrast.h"
#include "features/customer_orders/notices/order_contact_link.h"
#include "features/customer_orders/ui/order_checkout_banner.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvan {
namespace {

using namespace Qt::Literals::StringLiterals;

CustomerOrderModel order(double price, double deposit, const QString &code)
{
    CustomerOrderModel made;
    made.price = price;
    made.deposit = deposit;
    made.externalCode = code;
    return made;
}

// One row of the table: the stored order, what was typed at the till, and the figures expected
// from both.
struct FiguresCase
{
    const char *name;
    CustomerOrderModel stored;
    double typedPrice;
    double typedDeposit;
    QString typedCode;
    double price;
    double deposit;
    double remaining;
    QString code;
};

// A typed zero or a blank code counts as not typed. With 12.5 typed over a stored price of 30 and
// a stored deposit of 10, 2.5 remains. A typed code is trimmed, and a deposit of 50 on a price of
// 20 leaves 0, not -30.
TEST(OrderHandOverTest, TheTillFiguresTakeTypedValuesAboveZeroOverTheStoredOnes)
{
    const std::vector<FiguresCase> cases{
        {"nothing typed", order(30, 10, u"A1"_s), 0, 0, {}, 30, 10, 20, u"A1"_s},
        {"typed price wins", order(30, 10, u"A1"_s), 12.5, 0, u"  "_s, 12.5, 10, 2.5, u"A1"_s},
        {"deposit above price", order(0, 0, {}), 20, 50, u" B2 "_s, 20, 50, 0, u"B2"_s},
        {"no price at all", order(0, 5, {}), 0, 0, {}, 0, 5, 0, {}},
    };
    for (const FiguresCase &c : cases) {
        const CheckoutFigures figures = CheckoutFigures::of(c.stored, c.typedPrice, c.typedDeposit, c.typedCode);
        EXPECT_EQ(figures.price, c.price) << c.name;
        EXPECT_EQ(figures.deposit, c.deposit) << c.name;
        EXPECT_EQ(figures.remaining(), c.remaining) << c.name;
        EXPECT_EQ(figures.code, c.code) << c.name;
    }
}

// Without a customer the greeting falls back to Cliente, and without a store the words about the
// shop are left out.
TEST(OrderHandOverTest, TheManualMessageNamesCustomerProductAndStoreWhenKnown)
{
    CustomerOrderModel bare;
    bare.productDescription = u"Cover"_s;
    EXPECT_EQ(
        manualArrivalMessage(bare),
        u"Gentile Cliente, ti avvisiamo che il prodotto ordinato (Cover) è arrivato ed è pronto per il ritiro!"_s);
    CustomerOrderModel full = bare;
    full.customer = CustomerModel{.name = u"Anna Bianchi"_s};
    full.storeDisplayName = u"Negozio Centro"_s;
    EXPECT_EQ(manualArrivalMessage(full),
              u"Gentile Anna Bianchi, ti avvisiamo che il prodotto ordinato (Cover) è arrivato"
              " presso il punto vendita Negozio Centro ed è pronto per il ritiro!"_s);
}

// Relative luminance as WCAG defines it: each channel is made linear before the weighted sum.
double luminance(const QColor &colour)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The larger value goes on top, so the order of the colours does not matter and equal colours give
// 1.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    return std::max(la, lb) / std::min(la, lb);
}

TEST(OrderHandOverTest, ColouredTextReadsOnTheLightAndTheDarkSurface)
{
    // The swatches run from bright yellow to very dark blue, so some start out too pale for the
    // light surface and others too dark for the dark one.
    for (const QRgb swatch :
         {0xFF4CAF50u, 0xFFFF5722u, 0xFF2196F3u, 0xFF3F51B5u, 0xFF9E9E9Eu, 0xFFFFEB3Bu, 0xFF1A237Eu}) {
        const QColor readable = readableOnAnySurface(QColor::fromRgba(swatch));
        EXPECT_GE(contrast(readable, QColor(0xFFF0F2F5)), 3.0) << QColor::fromRgba(swatch).name().toStdString();
        EXPECT_GE(contrast(readable, QColor(0xFF0A0E17)), 3.0) << QColor::fromRgba(swatch).name().toStdString();
    }
}

} // namespace
} // namespace korvan
