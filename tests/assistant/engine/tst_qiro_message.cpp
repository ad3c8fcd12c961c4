// The assistant's block format: reply values to blocks, the getters, the text
// forms of numbers, previews and type words.
#include "support/test_main.h"

#include "assistant/engine/qiro_message.h"

using namespace tivu;

namespace
{

// Gives the real-number text form of a present value and a dash for an absent one; describe()
// below only passes present values.
QString num(const std::optional<double> &v)
{
    return v ? qiroRealText(*v) : QStringLiteral("-");
}

// One block as "TYPE key=value ..." over the getters that give something.
QString describe(const QiroBlock &b)
{
    // The type word leads, e.g. CARD or UNKNOWN, and the other parts follow in a fixed order:
    // text, title, subtitle, lat, lng, rating, image, then each action.
    QStringList parts{qiroTypeName(b.type)};
    // Empty values are left out, so an object with an empty text describes as just TEXT, which is
    // what the row for {"text":""} expects.
    const auto add = [&parts](const char *name, const QString &v) {
        if (!v.isEmpty())
            parts << QLatin1String(name) + QLatin1Char('=') + v;
    };
    add("text", b.text());
    add("title", b.title());
    add("subtitle", b.subtitle());
    // Optional numbers appear only when present, in the real-number text form, so a score of 4
    // reads rating=4.0.
    if (b.lat())
        add("lat", num(b.lat()));
    if (b.lng())
        add("lng", num(b.lng()));
    if (b.rating())
        add("rating", num(b.rating()));
    if (b.imageUrl())
        add("image", *b.imageUrl());
    // Each action reads action[label|action word|dumped data]; missing or non-object data dumps as
    // {}.
    for (const QiroAction &a : b.actions)
        parts << QStringLiteral("action[%1|%2|%3]")
                     .arg(a.label, a.action, QString::fromStdString(qiroDump(a.data)));
    return parts.join(QLatin1Char(' '));
}

// A nullopt from tryParse is reported as the word unreadable, kept apart from an empty result,
// which describes as the empty string.
QString describe(const std::optional<QList<QiroBlock>> &blocks)
{
    if (!blocks)
        return QStringLiteral("unreadable");
    QStringList out;
    for (const QiroBlock &b : *blocks)
        out << describe(b);
    return out.join(QStringLiteral(" | "));
}

// Parses a JSON literal into a QiroJson for the tests that build values inline.
QiroJson json(const char *literal)
{
    return QiroJson::parse(literal);
}

} // namespace

