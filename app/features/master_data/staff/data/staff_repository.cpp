#include "features/master_data/staff/data/staff_repository.h"

#include "core/data/app_exception.h"
#include "core/logging/log.h"

#include <supabase/client.h>

#include <QJsonObject>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSendFailure = u"Errore nell'invio del link: "_s;

// Built outside the coroutine: GCC mis-compiles braced initializer lists inside them.
supabase::InvokeOptions resetBody(const QString &email)
{
    supabase::InvokeOptions options;
    options.body = QJsonValue(QJsonObject{{u"email"_s, email}});
    return options;
}

} // namespace

StaffRepository::StaffRepository(std::shared_ptr<supabase::Client> client) : m_client(std::move(client)) {}

QCoro::Task<> StaffRepository::resetPassword(QString email)
{
    QString failure;
    try {
        const supabase::FunctionResponse response =
            co_await m_client->functions().invoke(u"reset_password"_s, resetBody(email.trimmed()));
        if (response.status == 200)
            co_return;
        failure = u"stato %1"_s.arg(response.status);
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    logLine(kSendFailure + failure);
    throw AppException(kSendFailure + failure);
}

} // namespace korvan
