// Text styles: the weight a label ends up with, its size under the text scale
// and the colour it is painted in.
#include "support/test_main.h"

#include "ui/palette.h"
#include "ui/plain_label.h"
#include "ui/text_style.h"
#include "ui/theme.h"

#include <QImage>
#include <QVBoxLayout>

#include <memory>

using namespace tivu;

namespace
{
// How many pixels of img are within a small distance of c.
int pixelsNear(const QImage &img, const QColor &c)
{
    // Counts pixels whose red, green and blue differences from c add up to at most 6, so slightly
    // blended text still matches; alpha is not compared. For c = (0x2F,0xA3,0x9A), a pixel
    // (0x31,0xA1,0x9A) differs by 2+2+0 = 4 and counts.
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (qAbs(p.red() - c.red()) + qAbs(p.green() - c.green()) + qAbs(p.blue() - c.blue()) <= 6)
                ++n;
        }
    return n;
}
} // namespace

class TextStyleTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Installs the theme on the application once, before any test, so every label here gets the
    // app's style sheet and fonts.
    void initTestCase() { installTheme(*qApp); }

    void weight_data()
    {
        QTest::addColumn<int>("parentWeight");
        QTest::addColumn<int>("earlierWeight"); // a style applied before, 0 for none
        QTest::addColumn<int>("styleWeight");
        QTest::addColumn<int>("shown");
        // Each row gives the parent's final weight, an optional earlier style weight, the style's
        // own weight and the weight the label must end with.
        QTest::newRow("inherit under a bold parent")
            << int(QFont::DemiBold) << 0 << TextStyle::kInheritWeight << int(QFont::DemiBold);
        QTest::newRow("explicit normal under a bold parent")
            << int(QFont::DemiBold) << 0 << int(QFont::Normal) << int(QFont::Normal);
        QTest::newRow("explicit bold under a plain parent")
            << int(QFont::Normal) << 0 << int(QFont::Bold) << int(QFont::Bold);
        // The earlier Black must not stick: once the style says inherit, the label follows the
        // parent's later Medium.
        QTest::newRow("inherit after an explicit weight")
            << int(QFont::Medium) << int(QFont::Black) << TextStyle::kInheritWeight << int(QFont::Medium);
    }

    void weight()
    {
        QFETCH(int, parentWeight);
        QFETCH(int, earlierWeight);
        QFETCH(int, styleWeight);
        QFETCH(int, shown);
        QWidget parent;
        // The parent starts at Normal and gets its row weight only after the styles, so an
        // inherited weight must track later parent changes, not a copy taken once.
        theme::setFontPx(&parent, 15, QFont::Weight(QFont::Normal));
        auto *label = new PlainLabel(QStringLiteral("Metin"), &parent);
        if (earlierWeight)
            applyTextStyle(label, TextStyle{13, earlierWeight});
        applyTextStyle(label, TextStyle{13, styleWeight});
        // The parent's weight may change after the style is given.
        theme::setFontPx(&parent, 15, QFont::Weight(parentWeight));
        QCOMPARE(label->font().weight(), QFont::Weight(shown));
        // The size comes from the style's 13 px, never from the parent's 15 px.
        QCOMPARE(label->font().pointSizeF(), theme::font(13).pointSizeF());
    }

    void fontFollowsTheTextScale()
    {
        const TextStyle style = TextStyle::overline();
        std::unique_ptr<PlainLabel> label(styledLabel(QStringLiteral("BAŞLIK"), style));
        const double before = label->font().pointSizeF();
        QCOMPARE(before, theme::font(style.px).pointSizeF());
        // Raising the application's text scale must resize a label that already exists, while
        // weight, letter spacing and colour stay the style's.
        applyTextScale(*qApp, 1.3);
        QCOMPARE(label->font().pointSizeF(), theme::font(style.px).pointSizeF());
        QVERIFY(label->font().pointSizeF() > before);
        QCOMPARE(label->font().weight(), QFont::Weight(style.weight));
        QCOMPARE(label->font().letterSpacing(), style.letterSpacing);
        QCOMPARE(label->palette().color(QPalette::WindowText), style.colour);
        // The scale goes back to 1.0 because qApp is shared with the later tests; the size must
        // then equal the first value exactly.
        applyTextScale(*qApp, 1.0);
        QCOMPARE(label->font().pointSizeF(), before);
    }

    void paintedInTheStyleColour_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::newRow("teal") << palette::primary;
        QTest::newRow("orange") << palette::secondary;
        QTest::newRow("error") << palette::error;
    }

    void paintedInTheStyleColour()
    {
        QFETCH(QColor, colour);
        // On a page, under the application's style sheet, as the screens show it.
        QWidget page;
        // The page role puts the label under the same style-sheet rules as a real screen, where a
        // sheet rule could win over the style's colour.
        theme::setRole(&page, theme::role::page);
        auto *col = new QVBoxLayout(&page);
        PlainLabel *label =
            styledLabel(QStringLiteral("MMMMMMMM"), TextStyle{24, QFont::Bold, colour}, &page);
        col->addWidget(label);
        page.resize(240, 60);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QImage shot = label->grab().toImage();
        // Eight bold M's at 24 px cover far more than 50 pixels, so the threshold leaves room for
        // antialiasing.
        QVERIFY2(pixelsNear(shot, colour) > 50, "the text is not drawn in the style's colour");
        // A restyle repaints in the new colour.
        applyTextStyle(label, TextStyle{24, QFont::Bold, palette::onSurface});
        const QImage again = label->grab().toImage();
        // Not one pixel may stay within 6 of the old colour, so the whole text must be drawn again
        // in the new one.
        QCOMPARE(pixelsNear(again, colour), 0);
        QVERIFY(pixelsNear(again, palette::onSurface) > 50);
    }
};

TIVU_TEST_MAIN(TextStyleTest)
#include "tst_text_style.moc"
