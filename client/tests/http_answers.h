#pragma once

#include "supabase/http.h"

namespace supabase::test_support {

// A canned HTTP answer for the pure response parsers.
inline HttpResponse answer(int status, const QByteArray &body, HeaderList headers = {})
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    response.headers = std::move(headers);
    return response;
}

} // namespace supabase::test_support
