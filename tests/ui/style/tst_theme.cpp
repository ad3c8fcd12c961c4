/*
 * Tests for the application theme: the text scale read from stored settings, the embedded fonts,
 * the upper-cased eyebrow label, rescaling of widgets that size their own fonts, the soft card's
 * fill, border and shadow, the brand title and icon, ligature icons, and a sample sheet saved as
 * an image. initTestCase installs the theme, then loads settings from an in-memory store holding a
 * scale of 1.15. The slots run in declaration order, so storedScaleAppliesAtStart must come first
 * to see that scale, and it resets the scale to 1.0, which the later tests take as their base. Two
 * helpers measure a widget's resolved pixel size and the share of an image's pixels near a colour.
 */
#include "support/test_main.h"

#include "core/app_settings.h"
#include "platform/pref_store.h"
#include "ui/style/brand_icon.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/theme.h"
#include "ui/widgets/brand_title.h"
#include "ui/widgets/soft_card.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tivu;

namespace
{
// QFontInfo gives the pixel size the font really resolves to on this system, not the size that was
// asked for.
double pxOf(const QWidget *w)
{
    return QFontInfo(w->font()).pixelSize();
}

// Share of pixels in `img` close to `c`.
double shareOf(const QImage &img, const QColor &c)
{
    // Counts pixels whose red, green and blue are each within 11 of c and whose alpha is above
    // 200, so faint antialiased edges do not count. The result is a fraction: 100 matching pixels
    // in a 24x24 image give 100/576, about 0.17.
    qsizetype n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) < 12 && std::abs(p.green() - c.green()) < 12 &&
                std::abs(p.blue() - c.blue()) < 12 && p.alpha() > 200)
                ++n;
        }
    return double(n) / (img.width() * img.height());
}
} // namespace

class ThemeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The store is handed to settings().load below, so _store keeps only a non-owning pointer
        // to it.
        auto store = std::make_unique<MemoryPrefStore>();
        store->setDouble("set.textScale", 1.15);
        _store = store.get();
        // The theme is installed before the settings load, so the stored scale is applied to an
        // installed theme.
        installTheme(*qApp);
        // A stored scale is applied as soon as the settings are loaded.
        settings().load(std::move(store));
    }

    // Relies on the 1.15 stored in initTestCase, and sets the scale back through the settings so
    // the tests after it start from 1.0.
    void storedScaleAppliesAtStart()
    {
        QCOMPARE(theme::textScale(), 1.15);
        // The application font must already be the body font at the current scale, not at scale 1.
        QCOMPARE(QApplication::font().pointSizeF(), QFont(theme::font(theme::kBodyPx)).pointSizeF());
        settings().setTextScale(1.0);
        QCOMPARE(theme::textScale(), 1.0);
    }

    void fontsAreEmbedded()
    {
        // Each resource is checked by path, and QVERIFY2 reports the missing file by name.
        for (const char *f :
             {":/fonts/Roboto-Regular.ttf", ":/fonts/Roboto-Black.ttf", ":/fonts/NotoColorEmoji.ttf",
              ":/fonts/MaterialIcons-Regular.ttf", ":/assets/icon/tivu_icon.png"})
            QVERIFY2(QFile::exists(QString::fromLatin1(f)), f);
        const QStringList families = QFontDatabase::families();
        for (const QString &f : {theme::kTextFamily, theme::kEmojiFamily, theme::kIconFamily})
            QVERIFY2(families.contains(f), qPrintable(f));
        // The text family must come first in the application font's families, with the emoji
        // family also in the list.
        QCOMPARE(QApplication::font().families().value(0), theme::kTextFamily);
        QVERIFY(QApplication::font().families().contains(theme::kEmojiFamily));
    }

    void eyebrowUpperCasesWithoutLocale_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("upper");
        // Lower-case Turkish words: both the dotted and the dotless i must come out as a plain I.
        QTest::newRow("plain") << "sohbetler"
                               << "SOHBETLER";
        QTest::newRow("dotted i") << "işlemler"
                                  << "IŞLEMLER";
        QTest::newRow("dotless i") << "ılık istanbul"
                                   << "ILIK ISTANBUL";
    }
    void eyebrowUpperCasesWithoutLocale()
    {
        QFETCH(QString, text);
        QFETCH(QString, upper);
        const QLocale saved;
        // The Turkish locale is the default only while the label is built. It is restored before
        // any compare, because a failing QCOMPARE returns from the test and would otherwise leave
        // the locale set for later tests.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        std::unique_ptr<QLabel> label(eyebrow(text));
        QLocale::setDefault(saved);
        QCOMPARE(label->text(), upper);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->palette().color(QPalette::WindowText), palette::primary);
        QCOMPARE(label->contentsMargins(), QMargins(18, 18, 18, 8));
        QCOMPARE(label->font().letterSpacing(), 2.0);
    }

    void textScaleReachesOwnSizedWidgets()
    {
        // The eyebrow and the brand title set their own font sizes, unlike the plain label, which
        // takes the application font. Sizes are read at scale 1.0, which the first test left in
        // place.
        std::unique_ptr<QLabel> label(eyebrow(QStringLiteral("x")));
        std::unique_ptr<QWidget> brand(brandTitle(30));
        QLabel plain(QStringLiteral("metin"));
        const double eyebrowPx = label->font().pointSizeF();
        const double plainPx = plain.font().pointSizeF();
        const int brandWidth = brand->sizeHint().width();
        applyTextScale(*qApp, 1.15);
        // Each size must be exactly the scale-1 size times 1.15. QCOMPARE on doubles compares
        // fuzzily.
        QCOMPARE(label->font().pointSizeF(), eyebrowPx * 1.15);
        QCOMPARE(plain.font().pointSizeF(), plainPx * 1.15);
        // The brand title is only required to grow, since its width comes from its layout rather
        // than from a single font size.
        QVERIFY(brand->sizeHint().width() > brandWidth);
        // Family, weight and spacing survive the rescale.
        QCOMPARE(label->font().weight(), QFont::ExtraBold);
        QCOMPARE(label->font().letterSpacing(), 2.0);
        QCOMPARE(label->font().families().value(0), theme::kTextFamily);
        // Going back to 1.0 must restore the size read before, so scaling starts from the base
        // size and does not build on the last scale.
        applyTextScale(*qApp, 1.0);
        QCOMPARE(label->font().pointSizeF(), eyebrowPx);
    }

    void brokenScaleFallsBackToOne()
    {
        // A zero or NaN scale leaves the scale at 1.0 instead of being stored.
        applyTextScale(*qApp, 0.0);
        QCOMPARE(theme::textScale(), 1.0);
        applyTextScale(*qApp, std::nan(""));
        QCOMPARE(theme::textScale(), 1.0);
    }

    void softCardDecoration_data()
    {
        QTest::addColumn<std::optional<QColor>>("given");
        QTest::addColumn<QColor>("fill");
        // With no colour given the card uses its default fill. A given colour is used as it
        // stands.
        QTest::newRow("default") << std::optional<QColor>() << QColor(0x1E, 0x32, 0x40);
        QTest::newRow("#24404F") << std::optional<QColor>(QColor(0x24, 0x40, 0x4F))
                                 << QColor(0x24, 0x40, 0x4F);
    }
    void softCardDecoration()
    {
        QFETCH(std::optional<QColor>, given);
        QFETCH(QColor, fill);
        QWidget host;
        // A filled host gives the grab a solid background around the card, so the shadow can be
        // compared below and above it.
        host.setAutoFillBackground(true);
        auto *lay = new QVBoxLayout(&host);
        // The 30 px margins keep the 10 px shadow offset and the samples 8 px outside the card
        // inside the grabbed image.
        lay->setContentsMargins(30, 30, 30, 30);
        SoftCard *card = softCard(&host, given);
        card->setFixedSize(120, 80);
        lay->addWidget(card);
        QCOMPARE(card->color(), fill);
        auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(card->graphicsEffect());
        QVERIFY(shadow);
        QCOMPARE(shadow->blurRadius(), 22.0);
        QCOMPARE(shadow->offset(), QPointF(0, 10));
        QCOMPARE(shadow->color().alpha(), 71);
        // Masking with 0xFFFFFF drops the alpha bits, so the shadow colour must be pure black at
        // alpha 71.
        QCOMPARE(shadow->color().rgb() & 0xFFFFFF, 0u);

        const QImage img = host.grab().toImage();
        const QPoint c = card->geometry().center();
        // The card's centre must show the exact fill colour, with no tint from the border or the
        // shadow.
        QCOMPARE(img.pixelColor(c), fill);
        // Border colour on the top edge, away from the rounded corners.
        const QColor edge = img.pixelColor(c.x(), card->geometry().top());
        // Only the red channel is compared against the divider colour, with a tolerance of 10.
        QVERIFY2(std::abs(edge.red() - palette::divider.red()) < 10, qPrintable(edge.name()));
        // The shadow darkens below the card, not above it.
        const QColor below = img.pixelColor(c.x(), card->geometry().bottom() + 8);
        const QColor above = img.pixelColor(c.x(), card->geometry().top() - 8);
        // The (0, 10) offset pushes the shadow downwards, so the point 8 px under the card is
        // darker than the point 8 px above it.
        QVERIFY(below.lightness() < above.lightness());
    }

    void brandTitleIsAsWideAsItsContent()
    {
        std::unique_ptr<QWidget> brand(brandTitle(32));
        QCOMPARE(brand->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        // The widget is sized to its hint because a Fixed horizontal policy means it always takes
        // that width.
        brand->resize(brand->sizeHint());
        const QImage img = brand->grab().toImage();
        // The icon square takes 40 px; orange of "vu" and the light "Ti" both show.
        QVERIFY(brand->width() > 40 + 7 + 40);
        QVERIFY(brand->height() >= 40);
        QVERIFY(shareOf(img.copy(47, 0, img.width() - 47, img.height()), palette::secondary) > 0.02);
        QVERIFY(shareOf(img.copy(47, 0, img.width() - 47, img.height()), palette::onSurface) > 0.02);
        QVERIFY(shareOf(img.copy(0, 0, 40, img.height()), palette::primary) > 0.3);
    }

    // The sizes written ahead hold the pixels a size made when drawn has; the
    // others are made. A missing or damaged file would show as a changed title.
    void brandIconAheadMatchesTheSource_data()
    {
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("ahead");
        QTest::newRow("auth title, scale 1") << 50 << true;
        QTest::newRow("home title, scale 1") << 25 << true;
        QTest::newRow("lock title, scale 1.5") << 65 << true;
        QTest::newRow("auth title, scale 2") << 100 << true;
        QTest::newRow("not written ahead") << 47 << false;
    }

    void brandIconAheadMatchesTheSource()
    {
        QFETCH(int, px);
        QFETCH(bool, ahead);
        // The resource exists only for the sizes prepared in advance. Either way iconAt must equal
        // the icon scaled from the source, pixel for pixel, so size 47 checks the path that draws
        // the icon on demand.
        QCOMPARE(QFile::exists(QStringLiteral(":/brand/%1.argb").arg(px)), ahead);
        const QImage made =
            brand::scaledIcon(brand::readSource(QStringLiteral(":/assets/icon/tivu_icon.png")), px);
        QCOMPARE(made.size(), QSize(px, px));
        QCOMPARE(brand::iconAt(px), made);
    }

    void iconsByLigature()
    {
        for (const char *name : {"home", "chat", "lock", "settings", "arrow_back", "call", "videocam", "mic"})
            QVERIFY2(isIconName(QString::fromLatin1(name)), name);
        QVERIFY(!isIconName(QStringLiteral("no_such_icon_here")));
        QVERIFY(!isIconName(QString()));

        const QImage home = iconPixmap(QStringLiteral("home"), palette::primary, 24).toImage();
        QVERIFY(shareOf(home, palette::primary) > 0.15);
        const QImage unknown =
            iconPixmap(QStringLiteral("no_such_icon_here"), palette::primary, 24).toImage();
        // An unknown name must paint nothing in the colour, so the share is exactly 0.
        QCOMPARE(shareOf(unknown, palette::primary), 0.0);
        const QImage fromIcon = icon(QStringLiteral("lock"), palette::secondary).pixmap(48).toImage();
        QVERIFY(shareOf(fromIcon, palette::secondary) > 0.1);
    }

    // Builds a page from most of the theme's roles and saves it as theme.png in the test output
    // folder. Only two things are asserted: the page background and the line edit's font size.
    void renderSampleSheet()
    {
        QWidget page;
        theme::setRole(&page, theme::role::page);
        auto *col = new QVBoxLayout(&page);
        col->setContentsMargins(24, 24, 24, 24);
        col->setSpacing(12);

        auto *bar = new QWidget;
        theme::setRole(bar, theme::role::appBar);
        auto *barRow = new QHBoxLayout(bar);
        barRow->addWidget(brandTitle(22));
        barRow->addStretch();
        for (const char *n : {"search", "more_vert"}) {
            auto *b = new QToolButton;
            b->setIcon(icon(QString::fromLatin1(n)));
            b->setIconSize(QSize(24, 24));
            barRow->addWidget(b);
        }
        col->addWidget(bar);

        col->addWidget(brandTitle(32), 0, Qt::AlignLeft);
        col->addWidget(eyebrow(QStringLiteral("sohbetler")));
        col->addWidget(eyebrow(QStringLiteral("işlemler")));

        auto *cards = new QHBoxLayout;
        cards->setSpacing(28);
        for (const std::optional<QColor> &c :
             {std::optional<QColor>(), std::optional<QColor>(palette::cardAlt)}) {
            SoftCard *card = softCard(nullptr, c);
            card->setFixedSize(260, 110);
            auto *in = new QVBoxLayout(card);
            in->setContentsMargins(16, 16, 16, 16);
            auto *title = new QLabel(c ? QStringLiteral("#24404F kart") : QStringLiteral("Varsayılan kart"));
            title->setTextFormat(Qt::PlainText);
            theme::setFontPx(title, 16, QFont::Medium);
            in->addWidget(title);
            auto *row = new QHBoxLayout;
            for (const char *n : {"home", "chat", "lock", "call", "videocam", "mic", "settings"})
                row->addWidget(iconLabel(QString::fromLatin1(n), 24, palette::primary));
            row->addStretch();
            in->addLayout(row);
            cards->addWidget(card);
        }
        cards->addStretch();
        col->addLayout(cards);

        // The label mixes emoji and Turkish letters in one line.
        auto *emoji = new QLabel(QStringLiteral(
            "Merhaba 😀 🔒 (çözülemedi) 🎉 👍 ❤️ — Şule, Ömer, Çağrı, İğde"));
        emoji->setTextFormat(Qt::PlainText);
        theme::setFontPx(emoji, 18);
        col->addWidget(emoji);

        auto *line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        col->addWidget(line);

        auto *buttons = new QHBoxLayout;
        buttons->addWidget(new QPushButton(QStringLiteral("Kaydet")));
        auto *flat = new QPushButton(QStringLiteral("Vazgeç"));
        flat->setFlat(true);
        buttons->addWidget(flat);
        auto *del = new QPushButton(QStringLiteral("Sil"));
        // Normal, flat, danger and disabled buttons sit side by side, one of each state.
        theme::setRole(del, theme::role::danger);
        buttons->addWidget(del);
        auto *off = new QPushButton(QStringLiteral("Kapalı"));
        off->setEnabled(false);
        buttons->addWidget(off);
        buttons->addStretch();
        col->addLayout(buttons);

        auto *edit = new QLineEdit;
        edit->setPlaceholderText(QStringLiteral("Mesaj yaz…"));
        col->addWidget(edit);

        auto *tabs = new QTabBar;
        for (const char *t : {"Sohbetler", "Gruplar", "Durum", "Telsiz", "Aramalar"})
            tabs->addTab(QString::fromUtf8(t));
        col->addWidget(tabs);

        auto *snack = new QWidget;
        theme::setRole(snack, theme::role::snack);
        auto *snackRow = new QHBoxLayout(snack);
        auto *snackText = new QLabel(QStringLiteral("Önbellek temizlendi"));
        snackText->setTextFormat(Qt::PlainText);
        snackRow->addWidget(snackText);
        col->addWidget(snack);
        col->addStretch();

        page.resize(760, 720);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QImage img = page.grab().toImage();
        QVERIFY(img.save(tivu::test::outDir() + QStringLiteral("/theme.png")));
        // The bottom-left pixel lies in the margin under the stretch, so the page role's
        // background must show there.
        QCOMPARE(img.pixelColor(5, img.height() - 5), palette::pageBackground);
        // QFontInfo's pixel size is a whole number, so it is compared with the body size rounded.
        // The scale is 1.0 here.
        QCOMPARE(pxOf(edit), qRound(theme::kBodyPx));
    }

private:
    // Non-owning: the settings own the store after initTestCase.
    MemoryPrefStore *_store = nullptr;
};

// The test class is declared with Q_OBJECT in this .cpp file, so its generated moc file is
// included after it.
TIVU_TEST_MAIN(ThemeTest)
#include "tst_theme.moc"
