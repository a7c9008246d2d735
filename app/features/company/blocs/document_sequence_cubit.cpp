/*
 * Holds the document sequences while they are edited: loads them, changes them in memory and
 * writes them back row by row. Edits stay local until a save, which works on a copy of the rows
 * and compares how many were written with how many there were. A shortfall sets the failure status
 * and emits saveFailed with both counts.
 */
#include "features/company/blocs/document_sequence_cubit.h"

#include "core/blocs/unit_of_work.h"
#include "core/data/app_exception.h"
#include "core/logging/log.h"
#include "features/company/data/document_sequence_repository.h"
#include "features/company/models/document_type.h"

namespace korvan {

DocumentSequenceSources DocumentSequenceSources::of(std::shared_ptr<DocumentSequenceRepository> repository)
{
    // Each function holds its own share of the repository, which therefore lives as long as any
    // copy of them.
    return {.load = [repository] { return repository->getDocumentSequences(); },
            .save = [repository](DocumentSequence row) { return repository->createOrUpdateSequence(std::move(row)); }};
}

namespace {

// The rows one after the other, on copies, to the end also when the editor is left meanwhile (the saver holds
// the repository): how many were written before the first failure stopped the rest.
QCoro::Task<int> writeRows(std::function<QCoro::Task<>(DocumentSequence)> save, QList<DocumentSequence> rows)
{
    int written = 0;
    try {
        for (const DocumentSequence &row : std::as_const(rows)) {
            co_await save(row);
            ++written;
        }
    } catch (const std::exception &error) {
        // The failure ends here and the caller learns of it from the count alone. Rows written
        // before it are not undone: if the second of three fails, the result is 1. The error text
        // is filled in last, so a "%" in it is not taken for a place to fill.
        logLine(QStringLiteral("Protocolli salvati %1 su %2: %3").arg(written).arg(rows.size()).arg(errorText(error)));
    }
    co_return written;
}

} // namespace

DocumentSequenceCubit::DocumentSequenceCubit(DocumentSequenceSources access, QObject *parent)
    : Cubit(DocumentSequenceState{}, parent), m_sources(std::move(access))
{
}

QCoro::Task<> DocumentSequenceCubit::loadSequences()
{
    DocumentSequenceState loading = state();
    loading.status = DocumentSequenceStatus::loading;
    emitState(std::move(loading));
    DocumentSequenceState next;
    try {
        const std::vector<DocumentSequence> rows = co_await m_sources.load();
        // The state is read again after the wait, so changes made meanwhile outside the sequences
        // and status are kept.
        next = state();
        next.sequences = QList<DocumentSequence>(rows.begin(), rows.end());
        next.status = DocumentSequenceStatus::success;
    } catch (const std::exception &error) {
        next = state();
        next.status = DocumentSequenceStatus::failure;
        next.error = errorText(error);
    }
    emitState(std::move(next));
}

// An absent value leaves that part of the row alone. A type with no row yet gets one, starting at
// 1 with the type's default prefix, or an empty prefix when the key is unknown, unless values were
// given.
void DocumentSequenceCubit::updateLocalSequence(const QString &docType, std::optional<qint64> nextValue,
                                                std::optional<QString> prefix)
{
    DocumentSequenceState next = state();
    bool matched = false;
    for (DocumentSequence &row : next.sequences) {
        if (row.docType != docType)
            continue;
        matched = true;
        row.nextValue = nextValue.value_or(row.nextValue);
        row.prefix = prefix.value_or(row.prefix);
    }
    if (!matched) {
        const std::optional<DocumentType> type = documentTypeFromKey(docType);
        const QString shownPrefix = type ? documentTypeDefaultPrefix(*type) : QString();
        next.sequences.append(DocumentSequence{
            .docType = docType, .nextValue = nextValue.value_or(1), .prefix = prefix.value_or(shownPrefix)});
    }
    emitState(std::move(next));
}

QCoro::Task<> DocumentSequenceCubit::saveSequences()
{
    if (m_saving)
        co_return;
    // Set before the first wait, so a second save asked for meanwhile returns at once.
    m_saving = true;
    // A copy, because edits can change the state during the save; those edits are not part of this
    // save, and the count is compared with these rows.
    const QList<DocumentSequence> rows = state().sequences;
    const int written = co_await unitOfWork(writeRows, m_sources.save, rows);
    m_saving = false;
    // With no rows, 0 equals 0 and the save ends without a failure.
    if (written == rows.size())
        co_return;
    // Starts from the current state, so the edited rows stay for another try.
    DocumentSequenceState failed = state();
    failed.status = DocumentSequenceStatus::failure;
    failed.error = kSequenceSaveFailure;
    emitState(std::move(failed));
    Q_EMIT saveFailed(written, int(rows.size()));
}

} // namespace korvan
