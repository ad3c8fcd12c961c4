// Text styles: the weight a text ends up with, its size under the text scale
// and the colour it is painted in, on a page and inside a button.
#include "support/test_main.h"

#include "ui/style/palette.h"
#include "ui/style/text_style.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"

#include <QImage>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace tivu;

namespace
{
// How many pixels of img are within a small distance of c.
int pixelsNear(const QImage &img, const QColor &c)
{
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
    void initTestCase() { installTheme(*qApp); }

    // Under the theme's style sheet a widget takes no font from its parent:
    // an inherited weight is the application's font for that kind of widget.
    void weight_data()
    {
        QTest::addColumn<bool>("button");
        QTest::addColumn<int>("earlierWeight"); // a style applied before, 0 for none
        QTest::addColumn<int>("styleWeight");
        QTest::addColumn<int>("shown");
        const int inherit = TextStyle::kInheritWeight;
        QTest::newRow("label, inherited") << false << 0 << inherit << int(QFont::Normal);
        QTest::newRow("button, inherited") << true << 0 << inherit << int(QFont::Medium);
        QTest::newRow("button, named normal") << true << 0 << int(QFont::Normal) << int(QFont::Normal);
        QTest::newRow("label, named bold") << false << 0 << int(QFont::Bold) << int(QFont::Bold);
        QTest::newRow("label, inherited after a named weight")
            << false << int(QFont::Black) << inherit << int(QFont::Normal);
        QTest::newRow("button, inherited after a named weight")
            << true << int(QFont::Black) << inherit << int(QFont::Medium);
    }

    void weight()
    {
        QFETCH(bool, button);
        QFETCH(int, earlierWeight);
        QFETCH(int, styleWeight);
        QFETCH(int, shown);
        QWidget page;
        theme::setRole(&page, theme::role::page);
        auto *col = new QVBoxLayout(&page);
        QWidget *w = button ? static_cast<QWidget *>(new QPushButton(QStringLiteral("Tamam")))
                            : new PlainLabel(QStringLiteral("Metin"));
        col->addWidget(w);
        if (earlierWeight)
            applyTextStyle(w, TextStyle{13, earlierWeight});
        applyTextStyle(w, TextStyle{13, styleWeight});
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(w->font().weight(), QFont::Weight(shown));
        QCOMPARE(w->font().pointSizeF(), theme::font(13).pointSizeF());
    }

    void fontFollowsTheTextScale()
    {
        const TextStyle style = TextStyle::overline();
        std::unique_ptr<PlainLabel> label(styledLabel(QStringLiteral("BAŞLIK"), style));
        const double before = label->font().pointSizeF();
        QCOMPARE(before, theme::font(style.px).pointSizeF());
        applyTextScale(*qApp, 1.3);
        QCOMPARE(label->font().pointSizeF(), theme::font(style.px).pointSizeF());
        QVERIFY(label->font().pointSizeF() > before);
        QCOMPARE(label->font().weight(), QFont::Weight(style.weight));
        QCOMPARE(label->font().letterSpacing(), style.letterSpacing);
        QCOMPARE(label->palette().color(QPalette::WindowText), style.colour);
        applyTextScale(*qApp, 1.0);
        QCOMPARE(label->font().pointSizeF(), before);
    }

    void paintedInTheStyleColour_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("inButton");
        QTest::newRow("teal on a page") << palette::primary << false;
        QTest::newRow("orange on a page") << palette::secondary << false;
        // A label inside a button (a settings row) paints in the button's text role.
        QTest::newRow("muted inside a button") << theme::kMutedText << true;
        QTest::newRow("error inside a button") << palette::error << true;
    }

    void paintedInTheStyleColour()
    {
        QFETCH(QColor, colour);
        QFETCH(bool, inButton);
        // Under the application's style sheet, as the screens show it.
        QWidget page;
        theme::setRole(&page, theme::role::page);
        auto *col = new QVBoxLayout(&page);
        PlainLabel *label = styledLabel(QStringLiteral("MMMMMMMM"), TextStyle{24, QFont::Bold, colour});
        if (inButton) {
            auto *button = new QToolButton(&page);
            button->setMinimumSize(240, 50);
            (new QVBoxLayout(button))->addWidget(label);
            col->addWidget(button);
        } else {
            col->addWidget(label);
        }
        page.resize(260, 70);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QImage shot = label->grab().toImage();
        QVERIFY2(pixelsNear(shot, colour) > 50, "the text is not drawn in the style's colour");
        // A restyle repaints in the new colour.
        applyTextStyle(label, TextStyle{24, QFont::Bold, palette::onSurface});
        const QImage again = label->grab().toImage();
        QCOMPARE(pixelsNear(again, colour), 0);
        QVERIFY(pixelsNear(again, palette::onSurface) > 50);
    }
};

TIVU_TEST_MAIN(TextStyleTest)
#include "tst_text_style.moc"
