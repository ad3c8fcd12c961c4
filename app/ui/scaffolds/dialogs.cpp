/*
 * Builds in-window dialogs and bottom sheets from a title, a body widget and button or row
 * descriptions, then hands the finished content to an OverlayHost. showDialog lays out the
 * content, makes one button per DialogButton, picks the default button and installs Enter
 * handling. It then opens the overlay, and only after that wires each button, because the actions
 * receive the overlay pointer. The text, confirmation and text-input helpers all go through
 * showDialog, while sheets go straight to host->open. Without a host, each helper deletes any
 * widget handed to it and returns nullptr.
 */
#include "ui/scaffolds/dialogs.h"

#include "ui/buttons/busy_button.h"
#include "ui/buttons/text_button.h"
#include "ui/frame/overlay_host.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/text_style.h"
#include "ui/widgets/action_row.h"
#include "ui/widgets/divider.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/text_field.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace tivu
{

// The plain-callback form wraps action_ in a lambda that ignores the overlay, so both constructors
// store the same action type, and closes is always true. An empty action_ leaves action empty, so
// wire() then only closes the dialog.
DialogButton::DialogButton(QString text_, Role role_, std::function<void()> action_)
    : text(std::move(text_)), role(role_), closes(true)
{
    if (action_)
        action = [a = std::move(action_)](Overlay *) { a(); };
}

DialogButton::DialogButton(QString text_, Role role_, std::function<void(Overlay *)> action_, bool closes_)
    : text(std::move(text_)), role(role_), action(std::move(action_)), closes(closes_)
{
}

namespace
{

// Filled and Destructive become BusyButtons, the destructive one toned Danger. Text, and any value
// outside the switch, falls through to a TextButton in the primary colour.
QAbstractButton *makeButton(const DialogButton &b, QWidget *parent)
{
    switch (b.role) {
    case DialogButton::Role::Filled:
        return new BusyButton(b.text, parent);
    case DialogButton::Role::Destructive: {
        auto *btn = new BusyButton(b.text, parent);
        btn->setTone(BusyButton::Tone::Danger);
        return btn;
    }
    case DialogButton::Role::Text:
        break;
    }
    return new TextButton(b.text, palette::primary, parent);
}

// Wires a button to its action once the overlay exists. A closing button fires once.
void wire(QAbstractButton *btn, const DialogButton &b, Overlay *o)
{
    // Copies of the lambda share one flag, and it guards only closing buttons. A second click
    // before the overlay is gone neither closes again nor reruns the action, while a non-closing
    // button runs its action on every click. Closing comes before the action, so the action sees
    // an overlay already asked to close.
    auto fired = std::make_shared<bool>(false);
    // The overlay is the connection context, so the connection ends when the overlay is destroyed.
    QObject::connect(btn, &QAbstractButton::clicked, o, [o, fired, action = b.action, closes = b.closes] {
        if (closes) {
            if (*fired)
                return;
            *fired = true;
            o->close();
        }
        if (action)
            action(o);
    });
}

// Enter in a dialog: the focused button, else the default button. A text field
// has acted on Enter already (and passes it on), so it gets nothing more.
class EnterKeys : public QObject
{
public:
    // Parented to content, so it is deleted with the dialog. The default button is held in a
    // QPointer, so a deleted button reads as null.
    EnterKeys(QWidget *content, QAbstractButton *defaultButton)
        : QObject(content), _content(content), _default(defaultButton)
    {
        content->installEventFilter(this);
    }

protected:
    // Only key presses that reach content itself are handled. These include presses a focused
    // child ignored and passed up to its parent.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o != _content || e->type() != QEvent::KeyPress)
            return false;
        const auto *k = static_cast<QKeyEvent *>(e);
        // Only Return or Enter with no modifier but the keypad one counts. Shift+Enter and the
        // like pass through untouched.
        if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) ||
            (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        QWidget *focus = QApplication::focusWidget();
        // A focus widget outside this dialog is treated as no focus, so the default-button path
        // applies.
        if (!focus || !_content->isAncestorOf(focus))
            focus = nullptr;
        // Check boxes and radio buttons keep Space; Enter still means the default.
        auto *b = qobject_cast<QAbstractButton *>(focus);
        // A focused push-style button takes Enter even when it is disabled. The key is then
        // consumed without a click rather than falling through to the default button.
        if (b && !b->isCheckable()) {
            if (b->isEnabled())
                b->click();
            return true;
        }
        const auto *edit = qobject_cast<QLineEdit *>(focus);
        // An editable line edit keeps the key. A missing, disabled or hidden default button also
        // lets the key go on to the parent.
        if ((edit && !edit->isReadOnly()) || !_default || !_default->isEnabled() ||
            !_default->isVisibleTo(_content))
            return false;
        _default->click();
        return true;
    }

private:
    QWidget *_content;
    QPointer<QAbstractButton> _default;
};

} // namespace

Overlay *showDialog(OverlayHost *host, const QString &title, QWidget *body,
                    const QList<DialogButton> &buttons)
{
    // With no host nothing would own body, so it is deleted here.
    if (!host) {
        delete body;
        return nullptr;
    }
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(kit::space::xxxl, 22, kit::space::xxxl, kit::space::ml);
    col->setSpacing(kit::space::ml);
    if (!title.isEmpty()) {
        PlainLabel *heading = styledLabel(title, TextStyle::title(), content);
        heading->setWordWrap(true);
        col->addWidget(heading);
    }
    if (body)
        col->addWidget(body);
    // made matches buttons index for index, which the default-button loop and the wiring loop both
    // rely on.
    QList<QAbstractButton *> made;
    if (!buttons.isEmpty()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(kit::space::s);
        row->addStretch(1);
        for (const DialogButton &b : buttons) {
            QAbstractButton *btn = makeButton(b, content);
            row->addWidget(btn);
            made << btn;
        }
        col->addSpacing(kit::space::xxs);
        col->addLayout(row);
    }
    QAbstractButton *defaultButton = nullptr;
    // If several buttons are marked default, the last eligible one wins. A destructive button is
    // never chosen even when marked, so Enter alone never fires a destructive action.
    for (int i = 0; i < made.size(); ++i)
        if (buttons[i].isDefault && buttons[i].role != DialogButton::Role::Destructive)
            defaultButton = made[i];
    new EnterKeys(content, defaultButton);
    // Buttons are wired only after opening, because each action is handed this overlay.
    Overlay *o = host->open(content, Overlay::Kind::Dialog);
    for (int i = 0; i < made.size(); ++i)
        wire(made[i], buttons[i], o);
    return o;
}

