#include "support/test_main.h"

#include "core/app_settings.h"
#include "core/push_service.h"
#include "core/service/first_frame.h"
#include "core/translate_service.h"
#include "platform/pref_store.h"

#include <QSignalSpy>

using namespace tivu;

using Data = QMap<QString, QString>;

class HooksTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // settings() takes ownership of the store; _store keeps a non-owning pointer so tests can
        // seed and inspect the same store directly.
        auto store = std::make_unique<MemoryPrefStore>();
        _store = store.get();
        settings().load(std::move(store));
    }

    void resetSounds_data()
    {
        QTest::addColumn<bool>("call");
        QTest::addColumn<QString>("stored");
        // Each row names the store key that the matching reset must clear.
        QTest::newRow("call sound") << true << QStringLiteral("set.ntf.ringtonePath");
        QTest::newRow("message sound") << false << QStringLiteral("set.ntf.soundPath");
    }
    // The key is seeded with a path first. The reset must emit changed exactly once and store an
    // empty string rather than remove the key; the has_value check tells those two apart.
    void resetSounds()
    {
        QFETCH(bool, call);
        QFETCH(QString, stored);
        _store->setString(stored, QStringLiteral("/home/u/zil.mp3"));
        QSignalSpy spy(&settings(), &AppSettings::changed);
        if (call)
            PushService::resetCallSound();
        else
            PushService::resetMessageSound();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(_store->getString(stored), QString());
        QVERIFY(_store->getString(stored).has_value());
    }

    // Picking a sound fails in this build, with and without the argument.
    void pickingASoundFails()
    {
        QCOMPARE(PushService::pickMessageSound(), false);
        QCOMPARE(PushService::pickMessageSound(true), false);
    }

    void translationYieldsNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("turkish") << QStringLiteral("Merhaba, nasılsın?");
        QTest::newRow("empty") << QString();
        QTest::newRow("emoji") << QStringLiteral("👍🔒");
    }
    // Translation and language detection give nothing for any text, including empty text and
    // emoji-only text.
    void translationYieldsNothing()
    {
        QFETCH(QString, text);
        QVERIFY(!translateService().translate(text, QStringLiteral("tr"), QStringLiteral("en")));
        QVERIFY(!translateService().detectLanguage(text));
    }

    // A non-empty setting beats the device locale. Otherwise the locale's current ISO code is used
    // (he, id, yi rather than iw, in, ji), and the C locale maps to en.
    void targetLang_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QLocale>("device");
        QTest::addColumn<QString>("expected");
        QTest::newRow("turkish device") << QString() << QLocale(QLocale::Turkish, QLocale::Turkey) << "tr";
        QTest::newRow("setting wins")
            << QStringLiteral("de") << QLocale(QLocale::Turkish, QLocale::Turkey) << "de";
        QTest::newRow("hebrew, not iw") << QString() << QLocale(QLocale::Hebrew, QLocale::Israel) << "he";
        QTest::newRow("indonesian, not in") << QString() << QLocale(QLocale::Indonesian) << "id";
        QTest::newRow("yiddish, not ji") << QString() << QLocale(QLocale::Yiddish) << "yi";
        QTest::newRow("C locale") << QString() << QLocale::c() << "en";
    }
    void targetLang()
    {
        QFETCH(QString, setting);
        QFETCH(QLocale, device);
        QFETCH(QString, expected);
        QCOMPARE(TranslateService::targetLangFor(setting, device), expected);
    }

    // targetLang reads the translate.targetLang setting and, once it is empty again, falls back to
    // the system locale's code. Clearing it also leaves the shared store at its default for later
    // tests.
    void targetLangReadsTheSetting()
    {
        settings().setStr(QStringLiteral("translate.targetLang"), QStringLiteral("ja"));
        QCOMPARE(translateService().targetLang(), QStringLiteral("ja"));
        settings().setStr(QStringLiteral("translate.targetLang"), QString());
        QCOMPARE(translateService().targetLang(), TranslateService::languageCode(QLocale::system()));
    }

    // A null expected title means no notification, which is distinct from an empty title.
    void pushCallTitle_data()
    {
        QTest::addColumn<Data>("data");
        QTest::addColumn<QString>("title"); // null: no notification
        QTest::newRow("call") << Data{{"screen", "incoming_call"}, {"fromName", "Ayşe"}} << "Ayşe";
        QTest::newRow("call, no name") << Data{{"screen", "incoming_call"}} << "Tivu";
        // A group call joins the group name and the caller's name with " · "; the next rows show
        // the fallbacks used when names are missing.
        QTest::newRow("group call") << Data{{"screen", "group_call"},
                                            {"fromName", "Ayşe"},
                                            {"groupName", "Aile"}}
                                    << "Aile · Ayşe";
        QTest::newRow("group call, no names") << Data{{"screen", "group_call"}} << "Grup · Tivu";
        QTest::newRow("chat message") << Data{{"screen", "chat"}, {"fromName", "Ayşe"}} << QString();
        QTest::newRow("no screen") << Data{{"fromName", "Ayşe"}} << QString();
    }
    void pushCallTitle()
    {
        QFETCH(Data, data);
        QFETCH(QString, title);
        const std::optional<QString> got = tivu::pushCallTitle(data);
        // A title must come back exactly for the rows whose expected title is not null.
        QCOMPARE(got.has_value(), !title.isNull());
        if (got)
            QCOMPARE(*got, title);
        _pushBgHandler(data); // must end quietly whatever the data
    }

    // Work that waits for the first frame runs once at release, in order,
    // unless its context went first; after release, and when nothing is held,
    // it runs at once.
    void firstFrameWork()
    {
        QStringList ran;
        QObject stays;
        auto goes = std::make_unique<QObject>();
        // With nothing held, the work runs synchronously inside after().
        first_frame::after(&stays, [&] { ran << QStringLiteral("not held"); });
        QCOMPARE(ran, QStringList{QStringLiteral("not held")});
        ran.clear();

        first_frame::hold();
        first_frame::after(&stays, [&] { ran << QStringLiteral("first"); });
        first_frame::after(goes.get(), [&] { ran << QStringLiteral("gone"); });
        first_frame::after(&stays, [&] {
            ran << QStringLiteral("second");
            // Work added while release() is running is still run in that same release, after the
            // work that added it.
            first_frame::after(&stays, [&] { ran << QStringLiteral("asked at release"); });
        });
        QVERIFY(ran.isEmpty());
        // The context is deleted before release, so its queued work never runs.
        goes.reset();
        first_frame::release();
        QCOMPARE(ran, (QStringList{QStringLiteral("first"), QStringLiteral("second"),
                                   QStringLiteral("asked at release")}));
        first_frame::release(); // twice is harmless
        first_frame::after(&stays, [&] { ran << QStringLiteral("later"); });
        QCOMPARE(ran.last(), QStringLiteral("later"));
    }

    // The hook must neither emit changed nor write any key to the store.
    void platformHookDoesNothing()
    {
        QSignalSpy spy(&settings(), &AppSettings::changed);
        const QStringList before = _store->keys();
        pushPlatformHook();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(_store->keys(), before);
    }

private:
    // Non-owning; the store belongs to settings().
    MemoryPrefStore *_store = nullptr;
};

TIVU_TEST_MAIN(HooksTest)
#include "tst_hooks.moc"
