/*
 * Turns the key/value pairs of a query string into QueryParams. parseQuery picks a grammar by key
 * and runs it over the value with a fresh Scanner, a cursor that the recursive functions move
 * forward; the first mismatch throws a RestException with its position. Filters are read in two
 * steps, operatorPrefix and then completeOperation, because the operator decides how the value is
 * split. One QueryReading is passed to each scanner, also those made for inner lists, so its
 * counts add up over the whole query. Names stay plain text here; nothing is looked up in a
 * schema.
 */
#include "rest/query_parser.h"

#include "rest/rest_error.h"

#include <optional>

namespace korvan::gateway::rest {

namespace {

const QList<QPair<QString, Operator>> &operatorNames()
{
    // Built once, on the first call. The order of the entries has no effect, since operatorNamed
    // compares whole names.
    static const QList<QPair<QString, Operator>> names{
        {"eq", Operator::Eq},         {"neq", Operator::Neq},     {"gt", Operator::Gt},
        {"gte", Operator::Gte},       {"lt", Operator::Lt},       {"lte", Operator::Lte},
        {"like", Operator::Like},     {"ilike", Operator::Ilike}, {"match", Operator::Match},
        {"imatch", Operator::Imatch}, {"is", Operator::Is},       {"isdistinct", Operator::IsDistinct},
        {"in", Operator::In},         {"cs", Operator::Cs},       {"cd", Operator::Cd},
        {"ov", Operator::Ov},         {"sl", Operator::Sl},       {"sr", Operator::Sr},
        {"nxr", Operator::Nxr},       {"nxl", Operator::Nxl},     {"adj", Operator::Adj},
        {"fts", Operator::Fts},       {"plfts", Operator::Plfts}, {"phfts", Operator::Phfts},
        {"wfts", Operator::Wfts},
    };
    return names;
}

// Exact and case-sensitive: "EQ" is unknown. The caller passes the whole run of letters, so "gte"
// is never cut short to "gt".
std::optional<Operator> operatorNamed(const QString &name)
{
    for (const auto &[text, op] : operatorNames()) {
        if (text == name)
            return op;
    }
    return std::nullopt;
}

// For these operators a modifier is a text search configuration, so `fts(any)` sets ftsConfig to
// "any" and no quantifier.
bool isFullText(Operator op)
{
    return op == Operator::Fts || op == Operator::Plfts || op == Operator::Phfts || op == Operator::Wfts;
}

// The operators that accept `(any)` or `(all)`. For the rest, full text aside, operatorPrefix
// refuses a modifier, so `neq(any).{1,2}` is an error.
bool takesQuantifier(Operator op)
{
    switch (op) {
    case Operator::Eq:
    case Operator::Gt:
    case Operator::Gte:
    case Operator::Lt:
    case Operator::Lte:
    case Operator::Like:
    case Operator::Ilike:
    case Operator::Match:
    case Operator::Imatch:
        return true;
    default:
        return false;
    }
}

const QString kOperatorExpectation =
    QStringLiteral("expecting an operator (eq, neq, gt, gte, lt, lte, like, ilike, match, "
                   "imatch, is, isdistinct, in, cs, cd, ov, sl, sr, nxr, nxl, adj, fts, "
                   "plfts, phfts, wfts) followed by \".\" and a value");

// One more leaf of the query; past the filter limit the query is refused here, the rest of it unread.
void countLeaf(QueryReading &reading)
{
    // Counts first, then compares: with maxFilters at 2 the third leaf throws and is reported as
    // 3.
    if (++reading.leaves > reading.maxFilters)
        throw RestException(errors::tooLarge(QStringLiteral("filters"), reading.leaves, reading.maxFilters));
}

// A cursor over one parameter value; `what` names the grammar in error messages. Every character it looks at is
// counted in the query's reading.
class Scanner final
{
public:
    // The text is held as a QString of its own, but the reading is a reference and must outlive
    // the scanner.
    Scanner(QString what, const QString &text, QueryReading &reading)
        : m_what(std::move(what)), m_text(text), m_reading(reading)
    {
    }

