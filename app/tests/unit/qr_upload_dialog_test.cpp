// The QR upload dialog driven headless: its count of received files, its texts and a code a real decoder reads.
#include "core/time/manual_clock.h"
#include "core/widgets/snack_bar.h"
#include "features/attachments/ui/qr_upload_dialog.h"

#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvan;
using namespace Qt::Literals::StringLiterals;

namespace {

// A link of the real shape, token included, so the code is as dense as the ones phones will read.
const QString kLink =
    u"http://127.0.0.1:54321/upload/shippingDocument/6d1b2c3a-1111-4222-8333-944455556666"
    "?companyId=0f8e6f4c-4a53-4f0e-9d55-2c0b3f5a7e11&token=eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
    "eyJjb21wYW55X2lkIjoiMGY4ZTZmNGMtNGE1My00ZjBlLTlkNTUtMmMwYjNmNWE3ZTExIiwiZXhwIjoxODAwMDAzNjAwLCJwYXJl"
    "bnRfaWQiOiI2ZDFiMmMzYS0xMTExLTQyMjItODMzMy05NDQ0NTU1NTY2NjYiLCJwYXJlbnRfdHlwZSI6InNoaXBwaW5nRG9j"
    "dW1lbnQiLCJwdXJwb3NlIjoiYXR0YWNobWVudC11cGxvYWQiLCJzdWIiOiJ1MSJ9.Qx3e0f2nS9m0b5k1c2d3e4f5g6h7i8j9k0l1m2n3o4p"_s;

// What zbarimg reads from the image, or nothing when the tool is missing.
std::optional<QString> decoded(const QImage &image)
{
    const QString tool = QStandardPaths::findExecutable(u"zbarimg"_s);
    if (tool.isEmpty())
        return std::nullopt;
    QTemporaryDir dir;
    const QString file = dir.filePath(u"code.png"_s);
    if (!image.save(file))
        return QString();
    QProcess process;
    process.start(tool, {u"--raw"_s, u"-q"_s, file});
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(QrUploadDialogTest, CountsOnlyFilesArrivedSinceItOpenedAndNeverBelowZero)
{
    auto clock = std::make_shared<ManualClock>();
    QWidget window;
    window.resize(500, 700);
    window.show();
    QrUploadDialog dialog(kLink, u"Carica da telefono"_s, 3, &window, clock);
    dialog.show();
    EXPECT_EQ(dialog.statusText(), QrUploadDialog::kWaiting);
    EXPECT_EQ(dialog.noteText(), u"(3 file già presenti nella pratica)"_s);

    dialog.showFileCount(4);
    EXPECT_EQ(dialog.statusText(), u"1 file ricevuti! (In ascolto...)"_s);
    ASSERT_NE(SnackBar::current(&dialog), nullptr);
    EXPECT_EQ(SnackBar::current(&dialog)->text(), u"Nuovo file ricevuto via QR Code! 📄 (1 in questa sessione)"_s);
    dialog.showFileCount(5);
    EXPECT_EQ(dialog.statusText(), u"2 file ricevuti! (In ascolto...)"_s);
    EXPECT_EQ(dialog.noteText(), QString());

    // Files deleted on the desktop lower the count, never under zero, and bring no news.
    clock->advance(std::chrono::seconds(3));
    dialog.showFileCount(1);
    EXPECT_EQ(dialog.received(), 0);
    EXPECT_EQ(dialog.statusText(), QrUploadDialog::kWaiting);
    EXPECT_EQ(SnackBar::current(&dialog), nullptr);
    EXPECT_EQ(dialog.noteText(), u"(3 file già presenti nella pratica)"_s);
}

TEST(QrUploadDialogTest, NoteStaysHiddenForARecordWithoutFiles)
{
    QrUploadDialog dialog(kLink, u"Carica"_s, 0);
    dialog.show();
    EXPECT_EQ(dialog.noteText(), QString());
    EXPECT_EQ(dialog.statusText(), QrUploadDialog::kWaiting);
}

TEST(QrUploadDialogTest, TheCodeOnScreenDecodesToTheLink)
{
    QrUploadDialog dialog(kLink, u"Carica"_s, 0);
    dialog.show();
    const std::optional<QString> fromImage = decoded(dialog.qrImage());
    if (!fromImage)
        GTEST_SKIP() << "zbarimg is not installed (package zbar-tools)";
    EXPECT_EQ(*fromImage, kLink);
    // As drawn in the dialog, at its on-screen size.
    auto *code = dialog.findChild<QLabel *>(u"qrUploadCode"_s);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->size(), QSize(QrUploadDialog::kQrSide, QrUploadDialog::kQrSide));
    EXPECT_EQ(decoded(code->grab().toImage()).value_or(QString()), kLink);
}
