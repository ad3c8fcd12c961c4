/*
 * Collects a PIN of kLength digits. On-screen keys and the keyboard both go through pressDigit and
 * pressBackspace. These edit _digits, repaint the dots and emit digitsChanged through updateDots.
 * Filling the last slot emits completed, and later digits are dropped until clear or backspace
 * shortens the string. Dots reads the digits and the error back from the pad each time it paints,
 * so any change to either must repaint it. The keys are also kept in a list so they can be looked
 * up by accessible name.
 */
#include "ui/widgets/pin_pad.h"

#include "ui/buttons/icon_button.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/text_style.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/widgets_texts.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

// Key diameter in px. It is also used for the delete button's side and column 0's minimum width.
constexpr int kKey = 72;
const QString kBackspaceLabel = QStringLiteral("⌫");

// A large round outlined key with one digit.
class DigitKey : public QAbstractButton
{
public:
    DigitKey(const QString &digit, QWidget *parent) : QAbstractButton(parent)
    {
        setText(digit);
        setAccessibleName(digit);
        // Keys never take focus, so keyboard input stays with the pad and its keyPressEvent.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kKey, kKey);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette::onSurface;
        // Fill alpha is 40 when pressed, 16 when hovered and 0 otherwise, so an idle key is just a
        // ring.
        fill.setAlpha(isDown() ? 40 : underMouse() ? 16 : 0);
        p.setBrush(fill);
        p.setPen(QPen(palette::divider, 1.5));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        p.setPen(palette::onSurface);
        p.setFont(kit::font(26, QFont::Medium));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The row of dots: filled teal for each entered digit, grey rings otherwise.
class Dots : public QWidget
{
public:
    explicit Dots(const PinPad *pad, QWidget *parent) : QWidget(parent), _pad(pad)
    {
        // Each dot gets a 28 px slot. The 14 px circle sits 6 px into its slot.
        setFixedSize(PinPad::kLength * 28, 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int n = int(_pad->digits().size());
        // Rings show the error colour only while an error is set and no digit has been entered.
        // Typing the next attempt returns them to normal while the error text stays.
        const bool err = !_pad->error().isEmpty() && n == 0;
        for (int i = 0; i < PinPad::kLength; ++i) {
            const QRectF r(i * 28 + 6, 3, 14, 14);
            p.setPen(QPen(err ? palette::error : i < n ? palette::primary : kit::muted(), 1.6));
            p.setBrush(i < n ? QBrush(palette::primary) : Qt::NoBrush);
            p.drawEllipse(r);
        }
    }

private:
    const PinPad *_pad;
};

} // namespace

PinPad::PinPad(QWidget *parent)
    : QWidget(parent), _title(new PlainLabel(this)), _subtitle(new PlainLabel(this)),
      _dots(new Dots(this, this)), _error(new PlainLabel(this))
{
    setFocusPolicy(Qt::StrongFocus);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(kit::space::s);
    applyTextStyle(_title, TextStyle::title().withPx(kit::type::display));
    _title->setAlignment(Qt::AlignCenter);
    applyTextStyle(_subtitle, TextStyle::muted().withPx(kit::type::text));
    _subtitle->setAlignment(Qt::AlignCenter);
    col->addWidget(_title);
    col->addWidget(_subtitle);
    col->addSpacing(kit::space::ml);
    col->addWidget(_dots, 0, Qt::AlignHCenter);
    applyTextStyle(_error, TextStyle::muted().withColour(palette::error));
    _error->setAlignment(Qt::AlignCenter);
    // A fixed height means that setting or clearing the error never moves the keys.
    _error->setFixedHeight(28);
    col->addWidget(_error);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(22);
    grid->setVerticalSpacing(kit::space::ml);
    for (int d = 1; d <= 9; ++d) {
        auto *k = new DigitKey(QString::number(d), this);
        // Digits 1 to 9 fill a 3x3 grid in reading order. For example, d = 5 gives row 1, column
        // 1, and d = 7 gives row 2, column 0.
        grid->addWidget(k, (d - 1) / 3, (d - 1) % 3);
        connect(k, &QAbstractButton::clicked, this, [this, d] { pressDigit(d); });
        _keys << k;
    }
    auto *zero = new DigitKey(QStringLiteral("0"), this);
    grid->addWidget(zero, 3, 1);
    connect(zero, &QAbstractButton::clicked, this, [this] { pressDigit(0); });
    // Zero goes first, so the list holds 0, 1..9, then delete.
    _keys.prepend(zero);
    auto *del = new IconButton(kit::icon(QStringLiteral("backspace"), palette::onSurface),
                               widgetstexts::pinBackspace(), this);
    del->setSide(kKey);
    del->setIconPx(26);
    del->setFocusPolicy(Qt::NoFocus);
    // key() finds the delete button by this name, not by its tooltip text.
    del->setAccessibleName(kBackspaceLabel);
    grid->addWidget(del, 3, 2);
    connect(del, &QAbstractButton::clicked, this, &PinPad::pressBackspace);
    _keys << del;
    grid->setColumnMinimumWidth(0, kKey);
    col->addLayout(grid);
    col->setAlignment(grid, Qt::AlignHCenter);
}

void PinPad::setTitle(const QString &title)
{
    _title->setText(title);
}

void PinPad::setSubtitle(const QString &subtitle)
{
    _subtitle->setText(subtitle);
    // An empty subtitle is hidden, so the column leaves no blank line for it.
    _subtitle->setVisible(!subtitle.isEmpty());
}

void PinPad::setError(const QString &error)
{
    _error->setText(error);
    // The dot colours depend on the error, so the dots repaint.
    _dots->update();
}

QString PinPad::error() const
{
    return _error->text();
}

void PinPad::clear()
{
    // Returning early on an empty PIN avoids a repaint and a digitsChanged(0) that would change
    // nothing.
    if (_digits.isEmpty())
        return;
    _digits.clear();
    updateDots();
}

void PinPad::pressDigit(int d)
{
    // Rejecting presses once the PIN is full is what keeps completed from firing a second time.
    if (d < 0 || d > 9 || _digits.size() >= kLength)
        return;
    _digits += QChar(u'0' + d);
    updateDots();
    // digitsChanged has already reported the full count when completed fires.
    if (_digits.size() == kLength)
        Q_EMIT completed(_digits);
}

void PinPad::pressBackspace()
{
    if (_digits.isEmpty())
        return;
    _digits.chop(1);
    updateDots();
}

QAbstractButton *PinPad::key(const QString &label) const
{
    for (QAbstractButton *k : _keys)
        if (k->accessibleName() == label)
            return k;
    return nullptr;
}

void PinPad::updateDots()
{
    _dots->update();
    Q_EMIT digitsChanged(int(_digits.size()));
}

void PinPad::keyPressEvent(QKeyEvent *e)
{
    const QString t = e->text();
    // Accepts only a single digit without Ctrl or Alt, so shortcuts such as Ctrl+1 pass through.
    if (t.size() == 1 && t[0] >= u'0' && t[0] <= u'9' &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        e->accept();
        pressDigit(t[0].unicode() - u'0');
        return;
    }
    // Delete behaves the same as Backspace and removes the last digit.
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) {
        e->accept();
        pressBackspace();
        return;
    }
    // Keys the pad does not handle go to QWidget, which ignores them so they can reach the parent.
    QWidget::keyPressEvent(e);
}

} // namespace tivu
