#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QWidget>

class QToolButton;

namespace korvan {

class ProgressSpinner;

// The company's logo in a 120-point circle with a thin border, or a grey placeholder while there is
// no picture; a turning indicator covers it during an upload, and the camera button at its lower
// right asks for a new picture while the company is neither uploading nor saving.
class CompanyLogoView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDiameter = 120;

    explicit CompanyLogoView(QWidget *parent = nullptr);

    // Bytes that are no picture show the placeholder.
    void setPicture(const QByteArray &bytes);
    void setBusy(bool uploading, bool saving);
    [[nodiscard]] bool showsPicture() const { return !m_picture.isNull(); }
    [[nodiscard]] QToolButton *cameraButton() const { return m_camera; }

Q_SIGNALS:
    void changeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QByteArray m_bytes;
    QPixmap m_picture;
    QToolButton *m_camera = nullptr;
    ProgressSpinner *m_busy = nullptr;
};

} // namespace korvan
