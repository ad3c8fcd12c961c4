/*
 * Draws a filled, rounded push button that can be switched to a busy state. While busy, the button
 * is disabled and a timer turns a spinner that is drawn in place of the text. setBusy records the
 * enabled state from before, so leaving busy restores that state rather than always enabling the
 * button. The tone picks the fill colour; the text is onPrimary for the primary tone and white
 * otherwise.
 */
#include "ui/buttons/busy_button.h"

#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/widgets/spinner.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

namespace tivu
{

namespace
{
constexpr int kButtonHeight = 48;
constexpr int kButtonRadius = 12;
} // namespace

BusyButton::BusyButton(const QString &text, QWidget *parent)
    : QAbstractButton(parent), _timer(new QTimer(this))
{
    setText(text);
    kit::setFontPx(this, kit::type::lead, QFont::DemiBold);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _timer->setInterval(40);
    // The angle moves 30 degrees every 40 ms, so one full turn takes 12 ticks, or 480 ms.
    connect(_timer, &QTimer::timeout, this, [this] {
        _angle = (_angle + 30) % 360;
        update();
    });
}

void BusyButton::setTone(Tone tone)
{
    _tone = tone;
    update();
}

void BusyButton::setBusy(bool busy)
{
    // The early return matters: a second setBusy(true) would otherwise record the already disabled
    // state, and the button would stay disabled after busy ends.
    if (busy == _busy)
        return;
    if (busy)
        _enabledBeforeBusy = isEnabled();
    _busy = busy;
    setEnabled(busy ? false : _enabledBeforeBusy);
    if (busy)
        _timer->start();
    else
        _timer->stop();
    update();
}

QSize BusyButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // The width is the text plus 48 px of padding, plus 28 px when there is an icon (a 20 px icon
    // and the gap after it). For example, 30 px of text and no icon gives 78, which is raised to
    // the 88 minimum.
    int w = fm.horizontalAdvance(text()) + 48;
    if (!icon().isNull())
        w += 28;
    return {qMax(w, 88), kButtonHeight};
}

QSize BusyButton::minimumSizeHint() const
{
    return {64, kButtonHeight};
}

void BusyButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor bg = _tone == Tone::Danger   ? palette::danger
                : _tone == Tone::Accent ? palette::secondary
                                        : palette::primary;
    QColor fg = _tone == Tone::Primary ? palette::onPrimary : QColor(Qt::white);
    // A busy button is also disabled, so the busy case is excluded here. It keeps full-strength
    // text colour and a 60% fill, which keeps the spinner readable.
    if (!isEnabled() && !_busy) {
        bg.setAlphaF(0.35);
        fg.setAlphaF(0.6);
    } else if (_busy) {
        bg.setAlphaF(0.6);
    } else if (isDown()) {
        bg = bg.darker(115);
    }
    // The half-pixel inset keeps the 1.5 px focus outline inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(kit::showsFocus(this) ? QPen(palette::onSurface, 1.5) : Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(r, kButtonRadius, kButtonRadius);
    if (_busy) {
        // A 20 by 20 spinner is centred on the button, and the return skips the text.
        const QRectF s(r.center().x() - 10, r.center().y() - 10, 20, 20);
        Spinner::paint(p, s, fg, 2, _angle);
        return;
    }
    p.setFont(font());
    p.setPen(fg);
    const QFontMetrics fm(font());
    const int tw = fm.horizontalAdvance(text());
    const int iw = icon().isNull() ? 0 : 28;
    // The icon and text are centred as one block. For example, a width of 200, text of 60 and an
    // icon of 28 gives x0 = 100 - 44 = 56.
    const int x0 = int(r.center().x() - (tw + iw) / 2.0);
    if (iw)
        kit::drawIcon(p, QRectF(x0, r.top(), 20, r.height()), icon(), fg, 20);
    p.drawText(QRect(x0 + iw, 0, tw + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void BusyButton::keyPressEvent(QKeyEvent *e)
{
    // Return and Enter click the button only when it is enabled, so they do nothing while it is
    // busy.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && isEnabled()) {
        e->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

} // namespace tivu
