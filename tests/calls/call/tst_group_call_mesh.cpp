// The rules of a group call that need no page: ids, candidates, the grid, ICE.
#include "calls/call/group_call_mesh.h"
#include "support/test_main.h"

using namespace tivu;
using namespace tivu::groupcall;
using nlohmann::json;

// Checks the group-call helpers that need no window: reading participant ids from JSON, grid
// columns and header text, ICE candidate parsing, the caps on early candidates and the choice of
// ICE servers.
class TstGroupCallMesh : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a JSON text with the expected id. Strings and whole numbers give an id,
    // including negatives and the largest unsigned 64-bit value. A fraction, empty text, null, a
    // bool, an object and a 200-character string give none.
    void participantIds_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("id"); // "-" for none
        QTest::newRow("text") << "\"u7\""
                              << "u7";
        QTest::newRow("integer") << "42"
                                 << "42";
        QTest::newRow("negative") << "-3"
                                  << "-3";
        QTest::newRow("big unsigned") << "18446744073709551615"
                                      << "18446744073709551615";
        QTest::newRow("fraction") << "4.5"
                                  << "-";
        QTest::newRow("empty text") << "\"\""
                                    << "-";
        QTest::newRow("null") << "null"
                              << "-";
        QTest::newRow("bool") << "true"
                              << "-";
        QTest::newRow("object") << "{\"uid\":1}"
                                << "-";
        // Two hundred 'a' characters in quotes are refused while "u7" is accepted, so the length
        // limit on text ids lies somewhere between those two lengths.
        QTest::newRow("overlong") << ("\"" + QString(200, QLatin1Char('a')) + "\"") << "-";
    }

    void participantIds()
    {
        QFETCH(QString, value);
        QFETCH(QString, id);
        // value_or maps "no id" to "-" so it can be compared with the column.
        const auto got = participantId(json::parse(value.toStdString()));
        QCOMPARE(got.value_or(QStringLiteral("-")), id);
        // The same value nested under "uid" and read with that key must give the same answer, so
        // the bare form and the keyed form agree for every row.
        QCOMPARE(participantId(json{{"uid", json::parse(value.toStdString())}}, "uid").value_or("-"), id);
    }

    // The rows match the smallest n with n*n >= tiles. For example, 5 tiles give 3 columns because
    // a 2 by 2 grid holds only 4.
    void gridAndHeader_data()
    {
        QTest::addColumn<int>("tiles");
        QTest::addColumn<int>("columns");
        QTest::newRow("alone") << 1 << 1;
        QTest::newRow("two") << 2 << 2;
        QTest::newRow("four") << 4 << 2;
        QTest::newRow("five") << 5 << 3;
        QTest::newRow("nine") << 9 << 3;
    }

    void gridAndHeader()
    {
        QFETCH(int, tiles);
        QFETCH(int, columns);
        QCOMPARE(gridColumns(tiles), columns);
        // The header is the tile count, the fixed " kişi · " separator and the status text passed
        // in. For example, 4 tiles give "4 kişi · " followed by the status.
        QCOMPARE(headerCount(tiles, QStringLiteral("Bağlandı")), QString::number(tiles) + " kişi · Bağlandı");
    }

    // A missing or null sdpMid reads as "" and a missing or null sdpMLineIndex reads as -1. A
    // candidate that is not a string, a line given as text, a negative line or a non-object input
    // rejects the whole entry.
    void candidates_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("mid");
        QTest::addColumn<int>("line");
        QTest::newRow("whole")
            << R"({"candidate":"candidate:1 1 UDP 1 10.0.0.1 9 typ host","sdpMid":"0","sdpMLineIndex":1})"
            << true << "0" << 1;
        QTest::newRow("no line: found by mid")
            << R"({"candidate":"c","sdpMid":"audio0"})" << true << "audio0" << -1;
        QTest::newRow("nulls") << R"({"candidate":"c","sdpMid":null,"sdpMLineIndex":null})" << true << ""
                               << -1;
        QTest::newRow("no candidate") << R"({"sdpMid":"0","sdpMLineIndex":0})" << false << "" << 0;
        QTest::newRow("candidate of another type") << R"({"candidate":5})" << false << "" << 0;
        QTest::newRow("line as text") << R"({"candidate":"c","sdpMLineIndex":"0"})" << false << "" << 0;
        QTest::newRow("negative line") << R"({"candidate":"c","sdpMLineIndex":-2})" << false << "" << 0;
        QTest::newRow("not an object") << R"(["c"])" << false << "" << 0;
    }

    void candidates()
    {
        QFETCH(QString, data);
        QFETCH(bool, ok);
        QFETCH(QString, mid);
        QFETCH(int, line);
        const auto c = candidateFrom(json::parse(data.toStdString()));
        QCOMPARE(c.has_value(), ok);
        // For rejected rows only the absence of a result is checked, because mid and line carry
        // placeholder values there.
        if (!ok)
            return;
        QCOMPARE(c->sdpMid, mid);
        QCOMPARE(c->sdpMLineIndex, line);
        // What this side sends reads back the same.
        QCOMPARE(candidateFrom(candidateJson(*c)), c);
    }

    // EarlyCandidates holds at most kMaxEarlyPeers participants with at most kMaxCandidatesPerPeer
    // candidates each. add returns false and stores nothing once either cap is reached.
    void earlyCandidateCaps()
    {
        EarlyCandidates early;
        // Fills every participant slot, ids "0" upward, with one candidate each.
        for (int p = 0; p < kMaxEarlyPeers; ++p)
            QVERIFY(early.add(QString::number(p), {QStringLiteral("c"), {}, 0}));
        QVERIFY(!early.add(QStringLiteral("one too many"), {QStringLiteral("c"), {}, 0}));
        QVERIFY(!early.contains(QStringLiteral("one too many")));
        // The loop starts at 1 because participant "0" already holds one candidate, so it ends
        // exactly at the per-participant cap.
        for (int i = 1; i < kMaxCandidatesPerPeer; ++i)
            QVERIFY(early.add(QStringLiteral("0"), {QString::number(i), {}, 0}));
        QVERIFY(!early.add(QStringLiteral("0"), {QStringLiteral("x"), {}, 0}));
        // take hands back every candidate in arrival order and drops the participant. The count
        // falls to one below the cap, which lets "new" in and brings it back to kMaxEarlyPeers.
        const QList<IceCandidate> taken = early.take(QStringLiteral("0"));
        QCOMPARE(taken.size(), kMaxCandidatesPerPeer);
        QCOMPARE(taken.at(1).candidate, QStringLiteral("1")); // arrival order
        // Taking one frees its place for another participant.
        QVERIFY(early.add(QStringLiteral("new"), {QStringLiteral("c"), {}, 0}));
        QCOMPARE(early.peers(), kMaxEarlyPeers);
    }

    // An empty array and a null value both fall back to rtcDefaultIceServers. A non-empty list is
    // used as given, with its URLs kept.
    void iceServers()
    {
        QCOMPARE(iceConfig(json::array()), rtcDefaultIceServers());
        QCOMPARE(iceConfig(json()), rtcDefaultIceServers());
        const auto own = iceConfig(json::array({{{"urls", "stun:127.0.0.1:3478"}}}));
        QCOMPARE(own.size(), 1);
        QCOMPARE(own.first().urls, QStringList{QStringLiteral("stun:127.0.0.1:3478")});
    }
};

TIVU_TEST_MAIN(TstGroupCallMesh)
#include "tst_group_call_mesh.moc"
