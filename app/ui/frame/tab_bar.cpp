/*
 * Paints a row of equal-width tabs, each with a tinted icon, an elided label and an optional
 * badge. Clicks and Left/Right keys all go through setCurrentIndex, which emits currentChanged
 * only on a real change. Tab geometry comes from tabRect alone, so painting and hit-testing agree.
 * The kKeepClearOfBars flag makes SnackHost place message bars above this bar.
 */
#include "ui/frame/tab_bar.h"

#include "ui/frame/snack_host.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/widgets/badge.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tivu
{

namespace
{
// The height holds the icon 11 px down, the 22 px icon, a 5 px gap, the label line and a 3 px
// indicator at the bottom edge.
constexpr int kTabBarHeight = 62;
constexpr int kTabIconPx = 22;
constexpr int kIconTop = 11;
} // namespace

TabBar::TabBar(QWidget *parent) : QWidget(parent)
{
    // Message bars rise above the tabs instead of covering their labels.
    setProperty(kKeepClearOfBars, true);
    // Tab focus only: a click gives no focus, so the focus ring appears only after keyboard
    // navigation.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kTabBarHeight);
}

int TabBar::addTab(const QIcon &icon, const QString &label)
{
    _tabs.append({icon, label, 0});
    // The first tab added becomes current without emitting currentChanged.
    if (_current < 0)
        _current = 0;
    update();
    return int(_tabs.size()) - 1;
}

QString TabBar::label(int index) const
{
    return index >= 0 && index < _tabs.size() ? _tabs[index].label : QString();
}

void TabBar::setBadge(int index, int count)
{
    // Out-of-range indices and unchanged counts are ignored.
    if (index < 0 || index >= _tabs.size() || _tabs[index].badge == count)
        return;
    // Painted again only when what it shows changes ("99+" stays during a burst).
    const bool shownChanges = badgeText(_tabs[index].badge) != badgeText(count);
    _tabs[index].badge = count;
    if (shownChanges)
        update();
}

int TabBar::badge(int index) const
{
    return index >= 0 && index < _tabs.size() ? _tabs[index].badge : 0;
}

QString TabBar::badgeShown(int index) const
{
    return badgeText(badge(index));
}

void TabBar::setCurrentIndex(int index)
{
    // Invalid indices and the current index are ignored, so currentChanged fires only on a change.
    if (index < 0 || index >= _tabs.size() || index == _current)
        return;
    _current = index;
    update();
    Q_EMIT currentChanged(index);
}

QRect TabBar::tabRect(int index) const
{
    if (_tabs.isEmpty())
        return {};
    const int n = int(_tabs.size());
    // Both edges are scaled from the full width, so the tabs tile exactly with no gap; for
    // example, 3 tabs in 100 px span 0–33, 33–66 and 66–100.
    const int x0 = width() * index / n;
    const int x1 = width() * (index + 1) / n;
    return {x0, 0, x1 - x0, height()};
}

QSize TabBar::sizeHint() const
{
    // 84 px per tab is preferred and 48 px is the minimum; with no tabs, the bar is sized as if it
    // had one.
    return {qMax(1, int(_tabs.size())) * 84, kTabBarHeight};
}

QSize TabBar::minimumSizeHint() const
{
    return {qMax(1, int(_tabs.size())) * 48, kTabBarHeight};
}

void TabBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette::surface);
    p.fillRect(QRect(0, 0, width(), 1), palette::divider);
    const QFont f = kit::font(10.5, QFont::DemiBold);
    const QFontMetrics fm(f);
    for (int i = 0; i < _tabs.size(); ++i) {
        const QRect r = tabRect(i);
        const bool sel = i == _current;
        const QColor c = sel ? palette::primary : kit::muted();
        const QRectF iconBox(r.center().x() - kTabIconPx / 2.0, kIconTop, kTabIconPx, kTabIconPx);
        kit::drawIcon(p, iconBox, _tabs[i].icon, c, kTabIconPx);
        p.setFont(f);
        p.setPen(c);
        // The label box starts 38 px down (11 + 22 + 5), inset 2 px on each side, and long labels
        // are elided to its width.
        const QRect labelRect(r.left() + 2, kIconTop + kTabIconPx + 5, r.width() - 4, fm.height());
        p.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop,
                   fm.elidedText(_tabs[i].label, Qt::ElideRight, labelRect.width()));
        if (sel) {
            // Label width plus 16, capped at the tab's width minus 16; for example, a 60 px label
            // in a 120 px tab gives 76 px.
            const int w = qMin(r.width() - 16, fm.horizontalAdvance(_tabs[i].label) + 16);
            p.setPen(Qt::NoPen);
            p.setBrush(palette::secondary);
            p.drawRoundedRect(QRectF(r.center().x() - w / 2.0, height() - 3, w, 3), 1.5, 1.5);
        }
        const QString b = badgeText(_tabs[i].badge);
        if (!b.isEmpty()) {
            // Over the icon's top-right corner: 5 px above it, 8 px past its right edge.
            const QSize s = BadgeLabel::pillSize(b, BadgeLabel::Style::Tab);
            // The pill's right edge is fixed there, so longer badge text grows leftward over the
            // icon.
            const QPointF at(iconBox.right() + 8 - s.width(), iconBox.top() - 5);
            BadgeLabel::paint(p, at, b, BadgeLabel::Style::Tab);
        }
        // The focus ring is drawn around the selected tab only.
        if (sel && kit::showsFocus(this)) {
            p.setPen(QPen(palette::primary, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(r).adjusted(4, 4, -4, -4), 8, 8);
        }
    }
}

void TabBar::mousePressEvent(QMouseEvent *e)
{
    for (int i = 0; i < _tabs.size(); ++i) {
        // Hit-testing uses the same tabRect as painting, so a click selects the tab drawn under
        // it.
        if (tabRect(i).contains(e->position().toPoint())) {
            setCurrentIndex(i);
            e->accept();
            return;
        }
    }
    QWidget::mousePressEvent(e);
}

void TabBar::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Left && e->modifiers() == Qt::NoModifier) {
        // Clamped at the ends: at the first tab, Left resolves to the current index and changes
        // nothing, but the key is still accepted; with no tabs, both keys resolve to invalid
        // indices.
        setCurrentIndex(qMax(0, _current - 1));
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Right && e->modifiers() == Qt::NoModifier) {
        setCurrentIndex(qMin(int(_tabs.size()) - 1, _current + 1));
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace tivu
