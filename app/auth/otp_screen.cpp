/*
 * Verifies the sign-in code e-mailed to one address: the code goes with the address in a "verify"
 * request, and a reply with ok carries the session, which is saved before going home. A "resend"
 * request asks for a fresh code. Both replies update the info and error lines, and a development
 * code is shown in the info line whenever the server supplies one.
 */
#include "auth/otp_screen.h"

#include "auth/auth.h"
#include "auth/texts.h"
#include "core/wire.h"
#include "ui/busy_button.h"
#include "ui/palette.h"
#include "ui/plain_label.h"
#include "ui/text_button.h"
#include "ui/text_field.h"
#include "ui/theme.h"

namespace tivu
{

OtpScreen::OtpScreen(const QString &email, const std::optional<QString> &devCode, QWidget *parent)
    : AuthShell(authtext::otpTitle(), parent), _emailAddress(email),
      _code(_codeField(authtext::code(), QStringLiteral("pin"), 6)), _info(_formText(palette::primary)),
      _error(_formText(palette::error)), _button(new BusyButton(authtext::verifyButton())),
      _resendButton(new TextButton(authtext::resend(), palette::primary))
{
    PlainLabel *intro = _formText(theme::kMutedText);
    // The e-mailed code is digits: letters are refused as they are typed.
    _code->setDigitsOnly(true);

    addChild(intro);
    addChild(_code);
    addChild(_info);
    addChild(_error);
    addChild(_button);
    addChild(_resendButton);
    // Texts only once the labels have a parent: showing a label without one
    // would open it as a window of its own and take the focus from this one.
    _setFormText(intro, authtext::otpIntro(email));
    if (devCode)
        _setFormText(_info, authtext::testCode(*devCode));
    setInitialFocus(_code);

    connect(_code, &TextField::submitted, this, &OtpScreen::_verify);
    connect(_button, &QAbstractButton::clicked, this, &OtpScreen::_verify);
    connect(_resendButton, &QAbstractButton::clicked, this, &OtpScreen::_resend);
}

QString OtpScreen::infoText() const
{
    // A hidden label counts as empty, whatever text it still holds.
    return _info->isHidden() ? QString() : _info->text();
}

QString OtpScreen::errorText() const
{
    return _error->isHidden() ? QString() : _error->text();
}

void OtpScreen::_verify()
{
    // Enter in the field and the button both call this; the guard drops a second call while a
    // request is pending.
    if (_busy)
        return;
    _busy = true;
    _button->setBusy(true);
    // The previous error is cleared before the new attempt.
    _setFormText(_error, {});
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["email"] = toStd(_emailAddress);
    // Trimmed so stray spaces around the code never reach the server.
    body["code"] = toStd(_code->text().trimmed());
    _post(QStringLiteral("verify"), body, this, [this](const AuthResult &r) { onVerified(r); });
}

void OtpScreen::onVerified(const AuthResult &r)
{
    _busy = false;
    _button->setBusy(false);
    // Success needs both a 200 status and ok true; anything else shows the reply's error, or the
    // general verify failure as fallback.
    if (r.is200() && r.flag("ok")) {
        const std::optional<SessionIdentity> id = sessionFromReply(r);
        if (!id)
            return;
        // The session must be stored before leaving; if that fails, the page stays with an error
        // and the user can try again.
        if (!_saveSession(*id)) {
            _setFormText(_error, authtext::sessionNotSaved());
            return;
        }
        _goHome(this);
        return;
    }
    _setFormText(_error, r.error(authtext::verifyFailed()));
}

// Resend has no busy guard: each click sends its own request.
void OtpScreen::_resend()
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["email"] = toStd(_emailAddress);
    _post(QStringLiteral("resend"), body, this, [this](const AuthResult &r) { onResent(r); });
}

void OtpScreen::onResent(const AuthResult &r)
{
    // A failed request is said so, never shown as sent.
    if (!r.is200()) {
        _setFormText(_error, r.error(authtext::sendFailed()));
        return;
    }
    _setFormText(_error, {});
    const std::optional<QString> code = r.asText("devCode");
    // A devCode in the reply replaces the info line with the test code; otherwise it confirms that
    // a new code was sent.
    _setFormText(_info, code ? authtext::testCode(*code) : authtext::resent());
}

} // namespace tivu
