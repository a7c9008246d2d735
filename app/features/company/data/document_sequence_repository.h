#pragma once

#include "core/data/table_repository.h"
#include "core/lifecycle/coroutine_owner.h"
#include "features/company/models/document_sequence.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace supabase {
class Client;
}

namespace korvan {

// The company's document_sequences and the backend procedure that issues document numbers. The
// company is asked of the session at every call.
class DocumentSequenceRepository final : public CoroutineOwner
{
public:
    DocumentSequenceRepository(std::shared_ptr<supabase::Client> client, CompanyIdSource companyId);

    // In the backend's order.
    [[nodiscard]] QCoro::Task<std::vector<DocumentSequence>> getDocumentSequences();
    // Replaces the company's row of that kind, or adds it.
    [[nodiscard]] QCoro::Task<> createOrUpdateSequence(DocumentSequence sequence);
    // The next number of a kind ("ticket", "tickets_shipping"), already formatted and advanced by the
    // backend, for the caller's own company. Fails with "Errore durante la generazione del numero: "
    // and the cause, also when the answer is not a text.
    [[nodiscard]] QCoro::Task<QString> getNextDocumentNumber(QString docType);

private:
    std::shared_ptr<supabase::Client> m_client;
    TableRepository<DocumentSequence> m_sequences;
};

} // namespace korvan
