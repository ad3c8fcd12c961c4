/*
 * Builds the root settings page and its search. settingsSearchEntries lists the subpages, each
 * with search keywords, an icon and a page factory. settingsTitleOf maps those keyword strings to
 * page titles, and both settingsSearch and SettingsScreen::rebuild filter the entries through
 * foldTurkish and matchesFilter. SettingsScreen keeps a search field above its rows. Each change
 * of the trimmed query clears the rows and rebuilds them. A non-empty query gives the matching
 * entries. An empty query gives the full home list: profile card, security banner and grouped
 * navigation rows.
 */
#include "core/service/tivu_service.h"
#include "core/text_match.h"
#include "messaging/home/home_texts.h"
#include "settings/account_screens.h"
#include "settings/settings_screens.h"
#include "settings/settings_style.h"
#include "settings/settings_texts.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace tivu
{

namespace
{
// Wraps a plain function such as makeAccountScreen in a PageFactory. The lambda calls it on each
// use, so every opening builds a new page.
NavRow::PageFactory to(Page *(*make)())
{
    return [make] { return make(); };
}

// Builds the rounded card inside an outer widget padded by m and returns the outer widget. The
// card's spacing to the page edges therefore travels with it.
QWidget *profileCard(QWidget *page)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("settingsProfileCard"));
    card->setStyleSheet(QStringLiteral("#settingsProfileCard { background: %1; border-radius: 14px; }")
                            .arg(palette::surface.name()));
    auto *outer = new QWidget;
    auto *margin = new QVBoxLayout(outer);
    margin->setContentsMargins(kit::space::m, kit::space::m, kit::space::m, kit::space::m);
    margin->addWidget(card);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(kit::space::l, kit::space::l, kit::space::l, kit::space::l);
    row->setSpacing(kit::space::ml);

    auto *avatar = new QLabel;
    avatar->setObjectName(QStringLiteral("settingsAvatar"));
    avatar->setAlignment(Qt::AlignCenter);
    // A 56 by 56 label with a 28-pixel radius is drawn as a circle. Its letter is set only by the
    // followProfile callback below.
    avatar->setFixedSize(56, 56);
    avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 28px;")
                              .arg(palette::primary.name(), settingsstyle::kAvatarText.name()));
    theme::setFontPx(avatar, 26);
    row->addWidget(avatar);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(kit::space::hair);
    // A long name is cut, never widening the page past the window.
    PlainLabel *title = styledLabel({}, settingsstyle::kProfileName);
    title->setObjectName(QStringLiteral("settingsName"));
    title->setElide(Qt::ElideRight);
    PlainLabel *sub = styledLabel(settingstexts::profileSubtitle(), settingsstyle::kRowSubtitle);
    sub->setElide(Qt::ElideRight);
    texts->addWidget(title);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    // With no name, the avatar shows "T" and the title shows the default user name. Otherwise they
    // show Avatar::initialOf(name) and the name itself. The card is passed as the context widget.
    followProfile(card, [avatar, title] {
        const QString name = tivu().displayName.value_or(QString());
        avatar->setText(name.isEmpty() ? QStringLiteral("T") : Avatar::initialOf(name));
        title->setText(name.isEmpty() ? settingstexts::defaultUserName() : name);
    });

    auto *edit = new QToolButton;
    edit->setObjectName(QStringLiteral("settingsEditName"));
    edit->setIcon(icon(QStringLiteral("edit"), palette::primary));
    edit->setIconSize(QSize(22, 22));
    edit->setAutoRaise(true);
    edit->setToolTip(settingstexts::editNameTip());
    // Both buttons connect with page as context, so their handlers go away with the page. The name
    // dialog and the link box open relative to that page.
    QObject::connect(edit, &QToolButton::clicked, page, [page] { showEditNameDialog(page); });
    row->addWidget(edit);

    auto *qr = new QToolButton;
    qr->setObjectName(QStringLiteral("settingsQr"));
    qr->setIcon(icon(QStringLiteral("qr_code"), palette::primary));
    qr->setIconSize(QSize(24, 24));
    qr->setAutoRaise(true);
    qr->setToolTip(hometexts::myAddress());
    QObject::connect(qr, &QToolButton::clicked, page,
                     [page] { showLink(page, hometexts::myAddress(), tivu().address); });
    row->addWidget(qr);
    return outer;
}

