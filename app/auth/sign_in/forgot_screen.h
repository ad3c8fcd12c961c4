#pragma once
// The password reset page, in two steps: ask for a code by e-mail, then send
// the code with a new password, which also signs the user in.
#include "auth/sign_in/auth_shell.h"

namespace tivu
{

class AuthResult;
class BusyButton;
class TextButton;
class TextField;

class ForgotScreen : public AuthShell
{
    Q_OBJECT
public:
    explicit ForgotScreen(QWidget *parent = nullptr);

    void _sendCode();
    void _reset();

    bool codeSent() const { return _codeSent; }
    QString introText() const;
    QString infoText() const;
    TextField *emailField() const { return _email; }
    TextField *codeField() const { return _code; }
    TextField *passwordField() const { return _password; }
    BusyButton *mainButton() const { return AuthShell::mainButton(); }
    TextButton *resendButton() const { return _resend; }

private:
    void mainAction();
    void setBusy(bool busy) override;
    void showStep();
    void onCodeSent(const AuthResult &r);
    void onReset(const AuthResult &r);

    PlainLabel *_intro;
    TextField *_email;
    TextField *_code;
    TextField *_password;
    PlainLabel *_info;
    TextButton *_resend;
    bool _codeSent = false;
};

} // namespace tivu
