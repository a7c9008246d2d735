#include "core/theme/colour_contrast.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"

#include "screen_theme_check.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <ostream>

namespace korvan {
namespace {

// A page with an app bar and a card, drawn the way a screen would build it.
struct SamplePage
{
    std::unique_ptr<QWidget> page = std::make_unique<QWidget>();
    QWidget *appBar = nullptr;
    QLabel *appBarTitle = nullptr;
    QWidget *card = nullptr;
    QLabel *cardTitle = nullptr;
    QPushButton *button = nullptr;
    QLabel *plainLabel = nullptr;
};

QWidget *withRole(QWidget *widget, const char *role)
{
    widget->setProperty(kKorvanRoleProperty, QString::fromLatin1(role));
    widget->setAttribute(Qt::WA_StyledBackground);
    return widget;
}

SamplePage buildSamplePage(const KorvanTheme &theme)
{
    SamplePage sample;
    QWidget *page = withRole(sample.page.get(), kRolePage);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 16);

    sample.appBar = withRole(new QWidget(page), kRoleAppBar);
    auto *barLayout = new QHBoxLayout(sample.appBar);
    sample.appBarTitle = new QLabel(QStringLiteral("KORVAN Gestionale"), sample.appBar);
    withRole(sample.appBarTitle, kRoleAppBarTitle);
    barLayout->addWidget(sample.appBarTitle);
    layout->addWidget(sample.appBar);

    sample.card = withRole(new QWidget(page), kRoleCard);
    auto *cardLayout = new QVBoxLayout(sample.card);
    cardLayout->setContentsMargins(24, 20, 24, 20);
    sample.cardTitle = new QLabel(QStringLiteral("Clienti"), sample.card);
    auto *body = new QLabel(QStringLiteral("Anagrafica dei clienti del tuo business: 1.234,56 €"), sample.card);
    auto *caption = new QLabel(QStringLiteral("ATTIVITÀ DI OGGI"), sample.card);
    sample.button = new QPushButton(QStringLiteral("LOGIN"), sample.card);
    auto *textButton = new QPushButton(QStringLiteral("Password dimenticata?"), sample.card);
    textButton->setFlat(true);
    auto *check = new QCheckBox(QStringLiteral("Modalità utente singolo"), sample.card);
    sample.plainLabel = new QLabel(QStringLiteral("Testo senza stile proprio"), sample.card);
    for (QWidget *w : std::initializer_list<QWidget *>{sample.cardTitle, body, caption, sample.button, textButton,
                                                       check, sample.plainLabel})
        cardLayout->addWidget(w);
    layout->addWidget(sample.card);
    layout->addStretch();

    applyKorvanTheme(*page, theme);
    const KorvanTextTheme &text = KorvanThemeContext::of(page).theme().text;
    applyTextStyle(*sample.cardTitle, text.titleLarge);
    applyTextStyle(*body, text.bodyMedium);
    applyTextStyle(*caption, text.titleSmall);
    page->resize(440, 400);
    page->ensurePolished();
    return sample;
}

// A page of the theme holding the controls one under the other, as a form does.
void layOutInTheme(QWidget &page, std::initializer_list<QWidget *> controls, const KorvanTheme &theme)
{
    withRole(&page, kRolePage);
    auto *column = new QVBoxLayout(&page);
    for (QWidget *control : controls)
        column->addWidget(control);
    applyKorvanTheme(page, theme);
    page.resize(240, 120);
}

struct DrawnMark
{
    // Where the style says the mark is, in the page's coordinates.
    QRect reported;
    // What is drawn there, in the same coordinates: none of it when nothing is.
    QRect mark;
};

// A check box's or a radio button's mark as the page's picture shows it. A style sheet draws the mark with its border
// around the box the style reports: the mark is found in the picture, as the run of rows and columns through that box's
// centre that hold more than the page, which stops short of the words beside it.
DrawnMark drawnMark(const QImage &shot, const QAbstractButton &button, QStyle::SubElement element, const QColor &page)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    DrawnMark drawn;
    drawn.reported = button.style()->subElementRect(element, &option, &button).translated(button.geometry().topLeft());
    const QRect around = drawn.reported.adjusted(-4, -4, 4, 4);
    const qreal ratio = shot.devicePixelRatio();
    // The faint edge of a rounded corner's smoothing is not yet the mark.
    const auto inked = [&](int x, int y) {
        return contrastRatio(QColor(shot.pixel(QPoint(int(x * ratio), int(y * ratio)))), page) >= 1.2;
    };
    const auto inkedColumn = [&](int x) {
        for (int y = around.top(); y <= around.bottom(); ++y)
            if (inked(x, y))
                return true;
        return false;
    };
    const QPoint centre = drawn.reported.center();
    if (!inkedColumn(centre.x()))
        return drawn;
    int left = centre.x();
    int right = centre.x();
    while (left > around.left() && inkedColumn(left - 1))
        --left;
    while (right < around.right() && inkedColumn(right + 1))
        ++right;
    const auto inkedRow = [&](int y) {
        for (int x = left; x <= right; ++x)
            if (inked(x, y))
                return true;
        return false;
    };
    int top = centre.y();
    int bottom = centre.y();
    while (top > around.top() && inkedRow(top - 1))
        --top;
    while (bottom < around.bottom() && inkedRow(bottom + 1))
        ++bottom;
    drawn.mark = QRect(QPoint(left, top), QPoint(right, bottom));
    return drawn;
}

