#pragma once

#include "gateway_context.h"

namespace korvan::gateway::storage {

// A photo in a bucket of records' files is owed a preview from its write on (the database keeps the debt, written
// in the photo's own transaction) until its preview is stored beside it, or it turns out to be no picture and the
// preview of what it was before, if any, is deleted. Either happens only while the photo is still the version
// decoded, and settles the debt; so does a photo whose file cannot be read (lost with a write whose commit went
// unanswered, or a database restored without its files), which is logged. Takes as many owed photos as the preview
// queue has room for, the companies in turn and each company's oldest first; the attachments rows that name a photo
// then name its preview, or none. Nothing waits for it: until then a row's `thumbnail_path` is empty, or names the
// preview of what the photo was before. Called after each object written, at the start, and whenever a photo leaves
// the queue with its debt settled, so that one that met a full queue, or a stopped gateway, still gets its preview.
void makeOwedPreviews(GatewayContext &context);

} // namespace korvan::gateway::storage
