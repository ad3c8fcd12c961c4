/*
 * Builds the safety-code page of one chat: a head with icon, name and verified badge, an
 * explanation, a card showing either a spinner or the grouped code, the verify button and a note.
 * Every shown state is derived in refresh from the service's fields, which runs at construction,
 * after the first show's code request, and on each Other or Profile change. The code is requested
 * only after the first show, and again on reconnection while it is still unknown. Marking verified
 * goes through verify, which records the event count so that only a later "secVerified" event
 * counts as its answer.
 */
#include "messaging/contacts/security_verify_screen.h"

#include "core/app_snack.h"
#include "core/service/sent_confirmation.h"
#include "core/service/tivu_service.h"
#include "messaging/contacts/contact_texts.h"
#include "messaging/search/search_style.h"
#include "messaging/search/search_texts.h"
#include "ui/buttons/busy_button.h"
#include "ui/scaffolds/confirm_sent.h"
#include "ui/style/icons.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/rounded_box.h"
#include "ui/widgets/soft_card.h"
#include "ui/widgets/spinner.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

// "Doğrulandı" on its rounded field.
class VerifiedBadge : public RoundedBox
{
public:
    explicit VerifiedBadge(QWidget *parent) : RoundedBox(search_style::kBadgeBackground, 12, parent)
    {
        setObjectName(QStringLiteral("verifiedBadge"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(kit::space::sm, kit::space::xxs, kit::space::sm, kit::space::xxs);
        auto *text = styledLabel(contacttexts::verifiedBadge(), search_style::kVerifiedBadge, this);
        row->addWidget(text);
    }
};

QString shieldIcon()
{
    // Uses the "shield" icon when the icon font has it, otherwise "security".
    return isIconName(QStringLiteral("shield")) ? QStringLiteral("shield") : QStringLiteral("security");
}

} // namespace

SecurityVerifyScreen::SecurityVerifyScreen(const Chat &c, QWidget *parent)
    : Page(contacttexts::safetyTitle(), parent), chat(c)
{
    setObjectName(QStringLiteral("SecurityVerifyScreen"));
    auto *outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(body());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(kit::space::xxl, kit::space::xxl, kit::space::xxl, kit::space::xxl);
    col->setSpacing(0);

    // 1. Icon, name, badge.
    auto *head = new QHBoxLayout;
    head->setSpacing(0);
    _icon = new QLabel(content);
    _icon->setFixedSize(28, 28);
    head->addWidget(_icon);
    head->addSpacing(kit::space::sm);
    // The name is elided at the right so a long name leaves room for the badge.
    _name = styledLabel(chat.name, search_style::kSafetyName, content);
    _name->setObjectName(QStringLiteral("safetyName"));
    _name->setElide(Qt::ElideRight);
    head->addWidget(_name, 1);
    _badge = new VerifiedBadge(content);
    head->addWidget(_badge, 0, Qt::AlignVCenter);
    col->addLayout(head);

    // 2. What to do with the code.
    col->addSpacing(kit::space::xxl);
    auto *explain = styledLabel(contacttexts::safetyExplain(), search_style::kSafetyExplain, content);
    explain->setWordWrap(true);
    col->addWidget(explain);

    // 3. The code, or progress while it is not known.
    col->addSpacing(kit::space::xxl);
    auto *card = softCard(content);
    card->setObjectName(QStringLiteral("codeCard"));
    auto *cardCol = new QVBoxLayout(card);
    cardCol->setContentsMargins(kit::space::xl, kit::space::xl, kit::space::xl, kit::space::xl);
    _spinnerBox = new QWidget(card);
    auto *sb = new QHBoxLayout(_spinnerBox);
    sb->setContentsMargins(kit::space::xxl, kit::space::xxl, kit::space::xxl, kit::space::xxl);
    _spinner = new Spinner(24, _spinnerBox);
    _spinner->setColor(palette::primary);
    sb->addWidget(_spinner, 0, Qt::AlignCenter);
    cardCol->addWidget(_spinnerBox);
    _code = new PlainLabel(card);
    _code->setObjectName(QStringLiteral("safetyCode"));
    _code->setWordWrap(true);
    _code->setAlignment(Qt::AlignCenter);
    _code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A fixed-width font with wider letter spacing keeps the groups of five aligned for comparing
    // by eye.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(qRound(theme::fontPx(18)));
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    _code->setFont(mono);
    _code->setColor(palette::onSurface);
    cardCol->addWidget(_code);
    col->addWidget(card);

    // 4. The button.
    col->addSpacing(kit::space::xxxl);
    _button = new BusyButton(contacttexts::verifyButton(), content);
    _button->setObjectName(QStringLiteral("verifyButton"));
    _button->setIcon(icon(QStringLiteral("check"), palette::onPrimary));
    connect(_button, &QAbstractButton::clicked, this, &SecurityVerifyScreen::verify);
    col->addWidget(_button);

    // 5. Why it matters.
    col->addSpacing(kit::space::sm);
    auto *note = styledLabel(contacttexts::safetyNote(), search_style::kSafetyNote, content);
    note->setWordWrap(true);
    col->addWidget(note);
    col->addStretch(1);

    connect(&tivu(), &TivuService::delta, this, [this](const ServiceDelta &what) {
        // Other or Profile changes may carry the code, the verified mark or the key state, so the
        // page re-derives everything.
        if (what.touchesList(ServiceDelta::Other | ServiceDelta::Profile))
            refresh();
    });
    // Opened offline, or the connection dropped before the code came: ask again.
    followConnection([this] {
        // Only after the first show has asked once; before that, showEvent makes the first
        // request.
        if (_started && !codeKnown())
            tivu().getCode(chat.chatId);
    });
    refresh();
}

void SecurityVerifyScreen::showEvent(QShowEvent *e)
{
    Page::showEvent(e);
    // Only the first show asks for the code and marks the key change seen; later shows just
    // repaint.
    if (_started)
        return;
    _started = true;
    // The code is looked at: the contact page stops warning of a changed key.
    tivu().keyChangeSeen(chat.chatId);
    // After the first frame; asking clears any code held for another chat.
    QTimer::singleShot(0, this, [this] {
        tivu().getCode(chat.chatId);
        refresh();
    });
}

QString SecurityVerifyScreen::_grouped(const QString &code)
{
    // Existing spaces are removed first, so a code already grouped is regrouped the same way:
    // "ABCDE FGHIJ KL" gives "ABCDE FGHIJ KL".
    QString plain = code;
    plain.remove(QLatin1Char(' '));
    QString out;
    // One extra character per five for the spaces.
    out.reserve(plain.size() + plain.size() / 5);
    for (qsizetype i = 0; i < plain.size(); ++i) {
        out += plain[i];
        if ((i + 1) % 5 == 0)
            out += QLatin1Char(' ');
    }
    // A length that is a multiple of five leaves a trailing space, which trimmed drops:
    // "ABCDEFGHIJ" gives "ABCDE FGHIJ".
    return out.trimmed();
}

bool SecurityVerifyScreen::codeKnown() const
{
    const TivuService &s = tivu();
    // The service holds one code at a time; it counts only if it belongs to this chat.
    return s.secCodeChatId == chat.chatId && s.secCode.has_value();
}

bool SecurityVerifyScreen::verified() const
{
    const TivuService &s = tivu();
    // The server's mark counts only for the key the user compared.
    if (!s.keyVerified(chat.chatId))
        return false;
    // The service's verified flag for this chat's held code counts directly, once the key check
    // above has passed.
    if (s.secCodeChatId == chat.chatId && s.secVerified.value_or(false))
        return true;
    // A "secVerified" counts only as the answer to this page's own "verifyCode".
    return _verifySent && s.secVerifiedEvents > _verifySeenEvents && s.secVerifiedChatId == chat.chatId &&
           s.secVerifiedEvent.value_or(false);
}

void SecurityVerifyScreen::verify()
{
    // Does nothing when already verified or before a code is shown, matching the disabled button.
    if (verified() || !codeKnown())
        return;
    // Read before sending, and the event count is taken after it, only when the command goes out;
    // a command that does not go out never makes a later event count as its answer.
    const bool out = commandGoesOut();
    tivu().verifyContact(chat.chatId);
    if (out) {
        _verifySent = true;
        _verifySeenEvents = tivu().secVerifiedEvents;
    }
    // The confirmation is shown whether or not the command went out.
    confirmSent(this, contacttexts::markedVerified(), kSnackDefault);
}

bool SecurityVerifyScreen::isSpinnerShown() const
{
    return _spinnerBox->isVisibleTo(body());
}

QString SecurityVerifyScreen::shownCode() const
{
    return _code->isVisibleTo(body()) ? _code->text() : QString();
}

bool SecurityVerifyScreen::isBadgeShown() const
{
    return _badge->isVisibleTo(body());
}

void SecurityVerifyScreen::refresh()
{
    const bool isVerified = verified();
    const bool known = codeKnown();
    _icon->setPixmap(isVerified ? iconPixmap(QStringLiteral("verified_user"), palette::primary, 28)
                                : iconPixmap(shieldIcon(), kit::muted(), 28));
    _badge->setVisible(isVerified);
    _spinnerBox->setVisible(!known);
    _code->setVisible(known);
    // The grouped form is for display only; the service keeps the raw code.
    _code->setText(known ? _grouped(*tivu().secCode) : QString());
    _button->setText(isVerified ? contacttexts::alreadyVerified() : contacttexts::verifyButton());
    // Nobody marks a contact verified without having seen its code.
    _button->setEnabled(!isVerified && known);
}

} // namespace tivu
