/*
 * Registration page: phone, e-mail and new password go to "register", from the button or by
 * submitting any field. A 200 reply with ok set puts an OtpScreen, for the returned or typed
 * address, in this page's place. Any other reply shows the server's error or the default text. The
 * link back to sign-in finishes this page.
 */
#include "auth/sign_in/register_screen.h"

#include "auth/auth.h"
#include "auth/sign_in/otp_screen.h"
#include "auth/sign_in/sign_in_texts.h"
#include "records/wire.h"
#include "ui/buttons/busy_button.h"
#include "ui/buttons/text_button.h"
#include "ui/frame/navigator.h"
#include "ui/style/palette.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/text_field.h"

#include <QLineEdit>

namespace tivu
{

RegisterScreen::RegisterScreen(QWidget *parent) : AuthShell(signintexts::registerTitle(), parent)
{
    // Each widget is made in its final parent, in the order of the focus chain.
    QWidget *column = columnWidget();
    _phone = _dec(signintexts::phone(), QStringLiteral("phone"), column);
    _phone->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    addChild(_phone);
    _email = _dec(signintexts::email(), QStringLiteral("mail"), column);
    _email->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    addChild(_email);
    _password = _dec(signintexts::newPasswordMin6(), QStringLiteral("lock"), column);
    _password->setPasswordMode(true);
    addChild(_password);
    // Both must exist before any request, since setError and setBusy write to them.
    addErrorLine();
    addMainButton(signintexts::registerButton());
    _toLogin = new TextButton(signintexts::toLogin(), palette::primary, column);
    addChild(_toLogin);
    setInitialFocus(_phone);

    for (TextField *f : {_phone, _email, _password})
        connect(f, &TextField::submitted, this, &RegisterScreen::_register);
    connect(mainButton(), &QAbstractButton::clicked, this, &RegisterScreen::_register);
    connect(_toLogin, &QAbstractButton::clicked, this, [this] { finish(); });
}

void RegisterScreen::_register()
{
    // Refused while a request runs; otherwise the button spins and the error clears.
    if (!beginRequest())
        return;

    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["phone"] = toStd(_phone->text().trimmed());
    body["email"] = toStd(_email->text().trimmed());
    // The password is sent untrimmed, exactly as typed.
    body["password"] = toStd(_password->text());
    _post(QStringLiteral("register"), body, this, [this](const AuthResult &r) { onReply(r); });
}

void RegisterScreen::onReply(const AuthResult &r)
{
    // Cleared on every outcome, so the button comes back after success or failure.
    setBusy(false);
    if (r.is200() && r.flag("ok")) {
        // In place of this page, so going back from the code lands on sign-in.
        if (!isInStack())
            return;
        // devCode is passed on as it is, so the code page shows it only in test mode.
        auto *otp = new OtpScreen(r.text("email").value_or(_email->text().trimmed()), r.asText("devCode"));
        Navigator *nav = navigator();
        // With the stack [sign-in, register], either branch gives [sign-in, code]; pages above
        // this one stay where they are.
        if (nav->top() == this) {
            nav->replaceTop(otp);
        } else {
            nav->push(otp);
            nav->remove(this);
        }
        return;
    }
    // No session is stored here: success only leads on to the code page.
    setError(r.error(signintexts::registerFailed()));
}

} // namespace tivu
