/*
 * Builds a group or channel info page and keeps its member section in step with the service's
 * shared member list. The constructor lays out the header, the link and walkie-talkie rows, the
 * member area and the leave row, then subscribes to service deltas. loadMembers is requested on
 * first show, on reload, after a reconnect and after a removal. Each reply reaches the page as a
 * Members or Profile delta that calls _refresh, which rebuilds the rows from shownMembers. The
 * remove, leave and link callbacks hold a QPointer and skip page work once the page is gone.
 */
#include "messaging/contacts/group_info_screen.h"

#include "core/app_snack.h"
#include "core/service/tivu_service.h"
#include "messaging/contacts/contact_style.h"
#include "messaging/contacts/contact_texts.h"
#include "messaging/contacts/info_header.h"
#include "messaging/contacts/list_tile.h"
#include "messaging/home/home_pieces.h"
#include "platform/clipboard.h"
#include "records/wire.h"
#include "ui/buttons/icon_button.h"
#include "ui/frame/navigator.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/snack_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/text_style.h"
#include "ui/style/theme.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/divider.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

// Returns the value of key as a QString. It returns an empty string when the key is missing or its
// value is not a JSON string.
QString textMember(const nlohmann::json &m, const char *key)
{
    const auto it = m.find(key);
    return it != m.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Only integer JSON values count. A missing id, a string or a fractional number gives nullopt, and
// that member then gets no remove button.
std::optional<qint64> idMember(const nlohmann::json &m)
{
    const auto it = m.find("id");
    if (it == m.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

} // namespace

GroupInfoScreen::GroupInfoScreen(const Chat &c, bool channel, QWidget *parent)
    : Page(contacttexts::groupInfoTitle(channel), parent), chat(c), isChannel(channel)
{
    using namespace contact_style;
    setObjectName(QStringLiteral("groupInfoScreen"));
    QVBoxLayout *col = scrollingColumn(body(), 0);
    QWidget *canvas = col->parentWidget();

    // 1. to 3. Avatar, name and the count.
    const InfoHeader head =
        addInfoHeader(col, canvas, chat.name, isChannel ? palette::secondary : palette::groupAvatar, {});
    head.avatar->setIcon(
        icon(isChannel ? QStringLiteral("campaign") : QStringLiteral("groups"), kGroupAvatarIcon), 44);
    head.name->setObjectName(QStringLiteral("groupName"));
    // The header's subtitle line doubles as the member count, which _refresh rewrites.
    _count = head.subtitle;
    _count->setObjectName(QStringLiteral("memberCount"));
    col->addSpacing(kit::space::l);
    col->addWidget(new Divider(canvas));

    // 5. and 6. The link and the walkie-talkie.
    _linkRow = ListTile::withIcon(isChannel ? QStringLiteral("link") : QStringLiteral("person_add"),
                                  contacttexts::linkRow(isChannel), contacttexts::linkRowHelp(isChannel), {},
                                  canvas);
    _linkRow->setObjectName(QStringLiteral("linkRow"));
    connect(_linkRow, &QAbstractButton::clicked, this, &GroupInfoScreen::_inviteLink);
    col->addWidget(_linkRow);
    _telsizRow = ListTile::withIcon(QStringLiteral("radio"), contacttexts::telsiz(),
                                    contacttexts::telsizHelp(), {}, canvas);
    _telsizRow->setObjectName(QStringLiteral("telsizRow"));
    connect(_telsizRow, &QAbstractButton::clicked, this, [this] {
        // The bar outlives the page: it goes to the window's host.
        QPointer<SnackHost> bars(SnackHost::of(this));
        // The host is looked up before back() leaves this page. The QPointer skips the hint if the
        // host is gone by then.
        back();
        if (bars)
            bars->show(contacttexts::telsizHint(), kSnackDefault);
    });
    col->addWidget(_telsizRow);

    // 7. to 9. The members.
    col->addWidget(new Divider(canvas));
    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(kit::space::l, kit::space::sm, kit::space::s, kit::space::xxs);
    heading->addWidget(styledLabel(contacttexts::members(), kSectionHeading, canvas), 1);
    auto *reload = new IconButton(icon(QStringLiteral("refresh"), theme::kMutedText),
                                  contacttexts::reloadMembers(), canvas);
    reload->setObjectName(QStringLiteral("reloadMembers"));
    reload->setIconColor(theme::kMutedText);
    reload->setIconPx(18);
    reload->setSide(32);
    // Only sends the request. The rows change when the answer arrives as a delta.
    connect(reload, &QAbstractButton::clicked, this, [this] { tivu().loadMembers(chat); });
    _reload = reload;
    heading->addWidget(reload);
    col->addLayout(heading);
    _loading = styledLabel(contacttexts::membersLoading(), kNote, canvas);
    _loading->setObjectName(QStringLiteral("membersLoading"));
    _loading->setWordWrap(true);
    _loading->setContentsMargins(kit::space::l, kit::space::l, kit::space::l, kit::space::l);
    col->addWidget(_loading);
    _memberList = new QVBoxLayout;
    _memberList->setSpacing(0);
    col->addLayout(_memberList);

    // 10. and 11. Leaving.
    col->addWidget(new Divider(canvas));
    _leaveRow =
        ListTile::withIcon(QStringLiteral("exit_to_app"), contacttexts::leaveRow(isChannel), {}, red, canvas);
    _leaveRow->setObjectName(QStringLiteral("leaveRow"));
    _leaveRow->setTitleColor(red);
    connect(_leaveRow, &QAbstractButton::clicked, this, [this] { _leave(); });
    col->addWidget(_leaveRow);
    col->addSpacing(kit::space::xxl);
    col->addStretch(1);

    connect(&tivu(), &TivuService::delta, this, [this](const ServiceDelta &d) {
        // Any delta that touches members or the profile rebuilds the whole member section.
        if (d.touchesList(ServiceDelta::Members | ServiceDelta::Profile))
            _refresh();
    });
    // Opened offline, or the connection dropped before the list came: ask again.
    followConnection([this] {
        // _firstShown keeps this from requesting before showEvent's own first load. A list that is
        // already non-empty is left alone.
        if (_firstShown && shownMembers().empty())
            tivu().loadMembers(chat);
    });
    // Fills the count and rows from whatever list the service already holds, or shows the loading
    // note.
    _refresh();
}

void GroupInfoScreen::showEvent(QShowEvent *e)
{
    Page::showEvent(e);
    // Loads only on the first show. Later shows rely on deltas and the reload button.
    if (!_firstShown) {
        _firstShown = true;
        // After the first frame.
        QTimer::singleShot(0, this, [this] { tivu().loadMembers(chat); });
    }
}

std::vector<nlohmann::json> GroupInfoScreen::shownMembers() const
{
    const TivuService &s = tivu();
    // Returns a copy of the service list, or an empty list when that list was fetched for another
    // chat. A late reply for a different group therefore never shows here.
    return s.groupMembersChatId == chat.chatId ? s.groupMembers : std::vector<nlohmann::json>{};
}

bool GroupInfoScreen::_canManage() const
{
    const TivuService &s = tivu();
    // Stays false until this chat's list has arrived with a role for the user. Only owner and
    // admin may manage.
    if (s.groupMembersChatId != chat.chatId || !s.myRole)
        return false;
    return *s.myRole == QLatin1String("owner") || *s.myRole == QLatin1String("admin");
}

QAbstractButton *GroupInfoScreen::removeButtonOf(ListTile *row)
{
    return row ? row->findChild<QAbstractButton *>(QStringLiteral("removeMember")) : nullptr;
}

void GroupInfoScreen::_refresh()
{
    const std::vector<nlohmann::json> members = shownMembers();
    // Example: with no members the label shows grup or yayın kanalı alone, beside the loading
    // note. With three members it shows 3 üye · grup.
    _count->setText(members.empty() ? contacttexts::kindWord(isChannel)
                                    : contacttexts::memberCount(qsizetype(members.size()), isChannel));
    _loading->setVisible(members.empty());

    // Every call rebuilds the rows from scratch, so the old rows are deleted first.
    for (ListTile *row : std::as_const(_memberRows))
        delete row;
    _memberRows.clear();
    const bool manage = _canManage();
    const QString me = tivu().displayName.value_or(QString());
    QWidget *canvas = _loading->parentWidget();
    for (const nlohmann::json &m : members) {
        const QString name = textMember(m, "name");
        const QString role = textMember(m, "role");
        const bool owner = role == QLatin1String("owner");
        // The user's own row is found by matching the display name. With no display name, no row
        // is marked.
        const bool mine = !me.isEmpty() && name == me;
        auto *avatar = new Avatar(name, owner ? palette::secondary : palette::primary);
        avatar->setRadius(18);
        auto *row = new ListTile(avatar, mine ? name + contacttexts::you() : name,
                                 contacttexts::roleLabel(role), canvas);
        row->setObjectName(QStringLiteral("memberRow"));
        row->setTitleWeight(QFont::DemiBold);
        row->setInteractive(false);
        const std::optional<qint64> id = idMember(m);
        // The remove button appears only for managers. It never appears on the user's own row, on
        // the owner's row, or on a member without an integer id.
        if (manage && !mine && !owner && id) {
            auto *remove = new IconButton(icon(QStringLiteral("person_remove"), contact_style::red),
                                          contacttexts::removeMember());
            remove->setObjectName(QStringLiteral("removeMember"));
            remove->setIconColor(contact_style::red);
            remove->setIconPx(20);
            connect(remove, &QAbstractButton::clicked, this,
                    [this, memberId = *id, name] { _removeMember(memberId, name); });
            row->setTrailing(remove);
        }
        _memberList->addWidget(row);
        _memberRows << row;
    }
}

Overlay *GroupInfoScreen::_removeMember(qint64 memberId, const QString &memberName)
{
    QPointer<GroupInfoScreen> self(this);
    // Copied so the removal still targets this chat if the page is destroyed before the button is
    // pressed.
    const Chat c = chat;
    // The dialog body is an empty widget. Only the title carries the member's name.
    return showDialog(OverlayHost::of(this), contacttexts::removeMemberTitle(memberName), new QWidget,
                      {DialogButton(scaffoldstexts::cancelAction()),
                       DialogButton(contacttexts::removeButton(), DialogButton::Role::Destructive,
                                    [self, c, memberId, memberName] {
                                        // Sent even after the page is gone. Only the delayed
                                        // reload below needs the page.
                                        tivu().removeMember(c.chatId, memberId, memberName);
                                        if (!self)
                                            return;
                                        // Only while the page lives: the reply of a reload
                                        // would otherwise land on another group's page.
                                        QTimer::singleShot(self->_reloadDelayMs, self, [self] {
                                            if (self && self->isInStack())
                                                tivu().loadMembers(self->chat);
                                        });
                                    })});
}

Overlay *GroupInfoScreen::_leave()
{
    QPointer<GroupInfoScreen> self(this);
    return confirmDestructive(OverlayHost::of(this), contacttexts::leaveTitle(isChannel),
                              contacttexts::leaveText(), scaffoldstexts::deleteAction(), [self, c = chat] {
                                  // Offline too: the chat leaves the lists and its history goes.
                                  tivu().deleteChat(c);
                                  // Returns to the navigator's first page, since the chat this
                                  // page shows is gone.
                                  if (self && self->navigator())
                                      self->navigator()->popToFirst();
                              });
}

void GroupInfoScreen::_inviteLink()
{
    QPointer<GroupInfoScreen> self(this);
    // The kind string picks a channel or a group link, and _linkDelayMs is passed along. The copy
    // callback copies the link, then shows a snack only if the page still exists.
    _showRequestedLink(this, isChannel ? QStringLiteral("channelLink") : QStringLiteral("groupLink"),
                       chat.chatId, contacttexts::linkDialogTitle(isChannel), _linkDelayMs,
                       LinkCopy{scaffoldstexts::copyAction(), [self](const QString &link) {
                                    copyToClipboard(link);
                                    if (self)
                                        showSnack(self, contacttexts::linkCopied(), kSnackDefault);
                                }});
}

} // namespace tivu
