/*
 * Password reset page in two steps, chosen by _codeSent. At first only the e-mail field is active,
 * and the main button posts to "forgot". Once a 200 reply arrives, showStep locks the e-mail and
 * shows the code, new password and resend controls. The main button then posts to "reset", and a
 * successful reply signs in through enterSession. mainAction picks the step, and the resend link
 * reruns _sendCode.
 */
#include "auth/sign_in/forgot_screen.h"

#include "auth/auth.h"
#include "auth/sign_in/sign_in_texts.h"
#include "records/wire.h"
#include "ui/buttons/busy_button.h"
#include "ui/buttons/text_button.h"
#include "ui/style/palette.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/text_field.h"

#include <QLineEdit>

namespace tivu
{

ForgotScreen::ForgotScreen(QWidget *parent) : AuthShell(signintexts::forgotTitle(), parent)
{
    // Each widget is made in its final parent, in the order of the focus chain.
    QWidget *column = columnWidget();
    // Made first, so the intro sits above the fields; showStep gives it its text.
    _intro = addFormLine(theme::kMutedText);
    _email = _dec(signintexts::email(), QStringLiteral("mail"), column);
    _email->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    addChild(_email);
    _code = _codeField(signintexts::code(), QStringLiteral("pin"), 6, column);
    // The e-mailed code is digits: letters are refused as they are typed.
    _code->setDigitsOnly(true);
    addChild(_code);
    _password = _dec(signintexts::newPassword(), QStringLiteral("lock"), column);
    _password->setPasswordMode(true);
    addChild(_password);
    _info = addFormLine(palette::primary);
    addErrorLine();
    addMainButton();
    _resend = new TextButton(signintexts::resend(), theme::kMutedText, column);
    addChild(_resend);
    setInitialFocus(_email);
    // Must run after every widget exists, since it touches the code, password, resend and main
    // button.
    showStep();

    for (TextField *f : {_email, _code, _password})
        connect(f, &TextField::submitted, this, &ForgotScreen::mainAction);
    connect(mainButton(), &QAbstractButton::clicked, this, &ForgotScreen::mainAction);
    connect(_resend, &QAbstractButton::clicked, this, &ForgotScreen::_sendCode);
}

QString ForgotScreen::introText() const
{
    return _intro->text();
}

QString ForgotScreen::infoText() const
{
    return _shownText(_info);
}

void ForgotScreen::showStep()
{
    _setFormText(_intro, _codeSent ? signintexts::forgotIntro2() : signintexts::forgotIntro1());
    // Locked once a code is out, so the reset goes to the address the code was sent to.
    _email->setEnabled(!_codeSent);
    _code->setVisible(_codeSent);
    _password->setVisible(_codeSent);
    _resend->setVisible(_codeSent);
    mainButton()->setText(_codeSent ? signintexts::resetButton() : signintexts::sendCode());
}

void ForgotScreen::setBusy(bool busy)
{
    AuthShell::setBusy(busy);
    // Resend is blocked too, not only the main button.
    _resend->setEnabled(!busy);
}

void ForgotScreen::mainAction()
{
    if (_codeSent)
        _reset();
    else
        _sendCode();
}

void ForgotScreen::_sendCode()
{
    // Checked before validation, so a running request's state and error are left alone.
    if (isBusy())
        return;
    const QString email = _email->text().trimmed();
    if (email.isEmpty()) {
        setError(signintexts::enterEmail());
        return;
    }
    // The return value is not needed because busy was ruled out just above.
    beginRequest();
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["email"] = toStd(email);
    _post(QStringLiteral("forgot"), body, this, [this](const AuthResult &r) { onCodeSent(r); });
}

void ForgotScreen::onCodeSent(const AuthResult &r)
{
    setBusy(false);
    // Any 200 counts as sent; no ok flag is checked.
    if (!r.is200()) {
        setError(r.error(signintexts::sendFailed()));
        return;
    }
    // Focus moves to the code only on the first send; a resend leaves it where it is.
    const bool firstTime = !_codeSent;
    _codeSent = true;
    // The info line stays shown after later requests, since beginRequest clears only the error
    // line.
    _setFormText(_info, signintexts::codeSent());
    showStep();
    if (firstTime)
        _code->setFocus(Qt::OtherFocusReason);
}

void ForgotScreen::_reset()
{
    // Nothing is checked locally here; an empty code or password goes to the server as it is.
    if (!beginRequest())
        return;
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["email"] = toStd(_email->text().trimmed());
    body["code"] = toStd(_code->text().trimmed());
    body["newPassword"] = toStd(_password->text());
    _post(QStringLiteral("reset"), body, this, [this](const AuthResult &r) { onReset(r); });
}

void ForgotScreen::onReset(const AuthResult &r)
{
    setBusy(false);
    // Only a reply that is not a success reaches resetFailed; the identity-less and unsaved cases
    // are handled inside enterSession.
    if (enterSession(r))
        return;
    setError(r.error(signintexts::resetFailed()));
}

} // namespace tivu
