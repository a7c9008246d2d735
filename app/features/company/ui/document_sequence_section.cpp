/*
 * Shows one card per kind of document, where the user edits a prefix and a next number and sees
 * how the coming document number will read. Typing goes to the cubit as a local change; its
 * changed signal comes back through render, which rewrites the previews but leaves the text fields
 * alone. The fields take their text from the state just once, on the first one that is neither
 * initial nor loading. Saving is left to the cubit, whose failure signal ends in a snack bar.
 */
#include "features/company/ui/document_sequence_section.h"

#include "core/blocs/launch.h"
#include "core/theme/korvan_theme.h"
#include "core/theme/korvan_theme_context.h"
#include "core/widgets/forms/form_section_title.h"
#include "core/widgets/korvan_icons.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/progress_spinner.h"
#include "core/widgets/snack_bar.h"
#include "features/company/blocs/document_sequence_cubit.h"

#include <qcoro/qcorotask.h>

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// What a card shows for its kind: the row's values, or the kind's own when it has no row yet.
struct ShownSequence
{
    QString prefix;
    qint64 number = 1;
};

ShownSequence shownSequence(const DocumentSequenceState &state, DocumentType type)
{
    // The first row with the kind's key wins. A row with prefix TCK and next value 42 gives TCK
    // and 42; with no row the card gets the kind's default prefix and 1, so it can be filled
    // before anything is stored.
    for (const DocumentSequence &row : state.sequences)
        if (row.docType == documentTypeKey(type))
            return {row.prefix, row.nextValue};
    return {documentTypeDefaultPrefix(type), 1};
}

QString saveFailureText(int written, int total)
{
    if (written == 0)
        return kSequenceSaveFailure + u". Nessun protocollo salvato."_s;
    // The arg calls bind to the literal alone, before the concatenation, so the shared sentence in
    // front is not searched for placeholders. With 2 written of 5 the text ends in "salvati 2
    // protocolli su 5, gli altri no."
    return kSequenceSaveFailure + u": salvati %1 protocolli su %2, gli altri no."_s.arg(written).arg(total);
}

} // namespace

DocumentSequenceSection::DocumentSequenceSection(std::shared_ptr<DocumentSequenceCubit> cubit,
                                                 std::shared_ptr<Clock> clock, QWidget *parent)
    : QWidget(parent), m_cubit(std::move(cubit)), m_clock(std::move(clock))
{
    setObjectName(u"documentSequenceSection"_s);
    m_pages = new QStackedLayout(this);
    // The spinner goes in first and the content second: render picks page 0 or 1 by this order.
    m_pages->addWidget(centredProgressSpinner(32, this));

    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    QLabel *title = createFormSectionTitle(u"Protocolli e Numerazione"_s, content);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    for (const DocumentType type : kDocumentTypes)
        m_cards.push_back(Card{.type = type});
    // buildCard stores its widget pointers in the card it is given, so this loop must go by
    // reference over the vector's own entries; render and fillFields rely on those pointers.
    for (Card &card : m_cards)
        column->addWidget(buildCard(card));
    m_save = new QPushButton(u"SALVA PROTOCOLLI"_s, content);
    m_save->setObjectName(u"saveSequencesButton"_s);
    setThemedIcon(*m_save, KorvanIcon::save,
                  [](const KorvanThemeContext &theme) { return theme.theme().elevatedButton.foreground; });
    m_save->setMinimumHeight(44);
    column->addWidget(m_save);
    m_pages->addWidget(content);

    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_cubit.get(), &StateHolder::changed, this, [this] { render(); });
    connect(m_cubit.get(), &DocumentSequenceCubit::saveFailed, this, [this](int written, int total) {
        SnackBar::show(this, saveFailureText(written, total), kSnackRed, std::chrono::seconds(4), m_clock);
    });
    // The cubit may already hold its sequences, with no further change signal to come, so the
    // present state is shown right away.
    render();
}

