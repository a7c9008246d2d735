#!/usr/bin/env bash
# The check step refuses a coroutine lambda that captures, and lets through one that takes what it uses as
# parameters and a capturing lambda that is no coroutine; it refuses a braced temporary in what a co_await awaits,
# designated or not, and lets through one named before the await and braces in the body of a lambda awaited or after
# the await's own expression. In a throwaway clone of the current commit so the developer's own tree is never
# touched. Comments and strings that spell co_await count for nothing.
set -euo pipefail
# shellcheck source=format_check_clone.sh
. "$(dirname "${BASH_SOURCE[0]}")/format_check_clone.sh"
file=app/core/blocs/launch.h

cat >> "$file" <<'CPP'
namespace korvan {
inline auto byParameter = [](QCoro::Task<int> answer) -> QCoro::Task<int> { co_return co_await std::move(answer); };
inline auto notACoroutine = [file = 1](int turns) { return answered(file + turns); };
// [this] { co_await later; }
inline const char *kSpelled = "[x]() -> QCoro::Task<> { co_await later; }";
inline QCoro::Task<int> named(Lease lease)
{
    LeaseOptions options{.purpose = PoolPurpose::Priority};
    if (co_await lease.take(std::move(options)))
        co_return Rows{1};
    co_return co_await lease.each([](Row row) -> QCoro::Task<int> { co_return Rows{row}.size(); });
}
} // namespace korvan
CPP
git add "$file"
bash scripts/format_check.sh 2>/dev/null ||
  { echo "a coroutine lambda without captures or a capturing plain lambda fails the check" >&2; exit 1; }

cat >> "$file" <<'CPP'
namespace korvan {
inline auto capturing = [turns = 2](QCoro::Task<int> answer) -> QCoro::Task<int> {
    co_return co_await std::move(answer) + turns;
};
} // namespace korvan
CPP
git add "$file"
if refusal=$(bash scripts/format_check.sh 2>&1); then
  echo "a coroutine lambda with captures passed the check" >&2
  exit 1
fi
grep -q "launch.h:.*coroutine lambda captures \[turns = 2\]" <<<"$refusal" ||
  { echo "the refusal does not name the capturing lambda: $refusal" >&2; exit 1; }

git checkout -q HEAD -- "$file"
cat >> "$file" <<'CPP'
namespace korvan {
inline QCoro::Task<int> braced(Lease lease)
{
    co_await lease.take({.purpose = PoolPurpose::Priority});
    co_return co_await lease.count(std::vector<int>{1, 2});
}
} // namespace korvan
CPP
git add "$file"
if refusal=$(bash scripts/format_check.sh 2>&1); then
  echo "a braced temporary awaited passed the check" >&2
  exit 1
fi
for braces in "{.purpose = PoolPurpose::Priority}" "{1, 2}"; do
  grep -qF "braced temporary awaited $braces" <<<"$refusal" ||
    { echo "the refusal does not name the braced temporary $braces: $refusal" >&2; exit 1; }
done
echo "coroutine lambda check: lambdas taking parameters and named awaited values pass, a capturing coroutine lambda" \
  "and a braced temporary awaited are refused"
