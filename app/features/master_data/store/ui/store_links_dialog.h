#pragma once

#include <QDialog>
#include <QSet>
#include <QString>

#include <vector>

class QCheckBox;
class QPushButton;

namespace korvan {

// One line of a store's links sheet: a provider or a staff member, by id and name.
struct StoreLinkChoice
{
    QString id;
    QString name;
};

// The providers or the staff of a store as ticked lines, with "SALVA NEGOZIO" under them. It only shows
// and reports: the card keeps the working lists and saves them. It stays open after a save.
class StoreLinksDialog final : public QDialog
{
    Q_OBJECT
public:
    static inline const QString kSaveLabel = QStringLiteral("SALVA NEGOZIO");

    StoreLinksDialog(const QString &title, const std::vector<StoreLinkChoice> &choices, const QSet<QString> &ticked,
                     QWidget *parent = nullptr);

    void setSaving(bool saving);

    // The line of that name; none when there is no such line.
    [[nodiscard]] QCheckBox *line(const QString &name) const;
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QSet<QString> tickedIds() const;

Q_SIGNALS:
    void tickChanged(const QString &id, bool ticked);
    void saveRequested();

private:
    std::vector<QCheckBox *> m_lines;
    QPushButton *m_save = nullptr;
};

} // namespace korvan
