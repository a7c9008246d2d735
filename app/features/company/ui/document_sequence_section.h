#pragma once

#include "core/time/clock.h"
#include "features/company/models/document_type.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QStackedLayout;

namespace korvan {

class DocumentSequenceCubit;
class KorvanTextField;

// The numbering editor of the company settings: a card per kind of document with its prefix, its next
// number and the number it will issue next, and the button that saves them.
class DocumentSequenceSection final : public QWidget
{
    Q_OBJECT
public:
    DocumentSequenceSection(std::shared_ptr<DocumentSequenceCubit> cubit, std::shared_ptr<Clock> clock,
                            QWidget *parent = nullptr);

    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] KorvanTextField *prefixField(DocumentType type) const;
    [[nodiscard]] KorvanTextField *numberField(DocumentType type) const;
    [[nodiscard]] QLabel *preview(DocumentType type) const;

private:
    struct Card
    {
        DocumentType type;
        KorvanTextField *prefix = nullptr;
        KorvanTextField *number = nullptr;
        QLabel *preview = nullptr;
    };

    QWidget *buildCard(Card &card);
    void render();
    void fillFields();
    void save();
    [[nodiscard]] const Card &card(DocumentType type) const;

    std::shared_ptr<DocumentSequenceCubit> m_cubit;
    std::shared_ptr<Clock> m_clock;
    QStackedLayout *m_pages = nullptr;
    QPushButton *m_save = nullptr;
    std::vector<Card> m_cards;
    bool m_filled = false;
    // Set while the fields take their starting text, which is no edit of the user's.
    bool m_filling = false;
};

} // namespace korvan
