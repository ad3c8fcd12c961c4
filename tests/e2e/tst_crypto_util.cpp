/*
 * Checks the strict helpers that the end-to-end encryption code relies on: base64 decoding and
 * encoding, bounded decoding into a fixed buffer, strict UTF-8 decoding, and the SecureBytes
 * container. Each base64 row is fed to both the ordinary decoder and the secret-buffer decoder,
 * which must agree on acceptance and output. Every accepted input must also re-encode to exactly
 * the same text. initTestCase starts libsodium before any other slot runs.
 */
#include "support/test_main.h"

#include "e2e/crypto_util.h"

#include <sodium.h>

using namespace tivu;

class CryptoUtilTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(sodium_init() >= 0); }

    // Rejected rows carry an empty byte array that is never compared. "AB==" is refused because
    // its second character sets low bits that a single decoded byte discards, and "AAB=" leaves
    // stray low bits in its last character the same way. Only the spelling with those bits zero is
    // accepted.
    void base64Strict_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QString() << true << QByteArray();
        QTest::newRow("one byte") << QStringLiteral("AA==") << true << QByteArray(1, '\0');
        QTest::newRow("two bytes") << QStringLiteral("AAE=") << true << QByteArray("\x00\x01", 2);
        QTest::newRow("all alphabet") << QStringLiteral("+/+/") << true << QByteArray("\xfb\xff\xbf", 3);
        QTest::newRow("missing padding") << QStringLiteral("AA") << false << QByteArray();
        QTest::newRow("short group") << QStringLiteral("AAA") << false << QByteArray();
        QTest::newRow("url alphabet") << QStringLiteral("A-_A") << false << QByteArray();
        QTest::newRow("trailing newline") << QStringLiteral("AA==\n") << false << QByteArray();
        QTest::newRow("inner space") << QStringLiteral("A A=") << false << QByteArray();
        QTest::newRow("non-canonical bits") << QStringLiteral("AB==") << false << QByteArray();
        QTest::newRow("data after padding") << QStringLiteral("AA==AA==") << false << QByteArray();
        QTest::newRow("padding inside") << QStringLiteral("A=AA") << false << QByteArray();
        QTest::newRow("three pads") << QStringLiteral("A===") << false << QByteArray();
        QTest::newRow("only pads") << QStringLiteral("====") << false << QByteArray();
        QTest::newRow("non-canonical one pad") << QStringLiteral("AAB=") << false << QByteArray();
        QTest::newRow("long") << QStringLiteral("TWVyaGFiYSBkw7xueWEh") << true
                              << QByteArray("Merhaba d\xc3\xbcnya!");
        QTest::newRow("non-ASCII") << QStringLiteral("AAé=") << false << QByteArray();
        // Its low byte is 'A': a decoder that drops the high byte would accept it.
        QTest::newRow("wide char") << (QString(QChar(0x0141)) + QStringLiteral("AAA")) << false
                                   << QByteArray();
    }
    // Re-encoding every accepted row proves there is only one accepted spelling per byte string.
    // For example, "AAE=" decodes to bytes 00 01, and those bytes encode back to "AAE=".
    void base64Strict()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QByteArray, bytes);
        const auto decoded = cryptoutil::base64Decode(text);
        QCOMPARE(decoded.has_value(), ok);
        // The constant-time decoder for secrets follows the same rules.
        SecureBytes secret;
        QCOMPARE(cryptoutil::base64DecodeSecret(text, secret), ok);
        if (ok) {
            QCOMPARE(*decoded, bytes);
            QCOMPARE(secret.toByteArray(), bytes);
            QCOMPARE(cryptoutil::base64Encode(bytes), text);
        }
    }

    // 33 bytes encode to exactly 44 characters with no padding (eleven full groups of three). That
    // is the same length as a padded 32-byte key, so the refusal must come from the 32-byte
    // capacity of out, not from the text length.
    void base64DecodeRespectsCapacity()
    {
        unsigned char out[32];
        size_t len = 0;
        const QString key33 = cryptoutil::base64Encode(QByteArray(33, 'k'));
        QVERIFY(!cryptoutil::base64DecodeTo(key33, out, sizeof out, len));
        const QString key32 = cryptoutil::base64Encode(QByteArray(32, 'k'));
        QCOMPARE(key32.size(), 44);
        QVERIFY(cryptoutil::base64DecodeTo(key32, out, sizeof out, len));
        QCOMPARE(len, size_t(32));
    }

    // Rows cover the edges of valid UTF-8. The highest scalar, F4 8F BF BF, is accepted, while the
    // next value above it, F5 lead bytes, UTF-16 surrogates and overlong forms are rejected. An
    // embedded NUL counts as ordinary data. The last row puts an invalid byte straight after
    // sixteen ASCII bytes, so it must still be caught after a long ASCII stretch.
    void utf8Strict_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("ascii run") << QByteArray("Merhaba dunya, nasilsin?") << true;
        QTest::newRow("turkish") << QByteArray("\xc3\xa7\xc4\x9f\xc4\xb1\xc5\x9f") << true;
        QTest::newRow("emoji") << QByteArray("\xf0\x9f\x91\x8b") << true;
        QTest::newRow("max scalar") << QByteArray("\xf4\x8f\xbf\xbf") << true;
        QTest::newRow("nul byte") << QByteArray("a\0b", 3) << true;
        QTest::newRow("stray continuation") << QByteArray("a\x80") << false;
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << false;
        QTest::newRow("overlong three") << QByteArray("\xe0\x80\xaf") << false;
        QTest::newRow("overlong four") << QByteArray("\xf0\x80\x80\xaf") << false;
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
        QTest::newRow("above max") << QByteArray("\xf4\x90\x80\x80") << false;
        QTest::newRow("f5 lead") << QByteArray("\xf5\x80\x80\x80") << false;
        QTest::newRow("cut at end") << QByteArray("abc\xf0\x9f\x91") << false;
        QTest::newRow("cut before ascii") << QByteArray("\xc3"
                                                        "a")
                                          << false;
        QTest::newRow("bad after ascii run") << QByteArray("abcdefghijklmnop\xff") << false;
    }
    // Accepted input must re-encode to identical bytes, which shows that decoding neither drops
    // nor replaces anything.
    void utf8Strict()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        const auto text = cryptoutil::utf8DecodeStrict(bytes);
        QCOMPARE(text.has_value(), ok);
        if (ok)
            QCOMPARE(text->toUtf8(), bytes);
    }

    // EF BB BF is the UTF-8 form of U+FEFF. A size of 2 shows that it stays in the text as the
    // first character instead of being stripped.
    void utf8KeepsLeadingByteOrderMark()
    {
        const auto text = cryptoutil::utf8DecodeStrict(QByteArray("\xef\xbb\xbfx"));
        QVERIFY(text);
        QCOMPARE(text->size(), 2);
        QCOMPARE(text->at(0), QChar(0xfeff));
    }

    // Changing one byte of the copy must leave the original unchanged, so copying duplicates the
    // storage. After the move, the source must report empty while the destination keeps all 32
    // bytes, including the edit.
    void secureBytesCopiesAndCompares()
    {
        SecureBytes a(QByteArray("0123456789abcdef0123456789abcdef"));
        SecureBytes b = a;
        QVERIFY(a == b);
        b.data()[0] = 'X';
        QVERIFY(!(a == b));
        SecureBytes c = std::move(b);
        QCOMPARE(c.size(), size_t(32));
        QVERIFY(b.empty());
        QCOMPARE(c.toByteArray().left(2), QByteArray("X1"));
    }
};

TIVU_TEST_MAIN(CryptoUtilTest)
#include "tst_crypto_util.moc"
