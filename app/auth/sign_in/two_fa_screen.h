/*
 * TwoFaScreen is a Page that shows whether the account asks for an authenticator code and lets the
 * user turn it on or off. The underscore methods start the status load, the setup, the enable and
 * the disable. Public getters expose its state fields and key widgets. All visibility comes from
 * those fields in the private render().
 */
#pragma once
// Two-step verification: shows whether the account asks for an authenticator
// code at sign-in, sets it up with a QR code and switches it on or off.
#include "ui/frame/page.h"

#include <QPointer>

#include "ui/frame/overlay_host.h"

#include <optional>

class QLabel;
class QStackedWidget;

namespace tivu
{

class AuthResult;
class BusyButton;
class IconButton;

class PlainLabel;
class QrView;
class TextField;

class TwoFaScreen : public Page
{
    Q_OBJECT
public:
    explicit TwoFaScreen(QWidget *parent = nullptr);

    // The buttons, Enter in the code field and the constructor call these. Each one works on its
    // own guards, so calling it directly is the same as a click.
    void _load();
    void _startSetup();
    void _enable();
    void _disable();

    bool isLoading() const { return _loading; }
    bool isEnabled2fa() const { return _enabled; }
    bool statusFailed() const { return _statusFailed; }
    // This returns a copy of the optional. It is empty before setup and again after a successful
    // enable.
    std::optional<QString> secret() const { return _secret; }
    QString infoText() const { return _info; }
    QString errorText() const { return _error; }

    BusyButton *disableButton() const { return _disableButton; }
    BusyButton *setupButton() const { return _setupButton; }
    BusyButton *enableButton() const { return _enableButton; }
    TextField *codeField() const { return _code; }
    QrView *qrView() const { return _qr; }
    IconButton *copyButton() const { return _copy; }
    QWidget *setupPanel() const { return _panel; }
    // The switch-off dialog while it is open.
    Overlay *disableDialog() const { return _dialog.data(); }

private:
    void render();

    // Holds two pages: index 0 is the loading spinner and index 1 is the scrollable content.
    QStackedWidget *_pages;
    QWidget *_statusRow;
    QLabel *_statusIcon;
    PlainLabel *_statusText;
    PlainLabel *_infoLabel;
    PlainLabel *_errorLabel;
    BusyButton *_disableButton;
    BusyButton *_setupButton;
    QWidget *_panel;
    QWidget *_qrBox;
    QrView *_qr;
    PlainLabel *_secretLabel;
    IconButton *_copy;
    TextField *_code;
    BusyButton *_enableButton;
    // The QPointer turns null when the overlay is destroyed, which lets _disable() open a new
    // dialog.
    QPointer<Overlay> _dialog;

    // This starts true so that the constructor's first render() shows only the spinner.
    bool _loading = true;
    bool _statusFailed = false;
    bool _enabled = false;
    std::optional<QString> _secret;
    std::optional<QString> _otpauth;
    // _busy is shared by setup and enable. _disabling is separate because switching off runs from
    // inside the dialog.
    bool _busy = false;
    bool _disabling = false;
    QString _info;
    QString _error;
};

} // namespace tivu
