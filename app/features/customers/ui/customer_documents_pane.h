#pragma once

#include "features/attachments/attachments.h"
#include "features/attachments/models/attachment_model.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace korvan {

class AttachmentsBloc;
class MaxExtentGrid;

// A customer's documents on the customer's page: "CARICA FILE" sends one picked file, "ELIMINA FILE"
// deletes the selected ones, "GENERA QR" is for the page to answer; under them a grid of file cards,
// where a click selects a card and a double click opens its file.
class CustomerDocumentsPane final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxCardWidth = 200;
    static constexpr int kSpacing = 16;
    static constexpr double kCardAspect = 1.2;

    CustomerDocumentsPane(std::shared_ptr<AttachmentsBloc> files, AttachmentServices services,
                          QWidget *parent = nullptr);

    [[nodiscard]] QPushButton *uploadButton() const { return m_upload; }
    [[nodiscard]] QPushButton *deleteButton() const { return m_delete; }
    [[nodiscard]] QPushButton *qrButton() const { return m_qr; }
    [[nodiscard]] QWidget *loadingIndicator() const { return m_loading; }
    [[nodiscard]] QLabel *emptyLabel() const { return m_empty; }
    // The cards in the order of the files, each named "customerDocumentCard".
    [[nodiscard]] std::vector<QWidget *> cards() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void upload();
    void open(const AttachmentModel &file);
    void fitCards();

    std::shared_ptr<AttachmentsBloc> m_files;
    AttachmentServices m_services;
    QPushButton *m_upload = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_qr = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loading = nullptr;
    QLabel *m_empty = nullptr;
    MaxExtentGrid *m_grid = nullptr;
    // What the grid shows, so a change of anything else redraws nothing.
    std::vector<AttachmentModel> m_shown;
    std::vector<AttachmentModel> m_shownSelection;
};

} // namespace korvan
