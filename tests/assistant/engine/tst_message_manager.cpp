// The assistant's conversation store: its stored form, the newest 300, load
// robustness, the outbox and which changes notify and write.
#include <QSet>
#include <QSignalSpy>

#include "support/test_main.h"

#include <QThreadPool>

#include "assistant/engine/message_manager.h"
#include "platform/pref_store.h"

using namespace tivu;

namespace
{

// The key the manager stores the conversation under; the tests read and write it directly.
const QString kKey = QStringLiteral("qiro_history_qiro");

// Counts the writes asked of the store (also those that change nothing).
class CountingPrefs : public MemoryPrefStore
{
public:
    // Reset after setup, so a test counts only the writes its own operation causes.
    int writes = 0;

    void setString(const QString &key, const QString &value) override
    {
        ++writes;
        MemoryPrefStore::setString(key, value);
    }
};

// Messages default to sent, which keeps them out of the outbox unless a test asks for sending.
QiroMessagePtr userText(const QString &id, const QString &text, QiroSendStatus status = QiroSendStatus::sent)
{
    auto m = std::make_shared<QiroMessage>(QiroMessage::text(id, text, QDateTime::currentDateTime()));
    m->status = status;
    return m;
}

// A voice message is sending, with an attachment path and no blocks. The outbox test shows
// drainOutbox does not hand such a message out while it is still sending.
QiroMessagePtr voice(const QString &id)
{
    auto m = std::make_shared<QiroMessage>();
    m->id = id;
    m->role = QStringLiteral("user");
    m->status = QiroSendStatus::sending;
    m->att = QStringLiteral("/tmp/") + id + QStringLiteral(".wav");
    return m;
}

QStringList ids(const QList<QiroMessagePtr> &list)
{
    QStringList out;
    for (const QiroMessagePtr &m : list)
        out << m->id;
    return out;
}

} // namespace

