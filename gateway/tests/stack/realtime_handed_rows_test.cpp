// A row handed from one reader to another inside one transaction, in both protocol versions: each change shows the
// row as it was then, so its new readers hear only the change that made it theirs, with nothing of what it held
// before; whether a change is checked for each subscriber alone or once for several members of a company, and
// whatever the table's rule.
#include "realtime_test_support.h"
#include "second_gateway.h"

using namespace korvan::gateway;
using namespace korvan::gateway::testing;

INSTANTIATE_TEST_SUITE_P(BothVersions, RealtimeTest, ::testing::Values(kVsn1, kVsn2), versionName);

TEST_P(RealtimeTest, ARowHandedToAnotherReaderReachesItOnlyAsItIsThere)
{
    // A gateway of its own, so that each case's followers are the only ones it has: how many follow a company's
    // table decides whether a change is checked for each of them or once for its company's members.
    const SecondGateway gateway(*m_env, {});
    ASSERT_TRUE(gateway.running());
    const StackClient stack(*m_env);
    const Company from = createCompany(*m_db, stack);
    const Company to = createCompany(*m_db, stack);
    ASSERT_FALSE(from.id.isEmpty());
    ASSERT_FALSE(to.id.isEmpty());
    const User formerOwner = createUser();
    const User newOwner = createUser();
    struct Follower
    {
        QByteArray token;
        bool hears; // the handing over; those that hear it come first
    };
    struct Case
    {
        const char *what;
        QByteArray table;
        QByteArray column; // whose the row is
        QByteArray before;
        QByteArray after;
        QList<Follower> followers;
    };
    const Case cases[] = {
        {"company rule, the new company's one follower",
         "realtime_company_items",
         "company_id",
         from.id,
         to.id,
         {{to.owner.accessToken, true}}},
        {"company rule, members of both companies",
         "realtime_company_items",
         "company_id",
         from.id,
         to.id,
         {{to.owner.accessToken, true},
          {to.staff.accessToken, true},
          {from.owner.accessToken, false},
          {from.staff.accessToken, false}}},
        {"owner rule, the new owner alone",
         "realtime_items",
         "owner_id",
         formerOwner.id.toUtf8(),
         newOwner.id.toUtf8(),
         {{newOwner.token, true}}},
        {"owner rule, both owners",
         "realtime_items",
         "owner_id",
         formerOwner.id.toUtf8(),
         newOwner.id.toUtf8(),
         {{newOwner.token, true}, {formerOwner.token, false}}},
    };
    for (const Case &c : cases) {
        const QByteArray table = "korvan_test." + c.table;
        const QByteArray id =
            m_db->run("service_role", {},
                      "INSERT INTO " + table + " (" + c.column + ", label) VALUES ($1, 'plain') RETURNING id",
                      {c.before})
                .value_or(QByteArray());
        ASSERT_FALSE(id.isEmpty()) << c.what;
        const QJsonObject binding{{"event", "UPDATE"}, {"schema", "korvan_test"}, {"table", QString(c.table)}};
        std::vector<std::unique_ptr<PhoenixClient>> clients;
        for (const Follower &follower : c.followers) {
            auto client = std::make_unique<PhoenixClient>(GetParam());
            ASSERT_TRUE(client->open(socketUrl(m_env->publishableKey, {}, gateway.url())));
            ASSERT_EQ(client->join(uniqueTopic("handed-"), changesConfig({binding}), follower.token)
                          .value("payload")["status"],
                      "ok")
                << c.what;
            clients.push_back(std::move(client));
        }

        // The first change shows the row as the former reader's, holding what only they could read.
        m_db->run("service_role", {},
                  "DO $$ BEGIN UPDATE " + table + " SET label = 'secret' WHERE id = " + id + "; UPDATE " + table +
                      " SET label = 'handed', " + c.column + " = '" + c.after + "' WHERE id = " + id + "; END $$");
        for (qsizetype i = 0; i < c.followers.size(); ++i) {
            if (c.followers[i].hears) {
                const QJsonObject record = clients[i]->next().value("payload")["data"]["record"].toObject();
                EXPECT_EQ(record.value("label").toString().toStdString(), "handed") << c.what;
                EXPECT_EQ(record.value(QString(c.column)).toString().toStdString(), c.after.toStdString()) << c.what;
            }
            // Once one follower heard the last change, every push of both was sent: the heartbeat's reply is next.
            const QString heartbeat = clients[i]->send("phoenix", "heartbeat");
            EXPECT_EQ(clients[i]->next().value("ref").toString().toStdString(), heartbeat.toStdString())
                << c.what << ", follower " << i << " heard more";
        }
    }
}
