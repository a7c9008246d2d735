/*
 * Collects a brand and a model name and has the cubit create the product in one asynchronous call.
 * The button and the done key in the model field both lead to create(), which marks the dialog
 * busy until the result arrives. A returned model is stored, announced through modelCreated and
 * closes the dialog as accepted; no model closes it as rejected.
 */
#include "features/master_data/products/ui/quick_product_dialog.h"

#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/korvan_text_field.h"
#include "core/widgets/progress_spinner.h"
#include "features/master_data/products/blocs/products_cubit.h"

#include <QCompleter>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by the button's construction and the busy switch, so the same caption returns after the
// spinner.
const QString kCreate = u"Crea"_s;

} // namespace

QuickProductDialog::QuickProductDialog(std::vector<BrandModel> brands, std::shared_ptr<ProductsCubit> cubit,
                                       QWidget *parent)
    : QDialog(parent), m_cubit(std::move(cubit))
{
    setObjectName(u"quickProductDialog"_s);
    setMinimumWidth(380);
    QVBoxLayout *column = buildDialogFrame(*this, u"Nuovo Dispositivo"_s);

    m_brand = new KorvanTextField(
        {.label = u"Marca (es: Apple, Samsung)"_s, .autofocus = true, .hint = u"Inizia a scrivere..."_s}, this);
    m_brand->setObjectName(u"quickBrandField"_s);
    column->addWidget(m_brand);
    QStringList names;
    for (const BrandModel &brand : brands)
        names.append(brand.name);
    m_suggestions = new QCompleter(new QStringListModel(names, this), this);
    m_suggestions->setCaseSensitivity(Qt::CaseInsensitive);
    // Matches anywhere in the name and in either case: typing "sung" suggests "Samsung". The
    // suggestions are no restriction, and a brand not in the list can be typed.
    m_suggestions->setFilterMode(Qt::MatchContains);
    m_suggestions->setCompletionMode(QCompleter::PopupCompletion);
    // The cast gives null if the field's editor is not a QLineEdit; the field then works without
    // suggestions.
    if (auto *line = qobject_cast<QLineEdit *>(m_brand->editor()))
        line->setCompleter(m_suggestions);

    m_model = new KorvanTextField(
        {.label = u"Modello (es: iPhone 15 Pro)"_s, .onSubmitted = [this](const QString &) { create(); }}, this);
    m_model->setObjectName(u"quickModelField"_s);
    column->addWidget(m_model);

    const DialogButtons buttons = addDialogButtons(*this, *column, kCreate);
    m_cancel = buttons.cancel;
    m_cancel->setObjectName(u"quickProductCancel"_s);
    m_create = buttons.action;
    m_create->setObjectName(u"quickProductCreate"_s);
    // Wide enough for the progress indicator that stands in for the text while a creation runs.
    m_create->setMinimumWidth(96);
    connect(m_create, &QPushButton::clicked, this, [this] { create(); });
}

void QuickProductDialog::create()
{
    // The flag stops a second creation from the done key, which reaches this method without
    // passing through the button.
    if (m_creating || m_brand->text().isEmpty() || m_model->text().isEmpty())
        return;
    m_creating = true;
    setButtonBusy(m_create, kCreate, true);
    // The outcome reaches the dialog only while it exists; it closes with it if still shown.
    QCoro::connect(m_cubit->quickCreateProduct(m_brand->text().trimmed(), m_model->text().trimmed()), this,
                   [this](std::optional<ModelModel> created) {
                       m_creating = false;
                       setButtonBusy(m_create, kCreate, false);
                       // Stored before the visibility test, so createdModel() has the result even
                       // if the dialog was hidden during the wait. In that case nothing is emitted
                       // and the dialog is not closed again.
                       m_created = std::move(created);
                       if (!isVisible())
                           return;
                       if (m_created) {
                           // Emitted before accept(), so directly connected listeners run while
                           // the dialog is still open.
                           Q_EMIT modelCreated(*m_created);
                           accept();
                       } else {
                           reject();
                       }
                   });
}

} // namespace korvan
