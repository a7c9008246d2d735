#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

namespace korvan::testing {

// Types "<word> 1" to "<word> <count>" into the editor as a user would, pressing Enter between the lines.
inline void typeLines(QWidget *editor, const QString &word, int count)
{
    for (int line = 1; line <= count; ++line) {
        QTest::keyClicks(editor, QStringLiteral("%1 %2").arg(word).arg(line));
        if (line < count)
            QTest::keyClick(editor, Qt::Key_Return);
    }
}

} // namespace korvan::testing
