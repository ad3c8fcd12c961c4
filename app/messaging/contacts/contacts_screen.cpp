/*
 * Builds the address-book matching page: a centred icon, an error label, a retry button, a
 * share-invite button, and a floating button that pushes the invitation page. The toolbar refresh
 * action and the retry button both rerun _scan. On this build _scan only sets the no-address-book
 * message, so the page always ends in that state.
 */
#include "messaging/contacts/contacts_screen.h"

#include "messaging/contacts/contact_style.h"
#include "messaging/contacts/contact_texts.h"
#include "messaging/contacts/invite_links.h"
#include "messaging/contacts/invite_screen.h"
#include "messaging/contacts/share_sheet.h"
#include "ui/buttons/busy_button.h"
#include "ui/buttons/floating_button.h"
#include "ui/buttons/text_button.h"
#include "ui/frame/navigator.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"

#include <QVBoxLayout>

namespace tivu
{

ContactsScreen::ContactsScreen(QWidget *parent) : Page(contacttexts::contactsTitle(), parent)
{
    setObjectName(QStringLiteral("contactsScreen"));
    addAction(icon(QStringLiteral("refresh")), contacttexts::refresh(), [this] { _scan(); });

    auto *col = new QVBoxLayout(body());
    col->setContentsMargins(kit::space::huge, kit::space::huge, kit::space::huge, kit::space::huge);
    col->setSpacing(0);
    col->addStretch(1);
    col->addWidget(iconLabel(QStringLiteral("contacts"), 54, palette::divider, body()), 0, Qt::AlignHCenter);
    col->addSpacing(kit::space::m);
    _errorLabel = new PlainLabel(body());
    _errorLabel->setObjectName(QStringLiteral("contactsError"));
    _errorLabel->setWordWrap(true);
    _errorLabel->setAlignment(Qt::AlignCenter);
    _errorLabel->setColor(theme::kMutedText);
    col->addWidget(_errorLabel);
    col->addSpacing(kit::space::l);
    auto *retry = new BusyButton(contacttexts::retry(), body());
    retry->setObjectName(QStringLiteral("contactsRetry"));
    connect(retry, &QAbstractButton::clicked, this, [this] { _scan(); });
    col->addWidget(retry, 0, Qt::AlignHCenter);
    col->addSpacing(kit::space::s);
    auto *share = new TextButton(contacttexts::shareInviteAnyway(), palette::primary, body());
    share->setObjectName(QStringLiteral("contactsShare"));
    // Shares the invite text built from the current Tivu number, or the download-link fallback
    // when there is no number.
    connect(share, &QAbstractButton::clicked, this, [this] { showShareSheet(this, inviteText()); });
    col->addWidget(share, 0, Qt::AlignHCenter);
    col->addStretch(1);

    _fab = new FloatingButton(icon(QStringLiteral("card_giftcard"), contact_style::kGroupAvatarIcon), body(),
                              contacttexts::inviteFriend());
    _fab->setObjectName(QStringLiteral("contactsInvite"));
    _fab->setLabel(contacttexts::inviteFriend());
    connect(_fab, &QAbstractButton::clicked, this, [this] {
        // Does nothing while the page is not held by a navigator.
        if (Navigator *nav = navigator())
            nav->push(new InviteScreen);
    });
    // Must run after _errorLabel is created, since _scan writes to it.
    _scan();
}

void ContactsScreen::_scan()
{
    // isLoading() is true only between these lines. Callers always see false afterwards, with the
    // error already set.
    _loading = true;
    _error.clear();
    // No address book to read on the desktop: the pass ends at once.
    _loading = false;
    _error = contacttexts::noAddressBook();
    _errorLabel->setText(_error);
}

} // namespace tivu
