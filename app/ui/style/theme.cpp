/*
 * Builds the dark theme and installs it on the application. styleSheet() puts together one
 * style-sheet string, section by section, from the palette colours. buildPalette() fills a
 * QPalette with the same colours for code that paints from the palette, and buildTivuTheme pairs
 * the two. installTheme sets the kit's style and a settings listener on its first call only, then
 * on every call applies the palette, the sheet and the stored text scale. setRole tags a widget
 * with the tivuRole property that the sheet's role selectors match, and eyebrow builds the small
 * teal section label.
 */
#include "ui/style/theme.h"

#include "core/app_settings.h"
#include "ui/style/brand_icon.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <cmath>

namespace tivu
{

namespace
{

// Name of the dynamic property that the sheet's [tivuRole=...] selectors test. setRole writes it,
// so this string and the selectors must stay identical.
const char kRoleProp[] = "tivuRole";

// HexRgb gives "#rrggbb" and drops any alpha, so translucent colours in the sheet go through
// rgba() instead.
QString hex(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

// Writes the channels as 0–255 integers and the alpha as the given fraction, ignoring the colour's
// own alpha; for onSurface at 0.38 this yields "rgba(232,240,242,0.38)".
QString rgba(const QColor &c, double alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

// Every %n is filled by the .arg() that follows its literal. A placeholder used twice in one
// literal takes the same value each time, as %4 in the text-input rules, which is both the
// selection colour and the focus border. Where two selectors of equal specificity match one
// widget, the later rule wins, so the order of the sections can matter.
QString styleSheet()
{
    using namespace palette;
    const QString on = hex(onSurface);
    const QString muted = hex(theme::kMutedText);
    // 38% of the light text colour, reused for disabled text across buttons, inputs, menus and
    // check boxes; buildPalette dims disabled text by the same fraction.
    const QString disabledText = rgba(onSurface, 0.38);
    QString s;
    s += QStringLiteral(
             "QToolTip { color: %1; background-color: %2; border: 1px solid %3; padding: 4px 8px; }\n")
             .arg(on, hex(snackBackground), hex(divider));

    // Pages, top bars, dialogs, message bars.
    s += QStringLiteral("*[tivuRole=\"page\"] { background-color: %1; }\n").arg(hex(pageBackground));
    // The descendant rules recolour labels and tool buttons inside an app bar. Being more
    // specific, they override the general QToolButton colour set further down.
    s += QStringLiteral("*[tivuRole=\"appBar\"] { background-color: %1; border: none; }\n"
                        "*[tivuRole=\"appBar\"] QLabel, *[tivuRole=\"appBar\"] QToolButton { color: %2; }\n")
             .arg(hex(surface), on);
    s += QStringLiteral("QDialog, *[tivuRole=\"dialog\"] { background-color: %1; }\n").arg(hex(surface));
    s += QStringLiteral("*[tivuRole=\"snack\"] { background-color: %1; border-radius: 4px; }\n"
                        "*[tivuRole=\"snack\"] QLabel { color: %2; background: transparent; }\n")
             .arg(hex(snackBackground), on);
    // Only QLabel matches this role; a muted role on any other widget type gets no colour from
    // here.
    s += QStringLiteral("QLabel[tivuRole=\"muted\"] { color: %1; }\n").arg(muted);

    // Dividers: horizontal and vertical lines of QFrame.
    s += QStringLiteral(
             "QFrame[frameShape=\"4\"], QFrame[frameShape=\"HLine\"] { border: none; background-color: "
             "%1; min-height: 1px; max-height: 1px; }\n"
             "QFrame[frameShape=\"5\"], QFrame[frameShape=\"VLine\"] { border: none; background-color: "
             "%1; min-width: 1px; max-width: 1px; }\n")
             .arg(hex(divider));

    // Buttons: filled by default, flat ones are text buttons.
    s += QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; border-radius: 12px; "
                        "padding: 10px 24px; }\n"
                        "QPushButton:hover { background-color: %3; }\n"
                        "QPushButton:pressed { background-color: %4; }\n"
                        "QPushButton:disabled { background-color: %5; color: %6; }\n")
             .arg(hex(primary), hex(onPrimary), hex(primary.lighter(112)), hex(primary.darker(115)),
                  rgba(onSurface, 0.12), disabledText);
    // The :flat rules add a pseudo-state to the filled rules, so a QPushButton with setFlat(true)
    // drops the fill and shows teal text. Its hover tint is teal at 12% and its press tint is teal
    // at 20%.
    s += QStringLiteral("QPushButton:flat { background-color: transparent; color: %1; padding: 8px 12px; }\n"
                        "QPushButton:flat:hover { background-color: %2; }\n"
                        "QPushButton:flat:pressed { background-color: %3; }\n"
                        "QPushButton:flat:disabled { background-color: transparent; color: %4; }\n")
             .arg(hex(primary), rgba(primary, 0.12), rgba(primary, 0.2), disabledText);
    // Outlined buttons keep the radius and padding of the base QPushButton rule and only swap the
    // fill for a 1 px divider-coloured border.
    s += QStringLiteral("QPushButton[tivuRole=\"outlined\"] { background-color: transparent; color: %1; "
                        "border: 1px solid %2; }\n"
                        "QPushButton[tivuRole=\"outlined\"]:hover { background-color: %3; }\n")
             .arg(hex(primary), hex(divider), rgba(primary, 0.12));
    // Hover and press use lighter(112) and darker(115), the same steps as the default teal button.
    s += QStringLiteral("QPushButton[tivuRole=\"danger\"] { background-color: %1; color: white; }\n"
                        "QPushButton[tivuRole=\"danger\"]:hover { background-color: %2; }\n"
                        "QPushButton[tivuRole=\"danger\"]:pressed { background-color: %3; }\n")
             .arg(hex(danger), hex(danger.lighter(112)), hex(danger.darker(115)));
    // The 18 px radius turns a 36 px square tool button into a circle when its hover or press tint
    // shows.
    s +=
        QStringLiteral("QToolButton { background-color: transparent; color: %1; border: none; border-radius: "
                       "18px; padding: 6px; }\n"
                       "QToolButton:hover { background-color: %2; }\n"
                       "QToolButton:pressed { background-color: %3; }\n"
                       "QToolButton:disabled { color: %4; }\n")
            .arg(on, rgba(onSurface, 0.08), rgba(onSurface, 0.16), disabledText);

    // Text inputs.
    s += QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit { background-color: %1; color: %2; "
                        "border: 1px solid %3; border-radius: 12px; padding: 8px 12px; "
                        "selection-background-color: %4; selection-color: %5; }\n"
                        "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: 1px solid %4; }\n"
                        "QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled { color: %6; }\n")
             .arg(hex(surface), on, hex(divider), hex(primary), hex(onPrimary), disabledText);

    // Lists.
    s += QStringLiteral(
             "QListView, QTreeView, QTableView { background-color: transparent; color: %1; border: "
             "none; outline: none; }\n"
             "QListView::item:selected, QTreeView::item:selected { background-color: %2; color: %1; }\n"
             "QListView::item:hover, QTreeView::item:hover { background-color: %3; }\n"
             "QScrollArea { border: none; background: transparent; }\n")
             .arg(on, hex(snackBackground), rgba(onSurface, 0.05));

    // Scroll bars: thin, no arrows.
    s +=
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }\n"
                       "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }\n"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 32px; "
                       "margin: 2px; }\n"
                       "QScrollBar::handle:horizontal { background: %1; border-radius: 3px; min-width: 32px; "
                       "margin: 2px; }\n"
                       "QScrollBar::handle:hover { background: %2; }\n"
                       "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; "
                       "background: none; }\n"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
            .arg(hex(divider), hex(divider.lighter(130)));

    // Menus.
    s += QStringLiteral("QMenu { background-color: %1; color: %2; border: 1px solid %3; padding: 6px 0; }\n"
                        "QMenu::item { padding: 8px 24px 8px 16px; background: transparent; }\n"
                        "QMenu::item:selected { background-color: %4; }\n"
                        "QMenu::item:disabled { color: %5; }\n"
                        "QMenu::separator { height: 1px; background: %3; margin: 6px 0; }\n")
             .arg(hex(surface), on, hex(divider), hex(snackBackground), disabledText);

    // Tab bars: muted labels, the selected one teal over a teal line.
    s += QStringLiteral("QTabWidget::pane { border: none; }\n"
                        "QTabBar::tab { background: transparent; color: %1; border: none; "
                        "border-bottom: 2px solid transparent; padding: 10px 16px; }\n"
                        "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }\n"
                        "QTabBar::tab:hover:!selected { color: %3; }\n")
             .arg(muted, hex(primary), on);

    // Progress bars and sliders.
    s += QStringLiteral("QProgressBar { background-color: %1; border: none; border-radius: 4px; "
                        "text-align: center; color: %2; }\n"
                        "QProgressBar::chunk { background-color: %3; border-radius: 4px; }\n"
                        "QSlider::groove:horizontal { height: 4px; background: %4; border-radius: 2px; }\n"
                        "QSlider::sub-page:horizontal { background: %3; border-radius: 2px; }\n"
                        "QSlider::handle:horizontal { background: %3; width: 18px; height: 18px; "
                        "margin: -7px 0; border-radius: 9px; }\n")
             .arg(hex(snackBackground), on, hex(primary), hex(divider));
    // On a vertical slider the part below the handle is the add-page, so that part is filled teal,
    // mirroring sub-page on the horizontal slider. The -7 px side margin centres the 18 px handle
    // over the 4 px groove: (18 - 4) / 2 = 7.
    s += QStringLiteral("QSlider::groove:vertical { width: 4px; background: %1; border-radius: 2px; }\n"
                        "QSlider::add-page:vertical { background: %2; border-radius: 2px; }\n"
                        "QSlider::handle:vertical { background: %2; width: 18px; height: 18px; "
                        "margin: 0 -7px; border-radius: 9px; }\n"
                        "QSlider::handle:focus { border: 2px solid %3; }\n"
                        "QSlider::handle:disabled { background: %4; }\n")
             .arg(hex(divider), hex(primary), on, rgba(onSurface, 0.38));

    // Drop-downs, with their lists; a field colour that shows on dialogs too. No
    // rules for the arrow parts: those come from the style (kit::createStyle).
    s += QStringLiteral("QComboBox { background-color: %1; color: %2; border: 1px solid %3; "
                        "border-radius: 10px; padding: 7px 12px; min-height: 22px; }\n"
                        "QComboBox:hover { border-color: %4; }\n"
                        "QComboBox:focus, QComboBox:on { border: 2px solid %5; padding: 6px 11px; }\n"
                        "QComboBox:disabled { color: %6; }\n"
                        "QComboBox QAbstractItemView { background-color: %7; color: %2; "
                        "border: 1px solid %3; padding: 4px; outline: none; "
                        "selection-background-color: %1; selection-color: %2; }\n")
             .arg(hex(cardAlt), on, hex(divider), hex(divider.lighter(140)), hex(primary), disabledText,
                  hex(surface));

    // Spin boxes, like the text inputs.
    s += QStringLiteral("QAbstractSpinBox { background-color: %1; color: %2; border: 1px solid %3; "
                        "border-radius: 10px; padding: 6px 10px; selection-background-color: %4; "
                        "selection-color: %5; }\n"
                        "QAbstractSpinBox:focus { border: 2px solid %4; padding: 5px 9px; }\n"
                        "QAbstractSpinBox:disabled { color: %6; }\n")
             .arg(hex(cardAlt), on, hex(divider), hex(primary), hex(onPrimary), disabledText);

    // The date picker: the month bar and the grid in the dialog's colours, not the style's.
    s += QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background-color: %1; }\n"
                        "QCalendarWidget QToolButton { color: %2; background: transparent; border: none; "
                        "padding: 4px 8px; font-weight: 600; }\n"
                        "QCalendarWidget QToolButton:hover { background-color: %3; border-radius: 8px; }\n"
                        "QCalendarWidget QToolButton::menu-indicator { image: none; width: 0; }\n"
                        "QCalendarWidget QTableView { background-color: %1; color: %2; "
                        "selection-background-color: %4; selection-color: %5; outline: none; }\n"
                        "QCalendarWidget QTableView:disabled { color: %6; }\n")
             .arg(hex(surface), on, rgba(onSurface, 0.08), hex(primary), hex(onPrimary), disabledText);

