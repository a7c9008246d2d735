#pragma once

#include "features/operations/blocs/operation_details_form_cubit.h"
#include "features/operations/ui/operation_line_services.h"

#include <QDialog>
#include <QPointer>

#include <map>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace korvan {

class OperationDetailsListCubit;
class QuantityStepper;
class SharedModelSection;

// The sheet in which one service line is created or changed: its type, its provider and, by type, the
// supply, offer, device, platform, quantity and expiry. Confirming hands the line to the editor's list;
// closing it any other way drops what was changed here.
class OperationDetailSheet final : public QDialog
{
    Q_OBJECT
public:
    static inline const QString kNoProvider = QStringLiteral("Nessun gestore selezionato");
    static inline const QString kNoExpiry = QStringLiteral("Nessuna scadenza impostata");
    static inline const QString kNoCompatibleProvider =
        QStringLiteral("Nessun gestore compatibile con questo servizio.");
    static constexpr int kQuickMonths[] = {3, 6, 12, 24, 30, 36, 48};

    OperationDetailSheet(std::shared_ptr<OperationDetailsListCubit> lines, OperationLineServices services,
                         std::optional<int> index, std::optional<OperationDetailModel> existing,
                         QWidget *parent = nullptr);

    [[nodiscard]] const OperationDetailsFormCubit &cubit() const { return *m_cubit; }
    [[nodiscard]] QPushButton *typeChip(OperationType type) const { return m_typeChips.at(type); }
    [[nodiscard]] QPushButton *providerRow() const { return m_providerRow; }
    [[nodiscard]] QComboBox *energySupply() const { return m_energySupply; }
    [[nodiscard]] QLineEdit *descriptionField() const { return m_description; }
    [[nodiscard]] QLineEdit *subTypeField() const { return m_subType; }
    [[nodiscard]] QList<QPushButton *> subTypeChips() const;
    [[nodiscard]] QuantityStepper *stepper() const { return m_stepper; }
    [[nodiscard]] QList<QPushButton *> quickMonthChips() const { return m_monthChips; }
    [[nodiscard]] QLabel *expiryLabel() const { return m_expiryLabel; }
    [[nodiscard]] QPushButton *confirmButton() const { return m_confirm; }
    [[nodiscard]] SharedModelSection *modelSection() const { return m_model; }
    // The blocks shown for the line's type, by their captions (for a look at what a type offers).
    [[nodiscard]] QStringList visibleCaptions() const;

    // The providers of the store able to serve the line's type, as the picker lists them; picks one.
    [[nodiscard]] QDialog *openProviderPicker();
    // The expiry calendar; a chosen day becomes the line's expiry.
    [[nodiscard]] QDialog *openDatePicker();
    void setQuickExpiry(int months);

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildTypeChips(QVBoxLayout *column);
    void buildTypeBlocks(QVBoxLayout *column);
    QWidget *buildChipRow(const QStringList &labels, QVBoxLayout *column);
    void buildQuantity(QVBoxLayout *column);
    void buildExpiry(QVBoxLayout *column);
    void rebuildModelSection();
    void render();
    void chooseSubTypeChip(const QString &text);
    void confirm();
    // What the provider picker lists for the holder's state: a spinner while the providers load.
    [[nodiscard]] QWidget *providerPickerContent(QDialog &dialog);

    std::shared_ptr<OperationDetailsListCubit> m_lines;
    OperationLineServices m_services;
    std::unique_ptr<OperationDetailsFormCubit> m_cubit;
    std::map<OperationType, QPushButton *> m_typeChips;
    QPushButton *m_providerRow = nullptr;
    QLabel *m_providerName = nullptr;
    QWidget *m_energyBlock = nullptr;
    QComboBox *m_energySupply = nullptr;
    QWidget *m_finBlock = nullptr;
    QVBoxLayout *m_finColumn = nullptr;
    SharedModelSection *m_model = nullptr;
    QWidget *m_entertainmentChips = nullptr;
    QWidget *m_callBackChips = nullptr;
    QWidget *m_descriptionBlock = nullptr;
    QLabel *m_descriptionCaption = nullptr;
    QLineEdit *m_description = nullptr;
    QWidget *m_subTypeBlock = nullptr;
    QLabel *m_subTypeCaption = nullptr;
    QLineEdit *m_subType = nullptr;
    QWidget *m_quantityBlock = nullptr;
    QLabel *m_quantityHelp = nullptr;
    QuantityStepper *m_stepper = nullptr;
    QList<QPushButton *> m_quantityChips;
    QWidget *m_expiryBlock = nullptr;
    QList<QPushButton *> m_monthChips;
    QPushButton *m_expiryTile = nullptr;
    QLabel *m_expiryLabel = nullptr;
    QPushButton *m_confirm = nullptr;
    std::optional<QString> m_shownModelId;
};

// "3/9/2026": day, month and year without leading zeros.
[[nodiscard]] QString shortItalianDate(const QDate &date);

} // namespace korvan
