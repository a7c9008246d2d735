// Embedded resources through foreign keys: shapes, disambiguation, inner joins, embedded filters and order.
#include "rest_test_support.h"

using namespace korvan::gateway::testing;

namespace {

// The children refer to the parents through two columns, parent_id and backup_id. Alpha has a1 and
// a2, gamma has g1, beta has none and the orphan has no parent. The backups cross over, a2 to
// gamma and g1 to alpha, so following the wrong key gives a visibly different result.
class RestEmbed : public RestStackTest
{
protected:
    void SetUp() override
    {
        RestStackTest::SetUp();
        if (IsSkipped())
            return;
        // The ranks differ from the alphabetical order: descending rank gives gamma, alpha, beta,
        // so a sort by rank cannot be mistaken for one by name.
        const QJsonArray parents = addParents(QJsonArray{QJsonObject{{"name", "alpha"}, {"rank", 2}},
                                                         QJsonObject{{"name", "beta"}, {"rank", 1}},
                                                         QJsonObject{{"name", "gamma"}, {"rank", 3}}});
        // Ids are looked up by name, so the order in which the new parents are returned does not
        // matter.
        for (const QJsonValue &parent : parents)
            m_ids.insert(parent.toObject().value("name").toString(), parent.toObject().value("id").toInteger());
        addChildren(QJsonArray{
            QJsonObject{{"parent_id", m_ids["alpha"]}, {"label", "a1"}, {"position", 1}},
            QJsonObject{{"parent_id", m_ids["alpha"]}, {"label", "a2"}, {"position", 2}, {"backup_id", m_ids["gamma"]}},
            QJsonObject{{"parent_id", m_ids["gamma"]}, {"label", "g1"}, {"position", 1}, {"backup_id", m_ids["alpha"]}},
            QJsonObject{{"label", "orphan"}, {"position", 9}},
        });
    }

    // Records a status other than 200 with the query and its body, then still returns the array,
    // so a caller that indexes into it checks the size first where that matters.
    QJsonArray rows(const QString &query) const
    {
        const Reply reply = call("GET", query);
        EXPECT_EQ(reply.status, 200) << query.toStdString() << ": " << reply.body.toStdString();
        return reply.json().array();
    }

