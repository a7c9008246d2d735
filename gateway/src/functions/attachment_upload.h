#pragma once

#include "functions/function_runtime.h"

namespace korvan::gateway::functions {

// `upload_link`: {company_id, parent_type, parent_id} from a signed-in member of that company → {token,
// path, expires_at}: a short-lived token that lets a phone add files to that one record, and the path of the
// phone page that carries it. Refused to anyone who is not a member of the company.
QCoro::Task<HttpResponse> issueUploadLink(FunctionCall call);

// `upload_attachment`, open without a session: POST ?token=…&name=<file name> with the file's bytes as the
// body. The token alone says which company and record the file belongs to; the object is written under a key
// built from the token's checked segments, in the record's bucket, together with its `attachments` row. The
// answer names only the file just stored: nothing of the record is listed to the phone.
QCoro::Task<HttpResponse> uploadAttachment(FunctionCall call);

} // namespace korvan::gateway::functions
