#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace korvan {

// A RecordTypeError passes through all of these unchanged.

// Called inside a catch block: logs the failure under the operation's Italian sentence and raises it
// again as AppException with the backend's text (the program's own AppException goes on as it is). An empty sentence rethrows the backend's own error
// unlogged, for a caller that reports it in its own words.
[[noreturn]] void raiseFailure(const QString &sentence, const std::exception &error);

// Called inside a catch block, for an operation whose failure reads as its sentence followed by the
// cause: logs both and raises AppException with both (the cause of the program's own failure without its
// "Exception: " prefix, a connection failure as its Italian sentence).
[[noreturn]] void raiseFailureWithCause(const QString &sentence, const std::exception &error);
// The same, with the console line under its own prefix instead of the sentence.
[[noreturn]] void raiseFailureWithCause(const QString &sentence, const std::exception &error, const QString &logPrefix);

// A failure reported by its sentence alone, shown as it is (without the "Exception: " prefix).
class FailureSentence final : public std::runtime_error
{
public:
    explicit FailureSentence(const QString &sentence) : std::runtime_error(sentence.toStdString()) {}
};

// Called inside a catch block, for an operation whose failure the user reads as one fixed sentence: logs
// the sentence with the technical text and raises the sentence alone.
[[noreturn]] void raiseFailureSentence(const QString &sentence, const std::exception &error);

} // namespace korvan
