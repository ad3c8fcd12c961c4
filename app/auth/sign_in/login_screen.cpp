/*
 * Sign-in page: e-mail, password and a server field prefilled with the current host, plus a hint
 * naming the default host. _login repairs and stores the host, then posts to "login". onReply
 * either enters the session, shows a two-step code field that codeField makes lazily, opens the
 * e-mail code page for an unverified account, or shows the error. The links push the registration
 * or reset page when the page sits in a navigator.
 */
#include "auth/sign_in/login_screen.h"

#include "auth/auth.h"
#include "auth/sign_in/auth_style.h"
#include "auth/sign_in/forgot_screen.h"
#include "auth/sign_in/otp_screen.h"
#include "auth/sign_in/register_screen.h"
#include "auth/sign_in/sign_in_texts.h"
#include "core/app_settings.h"
#include "core/default_host.h"
#include "core/service/tivu_service.h"
#include "platform/pref_store.h"
#include "records/wire.h"
#include "ui/buttons/busy_button.h"
#include "ui/buttons/text_button.h"
#include "ui/frame/navigator.h"
#include "ui/style/palette.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/text_field.h"

#include <QLayout>
#include <QLineEdit>
#include <QPointer>

namespace tivu
{

LoginScreen::LoginScreen(QWidget *parent) : AuthShell(signintexts::loginTitle(), parent)
{
    // Each widget is made in its final parent, in the order of the focus chain.
    QWidget *column = columnWidget();
    _email = _dec(signintexts::email(), QStringLiteral("mail"), column);
    _email->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    addChild(_email);
    _password = _dec(signintexts::password(), QStringLiteral("lock"), column);
    _password->setPasswordMode(true);
    addChild(_password);

    // A spacing of 4 keeps the hint close under its field, tighter than the column's spacing.
    QWidget *serverGroup = _group(4, column);
    _server = _dec(signintexts::server(), QStringLiteral("dns"), serverGroup);
    _server->setText(tivu().host);
    _server->lineEdit()->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    PlainLabel *hint =
        styledLabel(signintexts::defaultHostHint(defaultHost()), authstyle::kFieldHint, serverGroup);
    hint->setWordWrap(true);
    serverGroup->layout()->addWidget(_server);
    serverGroup->layout()->addWidget(hint);
    addChild(serverGroup);

    // Kept as the anchor above which the code field is later inserted.
    _error = addErrorLine();
    addMainButton(signintexts::loginButton());
    // Zero spacing stacks the two links directly under each other.
    QWidget *links = _group(0, column);
    _toRegister = new TextButton(signintexts::toRegister(), palette::primary, links);
    _toForgot = new TextButton(signintexts::toForgot(), theme::kMutedText, links);
    links->layout()->addWidget(_toRegister);
    links->layout()->addWidget(_toForgot);
    addChild(links);
    setInitialFocus(_email);

    for (TextField *f : {_email, _password, _server})
        connect(f, &TextField::submitted, this, &LoginScreen::_login);
    connect(mainButton(), &QAbstractButton::clicked, this, &LoginScreen::_login);
    connect(_toRegister, &QAbstractButton::clicked, this, [this] {
        // Without a navigator the click does nothing.
        if (navigator())
            navigator()->push(new RegisterScreen);
    });
    connect(_toForgot, &QAbstractButton::clicked, this, [this] {
        if (navigator())
            navigator()->push(new ForgotScreen);
    });
}

TextField *LoginScreen::codeField()
{
    // Made once; later calls return the same field.
    if (_code)
        return _code;
    _code = _codeField(signintexts::twoFaCode(), QStringLiteral("verified_user"), 6, columnWidget());
    _code->hide();
    // Placed just above the error line, which puts it between the server group and the error.
    insertChild(_error, _code);
    // In the focus chain where it stands: after the server, before the button.
    // The fields' own widgets take the focus, so the order is set on those.
    QWidget::setTabOrder(_server->lineEdit(), _code->lineEdit());
    // Enter in the code field signs in, like the other fields.
    connect(_code, &TextField::submitted, this, &LoginScreen::_login);
    return _code;
}

void LoginScreen::_login()
{
    if (!beginRequest())
        return;

    // The repaired host is kept whatever the outcome.
    const QString host = healHost(_server->text());
    tivu().host = host;
    _server->setText(host);
    if (PrefStore *prefs = settings().prefs())
        prefs->setString(authkey::host, host);

    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["email"] = toStd(_email->text().trimmed());
    body["password"] = toStd(_password->text());
    // Before the server first asks for a code, the field may not exist yet.
    const QString code = _code ? _code->text().trimmed() : QString();
    // A code goes only after the server has asked for one and something was typed.
    if (_codeRequested && !code.isEmpty())
        body["code"] = toStd(code);
    _post(QStringLiteral("login"), body, this, [this](const AuthResult &r) { onReply(r); });
}

void LoginScreen::onReply(const AuthResult &r)
{
    setBusy(false);
    if (enterSession(r))
        return;
    if (r.flag("needTwoFa")) {
        TextField *code = codeField();
        // For example, the first needTwoFa reply finds _codeRequested false and asks for a code.
        // If the user types 123456 and the reply is needTwoFa again, typed is true and the code is
        // reported wrong.
        const bool typed = _codeRequested && !code->text().isEmpty();
        _codeRequested = true;
        code->show();
        setError(typed ? signintexts::wrongTwoFaCode() : signintexts::enterTwoFaCode());
        code->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (r.flag("needVerify")) {
        // Pushed only while this page is in a navigator's stack; the returned address is preferred
        // to the typed one.
        if (isInStack())
            navigator()->push(new OtpScreen(r.text("email").value_or(_email->text().trimmed())));
        return;
    }
    setError(r.error(signintexts::loginFailed()));
}

} // namespace tivu
