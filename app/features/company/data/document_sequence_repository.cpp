/*
 * Stores the numbering rows through a TableRepository bound to the session's company, and asks the
 * backend procedure for the next document number through the client itself. Editing a row and
 * drawing a number are separate paths: the number is never computed here from a row that was read.
 */
#include "features/company/data/document_sequence_repository.h"

#include "core/data/app_exception.h"
#include "core/logging/log.h"

#include <supabase/client.h>
#include <supabase/query_builder.h>

namespace korvan {

using namespace Qt::Literals::StringLiterals;

namespace {

TableOptions documentSequences(CompanyIdSource companyId)
{
    TableOptions options;
    options.table = u"document_sequences"_s;
    options.companyId = std::move(companyId);
    // The pair identifies a row for the upsert: saving "ticket" again replaces that company's row,
    // while another company's "ticket" stays as it is.
    options.key = {u"company_id"_s, u"doc_type"_s};
    return options;
}

} // namespace

// m_client takes its copy before the pointer is moved on, which relies on it being declared first.
DocumentSequenceRepository::DocumentSequenceRepository(std::shared_ptr<supabase::Client> client,
                                                       CompanyIdSource companyId)
    : m_client(client), m_sequences(std::move(client), documentSequences(std::move(companyId)))
{
}

QCoro::Task<std::vector<DocumentSequence>> DocumentSequenceRepository::getDocumentSequences()
{
    return m_sequences.list(u"Errore durante il caricamento delle sequenze: "_s);
}

QCoro::Task<> DocumentSequenceRepository::createOrUpdateSequence(DocumentSequence sequence)
{
    co_await m_sequences.upsert(std::move(sequence), u"Errore durante la creazione/aggiornamento della sequenza: "_s);
}

QCoro::Task<QString> DocumentSequenceRepository::getNextDocumentNumber(QString docType)
{
    const QString failure = u"Errore durante la generazione del numero: "_s;
    // Both ways to fail, an exception and an answer of the wrong type, leave their cause here, so
    // logging and throwing happen once at the end.
    QString cause;
    try {
        const QJsonObject params{{u"p_doc_type"_s, docType}};
        const supabase::QueryResult result = co_await m_client->rpc(u"get_next_sequence"_s, params).execute();
        // A null, a number or an object is not converted to text but falls through to the failure.
        if (result.data.isString())
            co_return result.data.toString();
        cause = u"risposta inattesa del server"_s;
    } catch (const std::exception &error) {
        cause = errorText(error);
    }
    // The caller shows this sentence as it is and stores no document without a number.
    logLine(failure + cause);
    throw AppException(failure + cause);
}

} // namespace korvan
