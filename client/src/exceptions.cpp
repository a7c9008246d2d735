/*
 * Gives the library's errors a common base that holds the message both as a QString and as UTF-8,
 * with subclasses adding the codes, status or details of their service.
 */
#include "supabase/exceptions.h"

#include <utility>

namespace supabase {

// m_utf8 is converted from the member because the parameter has been moved from, so m_message must
// be declared before m_utf8 in the class.
Exception::Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

// Returns the bytes converted at construction, so nothing is allocated here; the pointer is valid
// only while the exception object lives.
const char *Exception::what() const noexcept
{
    return m_utf8.constData();
}

NetworkException::NetworkException(QString message, bool timedOut) : Exception(std::move(message)), m_timedOut(timedOut)
{
}

PostgrestException::PostgrestException(QString message, QString code, QString details, QString hint, int httpStatus)
    : Exception(std::move(message)),
      m_code(std::move(code)),
      m_details(std::move(details)),
      m_hint(std::move(hint)),
      m_httpStatus(httpStatus)
{
}

AuthException::AuthException(QString message, QString code, int status)
    : Exception(std::move(message)), m_code(std::move(code)), m_status(status)
{
}

StorageException::StorageException(QString message, QString statusCode, QString error, int httpStatus)
    : Exception(std::move(message)),
      m_statusCode(std::move(statusCode)),
      m_error(std::move(error)),
      m_httpStatus(httpStatus)
{
}

FunctionException::FunctionException(QString message, int status, QJsonValue details, QString reasonPhrase)
    : Exception(std::move(message)),
      m_status(status),
      m_details(std::move(details)),
      m_reasonPhrase(std::move(reasonPhrase))
{
}

} // namespace supabase
