#pragma once
// The sign-in page: e-mail, password and server, a two-step code field once the
// server asks for one, and the ways to registration and password reset.
#include "auth/auth_shell.h"

namespace tivu
{

class AuthResult;
class BusyButton;
class TextButton;
class TextField;

class LoginScreen : public AuthShell
{
    Q_OBJECT
public:
    explicit LoginScreen(QWidget *parent = nullptr);

    // Runs the sign-in with what the fields hold; nothing while one is running.
    void _login();

    bool isBusy() const { return _busy; }
    bool codeRequested() const { return _codeRequested; }
    QString errorText() const;

    TextField *emailField() const { return _email; }
    TextField *passwordField() const { return _password; }
    TextField *serverField() const { return _server; }
    // Made when the server first asks for a code, which few accounts need.
    TextField *codeField();
    BusyButton *loginButton() const { return _button; }
    TextButton *registerButton() const { return _toRegister; }
    TextButton *forgotButton() const { return _toForgot; }

private:
    void onReply(const AuthResult &r);
    void setError(const QString &text);

    TextField *_email;
    TextField *_password;
    TextField *_server;
    TextField *_code = nullptr;
    PlainLabel *_error;
    BusyButton *_button;
    TextButton *_toRegister;
    TextButton *_toForgot;
    bool _busy = false;
    bool _codeRequested = false;
};

} // namespace tivu
