// A stand-in application library: it fills the view with one label naming the arguments it got.
#include "core/root/engine_entry.h"

#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

extern "C" Q_DECL_EXPORT int korvan_app_main(const KorvanEngineArgs *args)
{
    QStringList received;
    for (int i = 0; i < args->argc; ++i)
        received.append(QString::fromUtf8(args->argv[i]));
    auto *view = static_cast<QWidget *>(args->view);
    auto *layout = new QVBoxLayout(view);
    auto *label = new QLabel(received.join(QLatin1Char('|')), view);
    label->setObjectName(QStringLiteral("fakeAppLabel"));
    layout->addWidget(label);
    return 0;
}