    [[nodiscard]] bool atEnd() const { return m_pos >= m_text.size(); }
    [[nodiscard]] QChar peek(qsizetype ahead = 0) const
    {
        // Looking past the end costs a character too and gives a null QChar, which equals none of
        // the marks tested for, so callers may peek without asking atEnd() first.
        ++m_reading.charactersLooked;
        return m_pos + ahead < m_text.size() ? m_text.at(m_pos + ahead) : QChar();
    }
    [[nodiscard]] bool lookingAt(QStringView token) const
    {
        // The whole token is charged even when its first character differs.
        m_reading.charactersLooked += token.size();
        return QStringView(m_text).mid(m_pos).startsWith(token);
    }
    // Moves only on a match, so alternatives can be tried one after another. Where one token
    // begins another, the longer must be tried first.
    bool accept(QStringView token)
    {
        if (!lookingAt(token))
            return false;
        m_pos += token.size();
        return true;
    }
    void expect(QStringView token, const QString &expectation)
    {
        if (!accept(token))
            fail(expectation);
    }
    void skipBlanks()
    {
        while (!atEnd() && peek().isSpace())
            ++m_pos;
    }
    // Has no bounds check: the caller must know that the text has not ended.
    QChar next()
    {
        ++m_reading.charactersLooked;
        return m_text.at(m_pos++);
    }
    [[nodiscard]] qsizetype position() const { return m_pos; }

    [[noreturn]] void fail(const QString &expectation) const
    {
        // The message quotes the current character, so the position at the time of the call
        // matters. The reported position counts from 1: for the filter `foo.1` the operator check
        // fails with m_pos 3, giving position 4 and an unexpected ".".
        const QString found = atEnd() ? QStringLiteral("end of input") : QStringLiteral("\"%1\"").arg(peek());
        throw RestException(
            errors::parse(m_what, m_text, int(m_pos) + 1, QStringLiteral("unexpected %1 %2").arg(found, expectation)));
    }

    // A double-quoted string with backslash escapes; the opening quote is the current character.
    QString quoted()
    {
        if (std::optional<QString> text = closedQuote())
            return *text;
        // closedQuote() put the position back on the opening quote; moving it to the end makes the
        // error say "end of input".
        m_pos = m_text.size();
        fail(QStringLiteral("expecting closing quote"));
    }

    // A name: quoted, or letters, digits, `_`, `$` and blanks, joined by `-` when no `>` follows.
    QString name()
    {
        skipBlanks();
        if (peek() == u'"') {
            QString out = quoted();
            skipBlanks();
            return out;
        }
        QString out;
        while (!atEnd()) {
            const QChar c = peek();
            // Only the plain space is taken inside a name, and trimmed() below drops it at the
            // ends: `first name ` gives "first name".
            if (c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u' ')
                out += next();
            else if (c == u'-' && peek(1) != u'>' && !out.isEmpty())
                out += next();
            else
                break;
        }
        out = out.trimmed();
        if (out.isEmpty())
            fail(QStringLiteral("expecting a name"));
        return out;
    }

    // `->key` / `->>key` steps; keys may be negative array indexes.
    QList<JsonStep> jsonPath()
    {
        QList<JsonStep> path;
        while (lookingAt(u"->")) {
            JsonStep step;
            // `->` also begins `->>`, so the longer token is tried first. The comma expression
            // consumes `->` and yields false.
            step.asText = accept(u"->>") || (accept(u"->"), false);
            // name() refuses a leading `-`, so the sign of an index is taken here and put back in
            // front: `->-1` gives the key "-1".
            if (peek() == u'-' && peek(1).isDigit()) {
                ++m_pos;
                step.key = u'-' + name();
            } else {
                step.key = name();
            }
            path.append(step);
        }
        return path;
    }

    Field field()
    {
        Field f;
        f.name = name();
        f.path = jsonPath();
        skipBlanks();
        return f;
    }

    // Takes everything left, commas and brackets included, and leaves the scanner at its end.
    QString rest()
    {
        m_reading.charactersLooked += m_text.size() - m_pos;
        return m_text.mid(std::exchange(m_pos, m_text.size()));
    }

    [[nodiscard]] QueryReading &reading() const { return m_reading; }

