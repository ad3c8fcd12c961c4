/*
 * Builds the invitation page: a card with the invitation message and a number badge, a
 * three-column grid of share tiles, a copy button and a button that opens the add-contact page.
 * The message, the badge and the percent-encoded copy of the message are all rebuilt by _refresh
 * from the service's public number, once at construction and again on each profile change. A
 * tile's click passes its index to _shareTo, which builds that target's address and hands it to
 * _open. _open reports the outcome through a callback; a refused or invalid address leads to
 * _fallback, which copies the message and opens the share sheet.
 */
#include "messaging/contacts/invite_screen.h"

#include "core/app_snack.h"
#include "core/service/tivu_service.h"
#include "messaging/contacts/add_contact_screen.h"
#include "messaging/contacts/contact_style.h"
#include "messaging/contacts/contact_texts.h"
#include "messaging/contacts/invite_links.h"
#include "messaging/contacts/share_sheet.h"
#include "platform/clipboard.h"
#include "platform/media.h"
#include "ui/frame/navigator.h"
#include "ui/frame/snack_host.h"
#include "ui/style/icons.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/text_style.h"
#include "ui/style/theme.h"
#include "ui/widgets/hover_button.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/soft_card.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace tivu
{

namespace
{

// Wide windows keep the form and the grid at a readable width.
constexpr int kInviteMaxWidth = 640;

// One share target: a button label, an icon name of the icon font, and the colour used for both
// the icon and its tinted circle.
struct Target {
    const char *label;
    const char *icon;
    QColor color;
};

// The order here is the order of the grid and the index _shareTo switches on, so reordering
// entries also means reordering its cases.
const std::array<Target, 6> &targets()
{
    static const std::array<Target, 6> list{{
        {"WhatsApp", "chat", contact_style::kShareWhatsApp},
        {"Telegram", "send", contact_style::kShareTelegram},
        {"SMS", "sms", contact_style::kShareSms},
        {"E-posta", "email", contact_style::kShareEmail},
        {"Instagram", "photo_camera", contact_style::kShareInstagram},
        {"Diğer", "more_horiz", contact_style::kShareOther},
    }};
    return list;
}

// Tiles are slightly taller than wide: a 110 px wide tile asks for 110 / 0.95 = 115 px after
// truncation.
constexpr double kTileRatio = 0.95; // width to height

// One share tile: a soft card with a tinted circle, the icon and the label.
class ShareTile : public HoverButton
{
public:
    ShareTile(const Target &t, QWidget *parent) : HoverButton(parent), _color(t.color)
    {
        setText(QString::fromUtf8(t.label));
        setAccessibleName(text());
        setIcon(tivu::icon(QString::fromLatin1(t.icon), t.color));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        kit::setFontPx(this, 12.5, QFont::DemiBold);
        setMinimumHeight(96);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return int(w / kTileRatio); }
    QSize sizeHint() const override { return {110, int(110 / kTileRatio)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so the 1 px antialiased border falls on pixel centres and is not
        // clipped at the widget edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(palette::divider, 1));
        p.setBrush(_hover || isDown() ? palette::cardAlt : palette::surface);
        p.drawRoundedRect(r, 16, 16);
        const QFontMetrics fm(font());
        // The circle (48), the gap (8) and one text line are centred as a block; with a 17 px font
        // height the block is 73 px, so a 117 px tile starts it at (117 - 73) / 2 = 22.
        const double block = 48 + 8 + fm.height();
        const double top = (height() - block) / 2;
        const QRectF circle(width() / 2.0 - 24, top, 48, 48);
        QColor tint = _color;
        tint.setAlphaF(0.16);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawEllipse(circle);
        kit::drawIcon(p, circle, icon(), _color, 24);
        p.setPen(palette::onSurface);
        p.setFont(font());
        // The label is elided to the tile width minus 4 px on each side, so long labels end in an
        // ellipsis rather than spilling over the card edge.
        p.drawText(QRectF(4, circle.bottom() + 8, width() - 8, fm.height()), Qt::AlignCenter,
                   fm.elidedText(text(), Qt::ElideRight, width() - 8));
        if (kit::showsFocus(this))
            kit::drawFocusRing(p, r, 16);
    }

private:
    QColor _color;
};

// The grid keeps its tiles at their ratio: its height follows its width.
class TileGrid : public QWidget
{
public:
    using QWidget::QWidget;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override
    {
        // Assumes three columns and two rows with 12 px spacing, matching the layout built in the
        // constructor: for w = 360 a tile is (360 - 24) / 3 = 112 wide, 117 tall, and the grid 2 *
        // 117 + 12 = 246.
        const int tileW = (w - 2 * 12) / 3;
        return 2 * int(tileW / kTileRatio) + 12;
    }
    QSize sizeHint() const override { return {360, heightForWidth(360)}; }
};

// "No: <id>" on teal at 15 %.
class NumberBadge : public PlainLabel
{
public:
    explicit NumberBadge(QWidget *parent) : PlainLabel(parent)
    {
        setContentsMargins(8, 3, 8, 3);
        setPixelSize(12, QFont::DemiBold);
        setColor(palette::primary);
    }

protected:
    // The rounded teal background is painted first, then the label's own text over it.
    void paintEvent(QPaintEvent *e) override
    {
        {
            // The painter lives in its own block so it is destroyed before the base class opens a
            // painter on the same widget; a widget takes only one active painter at a time.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QColor bg = palette::primary;
            bg.setAlphaF(0.15);
            p.setPen(Qt::NoPen);
            p.setBrush(bg);
            p.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        PlainLabel::paintEvent(e);
    }
};

} // namespace

InviteScreen::InviteScreen(QWidget *parent) : Page(contacttexts::inviteTitle(), parent)
{
    using namespace contact_style;
    setObjectName(QStringLiteral("inviteScreen"));
    // The column scrolls and is capped at kInviteMaxWidth; its parent widget is the canvas that
    // every section below is created on.
    QVBoxLayout *col = scrollingColumn(body(), 20, nullptr, kInviteMaxWidth);
    QWidget *canvas = col->parentWidget();

    // 1. The message card.
    SoftCard *card = softCard(canvas);
    auto *cardCol = new QVBoxLayout(card);
    cardCol->setContentsMargins(16, 16, 16, 16);
    cardCol->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(iconLabel(QStringLiteral("card_giftcard"), 24, palette::secondary, card));
    head->addWidget(styledLabel(contacttexts::shareYourInvite(), kCardTitle, card), 1);
    _badge = new NumberBadge(card);
    _badge->setObjectName(QStringLiteral("numberBadge"));
    head->addWidget(_badge);
    cardCol->addLayout(head);
    cardCol->addSpacing(10);
    // Created with no text; _refresh fills it at the end of the constructor.
    _message = styledLabel({}, kNote, card);
    _message->setObjectName(QStringLiteral("inviteMessage"));
    _message->setWordWrap(true);
    _message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cardCol->addWidget(_message);
    col->addWidget(card);

    // 2. and 3. The targets.
    col->addSpacing(22);
    col->addWidget(styledLabel(contacttexts::whereFrom(), kTargetsHeading, canvas));
    col->addSpacing(12);
    auto *grid = new TileGrid(canvas);
    auto *gridLay = new QGridLayout(grid);
    gridLay->setContentsMargins(0, 0, 0, 0);
    gridLay->setSpacing(12);
    // Each tile goes to row i / 3 and column i % 3, so index 4 (Instagram) sits in row 1, column
    // 1. The lambda captures the index, not the tile.
    for (int i = 0; i < int(targets().size()); ++i) {
        auto *t = new ShareTile(targets()[size_t(i)], grid);
        gridLay->addWidget(t, i / 3, i % 3);
        connect(t, &QAbstractButton::clicked, this, [this, i] { _shareTo(i); });
        _tiles << t;
    }
    col->addWidget(grid);

    // 4. to 6.
    col->addSpacing(24);
    _copy = outlinedButton(QStringLiteral("content_copy"), contacttexts::copyInvite(), palette::primary,
                           palette::primary, 14, canvas);
    _copy->setObjectName(QStringLiteral("copyInvite"));
    // Copies the message built at click time, so a number that changed since the last refresh is
    // still used.
    connect(_copy, &QAbstractButton::clicked, this, [this] {
        copyToClipboard(_msg());
        _snack(contacttexts::inviteCopied());
    });
    col->addWidget(_copy);
    col->addSpacing(10);
    _addContact = outlinedButton(QStringLiteral("qr_code"), contacttexts::myQrOrAdd(), palette::divider,
                                 palette::onSurface, 14, canvas);
    _addContact->setObjectName(QStringLiteral("inviteAddContact"));
    connect(_addContact, &QAbstractButton::clicked, this, [this] {
        if (Navigator *nav = navigator())
            nav->push(new AddContactScreen);
    });
    col->addWidget(_addContact);
    col->addSpacing(10);
    auto *foot = styledLabel(contacttexts::faceToFace(), kHelp, canvas);
    foot->setWordWrap(true);
    foot->setAlignment(Qt::AlignCenter);
    col->addWidget(foot);
    col->addStretch(1);

    // Only profile changes matter here, because the badge and the message depend only on the
    // public number.
    connect(&tivu(), &TivuService::delta, this, [this](const ServiceDelta &d) {
        if (d.touchesList(ServiceDelta::Profile))
            _refresh();
    });
    _refresh();
}

// Read from the service on each call, not cached, so the link always matches the current number.
QString InviteScreen::_link() const
{
    return inviteLink(tivu().tivuId);
}

QString InviteScreen::_msg() const
{
    return inviteMessage(tivu().tivuId);
}

// Returns the first tile whose text equals label, or nullptr when none does.
QAbstractButton *InviteScreen::tile(const QString &label) const
{
    for (QAbstractButton *t : _tiles)
        if (t->text() == label)
            return t;
    return nullptr;
}

// An id that is present but empty counts as unknown: the badge is hidden and given empty text.
void InviteScreen::_refresh()
{
    const std::optional<QString> &id = tivu().tivuId;
    const bool known = id && !id->isEmpty();
    _badge->setVisible(known);
    _badge->setText(known ? contacttexts::numberBadge(*id) : QString());
    _message->setText(_msg());
    // The encoded message is cached for the share addresses; it must be recomputed whenever the
    // message changes, which is why it follows setText here.
    _encoded = encodeUriComponent(_msg());
}

void InviteScreen::_shareTo(int index)
{
    // The cases follow the order of targets(); any index past 4 opens the share sheet.
    switch (index) {
    case 0:
        return _open(share_urls::whatsapp(_encoded));
    case 1:
        return _open(share_urls::telegram(_link(), _encoded));
    case 2:
        return _open(share_urls::sms(_encoded));
    case 3:
        return _open(share_urls::email(_encoded));
    case 4:
        // The message goes to the clipboard before the address is opened, and the hint is shown
        // only after a successful open.
        return _open(share_urls::instagram(), _msg(), contacttexts::instagramHint());
    default:
        showShareSheet(this, _msg());
    }
}

// Copying happens before the open, so the clipboard is already filled when the other app comes up.
void InviteScreen::_open(const QUrl &url, const QString &copyFirst, const QString &hint)
{
    if (!copyFirst.isEmpty())
        copyToClipboard(copyFirst);
    // The open result can arrive after the page has left the navigation stack; the callback then
    // does nothing rather than touch the page with a snack or share sheet.
    auto after = [this, hint](bool opened) {
        if (!isInStack())
            return;
        if (!opened)
            _fallback();
        else if (!hint.isEmpty())
            _snack(hint);
    };
    // An invalid address skips the opener and goes straight to the fallback through the same
    // callback.
    if (url.isValid())
        UrlOpener::instance().openUrlChecked(url, this, after);
    else
        after(false);
}

// The message is built once and used for both the clipboard and the share sheet.
void InviteScreen::_fallback()
{
    const QString msg = _msg();
    copyToClipboard(msg);
    _snack(contacttexts::openFailed());
    showShareSheet(this, msg);
}

void InviteScreen::_snack(const QString &text)
{
    showSnack(this, text, kSnackSoon);
}

} // namespace tivu