QWidget *DocumentSequenceSection::buildCard(Card &card)
{
    const QString key = documentTypeKey(card.type);
    auto *frame = new QFrame(this);
    frame->setProperty(kKorvanRoleProperty, kRoleCard);
    frame->setObjectName(u"sequenceCard_"_s + key);
    auto *column = new QVBoxLayout(frame);
    auto *title = new PlainLabel(documentTypeLabel(card.type), frame);
    title->setStyleSheet(u"color: #007BFF; font-weight: bold;"_s);
    column->addWidget(title);

    auto *fields = new QHBoxLayout();
    card.prefix = new KorvanTextField({.label = u"Prefisso"_s,
                                       .onChanged =
                                           [this, key](const QString &text) {
                                               // Text set by fillFields is no edit and must not
                                               // reach the cubit as one. The number is passed as
                                               // none, since only the prefix changed.
                                               if (!m_filling)
                                                   m_cubit->updateLocalSequence(key, std::nullopt, text);
                                           },
                                       .hint = u"es. TCK"_s},
                                      frame);
    card.prefix->setObjectName(u"prefixField_"_s + key);
    card.number = new KorvanTextField({.label = u"Prossimo Numero"_s,
                                       .keyboardType = KeyboardType::number,
                                       .onChanged =
                                           [this, key](const QString &text) {
                                               if (m_filling)
                                                   return;
                                               bool parsed = false;
                                               const qint64 number = text.trimmed().toLongLong(&parsed);
                                               // Text that is no whole number in range counts as 1:
                                               // an empty field or "abc" gives 1, " 12 " gives 12.
                                               // The field itself is not rewritten, so the preview
                                               // is where the number in effect shows. Zero and
                                               // negative numbers parse and are passed on as they
                                               // are.
                                               m_cubit->updateLocalSequence(key, parsed ? number : 1);
                                           }},
                                      frame);
    card.number->setObjectName(u"numberField_"_s + key);
    fields->addWidget(card.prefix, 2);
    fields->addWidget(card.number, 3);
    column->addLayout(fields);

    auto *previewRow = new QHBoxLayout();
    auto *eye = new PlainLabel(frame);
    eye->setPixmap(korvanIconPixmap(KorvanIcon::eye, 16, Qt::gray));
    previewRow->addWidget(eye);
    auto *caption = new PlainLabel(u"Anteprima prossimo: "_s, frame);
    caption->setStyleSheet(u"color: gray; font-size: 12px;"_s);
    previewRow->addWidget(caption);
    card.preview = new PlainLabel(frame);
    card.preview->setObjectName(u"preview_"_s + key);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setBold(true);
    card.preview->setFont(mono);
    card.preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    previewRow->addWidget(card.preview);
    previewRow->addStretch();
    column->addLayout(previewRow);
    return frame;
}

void DocumentSequenceSection::render()
{
    const DocumentSequenceState &state = m_cubit->state();
    const bool loading = state.status == DocumentSequenceStatus::loading;
    m_pages->setCurrentIndex(loading ? 0 : 1);
    if (loading)
        return;
    // A later state, such as the one that follows a keystroke, must not overwrite what the user is
    // typing, hence the single filling. The initial state is skipped because it would use that
    // filling up on the defaults before the rows arrive.
    if (!m_filled && state.status != DocumentSequenceStatus::initial)
        fillFields();
    // Read anew on each call, so a section left open over New Year shows the new year at the next
    // change of state.
    const int year = m_clock->today().year();
    for (const Card &card : m_cards) {
        const ShownSequence shown = shownSequence(state, card.type);
        card.preview->setText(documentNumberPreview(shown.prefix, year, shown.number));
    }
}

void DocumentSequenceSection::fillFields()
{
    m_filled = true;
    m_filling = true;
    for (const Card &card : m_cards) {
        const ShownSequence shown = shownSequence(m_cubit->state(), card.type);
        card.prefix->setText(shown.prefix);
        card.number->setText(QString::number(shown.number));
    }
    m_filling = false;
}

void DocumentSequenceSection::save()
{
    launch(m_cubit->saveSequences());
}

const DocumentSequenceSection::Card &DocumentSequenceSection::card(DocumentType type) const
{
    for (const Card &card : m_cards)
        if (card.type == type)
            return card;
    // Reached only for a type that has no card; front needs at least one card, so kDocumentTypes
    // must not be empty.
    return m_cards.front();
}

KorvanTextField *DocumentSequenceSection::prefixField(DocumentType type) const
{
    return card(type).prefix;
}
KorvanTextField *DocumentSequenceSection::numberField(DocumentType type) const
{
    return card(type).number;
}
QLabel *DocumentSequenceSection::preview(DocumentType type) const
{
    return card(type).preview;
}

} // namespace korvan