    // Nested embeds and logic trees recurse; a hostile query must not exhaust the stack.
    class Nesting final
    {
    public:
        explicit Nesting(Scanner &scanner) : m_scanner(scanner)
        {
            // The 32nd open level passes and the 33rd fails. The outermost list or tree is a level
            // too, which leaves 31 below it. The count belongs to one scanner, so each parameter
            // starts from zero.
            if (++m_scanner.m_depth > kMaxDepth)
                m_scanner.fail(QStringLiteral("expecting at most %1 nested levels").arg(kMaxDepth));
        }
        ~Nesting() { --m_scanner.m_depth; }
        // A copy would lower the depth a second time when destroyed.
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;

    private:
        static constexpr int kMaxDepth = 32;
        Scanner &m_scanner;
    };

    // A value inside a logic tree, as PostgREST reads one: an in-list, from `(` to its `)`, as written; else a quoted
    // string that `,` or `)` ends; else an array literal, from `{` to the first `}` with no `{` between them, as
    // written; else the text up to `,` or `)`. The literal's end is looked for only up to the next brace, so that a
    // tree of unclosed literals is read in one pass rather than once to its end for every leaf.
    QString treeValue(bool inList)
    {
        const qsizetype start = m_pos;
        if (inList) {
            // Called only to find where the list ends; the items are dropped, and
            // completeOperation splits the returned text again.
            list(u'(', u')');
            return m_text.mid(start, m_pos - start);
        }
        // The quotes and escapes are already gone from this result, whereas the list and the array
        // literal are returned as written.
        if (std::optional<QString> text = quotedItem(u')'))
            return *text;
        if (peek() != u'{')
            return itemText(u')');
        // An offset from m_pos, which stays on the `{` so that itemText can still start there. For
        // `{1,2}` the loop stops at 4 and the position moves by 5, past the `}`. For `{a,{b}` it
        // stops at the second `{`, and the value is just `{a`.
        qsizetype brace = 1;
        while (m_pos + brace < m_text.size() && peek(brace) != u'{' && peek(brace) != u'}')
            ++brace;
        if (peek(brace) != u'}')
            return itemText(u')');
        m_pos += brace + 1;
        return m_text.mid(start, m_pos - start);
    }

    // `(a,"b,c",d)` or `{…}`, as PostgREST reads an in-list: blanks after the opening and the closing mark are
    // skipped; an item is a quoted string that `,` or the closing mark ends, else the text up to either, as written.
    QStringList list(QChar open, QChar close)
    {
        expect(QString(open), QStringLiteral("expecting \"%1\"").arg(open));
        skipBlanks();
        QStringList items;
        // An empty list is recognised only right after the opening mark: `()` has no items, while
        // `(a,)` has two, the second one empty.
        if (!accept(QString(close))) {
            for (;;) {
                const std::optional<QString> quotedText = quotedItem(close);
                // Blanks inside the list belong to the item: `(a, b)` gives "a" and " b".
                items.append(quotedText ? *quotedText : itemText(close));
                if (accept(QString(close)))
                    break;
                expect(u",", QStringLiteral("expecting \",\" or \"%1\"").arg(close));
            }
        }
        skipBlanks();
        return items;
    }

private:
    // The double-quoted string at the current character, its backslash escapes read; nothing, with the position
    // kept, when the text holds no closing quote.
    std::optional<QString> closedQuote()
    {
        const qsizetype start = m_pos;
        QString out;
        for (++m_pos; !atEnd();) {
            const QChar c = next();
            if (c == u'"')
                return out;
            // The character after a backslash is taken literally, so `"a\"b"` gives a"b. A
            // backslash that ends the text is kept as itself, and the string then counts as
            // unclosed.
            if (c == u'\\' && !atEnd())
                out += next();
            else
                out += c;
        }
        // Only the position goes back; the characters read stay counted in the reading.
        m_pos = start;
        return std::nullopt;
    }

    // A quoted string that `,`, the closing mark or the end of the text follows; nothing, with the position kept,
    // for anything else, which is then read as plain text.
    std::optional<QString> quotedItem(QChar close)
    {
        const qsizetype start = m_pos;
        std::optional<QString> text = peek() == u'"' ? closedQuote() : std::nullopt;
        // The quotes must enclose the whole item. In `"a"b` a `b` follows the closing quote, so
        // the item is read again as plain text, quotes included.
        if (text && (atEnd() || peek() == u',' || peek() == close))
            return text;
        m_pos = start;
        return std::nullopt;
    }

