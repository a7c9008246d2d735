#pragma once

#include "core/enums_and_consts/contact_preference.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace korvan {

class KorvanTextField;

// What the section reads of the customer of an order or ticket.
struct ContactPreferenceCustomer
{
    QString phoneNumber;
    std::optional<QString> alternativePhoneNumber;
    std::optional<QString> email;
};

// Where the notice would go for the channel: the trimmed e-mail, the alternative number (the typed
// one, else the customer's) or the customer's phone; empty when there is none.
[[nodiscard]] QString contactDestination(ContactPreference selected,
                                         const std::optional<ContactPreferenceCustomer> &customer,
                                         const QString &alternativeText);

struct ContactPreferenceSectionOptions
{
    ContactPreference selected = ContactPreference::whatsappPrimary;
    std::function<void(ContactPreference)> onChanged;
    std::optional<ContactPreferenceCustomer> customer;
    // The parent's alternative-contact field text, read at each rebuild.
    QString alternativeContact;
    bool alwaysShowAlternative = false;
};

// The customer's notice channel: one chip per channel, a status line with the destination and the
// alternative-contact field. It keeps no state of its own beyond the status line, which follows the field as it
// is typed; the parent rebuilds it with new options.
class ContactPreferenceSection final : public QWidget
{
    Q_OBJECT
public:
    explicit ContactPreferenceSection(ContactPreferenceSectionOptions options, QWidget *parent = nullptr);

    // Null when the field is not shown.
    [[nodiscard]] KorvanTextField *alternativeField() const { return m_alternative; }
    [[nodiscard]] QLabel *statusLine() const { return m_status; }

private:
    void buildLayout();
    // The status line for the alternative number as typed (the customer's own when none is).
    void showDestination(const QString &alternativeText);

    ContactPreferenceSectionOptions m_options;
    KorvanTextField *m_alternative = nullptr;
    QLabel *m_statusIcon = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace korvan
