// A stand-in application library: it fills the view with one label naming the arguments it got. Given
// "--print-env=NAME", it prints "NAME=value" as the program left the environment and ends the program.
#include "core/root/engine_entry.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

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
    const QString printed = QStringLiteral("--print-env=");
    for (const QString &argument : received) {
        if (!argument.startsWith(printed))
            continue;
        const QByteArray name = argument.mid(printed.size()).toUtf8();
        std::printf("%s=%s\n", name.constData(), qgetenv(name.constData()).constData());
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return 0;
}
