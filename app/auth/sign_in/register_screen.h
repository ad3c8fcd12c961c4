#pragma once
// The registration page: phone, e-mail and password; a successful reply puts
// the e-mail code page in its place.
#include "auth/sign_in/auth_shell.h"

namespace tivu
{

class AuthResult;
class BusyButton;
class TextButton;
class TextField;

class RegisterScreen : public AuthShell
{
    Q_OBJECT
public:
    explicit RegisterScreen(QWidget *parent = nullptr);

    void _register();

    TextField *phoneField() const { return _phone; }
    TextField *emailField() const { return _email; }
    TextField *passwordField() const { return _password; }
    BusyButton *registerButton() const { return mainButton(); }
    TextButton *loginButton() const { return _toLogin; }

private:
    void onReply(const AuthResult &r);

    TextField *_phone;
    TextField *_email;
    TextField *_password;
    TextButton *_toLogin;
};

} // namespace tivu