struct RenderCase
{
    const char *name;
    const KorvanTheme &(*theme)();
};

void PrintTo(const RenderCase &c, std::ostream *os)
{
    *os << c.name;
}

class ThemeRenderTest : public ::testing::TestWithParam<RenderCase>
{};

TEST_P(ThemeRenderTest, PagesDrawInTheThemeColoursAndFace)
{
    const KorvanTheme &theme = GetParam().theme();
    SamplePage sample = buildSamplePage(theme);

    const QImage shot = sample.page->grab().toImage();
    // Set KORVAN_SNAPSHOT_DIR to look at the pictures.
    if (const QString dir = qEnvironmentVariable("KORVAN_SNAPSHOT_DIR"); !dir.isEmpty())
        shot.save(QDir(dir).filePath(QStringLiteral("theme_%1.png").arg(QLatin1String(GetParam().name))));

    const qreal ratio = shot.devicePixelRatio();
    auto pixelAt = [shot, ratio](QPoint p) { return QColor(shot.pixel((p.toPointF() * ratio).toPoint())).rgb(); };
    const QRect card = sample.card->geometry();
    EXPECT_EQ(pixelAt({2, sample.page->height() - 2}), theme.pageBackground.rgb());
    EXPECT_EQ(pixelAt(sample.appBar->geometry().topLeft() + QPoint(2, 2)), theme.appBar.background.rgb());
    // The card keeps its margin of page colour around it.
    EXPECT_EQ(pixelAt(card.topLeft() + QPoint(4, card.height() / 2)), theme.pageBackground.rgb());
    EXPECT_EQ(pixelAt(card.topLeft() + QPoint(12, card.height() / 2)), theme.card.color.rgb());
    const QRect button = sample.button->geometry().translated(card.topLeft());
    EXPECT_EQ(pixelAt(button.topLeft() + QPoint(6, button.height() / 2)), theme.elevatedButton.background.rgb());

    EXPECT_TRUE(QFontInfo(sample.appBarTitle->font()).family().startsWith(QStringLiteral("Poppins")));
    EXPECT_EQ(QFontInfo(sample.appBarTitle->font()).weight(), 600);
    EXPECT_EQ(sample.cardTitle->palette().color(QPalette::WindowText), theme.text.titleLarge.color);
    // A label without a style of its own still writes in the theme's text colour.
    EXPECT_EQ(sample.plainLabel->palette().color(QPalette::WindowText), theme.palette.color(QPalette::WindowText));
}

// A radio button shows a ring that reads on the page (3:1, as a control's outline must), around a dot once chosen:
// the style's own ring, drawn in a shade of the window's colour, is lost on a dark page.
TEST_P(ThemeRenderTest, ARadioButtonIsARingThatReadsAndTheChosenOneHasItsDot)
{
    const KorvanTheme &theme = GetParam().theme();
    QWidget page;
    auto *chosen = new QRadioButton(QStringLiteral("Scuro"), &page);
    auto *other = new QRadioButton(QStringLiteral("Chiaro"), &page);
    chosen->setChecked(true);
    layOutInTheme(page, {chosen, other}, theme);
    page.ensurePolished();
    const QImage shot = page.grab().toImage();
    if (const QString dir = qEnvironmentVariable("KORVAN_SNAPSHOT_DIR"); !dir.isEmpty())
        shot.save(QDir(dir).filePath(QStringLiteral("radio_%1.png").arg(QLatin1String(GetParam().name))));
    const qreal ratio = shot.devicePixelRatio();
    const auto pixelAt = [&](QPointF point) { return QPoint(int(point.x() * ratio), int(point.y() * ratio)); };
    const auto contrastAt = [&](QPointF point) {
        return contrastRatio(QColor(shot.pixel(pixelAt(point))), theme.pageBackground);
    };
    for (QRadioButton *radio : {chosen, other}) {
        const DrawnMark drawn = drawnMark(shot, *radio, QStyle::SE_RadioButtonIndicator, theme.pageBackground);
        const QRect &mark = drawn.mark;
        ASSERT_GE(mark.width(), drawn.reported.width()) << radio->text().toStdString() << " mark";
        const QPointF centre = QRectF(mark).center();
        const qreal onTheRing = mark.width() / 2.0 - 1.0;
        for (int step = 0; step < 8; ++step) {
            const qreal angle = step * std::numbers::pi / 4.0;
            const QPointF point = centre + QPointF(std::cos(angle), std::sin(angle)) * onTheRing;
            EXPECT_GE(contrastAt(point), 3.0) << radio->text().toStdString() << " ring at " << step * 45 << " degrees";
        }
        EXPECT_EQ(contrastAt(centre) >= 3.0, radio == chosen) << radio->text().toStdString() << " dot";
    }
}

