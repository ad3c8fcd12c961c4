// Numbers and collections the server controls: counts stop at their limits,
// and what events can add without end is capped.
#include <QtTest>

#include <limits>
#include <memory>

#include "core/app_settings.h"
#include "core/service/chat_edits.h"
#include "core/service/tivu_service.h"
#include "e2e/e2e.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"
#include "support/test_main.h"

using namespace tivu;

class TestBounds : public QObject
{
    Q_OBJECT

    std::unique_ptr<TivuService> svc;

    void feed(const Json &j) { svc->_onData(QString::fromStdString(j.dump())); }

    static Json reaction(const Json &emoji, bool add)
    {
        return {{"t", "reaction"}, {"chatKind", "direct"}, {"chatId", 1},
                {"itemId", 5},     {"emoji", emoji},       {"add", add}};
    }

    void history(const Json &reactions)
    {
        feed({{"t", "history"},
              {"chatKind", "direct"},
              {"chatId", 1},
              {"items", {{{"id", 5}, {"dir", "rcv"}, {"text", "a"}, {"reactions", reactions}}}}});
    }

    Reactions reactionsNow() { return svc->history.value(QStringLiteral("direct:1")).value(0)->reactions(); }

private Q_SLOTS:
    void init()
    {
        settings().load(std::make_unique<MemoryPrefStore>());
        SecretStore::setInstance(std::make_unique<MemorySecretStore>());
        E2E::reset();
        svc = std::make_unique<TivuService>();
    }

    void cleanup() { svc.reset(); }

    void reactionCountAtLimit_data()
    {
        QTest::addColumn<nlohmann::json>("count");
        QTest::addColumn<bool>("add");
        QTest::addColumn<nlohmann::json>("after"); // null: the entry is gone

        constexpr qint64 max = std::numeric_limits<qint64>::max();
        constexpr qint64 min = std::numeric_limits<qint64>::min();
        QTest::newRow("add at the largest count stays there") << Json(max) << true << Json(max);
        QTest::newRow("add one below the largest reaches it") << Json(max - 1) << true << Json(max);
        QTest::newRow("remove at the smallest count removes it") << Json(min) << false << Json();
        QTest::newRow("remove from the largest counts down") << Json(max) << false << Json(max - 1);
    }

    void reactionCountAtLimit()
    {
        QFETCH(nlohmann::json, count);
        QFETCH(bool, add);
        QFETCH(nlohmann::json, after);
        history({{{"emoji", "👍"}, {"count", count}}});
        feed(reaction("👍", add));
        const Reactions rs = reactionsNow();
        if (after.is_null()) {
            QVERIFY(rs.empty());
            return;
        }
        QCOMPARE(rs.size(), size_t(1));
        QCOMPARE(rs[0]["count"], after);
        QCOMPARE(rs[0]["mine"], Json(add));
    }

    void distinctReactionsCapped()
    {
        history(Json::array());
        const int cap = int(TivuService::kMaxReactionsPerMsg);
        for (int i = 0; i < cap + 20; ++i)
            feed(reaction("e" + std::to_string(i), true));
        Reactions rs = reactionsNow();
        QCOMPARE(rs.size(), size_t(cap));
        QCOMPARE(rs.back()["emoji"], Json("e" + std::to_string(cap - 1)));
        // Reactions already shown still count, and a freed place can be taken.
        feed(reaction("e0", true));
        feed(reaction("e1", false));
        feed(reaction("new", true));
        rs = reactionsNow();
        QCOMPARE(rs.size(), size_t(cap));
        QCOMPARE(rs.front()["count"], Json(2));
        QCOMPARE(rs.back()["emoji"], Json("new"));
    }