    // The text up to the next `,` or the closing mark, as written.
    QString itemText(QChar close)
    {
        const qsizetype start = m_pos;
        while (!atEnd() && peek() != u',' && peek() != close)
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    QString m_what;
    QString m_text;
    // Being a reference, it can be counted up from const methods such as peek().
    QueryReading &m_reading;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

// `[not.]op[(modifier)].` read from the scanner; the value is supplied by the caller's grammar.
Operation operatorPrefix(Scanner &scanner)
{
    Operation operation;
    // Negates this one leaf, as in `not.eq.5`; the negation of a tree is read by parseTreeItem or
    // parseQuery.
    if (scanner.accept(u"not."))
        operation.negated = true;
    QString name;
    // Stops at the first character that is not a letter, which is `(` before a modifier and `.`
    // before the value.
    while (!scanner.atEnd() && scanner.peek().isLetter())
        name += scanner.next();
    const std::optional<Operator> op = operatorNamed(name);
    if (!op)
        scanner.fail(kOperatorExpectation);
    operation.op = *op;
    if (scanner.accept(u"(")) {
        QString modifier;
        while (!scanner.atEnd() && scanner.peek() != u')')
            modifier += scanner.next();
        scanner.expect(u")", QStringLiteral("expecting \")\""));
        if (isFullText(operation.op))
            operation.ftsConfig = modifier;
        else if (takesQuantifier(operation.op) && (modifier == u"any" || modifier == u"all"))
            operation.quantifier = modifier == u"any" ? Quantifier::Any : Quantifier::All;
        else
            scanner.fail(QStringLiteral("expecting \"any\" or \"all\""));
    }
    scanner.expect(u".", QStringLiteral("expecting \".\""));
    return operation;
}

// Checks and splits the value once the operator is known.
void completeOperation(Operation &operation, Scanner &scanner, const QString &value)
{
    // Set for each operator, so a list operator has both the text and its items.
    operation.value = value;
    if (operation.op == Operator::In) {
        // The inner scanner sees the value alone, so error positions count from the start of the
        // value, while its characters go to the same reading.
        Scanner inner(QStringLiteral("filter"), value, scanner.reading());
        operation.list = inner.list(u'(', u')');
        if (!inner.atEnd())
            inner.fail(QStringLiteral("expecting end of input"));
        // PostgREST takes the empty text alone for no item at all: ("") matches nothing, as () does.
        if (operation.list == QStringList{QString()})
            operation.list.clear();
    } else if (operation.quantifier != Quantifier::None) {
        // A quantified value is an array literal: `eq(any).{1,2}` gives the items "1" and "2".
        // Unlike the in-list, a lone empty item `{""}` is kept.
        Scanner inner(QStringLiteral("filter"), value, scanner.reading());
        operation.list = inner.list(u'{', u'}');
        if (!inner.atEnd())
            inner.fail(QStringLiteral("expecting end of input"));
    } else if (operation.op == Operator::Is) {
        // The check ignores case and the lowered form is stored, so later code meets just these
        // four spellings.
        const QString lowered = value.toLower();
        if (lowered != u"null" && lowered != u"true" && lowered != u"false" && lowered != u"unknown")
            scanner.fail(QStringLiteral("expecting null, true, false or unknown"));
        operation.value = lowered;
    }
}

// Declared ahead because parseTreeItem and parseTreeBody call each other.
Condition parseTreeBody(Scanner &scanner, bool isAnd, bool negated);

Condition parseTreeItem(Scanner &scanner)
{
    scanner.skipBlanks();
    bool negated = false;
    // The keyword includes its bracket, so a column whose name merely begins with "or", as in
    // `order_id.eq.1`, is still read as a leaf.
    for (const bool isAnd : {true, false}) {
        const QString keyword = isAnd ? QStringLiteral("and(") : QStringLiteral("or(");
        if (scanner.lookingAt(keyword) || scanner.lookingAt(QStringLiteral("not.") + keyword)) {
            negated = scanner.accept(u"not.");
            // Drops the `(` from the keyword, since parseTreeBody expects to read it itself.
            scanner.accept(keyword.chopped(1));
            return parseTreeBody(scanner, isAnd, negated);
        }
    }
    // Counted before the leaf is parsed, so an oversized tree stops at the first leaf past the
    // limit.
    countLeaf(scanner.reading());
    Condition leaf;
    leaf.field = scanner.field();
    scanner.expect(u".", QStringLiteral("expecting \".\" after the column"));
    leaf.operation = operatorPrefix(scanner);
    // The operator must be known by now: only an in-list may carry commas inside round brackets.
    // In `(id.in.(1,2),a.eq.3)` the value is `(1,2)`, and the comma after it separates the leaves.
    completeOperation(leaf.operation, scanner, scanner.treeValue(leaf.operation.op == Operator::In));
    return leaf;
}

Condition parseTreeBody(Scanner &scanner, bool isAnd, bool negated)
{
    const Scanner::Nesting nesting(scanner);
    Condition tree;
    tree.kind = isAnd ? Condition::Kind::And : Condition::Kind::Or;
    tree.negated = negated;
    scanner.expect(u"(", QStringLiteral("expecting \"(\""));
    for (;;) {
        // An item is read before any closing bracket is accepted, so `()` fails for want of a name
        // and a finished tree has at least one child.
        tree.children.push_back(parseTreeItem(scanner));
        scanner.skipBlanks();
        if (scanner.accept(u")"))
            return tree;
        scanner.expect(u",", QStringLiteral("expecting \",\" or \")\""));
    }
}

std::vector<SelectItem> parseSelectList(Scanner &scanner, bool nested)
{
    const Scanner::Nesting nesting(scanner);
    std::vector<SelectItem> items;
    scanner.skipBlanks();
    // An embed may have an empty list, as in `author()`. After a comma an item is required, so
    // `author(id,)` is refused.
    if (nested && scanner.accept(u")"))
        return items;
    for (;;) {
        scanner.skipBlanks();
        SelectItem item;
        if (scanner.accept(u"*")) {
            item.kind = SelectItem::Kind::Star;
        } else {
            QString first = scanner.name();
            // A single colon ends an alias, a double one starts a cast: `a:b` is column b under
            // the name a, while `a::text` is column a cast to text.
            if (scanner.peek() == u':' && scanner.peek(1) != u':') {
                scanner.accept(u":");
                item.alias = first;
                first = scanner.name();
            }
            if (scanner.peek() == u'!' || scanner.peek() == u'(') {
                item.kind = SelectItem::Kind::Embed;
                item.relation = first;
                // Marks may repeat and come in any order, as in `author!fk!inner(name)`; of
                // several hints or several joins the last one stays.
                while (scanner.accept(u"!")) {
                    const QString mark = scanner.name();
                    if (mark == u"inner")
                        item.join = JoinKind::Inner;
                    else if (mark == u"left")
                        item.join = JoinKind::Left;
                    else
                        item.hint = mark;
                }
                scanner.expect(u"(", QStringLiteral("expecting \"(\""));
                // The nested call consumes the closing bracket.
                item.children = parseSelectList(scanner, true);
            } else {
                item.field.name = first;
                item.field.path = scanner.jsonPath();
                if (scanner.accept(u"::")) {
                    // Round brackets are not part of a cast, so a type with a length such as
                    // `varchar(10)` is refused at the `(`.
                    while (!scanner.atEnd() &&
                           (scanner.peek().isLetterOrNumber() || scanner.peek() == u'_' || scanner.peek() == u' ' ||
                            scanner.peek() == u'[' || scanner.peek() == u']'))
                        item.cast += scanner.next();
                    item.cast = item.cast.trimmed();
                    if (item.cast.isEmpty())
                        scanner.fail(QStringLiteral("expecting a type name"));
                }
            }
        }
        items.push_back(std::move(item));
        scanner.skipBlanks();
        if (nested && scanner.accept(u")"))
            return items;
        // Only the top list may end with the text; a nested one that runs out fails below, asking
        // for its bracket.
        if (!nested && scanner.atEnd())
            return items;
        scanner.expect(u",", nested ? QStringLiteral("expecting \",\" or \")\"") : QStringLiteral("expecting \",\""));
    }
}

std::optional<qint64> parseCount(const QString &key, const QString &value)
{
    bool ok = false;
    const qint64 number = value.trimmed().toLongLong(&ok);
    // A number too large for 64 bits fails here as well, since toLongLong then clears ok. A
    // negative one parses and gets the range error instead; zero is accepted.
    if (!ok)
        throw RestException(errors::parse(key, value, 1, QStringLiteral("expecting an integer")));
    if (number < 0)
        throw RestException(errors::invalidRange(QStringLiteral("Requested range not satisfiable"),
                                                 QStringLiteral("%1 must be a non-negative integer").arg(key)));
    return number;
}

std::vector<SelectItem> selectOf(const QString &text, QueryReading &reading)
{
    // A blank select means every column. The initializer follows the member order of SelectItem,
    // so a change there must be repeated here.
    if (text.trimmed().isEmpty())
        return {SelectItem{SelectItem::Kind::Star, {}, {}, {}, {}, {}, JoinKind::Default, {}}};
    Scanner scanner(QStringLiteral("select parameter"), text, reading);
    return parseSelectList(scanner, false);
}

Operation operationOf(const QString &text, QueryReading &reading)
{
    Scanner scanner(QStringLiteral("filter"), text, reading);
    Operation operation = operatorPrefix(scanner);
    // Outside a tree nothing delimits the value, so commas and brackets are part of it: `eq.a,b`
    // compares with "a,b".
    completeOperation(operation, scanner, scanner.rest());
    return operation;
}

// The and/or word and its negation come from the key, so the text starts directly at the bracket:
// `or=(a.eq.1,b.eq.2)`.
Condition logicTreeOf(const QString &key, const QString &text, bool isAnd, bool negated, QueryReading &reading)
{
    Scanner scanner(QStringLiteral("logic tree"), text, reading);
    Condition tree = parseTreeBody(scanner, isAnd, negated);
    if (!scanner.atEnd())
        scanner.fail(QStringLiteral("expecting end of input after %1").arg(key));
    return tree;
}

std::vector<OrderTerm> orderOf(const QString &text, QueryReading &reading)
{
    Scanner scanner(QStringLiteral("order"), text, reading);
    std::vector<OrderTerm> terms;
    for (;;) {
        OrderTerm term;
        const QString first = scanner.name();
        if (scanner.accept(u"(")) {
            term.relation = first;
            term.field = scanner.field();
            scanner.expect(u")", QStringLiteral("expecting \")\""));
        } else {
            term.field.name = first;
            term.field.path = scanner.jsonPath();
        }
        const QString expectation = QStringLiteral("expecting \"asc\", \"desc\", \"nullsfirst\" or \"nullslast\"");
        // Direction and null placement may each appear once, in either order: `a.nullslast.desc`
        // is read like `a.desc.nullslast`. Without a direction the term stays ascending.
        bool directionSeen = false;
        while (scanner.accept(u".")) {
            if (!directionSeen && scanner.accept(u"asc")) {
                directionSeen = true;
            } else if (!directionSeen && scanner.accept(u"desc")) {
                directionSeen = true;
                // The tests of nullsFirst below ask whether the optional is set, not what it
                // holds, so a stored false also blocks a second placement.
                term.descending = true;
            } else if (!term.nullsFirst && scanner.accept(u"nullsfirst")) {
                term.nullsFirst = true;
            } else if (!term.nullsFirst && scanner.accept(u"nullslast")) {
                term.nullsFirst = false;
            } else {
                scanner.fail(expectation);
            }
        }
        terms.push_back(term);
        scanner.skipBlanks();
        if (scanner.atEnd())
            return terms;
        // mid(10) cuts the leading "expecting " off the text so that the two messages join into
        // one.
        scanner.expect(u",", QStringLiteral("expecting \",\" or ") + expectation.mid(10));
    }
}

Field fieldOf(const QString &text, QueryReading &reading)
{
    Scanner scanner(QStringLiteral("filter"), text, reading);
    Field field = scanner.field();
    if (!scanner.atEnd())
        scanner.fail(QStringLiteral("expecting end of the column name"));
    return field;
}

QStringList columnsOf(const QString &text, QueryReading &reading)
{
    Scanner scanner(QStringLiteral("columns"), text, reading);
    QStringList names;
    // At least one name is required: an empty value fails in name().
    for (;;) {
        names.append(scanner.name());
        if (scanner.atEnd())
            return names;
        scanner.expect(u",", QStringLiteral("expecting \",\""));
    }
}

// One parameter read on its own, held to no limit.
template<typename Read, typename... Parts>
auto readAlone(Read read, const Parts &...parts)
{
    // The reading goes last in the call, so a reader used here must take it as its final
    // parameter. It ends with this call, so the result must not refer to it.
    QueryReading unlimited;
    return read(parts..., unlimited);
}

} // namespace

QString SelectItem::outputName() const
{
    if (!alias.isEmpty())
        return alias;
    if (kind == Kind::Embed)
        return relation;
    // With a path the last key names the output: `data->a->>b` gives "b". For `*` the result is
    // empty.
    return field.path.isEmpty() ? field.name : field.path.last().key;
}

std::vector<SelectItem> parseSelect(const QString &text)
{
    return readAlone(selectOf, text);
}

Operation parseOperation(const QString &text)
{
    return readAlone(operationOf, text);
}

Condition parseLogicTree(const QString &key, const QString &text, bool isAnd, bool negated)
{
    return readAlone(logicTreeOf, key, text, isAnd, negated);
}

std::vector<OrderTerm> parseOrder(const QString &text)
{
    return readAlone(orderOf, text);
}

Field parseField(const QString &text)
{
    return readAlone(fieldOf, text);
}

QStringList parseColumns(const QString &text)
{
    return readAlone(columnsOf, text);
}

QueryParams parseQuery(const QList<QPair<QString, QString>> &items, const QSet<QString> &argumentNames)
{
    QueryReading unlimited;
    return parseQuery(items, argumentNames, unlimited);
}

QueryParams parseQuery(const QList<QPair<QString, QString>> &items, const QSet<QString> &argumentNames,
                       QueryReading &reading)
{
    QueryParams params;
    // The default `*`, replaced if a select follows. Empty text returns before a scanner is made,
    // so nothing is counted for it.
    params.select = selectOf(QString(), reading);
    for (const auto &[key, value] : items) {
        if (key == u"select") {
            // A repeated key replaces the earlier value here, as it does for columns, on_conflict,
            // order, limit and offset; filters, trees and arguments add up instead.
            params.select = selectOf(value, reading);
            params.selectGiven = true;
            continue;
        }
        if (key == u"columns") {
            params.columns = columnsOf(value, reading);
            continue;
        }
        if (key == u"on_conflict") {
            params.onConflict = columnsOf(value, reading);
            continue;
        }
        // Skipped before the argument and filter handling, so it is not taken for a column to
        // filter on.
        if (key == u"apikey")
            continue;
        // Tested after the fixed keys and before the filters: an argument called `select` is not
        // recognised as one, while an argument called `limit` is taken as an argument and limits
        // nothing.
        if (argumentNames.contains(key)) {
            params.arguments.append({key, value});
            continue;
        }
        // The embed path is whatever precedes the last dot outside a JSON path.
        const qsizetype arrow = key.indexOf(u"->");
        // Only the part before the arrow is split, so dots in a JSON key survive:
        // `author.data->>"a.b"` gives the path [author] and the field `data->>"a.b"`.
        const QString head = arrow < 0 ? key : key.left(arrow);
        QStringList parts = head.split(u'.');
        QString last = parts.takeLast();
        if (arrow >= 0)
            last += key.mid(arrow);
        bool negatedTree = false;
        // `author.not.or` splits into [author, not] and "or"; taking `not` off leaves the tree on
        // the level of author. Before any other last word, `not` stays part of the path.
        if ((last == u"or" || last == u"and") && !parts.isEmpty() && parts.last() == u"not") {
            parts.removeLast();
            negatedTree = true;
        }
        // Creates the level on first use, so parameters of one embed gather in one entry whatever
        // their order. Whether select names that embed is not checked here.
        LevelParams &level = params.levels[parts];
        if (last == u"order")
            level.order = orderOf(value, reading);
        else if (last == u"limit")
            level.limit = parseCount(key, value);
        else if (last == u"offset")
            level.offset = parseCount(key, value);
        else if (last == u"or" || last == u"and")
            level.conditions.push_back(logicTreeOf(key, value, last == u"and", negatedTree, reading));
        else {
            // Uses the same counter as the leaves of the logic trees, so one limit covers both
            // kinds of filter.
            countLeaf(reading);
            Condition leaf;
            leaf.field = fieldOf(last, reading);
            leaf.operation = operationOf(value, reading);
            level.conditions.push_back(std::move(leaf));
        }
    }
    return params;
}

} // namespace korvan::gateway::rest
