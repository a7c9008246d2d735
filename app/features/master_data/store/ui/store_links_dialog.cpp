/*
 * Lays out one checkbox per choice in a scrolling list and turns toggles and the save press into
 * signals. Every box carries its choice's id as a property, so ticks are reported and collected by
 * id while the name serves for display and for line(). The only tick state here is that of the
 * boxes.
 */
#include "features/master_data/store/ui/store_links_dialog.h"

#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr auto kIdProperty = "linkId";

} // namespace

StoreLinksDialog::StoreLinksDialog(const QString &title, const std::vector<StoreLinkChoice> &choices,
                                   const QSet<QString> &ticked, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"storeLinksDialog"_s);
    QVBoxLayout *column = buildDialogFrame(*this, title);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"storeLinksList"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *lines = new QWidget(scroll);
    auto *lineColumn = new QVBoxLayout(lines);
    lineColumn->setContentsMargins(0, 0, 0, 0);
    lineColumn->setSpacing(10);
    for (const StoreLinkChoice &choice : choices) {
        auto *line = new QCheckBox(plainButtonText(choice.name), lines);
        line->setProperty(kIdProperty, choice.id);
        // Set before the connection below, so the initial ticks are not reported as changes.
        line->setChecked(ticked.contains(choice.id));
        // The id is captured by value because the caller's list need not outlive the constructor.
        connect(line, &QCheckBox::toggled, this, [this, id = choice.id](bool on) { Q_EMIT tickChanged(id, on); });
        lineColumn->addWidget(line);
        m_lines.push_back(line);
    }
    lineColumn->addStretch();
    scroll->setWidget(lines);
    column->addWidget(scroll, 1);

    m_save = new QPushButton(kSaveLabel, this);
    m_save->setObjectName(u"storeLinksSave"_s);
    // Keeps Enter on a checkbox from pressing save, as an auto-default button would.
    m_save->setAutoDefault(false);
    column->addWidget(m_save);
    connect(m_save, &QPushButton::clicked, this, &StoreLinksDialog::saveRequested);
    resize(420, 520);
}

void StoreLinksDialog::setSaving(bool saving)
{
    setButtonBusy(m_save, kSaveLabel, saving);
}

// Compares the text on the boxes; of two lines with the same name, the first is returned.
QCheckBox *StoreLinksDialog::line(const QString &name) const
{
    for (QCheckBox *line : m_lines) {
        if (line->text() == name)
            return line;
    }
    return nullptr;
}

// Read from the boxes as they stand now. An initially ticked id without a line is left out: ticked
// {a, b} over choices a and c gives {a}.
QSet<QString> StoreLinksDialog::tickedIds() const
{
    QSet<QString> ids;
    for (const QCheckBox *line : m_lines) {
        if (line->isChecked())
            ids.insert(line->property(kIdProperty).toString());
    }
    return ids;
}

} // namespace korvan
