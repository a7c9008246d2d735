/*
 * Opens a libpq connection as postgres on the stack's socket, runs SQL on it and returns the rows
 * as text; separately, it restarts the whole cluster through pg_ctl. A failed connection does not
 * throw in the constructor: isOpen reports it, and query throws when used on it. A fast restart
 * disconnects open sessions, so one made before restartDatabase has to be replaced by a new one
 * afterwards.
 */
#include "superuser_session.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <libpq-fe.h>

#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace korvan::testing {

SuperuserSession::SuperuserSession(const StackFacts &stack)
{
    // libpq takes a host that starts with a slash as a socket folder. The port still matters
    // there, because it is part of the socket's file name, as in .s.PGSQL.5432.
    const QByteArray conninfo = "host='" + stack.pgSocketDir.toUtf8() + "'" +
                                " port=" + QByteArray::number(stack.pgPort) +
                                " user=postgres dbname=korvan connect_timeout=5";
    m_conn = PQconnectdb(conninfo.constData());
}

SuperuserSession::~SuperuserSession()
{
    // libpq wants this call even after a failed connection attempt, since the connection object is
    // allocated all the same.
    PQfinish(m_conn);
}

bool SuperuserSession::isOpen() const
{
    return PQstatus(m_conn) == CONNECTION_OK;
}

QList<QStringList> SuperuserSession::query(const QByteArray &sql, const QStringList &parameters)
{
    // This list owns the UTF-8 bytes that the pointers in values refer to, so it has to stay alive
    // and unchanged until the call returns.
    QList<QByteArray> texts;
    std::vector<const char *> values;
    for (const QString &parameter : parameters)
        texts.append(parameter.toUtf8());
    for (const QByteArray &text : std::as_const(texts))
        values.push_back(text.constData());
    // Without parameters several statements may run in one go, which a parameterised call refuses.
    PGresult *result = values.empty() ? PQexec(m_conn, sql.constData())
                                      : PQexecParams(m_conn, sql.constData(), int(values.size()), nullptr,
                                                     values.data(), nullptr, nullptr, 0);
    // libpq can return a null result, for instance when memory runs out; PQresultStatus reports
    // that as PGRES_FATAL_ERROR, so it takes the error path too.
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        // The message belongs to the result, so it is copied before PQclear frees it.
        const std::string message = PQresultErrorMessage(result);
        PQclear(result);
        throw std::runtime_error(message);
    }
    // A command that returns no rows gives an empty list. A SQL NULL arrives as an empty string,
    // like an empty text. When several statements run in one call, only the last one's result is
    // seen here.
    QList<QStringList> rows;
    for (int row = 0; row < PQntuples(result); ++row) {
        QStringList fields;
        for (int column = 0; column < PQnfields(result); ++column)
            fields.append(QString::fromUtf8(PQgetvalue(result, row, column)));
        rows.append(fields);
    }
    PQclear(result);
    return rows;
}

namespace {

QString pgCtl()
{
    const QString debian = QStringLiteral("/usr/lib/postgresql/15/bin/pg_ctl");
    if (QFileInfo(debian).isExecutable())
        return debian;
    QProcess config;
    config.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
    config.waitForFinished();
    // pg_config ends its output with a newline, which would otherwise become part of the path.
    return QDir(QString::fromLocal8Bit(config.readAllStandardOutput()).trimmed()).filePath(QStringLiteral("pg_ctl"));
}

} // namespace

bool restartDatabase(const StackFacts &stack)
{
    // PostgreSQL refuses to run as root, so there the cluster belongs to the OS user postgres; the postmaster
    // and every backend it forks must not inherit this process's environment.
    QStringList command{QStringLiteral("env"),
                        QStringLiteral("-i"),
                        QStringLiteral("PATH=/usr/bin:/bin"),
                        QStringLiteral("LANG=C.UTF-8"),
                        pgCtl(),
                        QStringLiteral("restart"),
                        QStringLiteral("-D"),
                        stack.pgData,
                        QStringLiteral("-l"),
                        stack.pgLog,
                        QStringLiteral("-m"),
                        QStringLiteral("fast"),
                        QStringLiteral("-w"),
                        QStringLiteral("-t"),
                        QStringLiteral("60")};
    // The -- ends runuser's own options, so that env's -i and pg_ctl's flags reach the programs
    // they are meant for.
    if (geteuid() == 0)
        command = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"),
                              QStringLiteral("--")} +
                  command;
    QProcess pgCtlRun;
    pgCtlRun.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    pgCtlRun.setStandardOutputFile(QProcess::nullDevice());
    // The argument list is passed by reference, so start() sees it after takeFirst() has removed
    // the program name, whichever argument is evaluated first.
    pgCtlRun.start(command.takeFirst(), command);
    // The exit code means something only after a normal exit, so a crash is ruled out before it is
    // read.
    return pgCtlRun.waitForFinished(90000) && pgCtlRun.exitStatus() == QProcess::NormalExit && pgCtlRun.exitCode() == 0;
}

} // namespace korvan::testing
