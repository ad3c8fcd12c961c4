/*
 * TwoFaScreen's page for turning on two-step verification, checking it and turning it off. The
 * constructor builds every widget once, shows a spinner page and asks the server for the current
 * status. Each button starts a request, and each reply only updates the state fields (_enabled,
 * _secret, _otpauth, _busy, _info, _error) and then calls render(). render() is the only code that
 * changes what is visible. Setup brings back a secret and an otpauth text, which fill the QR view
 * and the manual line. Enabling sends the typed code. Turning it off asks for a code in an overlay
 * dialog. _busy keeps setup and enable from running twice, _disabling does the same for switching
 * off, and _dialog allows only one dialog at a time.
 */
#include "auth/sign_in/two_fa_screen.h"

#include "auth/auth.h"
#include "auth/sign_in/auth_canvas.h"
#include "auth/sign_in/auth_style.h"
#include "auth/sign_in/sign_in_texts.h"
#include "platform/clipboard.h"
#include "ui/buttons/busy_button.h"
#include "ui/buttons/icon_button.h"
#include "ui/frame/overlay_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/qr_view.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/text_field.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tivu
{

// The child widgets are created here without a parent. Each one is owned by the widget whose
// layout it is later added to, since QLayout::addWidget reparents it.
TwoFaScreen::TwoFaScreen(QWidget *parent)
    : Page(signintexts::twoFaTitle(), parent), _pages(new QStackedWidget), _statusRow(new QWidget),
      _statusIcon(new QLabel), _statusText(styledLabel({}, authstyle::kTwoFaStatus)),
      _infoLabel(styledLabel({}, authstyle::formLine(palette::primary))),
      _errorLabel(styledLabel({}, authstyle::formLine(palette::error))),
      _disableButton(new BusyButton(signintexts::twoFaDisableButton())),
      _setupButton(new BusyButton(signintexts::twoFaStartSetup())), _panel(new QWidget), _qrBox(new QWidget),
      _qr(new QrView({}, 200)), _secretLabel(new PlainLabel),
      _copy(new IconButton(icon(QStringLiteral("content_copy"), palette::primary),
                           scaffoldstexts::copyAction())),
      _code(_codeField(signintexts::code(), QStringLiteral("pin"), 6)),
      _enableButton(new BusyButton(signintexts::twoFaEnable()))
{
    // These labels carry server error texts of any length, so they wrap onto more lines instead of
    // widening the page.
    for (PlainLabel *line : {_statusText, _infoLabel, _errorLabel})
        line->setWordWrap(true);

    // Loading.
    auto *loading = new QWidget;
    // This spinner page becomes index 0 of _pages. Equal stretches above and below keep the
    // spinner in the vertical middle.
    auto *loadingLay = new QVBoxLayout(loading);
    auto *spinner = new Spinner(28);
    spinner->setColor(palette::primary);
    loadingLay->addStretch(1);
    loadingLay->addWidget(spinner, 0, Qt::AlignCenter);
    loadingLay->addStretch(1);

    // Status row.
    auto *statusLay = new QHBoxLayout(_statusRow);
    statusLay->setContentsMargins(0, 0, 0, 0);
    statusLay->setSpacing(kit::space::sm);
    // The fixed 26 px matches the size of the pixmaps render() puts in this label, so swapping the
    // icon never shifts the status text.
    _statusIcon->setFixedSize(26, 26);
    statusLay->addWidget(_statusIcon);
    statusLay->addWidget(_statusText, 1);

    _disableButton->setTone(BusyButton::Tone::Danger);
    _disableButton->setIcon(icon(QStringLiteral("lock_open"), authstyle::kOnDanger));
    _setupButton->setIcon(icon(QStringLiteral("qr_code"), palette::onPrimary));

    // Setup panel.
    // The code draws its own white square and quiet zone.
    auto *qrLay = new QVBoxLayout(_qrBox);
    qrLay->setContentsMargins(0, 0, 0, 0);
    qrLay->addWidget(_qr);
    // Both the view and its box are fixed at 200 px, so the layout can't stretch the code.
    // render() hides the box, not the view, when there is nothing to draw.
    _qr->setFixedSize(200, 200);
    _qrBox->setFixedSize(200, 200);

    auto *manual = new QWidget;
    auto *manualLay = new QHBoxLayout(manual);
    manualLay->setContentsMargins(0, 0, 0, 0);
    manualLay->setSpacing(kit::space::xs);
    PlainLabel *manualText = styledLabel(signintexts::twoFaManual(), authstyle::formLine(theme::kMutedText));
    manualText->setWordWrap(true);
    manualLay->addWidget(manualText);
    // Only the family comes from here; the size follows the text scale.
    _secretLabel->setStyleSheet(
        QStringLiteral("font-family: \"DejaVu Sans Mono\", Consolas, \"Liberation Mono\", %1;")
            .arg(QFontDatabase::systemFont(QFontDatabase::FixedFont).family()));
    applyTextStyle(_secretLabel, authstyle::kTwoFaSecret);
    // The secret can be selected and copied by hand as well as with the copy button.
    _secretLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _secretLabel->setWordWrap(true);
    manualLay->addWidget(_secretLabel, 1);
    _copy->setSide(36);
    _copy->setIconPx(20);
    manualLay->addWidget(_copy);

    auto *panelLay = new QVBoxLayout(_panel);
    panelLay->setContentsMargins(0, 0, 0, 0);
    panelLay->setSpacing(kit::space::m);
    PlainLabel *step1 = styledLabel(signintexts::twoFaStep1(), authstyle::kTwoFaStep);
    PlainLabel *step2 = styledLabel(signintexts::twoFaStep2(), authstyle::kTwoFaStep);
    step1->setWordWrap(true);
    step2->setWordWrap(true);
    panelLay->addWidget(step1);
    panelLay->addWidget(_qrBox, 0, Qt::AlignHCenter);
    panelLay->addWidget(manual);
    panelLay->addWidget(step2);
    panelLay->addWidget(_code);
    panelLay->addWidget(_enableButton);

    // The list.
    const AuthCanvas canvas = _authCanvas(20);
    QVBoxLayout *col = canvas.column;
    col->setSpacing(kit::space::ml);
    col->addWidget(_statusRow);
    PlainLabel *explain = styledLabel(signintexts::twoFaExplain(), authstyle::kTwoFaExplain);
    explain->setWordWrap(true);
    col->addWidget(explain);
    col->addWidget(_infoLabel);
    col->addWidget(_errorLabel);
    col->addWidget(_disableButton);
    col->addWidget(_setupButton);
    col->addWidget(_panel);
    col->addStretch(1);

    // The order of these two calls fixes the indexes that render() picks: 0 for the spinner and 1
    // for the content.
    _pages->addWidget(loading);
    _pages->addWidget(canvas.scroll);
    setBody(_pages);

    connect(_disableButton, &QAbstractButton::clicked, this, &TwoFaScreen::_disable);
    connect(_setupButton, &QAbstractButton::clicked, this, &TwoFaScreen::_startSetup);
    connect(_enableButton, &QAbstractButton::clicked, this, &TwoFaScreen::_enable);
    // Pressing Enter in the code field does the same as the enable button. _enable()'s own guard
    // stops a second request while one is still running.
    connect(_code, &TextField::submitted, this, &TwoFaScreen::_enable);
    // Before setup, and again after a successful enable, _secret is empty and the copy button does
    // nothing.
    connect(_copy, &QAbstractButton::clicked, this, [this] {
        if (_secret)
            copyToClipboard(*_secret);
    });

    // _loading starts true, so this first render() only shows the spinner page. _load() then
    // starts the status request.
    render();
    _load();
}

void TwoFaScreen::render()
{
    // While loading, the content widgets are left as they are. The render() call after the reply
    // brings them all up to date.
    _pages->setCurrentIndex(_loading ? 0 : 1);
    if (_loading)
        return;
    _statusRow->setVisible(!_statusFailed);
    _statusIcon->setPixmap(_enabled ? iconPixmap(QStringLiteral("verified_user"), palette::primary, 26)
                                    : iconPixmap(QStringLiteral("gpp_maybe"), theme::kMutedText, 26));
    _statusText->setText(_enabled ? signintexts::twoFaOn() : signintexts::twoFaOff());
    // An empty info or error text hides its label so that it takes no room in the column.
    _infoLabel->setText(_info);
    _infoLabel->setVisible(!_info.isEmpty());
    _errorLabel->setText(_error);
    _errorLabel->setVisible(!_error.isEmpty());

    // Without a known state nothing is offered: setting up could mislead.
    const bool known = !_statusFailed;
    _disableButton->setVisible(known && _enabled);
    // The setup button and the panel swap when the secret arrives. With _enabled false, no secret
    // shows the button, and a secret hides it and shows the panel.
    _setupButton->setVisible(known && !_enabled && !_secret);
    // One _busy flag drives the spinner of whichever step is current: the setup button before a
    // secret exists, and the enable button after.
    _setupButton->setBusy(_busy && !_secret);
    _panel->setVisible(known && !_enabled && _secret.has_value());
    if (_secret) {
        // If the reply had no otpauth text, or an empty one, the QR box is hidden and the secret
        // stays available for manual entry.
        const bool drawable = _otpauth && !_otpauth->isEmpty();
        _qrBox->setVisible(drawable);
        _qr->setText(drawable ? *_otpauth : QString());
        _secretLabel->setText(*_secret);
    }
    _enableButton->setBusy(_busy && _secret.has_value());
}

void TwoFaScreen::_load()
{
    // _loading is set again before the request so that a repeated call shows the spinner until the
    // reply comes.
    _loading = true;
    render();
    auth2faStatus(this, [this](const AuthResult &r) {
        _loading = false;
        // A failed read is said so instead of passing for "off".
        _statusFailed = !r.is200();
        // On a failed read, _enabled keeps its earlier value, but render() hides everything that
        // depends on it because _statusFailed is set.
        if (_statusFailed)
            _error = r.error(signintexts::twoFaStatusFailed());
        else
            _enabled = r.flag("enabled");
        render();
    });
}

void TwoFaScreen::_startSetup()
{
    // A second click while a setup or enable request is running is ignored.
    if (_busy)
        return;
    _busy = true;
    // Only the old error is cleared. An _info left from an earlier enable or disable stays on
    // screen.
    _error.clear();
    render();
    auth2faSetup(this, [this](const AuthResult &r) {
        _busy = false;
        // The panel shows or stays hidden depending only on whether this reply gives a secret. If
        // it gives none, render() shows the setup button again.
        _secret = r.asText("secret");
        _otpauth = r.asText("otpauth");
        render();
        // Focus moves to the code field only when the panel has become visible.
        if (_secret)
            _code->setFocus(Qt::OtherFocusReason);
    });
}

void TwoFaScreen::_enable()
{
    // Enabling needs a secret from setup. Without one, neither the button nor Enter does anything.
    if (_busy || !_secret)
        return;
    _busy = true;
    _error.clear();
    render();
    // The code is trimmed, so spaces that come with a pasted code are dropped before it is sent.
    auth2faEnable(_code->text().trimmed(), this, [this](const AuthResult &r) {
        _busy = false;
        // On success the secret and otpauth are dropped and the field is emptied. render() then
        // hides the panel and shows the disable button.
        if (r.flag("ok")) {
            _enabled = true;
            _secret.reset();
            _otpauth.reset();
            _code->setText({});
            _info = signintexts::twoFaEnabled();
        } else {
            // On failure the secret is kept, so the panel stays up for another try with the same
            // QR code.
            _error = r.error(signintexts::twoFaWrongCode());
        }
        render();
        // A wrong code is typed again where it was typed.
        if (_secret) {
            _code->setFocus(Qt::OtherFocusReason);
            _code->lineEdit()->selectAll();
        }
    });
}

void TwoFaScreen::_disable()
{
    // Without an OverlayHost ancestor no dialog can open. While _dialog still points to an open
    // overlay, a second click does nothing.
    OverlayHost *host = OverlayHost::of(this);
    if (!host || _dialog)
        return;
    auto *body = new QWidget;
    auto *lay = new QVBoxLayout(body);
    lay->setContentsMargins(0, 0, 0, 0);
    TextField *field = _dec(signintexts::twoFaDisableField(), QStringLiteral("pin"));
    lay->addWidget(field);

    // The dialog's destructive button and Enter in the field share this lambda. _disabling drops
    // any send made while a request is still running.
    auto send = [this, field](Overlay *dialog) {
        if (_disabling)
            return;
        _disabling = true;
        // The QPointer turns null if the overlay is destroyed before the reply comes, so close()
        // is never called on a deleted dialog.
        QPointer<Overlay> d(dialog);
        auth2faDisable(field->text().trimmed(), this, [this, d](const AuthResult &r) {
            _disabling = false;
            // The dialog closes on either outcome, and the result is shown in the page's own info
            // or error label.
            if (d)
                d->close();
            if (r.flag("ok")) {
                // _secret is already empty at this point, so render() shows the setup button again
                // in place of the disable button.
                _enabled = false;
                _error.clear();
                _info = signintexts::twoFaDisabled();
            } else {
                _error = r.error(signintexts::twoFaDisableFailed());
            }
            render();
        });
    };
    // showDialog may return null. In that case no Enter handler is connected and the field is not
    // focused.
    _dialog = showDialog(
        host, signintexts::twoFaDisableDialog(), body,
        {DialogButton(scaffoldstexts::cancelAction()),
         DialogButton(signintexts::twoFaDisableAction(), DialogButton::Role::Destructive, send, false)});
    if (_dialog) {
        // The check on _dialog skips a send once the overlay has closed and the pointer has turned
        // null.
        connect(field, &TextField::submitted, this, [this, send] {
            if (_dialog)
                send(_dialog);
        });
        field->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace tivu