Overlay *showDialog(OverlayHost *host, const QString &title, const QString &text,
                    const QList<DialogButton> &buttons)
{
    // The label has no parent; showDialog takes ownership and deletes it if there is no host.
    PlainLabel *body = styledLabel(text, TextStyle::body());
    body->setWordWrap(true);
    return showDialog(host, title, body, buttons);
}

Overlay *confirmDestructive(OverlayHost *host, const QString &title, const QString &text,
                            const QString &redActionText, std::function<void()> onConfirm)
{
    // Cancel has no action and only closes the dialog. The red button closes it and calls
    // onConfirm once. Neither button is default, so Enter presses only a focused button.
    return showDialog(host, title, text,
                      {DialogButton(scaffoldstexts::cancelAction()),
                       DialogButton(redActionText, DialogButton::Role::Destructive, std::move(onConfirm))});
}

Overlay *showTextInputDialog(OverlayHost *host, const TextInputDialog &prompt,
                             std::function<void(const QString &text)> onOk)
{
    // Adapts the one-argument callback by dropping the overlay; an empty onOk becomes a no-op.
    return showTextInputDialog(host, prompt, [f = std::move(onOk)](const QString &t, Overlay *) {
        if (f)
            f(t);
    });
}

Overlay *showTextInputDialog(OverlayHost *host, const TextInputDialog &prompt,
                             std::function<void(const QString &text, Overlay *dialog)> onOk)
{
    // prompt.extra would otherwise have no owner.
    if (!host) {
        delete prompt.extra;
        return nullptr;
    }
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(kit::space::m);
    auto *field = new TextField(prompt.label, body);
    field->setHint(prompt.hint);
    field->setText(prompt.text);
    field->setPasswordMode(prompt.password);
    field->setMaxLength(prompt.maxLength);
    field->setMinimumWidth(280);
    field->setFillColor(palette::cardAlt);
    col->addWidget(field);
    if (prompt.extra)
        col->addWidget(prompt.extra);

    // submit can outlive the field, so it checks through a QPointer.
    QPointer<TextField> fieldRef(field);
    auto fired = std::make_shared<bool>(false);
    // The ok button and the field's Enter share this lambda, and fired stops any submission after
    // it has closed the dialog. Example: acceptEmpty false and text "   " trims to "", so run is
    // false and the dialog closes without calling onOk. With closeOnOk false and non-empty text,
    // fired stays false and the dialog stays open, so onOk may run again on the next press.
    auto submit = [fieldRef, fired, prompt, onOk](Overlay *o) {
        if (!fieldRef || *fired)
            return;
        const QString t = fieldRef->text().trimmed();
        const bool run = prompt.acceptEmpty || !t.isEmpty();
        if (prompt.closeOnOk || !run) {
            *fired = true;
            o->close();
        }
        if (run && onOk)
            onOk(t, o);
    };
    // The ok button is built with closes false, so wire() never closes it and submit alone
    // decides.
    Overlay *o = showDialog(
        host, prompt.title, body,
        {DialogButton(prompt.cancelText),
         DialogButton(prompt.okText,
                      prompt.okDestructive ? DialogButton::Role::Destructive : DialogButton::Role::Filled,
                      submit, false)});
    // The field's own Enter submits as the ok button does. The overlay is the context, so the
    // connection dies with it.
    QObject::connect(field, &TextField::submitted, o, [o, submit] { submit(o); });
    field->setFocus(Qt::OtherFocusReason);
    return o;
}

Overlay *showSheet(OverlayHost *host, QWidget *content)
{
    if (!host) {
        delete content;
        return nullptr;
    }
    return host->open(content, Overlay::Kind::Sheet);
}

Overlay *showActionSheet(OverlayHost *host, QWidget *header, const QList<SheetAction> &actions)
{
    // The header would otherwise have no owner.
    if (!host) {
        delete header;
        return nullptr;
    }
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, kit::space::s, 0, kit::space::s);
    col->setSpacing(0);
    if (header) {
        col->addWidget(header);
        col->addWidget(new Divider(content));
    }
    QList<ActionRow *> rows;
    for (const SheetAction &a : actions) {
        // When colorText is false, an invalid QColor is passed for the label colour.
        auto *row = new ActionRow(a.icon, a.text, a.color, a.colorText ? a.color : QColor(), content);
        col->addWidget(row);
        rows << row;
    }
    // The sheet is opened before the rows are wired, because each handler captures the overlay.
    Overlay *o = host->open(content, Overlay::Kind::Sheet);
    for (int i = 0; i < rows.size(); ++i) {
        // Each row has its own flag, so one row fires at most once. The sheet is closed before the
        // action runs.
        auto fired = std::make_shared<bool>(false);
        QObject::connect(rows[i], &QAbstractButton::clicked, o, [o, fired, action = actions[i].action] {
            if (*fired)
                return;
            *fired = true;
            o->close();
            if (action)
                action();
        });
    }
    return o;
}

} // namespace tivu