    // Parent ids by name. The subscript operator inserts 0 for an unknown name, so a misspelt one
    // gives a wrong id and not an error.
    QHash<QString, qint64> m_ids;
};

TEST_F(RestEmbed, ToManyIsAnArrayAndToOneAnObjectOrNull)
{
    const QJsonArray parents = rows(QStringLiteral(
        "rest_test_parents?select=name,kids:rest_test_children!rest_test_children_parent_fkey(label)&order=name"
        "&kids.order=label"));
    ASSERT_EQ(parents.size(), 3);
    EXPECT_EQ(parents[0].toObject().value("kids").toArray(),
              (QJsonArray{QJsonObject{{"label", "a1"}}, QJsonObject{{"label", "a2"}}}));
    // Beta has no children and still gets an empty array, not null.
    EXPECT_EQ(parents[1].toObject().value("kids").toArray(), QJsonArray{});

    // Each embed picks its key differently: the first by the constraint's name, the second by the
    // column backup_id, which also becomes its key in the result. The spaces inside the select
    // list are accepted. Sorted by label, the rows are a1, a2, g1, orphan.
    const QJsonArray children = rows(
        QStringLiteral("rest_test_children?select=label,parent:rest_test_parents!rest_test_children_parent_fkey(name),"
                       " backup_id ( name ) &order=label"));
    ASSERT_EQ(children.size(), 4);
    EXPECT_EQ(children[0].toObject().value("parent").toObject(), (QJsonObject{{"name", "alpha"}}));
    EXPECT_TRUE(children[0].toObject().value("backup_id").isNull());
    EXPECT_EQ(children[1].toObject().value("backup_id").toObject(), (QJsonObject{{"name", "gamma"}}));
    EXPECT_TRUE(children[3].toObject().value("parent").isNull());
}

TEST_F(RestEmbed, TwoForeignKeysNeedAHint)
{
    const Reply ambiguous = call("GET", QStringLiteral("rest_test_parents?select=name,rest_test_children(label)"));
    EXPECT_EQ(ambiguous.status, 300);
    EXPECT_EQ(ambiguous.object().value("code").toString(), QStringLiteral("PGRST201"));
    // One entry for each of the two possible foreign keys.
    EXPECT_EQ(ambiguous.object().value("details").toArray().size(), 2);

    // Through the backup key gamma gets a2. Through the parent key it would have been g1.
    const QJsonArray byBackup = rows(QStringLiteral(
        "rest_test_parents?select=name,rest_test_children!rest_test_children_backup_fkey(label)&name=eq.gamma"));
    EXPECT_EQ(byBackup[0].toObject().value("rest_test_children").toArray(), (QJsonArray{QJsonObject{{"label", "a2"}}}));

    const Reply none = call("GET", QStringLiteral("rest_test_parents?select=name,rest_test_pairs(*)"));
    EXPECT_EQ(none.status, 400);
    EXPECT_EQ(none.object().value("code").toString(), QStringLiteral("PGRST200"));
}

TEST_F(RestEmbed, EmbeddedFiltersTrimTheEmbedUnlessInner)
{
    const QString embed = QStringLiteral("kids:rest_test_children!rest_test_children_parent_fkey");
    struct Case
    {
        QString query;
        QStringList parents;
        // Size of the embed in the first parent by name, or -1 where the embed selects no columns
        // and its key must be absent.
        int kidsOfFirst;
    };
    // A filter on kids.label alone trims the arrays and keeps all three parents: alpha has one,
    // beta and gamma none. With !inner or kids=not.is.null, parents whose array is empty drop out.
    // In the last case only gamma keeps a child, beta comes in by name and sorts first, hence 0.
    const Case cases[] = {
        {"select=name," + embed + "(label)&kids.label=eq.a1", {"alpha", "beta", "gamma"}, 1},
        {"select=name," + embed + "!inner(label)&kids.label=eq.a1", {"alpha"}, 1},
        {"select=name," + embed + "(label)&kids=not.is.null", {"alpha", "gamma"}, 2},
        {"select=name," + embed + "(label)&kids=is.null", {"beta"}, 0},
        {"select=name," + embed + "()&kids.label=eq.g1&kids=not.is.null", {"gamma"}, -1},
        {"select=name," + embed + "(label)&kids.or=(label.eq.a2,label.eq.g1)", {"alpha", "beta", "gamma"}, 1},
        {"select=name," + embed + "(label)&kids.label=eq.g1&or=(kids.not.is.null,name.eq.beta)", {"beta", "gamma"}, 0},
    };
    for (const Case &c : cases) {
        const QJsonArray parents = rows(QStringLiteral("rest_test_parents?order=name&") + c.query);
        EXPECT_EQ(names(parents), joined(c.parents)) << c.query.toStdString();
        if (parents.isEmpty())
            continue;
        if (c.kidsOfFirst >= 0) {
            EXPECT_EQ(parents[0].toObject().value("kids").toArray().size(), c.kidsOfFirst) << c.query.toStdString();
        } else {
            EXPECT_FALSE(parents[0].toObject().contains("kids")) << "an empty embed adds no key";
        }
    }

    // An embed must be in the select list before it can be filtered.
    const Reply notSelected = call("GET", QStringLiteral("rest_test_parents?select=name&kids.label=eq.a1"));
    EXPECT_EQ(notSelected.object().value("code").toString(), QStringLiteral("PGRST108"));
    // The embed as a whole can be tested for null, but not compared with a value.
    const Reply badEmbedFilter =
        call("GET", QStringLiteral("rest_test_parents?select=name,") + embed + "(label)&kids=eq.1");
    EXPECT_EQ(badEmbedFilter.object().value("code").toString(), QStringLiteral("PGRST120"));
}

TEST_F(RestEmbed, EmbedOrderAndLimitLeaveTheParentsAlone)
{
    const QJsonArray parents = rows(
        QStringLiteral("rest_test_parents?select=name,kids:rest_test_children!rest_test_children_parent_fkey(label)"
                       "&order=rank.desc&kids.order=position.desc&kids.limit=1"));
    EXPECT_EQ(names(parents), joined({"gamma", "alpha", "beta"}));
    // The limit counts per parent: alpha keeps a2, whose position 2 beats 1, and all three parents
    // remain.
    EXPECT_EQ(parents[1].toObject().value("kids").toArray(), (QJsonArray{QJsonObject{{"label", "a2"}}}));

    // The official client names an aliased embed by its table in `referencedTable` options.
    const QJsonArray byTable = rows(
        QStringLiteral("rest_test_parents?select=name,kids:rest_test_children!rest_test_children_parent_fkey(label)"
                       "&name=eq.alpha&rest_test_children.order=label.desc"));
    // The table's name reaches the embed although the result still carries it under its alias.
    EXPECT_EQ(names(byTable[0].toObject().value("kids").toArray(), QStringLiteral("label")), joined({"a2", "a1"}));
}

TEST_F(RestEmbed, ParentsOrderByAToOneColumnAndNestingWorks)
{
    // Children are sorted by their parent's rank: g1 under gamma with 3, then a1 and a2 under
    // alpha with 2, the label deciding between them. The orphan is filtered out.
    const QJsonArray children = rows(
        QStringLiteral("rest_test_children?select=label,parent:rest_test_parents!rest_test_children_parent_fkey(name,"
                       "kids:rest_test_children!rest_test_children_parent_fkey(label))&parent_id=not.is.null"
                       "&order=parent(rank).desc,label"));
    EXPECT_EQ(names(children, QStringLiteral("label")), joined({"g1", "a1", "a2"}));
    EXPECT_EQ(children[1].toObject().value("parent").toObject().value("kids").toArray().size(), 2);

    // A parent can have several kids, so there is no single label to sort it by and the request is
    // refused.
    const Reply toMany = call(
        "GET",
        QStringLiteral(
            "rest_test_parents?select=name,kids:rest_test_children!rest_test_children_parent_fkey(label)&order=kids(label)"));
    EXPECT_EQ(toMany.object().value("code").toString(), QStringLiteral("PGRST118"));
}

} // namespace
