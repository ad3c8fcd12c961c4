/*
 * Builds the add-contact page as one scrolling, width-capped column. It holds the own-number card,
 * the identifier field with its add button, the scanner button, and the own address as a QR code
 * with a copy button. _refresh reads the service's profile state and shows, hides or fills those
 * parts. It runs once at construction and again on every Profile delta. The add button, Enter and
 * a scanned code all end in _add, which keeps the typed text when the command cannot go out.
 */
#include "messaging/contacts/add_contact_screen.h"

#include "core/app_snack.h"
#include "core/service/sent_confirmation.h"
#include "core/service/tivu_service.h"
#include "messaging/contacts/contact_style.h"
#include "messaging/contacts/contact_texts.h"
#include "messaging/contacts/qr_scan_screen.h"
#include "platform/clipboard.h"
#include "ui/frame/navigator.h"
#include "ui/frame/snack_host.h"
#include "ui/scaffolds/confirm_sent.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/text_style.h"
#include "ui/style/theme.h"
#include "ui/widgets/divider.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/qr_view.h"
#include "ui/widgets/soft_card.h"
#include "ui/widgets/spinner.h"
#include "ui/widgets/text_button.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

// Wide windows keep the form and the grid at a readable width.
constexpr int kMaxWidth = 640;

// The waiting area uses the same side, so the column does not shift when the code replaces the
// spinner.
constexpr int kQrSide = 220;

// The white rounded box around the code.
class WhiteBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(contact_style::kQrCard);
        // Corners of 14 px, filled with the code card's colour behind the QR view.
        p.drawRoundedRect(QRectF(rect()), 14, 14);
    }
};

// The identifier field's box: filled, rounded, no outline.
class FieldBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette::surface);
        // Corners of 12 px; the line edit inside is transparent so this fill shows through.
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

} // namespace

