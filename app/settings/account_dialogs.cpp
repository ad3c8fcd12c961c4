// The account page's dialogs: the display name, the password and the deletion
// of the account.
#include "auth/auth.h"
#include "auth/sign_in/login_screen.h"
#include "core/service/tivu_service.h"
#include "settings/account_screens.h"
#include "settings/settings_kit.h"
#include "settings/settings_texts.h"
#include "ui/buttons/busy_button.h"
#include "ui/frame/navigator.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/snack_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/widgets/text_field.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace tivu
{

namespace
{
// Lower bound on the new password's length, checked locally before any request is sent. A
// five-character password is refused with a snack and the dialog stays open.
constexpr int kMinPasswordLength = 6;

// Walks up the parent chain, starting with the widget itself, and returns the first Page found.
// Returns null when there is none, so the result callbacks below show no snack.
Page *pageOf(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (auto *p = qobject_cast<Page *>(w))
            return p;
    return nullptr;
}

// While a request runs the dialog's buttons are off (a second tap would send
// it again) and the dialog cannot be dismissed; the filled button spins.
void setWaiting(Overlay *dialog, bool waiting)
{
    if (!dialog)
        return;
    dialog->setDismissible(!waiting);
    // Busy buttons spin instead of being disabled. A button whose parent widget is a QLineEdit,
    // such as a field's own action button, keeps its state. Every other button in the panel is
    // switched off while waiting and back on afterwards.
    for (QAbstractButton *b : dialog->panel()->findChildren<QAbstractButton *>()) {
        if (auto *busy = qobject_cast<BusyButton *>(b))
            busy->setBusy(waiting);
        else if (!qobject_cast<QLineEdit *>(b->parentWidget()))
            b->setEnabled(!waiting);
    }
}

// Builds a masked field on the card colour with a 280-pixel minimum width. The password dialog
// uses it for all three of its fields.
TextField *passwordField(const QString &label, QWidget *parent)
{
    auto *f = new TextField(label, parent);
    f->setPasswordMode(true);
    f->setFillColor(palette::cardAlt);
    f->setMinimumWidth(280);
    return f;
}
} // namespace

// Prefills the shared text prompt with the current display name, or an empty text when no name is
// known. The callback sends the confirmed name with setName and changes nothing locally.
void showEditNameDialog(QWidget *from)
{
    TextInputDialog prompt;
    prompt.title = settingstexts::editNameTip();
    prompt.hint = settingstexts::nameHint();
    prompt.text = tivu().displayName.value_or(QString());
    prompt.okText = scaffoldstexts::saveAction();
    Overlay *o = showTextInputDialog(OverlayHost::of(from), prompt, [](const QString &name) {
        // The name shown changes with the server's next "state".
        tivu().setName(name);
    });
    // The returned overlay can be null, so the object name is set only when a dialog was created.
    if (o)
        o->setObjectName(QStringLiteral("editNameDialog"));
}

void showChangePasswordDialog(QWidget *from)
{
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(kit::space::sm);
    TextField *current = passwordField(settingstexts::currentPassword(), body);
    TextField *next = passwordField(settingstexts::newPassword(), body);
    TextField *again = passwordField(settingstexts::newPasswordAgain(), body);
    current->setObjectName(QStringLiteral("currentPassword"));
    next->setObjectName(QStringLiteral("newPassword"));
    again->setObjectName(QStringLiteral("newPasswordAgain"));
    col->addWidget(current);
    col->addWidget(next);
    col->addWidget(again);

    // The page and the three fields are held as QPointers. The save handler and the later reply
    // can then tell whether any of them was destroyed in the meantime.
    QPointer<QWidget> page(pageOf(from));
    QPointer<TextField> cur(current), nw(next), rep(again);
    // Checks the length first, then the match, so "abc" against "abd" reports too short rather
    // than differing. Each failed check shows a snack on the dialog and returns with the dialog
    // still open and usable. Only a passing pair disables the dialog and sends the request.
    auto save = [page, cur, nw, rep](Overlay *dialog) {
        if (!cur || !nw || !rep)
            return;
        const QString newPassword = nw->text();
        if (newPassword.size() < kMinPasswordLength) {
            showSettingsSnack(dialog, settingstexts::passwordTooShort());
            return;
        }
        if (newPassword != rep->text()) {
            showSettingsSnack(dialog, settingstexts::passwordsDiffer());
            return;
        }
        setWaiting(dialog, true);
        QPointer<Overlay> d(dialog);
        // Bound to the service, not the dialog: a new token is kept whatever
        // happens to the dialog meanwhile.
        authChangePassword(cur->text(), newPassword, &tivu(), [page, d](const AuthResult &r) {
            // The dialog closes on every outcome. The result is therefore reported on the page
            // rather than on the dialog.
            if (d)
                d->close();
            auto *p = qobject_cast<Page *>(page.data());
            // A page that is gone or no longer shown gets no snack.
            if (!p || !p->isShown())
                return;
            // A success whose new token could not be saved is reported as an error snack, not as a
            // plain success.
            if (r.is200() && authTokenUnsaved())
                showErrorSnack(p, settingstexts::passwordChangedNotSaved());
            else if (r.is200())
                showSettingsSnack(p, settingstexts::passwordChanged());
            else
                showErrorSnack(p, r.error(settingstexts::passwordNotChanged()));
        });
    };
    Overlay *o =
        showDialog(OverlayHost::of(from), settingstexts::changePassword(), body,
                   {DialogButton(scaffoldstexts::cancelAction()),
                    DialogButton(scaffoldstexts::saveAction(), DialogButton::Role::Filled, save, false)});
    if (!o)
        return;
    o->setObjectName(QStringLiteral("changePasswordDialog"));
    // Focus goes to the current-password field only once the dialog exists.
    current->setFocus(Qt::OtherFocusReason);
}

namespace
{
// Builds the failure text. It uses the server's "error" text when present. Otherwise a positive
// status fills serverRefused, so 500 gives that text with 500 in it. A missing or zero status
// gives the no-answer text. The deletion-failed prefix always comes first.
QString deletionFailedText(const AuthResult &r)
{
    QString why = r.text("error").value_or(QString());
    if (why.isEmpty()) {
        const qint64 status = r.status().value_or(0);
        why = status > 0 ? settingstexts::serverRefused().arg(status) : settingstexts::serverNoAnswer();
    }
    return settingstexts::deleteAccountFailedPrefix() + why;
}
} // namespace

void showDeleteAccountDialog(QWidget *from)
{
    QPointer<QWidget> page(pageOf(from));
    // There is no further confirmation step: the destructive button starts the request at once and
    // the dialog's buttons go off.
    auto remove = [page](Overlay *dialog) {
        setWaiting(dialog, true);
        QPointer<Overlay> d(dialog);
        // Bound to the service: once the server has deleted the account, the
        // device forgets it even if the dialog is gone by then.
        authDeleteAccount(&tivu(), [page, d](const AuthResult &r) {
            auto *p = qobject_cast<Page *>(page.data());
            if (r.is200()) {
                // Signed out and forgotten: only the sign-in page is left.
                if (d)
                    d->close();
                // Only a page still in the navigator's stack replaces the whole stack with a new
                // LoginScreen. A page already removed leaves navigation as it is.
                if (p && p->isInStack()) {
                    auto *login = new LoginScreen(p->navigator()->pageParent());
                    p->navigator()->replaceAll(login);
                    // The "filesLeft" flag of the reply is reported on the new login screen, since
                    // the account page is no longer in the stack.
                    if (r.flag("filesLeft"))
                        showErrorSnack(login, settingstexts::filesLeft());
                }
                return;
            }
            // The account still exists, and so does the session.
            if (d)
                d->close();
            // Success checks isInStack, but a failure needs the page to be shown before it gets
            // its snack.
            if (p && p->isShown())
                showErrorSnack(p, deletionFailedText(r));
        });
    };
    Overlay *o = showDialog(
        OverlayHost::of(from), settingstexts::deleteAccount(), settingstexts::deleteAccountText(),
        {DialogButton(scaffoldstexts::cancelAction()),
         DialogButton(scaffoldstexts::deleteAction(), DialogButton::Role::Destructive, remove, false)});
    if (o)
        o->setObjectName(QStringLiteral("deleteAccountDialog"));
}

} // namespace tivu
