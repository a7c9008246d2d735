/*
 * Runs inside a repository's catch block and decides what is logged and which exception leaves in
 * place of the caught one. The error argument must be the exception being handled, because the
 * bare throws raise the current one again; with none in flight they would end the program.
 */
#include "core/data/repository_failure.h"

#include "core/data/app_exception.h"
#include "core/data/row_reader.h"
#include "core/logging/log.h"

namespace korvan {

namespace {

void passTypeErrorThrough(const std::exception &error)
{
    // Bare throw keeps the concrete type, where throw error would copy only the std::exception
    // base.
    if (dynamic_cast<const RecordTypeError *>(&error))
        throw;
}

} // namespace

void raiseFailure(const QString &sentence, const std::exception &error)
{
    passTypeErrorThrough(error);
    if (sentence.isEmpty())
        throw;
    // The program's own failure already says what went wrong; wrapping it again would double its prefix.
    if (const auto *own = dynamic_cast<const AppException *>(&error)) {
        logLine(sentence + own->message());
        throw;
    }
    const QString text = errorText(error);
    logLine(sentence + text);
    throw AppException(text);
}

void raiseFailureWithCause(const QString &sentence, const std::exception &error)
{
    // With the sentence as log prefix, the logged line equals the raised text.
    raiseFailureWithCause(sentence, error, sentence);
}

void raiseFailureWithCause(const QString &sentence, const std::exception &error, const QString &logPrefix)
{
    passTypeErrorThrough(error);
    const auto *own = dynamic_cast<const AppException *>(&error);
    const QString cause = own ? own->message() : errorText(error);
    logLine(logPrefix + cause);
    throw AppException(sentence + cause);
}

void raiseFailureSentence(const QString &sentence, const std::exception &error)
{
    logLine(sentence + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    throw FailureSentence(sentence);
}

} // namespace korvan