AddContactScreen::AddContactScreen(QWidget *parent) : Page(contacttexts::addContactTitle(), parent)
{
    using namespace contact_style;
    setObjectName(QStringLiteral("addContactScreen"));
    // The column has 20 px margins, no scroll area is requested back, and it is at most kMaxWidth
    // wide.
    QVBoxLayout *col = scrollingColumn(body(), 20, nullptr, kMaxWidth);
    // The column's own widget parents every part added below.
    QWidget *canvas = col->parentWidget();

    // 1. The own number, for others to add.
    _card = softCard(canvas);
    _card->setObjectName(QStringLiteral("ownNumberCard"));
    auto *cardCol = new QVBoxLayout(_card);
    cardCol->setContentsMargins(14, 14, 14, 14);
    cardCol->setSpacing(0);
    cardCol->addWidget(styledLabel(contacttexts::forOthers(), kCardHeading, _card));
    cardCol->addSpacing(8);
    auto *numberRow = new QHBoxLayout;
    numberRow->setSpacing(8);
    numberRow->addWidget(iconLabel(QStringLiteral("badge"), 22, palette::secondary, _card));
    _number = styledLabel({}, kOwnNumber, _card);
    _number->setObjectName(QStringLiteral("ownNumber"));
    _number->setElide(Qt::ElideRight);
    numberRow->addWidget(_number, 1);
    auto *copyNumber = new IconButton(icon(QStringLiteral("content_copy"), theme::kMutedText),
                                      contacttexts::copyTivuNo(), _card);
    copyNumber->setObjectName(QStringLiteral("copyNumber"));
    copyNumber->setIconColor(theme::kMutedText);
    copyNumber->setIconPx(18);
    copyNumber->setSide(36);
    // The number is copied only when the service has one. Without it, the click does nothing and
    // shows no snack.
    connect(copyNumber, &QAbstractButton::clicked, this, [this] {
        if (!tivu().tivuId)
            return;
        copyToClipboard(*tivu().tivuId);
        showSnack(this, contacttexts::tivuNoCopied(), kSnackDefault);
    });
    numberRow->addWidget(copyNumber);
    cardCol->addLayout(numberRow);
    _email = styledLabel({}, kNote, _card);
    _email->setObjectName(QStringLiteral("ownEmail"));
    _email->setElide(Qt::ElideRight);
    // A 30 px indent lines the e-mail up under the number, past the 22 px badge icon and the 8 px
    // spacing.
    _email->setContentsMargins(30, 0, 0, 0);
    cardCol->addWidget(_email);
    col->addWidget(_card);
    col->addSpacing(22);

    // 2. What the field takes.
    col->addWidget(styledLabel(contacttexts::identifierKinds(), kFieldHeading, canvas));
    col->addSpacing(6);
    auto *help = styledLabel(contacttexts::identifierHelp(), kHelp, canvas);
    help->setWordWrap(true);
    col->addWidget(help);
    col->addSpacing(8);

    // 3. The identifier field with its add button; Enter adds too.
    auto *box = new FieldBox(canvas);
    auto *boxRow = new QHBoxLayout(box);
    // The wide left margin insets the text; the narrow right margin keeps the add button near the
    // box edge.
    boxRow->setContentsMargins(14, 4, 4, 4);
    boxRow->setSpacing(4);
    _field = new QLineEdit(box);
    _field->setObjectName(QStringLiteral("identifierField"));
    _field->setPlaceholderText(contacttexts::identifierHint());
    // Without a background or border, the field shows only FieldBox's rounded fill.
    _field->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; padding: 8px 0; }"));
    theme::setFontPx(_field, 15);
    boxRow->addWidget(_field, 1);
    _addButton =
        new IconButton(icon(QStringLiteral("person_add"), palette::primary), contacttexts::addButton(), box);
    _addButton->setObjectName(QStringLiteral("identifierAdd"));
    _addButton->setIconColor(palette::primary);
    boxRow->addWidget(_addButton);
    // The button and Enter both pass the raw text, and _add trims it.
    connect(_addButton, &QAbstractButton::clicked, this, [this] { _add(_field->text()); });
    connect(_field, &QLineEdit::returnPressed, this, [this] { _add(_field->text()); });
    col->addWidget(box);
    col->addSpacing(20);

    // 4. The camera scanner.
    _scanButton = outlinedButton(QStringLiteral("qr_code_scanner"), contacttexts::scanQr(), palette::primary,
                                 palette::primary, 16, canvas);
    _scanButton->setObjectName(QStringLiteral("scanQr"));
    connect(_scanButton, &QAbstractButton::clicked, this, &AddContactScreen::_scan);
    col->addWidget(_scanButton);

    // 5. The own code.
    col->addSpacing(30);
    col->addWidget(new Divider(canvas));
    col->addSpacing(20);
    auto *qrTitle = styledLabel(contacttexts::myQr(), kSectionHeading, canvas);
    qrTitle->setAlignment(Qt::AlignCenter);
    col->addWidget(qrTitle);
    col->addSpacing(6);
    auto *qrHelp = styledLabel(contacttexts::myQrHelp(), kCodeHelp, canvas);
    qrHelp->setAlignment(Qt::AlignCenter);
    col->addWidget(qrHelp);
    col->addSpacing(16);

    // 6. The code of the address, or a spinner until the address has come.
    _qrBox = new WhiteBox(canvas);
    auto *qrLay = new QVBoxLayout(_qrBox);
    qrLay->setContentsMargins(14, 14, 14, 14);
    // The view starts with no text; _refresh sets the address once it is known.
    _qr = new QrView({}, kQrSide, _qrBox);
    _qr->setObjectName(QStringLiteral("ownQr"));
    _qr->setFixedSize(kQrSide, kQrSide);
    qrLay->addWidget(_qr);
    col->addWidget(_qrBox, 0, Qt::AlignHCenter);
    // The spinner is created without a parent; adding it to spinLay places it inside _qrWaiting.
    _spinner = new Spinner(36);
    _spinner->setObjectName(QStringLiteral("qrSpinner"));
    _spinner->setColor(palette::primary);
    _qrWaiting = new QWidget(canvas);
    _qrWaiting->setObjectName(QStringLiteral("qrWaiting"));
    _qrWaiting->setFixedSize(kQrSide, kQrSide);
    auto *spinLay = new QVBoxLayout(_qrWaiting);
    spinLay->addWidget(_spinner, 0, Qt::AlignCenter);
    // Both the code box and the waiting area sit in the column, and _refresh keeps exactly one of
    // them visible.
    col->addWidget(_qrWaiting, 0, Qt::AlignHCenter);

    // 7. Copying the address.
    col->addSpacing(14);
    _copyAddress = new TextButton(contacttexts::copyAddress(), palette::primary, canvas);
    _copyAddress->setObjectName(QStringLiteral("copyAddress"));
    _copyAddress->setIcon(icon(QStringLiteral("content_copy"), palette::primary));
    connect(_copyAddress, &QAbstractButton::clicked, this, [this] {
        if (!tivu().address)
            return;
        copyToClipboard(*tivu().address);
        showSnack(this, contacttexts::addressCopied(), kSnackDefault);
    });
    col->addWidget(_copyAddress, 0, Qt::AlignHCenter);
    col->addStretch(1);

    // Only deltas touching the Profile list refresh the page. Other changes leave it as it is.
    connect(&tivu(), &TivuService::delta, this, [this](const ServiceDelta &d) {
        if (d.touchesList(ServiceDelta::Profile))
            _refresh();
    });
    setInitialFocus(_field);
    // This first call sets the initial visibility before the page is ever shown.
    _refresh();
}

