#pragma once

#include "rome_time.h"
#include "superuser_session.h"
#include "two_shops_on_stack.h"

#include <memory>

namespace korvan::testing {

// Two shops in Italian local time, with the database's own session for what the program may not write
// (creation stamps, rows of any company).
class TargetsOnStack : public TwoShopsOnStack
{
protected:
    void SetUp() override
    {
        TwoShopsOnStack::SetUp();
        if (noStack())
            return;
        m_db = std::make_unique<SuperuserSession>(m_stack);
    }

    RomeTime m_rome;
    std::unique_ptr<SuperuserSession> m_db;
};

} // namespace korvan::testing
