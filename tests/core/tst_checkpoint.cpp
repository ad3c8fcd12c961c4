// Going back to a checkpoint: whatever frames came after it, the service holds
// what it held then, records shared with a screen included, and says that
// everything changed.
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "core/app_settings.h"
#include "core/service/tivu_service.h"
#include "e2e/e2e.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"
#include "support/test_main.h"

using namespace tivu;

namespace
{

// Builds a "message" frame for a received item in the direct chat with the given id, so it lands
// in history under "direct:<chatId>", for example "direct:1".
Json message(qint64 chatId, qint64 id, const char *text)
{
    return {{"t", "message"},
            {"chatKind", "direct"},
            {"chatId", chatId},
            {"item", {{"id", id}, {"dir", "rcv"}, {"text", text}}}};
}

// What the frames below can change, in a comparable form.
QString describe(const TivuService &s)
{
    // Each piece of state becomes one text line. The whole list is sorted before joining, so hash
    // iteration order and the order of contacts make no difference. Two states compare equal only
    // when these lines match.
    QStringList out;
    for (const Chat &c : s.contacts)
        out << c.key() + QLatin1Char('=') + c.name;
    QStringList keys = s.history.keys();
    keys.sort();
    for (const QString &key : std::as_const(keys)) {
        for (const MsgPtr &m : s.history.value(key))
            out << QStringLiteral("%1/%2:%3 d%4 r%5")
                       .arg(key)
                       .arg(m->id.value_or(-1))
                       .arg(m->text)
                       .arg(m->delivered)
                       .arg(m->reactions().size());
        // A summary line is written only for chats that have a history entry. lastText and unread
        // for other keys are not seen here.
        out << key + QStringLiteral(" last ") + s.lastText.value(key) + QStringLiteral(" unread ") +
                   QString::number(s.unread.value(key));
    }
    // Walkie-talkie groups are compared by key and current text alone; this is the field that a
    // telsizLog frame changes in place.
    for (auto it = s.telsiz.cbegin(); it != s.telsiz.cend(); ++it)
        out << it.key() + QStringLiteral(" telsiz ") + (*it)->text;
    // Early delivery marks are compared only by their count: a mark for a message that is not
    // held, such as item 99 in the test rows, shows up as a change in this number.
    out << QStringLiteral("early %1 missed %2").arg(s.earlyDelivered.size()).arg(s.missedCalls);
    out.sort();
    return out.join(QLatin1Char('\n'));
}

} // namespace

// Every row starts from the state that init builds. It takes a checkpoint, feeds the row's frames,
// rolls back, and checks that the state, the identity of the shared records and the change signal
// are all as they were.
class TestCheckpoint : public QObject
{
    Q_OBJECT

    std::unique_ptr<TivuService> svc;

    // Sends the JSON to _onData as text, the way it would arrive from the connection.
    void feed(const Json &j) { svc->_onData(QString::fromStdString(j.dump())); }

private Q_SLOTS:
    void init()
    {
        settings().load(std::make_unique<MemoryPrefStore>());
        SecretStore::setInstance(std::make_unique<MemorySecretStore>());
        E2E::reset();
        svc = std::make_unique<TivuService>();
        // The starting state has two contacts, two messages in direct:1 (ids 10 and 11) and
        // walkie-talkie group "7". Each test row changes at least one of these.
        feed({{"t", "state"},
              {"contacts", {{{"contactId", 1}, {"name", "Bora"}}, {{"contactId", 2}, {"name", "Cem"}}}},
              {"groups", Json::array()},
              {"channels", Json::array()}});
        feed(message(1, 10, "merhaba"));
        feed(message(1, 11, "nasılsın"));
        feed({{"t", "telsizData"},
              {"group", "7"},
              {"owner", "u1"},
              {"members", {"u1"}},
              {"speakers", Json::array()}});
        // Lets anything these frames queued on the event loop run now. Otherwise it could run
        // later, after the checkpoint, and be counted by the test's signal spy.
        QCoreApplication::processEvents();
    }
    void cleanup() { svc.reset(); }

    void rollBackUndoesWhatCameAfter_data()
    {
        QTest::addColumn<Json>("frames");
        QTest::newRow("new message") << Json::array({message(1, 12, "yeni"), message(2, 20, "selam")});
        QTest::newRow("reaction on a held message") << Json::array({{{"t", "reaction"},
                                                                     {"chatKind", "direct"},
                                                                     {"chatId", 1},
                                                                     {"itemId", 10},
                                                                     {"emoji", "👍"},
                                                                     {"add", true}}});
        // Item 11 is held, so it is marked delivered. Item 99 is not held, so it becomes an early
        // mark.
        QTest::newRow("delivery marks, one early")
            << Json::array({{{"t", "delivered"}, {"chatKind", "direct"}, {"chatId", 1}, {"itemId", 11}},
                            {{"t", "delivered"}, {"chatKind", "direct"}, {"chatId", 1}, {"itemId", 99}}});
        // telsizLog replaces the text of group 7, and telsizData adds a second group, 8.
        QTest::newRow("walkie-talkie text changed in place")
            << Json::array({{{"t", "telsizLog"}, {"group", "7"}, {"text", "kanal"}},
                            {{"t", "telsizData"}, {"group", "8"}, {"owner", "u2"}, {"members", {"u2"}}}});
        // A full state frame replaces the contact list with one new contact. Rolling back must
        // restore both of the old contacts.
        QTest::newRow("a new state") << Json::array({{{"t", "state"},
                                                      {"contacts", {{{"contactId", 3}, {"name", "Deniz"}}}},
                                                      {"groups", Json::array()},
                                                      {"channels", Json::array()}}});
    }
    void rollBackUndoesWhatCameAfter()
    {
        QFETCH(Json, frames);
        const QString before = describe(*svc);
        // A screen holding a message keeps the service's own record.
        const MsgPtr held = svc->history.value(QStringLiteral("direct:1")).first();
        // Taken after `held` is captured, so the checkpoint refers to that same record.
        const auto point = svc->checkpoint();
        // The same checkpoint is used twice, which shows that rolling back to it leaves it usable
        // for a later roll back.
        for (int round = 0; round < 2; ++round) {
            for (const Json &f : frames)
                feed(f);
            QCoreApplication::processEvents();
            QVERIFY(describe(*svc) != before);
            // Created only after processEvents, so it records only the signals that follow from
            // rollBack.
            QSignalSpy deltas(svc.get(), &TivuService::delta);
            svc->rollBack(*point);
            QCOMPARE(describe(*svc), before);
            // The rollback gives back the very object the screen holds, not an equal copy. A
            // pointer comparison is what proves it.
            QCOMPARE(svc->history.value(QStringLiteral("direct:1")).first().get(), held.get());
            QCoreApplication::processEvents();
            // Exactly one change signal, marked as covering everything, tells screens to reload
            // all their state rather than patch it.
            QCOMPARE(deltas.size(), 1);
            QVERIFY(deltas[0].at(0).value<ServiceDelta>().all);
        }
        // Later frames find the records again by their ids.
        feed({{"t", "delivered"}, {"chatKind", "direct"}, {"chatId", 1}, {"itemId", 10}});
        // The delivery frame for id 10 reaches the record held since before both rollbacks, so the
        // restored history still maps ids to those same objects.
        QVERIFY(held->delivered);
    }
};

TIVU_TEST_MAIN(TestCheckpoint)
#include "tst_checkpoint.moc"