void AddContactScreen::_refresh()
{
    const TivuService &s = tivu();
    // A number counts only when present and non-empty; otherwise the whole card hides, not just
    // the label.
    const bool hasNumber = s.tivuId && !s.tivuId->isEmpty();
    _card->setVisible(hasNumber);
    _number->setText(hasNumber ? contacttexts::tivuNo() + *s.tivuId : QString());
    const bool hasEmail = s.email && !s.email->isEmpty();
    _email->setVisible(hasEmail);
    _email->setText(hasEmail ? *s.email : QString());
    // Unlike the number and the e-mail, the address counts as soon as it has a value, even an
    // empty one.
    const bool hasAddress = s.address.has_value();
    // The code is reset only when the text differs, so repeated Profile deltas leave an unchanged
    // code alone.
    if (hasAddress && _qr->text() != *s.address)
        _qr->setText(*s.address);
    _qrBox->setVisible(hasAddress);
    _qrWaiting->setVisible(!hasAddress);
    // Copying is disabled while the spinner shows, matching the click handler's own check.
    _copyAddress->setEnabled(hasAddress);
}

void AddContactScreen::_add(const QString &text)
{
    // Input such as "  abc  " becomes "abc", and whitespace-only input ends here with no command
    // and no snack.
    const QString query = text.trimmed();
    if (query.isEmpty())
        return;
    // This is read before the command is issued, so it tells whether this command goes out.
    const bool goesOut = commandGoesOut();
    tivu().addContact(query);
    // The confirmation appears whether or not the command went out.
    confirmSent(this, contacttexts::adding(query), kSnackDefault);
    // Offline nothing went out: what was typed stays for another try.
    if (goesOut)
        _field->clear();
}

void AddContactScreen::_scan()
{
    // The desktop has no camera permission service: the permission counts as granted.
    Navigator *nav = navigator();
    if (!nav)
        return;
    // The result callback is tied to this page by the last argument. A result whose text form is
    // empty adds nothing.
    nav->pushForResult(
        new QrScanScreen,
        [this](const QVariant &result) {
            const QString code = result.toString();
            if (!code.isEmpty())
                _add(code);
        },
        this);
}

} // namespace tivu
