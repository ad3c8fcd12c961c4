/*
 * Builds a labelled input: a caption, a painted FieldBox that holds an optional icon, the line
 * edit and a password toggle, and an error caption underneath. The box draws the field's state.
 * eventFilter copies the edit's focus into FieldBox::focused, setError sets hasError, and
 * changeEvent repaints when the field is enabled or disabled. restyle sets the font, style sheet
 * and alignment from the code-style flag, and setCodeStyle runs it again. In password mode, the
 * echo mode and the toggle's icon and tool tip change together.
 */
#include "ui/widgets/text_field.h"

#include "ui/buttons/icon_button.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/text_style.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/widgets_texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

constexpr int kBoxHeight = 50;
constexpr int kFieldRadius = 12;

// The filled, rounded box around the line edit; its border shows focus and errors.
class FieldBox : public QWidget
{
public:
    explicit FieldBox(QWidget *parent) : QWidget(parent) {}
    bool focused = false;
    bool hasError = false;
    QColor fill = palette::surface;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The rectangle is inset by half the 1.5 px pen, so the focus or error border is drawn
        // wholly inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        QPen pen(Qt::NoPen);
        // An error outranks focus: a focused field with an error keeps the error colour.
        if (hasError)
            pen = QPen(palette::error, 1.5);
        else if (focused)
            pen = QPen(palette::primary, 1.5);
        p.setPen(pen);
        // darker(125) paints a disabled field at 80 % of the fill's brightness.
        p.setBrush(isEnabled() ? fill : fill.darker(125));
        p.drawRoundedRect(r, kFieldRadius, kFieldRadius);
    }
};

// A line edit takes the style sheet's password character only from a style
// change after it has been polished. Moving a polished field to another parent
// brings one; a field built in place gets none, so it reads it once polished.
class FieldEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    bool event(QEvent *e) override
    {
        // The base class handles the event first, so polishing is finished before the style change
        // is replayed.
        const bool handled = QLineEdit::event(e);
        if (e->type() == QEvent::Polish) {
            // A StyleChange sent straight to changeEvent makes the edit read the style sheet's
            // password character now.
            QEvent change(QEvent::StyleChange);
            QLineEdit::changeEvent(&change);
        }
        return handled;
    }
};

} // namespace

// The icon, the edit and the toggle are children of the box, so its row layout places them over
// the painted fill.
TextField::TextField(const QString &label, QWidget *parent)
    : QWidget(parent), _label(new PlainLabel(label, this)), _box(new FieldBox(this)), _icon(new QLabel(_box)),
      _edit(new FieldEdit(_box)),
      _toggle(new IconButton(kit::icon(QStringLiteral("visibility"), kit::muted()),
                             widgetstexts::showPassword(), _box)),
      _error(new PlainLabel(this))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(kit::space::xs);
    applyTextStyle(_label, TextStyle::caption().withPx(kit::type::label).withWeight(QFont::Medium));
    // An empty label is hidden, so the column has no blank row above the box.
    _label->setVisible(!label.isEmpty());
    col->addWidget(_label);

    _box->setFixedHeight(kBoxHeight);
    auto *row = new QHBoxLayout(_box);
    row->setContentsMargins(kit::space::ml, 0, kit::space::xs, 0);
    row->setSpacing(kit::space::sm);
    _icon->setFixedSize(20, 20);
    _icon->hide();
    row->addWidget(_icon);
    _edit->setFrame(false);
    // The filter lets the field follow the edit's focus without another subclass.
    _edit->installEventFilter(this);
    row->addWidget(_edit, 1);
    // NoFocus keeps the toggle out of the tab chain, so Tab goes from the edit straight to the
    // next widget.
    _toggle->setFocusPolicy(Qt::NoFocus);
    _toggle->setSide(36);
    _toggle->setIconPx(20);
    _toggle->setIconColor(kit::muted());
    _toggle->hide();
    row->addWidget(_toggle);
    col->addWidget(_box);

    applyTextStyle(_error, TextStyle::caption().withPx(kit::type::label).withColour(palette::error));
    _error->setWordWrap(true);
    _error->hide();
    col->addWidget(_error);

    // Focus given to the field goes on to the edit.
    setFocusProxy(_edit);
    connect(_edit, &QLineEdit::returnPressed, this, &TextField::submitted);
    connect(_edit, &QLineEdit::textChanged, this, &TextField::textChanged);
    // A click flips between shown and hidden; the toggle is visible only in password mode.
    connect(_toggle, &QAbstractButton::clicked, this, [this] { setPasswordShown(!isPasswordShown()); });
    restyle();
}

