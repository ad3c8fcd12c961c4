#pragma once
// The sign-in page: e-mail, password and server, a two-step code field once the
// server asks for one, and the ways to registration and password reset.
#include "auth/sign_in/auth_shell.h"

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

    bool codeRequested() const { return _codeRequested; }

    TextField *emailField() const { return _email; }
    TextField *passwordField() const { return _password; }
    TextField *serverField() const { return _server; }
    // Made when the server first asks for a code, which few accounts need.
    TextField *codeField();
    BusyButton *loginButton() const { return mainButton(); }
    TextButton *registerButton() const { return _toRegister; }
    TextButton *forgotButton() const { return _toForgot; }

private:
    void onReply(const AuthResult &r);

    TextField *_email;
    TextField *_password;
    TextField *_server;
    TextField *_code = nullptr;
    // Where the code field goes when it is made.
    PlainLabel *_error;
    TextButton *_toRegister;
    TextButton *_toForgot;
    bool _codeRequested = false;
};

} // namespace tivu
