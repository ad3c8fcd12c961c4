/*
 * Registration page: phone, e-mail and password fields feed one request to the "register"
 * endpoint, started by the button or by submitting any field. _register refuses a second start
 * through _busy, sets the button spinning, clears the error line and posts a JSON body. onReply
 * clears the busy state. On success it swaps this page for an OtpScreen with the returned or typed
 * e-mail; otherwise it shows the server's error or a default text.
 */
#include "auth/register_screen.h"

#include "auth/auth.h"
#include "auth/otp_screen.h"
#include "auth/texts.h"
#include "core/wire.h"
#include "ui/busy_button.h"
#include "ui/navigator.h"
#include "ui/palette.h"
#include "ui/plain_label.h"
#include "ui/text_button.h"
#include "ui/text_field.h"

#include <QLineEdit>

namespace tivu
{

RegisterScreen::RegisterScreen(QWidget *parent)
    : AuthShell(authtext::registerTitle(), parent), _phone(_dec(authtext::phone(), QStringLiteral("phone"))),
      _email(_dec(authtext::email(), QStringLiteral("mail"))),
      _password(_dec(authtext::newPasswordMin6(), QStringLiteral("lock"))), _error(_formText(palette::error)),
      _button(new BusyButton(authtext::registerButton())),
      _toLogin(new TextButton(authtext::toLogin(), palette::primary))
{
    // These are hints to the input method, such as an on-screen keyboard's layout; they do not
    // filter what is typed.
    _phone->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _email->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    _password->setPasswordMode(true);

    addChild(_phone);
    addChild(_email);
    addChild(_password);
    addChild(_error);
    addChild(_button);
    addChild(_toLogin);
    setInitialFocus(_phone);

    // Enter in any field runs the same request as the button.
    for (TextField *f : {_phone, _email, _password})
        connect(f, &TextField::submitted, this, &RegisterScreen::_register);
    connect(_button, &QAbstractButton::clicked, this, &RegisterScreen::_register);
    // The link only calls finish(); no sign-in page is made here.
    connect(_toLogin, &QAbstractButton::clicked, this, [this] { finish(); });
}

QString RegisterScreen::errorText() const
{
    // A hidden line reads as empty, so text left in a hidden label is never reported.
    return _error->isHidden() ? QString() : _error->text();
}

void RegisterScreen::_register()
{
    // _busy is cleared only in onReply, so a second submit while a reply is pending is dropped.
    if (_busy)
        return;
    _busy = true;
    _button->setBusy(true);
    // An empty text also hides the line.
    _setFormText(_error, {});

    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["phone"] = toStd(_phone->text().trimmed());
    body["email"] = toStd(_email->text().trimmed());
    // Phone and e-mail are trimmed, but the password goes exactly as typed, spaces included.
    body["password"] = toStd(_password->text());
    _post(QStringLiteral("register"), body, this, [this](const AuthResult &r) { onReply(r); });
}

void RegisterScreen::onReply(const AuthResult &r)
{
    // Cleared before the outcome is checked, so success and failure both re-enable the button.
    _busy = false;
    _button->setBusy(false);
    if (r.is200() && r.flag("ok")) {
        // In place of this page, so going back from the code lands on sign-in.
        if (!isInStack())
            return;
        // The address from the reply wins; the typed one is the fallback. devCode stays optional
        // and is passed on as it is.
        auto *otp = new OtpScreen(r.text("email").value_or(_email->text().trimmed()), r.asText("devCode"));
        Navigator *nav = navigator();
        // For example, the stack [sign-in, register] becomes [sign-in, code] either way; when
        // pages lie above this one, the code page is pushed and this page taken out below it.
        if (nav->top() == this) {
            nav->replaceTop(otp);
        } else {
            nav->push(otp);
            nav->remove(this);
        }
        return;
    }
    // The second argument is the text used when the reply carries no error of its own.
    _setFormText(_error, r.error(authtext::registerFailed()));
}

} // namespace tivu
