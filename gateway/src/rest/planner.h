#pragma once

#include "db/pg_result.h"
#include "rest/api_request.h"
#include "rest/schema_cache.h"

namespace korvan::gateway::rest {

// What to run for a request and how to read its result.
struct Plan
{
    enum class Kind {
        Read,         // columns: total (NULL unless counted), rows, JSON array
        Mutation,     // columns: rows, any inserted, JSON array (NULL unless asked), location row (NULL unless asked)
        BareMutation, // the write alone, nothing returned: affected rows only
        Scalar,       // one column: the function's JSON value
        Void,         // a function returning nothing
    };
    Kind kind = Kind::Read;
    PgStatement statement;
    qint64 offset = 0;
    bool objectResult = false; // a function returning one composite: the first row, or null
    bool readOnly = false;     // a function called through GET may not write
};

// Resolves the request against the schema and builds its one statement. Throws RestException.
[[nodiscard]] Plan planRequest(const SchemaCache &cache, const ApiRequest &request);

} // namespace korvan::gateway::rest