// The banner has side margins of m and no vertical margin, so it lines up horizontally with the
// profile card above it.
QWidget *securityBanner(QWidget *page)
{
    auto *outer = new QWidget;
    auto *margin = new QVBoxLayout(outer);
    margin->setContentsMargins(kit::space::m, 0, kit::space::m, 0);
    auto *banner = new QFrame;
    banner->setObjectName(QStringLiteral("settingsBanner"));
    banner->setStyleSheet(
        QStringLiteral("#settingsBanner { background: %1; border: 1px solid %2; border-radius: 14px; }")
            .arg(settingsstyle::kBannerFill.name(), settingsstyle::kBannerRim.name(QColor::HexArgb)));
    margin->addWidget(banner);
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(kit::space::ml, kit::space::ml, kit::space::ml, kit::space::ml);
    row->setSpacing(kit::space::m);
    auto *shield = new QLabel;
    shield->setPixmap(icon(QStringLiteral("shield"), palette::primary).pixmap(24, 24));
    row->addWidget(shield);
    QLabel *text = styledLabel(settingstexts::securityBanner(), settingsstyle::kBanner);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    auto *detail = new QPushButton(settingstexts::detail());
    detail->setFlat(true);
    detail->setCursor(Qt::PointingHandCursor);
    detail->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
                              .arg(palette::primary.name()));
    // The detail button builds a new security page and opens it from this page.
    QObject::connect(detail, &QPushButton::clicked, page, [page] { openPage(page, makeSecurityScreen()); });
    row->addWidget(detail);
    return outer;
}
} // namespace

// Built once on the first call, because the list is a function-local static. The sixteen keyword
// texts are read at that moment. The order here is the order of search results. The invite row of
// the home list has no entry, so it never appears in a search.
const QList<SettingsSearchEntry> &settingsSearchEntries()
{
    static const QList<SettingsSearchEntry> entries = {
        {settingstexts::accountCenter(), QStringLiteral("account_circle"), to(makeAccountCenterScreen)},
        {settingstexts::searchSubscriptions(), QStringLiteral("workspace_premium"),
         to(makeSubscriptionScreen)},
        {settingstexts::searchAccount(), QStringLiteral("key"), to(makeAccountScreen)},
        {settingstexts::searchPrivacy(), QStringLiteral("lock"), to(makePrivacyScreen)},
        {settingstexts::searchSecurity(), QStringLiteral("shield"), to(makeSecurityScreen)},
        {settingstexts::searchLists(), QStringLiteral("playlist_add_check"), to(makeListsScreen)},
        {settingstexts::searchChats(), QStringLiteral("chat"), to(makeChatsScreen)},
        {settingstexts::searchAppearance(), QStringLiteral("palette"), to(makeAppearanceScreen)},
        {settingstexts::searchBroadcast(), QStringLiteral("send"), to(makeBroadcastScreen)},
        {settingstexts::searchNotifications(), QStringLiteral("notifications"), to(makeNotificationsScreen)},
        {settingstexts::searchTranslation(), QStringLiteral("translate"), to(makeTranslationScreen)},
        {settingstexts::searchStorage(), QStringLiteral("storage"), to(makeStorageScreen)},
        {settingstexts::searchAccessibility(), QStringLiteral("accessibility"), to(makeAccessibilityScreen)},
        {settingstexts::searchLanguage(), QStringLiteral("language"), to(makeLanguageScreen)},
        {settingstexts::searchHelp(), QStringLiteral("help"), to(makeHelpScreen)},
        {settingstexts::searchUpdates(), QStringLiteral("system_update"), to(makeUpdatesScreen)},
    };
    return entries;
}

