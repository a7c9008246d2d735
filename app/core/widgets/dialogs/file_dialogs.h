#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

namespace korvan {

// The system's file dialog over a page, as an OwnedDialog: the page may close while it waits (its save ended), and
// then takes the dialog along (Qt's own static file dialogs run one on the stack, which is then freed twice). The
// chosen paths: none when it was dismissed or went with its page.
QStringList askPaths(QWidget *parent, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept, const QString &title,
                     const QString &start, const QString &filter = {});

} // namespace korvan