// A check box shows a box that reads on the page (3:1, as a control's outline must), ticked or not, and a ticked one
// its tick on the box's fill: the style's own box, drawn in a shade of the window's colour, is lost on a dark page,
// leaving an unticked box nothing and a ticked one a lone tick. The end-to-end runs' screen theme check finds none
// lost here, and finds a box drawn in the page's own colour.
TEST_P(ThemeRenderTest, ACheckBoxIsABoxThatReadsAndTheTickedOneHasItsTick)
{
    const KorvanTheme &theme = GetParam().theme();
    QWidget page;
    auto *ticked = new QCheckBox(QStringLiteral("Nota Interna (Privata)"), &page);
    // "Auto": a box without words of its own.
    auto *unticked = new QCheckBox(&page);
    unticked->setObjectName(QStringLiteral("autoNumber"));
    ticked->setChecked(true);
    layOutInTheme(page, {ticked, unticked}, theme);
    // At the screen's corner, so that its picture is the screen's there.
    page.move(0, 0);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QImage shot = page.grab().toImage();
    if (const QString dir = qEnvironmentVariable("KORVAN_SNAPSHOT_DIR"); !dir.isEmpty())
        shot.save(QDir(dir).filePath(QStringLiteral("check_%1.png").arg(QLatin1String(GetParam().name))));
    const qreal ratio = shot.devicePixelRatio();
    const auto colourAt = [&](QPoint point) { return QColor(shot.pixel((point.toPointF() * ratio).toPoint())); };
    for (QCheckBox *box : {ticked, unticked}) {
        const std::string name = box == ticked ? "ticked" : "unticked";
        const DrawnMark drawn = drawnMark(shot, *box, QStyle::SE_CheckBoxIndicator, theme.pageBackground);
        const QRect &mark = drawn.mark;
        ASSERT_GE(mark.width(), drawn.reported.width()) << name << " box";
        const QPoint centre = mark.center();
        for (const QPoint &side : {QPoint(mark.left(), centre.y()), QPoint(mark.right(), centre.y()),
                                   QPoint(centre.x(), mark.top()), QPoint(centre.x(), mark.bottom())})
            EXPECT_GE(contrastRatio(colourAt(side), theme.pageBackground), 3.0)
                << name << " side at " << side.x() << "," << side.y();
        // The tick stands out of what fills the box; an unticked box holds nothing.
        const QRect inside = mark.adjusted(3, 3, -3, -3);
        const QColor fill = colourAt(inside.topLeft());
        double tick = 1.0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                tick = std::max(tick, contrastRatio(colourAt(QPoint(x, y)), fill));
        EXPECT_EQ(tick >= 3.0, box == ticked) << name << " tick, contrast " << tick;
    }

    const bool dark = std::string(GetParam().name) == "dark";
    const auto lostBoxes = [&] {
        QStringList lost;
        for (const QString &fault : host::themeFaultsOnScreen(page.grab().toImage(), dark))
            if (fault.startsWith(QStringLiteral("the box of")))
                lost << fault;
        return lost.join(QStringLiteral("; ")).toStdString();
    };
    EXPECT_EQ(lostBoxes(), "");
    unticked->setStyleSheet(
        QStringLiteral("QCheckBox::indicator:unchecked { border-color: %1; }").arg(theme.pageBackground.name()));
    QApplication::processEvents();
    EXPECT_NE(lostBoxes().find("autoNumber"), std::string::npos) << "a box in the page's colour is not caught";
}

INSTANTIATE_TEST_SUITE_P(Themes, ThemeRenderTest,
                         ::testing::Values(RenderCase{"light", &korvanLightTheme},
                                           RenderCase{"dark", &korvanDarkTheme}),
                         [](const auto &testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace korvan