// Checks the block reader against a table of replies, then type words, number text forms,
// previews, user text messages and the nesting limit; each _data slot supplies the rows of the
// slot with the same name.
class TestQiroMessage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("input"); // a JSON literal; a JSON text stands for a reply text
        QTest::addColumn<QString>("expected");
        // Both cells come from UTF-8 literals, because many rows hold Turkish letters.
        const auto row = [](const char *name, const char *in, const char *out) {
            QTest::newRow(name) << QString::fromUtf8(in) << QString::fromUtf8(out);
        };
        // A top-level string is trimmed first; if nothing is left, there are no blocks rather than
        // one empty text.
        row("blanks only", R"("   \n ")", "");
        row("one word", R"("merhaba")", "TEXT text=merhaba");
        row("text trimmed", R"("  iki kelime  ")", "TEXT text=iki kelime");
        row("none", "null", "");
        // A top-level object with no type is taken as text, while the same object inside a list,
        // further down, is UNKNOWN.
        row("object with only text", R"({"text":"selam"})", "TEXT text=selam");
        // Trimming is for a bare top-level string: an object's text member and a string inside a
        // list keep their blanks.
        row("object text kept untrimmed", R"({"text":"  a "})", "TEXT text=  a ");
        row("object text may be empty", R"({"text":""})", "TEXT");
        row("card with text", R"({"type":"card","text":"kart"})", "CARD text=kart");
        // An explicit null type counts as a type that is not known, not as a missing one.
        row("null type is unknown", R"({"type":null,"text":"x"})", "UNKNOWN text=x");
        // A blocks member holding a list replaces the outer object: its own type and title are
        // dropped and each element becomes a block.
        row("blocks list wins over outer card",
            R"({"type":"card","title":"dış","blocks":[{"type":"weather","title":"Hava"},"düz"]})",
            "WEATHER title=Hava | TEXT text=düz");
        // A blocks member that is not a list is ignored, and the outer object is read as usual.
        row("blocks that is not a list", R"({"blocks":"x","text":"y"})", "TEXT text=y");
        row("list element with only text is unknown", R"([{"text":"a"}])", "UNKNOWN text=a");
        // Type words match in any case, numeric text such as "41.01" is read as a number, and lon
        // stands in for lng.
        row("map with text lat and lon", R"(["metin",{"type":"MAP","lat":"41.01","lon":28.97}])",
            "TEXT text=metin | MAP lat=41.01 lng=28.97");
        row("list element text not trimmed", R"([" a "])", "TEXT text= a ");
        row("empty list", "[]", "");
        // One element that is neither a string nor an object makes the whole list unreadable, not
        // just that element.
        row("two numbers unreadable", "[1,2]", "unreadable");
        row("null in list unreadable", R"(["a",null])", "unreadable");
        // score is read when rating is absent, and 4 shows as 4.0.
        row("score as rating", R"({"type":"hotel","score":4})", "HOTEL rating=4.0");
        // A rating that is present but unreadable blocks the score fallback, so there is no rating
        // at all.
        row("rating not a number", R"({"type":"hotel","rating":"iyi","score":5})", "HOTEL");
        // Rating text is read after its blanks are trimmed, but text such as nan, which is no
        // finite number, is refused.
        row("rating text with blanks", R"({"type":"hotel","rating":" 4.5 "})", "HOTEL rating=4.5");
        row("rating nan refused", R"({"type":"hotel","rating":"nan"})", "HOTEL");
        // In the same way, a present lng that is not a number hides lon, whereas a null lng counts
        // as absent and lets lon through.
        row("lng present wins over lon", R"({"type":"map","lat":1,"lng":"x","lon":2})", "MAP lat=1.0");
        row("null member passed over", R"({"type":"map","lat":1.5,"lng":null,"lon":2})",
            "MAP lat=1.5 lng=2.0");
        // A button's title serves as its label, and a plain string among the buttons is skipped.
        row("buttons with title only and a text", R"({"type":"card","buttons":[{"title":"Aç"},"x"]})",
            "CARD action[Aç||{}]");
        row("actions null falls back to buttons",
            R"({"type":"card","actions":null,"buttons":[{"label":"L","action":"open","data":{"url":"u"}}]})",
            R"(CARD action[L|open|{"url":"u"}])");
        // type fills the action word when action is missing, and non-object data becomes an empty
        // object.
        row("action data not an object", R"({"type":"card","actions":[{"type":"link","data":[1]}]})",
            "CARD action[|link|{}]");
        // An actions member that is neither a list nor null makes the block unreadable, and one
        // such block spoils the whole list.
        row("actions as text unreadable", R"({"type":"event","actions":"x"})", "unreadable");
        row("bad actions inside a list", R"(["a",{"type":"card","buttons":5}])", "unreadable");
        // Scalars become text through their text form, so 2.50 reads 2.5 and true reads true.
        row("number", "42", "TEXT text=42");
        row("real", "2.50", "TEXT text=2.5");
        row("boolean", "true", "TEXT text=true");
        row("type word any case", R"({"type":"Card","text":5})", "CARD text=5");
        // Unknown type words give UNKNOWN, and body is read as text when text is missing.
        row("unknown type word", R"({"type":"carousel","body":"b"})", "UNKNOWN text=b");
        // Image members are tried in the order image, url, photo; the null image is passed over
        // and url, the first present one, wins.
        row("image members in order", R"({"type":"image","image":null,"url":"u","photo":"p"})",
            "IMAGE image=u");
        // A non-string title is shown as compact JSON in its source member order, b before a.
        row("text form of a map", R"({"type":"card","title":{"b":1,"a":[true]}})",
            R"(CARD title={"b":1,"a":[true]})");
        // desc stands in for the subtitle.
        row("subtitle from desc", R"({"type":"route","desc":"kısa"})", "ROUTE subtitle=kısa");
    }

    void parse()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // The column holds JSON text, parsed here, so each row tests the parser and the block
        // reader together.
        const QiroJson value = QiroJson::parse(input.toStdString());
        QCOMPARE(describe(QiroBlock::tryParse(value)), expected);
        // The lenient form gives no blocks for what is unreadable.
        if (expected == QLatin1String("unreadable"))
            QVERIFY(QiroBlock::parse(value).isEmpty());
    }

    // A parsed block keeps its source object in data untouched, with member order, nesting and the
    // type word's original case, even though the type itself is matched without regard to case.
    void blockKeepsWholeSource()
    {
        const QList<QiroBlock> blocks = QiroBlock::parse(json(R"({"z":1,"type":"Hotel","a":{"y":2,"x":3}})"));
        QCOMPARE(blocks.size(), 1);
        QCOMPARE(blocks[0].type, QiroBlockType::hotel);
        QCOMPARE(QString::fromStdString(qiroDump(blocks[0].data)),
                 QStringLiteral(R"({"z":1,"type":"Hotel","a":{"y":2,"x":3}})"));
        // A block made locally has only a text member in data and no actions.
        const QiroBlock local = QiroBlock::textBlock(QStringLiteral("x"));
        QCOMPARE(QString::fromStdString(qiroDump(local.data)), QStringLiteral(R"({"text":"x"})"));
        QVERIFY(local.actions.isEmpty());
    }

    // Type words match without regard to case; the literal word UNKNOWN, any other word, an empty
    // word and no word at all each give unknown.
    void typeWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("none");
        QTest::addColumn<int>("type");
        QTest::newRow("lower") << "card" << false << int(QiroBlockType::card);
        QTest::newRow("mixed") << "NaViGation" << false << int(QiroBlockType::navigation);
        QTest::newRow("upper") << "ACTION" << false << int(QiroBlockType::action);
        QTest::newRow("unknown word") << "UNKNOWN" << false << int(QiroBlockType::unknown);
        QTest::newRow("other") << "harita" << false << int(QiroBlockType::unknown);
        QTest::newRow("empty") << "" << false << int(QiroBlockType::unknown);
        QTest::newRow("none") << "" << true << int(QiroBlockType::unknown);
    }

    void typeWords()
    {
        QFETCH(QString, word);
        QFETCH(bool, none);
        QFETCH(int, type);
        // The none column turns the row into a call with no word, to tell it apart from the empty
        // string.
        QCOMPARE(int(qiroTypeFrom(none ? std::nullopt : std::optional<QString>(word))), type);
    }

    // Real numbers print as the shortest digits that read back to the same double, with a decimal
    // point and no exponent even at 1e21 or -1.5e-7, so 0.1+0.2 keeps its long tail.
    void realText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("integral") << 4.0 << "4.0";
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("two decimals") << 41.01 << "41.01";
        QTest::newRow("negative") << -2.5 << "-2.5";
        QTest::newRow("large integral") << 123456.0 << "123456.0";
        QTest::newRow("shortest round trip") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("no exponent, large") << 100000.0 << "100000.0";
        QTest::newRow("no exponent, small") << 0.0001 << "0.0001";
        QTest::newRow("no exponent, huge") << 1e21 << "1000000000000000000000.0";
        QTest::newRow("no exponent, tiny") << -1.5e-7 << "-0.00000015";
    }

    void realText()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(qiroRealText(value), expected);
        // Reading the text back and printing it again must give the same text, which holds only if
        // no digits are lost.
        QCOMPARE(qiroRealText(qiroRealText(value).toDouble()), expected);
    }

    // Integers keep their integer form, even the largest unsigned 64-bit value, while a real
    // written as 4.0 or 2.0 keeps its decimal; strings lose their quotes and lists print as
    // compact JSON.
    void textForms()
    {
        QCOMPARE(qiroTextForm(json("4")), QStringLiteral("4"));
        QCOMPARE(qiroTextForm(json("4.0")), QStringLiteral("4.0"));
        QCOMPARE(qiroTextForm(json("-7")), QStringLiteral("-7"));
        QCOMPARE(qiroTextForm(json("18446744073709551615")), QStringLiteral("18446744073709551615"));
        QCOMPARE(qiroTextForm(json("false")), QStringLiteral("false"));
        QCOMPARE(qiroTextForm(json(R"("ğüş")")), QStringLiteral("ğüş"));
        QCOMPARE(qiroTextForm(json(R"([1, 2.0, "a"])")), QStringLiteral(R"([1,2.0,"a"])"));
    }

    // Rounds to a fixed count of decimals, halves away from zero, on the double as held: 4.35 is
    // stored a little under 4.35 and drops to 4.3, while 0.05 is stored a little over and rises to
    // 0.1.
    void fixed_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        QTest::newRow("rounded up") << 4.26 << 1 << "4.3";
        QTest::newRow("exact half away from zero") << 4.25 << 1 << "4.3";
        QTest::newRow("negative exact half") << -4.25 << 1 << "-4.3";
        QTest::newRow("held value just below the half") << 4.35 << 1 << "4.3";
        QTest::newRow("held value just above the half") << 0.05 << 1 << "0.1";
        QTest::newRow("integral") << 4.0 << 1 << "4.0";
        QTest::newRow("carry into the whole part") << 9.96 << 1 << "10.0";
        QTest::newRow("four decimals padded") << 41.01 << 4 << "41.0100";
        QTest::newRow("four decimals") << 28.978449 << 4 << "28.9784";
        // A negative that rounds to zero shows no minus sign, but -0.00005 rounds away to -0.0001.
        QTest::newRow("tiny negative is zero") << -0.00004 << 4 << "0.0000";
        QTest::newRow("tiny negative rounded away") << -0.00005 << 4 << "-0.0001";
        // With no decimals there is no point, and 2.5 rounds away from zero to 3.
        QTest::newRow("no decimals") << 2.5 << 0 << "3";
        QTest::newRow("all nines") << 99.99 << 1 << "100.0";
    }

    void fixed()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(qiroFixed(value, decimals), expected);
    }

    // The first block decides the preview: a text gives its text, even an empty one, a card gives
    // its title, and a block with no title gives its type word in brackets; with no blocks, an
    // attachment gives the attachment label.
    void preview_data()
    {
        QTest::addColumn<QString>("blocks"); // JSON list of stored-form blocks, or "" for none
        QTest::addColumn<bool>("att");
        QTest::addColumn<QString>("expected");
        QTest::newRow("voice without transcript") << "" << true << "📎 ek";
        QTest::newRow("nothing at all") << "" << false << "";
        QTest::newRow("weather without title") << R"([{"type":"weather","temp":21}])" << false << "[weather]";
        QTest::newRow("unknown") << R"([{"text":"a"}])" << false << "[unknown]";
        QTest::newRow("empty first text")
            << R"([{"type":"TEXT","text":""},{"type":"card","title":"t"}])" << false << "";
        QTest::newRow("card title") << R"([{"type":"card","title":"Kart"}])" << false << "Kart";
        QTest::newRow("first text") << R"(["Merhaba",{"type":"card","title":"t"}])" << true << "Merhaba";
    }

    void preview()
    {
        QFETCH(QString, blocks);
        QFETCH(bool, att);
        QFETCH(QString, expected);
        QiroMessage m;
        if (!blocks.isEmpty())
            m.blocks = QiroBlock::parse(QiroJson::parse(blocks.toStdString()));
        if (att)
            m.att = QStringLiteral("/tmp/x.wav");
        QCOMPARE(m.preview(), expected);
    }

    // A user text message starts in the sending state with one text block and the given reply id;
    // it carries no attachment and no kind, and blank text gives no block at all.
    void userText()
    {
        const QDateTime ts = QDateTime::currentDateTime();
        QiroMessage m = QiroMessage::text(QStringLiteral("m1"), QStringLiteral("Selam"), ts,
                                          QStringLiteral("q"), QStringLiteral("önce"));
        QVERIFY(m.isUser());
        QCOMPARE(m.status, QiroSendStatus::sending);
        QCOMPARE(m.blocks.size(), 1);
        QCOMPARE(m.blocks[0].text(), QStringLiteral("Selam"));
        QCOMPARE(m.replyToId, std::optional<QString>(QStringLiteral("q")));
        QVERIFY(!m.att && !m.kind);
        QVERIFY(QiroMessage::text(QStringLiteral("m2"), QStringLiteral("  "), ts).blocks.isEmpty());
    }

    // Lists nested 10000 deep are refused outright while 100 levels parse, so a depth limit lies
    // somewhere between.
    void deepNestingRefused()
    {
        const QByteArray deep = QByteArray(10000, '[') + QByteArray(10000, ']');
        QVERIFY(!qiroParseJson(deep));
        QVERIFY(qiroParseJson(QByteArray(100, '[') + QByteArray(100, ']')));
    }
};

TIVU_TEST_MAIN(TestQiroMessage)
#include "tst_qiro_message.moc"