void TextField::restyle()
{
    // Code style uses 24 px demi-bold with 8 spacing; otherwise the text is 15 px normal with no
    // extra spacing.
    const int px = _code ? 24 : 15;
    const int spacing = _code ? 8 : 0;
    kit::setFontPx(_edit, px, _code ? QFont::DemiBold : QFont::Normal, spacing);
    // The box paints the field; the line edit itself stays transparent.
    _edit->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0;"
                       " color: %1; selection-background-color: %2; selection-color: %3;"
                       " lineedit-password-character: 8226; }")
            .arg(palette::onSurface.name(), palette::primary.name(), palette::onPrimary.name()));
    // The placeholder colour is set through the palette, because the style sheet does not set it.
    QPalette pal = _edit->palette();
    pal.setColor(QPalette::PlaceholderText, kit::muted());
    _edit->setPalette(pal);
    _edit->setAlignment(_code ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
}

void TextField::setLabel(const QString &label)
{
    _label->setText(label);
    _label->setVisible(!label.isEmpty());
}

QString TextField::label() const
{
    return _label->text();
}

void TextField::setHint(const QString &hint)
{
    _edit->setPlaceholderText(hint);
}

void TextField::setLeadingIcon(const QIcon &icon)
{
    _icon->setPixmap(kit::tinted(icon, kit::muted(), 20, devicePixelRatioF()));
    _icon->setVisible(!icon.isNull());
}

void TextField::setError(const QString &error)
{
    _error->setText(error);
    _error->setVisible(!error.isEmpty());
    // The cast holds because the constructor always makes _box a FieldBox.
    static_cast<FieldBox *>(_box)->hasError = !error.isEmpty();
    _box->update();
}

QString TextField::error() const
{
    return _error->text();
}

void TextField::setPasswordMode(bool on)
{
    _password = on;
    _toggle->setVisible(on);
    // Turning the mode on or off always starts hidden; with the mode off, setPasswordShown sets
    // normal echo.
    setPasswordShown(false);
}

void TextField::setPasswordShown(bool shown)
{
    // Outside password mode, the text is always shown.
    if (!_password) {
        _edit->setEchoMode(QLineEdit::Normal);
        return;
    }
    _edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    _toggle->setIcon(
        kit::icon(shown ? QStringLiteral("visibility_off") : QStringLiteral("visibility"), kit::muted()));
    _toggle->setToolTip(shown ? widgetstexts::hidePassword() : widgetstexts::showPassword());
}

bool TextField::isPasswordShown() const
{
    // Outside password mode this is always true, because setPasswordShown keeps the echo mode
    // normal there.
    return _edit->echoMode() == QLineEdit::Normal;
}

void TextField::setFillColor(const QColor &c)
{
    static_cast<FieldBox *>(_box)->fill = c;
    _box->update();
}

void TextField::setMaxLength(int n)
{
    // Zero or a negative value restores 32767, QLineEdit's default limit.
    _edit->setMaxLength(n > 0 ? n : 32767);
}

void TextField::setCodeStyle(bool on)
{
    _code = on;
    restyle();
}

void TextField::setDigitsOnly(bool on)
{
    if (!on) {
        _edit->setValidator(nullptr);
        return;
    }
    // ASCII digits only: \d would also take other scripts' digits.
    static const QRegularExpression digits(QStringLiteral(" *[0-9]* *"));
    // The validator is parented to the edit, so it is deleted with the edit.
    _edit->setValidator(new QRegularExpressionValidator(digits, _edit));
}

QString TextField::text() const
{
    return _edit->text();
}

void TextField::setText(const QString &text)
{
    _edit->setText(text);
}

bool TextField::eventFilter(QObject *o, QEvent *e)
{
    if (o == _edit && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) {
        // FocusIn sets the flag and FocusOut clears it; other events pass through.
        static_cast<FieldBox *>(_box)->focused = e->type() == QEvent::FocusIn;
        _box->update();
    }
    // The filter never consumes an event, so the edit still gets its own focus handling.
    return QWidget::eventFilter(o, e);
}

void TextField::changeEvent(QEvent *e)
{
    // The box repaints so that it switches between its fill and the darker disabled fill.
    if (e->type() == QEvent::EnabledChange)
        _box->update();
    QWidget::changeEvent(e);
}

} // namespace tivu
