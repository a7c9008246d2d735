#include "superuser_session.h"

#include <QDir>

#include <libpq-fe.h>

#include <stdexcept>

namespace korvan::gateway::testing {

SuperuserSession::SuperuserSession(const StackEnv &stack)
{
    const QByteArray conninfo = "host=" + QDir(stack.dir).filePath(QStringLiteral("run")).toUtf8()
                                + " port=" + QByteArray::number(stack.pgPort) + " user=postgres dbname=korvan";
    m_conn = PQconnectdb(conninfo.constData());
}

SuperuserSession::~SuperuserSession()
{
    PQfinish(m_conn);
}

bool SuperuserSession::isOpen() const
{
    return PQstatus(m_conn) == CONNECTION_OK;
}

QList<QStringList> SuperuserSession::query(const QByteArray &sql)
{
    PGresult *result = PQexec(m_conn, sql.constData());
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        const std::string message = PQresultErrorMessage(result);
        PQclear(result);
        throw std::runtime_error(message);
    }
    QList<QStringList> rows;
    for (int row = 0; row < PQntuples(result); ++row) {
        QStringList values;
        for (int column = 0; column < PQnfields(result); ++column)
            values.append(QString::fromUtf8(PQgetvalue(result, row, column)));
        rows.append(values);
    }
    PQclear(result);
    return rows;
}

} // namespace korvan::gateway::testing
