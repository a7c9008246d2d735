#pragma once

#include "functions/function_runtime.h"

namespace korvan::gateway::functions {

// `send-email`: {to, subject, text, account, html?} and `send-whatsapp`: {phone, message, linkPreview}.
// The message goes to the outbox and, when the stack has a mail server or a WhatsApp service, to it too; the
// answer says whether it was accepted, in the keys the app reads (success, to / phone, exists, chatId, session, messageId, error). Signed-in users only,
// with an hourly budget per user.
QCoro::Task<HttpResponse> sendEmail(FunctionCall call);
QCoro::Task<HttpResponse> sendWhatsApp(FunctionCall call);

} // namespace korvan::gateway::functions
