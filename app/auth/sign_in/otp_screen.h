#pragma once
// The e-mail code page: confirms a new or unverified address with the code the
// server sent and signs the user in.
#include "auth/sign_in/auth_shell.h"

#include <optional>

namespace tivu
{

class AuthResult;
class BusyButton;
class TextButton;
class TextField;

class OtpScreen : public AuthShell
{
    Q_OBJECT
public:
    // devCode: the code itself, when the server runs in its test mode.
    explicit OtpScreen(const QString &email, const std::optional<QString> &devCode = std::nullopt,
                       QWidget *parent = nullptr);

    QString email() const { return _emailAddress; }
    void _verify();
    void _resend();

    QString infoText() const;
    TextField *codeField() const { return _code; }
    BusyButton *verifyButton() const { return mainButton(); }
    TextButton *resendButton() const { return _resendButton; }

private:
    void onVerified(const AuthResult &r);
    void onResent(const AuthResult &r);

    QString _emailAddress;
    TextField *_code;
    PlainLabel *_info;
    TextButton *_resendButton;
};

} // namespace tivu