// Each private slot is one test case, and a slot ending in _data supplies the rows for the slot of
// the same name.
class TestMessageManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Members are written in a fixed order whatever order they were set in: id, role, ts, status,
    // blocks, att, replyToId, replyPreview. kind is never written, and ts has milliseconds and no
    // offset. A text block's type becomes TEXT. Other blocks keep their own type, written first,
    // with the remaining members in parse order and numbers as given, 2.0 included.
    void storedFormKeepsMemberOrder()
    {
        MemoryPrefStore prefs;
        MessageManager mm(&prefs);
        const QDateTime ts(QDate(2024, 5, 6), QTime(7, 8, 9, 123));
        auto user = std::make_shared<QiroMessage>(
            QiroMessage::text(QStringLiteral("u1"), QStringLiteral("Merhaba"), ts, QStringLiteral("q0"),
                              QStringLiteral("önce")));
        user->status = QiroSendStatus::sent;
        user->att = QStringLiteral("/tmp/a.wav");
        user->kind = QStringLiteral("file");
        mm.addOptimistic(user);
        auto reply = std::make_shared<QiroMessage>();
        reply->id = QStringLiteral("q1");
        reply->role = QStringLiteral("qiro");
        reply->ts = ts.addSecs(1);
        reply->status = QiroSendStatus::received;
        reply->blocks = QiroBlock::parse(QiroJson::parse(
            R"([{"title":"Otel","type":"Hotel","score":4,"extra":{"b":1,"a":2.0}},{"type":"card","text":"k"}])"));
        mm.add(reply);
        // Writes at once instead of after the current event-loop turn.
        mm._flushPersist();

        const QString expected = QStringLiteral(
            R"([{"id":"u1","role":"user","ts":"2024-05-06T07:08:09.123","status":"sent",)"
            R"("blocks":[{"type":"TEXT","text":"Merhaba"}],"att":"/tmp/a.wav","replyToId":"q0","replyPreview":"önce"},)"
            R"({"id":"q1","role":"qiro","ts":"2024-05-06T07:08:10.123","status":"received",)"
            R"("blocks":[{"type":"Hotel","title":"Otel","score":4,"extra":{"b":1,"a":2.0}},{"type":"card","text":"k"}]}])");
        QCOMPARE(prefs.getString(kKey).value_or(QString()), expected);

        // Read back: same records (no kind), and written again byte for byte.
        MessageManager again(&prefs);
        again.load();
        QCOMPARE(ids(again.messages()), (QStringList{QStringLiteral("u1"), QStringLiteral("q1")}));
        const QiroMessage &u = *again.items[0];
        QCOMPARE(u.ts, ts);
        QCOMPARE(u.blocks[0].type, QiroBlockType::text);
        // kind is not stored, so it comes back empty.
        QVERIFY(!u.kind);
        QCOMPARE(u.replyPreview, std::optional<QString>(QStringLiteral("önce")));
        const QiroBlock &hotel = again.items[1]->blocks[0];
        QCOMPARE(hotel.type, QiroBlockType::hotel);
        // The stored score of 4 reads back as a rating of 4.0.
        QCOMPARE(hotel.rating(), std::optional<double>(4.0));
        QCOMPARE(again._storedText(), expected.toStdString());
    }

    // All 301 messages stay in memory, but only the newest 300 are stored. Message 1 is left out,
    // so the reloaded list starts at 2.
    void newest300Stored()
    {
        MemoryPrefStore prefs;
        MessageManager mm(&prefs);
        for (int i = 1; i <= 301; ++i)
            mm.add(userText(QString::number(i), QStringLiteral("t")));
        mm._flushPersist();
        QCOMPARE(mm.items.size(), 301);
        const QiroJson stored = QiroJson::parse(prefs.getString(kKey)->toStdString());
        QCOMPARE(int(stored.size()), 300);
        QCOMPARE(stored.front()["id"], QiroJson("2"));
        QCOMPARE(stored.back()["id"], QiroJson("301"));

        MessageManager restarted(&prefs);
        restarted.load();
        QCOMPARE(restarted.items.size(), 300);
        QCOMPARE(restarted.items.first()->id, QStringLiteral("2"));
    }

    // Of the eight entries, four survive. The number, the bare string, a with its non-object
    // block, and the entry with id 7 are skipped. b gets defaults for every missing member, and
    // c's unknown status and unreadable date fall back to sent and the epoch. The entry without an
    // id gets stored-1, and its string blocks become one text block. d's UTC time is converted to
    // local time.
    void damagedEntriesSkipped()
    {
        MemoryPrefStore prefs;
        prefs.setString(
            kKey,
            QStringLiteral(R"([5,"text",{"id":"a","blocks":[1]},{"id":"b"},)"
                           R"({"id":"c","role":"user","status":"bogus","ts":"not a date",)"
                           R"("blocks":[{"type":"TEXT","text":"x"}]},{"role":"user","blocks":"hi"},)"
                           R"({"id":7,"blocks":{"type":"card","actions":5}},)"
                           R"({"id":"d","status":"failed","ts":"2024-01-02T03:04:05.678Z","att":"/p"}])"));
        MessageManager mm(&prefs);
        QSignalSpy spy(&mm, &MessageManager::changed);
        mm.load();
        // Loading notifies once, however many entries were skipped.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(ids(mm.items), (QStringList{QStringLiteral("b"), QStringLiteral("c"),
                                             QStringLiteral("stored-1"), QStringLiteral("d")}));
        const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0).toLocalTime();
        const QiroMessage &b = *mm.items[0];
        QCOMPARE(b.role, QStringLiteral("qiro"));
        QCOMPARE(b.status, QiroSendStatus::sent);
        QCOMPARE(b.ts, epoch);
        QVERIFY(b.blocks.isEmpty());
        const QiroMessage &c = *mm.items[1];
        QCOMPARE(c.status, QiroSendStatus::sent);
        QCOMPARE(c.ts, epoch);
        QCOMPARE(c.preview(), QStringLiteral("x"));
        QCOMPARE(mm.items[2]->blocks[0].text(), QStringLiteral("hi"));
        const QiroMessage &d = *mm.items[3];
        QCOMPARE(d.status, QiroSendStatus::failed);
        QCOMPARE(d.ts, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 678), Qt::UTC).toLocalTime());
        // A message with an attachment and no blocks previews as the attachment label.
        QCOMPARE(d.preview(), QStringLiteral("📎 ek"));
        QVERIFY(mm.outbox.isEmpty());
        // The skipped entries leave the store with the next write.
        mm.remove(QStringLiteral("none"));
        mm._flushPersist();
        QCOMPARE(int(QiroJson::parse(prefs.getString(kKey)->toStdString()).size()), 4);
    }

    // Entries stored without an id each get one of their own, unlike any other
    // id in the list, kept while the run lasts and written back with the list.
    void entriesWithoutIdGetTheirOwn()
    {
        MemoryPrefStore prefs;
        // The generated ids must differ from each other and from stored-1, which the third entry
        // already carries.
        prefs.setString(kKey, QStringLiteral(R"([{"role":"user","blocks":[{"type":"text","text":"bir"}]},)"
                                             R"({"id":null,"blocks":[{"type":"text","text":"iki"}]},)"
                                             R"({"id":"stored-1","blocks":[{"type":"text","text":"üç"}]},)"
                                             R"({"blocks":[{"type":"text","text":"dört"}]}])"));
        MessageManager mm(&prefs);
        mm.load();
        QCOMPARE(mm.items.size(), 4);
        QStringList got = ids(mm.items);
        QCOMPARE(got[2], QStringLiteral("stored-1"));
        QCOMPARE(QSet<QString>(got.begin(), got.end()).size(), 4);
        // A null id counts as missing; it is not turned into the text null.
        QVERIFY(!got.contains(QStringLiteral("null")));
        QCOMPARE(mm.items[0]->preview(), QStringLiteral("bir"));
        QCOMPARE(mm.items[3]->preview(), QStringLiteral("dört"));
        // Each can be found and removed alone.
        mm.remove(got[1]);
        QCOMPARE(mm.items.size(), 3);
        QCOMPARE(ids(mm.items), (QStringList{got[0], got[2], got[3]}));
        mm._flushPersist();
        MessageManager again(&prefs);
        again.load();
        // The generated ids were written with the list and come back unchanged on reload.
        QCOMPARE(ids(again.items), (QStringList{got[0], got[2], got[3]}));
    }

    void unreadableHistorySetAside_data()
    {
        QTest::addColumn<QString>("stored");
        // One row is cut-off JSON; the other is valid JSON that is not a list.
        QTest::newRow("not JSON") << R"([{"id":"a")";
        QTest::newRow("not a list") << R"({"id":"a"})";
    }

    void unreadableHistorySetAside()
    {
        QFETCH(QString, stored);
        MemoryPrefStore prefs;
        prefs.setString(kKey, stored);
        MessageManager mm(&prefs);
        QSignalSpy spy(&mm, &MessageManager::changed);
        mm.load();
        // An unreadable history is no change: nothing is notified and the list stays empty.
        QCOMPARE(spy.count(), 0);
        QVERIFY(mm.items.isEmpty());
        QCOMPARE(mm.setAsideKey(), kKey + QStringLiteral(".unopened"));
        mm.add(userText(QStringLiteral("n"), QStringLiteral("yeni")));
        mm._flushPersist();
        // After the next write, the old text sits under the set-aside key and the main key holds
        // the new conversation.
        QCOMPARE(prefs.getString(kKey + QStringLiteral(".unopened")), std::optional<QString>(stored));
        QVERIFY(prefs.getString(kKey)->contains(QLatin1String("yeni")));

        // A second unreadable history is kept beside the first, not over it.
        prefs.setString(kKey, QStringLiteral("garbage"));
        MessageManager third(&prefs);
        third.load();
        // The first set-aside key is taken, so this history gets the .2 suffix.
        QCOMPARE(third.setAsideKey(), kKey + QStringLiteral(".unopened.2"));
        QCOMPARE(prefs.getString(kKey + QStringLiteral(".unopened")), std::optional<QString>(stored));
        // Checked straight after load, with no write asked of the manager.
        QCOMPARE(prefs.getString(kKey + QStringLiteral(".unopened.2")),
                 std::optional<QString>(QStringLiteral("garbage")));
    }

    // A load that finds no stored text keeps the conversation in memory and notifies nothing.
    void nothingStoredLeavesConversation()
    {
        MemoryPrefStore prefs;
        MessageManager mm(&prefs);
        mm.add(userText(QStringLiteral("a"), QStringLiteral("x")));
        QSignalSpy spy(&mm, &MessageManager::changed);
        mm._flushPersist();
        prefs.remove(kKey);
        mm.load();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(mm.items.size(), 1);
    }

    void notifiesAndWritesOnlyOnChange_data()
    {
        // Each row gives an operation, then how many change notifications and store writes it must
        // cause. Every row starts from one sending message a that is already written.
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("notifications");
        QTest::addColumn<int>("writes");
        QTest::newRow("markStatus unknown id") << "markUnknown" << 0 << 0;
        QTest::newRow("markStatus known id") << "mark" << 1 << 1;
        // Draining hands out a but changes no message, so nothing is notified or written.
        QTest::newRow("drainOutbox") << "drain" << 0 << 0;
        QTest::newRow("remove absent id") << "removeAbsent" << 1 << 1;
        // An add whose id is already present is ignored.
        QTest::newRow("add with a known id") << "addDuplicate" << 0 << 0;
        // A transcript of only blanks leaves the message as it was.
        QTest::newRow("attachTranscript of blanks") << "transcriptBlank" << 0 << 0;
        QTest::newRow("attachTranscript unknown id") << "transcriptUnknown" << 0 << 0;
        // Three changes in one turn notify three times but are merged into a single write.
        QTest::newRow("three changes in one turn") << "three" << 3 << 1;
        QTest::newRow("clear") << "clear" << 1 << 1;
    }

    void notifiesAndWritesOnlyOnChange()
    {
        QFETCH(QString, op);
        QFETCH(int, notifications);
        QFETCH(int, writes);
        CountingPrefs prefs;
        MessageManager mm(&prefs);
        // Because a is sending, it is in the outbox for the drain row.
        mm.addOptimistic(userText(QStringLiteral("a"), QStringLiteral("x"), QiroSendStatus::sending));
        mm._flushPersist();
        // The setup write is not counted.
        prefs.writes = 0;
        QSignalSpy spy(&mm, &MessageManager::changed);

        if (op == QLatin1String("markUnknown"))
            mm.markStatus(QStringLiteral("zz"), QiroSendStatus::sent);
        else if (op == QLatin1String("mark"))
            mm.markStatus(QStringLiteral("a"), QiroSendStatus::failed);
        else if (op == QLatin1String("drain"))
            QCOMPARE(mm.drainOutbox().size(), 1);
        else if (op == QLatin1String("removeAbsent"))
            mm.remove(QStringLiteral("zz"));
        else if (op == QLatin1String("addDuplicate"))
            mm.add(userText(QStringLiteral("a"), QStringLiteral("y")));
        else if (op == QLatin1String("transcriptBlank"))
            mm.attachTranscript(QStringLiteral("a"), QStringLiteral("  "));
        else if (op == QLatin1String("transcriptUnknown"))
            mm.attachTranscript(QStringLiteral("zz"), QStringLiteral("t"));
        else if (op == QLatin1String("three")) {
            mm.add(userText(QStringLiteral("b"), QStringLiteral("y")));
            mm.markStatus(QStringLiteral("b"), QiroSendStatus::failed);
            mm.attachTranscript(QStringLiteral("b"), QStringLiteral(" son "));
        } else if (op == QLatin1String("clear"))
            mm.clear();

        QCOMPARE(spy.count(), notifications);
        // Writes run after the turn.
        if (writes > 0)
            QTRY_COMPARE_WITH_TIMEOUT(prefs.writes, writes, 10000);
        // One more turn lets any extra write happen before the exact count is checked.
        QCoreApplication::processEvents();
        QCOMPARE(prefs.writes, writes);
        // No write is left waiting once the count is met.
        QVERIFY(!mm._persistPending());
        if (op == QLatin1String("three")) {
            // The merged write holds the final state.
            MessageManager reader(&prefs);
            reader.load();
            // The transcript is stored trimmed, as son without its blanks, in place of b's text
            // block.
            QCOMPARE(reader.byId(QStringLiteral("b"))->blocks[0].text(), QStringLiteral("son"));
            QCOMPARE(reader.byId(QStringLiteral("b"))->status, QiroSendStatus::failed);
        }
        // Clearing writes an empty list.
        if (op == QLatin1String("clear"))
            QCOMPARE(prefs.getString(kKey), std::optional<QString>(QStringLiteral("[]")));
    }

    void outbox()
    {
        MemoryPrefStore prefs;
        MessageManager mm(&prefs);
        auto a = userText(QStringLiteral("a"), QStringLiteral("x"), QiroSendStatus::sending);
        auto b = userText(QStringLiteral("b"), QStringLiteral("y"), QiroSendStatus::sending);
        mm.addOptimistic(a);
        mm.addOptimistic(voice(QStringLiteral("v")));
        mm.addOptimistic(b);
        // A message added as sent does not enter the outbox.
        mm.addOptimistic(userText(QStringLiteral("s"), QStringLiteral("z"), QiroSendStatus::sent));
        // The outbox holds the sending messages in the order they were added.
        QCOMPARE(ids(mm.outbox),
                 (QStringList{QStringLiteral("a"), QStringLiteral("v"), QStringLiteral("b")}));
        QVERIFY(mm.outbox.first() == mm.items.first()); // the same objects

        // sending again keeps it in; sent takes it out.
        mm.markStatus(QStringLiteral("a"), QiroSendStatus::sending);
        QCOMPARE(mm.outbox.size(), 3);
        mm.markStatus(QStringLiteral("a"), QiroSendStatus::sent);
        QCOMPARE(ids(mm.outbox), (QStringList{QStringLiteral("v"), QStringLiteral("b")}));

        // A running upload stays in the outbox when it is drained.
        QCOMPARE(ids(mm.drainOutbox()), QStringList{QStringLiteral("b")});
        // The voice message v, still sending, stays in the outbox.
        QCOMPARE(ids(mm.outbox), QStringList{QStringLiteral("v")});
        // failed takes a message out of the outbox, just as sent does.
        mm.markStatus(QStringLiteral("v"), QiroSendStatus::failed);
        QVERIFY(mm.outbox.isEmpty());

        // Requeuing twice puts b in only once.
        mm._requeue(b);
        mm._requeue(b);
        QCOMPARE(ids(mm.outbox), QStringList{QStringLiteral("b")});
        // Removing a message takes it out of the outbox as well as the list.
        mm.remove(QStringLiteral("b"));
        QVERIFY(mm.outbox.isEmpty());
        QVERIFY(!mm.byId(QStringLiteral("b")));

        // A snapshot does not follow later additions.
        const QList<QiroMessagePtr> snap = mm.messages();
        mm.add(userText(QStringLiteral("c"), QStringLiteral("w")));
        // messages() returns a separate list, so the new c does not appear in snap.
        QCOMPARE(snap.size(), mm.items.size() - 1);

        // Loading keeps the outbox as it is.
        auto w = userText(QStringLiteral("w"), QStringLiteral("q"), QiroSendStatus::sending);
        mm.addOptimistic(w);
        mm._flushPersist();
        // Loading replaces the list from the store but leaves the outbox as it was, and w reads
        // back still sending.
        mm.load();
        QCOMPARE(ids(mm.outbox), QStringList{QStringLiteral("w")});
        QCOMPARE(mm.byId(QStringLiteral("w"))->status, QiroSendStatus::sending);
    }

    // Attaching a transcript to the voice message replaces its blocks with one text block holding
    // the trimmed text.
    void transcriptReplacesBlocks()
    {
        MemoryPrefStore prefs;
        MessageManager mm(&prefs);
        mm.addOptimistic(voice(QStringLiteral("v")));
        mm.attachTranscript(QStringLiteral("v"), QStringLiteral("  Yarın hava nasıl?\n"));
        const QiroMessagePtr v = mm.byId(QStringLiteral("v"));
        QCOMPARE(v->blocks.size(), 1);
        QCOMPARE(v->blocks[0].type, QiroBlockType::text);
        QCOMPARE(v->preview(), QStringLiteral("Yarın hava nasıl?"));
    }

    // Texts are made off the UI thread: a later change always ends in the
    // store, whether its text or an older one is ready first, and a write
    // forced meanwhile is never overwritten by an older text.
    void newestTextWinsOverOnesUnderWay_data()
    {
        // Either the event loop runs the write for the later change, or _flushPersist forces it
        // while the first text is still being made.
        QTest::addColumn<bool>("forceWrite");
        QTest::newRow("two turns") << false;
        QTest::newRow("write forced while under way") << true;
    }
    void newestTextWinsOverOnesUnderWay()
    {
        QFETCH(bool, forceWrite);
        CountingPrefs prefs;
        MessageManager mm(&prefs);
        for (int i = 0; i < 50; ++i)
            mm.add(userText(QStringLiteral("m%1").arg(i), QStringLiteral("metin %1").arg(i)));
        QCoreApplication::processEvents(); // the first copy goes to the worker
        // This change comes after the first text was started, so that text is older than the state
        // to be stored.
        mm.markStatus(QStringLiteral("m7"), QiroSendStatus::failed);
        if (forceWrite)
            mm._flushPersist();
        else
            QCoreApplication::processEvents();
        // Waits up to ten seconds until no text is being made.
        QTRY_VERIFY_WITH_TIMEOUT(!mm._persistUnderWay(), 10000);
        // Every text still under way arrives, and is dropped as older.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        QCoreApplication::processEvents();
        MessageManager reader(&prefs);
        reader.load();
        QCOMPARE(reader.items.size(), 50);
        // The store holds the newer state: all fifty messages, with m7 failed.
        QCOMPARE(reader.byId(QStringLiteral("m7"))->status, QiroSendStatus::failed);
    }

    // A write still waiting when the manager is destroyed is carried out then, not lost.
    void pendingWriteDoneAtTheEnd()
    {
        MemoryPrefStore prefs;
        {
            MessageManager mm(&prefs);
            mm.add(userText(QStringLiteral("last"), QStringLiteral("x")));
            // The write has not run yet when the manager goes out of scope.
            QVERIFY(mm._persistPending());
        }
        QVERIFY(prefs.getString(kKey)->contains(QLatin1String("last")));
    }
};

TIVU_TEST_MAIN(TestMessageManager)
#include "tst_message_manager.moc"