    // Check boxes and radio buttons: text here, the indicators come from the style.
    s += QStringLiteral("QCheckBox, QRadioButton { color: %1; spacing: 10px; background: transparent; }\n"
                        "QCheckBox:disabled, QRadioButton:disabled { color: %2; }\n")
             .arg(on, disabledText);

    // Returned as one string; installTheme sets it on the whole application.
    return s;
}

// Mirrors the sheet's colours into a QPalette for painting that reads the palette, such as the
// style's own drawing.
QPalette buildPalette()
{
    using namespace palette;
    QPalette p;
    // All three groups get identical colours first, so an inactive window looks the same as an
    // active one.
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Window, pageBackground);
        p.setColor(g, QPalette::WindowText, onSurface);
        p.setColor(g, QPalette::Base, surface);
        p.setColor(g, QPalette::AlternateBase, snackBackground);
        p.setColor(g, QPalette::Text, onSurface);
        p.setColor(g, QPalette::PlaceholderText, theme::kMutedText);
        p.setColor(g, QPalette::Button, surface);
        p.setColor(g, QPalette::ButtonText, onSurface);
        p.setColor(g, QPalette::BrightText, Qt::white);
        p.setColor(g, QPalette::Highlight, primary);
        p.setColor(g, QPalette::HighlightedText, onPrimary);
        p.setColor(g, QPalette::ToolTipBase, snackBackground);
        p.setColor(g, QPalette::ToolTipText, onSurface);
        p.setColor(g, QPalette::Link, primary);
        p.setColor(g, QPalette::LinkVisited, primary);
        p.setColor(g, QPalette::Light, snackBackground);
        p.setColor(g, QPalette::Midlight, snackBackground);
        p.setColor(g, QPalette::Mid, divider);
        p.setColor(g, QPalette::Dark, divider);
        p.setColor(g, QPalette::Shadow, background);
    }
    QColor dim = onSurface;
    dim.setAlphaF(0.38f);
    // Overrides the Disabled group after the loop, which had set it to full onSurface; with the
    // order reversed, the loop would undo the dimming.
    for (const QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, r, dim);
    // Disabled selections show in the divider colour instead of teal.
    p.setColor(QPalette::Disabled, QPalette::Highlight, divider);
    return p;
}

} // namespace

