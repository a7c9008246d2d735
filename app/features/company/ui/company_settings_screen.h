#pragma once

#include "core/time/clock.h"
#include "core/widgets/forms/record_form_builder.h"
#include "features/company/blocs/company_settings_cubit.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QPushButton;
class QStackedLayout;

namespace korvan {

class CompanyLogoView;
class DocumentSequenceCubit;
class DocumentSequenceSection;
class KorvanTextField;

// A picture the user picked: its bytes and its file name.
struct PickedPicture
{
    QByteArray bytes;
    QString fileName;
};

// Asks the user for a picture; none when they cancel.
using PicturePicker = std::function<std::optional<PickedPicture>(QWidget *parent)>;

// The system's file dialog on the pictures folder.
[[nodiscard]] std::optional<PickedPicture> pickPictureFromLibrary(QWidget *parent);

struct CompanySettingsScreenParts
{
    std::shared_ptr<CompanySettingsCubit> cubit;
    std::shared_ptr<DocumentSequenceCubit> sequences;
    std::shared_ptr<Clock> clock = Clock::system();
    PicturePicker pickPicture = &pickPictureFromLibrary;
    std::function<void()> goBack;
};

// The company's own record: logo, legal data, seat and contacts, document numbering, the notes
// printed on repair receipts and the label format.
class CompanySettingsScreen final : public QWidget
{
    Q_OBJECT
public:
    explicit CompanySettingsScreen(CompanySettingsScreenParts parts, QWidget *parent = nullptr);

    [[nodiscard]] KorvanTextField *field(const QString &objectName) const;
    [[nodiscard]] QComboBox *labelFormatBox() const { return m_labelFormat; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] CompanyLogoView *logo() const { return m_logo; }
    [[nodiscard]] DocumentSequenceSection *sequenceSection() const { return m_sequenceSection; }

private:
    QWidget *buildForm();
    void render();
    void save();
    void changeLogo();

    CompanySettingsScreenParts m_parts;
    QStackedLayout *m_pages = nullptr;
    CompanyLogoView *m_logo = nullptr;
    std::unique_ptr<RecordFormBuilder<CompanyModel>> m_fields;
    KorvanTextField *m_name = nullptr;
    KorvanTextField *m_vatId = nullptr;
    KorvanTextField *m_fiscalCode = nullptr;
    KorvanTextField *m_sdi = nullptr;
    KorvanTextField *m_address = nullptr;
    KorvanTextField *m_city = nullptr;
    KorvanTextField *m_province = nullptr;
    KorvanTextField *m_zipCode = nullptr;
    KorvanTextField *m_phone = nullptr;
    KorvanTextField *m_email = nullptr;
    KorvanTextField *m_disclaimer = nullptr;
    QComboBox *m_labelFormat = nullptr;
    QPushButton *m_save = nullptr;
    DocumentSequenceSection *m_sequenceSection = nullptr;
    std::optional<CompanySettingsStatus> m_lastStatus;
    bool m_sequencesLoaded = false;
};

} // namespace korvan
