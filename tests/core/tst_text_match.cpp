// The Turkish name matching of the list filters, and which bar follows a
// command that may have been dropped offline.
#include "support/test_main.h"

#include "core/app_snack.h"
#include "core/service/sent_confirmation.h"
#include "core/text_match.h"

using namespace tivu;

class TextMatchTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a chat name, a filter and whether the name should match. The filter must
    // appear in the name as one continuous piece after folding.
    void matches_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("match");
        // Dotted and dotless I, both cases, every direction.
        QTest::newRow("iş finds İş") << "İş Ekibi"
                                     << "iş" << true;
        QTest::newRow("İŞ finds iş") << "proje iş listesi"
                                     << "İŞ" << true;
        QTest::newRow("ELİF finds Elif") << "Elif Kaya"
                                         << "ELİF" << true;
        QTest::newRow("ELIF finds Elif") << "Elif Kaya"
                                         << "ELIF" << true;
        QTest::newRow("ışık finds IŞIK") << "IŞIK Ailesi"
                                         << "ışık" << true;
        QTest::newRow("IŞIK finds ışık") << "ışık"
                                         << "IŞIK" << true;
        QTest::newRow("linux finds LINUX") << "LINUX Ekibi"
                                           << "linux" << true;
        QTest::newRow("dotless finds English i") << "Linux Ekibi"
                                                 << "lınux" << true;
        // The dot as a mark of its own, as a lower-cased İ outside Turkish gives it.
        QTest::newRow("combining dot in the name") << QStringLiteral("i\u0307ş ekibi") << "İş" << true;
        QTest::newRow("combining dot in the filter") << "İş Ekibi" << QStringLiteral("i\u0307ş") << true;
        QTest::newRow("decomposed İ") << QStringLiteral("I\u0307zmir") << "izmir" << true;
        // Only the i forms are merged: Ş keeps its cedilla when folded, so it doesn't match a
        // plain s.
        QTest::newRow("other letters keep their marks") << "Şirket"
                                                        << "sirket" << false;
        QTest::newRow("ş both cases") << "ŞİRKET Duyuruları"
                                      << "şirket duyuru" << true;
        QTest::newRow("ğüöç both cases") << "Gönüllü Çağrı"
                                         << "GÖNÜLLÜ ÇAĞ" << true;
        QTest::newRow("no match") << "Elif Kaya"
                                  << "zeynep" << false;
        // An empty filter matches any name, even an empty one.
        QTest::newRow("empty filter") << "Elif Kaya"
                                      << "" << true;
        QTest::newRow("empty filter, empty name") << ""
                                                  << "" << true;
        // The lone combining dot is dropped when folded, leaving an empty filter, which matches
        // like the row above.
        QTest::newRow("only a dot mark") << "Elif" << QStringLiteral("\u0307") << true;
        // The whole filter must be found, so "ali veli" in "Ali" fails even though its first word
        // matches.
        QTest::newRow("filter longer than the name") << "Ali"
                                                     << "ali veli" << false;
        // "İ 🚀" folds to "i 🚀", which is found at the end of "ekibi 🚀". The emoji takes part in
        // the match unchanged.
        QTest::newRow("emoji stay as they are") << "Proje Ekibi 🚀"
                                                << "İ 🚀" << true;
    }

    void matches()
    {
        QFETCH(QString, name);
        QFETCH(QString, filter);
        QFETCH(bool, match);
        // The second check passes the filter already folded, so folding a folded filter must not
        // change the result.
        QCOMPARE(matchesFilter(name, filter), match);
        // A filter stored folded gives the same answer.
        QCOMPARE(matchesFilter(name, foldTurkish(filter)), match);
    }

    void foldedForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("ascii") << "Proje EKİBİ"
                               << "proje ekibi";
        // Dotted capital, plain capital, dotless and plain small i all fold to the same letter.
        QTest::newRow("four i") << "İIıi"
                                << "iiii";
        QTest::newRow("dot mark dropped") << QStringLiteral("ki\u0307şi") << "kişi";
        // S followed by a combining cedilla lowercases and joins into the single letter ş.
        QTest::newRow("composed again") << QStringLiteral("S\u0327EN") << "şen";
        QTest::newRow("empty") << ""
                               << "";
    }

    void foldedForm()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(foldTurkish(text), folded);
        // Folding is idempotent: folding the folded form changes nothing.
        QCOMPARE(foldTurkish(folded), folded);
    }

    void confirmationOnlyWhenSent_data()
    {
        QTest::addColumn<bool>("sent");
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("shownMs");
        const QString offline = QStringLiteral("Bağlantı yok — yeniden bağlanılıyor, birazdan tekrar dene");
        QTest::newRow("sent, short") << true << kSnackSoon << "“Aile” silindi" << kSnackSoon;
        QTest::newRow("sent, default") << true << kSnackDefault << "“Aile” silindi" << kSnackDefault;
        // When the command was dropped, the given text is replaced by the offline notice, and the
        // display time becomes kSnackDefault whatever ms was asked for. Sent rows keep both the
        // text and the time.
        QTest::newRow("dropped") << false << kSnackSoon << offline << kSnackDefault;
    }

    void confirmationOnlyWhenSent()
    {
        QFETCH(bool, sent);
        QFETCH(int, ms);
        QFETCH(QString, text);
        QFETCH(int, shownMs);
        const SentConfirmation c = sentConfirmation(sent, QStringLiteral("“Aile” silindi"), ms);
        QCOMPARE(c.text, text);
        QCOMPARE(c.ms, shownMs);
    }
};

TIVU_TEST_MAIN(TextMatchTest)
#include "tst_text_match.moc"