// Maps an entry's keyword string back to its page title: searchAccount() gives account(). The
// account centre's keywords are its title, so that entry maps to itself. A string that is not in
// the table is returned unchanged. Like the entries, the table is built once on the first call.
QString settingsTitleOf(const QString &keywords)
{
    static const QHash<QString, QString> titles = {
        {settingstexts::accountCenter(), settingstexts::accountCenter()},
        {settingstexts::searchSubscriptions(), settingstexts::subscriptions()},
        {settingstexts::searchAccount(), settingstexts::account()},
        {settingstexts::searchPrivacy(), settingstexts::privacy()},
        {settingstexts::searchSecurity(), settingstexts::security()},
        {settingstexts::searchLists(), settingstexts::lists()},
        {settingstexts::searchChats(), settingstexts::chats()},
        {settingstexts::searchAppearance(), settingstexts::appearance()},
        {settingstexts::searchBroadcast(), settingstexts::broadcast()},
        {settingstexts::searchNotifications(), settingstexts::notifications()},
        {settingstexts::searchTranslation(), settingstexts::translation()},
        {settingstexts::searchStorage(), settingstexts::storage()},
        {settingstexts::searchAccessibility(), settingstexts::accessibility()},
        {settingstexts::searchLanguage(), settingstexts::appLanguage()},
        {settingstexts::searchHelp(), settingstexts::help()},
        {settingstexts::searchUpdates(), settingstexts::updates()},
    };
    return titles.value(keywords, keywords);
}

// Returns the titles of the matching entries in table order. The query is trimmed and folded, and
// each entry's keywords go to matchesFilter as they are.
QStringList settingsSearch(const QString &query)
{
    const QString q = foldTurkish(query.trimmed());
    QStringList titles;
    for (const SettingsSearchEntry &e : settingsSearchEntries()) {
        if (matchesFilter(e.keywords, q))
            titles.append(settingsTitleOf(e.keywords));
    }
    return titles;
}

// Puts the search field in a margin wrapper, wires textChanged to setQuery and gives the field
// initial focus. The first rebuild runs with an empty query, so the page opens on the home list.
SettingsScreen::SettingsScreen(QWidget *parent) : SettingsPage(settingstexts::settingsTitle(), parent)
{
    auto *wrap = new QWidget;
    auto *margin = new QVBoxLayout(wrap);
    margin->setContentsMargins(kit::space::m, kit::space::sm, kit::space::m, kit::space::xxs);
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("settingsSearch"));
    _search->setPlaceholderText(settingstexts::searchHint());
    _search->addAction(icon(QStringLiteral("search"), settingsstyle::kMuted), QLineEdit::LeadingPosition);
    _search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: none; border-radius: 18px;"
                                          " padding: %3px %4px; color: %2; }")
                               .arg(palette::surface.name(), settingsstyle::kTitleColour.name())
                               .arg(kit::space::xs)
                               .arg(kit::space::sm));
    theme::setFontPx(_search, kit::type::text);
    margin->addWidget(_search);
    // The field stays above the list so typing never loses focus.
    auto *col = qobject_cast<QVBoxLayout *>(layout());
    if (col)
        col->insertWidget(1, wrap);
    else
        add(wrap);
    // setText inside setQuery fires textChanged again. Calling setQuery("x") while the field shows
    // "" first sets the text. The nested call then updates _query and rebuilds. The outer call
    // finds q equal to _query and returns, so only one rebuild happens.
    connect(_search, &QLineEdit::textChanged, this, &SettingsScreen::setQuery);
    setInitialFocus(_search);
    rebuild();
}

// Can also be called from outside to put text in the field. Only a change of the trimmed text
// rebuilds, so going from "a" to "a " leaves the rows untouched.
void SettingsScreen::setQuery(const QString &text)
{
    if (_search->text() != text)
        _search->setText(text);
    const QString q = text.trimmed();
    if (q == _query)
        return;
    _query = q;
    rebuild();
}