    void earlyDeliveryMarksCapped()
    {
        const qsizetype cap = TivuService::kMaxEarlyDelivered;
        for (qint64 id = 1; id <= cap + 500; ++id)
            feed({{"t", "delivered"}, {"chatKind", "direct"}, {"chatId", 1}, {"itemId", id}});
        QCOMPARE(svc->earlyDelivered.size(), cap);
        // The oldest marks made room, and only they: the rest are the newest.
        for (qint64 id = 1; id <= cap + 500; ++id)
            QVERIFY2(svc->earlyDelivered.contains(id) == (id > 500), qPrintable(QString::number(id)));
        // The newest mark is kept and still applies to its message.
        QVERIFY(svc->earlyDelivered.contains(cap + 500));
        feed({{"t", "message"},
              {"chatKind", "direct"},
              {"chatId", 1},
              {"item", {{"id", cap + 500}, {"dir", "snd"}}}});
        QVERIFY(svc->history.value(QStringLiteral("direct:1")).value(0)->delivered);
        QCOMPARE(svc->earlyDelivered.size(), cap - 1);
        // A mark used up and made again (for a message not held) counts as
        // new: the next one to go is the oldest left (501), not it.
        feed({{"t", "delivered"}, {"chatKind", "direct"}, {"chatId", 2}, {"itemId", cap + 500}});
        feed({{"t", "delivered"}, {"chatKind", "direct"}, {"chatId", 2}, {"itemId", cap + 501}});
        QCOMPARE(svc->earlyDelivered.size(), cap);
        QVERIFY(!svc->earlyDelivered.contains(501));
        QVERIFY(svc->earlyDelivered.contains(502));
        QVERIFY(svc->earlyDelivered.contains(cap + 500));
    }

    void walkieTalkieEntriesCapped()
    {
        const qsizetype cap = TivuService::kMaxTelsizGroups;
        for (qsizetype i = 0; i < cap + 50; ++i)
            feed({{"t", "telsizData"}, {"group", "g" + std::to_string(i)}});
        QCOMPARE(svc->telsiz.size(), cap);
        // The groups heard from longest ago made room, and only they.
        for (qsizetype i = 0; i < cap + 50; ++i)
            QVERIFY2(svc->telsiz.contains(QStringLiteral("g%1").arg(i)) == (i >= 50),
                     qPrintable(QString::number(i)));
        const QString newest = QStringLiteral("g%1").arg(cap + 49);
        QVERIFY(svc->telsiz.contains(newest));
        // A known group is replaced in place, never counted twice.
        feed({{"t", "telsizData"}, {"group", toStd(newest)}, {"everyone", false}});
        QCOMPARE(svc->telsiz.size(), cap);
        QVERIFY(!svc->telsiz.value(newest)->everyone);
        // A group heard from again is the newest: the next new one replaces
        // the oldest other (g51), not it.
        feed({{"t", "telsizData"}, {"group", "g50"}});
        feed({{"t", "telsizData"}, {"group", "yeni"}});
        QCOMPARE(svc->telsiz.size(), cap);
        QVERIFY(svc->telsiz.contains(QStringLiteral("g50")));
        QVERIFY(!svc->telsiz.contains(QStringLiteral("g51")));
        QVERIFY(svc->telsiz.contains(QStringLiteral("yeni")));
    }

    // The edit counter's table holds at most so many chats; when it starts
    // again, no chat may show a count it showed before, or a screen would
    // take a changed history for an unchanged one.
    void editCounterTableCapped_data()
    {
        QTest::addColumn<int>("notesBefore");
        QTest::newRow("never noted") << 0;
        QTest::newRow("noted once") << 1;
        QTest::newRow("noted most") << 40;
    }

    void editCounterTableCapped()
    {
        QFETCH(int, notesBefore);
        const QString key = QStringLiteral("direct:%1").arg(notesBefore);
        for (int i = 0; i < notesBefore; ++i)
            chat_edits::note(key);
        const quint64 before = chat_edits::count(key);
        for (qsizetype i = 0; i <= chat_edits::kMaxChats; ++i)
            chat_edits::note(QStringLiteral("group:%1").arg(i));
        QVERIFY(chat_edits::chatsCounted() <= chat_edits::kMaxChats);
        const quint64 after = chat_edits::count(key);
        QVERIFY2(after > before, qPrintable(QStringLiteral("%1 then %2").arg(before).arg(after)));
        chat_edits::note(key);
        QVERIFY(chat_edits::count(key) > after);
    }

    void countersStopAtTheirLimit()
    {
        svc->unread[QStringLiteral("direct:1")] = std::numeric_limits<int>::max();
        svc->missedCalls = std::numeric_limits<int>::max();
        feed(
            {{"t", "message"}, {"chatKind", "direct"}, {"chatId", 1}, {"item", {{"id", 9}, {"dir", "rcv"}}}});
        feed({{"t", "callOffer"}, {"from", 1}});
        QCOMPARE(svc->unread.value(QStringLiteral("direct:1")), std::numeric_limits<int>::max());
        QCOMPARE(svc->missedCalls, std::numeric_limits<int>::max());
    }
};

TIVU_TEST_MAIN(TestBounds)
#include "tst_bounds.moc"
