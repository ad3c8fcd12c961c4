/*
 * Provides the base widget for form dialogs and shows one with cancel and save buttons, guarding
 * against lost edits. showFormDialog places the form in showDialog with a non-closing default save
 * button, which closes the dialog only when save() returns true. It then optionally attaches a
 * DiscardGuard. The guard, parented to the overlay, turns off the overlay's own dismissal and
 * handles scrim clicks and Escape itself. It closes at once when nothing changed, and otherwise
 * asks first in a second dialog.
 */
#include "ui/scaffolds/form_dialog.h"

#include "ui/frame/overlay_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/offline_bar.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/scale.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

// Takes the scrim's clicks and Escape from a dialog that may hold changes.
class DiscardGuard : public QObject
{
public:
    DiscardGuard(Overlay *dialog, std::function<bool()> changed)
        : QObject(dialog), _dialog(dialog), _changed(std::move(changed))
    {
        // Built-in dismissal is turned off, so only this filter decides what a scrim click or
        // Escape does.
        dialog->setDismissible(false);
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o != _dialog)
            return false;
        if (e->type() == QEvent::MouseButtonPress) {
            const auto *m = static_cast<QMouseEvent *>(e);
            // Presses inside the dialog panel are ordinary clicks; only presses on the scrim
            // around it count as leaving.
            if (_dialog->panel()->geometry().contains(m->position().toPoint()))
                return false;
        } else if (e->type() == QEvent::KeyPress) {
            if (static_cast<QKeyEvent *>(e)->key() != Qt::Key_Escape)
                return false;
        } else {
            return false;
        }
        // The event is consumed so the overlay does nothing more with it.
        e->accept();
        leave();
        return true;
    }

private:
    void leave()
    {
        // With no changed callback, or no changes, the dialog closes without asking.
        if (!_changed || !_changed()) {
            _dialog->close();
            return;
        }
        // The form dialog may be gone before the question is answered, hence the QPointer.
        QPointer<Overlay> dialog = _dialog;
        // The question has no title. Cancel closes only the question, while Discard closes the
        // question and the form dialog.
        showDialog(OverlayHost::of(_dialog), QString(), scaffoldstexts::discardQuestion(),
                   {DialogButton(scaffoldstexts::cancelAction()),
                    DialogButton(scaffoldstexts::discard(), DialogButton::Role::Destructive, [dialog] {
                        if (dialog)
                            dialog->close();
                    })});
    }

    Overlay *_dialog;
    std::function<bool()> _changed;
};

} // namespace

FormDialog::FormDialog(QWidget *parent) : QWidget(parent)
{
    setMinimumWidth(340);
    _fields = new QVBoxLayout(this);
    _fields->setContentsMargins(0, 0, 0, 0);
    _fields->setSpacing(kit::space::s);
}

bool FormDialog::readyToSend(const QString &required)
{
    // A blank required value fails at once and skips the offline check.
    if (required.trimmed().isEmpty())
        return false;
    return !saidOffline(this);
}

Overlay *showFormDialog(OverlayHost *host, FormDialog *form, const FormDialogLook &look)
{
    // The form is owned by the dialog, so the save action and the change check reach it through a
    // QPointer.
    QPointer<FormDialog> guard(form);
    Overlay *o = showDialog(
        host, look.title, form,
        {DialogButton(look.cancelText), DialogButton(
                                            scaffoldstexts::saveAction(), DialogButton::Role::Filled,
                                            [guard](Overlay *dialog) {
                                                // A false save() leaves the dialog and everything
                                                // typed in place.
                                                if (guard && guard->save())
                                                    dialog->close();
                                            },
                                            false)
                                            .asDefault()});
    if (look.askBeforeDiscarding)
        askBeforeDiscarding(o, [guard] { return guard && guard->hasChanges(); });
    if (look.focus)
        look.focus->setFocus();
    return o;
}

void askBeforeDiscarding(Overlay *dialog, std::function<bool()> changed)
{
    // A null dialog is ignored; the guard is deleted with the dialog it is parented to.
    if (dialog)
        new DiscardGuard(dialog, std::move(changed));
}

} // namespace tivu