// Both parts are built fresh on each call; nothing is cached.
TivuTheme buildTivuTheme()
{
    return TivuTheme{buildPalette(), styleSheet()};
}

void installTheme(QApplication &app)
{
    theme::loadFonts();
    // The function-local flag makes the style switch and the settings connection happen on the
    // first call only. Later calls re-apply the palette, the sheet and the text scale without
    // stacking duplicate connections.
    static bool styled = false;
    if (!styled) {
        styled = true;
        app.setStyle(kit::createStyle());
        // The app is the connection's context object, so the connection ends when the app is
        // destroyed and the captured reference is not used after that. The comparison skips
        // applyTextScale when some other setting changed and the scale already matches.
        QObject::connect(&settings(), &AppSettings::changed, &app, [&app] {
            if (settings().textScale != theme::textScale())
                applyTextScale(app, settings().textScale);
        });
    }
    // The palette is set first, then the sheet, then the text scale from the settings store.
    const TivuTheme t = buildTivuTheme();
    app.setPalette(t.palette);
    app.setStyleSheet(t.styleSheet);
    applyTextScale(app, settings().textScale);
}

namespace theme
{

void setRole(QWidget *widget, const char *role)
{
    // The selectors compare against the role string, so the Latin-1 role name must match the
    // quoted value in the sheet exactly.
    widget->setProperty(kRoleProp, QString::fromLatin1(role));
    // Plain QWidgets paint a style-sheet background only with this attribute.
    widget->setAttribute(Qt::WA_StyledBackground, true);
    // Property selectors are matched when a widget is polished. Unpolishing and polishing again
    // makes a change of role show on a widget that is already visible, and update() then repaints
    // it.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace theme

// ---- section label ----

QLabel *eyebrow(const QString &text, QWidget *parent)
{
    // QString::toUpper uses the language-independent mapping: "i" becomes "I"
    // whatever the locale.
    auto *label = new QLabel(text.toUpper(), parent);
    // Plain text keeps a section name containing < or & from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    // The colour is set through the palette, which QLabel paints its text with. A sheet rule that
    // colours this label, such as the QLabel rules under the appBar or snack roles, would take
    // precedence.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, palette::primary);
    label->setPalette(pal);
    // The same size, weight and 2 px letter spacing as TextStyle::overline.
    theme::setFontPx(label, 11.5, QFont::ExtraBold, 2);
    // Left, top, right and bottom: 18 px at the sides and top and 8 px below, so the label sits
    // close to the content it heads.
    label->setContentsMargins(18, 18, 18, 8);
    return label;
}

} // namespace tivu
