/*
 * Runs the two-step password reset. The first step posts the e-mail to "forgot"; a 200 reply sets
 * _codeSent, which reveals the code, new-password and resend controls and turns the main button
 * into reset. The reset posts e-mail, code and new password to "reset", and a 200 with "ok" true
 * saves the returned identity and replaces the stack with the home screen. _busy keeps one request
 * in flight at a time.
 */
#include "auth/forgot_screen.h"

#include "auth/auth.h"
#include "auth/texts.h"
#include "core/wire.h"
#include "ui/busy_button.h"
#include "ui/palette.h"
#include "ui/plain_label.h"
#include "ui/text_button.h"
#include "ui/text_field.h"
#include "ui/theme.h"

#include <QLineEdit>

namespace tivu
{

ForgotScreen::ForgotScreen(QWidget *parent)
    : AuthShell(authtext::forgotTitle(), parent), _intro(_formText(theme::kMutedText)),
      _email(_dec(authtext::email(), QStringLiteral("mail"))),
      _code(_codeField(authtext::code(), QStringLiteral("pin"), 6)),
      _password(_dec(authtext::newPassword(), QStringLiteral("lock"))), _info(_formText(palette::primary)),
      _error(_formText(palette::error)), _button(new BusyButton),
      _resend(new TextButton(authtext::resend(), theme::kMutedText))
{
    _email->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    _password->setPasswordMode(true);
    // The e-mailed code is digits: letters are refused as they are typed.
    _code->setDigitsOnly(true);

    addChild(_intro);
    addChild(_email);
    addChild(_code);
    addChild(_password);
    addChild(_info);
    addChild(_error);
    addChild(_button);
    addChild(_resend);
    setInitialFocus(_email);
    showStep();

    // Enter in any field runs whichever step is current.
    for (TextField *f : {_email, _code, _password})
        connect(f, &TextField::submitted, this, &ForgotScreen::mainAction);
    connect(_button, &QAbstractButton::clicked, this, &ForgotScreen::mainAction);
    connect(_resend, &QAbstractButton::clicked, this, &ForgotScreen::_sendCode);
}

QString ForgotScreen::introText() const
{
    return _intro->text();
}

QString ForgotScreen::infoText() const
{
    return _info->isHidden() ? QString() : _info->text();
}

QString ForgotScreen::errorText() const
{
    return _error->isHidden() ? QString() : _error->text();
}

void ForgotScreen::showStep()
{
    // The e-mail field is locked once a code is sent, so the reset names the address the code went
    // to.
    _setFormText(_intro, _codeSent ? authtext::forgotIntro2() : authtext::forgotIntro1());
    _email->setEnabled(!_codeSent);
    _code->setVisible(_codeSent);
    _password->setVisible(_codeSent);
    _resend->setVisible(_codeSent);
    _button->setText(_codeSent ? authtext::resetButton() : authtext::sendCode());
}

void ForgotScreen::setBusy(bool busy)
{
    _busy = busy;
    _button->setBusy(busy);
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
    // Enter in the fields reaches here directly, so this guard keeps a second request from
    // starting while one is pending.
    if (_busy)
        return;
    const QString email = _email->text().trimmed();
    // Checked locally: an empty address sends no request.
    if (email.isEmpty()) {
        _setFormText(_error, authtext::enterEmail());
        return;
    }
    setBusy(true);
    _setFormText(_error, {});
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["email"] = toStd(email);
    _post(QStringLiteral("forgot"), body, this, [this](const AuthResult &r) { onCodeSent(r); });
}

void ForgotScreen::onCodeSent(const AuthResult &r)
{
    setBusy(false);
    if (!r.is200()) {
        _setFormText(_error, r.error(authtext::sendFailed()));
        return;
    }
    const bool firstTime = !_codeSent;
    _codeSent = true;
    _setFormText(_info, authtext::codeSent());
    showStep();
    // Focus jumps to the code only after the first send; a resend leaves it where it is.
    if (firstTime)
        _code->setFocus(Qt::OtherFocusReason);
}

void ForgotScreen::_reset()
{
    if (_busy)
        return;
    setBusy(true);
    _setFormText(_error, {});
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["email"] = toStd(_email->text().trimmed());
    body["code"] = toStd(_code->text().trimmed());
    // The code is trimmed, but the password is sent as typed, spaces included.
    body["newPassword"] = toStd(_password->text());
    _post(QStringLiteral("reset"), body, this, [this](const AuthResult &r) { onReset(r); });
}

void ForgotScreen::onReset(const AuthResult &r)
{
    setBusy(false);
    // A 200 without "ok" true counts as a failure, shown with the reply's error text or the
    // generic one.
    if (r.is200() && r.flag("ok")) {
        const std::optional<SessionIdentity> id = sessionFromReply(r);
        // A reply lacking a token or e-mail leaves the page unchanged, with no message.
        if (!id)
            return;
        if (!_saveSession(*id)) {
            _setFormText(_error, authtext::sessionNotSaved());
            return;
        }
        _goHome(this);
        return;
    }
    _setFormText(_error, r.error(authtext::resetFailed()));
}

} // namespace tivu
