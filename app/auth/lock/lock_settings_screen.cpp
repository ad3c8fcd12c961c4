/*
 * Builds the lock settings page: a clickable row carrying the switch, a change-PIN row shown only
 * while the lock is on, and a note. _shown mirrors the stored switch, read once in the constructor
 * and then changed only by the results of pages this one pushes. Turning the lock on pushes
 * SetPinScreen; turning it off first pushes VerifyPinScreen and disables the lock only when that
 * page returns true.
 */
#include "auth/lock/lock_settings_screen.h"

#include "auth/lock/lock.h"
#include "auth/lock/lock_texts.h"
#include "auth/lock/set_pin_screen.h"
#include "auth/lock/verify_pin_screen.h"
#include "auth/sign_in/auth_style.h"
#include "ui/buttons/toggle_switch.h"
#include "ui/frame/navigator.h"
#include "ui/style/icons.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/action_row.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

// A full-width row with a title, a subtitle and the switch; a click anywhere on it acts.
class SwitchRow : public QAbstractButton
{
public:
    // The toggle takes neither focus nor mouse events, so every click and key lands on the row,
    // which emits clicked and toggles; the switch only shows the state.
    SwitchRow(const QString &title, const QString &subtitle, ToggleSwitch *toggle, QWidget *parent = nullptr)
        : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(title);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(kit::space::xl, kit::space::m, kit::space::ml, kit::space::m);
        row->setSpacing(kit::space::m);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(3);
        PlainLabel *t = styledLabel(title, authstyle::kRowTitle);
        PlainLabel *s = styledLabel(subtitle, authstyle::kRowSubtitle);
        s->setWordWrap(true);
        texts->addWidget(t);
        texts->addWidget(s);
        row->addLayout(texts, 1);
        toggle->setFocusPolicy(Qt::NoFocus);
        toggle->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(toggle, 0, Qt::AlignVCenter);
    }
    // The row's size comes from its layout, since QAbstractButton itself has no content to
    // measure.
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A highlight is drawn only while hovered or focused, with alpha 14, rising to 30 while
        // pressed; otherwise the row paints nothing.
        if (!underMouse() && !hasFocus())
            return;
        QPainter p(this);
        QColor h = palette::onSurface;
        h.setAlpha(isDown() ? 30 : 14);
        p.fillRect(rect(), h);
    }
    void enterEvent(QEnterEvent *e) override
    {
        // The highlight depends on underMouse, so the row repaints on entering and leaving.
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent *e) override
    {
        update();
        QAbstractButton::leaveEvent(e);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        // Return and Enter click the row as well as the space key QAbstractButton already handles.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(e);
    }
};

} // namespace

LockSettingsScreen::LockSettingsScreen(QWidget *parent)
    : Page(locktexts::lockSettingsTitle(), parent), _switch(new ToggleSwitch),
      _changePin(new ActionRow(icon(QStringLiteral("password"), palette::primary), locktexts::changePin()))
{
    _row = new SwitchRow(locktexts::lockSwitch(), locktexts::lockSwitchSub(), _switch);
    PlainLabel *note = styledLabel(locktexts::lockNote(), authstyle::kLockNote);
    note->setWordWrap(true);
    note->setContentsMargins(kit::space::xl, kit::space::m, kit::space::xl, kit::space::m);

    auto *col = new QVBoxLayout(body());
    col->setContentsMargins(0, kit::space::s, 0, kit::space::s);
    col->setSpacing(0);
    col->addWidget(_row);
    col->addWidget(_changePin);
    col->addWidget(note);
    col->addStretch(1);

    connect(_row, &QAbstractButton::clicked, this, &LockSettingsScreen::toggle);
    // Changing the PIN needs no result: the lock stays on and SetPinScreen only replaces the
    // stored verifier.
    connect(_changePin, &QAbstractButton::clicked, this, [this] {
        if (navigator())
            navigator()->push(new SetPinScreen);
    });
    // The stored switch is read once here; later changes elsewhere are not picked up while the
    // page is open.
    setShown(Lock::enabled());
    setFocusProxy(_row);
}

void LockSettingsScreen::setShown(bool on)
{
    _shown = on;
    _switch->setOn(on);
    _changePin->setVisible(on);
}

void LockSettingsScreen::toggle()
{
    Navigator *nav = navigator();
    if (!nav)
        return;
    // Switching on: SetPinScreen returns true only once the PIN is stored and the lock switched
    // on; leaving it gives an empty QVariant, whose toBool is false, so the switch stays off.
    if (!_shown) {
        nav->pushForResult(
            new SetPinScreen,
            [this](const QVariant &r) {
                if (r.toBool())
                    setShown(true);
            },
            this);
        return;
    }
    // Switching off asks for the current PIN first, so the lock cannot be turned off without it.
    nav->pushForResult(
        new VerifyPinScreen,
        [this](const QVariant &r) {
            if (!r.toBool())
                return;
            Lock::disable();
            setShown(false);
        },
        this);
}

} // namespace tivu
