/*
 * E-mail code page: keeps the address it was given and posts it with the typed code to "verify"; a
 * successful reply signs in through enterSession. The resend link posts the address to "resend"
 * and reports the outcome in the info line, with the test code when the reply carries one.
 */
#include "auth/sign_in/otp_screen.h"

#include "auth/auth.h"
#include "auth/sign_in/sign_in_texts.h"
#include "records/wire.h"
#include "ui/buttons/busy_button.h"
#include "ui/buttons/text_button.h"
#include "ui/style/palette.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/text_field.h"

namespace tivu
{

OtpScreen::OtpScreen(const QString &email, const std::optional<QString> &devCode, QWidget *parent)
    : AuthShell(signintexts::otpTitle(), parent), _emailAddress(email)
{
    // Each widget is made in its final parent, in the order of the focus chain.
    PlainLabel *intro = addFormLine(theme::kMutedText);
    _code = _codeField(signintexts::code(), QStringLiteral("pin"), 6, columnWidget());
    // The e-mailed code is digits: letters are refused as they are typed.
    _code->setDigitsOnly(true);
    addChild(_code);
    _info = addFormLine(palette::primary);
    addErrorLine();
    addMainButton(signintexts::verifyButton());
    _resendButton = new TextButton(signintexts::resend(), palette::primary, columnWidget());
    addChild(_resendButton);
    // The intro is filled in after the widgets are built and names the address.
    _setFormText(intro, signintexts::otpIntro(email));
    // In test mode the code is shown from the start in the info line.
    if (devCode)
        _setFormText(_info, signintexts::testCode(*devCode));
    setInitialFocus(_code);

    connect(_code, &TextField::submitted, this, &OtpScreen::_verify);
    connect(mainButton(), &QAbstractButton::clicked, this, &OtpScreen::_verify);
    connect(_resendButton, &QAbstractButton::clicked, this, &OtpScreen::_resend);
}

QString OtpScreen::infoText() const
{
    return _shownText(_info);
}

void OtpScreen::_verify()
{
    if (!beginRequest())
        return;
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    // The stored address is used; it cannot be edited on this page.
    body["email"] = toStd(_emailAddress);
    body["code"] = toStd(_code->text().trimmed());
    _post(QStringLiteral("verify"), body, this, [this](const AuthResult &r) { onVerified(r); });
}

void OtpScreen::onVerified(const AuthResult &r)
{
    setBusy(false);
    if (enterSession(r))
        return;
    setError(r.error(signintexts::verifyFailed()));
}

void OtpScreen::_resend()
{
    // Sent without beginRequest: the busy state and the main button are untouched, and the error
    // is cleared only on a 200 reply.
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["email"] = toStd(_emailAddress);
    _post(QStringLiteral("resend"), body, this, [this](const AuthResult &r) { onResent(r); });
}

void OtpScreen::onResent(const AuthResult &r)
{
    // A failed request is said so, never shown as sent.
    if (!r.is200()) {
        setError(r.error(signintexts::sendFailed()));
        return;
    }
    setError({});
    // A test code, when present, replaces the plain "sent again" text.
    const std::optional<QString> code = r.asText("devCode");
    _setFormText(_info, code ? signintexts::testCode(*code) : signintexts::resent());
}

} // namespace tivu
