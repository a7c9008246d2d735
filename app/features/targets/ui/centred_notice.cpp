/*
 * Builds a page with its content held in the vertical middle by equal stretches above and below.
 * The caller creates the text label and hands it over. Adding it to the page's layout makes the
 * page its parent, so the label must not be null and lives as long as the page.
 */
#include "features/targets/ui/centred_notice.h"

#include "core/widgets/plain_label.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

CentredNotice centredNotice(QWidget *parent, std::optional<NoticeGlyph> glyph, QLabel *text, const QString &objectName,
                            const QString &buttonLabel, const std::function<void()> &onClick)
{
    CentredNotice notice{.page = new QWidget(parent)};
    auto *column = new QVBoxLayout(notice.page);
    column->addStretch(1);
    if (glyph) {
        auto *picture = new PlainLabel(notice.page);
        picture->setObjectName(objectName + u"Icon"_s);
        picture->setAlignment(Qt::AlignCenter);
        setIconPixmap(*picture, glyph->icon, 48, glyph->colour);
        column->addWidget(picture);
    }
    notice.text = text;
    notice.text->setObjectName(objectName);
    notice.text->setAlignment(Qt::AlignCenter);
    notice.text->setWordWrap(true);
    column->addWidget(notice.text);
    // With an empty label no button is made and notice.button stays null, so a caller must test it
    // before use.
    if (!buttonLabel.isEmpty()) {
        notice.button = new QPushButton(buttonLabel, notice.page);
        notice.button->setObjectName(objectName + u"Button"_s);
        QObject::connect(notice.button, &QPushButton::clicked, notice.page, onClick);
        column->addWidget(notice.button, 0, Qt::AlignCenter);
    }
    column->addStretch(1);
    return notice;
}

} // namespace korvan
