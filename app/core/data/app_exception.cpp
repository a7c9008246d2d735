#include "core/data/app_exception.h"

#include "core/logging/log.h"

#include <supabase/exceptions.h>

namespace korvan {

namespace {

bool isServerFault(int status)
{
    return status >= 500;
}

// A write whose commit the backend sent but never saw confirmed or refused (transaction_resolution_unknown):
// its own text tells the user the change may be stored and to check before trying again, which the generic
// sentence, with its "try again", would contradict.
bool isUndecidedWrite(const supabase::PostgrestException &error)
{
    return error.code() == QLatin1String("08007");
}

std::optional<QString> sentenceFor(const std::exception &error)
{
    if (const auto *network = dynamic_cast<const supabase::NetworkException *>(&error))
        return network->timedOut() ? kServerTimeoutText : kServerUnreachableText;
    if (const auto *rest = dynamic_cast<const supabase::PostgrestException *>(&error);
        rest && isServerFault(rest->httpStatus()) && !isUndecidedWrite(*rest))
        return kServerFaultText;
    if (const auto *auth = dynamic_cast<const supabase::AuthException *>(&error)) {
        // Status 0 is a request that never got an answer.
        if (auth->status() == 0)
            return kServerUnreachableText;
        if (isServerFault(auth->status()))
            return kServerFaultText;
    }
    if (const auto *storage = dynamic_cast<const supabase::StorageException *>(&error);
        storage && isServerFault(storage->httpStatus()))
        return kServerFaultText;
    if (const auto *function = dynamic_cast<const supabase::FunctionException *>(&error);
        function && isServerFault(function->status()))
        return kServerFaultText;
    return std::nullopt;
}

} // namespace

bool isConnectionFailure(const std::exception &error)
{
    return sentenceFor(error).has_value();
}

std::optional<QString> connectionFailureText(const std::exception &error)
{
    std::optional<QString> sentence = sentenceFor(error);
    if (sentence)
        logLine(QStringLiteral("Server non raggiungibile o in errore: ") + QString::fromUtf8(error.what()));
    return sentence;
}

QString errorText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const AppException *>(&error))
        return QStringLiteral("Exception: ") + own->message();
    if (std::optional<QString> sentence = connectionFailureText(error))
        return *sentence;
    if (const auto *backend = dynamic_cast<const supabase::Exception *>(&error))
        return backend->message();
    return QString::fromUtf8(error.what());
}

QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return errorText(e);
    } catch (...) {
        return kUnknownErrorText;
    }
}

} // namespace korvan
