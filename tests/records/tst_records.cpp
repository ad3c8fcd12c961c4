#include "support/test_main.h"

#include "records/records.h"
#include "records/wire.h"
#include "support/json_same.h"

#include <QMap>

#include <functional>

using namespace tivu;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace
{

using Fields = QMap<QString, QString>;

QString show(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}
QString show(qint64 v)
{
    return QString::number(v);
}
QString show(const QString &s)
{
    return s;
}
QString show(const QStringList &l)
{
    return l.join(QLatin1Char(','));
}
QString show(const Json &j)
{
    return QString::fromUtf8(dump(j));
}
// "-" marks none, so a row can tell none from the empty text.
template <class T> QString show(const std::optional<T> &v)
{
    return v ? show(*v) : QStringLiteral("-");
}
QString show(const std::optional<QByteArray> &v)
{
    return v ? QString::fromLatin1(v->toHex()) : QStringLiteral("-");
}
template <int N> QString show(const PackedText<N> &v)
{
    return v ? *v : QStringLiteral("-");
}
QString show(const Reactions &r)
{
    Json arr = Json::array();
    for (const Json &e : r)
        arr.push_back(e);
    return show(arr);
}

#define F(name)                                                                                              \
    {                                                                                                        \
        QStringLiteral(#name), show(r.name)                                                                  \
    }

Fields fieldsOf(const Chat &r)
{
    return {F(chatKind), F(chatId), F(name), {QStringLiteral("key"), r.key()}};
}
// A member read through its accessor.
#define G(name)                                                                                              \
    {                                                                                                        \
        QStringLiteral(#name), show(r.name())                                                                \
    }

Fields fieldsOf(const Msg &r)
{
    return {F(id),        F(dir),     F(text),       F(ts),       G(fileName),   G(fileUrl),
            G(quoteText), F(enc),     F(nonce),      F(starred),  F(senderName), F(delivered),
            F(uploading), F(pending), G(localBytes), G(reactions)};
}
Fields fieldsOf(const Community &r)
{
    QStringList groups;
    for (const Chat &c : r.groups)
        groups << c.key() + QLatin1Char('/') + c.name;
    return {F(id), F(name), F(orgName), {QStringLiteral("groups"), groups.join(QLatin1Char(','))}};
}
Fields fieldsOf(const TelsizInfo &r)
{
    return {F(text), F(owner), F(everyone), F(speakers), F(isOwner), F(canSpeak), F(members)};
}
Fields fieldsOf(const StatusItem &r)
{
    return {F(id),    F(ownerUid), F(ownerName), F(kind),      F(text),
            F(color), F(fileUrl),  F(createdAt), F(viewedByMe)};
}
Fields fieldsOf(const NoteLink &r)
{
    return {F(kind), F(chatKind), F(refId), F(label)};
}
Fields fieldsOf(const NoteFile &r)
{
    return {F(id), F(name), F(url)};
}
Fields fieldsOf(const Note &r)
{
    QStringList files;
    for (const NoteFile &f : r.files)
        files << QString::number(f.id) + QLatin1Char('/') + f.name;
    return {
        F(id),
        F(title),
        F(body),
        F(color),
        F(pinned),
        F(updatedAt),
        F(tags),
        {QStringLiteral("files"), files.join(QLatin1Char(','))},
        {QStringLiteral("link"), r.link ? QString::fromUtf8(dump(r.link->toJson())) : QStringLiteral("-")}};
}
Fields fieldsOf(const CalEvent &r)
{
    return {F(id),    F(title),  F(notes),     F(yer),   F(startAt),
            F(endAt), F(allDay), F(remindMin), F(owner), F(participants)};
}
Fields fieldsOf(const Task &r)
{
    return {F(id),    F(title),     F(notes),       F(status),      F(dueAt),
            F(owner), F(ownerName), F(assigneeUid), F(assigneeName)};
}
Fields fieldsOf(const TimelineItem &r)
{
    return {F(kind), F(refId), F(title), F(subtitle), F(viaQiro), F(ts)};
}
Fields fieldsOf(const AiAgent &r)
{
    return {F(id), F(name), F(icon), F(persona)};
}
Fields fieldsOf(const PluginApp &r)
{
    return {F(key), F(name), F(description), F(icon)};
}
Fields fieldsOf(const OrgInfo &r)
{
    return {F(id), F(name), F(role)};
}
Fields fieldsOf(const GraphNode &r)
{
    return {F(kind), F(id), F(title), F(relation)};
}
Fields fieldsOf(const GraphResult &r)
{
    Fields f;
    const Fields c = fieldsOf(r.center);
    for (auto it = c.begin(); it != c.end(); ++it)
        f.insert(QStringLiteral("center.") + it.key(), it.value());
    QStringList n;
    for (const GraphNode &g : r.neighbors)
        n << show(g.id) + QLatin1Char('/') + show(g.relation);
    f.insert(QStringLiteral("neighbors"), n.join(QLatin1Char(',')));
    return f;
}
Fields fieldsOf(const SearchContactHit &r)
{
    return {F(id), F(name)};
}
Fields fieldsOf(const SearchGroupHit &r)
{
    return {F(groupId), F(name), F(tip)};
}
Fields fieldsOf(const SearchMessageHit &r)
{
    return {F(chatKind), F(chatId), F(chatName), F(text), F(fileName)};
}
Fields fieldsOf(const UniversalSearchResults &r)
{
    return {{QStringLiteral("contacts"), QString::number(r.contacts.size())},
            {QStringLiteral("groups"), QString::number(r.groups.size())},
            {QStringLiteral("tasks"), QString::number(r.tasks.size())},
            {QStringLiteral("events"), QString::number(r.events.size())},
            {QStringLiteral("notes"), QString::number(r.notes.size())},
            {QStringLiteral("messages"), QString::number(r.messages.size())},
            {QStringLiteral("isEmpty"), show(r.isEmpty())}};
}

#undef F

using Decoder = std::function<Fields(const Json &)>;

template <class R> Decoder decoderOf()
{
    return [](const Json &j) { return fieldsOf(R::fromJson(j)); };
}

const QMap<QString, Decoder> &decoders()
{
    static const QMap<QString, Decoder> d = {
        {QStringLiteral("Contact"), [](const Json &j) { return fieldsOf(Chat::fromContact(j)); }},
        {QStringLiteral("Group"), [](const Json &j) { return fieldsOf(Chat::fromGroup(j)); }},
        {QStringLiteral("Msg"), decoderOf<Msg>()},
        {QStringLiteral("Community"), decoderOf<Community>()},
        {QStringLiteral("TelsizInfo"), decoderOf<TelsizInfo>()},
        {QStringLiteral("StatusItem"), decoderOf<StatusItem>()},
        {QStringLiteral("NoteLink"), decoderOf<NoteLink>()},
        {QStringLiteral("NoteFile"), decoderOf<NoteFile>()},
        {QStringLiteral("Note"), decoderOf<Note>()},
        {QStringLiteral("CalEvent"), decoderOf<CalEvent>()},
        {QStringLiteral("Task"), decoderOf<Task>()},
        {QStringLiteral("TimelineItem"), decoderOf<TimelineItem>()},
        {QStringLiteral("AiAgent"), decoderOf<AiAgent>()},
        {QStringLiteral("PluginApp"), decoderOf<PluginApp>()},
        {QStringLiteral("OrgInfo"), decoderOf<OrgInfo>()},
        {QStringLiteral("GraphNode"), decoderOf<GraphNode>()},
        {QStringLiteral("GraphResult"), decoderOf<GraphResult>()},
        {QStringLiteral("SearchContactHit"), decoderOf<SearchContactHit>()},
        {QStringLiteral("SearchGroupHit"), decoderOf<SearchGroupHit>()},
        {QStringLiteral("SearchMessageHit"), decoderOf<SearchMessageHit>()},
        {QStringLiteral("UniversalSearchResults"), decoderOf<UniversalSearchResults>()},
    };
    return d;
}

const QString kFails = QStringLiteral("FAILS");

void decodeColumns()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("json");
    // "FAILS", or "field=value;field=value" for the fields the row is about ("-" = none).
    QTest::addColumn<QString>("expect");
}

void row(const char *name, const char *type, const char *json, const char *expect)
{
    QTest::newRow(name) << QString::fromLatin1(type) << QByteArray(json) << QString::fromUtf8(expect);
}

void checkDecode()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, json);
    QFETCH(QString, expect);
    const Json input = Json::parse(json.constData());
    const Decoder decode = decoders().value(type);
    QVERIFY2(decode, qPrintable(type));
    Fields got;
    try {
        got = decode(input);
    } catch (const DecodeError &e) {
        QVERIFY2(expect == kFails, e.what());
        return;
    }
    QVERIFY2(expect != kFails, "decoded although a member has the wrong type");
    for (const QString &pair : expect.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString field = pair.left(eq);
        QVERIFY2(got.contains(field), qPrintable(field));
        QCOMPARE(field + QLatin1Char('=') + got.value(field), pair);
    }
}

} // namespace

class RecordsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // --- wire readers ---

    void textForm_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expect");
        QTest::newRow("text") << QByteArray(R"({"v":"abc"})") << QStringLiteral("abc");
        QTest::newRow("integer") << QByteArray(R"({"v":2})") << QStringLiteral("2");
        QTest::newRow("negative") << QByteArray(R"({"v":-17})") << QStringLiteral("-17");
        QTest::newRow("huge unsigned")
            << QByteArray(R"({"v":18446744073709551615})") << QStringLiteral("18446744073709551615");
        QTest::newRow("float") << QByteArray(R"({"v":2.5})") << QStringLiteral("2.5");
        QTest::newRow("true") << QByteArray(R"({"v":true})") << QStringLiteral("true");
        QTest::newRow("false") << QByteArray(R"({"v":false})") << QStringLiteral("false");
        QTest::newRow("null gives default") << QByteArray(R"({"v":null})") << QStringLiteral("DEF");
        QTest::newRow("missing gives default") << QByteArray(R"({})") << QStringLiteral("DEF");
        QTest::newRow("empty text is not missing") << QByteArray(R"({"v":""})") << QString();
        QTest::newRow("list") << QByteArray(R"({"v":[1,"a"]})") << QStringLiteral(R"([1,"a"])");
        QTest::newRow("turkish") << QByteArray(R"({"v":"Görüşürüz 👋"})") << QStringLiteral("Görüşürüz 👋");
    }
    void textForm()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expect);
        QCOMPARE(wire::text(Json::parse(json.constData()), "v", QStringLiteral("DEF")), expect);
    }

    void integers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("expect");
        QTest::newRow("integer") << QByteArray(R"({"v":42})") << true << qint64(42);
        QTest::newRow("negative") << QByteArray(R"({"v":-3})") << true << qint64(-3);
        QTest::newRow("int64 max") << QByteArray(R"({"v":9223372036854775807})") << true
                                   << std::numeric_limits<qint64>::max();
        QTest::newRow("int64 min") << QByteArray(R"({"v":-9223372036854775808})") << true
                                   << std::numeric_limits<qint64>::min();
        QTest::newRow("above int64") << QByteArray(R"({"v":9223372036854775808})") << false << qint64(0);
        QTest::newRow("1.0 is a float") << QByteArray(R"({"v":1.0})") << false << qint64(0);
        QTest::newRow("text") << QByteArray(R"({"v":"1"})") << false << qint64(0);
        QTest::newRow("bool") << QByteArray(R"({"v":true})") << false << qint64(0);
        QTest::newRow("null") << QByteArray(R"({"v":null})") << false << qint64(0);
        QTest::newRow("missing") << QByteArray(R"({})") << false << qint64(0);
    }
    void integers()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(qint64, expect);
        const Json j = Json::parse(json.constData());
        if (!ok) {
            QVERIFY_THROWS_EXCEPTION(DecodeError, wire::integer(j, "v"));
            return;
        }
        QCOMPARE(wire::integer(j, "v"), expect);
    }

    // The text of a decoding failure names the member and what it should
    // have been, and stays readable after the key it was given is gone.
    void decodeErrorText_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("expect");
        const QByteArray longKey(40, 'k');
        QTest::newRow("integer") << QByteArray(R"({"v":"1"})") << QByteArray("v")
                                 << QStringLiteral("member \"v\": expected integer");
        QTest::newRow("too large") << QByteArray(R"({"v":9223372036854775808})") << QByteArray("v")
                                   << QStringLiteral("member \"v\": expected integer within 64 bits");
        QTest::newRow("long key")
            << QByteArray(R"({"kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk":true})") << longKey
            << QStringLiteral("member \"%1\": expected integer").arg(QString::fromLatin1(longKey));
        QTest::newRow("missing") << QByteArray(R"({})") << QByteArray("v")
                                 << QStringLiteral("member \"v\": expected integer");
    }
    void decodeErrorText()
    {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, key);
        QFETCH(QString, expect);
        const Json j = Json::parse(json.constData());
        try {
            // The key lives only as long as the call.
            (void)wire::integer(j, std::string(key.constData(), std::size_t(key.size())));
        } catch (const DecodeError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), expect);
            // Asked again, the same text.
            QCOMPARE(QString::fromUtf8(e.what()), expect);
            return;
        }
        QFAIL("decoded although the member is not an integer");
    }

    void optionalMembers()
    {
        const Json j = Json::parse(R"({"n":null,"i":5,"f":1.5,"s":"x","num":7})");
        // Null and missing are none for optional integers and texts, and the default for
        // a defaulted integer; a wrong type still fails.
        QCOMPARE(wire::optInteger(j, "n"), std::nullopt);
        QCOMPARE(wire::optInteger(j, "missing"), std::nullopt);
        QCOMPARE(wire::optInteger(j, "i"), std::optional<qint64>(5));
        QVERIFY_THROWS_EXCEPTION(DecodeError, wire::optInteger(j, "f"));
        QCOMPARE(wire::integerOr(j, "n", 9), qint64(9));
        QCOMPARE(wire::integerOr(j, "missing", 9), qint64(9));
        QVERIFY_THROWS_EXCEPTION(DecodeError, wire::integerOr(j, "s", 9));
        QCOMPARE(wire::optText(j, "n"), std::nullopt);
        QCOMPARE(wire::optText(j, "s"), std::optional<QString>(QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(DecodeError, wire::optText(j, "num"));
        QCOMPARE(wire::optTextForm(j, "num"), std::optional<QString>(QStringLiteral("7")));
        QCOMPARE(wire::optTextForm(j, "missing"), std::nullopt);
        QVERIFY_THROWS_EXCEPTION(DecodeError, wire::strictText(j, "num"));
        QVERIFY_THROWS_EXCEPTION(DecodeError, wire::requiredText(j, "missing"));
    }

    void flags_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("unlessFalse");
        QTest::newRow("true") << QByteArray(R"({"v":true})") << true << true;
        QTest::newRow("false") << QByteArray(R"({"v":false})") << false << false;
        QTest::newRow("text true") << QByteArray(R"({"v":"true"})") << false << true;
        QTest::newRow("text false") << QByteArray(R"({"v":"false"})") << false << true;
        QTest::newRow("number 1") << QByteArray(R"({"v":1})") << false << true;
        QTest::newRow("number 0") << QByteArray(R"({"v":0})") << false << true;
        QTest::newRow("null") << QByteArray(R"({"v":null})") << false << true;
        QTest::newRow("missing") << QByteArray(R"({})") << false << true;
    }
    void flags()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, flag);
        QFETCH(bool, unlessFalse);
        const Json j = Json::parse(json.constData());
        QCOMPARE(wire::flag(j, "v"), flag);
        QCOMPARE(wire::flagUnlessFalse(j, "v"), unlessFalse);
    }

    void lists_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("records"); // -1: fails
        QTest::addColumn<int>("texts");
        QTest::newRow("missing") << QByteArray(R"({})") << 0 << 0;
        QTest::newRow("null") << QByteArray(R"({"v":null})") << 0 << 0;
        QTest::newRow("empty") << QByteArray(R"({"v":[]})") << 0 << 0;
        QTest::newRow("map is not a list") << QByteArray(R"({"v":{}})") << -1 << -1;
        QTest::newRow("text is not a list") << QByteArray(R"({"v":"a,b"})") << -1 << -1;
        QTest::newRow("maps") << QByteArray(R"({"v":[{"id":1},{"id":2}]})") << 2 << -1;
        QTest::newRow("texts") << QByteArray(R"({"v":["a","b","c"]})") << -1 << 3;
        QTest::newRow("null element") << QByteArray(R"({"v":[null]})") << -1 << -1;
        QTest::newRow("number element") << QByteArray(R"({"v":["a",1]})") << -1 << -1;
    }
    void lists()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, records);
        QFETCH(int, texts);
        const Json j = Json::parse(json.constData());
        if (records < 0)
            QVERIFY_THROWS_EXCEPTION(DecodeError, wire::records<NoteFile>(j, "v"));
        else
            QCOMPARE(wire::records<NoteFile>(j, "v").size(), records);
        if (texts < 0)
            QVERIFY_THROWS_EXCEPTION(DecodeError, wire::texts(j, "v"));
        else
            QCOMPARE(wire::texts(j, "v").size(), texts);
    }

    void parseObject_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("ok");
        QTest::newRow("object") << QByteArray(R"({"t":"ping"})") << true;
        QTest::newRow("empty object") << QByteArray("{}") << true;
        QTest::newRow("list") << QByteArray("[]") << false;
        QTest::newRow("number") << QByteArray("1") << false;
        QTest::newRow("text") << QByteArray(R"("x")") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("truncated") << QByteArray("{\"t\":\"mess") << false;
        QTest::newRow("trailing garbage") << QByteArray(R"({"t":"a"} x)") << false;
        QTest::newRow("two objects") << QByteArray(R"({}{})") << false;
        QTest::newRow("invalid utf-8") << QByteArray("{\"t\":\"\xff\xfe\"}") << false;
        QTest::newRow("lone surrogate escape") << QByteArray(R"({"t":"\ud800"})") << false;
        QTest::newRow("escaped emoji") << QByteArray(R"({"t":"\ud83d\ude00"})") << true;
        QTest::newRow("nul byte") << QByteArray("{\"t\":\"a\0b\"}", sizeof("{\"t\":\"a\0b\"}") - 1) << false;
        QTest::newRow("at depth limit") << nested(kMaxDepth) << true;
        QTest::newRow("beyond depth limit") << nested(kMaxDepth + 1) << false;
        QTest::newRow("very deep") << nested(200000) << false;
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{}") << true;
        QTest::newRow("broken byte order mark") << QByteArray("\xEF\xBB{}") << false;
        QTest::newRow("spaces and literals")
            << QByteArray(" \t\r\n{ \"t\" : [ 1 , -2.5e+3 , true , false , null ] }\n ") << true;
        QTest::newRow("nul after object") << QByteArray("{}\0x", 4) << true;
        QTest::newRow("nul inside object") << QByteArray("{\"a\":1\0}", 8) << false;
        QTest::newRow("nul first") << QByteArray("\0{}", 3) << false;
        QTest::newRow("escaped quote") << QByteArray("{\"t\":\"a\\\"}\"}") << true;
        QTest::newRow("escaped backslash") << QByteArray("{\"t\":\"a\\\\\"}") << true;
        QTest::newRow("escaped control character") << QByteArray("{\"t\":\"\\\x01\"}") << false;
        QTest::newRow("mismatched brackets") << QByteArray(R"({"t":[1}])") << false;
        QTest::newRow("comment") << QByteArray("{} // x") << false;
        QTest::newRow("tab in text") << QByteArray("{\"t\":\"a\tb\"}") << false;
        QTest::newRow("bare word") << QByteArray(R"({"t":ping})") << false;
        QTest::newRow("literal letters") << QByteArray(R"({"t":nulls})") << false;
        QTest::newRow("letter in number") << QByteArray(R"({"t":1x})") << false;
        QTest::newRow("close only") << QByteArray("}") << false;
        QTest::newRow("unclosed list") << QByteArray("{\"t\":[") << false;
        // Numbers keep the library's kinds: unsigned, signed, double.
        QTest::newRow("integers") << QByteArray(
                                         R"({"a":[0,-0,7,-7,9223372036854775807,-9223372036854775808]})")
                                  << true;
        QTest::newRow("integers beyond 64 bits")
            << QByteArray(R"({"a":[18446744073709551615,18446744073709551616,-9223372036854775809]})")
            << true;
        QTest::newRow("doubles") << QByteArray(
                                        R"({"a":[0.1,-0.0,1.5E+3,2e-3,5e-324,1.7976931348623157e308]})")
                                 << true;
        QTest::newRow("long mantissa") << QByteArray("{\"a\":0." + QByteArray(800, '3') + "1}") << true;
        QTest::newRow("beyond double range") << QByteArray(R"({"a":-1e400})") << false;
        QTest::newRow("below double range") << QByteArray(R"({"a":[1e-400,-1e-400,2e-324]})") << true;
        QTest::newRow("leading zero") << QByteArray(R"({"a":01})") << false;
        QTest::newRow("minus alone") << QByteArray(R"({"a":-})") << false;
        QTest::newRow("point without digits") << QByteArray(R"({"a":1.})") << false;
        QTest::newRow("exponent without digits") << QByteArray(R"({"a":1e+})") << false;
        QTest::newRow("plus sign") << QByteArray(R"({"a":+1})") << false;
        QTest::newRow("escapes") << QByteArray(
                                        "{\"a\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u0041\\u00e7\\u20AC\\u0000\"}")
                                 << true;
        QTest::newRow("short unicode escape") << QByteArray(R"({"a":"\u12"})") << false;
        QTest::newRow("bad hex digit") << QByteArray(R"({"a":"\u12g4"})") << false;
        QTest::newRow("lone low surrogate escape") << QByteArray(R"({"a":"\udc00"})") << false;
        QTest::newRow("high surrogate then letter escape") << QByteArray(R"({"a":"\ud83d\u0041"})") << false;
        QTest::newRow("unknown escape") << QByteArray(R"({"a":"\x"})") << false;
        QTest::newRow("non-ASCII text") << QByteArray("{\"ad\":\"Çağrı 🎉 ﻿\"}") << true;
        QTest::newRow("repeated name") << QByteArray(R"({"a":[1],"b":2,"a":{"c":3}})") << true;
        QTest::newRow("nested lists of objects")
            << QByteArray(R"({"a":[[],[{}],[{"b":[null]}]],"c":{}})") << true;
        QTest::newRow("trailing comma") << QByteArray(R"({"a":1,})") << false;
        QTest::newRow("trailing comma in list") << QByteArray(R"({"a":[1,]})") << false;
        QTest::newRow("missing colon") << QByteArray(R"({"a" 1})") << false;
        QTest::newRow("name not a text") << QByteArray(R"({1:2})") << false;
        QTest::newRow("space after byte order mark") << QByteArray("\xEF\xBB\xBF {}") << true;
        QTest::newRow("byte order mark later") << QByteArray(" \xEF\xBB\xBF{}") << false;
    }
    void parseObject()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, ok);
        QCOMPARE(tivu::parseObject(frame).has_value(), ok);
        // Frames are refused before the JSON library reads them only where it would refuse them too.
        const std::optional<Json> full = wire::parseLimited<Json>(frame.cbegin(), frame.cend());
        QCOMPARE(full && full->is_object(), ok);
        // Text frames are read without the library, into the very value it makes of their UTF-8.
        const QString text = QString::fromUtf8(frame);
        const std::optional<Json> read = tivu::parseObject(text);
        const std::optional<Json> library = tivu::parseObject(text.toUtf8());
        QCOMPARE(read.has_value(), library.has_value());
        if (read)
            QVERIFY2(testjson::same(*read, *library), dump(*read).constData());
    }

    // Text that no UTF-8 could carry: unpaired surrogates, and the characters
    // that end or open a frame.
    void parseText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        const auto text = [](std::u16string_view s) {
            return QString(reinterpret_cast<const QChar *>(s.data()), qsizetype(s.size()));
        };
        QTest::newRow("unpaired high surrogate in a text") << text(u"{\"a\":\"x\xD800y\"}") << true;
        QTest::newRow("unpaired low surrogate in a text") << text(u"{\"a\":\"\xDC00\"}") << true;
        QTest::newRow("reversed pair in a name") << text(u"{\"\xDE00\xD83D\":1}") << true;
        QTest::newRow("unpaired surrogate outside a text") << text(u"{\"a\":1,\xD800}") << false;
        QTest::newRow("pair") << text(u"{\"a\":\"\xD83D\xDE00\"}") << true;
        QTest::newRow("byte order mark") << text(u"\xFEFF{}") << true;
        QTest::newRow("two byte order marks") << text(u"\xFEFF\xFEFF{}") << false;
        QTest::newRow("nul after object") << text(std::u16string_view(u"{}\0{", 4)) << true;
        QTest::newRow("nul in a text") << text(std::u16string_view(u"{\"a\":\"\0\"}", 9)) << false;
    }
    void parseText()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        const std::optional<Json> read = tivu::parseObject(text);
        const std::optional<Json> library = tivu::parseObject(text.toUtf8());
        QCOMPARE(read.has_value(), ok);
        QCOMPARE(library.has_value(), ok);
        if (read)
            QVERIFY(testjson::same(*read, *library));
    }

    // Text that reached a value without UTF-8 validation (built in code) still converts
    // and dumps without throwing.
    void invalidUtf8NeverThrows()
    {
        Json j = Json::object();
        j["dir"] = std::string("rcv");
        j["text"] = std::string("ab\xff\xc3");
        const Msg m = Msg::fromJson(j);
        QVERIFY(m.text.startsWith(QStringLiteral("ab")));
        const QByteArray out = dump(j);
        QVERIFY(out.contains("\xef\xbf\xbd")); // U+FFFD
        Cmd c = command("send");
        c["text"] = std::string("\x80");
        QCOMPARE(dump(c), QByteArray("{\"t\":\"send\",\"text\":\"\xef\xbf\xbd\"}"));
    }

    // --- commands ---

    void commandOrder()
    {
        const std::optional<QString> none;
        Cmd c = command("send");
        put(c, "chatKind", QStringLiteral("direct"));
        put(c, "chatId", qint64(12));
        put(c, "text", QStringLiteral("Merhaba dünya 🌍 ĞÜŞİÖÇ"));
        put(c, "nonce", none);
        put(c, "enc", true);
        put(c, "seconds", 604800);
        putNull(c, "link");
        const QByteArray expect = "{\"t\":\"send\",\"chatKind\":\"direct\",\"chatId\":12,"
                                  "\"text\":\"Merhaba dünya 🌍 ĞÜŞİÖÇ\",\"enc\":true,"
                                  "\"seconds\":604800,\"link\":null}";
        QCOMPARE(dump(c), expect);
    }

    void builderPassesValuesThrough()
    {
        const Json sdp = Json::parse(R"({"type":"offer","sdp":"v=0"})");
        const QStringList tags = {QStringLiteral("iş"), QStringLiteral("ev")};
        const QList<qint64> ids = {3, 1, 2};
        const QByteArray out = CmdBuilder("noteAdd")
                                   .add("title", QStringLiteral("Başlık"))
                                   .add("color", std::optional<QString>(QStringLiteral("mavi")))
                                   .add("remindMin", std::optional<qint64>())
                                   .add("tags", tags)
                                   .add("ids", ids)
                                   .add("sdp", sdp)
                                   .addIf(false, "skipped", 1)
                                   .addIf(true, "kept", "x")
                                   .add("lat", 41.5)
                                   .bytes();
        QCOMPARE(out,
                 QByteArray("{\"t\":\"noteAdd\",\"title\":\"Başlık\",\"color\":\"mavi\","
                            "\"tags\":[\"iş\",\"ev\"],\"ids\":[3,1,2],"
                            "\"sdp\":{\"sdp\":\"v=0\",\"type\":\"offer\"},\"kept\":\"x\",\"lat\":41.5}"));
    }

    void noteLinkToJson_data()
    {
        QTest::addColumn<QByteArray>("link");
        QTest::addColumn<QByteArray>("expect");
        QTest::newRow("task, label never sent") << QByteArray(R"({"kind":"task","refId":5,"label":"Rapor"})")
                                                << QByteArray(R"({"kind":"task","refId":5})");
        QTest::newRow("chat") << QByteArray(R"({"label":"Ali","chatKind":"direct","refId":12,"kind":"chat"})")
                              << QByteArray(R"({"kind":"chat","refId":12,"chatKind":"direct"})");
        QTest::newRow("null chatKind") << QByteArray(R"({"kind":"event","refId":7,"chatKind":null})")
                                       << QByteArray(R"({"kind":"event","refId":7})");
    }
    void noteLinkToJson()
    {
        QFETCH(QByteArray, link);
        QFETCH(QByteArray, expect);
        QCOMPARE(dump(NoteLink::fromJson(Json::parse(link.constData())).toJson()), expect);
    }

    void noteLinkMadeInCode()
    {
        const NoteLink l{.kind = QStringLiteral("chat"), .chatKind = QStringLiteral("group"), .refId = 7};
        QCOMPARE(dump(l.toJson()), QByteArray(R"({"kind":"chat","refId":7,"chatKind":"group"})"));
    }

    // --- Chat ---

    void chatKey_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("key");
        QTest::newRow("direct") << QStringLiteral("direct") << qint64(12) << QStringLiteral("direct:12");
        QTest::newRow("group") << QStringLiteral("group") << qint64(7) << QStringLiteral("group:7");
        QTest::newRow("assistant") << QStringLiteral("ai") << qint64(0) << QStringLiteral("ai:0");
        QTest::newRow("negative") << QStringLiteral("group") << qint64(-3) << QStringLiteral("group:-3");
        QTest::newRow("large") << QStringLiteral("direct") << qint64(9007199254740993)
                               << QStringLiteral("direct:9007199254740993");
    }
    void chatKey()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, id);
        QFETCH(QString, key);
        QCOMPARE(Chat(kind, id, QStringLiteral("x")).key(), key);
        QCOMPARE(Chat::makeKey(kind, id), key);
    }

    // --- Msg ---

    void fileKinds_data()
    {
        QTest::addColumn<QString>("name"); // "<none>" for no file
        QTest::addColumn<bool>("image");
        QTest::addColumn<bool>("audio");
        QTest::newRow("upper-case jpeg") << QStringLiteral("PHOTO.JPEG") << true << false;
        QTest::newRow("jpg") << QStringLiteral("a.jpg") << true << false;
        QTest::newRow("png") << QStringLiteral("ekran.png") << true << false;
        QTest::newRow("gif") << QStringLiteral("x.Gif") << true << false;
        QTest::newRow("webp") << QStringLiteral("x.webp") << true << false;
        QTest::newRow("jpeg then txt") << QStringLiteral("photo.jpeg.txt") << false << false;
        QTest::newRow("trailing newline") << QStringLiteral("a.png\n") << false << false;
        QTest::newRow("no dot") << QStringLiteral("png") << false << false;
        QTest::newRow("jpgg") << QStringLiteral("a.jpgg") << false << false;
        QTest::newRow("upper-case m4a") << QStringLiteral("voice.M4A") << false << true;
        QTest::newRow("aac") << QStringLiteral("v.aac") << false << true;
        QTest::newRow("mp3") << QStringLiteral("şarkı.mp3") << false << true;
        QTest::newRow("ogg") << QStringLiteral("v.ogg") << false << true;
        QTest::newRow("wav") << QStringLiteral("v.WAV") << false << true;
        QTest::newRow("no file") << QStringLiteral("<none>") << false << false;
        QTest::newRow("empty name") << QString() << false << false;
    }
    void fileKinds()
    {
        QFETCH(QString, name);
        QFETCH(bool, image);
        QFETCH(bool, audio);
        Msg m(QStringLiteral("rcv"), QString(), std::nullopt);
        if (name != QStringLiteral("<none>"))
            m.setFileName(name);
        QCOMPARE(m.isImage(), image);
        QCOMPARE(m.isAudio(), audio);
    }

    // The packed optional texts of a message read back exactly what was put
    // in, none apart from the empty text, packed or not.
    void packedTexts_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<bool>("packed");
        QTest::newRow("none") << std::optional<QString>() << true;
        QTest::newRow("empty") << std::optional<QString>(QString()) << true;
        QTest::newRow("time stamp") << std::optional<QString>(QStringLiteral("2026-05-01T10:00:00.000Z"))
                                    << true;
        QTest::newRow("longest packed")
            << std::optional<QString>(QString(PackedText<24>::kPackedChars, u'~')) << true;
        QTest::newRow("one longer") << std::optional<QString>(QString(PackedText<24>::kPackedChars + 1, u'a'))
                                    << false;
        QTest::newRow("not ASCII") << std::optional<QString>(QStringLiteral("Şükrü")) << false;
        QTest::newRow("control characters") << std::optional<QString>(QStringLiteral("\x01\t\x7f")) << true;
    }
    void packedTexts()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(bool, packed);
        const PackedText<24> p(text);
        QCOMPARE(std::optional<QString>(p), text);
        QCOMPARE(p.isPacked(), packed);
        QCOMPARE(p.has_value(), text.has_value());
        QVERIFY(p == text);
        PackedText<24> copy = p;
        QVERIFY(copy == p);
        const PackedText<24> moved = std::move(copy);
        QCOMPARE(std::optional<QString>(moved), text);
        // A nonce is packed in the wider form.
        const QString nonce = QStringLiteral("Zm9vYmFyYmF6cXV4Zm9vYmFyYmF6cXV4");
        QVERIFY(PackedText<32>(nonce).isPacked());
        QCOMPARE(*PackedText<32>(nonce), nonce);
    }

    // Messages keep their rare members out of line: a copy is deep, a message
    // without them carries none.
    void messageExtras()
    {
        Msg plain(QStringLiteral("rcv"), QStringLiteral("x"), std::nullopt);
        QVERIFY(!plain.fileName() && plain.reactions().empty());
        plain.setFileName(std::nullopt); // nothing made for none
        Msg withFile(QStringLiteral("snd"), QString(), std::nullopt, {.fileName = QStringLiteral("a.png")});
        Msg copy = withFile;
        copy.setFileName(QStringLiteral("b.png"));
        copy.editReactions().push_back(Json{{"emoji", "👍"}, {"count", 1}, {"mine", true}});
        QCOMPARE(withFile.fileName(), std::optional<QString>(QStringLiteral("a.png")));
        QVERIFY(withFile.reactions().empty());
        QCOMPARE(copy.reactions().size(), size_t(1));
        // One shared copy of the direction and of a sender name.
        const Msg a = Msg::fromJson(Json::parse(R"({"dir":"rcv","senderName":"Ayşe"})"));
        const Msg b = Msg::fromJson(Json::parse(R"({"dir":"rcv","senderName":"Ayşe"})"));
        QCOMPARE(a.dir.constData(), b.dir.constData());
        QCOMPARE(*a.senderName, QStringLiteral("Ayşe"));
        QCOMPARE((*a.senderName).constData(), (*b.senderName).constData());
    }

    void directConstructor()
    {
        const Msg bubble(QStringLiteral("snd"), QStringLiteral("selam"),
                         QStringLiteral("2024-05-01T10:00:00Z"), {.pending = true});
        const Fields f = fieldsOf(bubble);
        QCOMPARE(f.value("dir"), QStringLiteral("snd"));
        QCOMPARE(f.value("text"), QStringLiteral("selam"));
        QCOMPARE(f.value("ts"), QStringLiteral("2024-05-01T10:00:00Z"));
        QCOMPARE(f.value("pending"), QStringLiteral("true"));
        for (const char *off : {"enc", "starred", "delivered", "uploading"})
            QCOMPARE(f.value(QLatin1String(off)), QStringLiteral("false"));
        for (const char *none :
             {"id", "fileName", "fileUrl", "quoteText", "nonce", "senderName", "localBytes"})
            QCOMPARE(f.value(QLatin1String(none)), QStringLiteral("-"));
        QVERIFY(bubble.reactions().empty());

        const Msg upload(
            QStringLiteral("snd"), QString(), std::nullopt,
            {.fileName = QStringLiteral("a.png"), .uploading = true, .localBytes = QByteArray("\x01\x02")});
        QVERIFY(upload.uploading && upload.isImage());
        QCOMPARE(upload.localBytes(), std::optional<QByteArray>(QByteArray("\x01\x02")));
    }

    void messaging_data()
    {
        decodeColumns();
        // Chat items of the "state" event.
        row("contact", "Contact", R"({"contactId":12,"name":"Ayşe"})",
            "chatKind=direct;chatId=12;name=Ayşe;key=direct:12");
        row("contact without name", "Contact", R"({"contactId":3})", "name=?");
        row("contact null name", "Contact", R"({"contactId":3,"name":null})", "name=?");
        row("contact empty name kept", "Contact", R"({"contactId":3,"name":""})", "name=");
        row("contact number name", "Contact", R"({"contactId":3,"name":5})", "FAILS");
        row("contact without id", "Contact", R"({"name":"x"})", "FAILS");
        row("contact text id", "Contact", R"({"contactId":"3"})", "FAILS");
        row("contact not a map", "Contact", R"([1])", "FAILS");
        row("group", "Group", R"({"groupId":7,"name":"Aile","contactId":1})",
            "chatKind=group;chatId=7;key=group:7");
        row("group needs groupId", "Group", R"({"contactId":7})", "FAILS");

        // Msg
        row("msg minimal", "Msg", R"({"dir":"rcv"})",
            "id=-;dir=rcv;text=;ts=-;fileName=-;fileUrl=-;quoteText=-;enc=false;nonce=-;starred=false;"
            "senderName=-;delivered=false;uploading=false;pending=false;localBytes=-;reactions=[]");
        row("msg full", "Msg",
            R"({"id":9,"dir":"snd","text":"merhaba","ts":"2024-01-02T03:04:05Z",
                "file":{"name":"a.png","url":"/f/a.png"},"quote":{"text":"önceki","mine":true},
                "enc":true,"nonce":"bm9uY2U=","starred":true,"senderName":"Ali","delivered":true})",
            "id=9;dir=snd;text=merhaba;ts=2024-01-02T03:04:05Z;fileName=a.png;fileUrl=/f/a.png;"
            "quoteText=önceki;enc=true;nonce=bm9uY2U=;starred=true;senderName=Ali;delivered=true;"
            "uploading=false;pending=false");
        row("msg without text", "Msg", R"({"id":1,"dir":"rcv","ts":"x"})", "text=");
        row("msg null text", "Msg", R"({"dir":"rcv","text":null})", "text=");
        row("msg number text", "Msg", R"({"dir":"rcv","text":5})", "FAILS");
        row("msg without dir", "Msg", R"({"text":"a"})", "FAILS");
        row("msg number dir", "Msg", R"({"dir":1})", "FAILS");
        // Only the two wire directions: a local-only kind or a near miss fails like a wrong type.
        row("msg dir in", "Msg", R"({"dir":"in","text":"a"})", "FAILS");
        row("msg dir upper case", "Msg", R"({"dir":"RCV","text":"a"})", "FAILS");
        row("msg dir key notice", "Msg", R"({"dir":"key","text":"a"})", "FAILS");
        row("msg dir empty", "Msg", R"({"dir":"","text":"a"})", "FAILS");
        row("msg dir padded", "Msg", R"({"dir":"snd ","text":"a"})", "FAILS");
        row("msg enc text true", "Msg", R"({"dir":"rcv","enc":"true"})", "enc=false");
        row("msg enc number 1", "Msg", R"({"dir":"rcv","enc":1,"starred":1,"delivered":"true"})",
            "enc=false;starred=false;delivered=false");
        row("msg float id", "Msg", R"({"id":1.0,"dir":"rcv"})", "FAILS");
        row("msg text id", "Msg", R"({"id":"1","dir":"rcv"})", "FAILS");
        row("msg null id", "Msg", R"({"id":null,"dir":"rcv"})", "id=-");
        row("msg number ts", "Msg", R"({"dir":"rcv","ts":1700000000})", "FAILS");
        row("msg nonce and sender text form", "Msg", R"({"dir":"rcv","nonce":12,"senderName":true})",
            "nonce=12;senderName=true");
        row("msg null nonce", "Msg", R"({"dir":"rcv","nonce":null})", "nonce=-");
        row("msg file without url", "Msg", R"({"dir":"rcv","file":{"name":"x.mp3"}})",
            "fileName=x.mp3;fileUrl=-");
        row("msg null file", "Msg", R"({"dir":"rcv","file":null})", "fileName=-");
        row("msg file as text", "Msg", R"({"dir":"rcv","file":"x.png"})", "FAILS");
        row("msg file number name", "Msg", R"({"dir":"rcv","file":{"name":3}})", "FAILS");
        row("msg quote without text", "Msg", R"({"dir":"rcv","quote":{}})", "quoteText=-");
        row("msg quote as list", "Msg", R"({"dir":"rcv","quote":[]})", "FAILS");
        row("reactions", "Msg",
            R"({"dir":"rcv","reactions":[{"emoji":"👍","count":2,"mine":true},{"emoji":"❤️"},{"emoji":"😂","count":1,"mine":1}]})",
            R"(reactions=[{"count":2,"emoji":"👍","mine":true},{"count":0,"emoji":"❤️","mine":false},{"count":1,"emoji":"😂","mine":false}])");
        row("reaction emoji kept as given", "Msg", R"({"dir":"rcv","reactions":[{"emoji":5,"extra":1},{}]})",
            R"(reactions=[{"count":0,"emoji":5,"mine":false},{"count":0,"emoji":null,"mine":false}])");
        row("reaction null count", "Msg", R"({"dir":"rcv","reactions":[{"emoji":"a","count":null}]})",
            R"(reactions=[{"count":0,"emoji":"a","mine":false}])");
        row("reaction text count", "Msg", R"({"dir":"rcv","reactions":[{"emoji":"a","count":"2"}]})",
            "FAILS");
        row("reactions as map", "Msg", R"({"dir":"rcv","reactions":{}})", "FAILS");
        row("reaction not a map", "Msg", R"({"dir":"rcv","reactions":["👍"]})", "FAILS");
        row("msg not a map", "Msg", R"("hello")", "FAILS");

        // Community
        row("community", "Community",
            R"({"id":"c1","name":"Mahalle","orgId":4,"orgName":"Dernek","groups":[{"groupId":3,"name":"Duyuru"},{"groupId":4}]})",
            "id=c1;name=Mahalle;orgName=Dernek;groups=group:3/Duyuru,group:4/?");
        row("community defaults", "Community", R"({"id":"c2"})", "name=?;orgName=-;groups=");
        row("community number id", "Community", R"({"id":5,"name":"x"})", "FAILS");
        row("community without id", "Community", R"({"name":"x"})", "FAILS");
        row("community number name", "Community", R"({"id":"c","name":1})", "FAILS");
        row("community bad group", "Community", R"({"id":"c","groups":[{"groupId":"3"}]})", "FAILS");
        row("community groups not list", "Community", R"({"id":"c","groups":{"groupId":3}})", "FAILS");

        // TelsizInfo
        row("telsiz defaults", "TelsizInfo", R"({"t":"telsizData","group":"Aile"})",
            "text=;owner=-;everyone=true;speakers=;isOwner=false;canSpeak=true;members=");
        row("telsiz full", "TelsizInfo",
            R"({"text":"Ali: geldim","owner":"u1","everyone":false,"speakers":["u1","u2"],"isOwner":true,"canSpeak":false,"members":["u1","u2","u3"]})",
            "text=Ali: "
            "geldim;owner=u1;everyone=false;speakers=u1,u2;isOwner=true;canSpeak=false;members=u1,u2,u3");
        row("telsiz true unless false", "TelsizInfo", R"({"everyone":"false","canSpeak":0,"isOwner":1})",
            "everyone=true;canSpeak=true;isOwner=false");
        row("telsiz null flags", "TelsizInfo", R"({"everyone":null,"canSpeak":null})",
            "everyone=true;canSpeak=true");
        row("telsiz number text", "TelsizInfo", R"({"text":3})", "FAILS");
        row("telsiz number speaker", "TelsizInfo", R"({"speakers":[1]})", "FAILS");
        row("telsiz number owner", "TelsizInfo", R"({"owner":1})", "FAILS");

        // StatusItem
        row("status defaults", "StatusItem", R"({"id":1})",
            "id=1;ownerUid=;ownerName=?;kind=text;text=;color=-;fileUrl=-;createdAt=0;viewedByMe=false");
        row("status image", "StatusItem",
            R"({"id":2,"ownerUid":"u9","ownerName":"Can","kind":"image","file":{"url":"/s/1.jpg","name":"1.jpg"},"createdAt":1700000000000,"expiresAt":1,"viewedByMe":true})",
            "ownerUid=u9;ownerName=Can;kind=image;fileUrl=/s/1.jpg;createdAt=1700000000000;viewedByMe=true");
        row("status text form", "StatusItem", R"({"id":3,"ownerUid":42,"text":7,"color":"#112233"})",
            "ownerUid=42;text=7;color=#112233");
        row("status number color", "StatusItem", R"({"id":3,"color":112233})", "FAILS");
        row("status float createdAt", "StatusItem", R"({"id":3,"createdAt":1.5})", "FAILS");
        row("status without id", "StatusItem", R"({"text":"x"})", "FAILS");
    }
    void messaging() { checkDecode(); }

    void workspace_data()
    {
        decodeColumns();
        row("note defaults", "Note", R"({"id":1})",
            "id=1;title=;body=;color=-;pinned=false;updatedAt=0;tags=;files=;link=-");
        row("note full", "Note",
            R"({"id":2,"title":"Alışveriş","body":"süt","color":"sari","pinned":true,"updatedAt":1700000000123,"createdAt":5,
                "tags":["ev","acil"],"files":[{"id":4,"name":"liste.pdf","url":"/n/4"}],
                "link":{"kind":"chat","chatKind":"direct","refId":12,"label":"Ali"}})",
            R"(title=Alışveriş;body=süt;color=sari;pinned=true;updatedAt=1700000000123;tags=ev,acil;files=4/liste.pdf;link={"kind":"chat","refId":12,"chatKind":"direct"})");
        row("note text form title", "Note", R"({"id":1,"title":12,"body":false})", "title=12;body=false");
        row("note null link", "Note", R"({"id":1,"link":null})", "link=-");
        row("note link not a map", "Note", R"({"id":1,"link":"task:5"})", "FAILS");
        row("note link without refId", "Note", R"({"id":1,"link":{"kind":"task"}})", "FAILS");
        row("note pinned text", "Note", R"({"id":1,"pinned":"true"})", "pinned=false");
        row("note number tag", "Note", R"({"id":1,"tags":["a",2]})", "FAILS");
        row("note tags not list", "Note", R"({"id":1,"tags":"a"})", "FAILS");
        row("note file without id", "Note", R"({"id":1,"files":[{"name":"x"}]})", "FAILS");
        row("note text id", "Note", R"({"id":"1"})", "FAILS");
        row("note float updatedAt", "Note", R"({"id":1,"updatedAt":1.0})", "FAILS");
        row("note number color", "Note", R"({"id":1,"color":3})", "FAILS");

        row("link task", "NoteLink", R"({"kind":"task","refId":5})", "kind=task;chatKind=-;refId=5;label=");
        row("link number chatKind", "NoteLink", R"({"kind":"chat","refId":5,"chatKind":1})", "FAILS");
        row("file defaults", "NoteFile", R"({"id":4})", "id=4;name=;url=");

        row("event defaults", "CalEvent", R"({"id":1,"startAt":1700000000000})",
            "id=1;title=;notes=;yer=;startAt=1700000000000;endAt=-;allDay=false;remindMin=-;owner=false;"
            "participants=");
        row("event full", "CalEvent",
            R"({"id":2,"title":"Toplantı","notes":"n","yer":"Ofis","startAt":10,"endAt":20,"allDay":true,"remindMin":15,
                "owner":true,"ownerName":"x","participants":["Ali","Veli"],"participantUids":["u1"]})",
            "title=Toplantı;yer=Ofis;startAt=10;endAt=20;allDay=true;remindMin=15;owner=true;participants="
            "Ali,Veli");
        row("event without startAt", "CalEvent", R"({"id":1})", "FAILS");
        row("event null endAt", "CalEvent", R"({"id":1,"startAt":1,"endAt":null,"remindMin":null})",
            "endAt=-;remindMin=-");
        row("event text remindMin", "CalEvent", R"({"id":1,"startAt":1,"remindMin":"15"})", "FAILS");
        row("event float endAt", "CalEvent", R"({"id":1,"startAt":1,"endAt":2.0})", "FAILS");

        row("task defaults", "Task", R"({"id":1})",
            "id=1;title=;notes=;status=todo;dueAt=-;owner=false;ownerName=-;assigneeUid=-;assigneeName=-");
        row("task status number", "Task", R"({"id":1,"status":2})", "status=2");
        row("task status null", "Task", R"({"id":1,"status":null})", "status=todo");
        row("task full", "Task",
            R"({"id":3,"title":"Rapor","status":"doing","dueAt":99,"owner":true,"ownerName":"Ben","assigneeUid":"u2","assigneeName":"Sen","createdAt":1,"doneAt":null})",
            "title=Rapor;status=doing;dueAt=99;owner=true;ownerName=Ben;assigneeUid=u2;assigneeName=Sen");
        row("task number assignee", "Task", R"({"id":1,"assigneeUid":2})", "FAILS");
        row("task text dueAt", "Task", R"({"id":1,"dueAt":"99"})", "FAILS");
        row("task float id", "Task", R"({"id":1.0})", "FAILS");

        row("timeline", "TimelineItem",
            R"({"id":1,"kind":"note","refId":4,"title":"t","subtitle":"s","viaQiro":true,"ts":77})",
            "kind=note;refId=4;title=t;subtitle=s;viaQiro=true;ts=77");
        row("timeline defaults", "TimelineItem", R"({"id":1})", "kind=;refId=-;viaQiro=false;ts=0");
        row("timeline without id", "TimelineItem", R"({"kind":"note"})", "FAILS");
        row("timeline text id", "TimelineItem", R"({"id":"1"})", "FAILS");
        row("timeline viaQiro number", "TimelineItem", R"({"id":1,"viaQiro":1})", "viaQiro=false");

        row("agent defaults", "AiAgent", R"({"id":5})", "id=5;name=;icon=🤖;persona=");
        row("agent icon kept", "AiAgent", R"({"id":5,"icon":"🧠","name":"Koç","persona":"kısa yaz"})",
            "icon=🧠;name=Koç;persona=kısa yaz");
        row("agent empty icon kept", "AiAgent", R"({"id":5,"icon":""})", "icon=");
        row("agent without id", "AiAgent", R"({"name":"x"})", "FAILS");

        row("plugin defaults", "PluginApp", R"({})", "key=;name=;description=;icon=🧩");
        row("plugin", "PluginApp",
            R"({"key":"hava","name":"Hava","description":"d","icon":"☀️","url":"/x"})",
            "key=hava;name=Hava;description=d;icon=☀️");

        row("org defaults", "OrgInfo", R"({"id":1})", "id=1;name=;role=member");
        row("org role", "OrgInfo", R"({"id":1,"name":"Şirket","role":"owner"})", "name=Şirket;role=owner");
        row("org without id", "OrgInfo", R"({"role":"owner"})", "FAILS");
    }
    void workspace() { checkDecode(); }

    void graphAndSearch_data()
    {
        decodeColumns();
        row("node integer id", "GraphNode", R"({"kind":"note","id":4,"title":"t"})",
            "kind=note;id=4;title=t;relation=-");
        row("node text id", "GraphNode", R"({"kind":"tag","id":"ev","relation":"tagged"})",
            "id=\"ev\";relation=tagged");
        row("node float id kept", "GraphNode", R"({"id":1.5})", "id=1.5");
        row("node missing id", "GraphNode", R"({"kind":"x"})", "id=null");
        row("node number relation", "GraphNode", R"({"id":1,"relation":2})", "FAILS");
        row("graph", "GraphResult",
            R"({"t":"graphResult","center":{"kind":"note","id":1,"title":"Merkez"},"neighbors":[{"id":2,"relation":"link"},{"id":"ev"}]})",
            "center.kind=note;center.id=1;center.title=Merkez;neighbors=2/link,\"ev\"/-");
        row("graph without neighbors", "GraphResult", R"({"center":{"id":1}})", "neighbors=");
        row("graph without center", "GraphResult", R"({"neighbors":[]})", "FAILS");
        row("graph null center", "GraphResult", R"({"center":null})", "FAILS");
        row("graph neighbor not a map", "GraphResult", R"({"center":{},"neighbors":[1]})", "FAILS");

        row("contact hit", "SearchContactHit", R"({"id":3,"name":"Ali"})", "id=3;name=Ali");
        row("contact hit without id", "SearchContactHit", R"({"name":"Ali"})", "FAILS");
        row("group hit", "SearchGroupHit", R"({"groupId":3,"name":"Kanal","tip":"channel"})",
            "groupId=3;tip=channel");
        row("group hit default tip", "SearchGroupHit", R"({"groupId":3})", "tip=group;name=");
        row("group hit uses groupId", "SearchGroupHit", R"({"id":3})", "FAILS");
        row("message hit", "SearchMessageHit",
            R"({"chatKind":"group","chatId":7,"chatName":"Aile","text":"yarın","fileName":"a.pdf","ts":5})",
            "chatKind=group;chatId=7;chatName=Aile;text=yarın;fileName=a.pdf");
        row("message hit defaults", "SearchMessageHit", R"({"chatId":7})", "chatKind=;text=;fileName=-");
        row("message hit without chatId", "SearchMessageHit", R"({"chatKind":"direct"})", "FAILS");
        row("message hit number fileName", "SearchMessageHit", R"({"chatId":1,"fileName":1})", "FAILS");

        row("search empty", "UniversalSearchResults", R"({})",
            "contacts=0;groups=0;tasks=0;events=0;notes=0;messages=0;isEmpty=true");
        row("search all", "UniversalSearchResults",
            R"({"contacts":[{"id":1}],"groups":[{"groupId":2},{"groupId":3}],"tasks":[{"id":4}],
                "events":[{"id":5,"startAt":1}],"notes":[{"id":6}],"messages":[{"chatId":7}]})",
            "contacts=1;groups=2;tasks=1;events=1;notes=1;messages=1;isEmpty=false");
        row("search one list", "UniversalSearchResults", R"({"messages":[{"chatId":7}]})", "isEmpty=false");
        row("search null lists", "UniversalSearchResults", R"({"contacts":null,"notes":null})",
            "isEmpty=true");
        row("search bad task", "UniversalSearchResults", R"({"tasks":[{"title":"no id"}]})", "FAILS");
        row("search list not a list", "UniversalSearchResults", R"({"contacts":{}})", "FAILS");
        row("search results not a map", "UniversalSearchResults", R"([])", "FAILS");
    }
    void graphAndSearch() { checkDecode(); }

    void telsizFallback()
    {
        const TelsizInfo &d = TelsizInfo::fallback();
        QVERIFY(d.text.isEmpty() && !d.owner && d.everyone && d.speakers.isEmpty() && !d.isOwner &&
                d.canSpeak && d.members.isEmpty());
        // The shared instance is replaced in place by later log events.
        const TelsizInfoPtr shared =
            std::make_shared<TelsizInfo>(TelsizInfo::fromJson(Json::parse(R"({"text":"a"})")));
        const TelsizInfoPtr holder = shared;
        shared->text = QStringLiteral("b");
        QCOMPARE(holder->text, QStringLiteral("b"));
    }

private:
    static QByteArray nested(int depth)
    {
        // An object holding depth-1 nested lists: `depth` levels in all.
        QByteArray s = "{\"v\":";
        s += QByteArray(depth - 1, '[');
        s += QByteArray(depth - 1, ']');
        s += '}';
        return s;
    }
};

TIVU_TEST_MAIN(RecordsTest)
#include "tst_records.moc"
