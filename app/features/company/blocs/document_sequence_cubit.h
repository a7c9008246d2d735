#pragma once

#include "core/blocs/cubit.h"
#include "features/company/models/document_sequence.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvan {

class DocumentSequenceRepository;

// What the editor reads and writes through: the repository in the program, fakes in tests.
struct DocumentSequenceSources
{
    std::function<QCoro::Task<std::vector<DocumentSequence>>()> load;
    std::function<QCoro::Task<>(DocumentSequence)> save;

    [[nodiscard]] static DocumentSequenceSources of(std::shared_ptr<DocumentSequenceRepository> repository);
};

enum class DocumentSequenceStatus { initial, loading, success, failure };

struct DocumentSequenceState
{
    DocumentSequenceStatus status = DocumentSequenceStatus::initial;
    QList<DocumentSequence> sequences;
    // Kept through later states until another failure replaces it.
    std::optional<QString> error;

    bool operator==(const DocumentSequenceState &) const = default;
};

inline const QString kSequenceSaveFailure = QStringLiteral("Errore nel salvataggio");

// The numbering editor's holder: the company's sequences as loaded and edited in memory until saved.
class DocumentSequenceCubit final : public Cubit<DocumentSequenceState>
{
    Q_OBJECT
public:
    explicit DocumentSequenceCubit(DocumentSequenceSources access, QObject *parent = nullptr);

    QCoro::Task<> loadSequences();
    // Changes every row of that kind; without one, adds a row with the given values, the kind's own
    // prefix standing in for a prefix not given (a number typed alone must not drop the prefix the
    // card shows).
    void updateLocalSequence(const QString &docType, std::optional<qint64> nextValue = std::nullopt,
                             std::optional<QString> prefix = std::nullopt);
    // Writes the rows one after the other, all of them also when the editor is left meanwhile; the first
    // failure stops the rest, and the rows before it stay written. A save asked for while one runs is ignored.
    QCoro::Task<> saveSequences();

Q_SIGNALS:
    // Every failed save, also one that fails like the one before (the state does not change then):
    // how many rows were written before it stopped, of how many.
    void saveFailed(int written, int total);

private:
    DocumentSequenceSources m_sources;
    bool m_saving = false;
};

} // namespace korvan
