#include "core/blocs/cubit.h"
#include "core/blocs/unit_of_work.h"
#include "features/customers/models/customer_model.h"

#include "held_answer.h"
#include "run_task.h"

#include <QByteArrayView>
#include <QObject>
#include <QStringList>
#include <QStringView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace korvan {

// The test's held answer shares its state: a copy the unit takes is the answer the test lets in.
template<>
inline constexpr bool kUnitValue<testing::Answer> = true;

namespace {

using namespace Qt::Literals::StringLiterals;
using testing::Answer;

template<typename Value>
QCoro::Task<> takes(Value)
{
    co_return;
}

// Whether a unit of work takes the work with the values: the concepts decide before anything runs.
template<typename Work, typename... Values>
concept RunsAsUnit = requires(Work work, Values... values)
{
    unitOfWork(std::move(work), std::move(values)...);
};
template<typename Value>
concept TakenByAUnit = RunsAsUnit<decltype(&takes<Value>), Value>;

// A struct of the page's, holding a pointer into it.
struct PageParts
{
    QString name;
    QObject *page = nullptr;
};

const auto capturing = [turns = 2](int value) { return takes(value + turns); };
const auto capturingNothing = [](int value) { return takes(value); };

static_assert(RunsAsUnit<decltype(capturingNothing), int>);
static_assert(!RunsAsUnit<decltype(capturing), int>, "a work that captures is refused");

// What the program's units take.
static_assert(TakenByAUnit<int>);
static_assert(TakenByAUnit<bool>);
static_assert(TakenByAUnit<QString>);
static_assert(TakenByAUnit<QByteArray>);
static_assert(TakenByAUnit<QStringList>);
static_assert(TakenByAUnit<std::optional<QString>>);
static_assert(TakenByAUnit<CustomerModel>);
static_assert(TakenByAUnit<std::vector<CustomerModel>>);
static_assert(TakenByAUnit<QList<CustomerModel>>);
static_assert(TakenByAUnit<std::shared_ptr<QObject>>);
static_assert(TakenByAUnit<std::function<QCoro::Task<CustomerModel>(CustomerModel)>>);
static_assert(TakenByAUnit<HolderGuard>);

// What points into the holder or its page.
static_assert(!TakenByAUnit<QObject *>);
static_assert(!TakenByAUnit<const CustomerModel *>);
static_assert(!TakenByAUnit<std::reference_wrapper<CustomerModel>>);
static_assert(!TakenByAUnit<std::string_view>);
static_assert(!TakenByAUnit<std::span<const int>>);
static_assert(!TakenByAUnit<QStringView>);
static_assert(!TakenByAUnit<QByteArrayView>);
static_assert(!TakenByAUnit<QLatin1StringView>);
static_assert(!TakenByAUnit<PageParts>, "a struct not known to hold values only is refused");
static_assert(!TakenByAUnit<std::optional<QObject *>>);
static_assert(!TakenByAUnit<QList<QObject *>>);
static_assert(!TakenByAUnit<std::pair<QString, QObject *>>);

// A save's whole unit: a write, a wait, a second write, each noted where the test reads it after the holder is
// gone.
QCoro::Task<int> writeTwice(std::shared_ptr<QStringList> written, Answer between)
{
    written->append(u"first"_s);
    co_await between;
    written->append(u"second"_s);
    co_return int(written->size());
}

// A holder as the program writes one: it hands its save to a unit and goes on with its own lines after it.
class SavingHolder final : public Cubit<int>
{
public:
    explicit SavingHolder(std::shared_ptr<int> linesAfter) : Cubit(0), m_linesAfter(std::move(linesAfter)) {}

    QCoro::Task<> save(std::shared_ptr<QStringList> written, Answer between)
    {
        const int count = co_await unitOfWork(writeTwice, std::move(written), std::move(between));
        ++*m_linesAfter;
        emitState(count);
    }

private:
    std::shared_ptr<int> m_linesAfter;
};

struct HolderEnd
{
    const char *name;
    // Ends the holder while the unit waits; none leaves it open.
    std::function<void(std::unique_ptr<SavingHolder> &)> end;
};

class AUnitOfWork : public ::testing::TestWithParam<HolderEnd>
{};

TEST_P(AUnitOfWork, RunsToItsEndWhileTheHoldersLinesAfterItAreSkipped)
{
    const HolderEnd &ending = GetParam();
    auto written = std::make_shared<QStringList>();
    auto linesAfter = std::make_shared<int>(0);
    auto holder = std::make_unique<SavingHolder>(linesAfter);
    Answer between;
    QCoro::Task<> saving = holder->save(written, between);
    ASSERT_EQ(*written, QStringList{u"first"_s});

    if (ending.end)
        ending.end(holder);
    between.letIn();

    EXPECT_EQ(*written, (QStringList{u"first"_s, u"second"_s})) << "the unit's second write";
    if (!ending.end) {
        testing::runTask(std::move(saving));
        EXPECT_EQ(*linesAfter, 1);
        EXPECT_EQ(holder->state(), 2);
        return;
    }
    EXPECT_EQ(*linesAfter, 0) << "a line of the holder ran after it ended";
    EXPECT_THROW(testing::runTask(std::move(saving)), HolderGone);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, AUnitOfWork,
    ::testing::Values(HolderEnd{"Closed", [](std::unique_ptr<SavingHolder> &holder) { holder->close(); }},
                      HolderEnd{"Destroyed", [](std::unique_ptr<SavingHolder> &holder) { holder.reset(); }},
                      HolderEnd{"LeftOpen", {}}),
    [](const ::testing::TestParamInfo<HolderEnd> &row) { return std::string(row.param.name); });

} // namespace
} // namespace korvan