void SettingsScreen::rebuild()
{
    // Every rebuild starts from an empty row list, whichever of the two views follows.
    clearRows();
    if (!_query.isEmpty()) {
        // _query is already trimmed, and it is folded with the same foldTurkish as settingsSearch,
        // so both report the same matches.
        const QString q = foldTurkish(_query);
        bool any = false;
        for (const SettingsSearchEntry &e : settingsSearchEntries()) {
            if (!matchesFilter(e.keywords, q))
                continue;
            any = true;
            // Search results have no subtitle and reuse the entry's own page factory.
            add(new NavRow(e.icon, settingsTitleOf(e.keywords), {}, e.page));
        }
        // When nothing matches, a single note replaces the list, so the page is never left blank.
        if (!any)
            add(makeNote(settingstexts::searchNoMatch()));
        return;
    }
    // An empty query shows the full home list, starting with the profile card and the security
    // banner.
    add(profileCard(this));
    add(securityBanner(this));
    add(makeHeader(settingstexts::accountHeader()));
    add(new NavRow(QStringLiteral("account_circle"), settingstexts::accountCenter(),
                   settingstexts::accountCenterSubtitle(), to(makeAccountCenterScreen)));
    add(new NavRow(QStringLiteral("workspace_premium"), settingstexts::subscriptions(),
                   settingstexts::premium(), to(makeSubscriptionScreen)));
    add(new NavRow(QStringLiteral("key"), settingstexts::account(), settingstexts::accountSubtitle(),
                   to(makeAccountScreen)));
    add(makeHeader(settingstexts::privacySecurityHeader()));
    add(new NavRow(QStringLiteral("lock"), settingstexts::privacy(), settingstexts::privacySubtitle(),
                   to(makePrivacyScreen)));
    add(new NavRow(QStringLiteral("security"), settingstexts::security(), settingstexts::securitySubtitle(),
                   to(makeSecurityScreen)));
    add(new NavRow(QStringLiteral("playlist_add_check"), settingstexts::lists(),
                   settingstexts::listsSubtitle(), to(makeListsScreen)));
    add(makeHeader(settingstexts::chatsAppearanceHeader()));
    add(new NavRow(QStringLiteral("chat"), settingstexts::chats(), settingstexts::chatsSubtitle(),
                   to(makeChatsScreen)));
    add(new NavRow(QStringLiteral("palette"), settingstexts::appearance(),
                   settingstexts::appearanceSubtitle(), to(makeAppearanceScreen)));
    add(new NavRow(QStringLiteral("send"), settingstexts::broadcast(), settingstexts::broadcastSubtitle(),
                   to(makeBroadcastScreen)));
    add(new NavRow(QStringLiteral("notifications"), settingstexts::notifications(),
                   settingstexts::notificationsSubtitle(), to(makeNotificationsScreen)));
    add(new NavRow(QStringLiteral("translate"), settingstexts::translation(),
                   settingstexts::translationSubtitle(), to(makeTranslationScreen)));
    add(makeHeader(settingstexts::systemHeader()));
    add(new NavRow(QStringLiteral("storage"), settingstexts::storage(), settingstexts::storageSubtitle(),
                   to(makeStorageScreen)));
    add(new NavRow(QStringLiteral("accessibility"), settingstexts::accessibility(),
                   settingstexts::accessibilitySubtitle(), to(makeAccessibilityScreen)));
    add(new NavRow(QStringLiteral("language"), settingstexts::appLanguage(), settingstexts::langTurkish(),
                   to(makeLanguageScreen)));
    add(makeHeader(settingstexts::supportHeader()));
    add(new NavRow(QStringLiteral("help"), settingstexts::help(), settingstexts::helpSubtitle(),
                   to(makeHelpScreen)));
    // This row opens a link box with the user's own address rather than a page.
    add(new NavRow(QStringLiteral("person_add"), settingstexts::inviteFriends(),
                   settingstexts::inviteFriendsSubtitle(), {},
                   [this] { showLink(this, settingstexts::inviteFriendTitle(), tivu().address); }));
    add(new NavRow(QStringLiteral("system_update"), settingstexts::updates(),
                   QStringLiteral("v") + kVersionName, to(makeUpdatesScreen)));
    // Fixed gaps of 24 and 30 surround the centred footer at the end of the list.
    addSpace(24);
    QLabel *footer = styledLabel(settingstexts::footer(), settingsstyle::kRowSubtitle);
    footer->setAlignment(Qt::AlignCenter);
    add(footer);
    addSpace(30);
}

} // namespace tivu
