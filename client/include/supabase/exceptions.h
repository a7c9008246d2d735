#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <exception>

namespace supabase {

// Every failure of the backend client derives from this type; what() is the backend's own message
// (or, for a failure that never reached the backend, a sentence saying what went wrong).
class Exception : public std::exception
{
public:
    explicit Exception(QString message);

    [[nodiscard]] const char *what() const noexcept override;
    [[nodiscard]] const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The request never got an HTTP answer: connection refused, DNS failure, TLS failure, timeout.
class NetworkException final : public Exception
{
public:
    NetworkException(QString message, bool timedOut);

    [[nodiscard]] bool timedOut() const noexcept { return m_timedOut; }

private:
    bool m_timedOut = false;
};

// A REST (tables / rpc) error: SQLSTATE or PGRSTnnn in code.
class PostgrestException final : public Exception
{
public:
    PostgrestException(QString message, QString code, QString details, QString hint, int httpStatus);

    [[nodiscard]] const QString &code() const noexcept { return m_code; }
    [[nodiscard]] const QString &details() const noexcept { return m_details; }
    [[nodiscard]] const QString &hint() const noexcept { return m_hint; }
    [[nodiscard]] int httpStatus() const noexcept { return m_httpStatus; }

private:
    QString m_code;
    QString m_details;
    QString m_hint;
    int m_httpStatus = 0;
};

// An authentication service error; code is the service's error code (e.g. "invalid_credentials").
class AuthException final : public Exception
{
public:
    AuthException(QString message, QString code, int status);

    [[nodiscard]] const QString &code() const noexcept { return m_code; }
    [[nodiscard]] int status() const noexcept { return m_status; }
    // 5xx and "no answer" are worth retrying; anything else is a refusal.
    [[nodiscard]] bool retryable() const noexcept { return m_status == 0 || m_status >= 500; }

private:
    QString m_code;
    int m_status = 0;
};

// A storage error. The HTTP status is 400 for every client-side failure, so the real one is the
// text in statusCode ("404", "409", "403", ...).
class StorageException final : public Exception
{
public:
    StorageException(QString message, QString statusCode, QString error, int httpStatus);

    [[nodiscard]] const QString &statusCode() const noexcept { return m_statusCode; }
    [[nodiscard]] const QString &error() const noexcept { return m_error; }
    [[nodiscard]] int httpStatus() const noexcept { return m_httpStatus; }

private:
    QString m_statusCode;
    QString m_error;
    int m_httpStatus = 0;
};

// A backend function answered outside 2xx (or the platform relay failed).
class FunctionException final : public Exception
{
public:
    FunctionException(QString message, int status, QJsonValue details, QString reasonPhrase);

    [[nodiscard]] int status() const noexcept { return m_status; }
    [[nodiscard]] const QJsonValue &details() const noexcept { return m_details; }
    [[nodiscard]] const QString &reasonPhrase() const noexcept { return m_reasonPhrase; }

private:
    int m_status = 0;
    QJsonValue m_details;
    QString m_reasonPhrase;
};

// Realtime channel failures surfaced to awaiting callers (join refused, socket closed, ack timeout).
class RealtimeException final : public Exception
{
public:
    using Exception::Exception;
};

} // namespace supabase
