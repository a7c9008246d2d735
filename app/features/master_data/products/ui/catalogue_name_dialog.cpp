/*
 * Asks for one name in a dialog and passes it to a save callback. showBrandDialog() and
 * showModelDialog() supply the texts and a callback that starts the matching cubit save, and
 * openOver() creates and opens the dialog. The done key and the save button both end in submit(),
 * which decides whether the text is accepted. An id captured when the dialog opens tells a rename
 * from a new entry.
 */
#include "features/master_data/products/ui/catalogue_name_dialog.h"

#include "core/blocs/launch.h"
#include "core/widgets/dialogs/dialog_frame.h"
#include "core/widgets/dialogs/sheet_lifetime.h"
#include "core/widgets/korvan_text_field.h"
#include "features/master_data/products/blocs/products_cubit.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

CatalogueNameDialog::CatalogueNameDialog(CatalogueNameDialogOptions options, std::function<void(QString)> onSave,
                                         QWidget *parent)
    : QDialog(parent), m_options(std::move(options)), m_onSave(std::move(onSave))
{
    setObjectName(u"catalogueNameDialog"_s);
    setMinimumWidth(360);
    // The texts are read from m_options, since the parameter was already moved from in the
    // initialiser list.
    QVBoxLayout *column = buildDialogFrame(*this, m_options.title);
    m_name = new KorvanTextField({.label = m_options.label,
                                  .autofocus = true,
                                  .onSubmitted = [this](const QString &) { submit(); },
                                  .hint = m_options.hint},
                                 this);
    m_name->setObjectName(u"catalogueNameField"_s);
    m_name->setText(m_options.text);
    column->addWidget(m_name);

    const DialogButtons buttons = addDialogButtons(*this, *column, u"Salva"_s);
    m_cancel = buttons.cancel;
    m_cancel->setObjectName(u"catalogueNameCancel"_s);
    m_save = buttons.action;
    m_save->setObjectName(u"catalogueNameSave"_s);
    connect(m_save, &QPushButton::clicked, this, [this] { submit(); });
}

void CatalogueNameDialog::submit()
{
    const QString text = m_name->text();
    // For three blanks, the trimmed test finds the text empty and the dialog stays open; with
    // acceptsBlank the length of 3 counts and the blanks are passed on untrimmed. A text of no
    // characters is refused either way.
    const bool empty = m_options.acceptsBlank ? text.isEmpty() : text.trimmed().isEmpty();
    if (empty)
        return;
    if (m_onSave)
        m_onSave(text);
    // Closes as soon as the callback returns. The callbacks below merely launch the save, so its
    // outcome cannot keep the dialog open.
    accept();
}

namespace {

CatalogueNameDialog *openOver(QWidget *screen, CatalogueNameDialogOptions options, std::function<void(QString)> onSave)
{
    auto *dialog = new CatalogueNameDialog(std::move(options), std::move(onSave), screen);
    deleteOnClose(dialog);
    // open() returns at once instead of running a nested event loop, so the caller gets the
    // pointer while the dialog is showing. The pointer must not be kept past the closing, which
    // deletes the dialog.
    dialog->open();
    return dialog;
}

} // namespace

CatalogueNameDialog *showBrandDialog(QWidget *screen, std::shared_ptr<ProductsCubit> cubit,
                                     std::optional<BrandModel> brand)
{
    // Stays empty for a new brand; for an existing one it carries the brand's own id, so the save
    // knows which entry to rename.
    const std::optional<QString> id = brand ? brand->id : std::nullopt;
    return openOver(screen,
                    {.title = brand ? u"Modifica Brand"_s : u"Nuovo Brand"_s,
                     .label = u"Nome Brand"_s,
                     .hint = u"es. Apple, Samsung..."_s,
                     .text = brand ? brand->name : QString()},
                    [cubit, id](QString name) { launch(cubit->saveBrand(std::move(name), id)); });
}

// Works like showBrandDialog(), except that acceptsBlank lets a model name made of blanks through.
CatalogueNameDialog *showModelDialog(QWidget *screen, std::shared_ptr<ProductsCubit> cubit,
                                     std::optional<ModelModel> model)
{
    const std::optional<QString> id = model ? model->id : std::nullopt;
    return openOver(screen,
                    {.title = model ? u"Modifica Modello"_s : u"Nuovo Modello"_s,
                     .label = u"Nome Modello"_s,
                     .hint = u"es. iPhone 15, Galaxy S24..."_s,
                     .text = model ? model->name : QString(),
                     .acceptsBlank = true},
                    [cubit, id](QString name) { launch(cubit->saveModel(std::move(name), id)); });
}

} // namespace korvan
