/*
 * Builds the page for one organisation inside a scroll area: an invitation link row with a copy
 * button, a members header, one row per member, and a leave button when the viewer is not the
 * owner. The constructor asks the service for the members and the link, and keeps the serial that
 * the link request returned. rebuild then redraws from the service's shared state on every
 * Workspace delta and on connection changes. shownLink decides whether the service's current link
 * belongs to this page by checking the organisation id and the serial. Remove and leave go through
 * confirmation overlays whose callbacks hold only a guarded pointer to the page.
 */
#include "workspace/orgs/org_detail_screen.h"

#include "core/app_snack.h"
#include "core/service/tivu_service.h"
#include "platform/clipboard.h"
#include "records/wire.h"
#include "ui/buttons/icon_button.h"
#include "ui/frame/overlay_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/empty_state.h"
#include "ui/scaffolds/list_page.h"
#include "ui/scaffolds/offline_bar.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/divider.h"
#include "ui/widgets/outlined_button.h"
#include "ui/widgets/plain_label.h"
#include "workspace/orgs/orgs_texts.h"
#include "workspace/workspace_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

// A missing or null "name" shows as "?". Any other JSON value goes through wire::textForm, so a
// number or string name both display.
QString memberName(const nlohmann::json &m)
{
    const auto it = m.find("name");
    if (it == m.end() || it->is_null())
        return QStringLiteral("?");
    return wire::textForm(*it);
}

// A member counts as owner only when "rol" is a string equal to "owner". A missing key, a
// non-string value or any other role counts as a plain member.
bool memberIsOwner(const nlohmann::json &m)
{
    const auto it = m.find("rol");
    return it != m.end() && it->is_string() && it->get_ref<const std::string &>() == "owner";
}

// A missing or null uid gives an empty QString, and confirmRemove passes that on to the service
// unchanged.
QString memberUid(const nlohmann::json &m)
{
    const auto it = m.find("uid");
    return it == m.end() || it->is_null() ? QString() : wire::textForm(*it);
}

} // namespace

OrgDetailScreen::OrgDetailScreen(const OrgInfo &o, QWidget *parent) : Page(o.name, parent), org(o)
{
    setObjectName(QStringLiteral("orgDetailScreen"));
    // The content sits in a vertical scroll area in the page body. Horizontal scrolling is off, so
    // a long link elides instead of widening the page.
    auto *outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto *invite = new QVBoxLayout;
    invite->setContentsMargins(kit::space::l, kit::space::l, kit::space::l, kit::space::l);
    invite->setSpacing(kit::space::xs);
    invite->addWidget(styledLabel(orgstexts::inviteLink(), wsstyle::kSmallMuted));
    auto *linkRow = new QHBoxLayout;
    // The label starts empty. rebuild fills it with the link, or with the loading text when there
    // is no link for this page.
    _link = styledLabel(QString(), wsstyle::kInviteLink);
    _link->setObjectName(QStringLiteral("orgInviteLink"));
    _link->setElide(Qt::ElideRight);
    _link->setTextInteractionFlags(Qt::TextSelectableByMouse);
    linkRow->addWidget(_link, 1);
    _copy =
        new IconButton(icon(QStringLiteral("content_copy"), palette::primary), scaffoldstexts::copyAction());
    _copy->setObjectName(QStringLiteral("orgCopyLink"));
    _copy->setIconPx(18);
    _copy->setIconColor(palette::primary);
    connect(_copy, &QAbstractButton::clicked, this, &OrgDetailScreen::copyLink);
    linkRow->addWidget(_copy);
    invite->addLayout(linkRow);
    v->addLayout(invite);
    v->addWidget(new Divider);

    // rebuild sets the header text, because the count depends on whether the service's member list
    // belongs to this organisation.
    _membersHeader = styledLabel(QString(), wsstyle::kSmallMuted);
    _membersHeader->setObjectName(QStringLiteral("orgMembersHeader"));
    _membersHeader->setContentsMargins(kit::space::l, kit::space::m, kit::space::l, kit::space::xs);
    v->addWidget(_membersHeader);
    // rebuild adds member rows to this layout and records them in _memberRows, so the next rebuild
    // can delete them.
    _members = new QVBoxLayout;
    _members->setSpacing(0);
    v->addLayout(_members);

    // Only non-owners get a leave button. For the owner, _leave stays null and leaveButton returns
    // null.
    if (!isOwner()) {
        auto *leave = outlinedPill(icon(QStringLiteral("logout"), palette::danger), orgstexts::leave(),
                                   wscolour::kDanger, wscolour::kDanger);
        leave->setObjectName(QStringLiteral("orgLeave"));
        connect(leave, &QPushButton::clicked, this, [this] { confirmLeave(); });
        auto *wrap = new QHBoxLayout;
        wrap->setContentsMargins(kit::space::l, kit::space::l, kit::space::l, kit::space::l);
        wrap->addWidget(leave);
        v->addLayout(wrap);
        _leave = leave;
    }
    v->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll);

    // Any Workspace delta triggers rebuild. rebuild itself skips recreating rows when the member
    // list is unchanged.
    connect(&tivu(), &TivuService::delta, this, [this](const ServiceDelta &d) {
        if (d.touchesList(ServiceDelta::Workspace))
            rebuild();
    });
    // The link request's return value becomes _linkAsked, the serial that shownLink compares
    // against. Running load again on reconnect replaces it with the newer serial.
    const auto load = [this] {
        tivu().loadOrgMembers(org.id);
        _linkAsked = tivu().loadOrgInviteLink(org.id);
    };
    // Offline the link and the members say so instead of loading or none.
    followConnection(load, [this] { rebuild(); });
    load();
    rebuild();
}

OrgDetailScreen::~OrgDetailScreen() = default;

std::optional<QString> OrgDetailScreen::shownLink() const
{
    // The reply names no organisation; the service tells whose request it answered.
    const TivuService &s = tivu();
    // A link older than this page's own request may be another's, or revoked.
    if (_linkAsked && s.orgInviteLink && s.orgInviteLinkOrgId && *s.orgInviteLinkOrgId == org.id &&
        s.orgInviteLinkSerial >= _linkAsked)
        return s.orgInviteLink;
    // For example, if this page asked with serial 7 and the service still holds serial 5 for the
    // same organisation, nothing is shown until serial 7 or later arrives. With _linkAsked at zero
    // the first test already fails.
    return std::nullopt;
}

void OrgDetailScreen::copyLink()
{
    // Copying does nothing when no link is shown. rebuild also keeps the button disabled in that
    // case.
    const std::optional<QString> link = shownLink();
    if (!link)
        return;
    copyToClipboard(*link);
    showAppSnack(orgstexts::inviteLinkCopied());
}

void OrgDetailScreen::rebuild()
{
    const std::optional<QString> link = shownLink();
    // Without a link for this page, the label shows the loading text passed through
    // emptyOrOffline, and the copy button is disabled.
    _link->setText(link ? *link : emptyOrOffline(orgstexts::loading()));
    _copy->setEnabled(link.has_value());

    const TivuService &s = tivu();
    // The member data counts as this page's only when the service says it was loaded for this
    // organisation's id. Otherwise an empty list is used, so members of another organisation are
    // not drawn.
    const bool mine = s.orgMembersOrgId && *s.orgMembersOrgId == org.id;
    static const std::vector<nlohmann::json> none;
    const std::vector<nlohmann::json> &members = mine ? s.orgMembers : none;
    // The count is dropped only when the list is not this organisation's and the service is
    // disconnected. While waiting online, the header shows a count of 0.
    _membersHeader->setText(!mine && !s.connected ? orgstexts::members()
                                                  : orgstexts::membersCount(members.size()));
    // Rows are rebuilt on the first call and whenever the member JSON differs from the last build.
    // A repeated delta with identical members leaves the existing widgets alone.
    if (_builtAny && members == _builtMembers)
        return;
    _builtAny = true;
    _builtMembers = members;
    // Deleting a row widget also removes it from the _members layout.
    qDeleteAll(_memberRows);
    _memberRows.clear();
    for (const nlohmann::json &m : members) {
        auto *row = new QFrame;
        row->setObjectName(QStringLiteral("orgMemberRow"));
        row->setMinimumHeight(60);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(kit::space::l, kit::space::xs, kit::space::s, kit::space::xs);
        h->setSpacing(kit::space::l);
        h->addWidget(iconAvatar(QStringLiteral("person")));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(kit::space::hair);
        PlainLabel *name = styledLabel(memberName(m), listpage::kRowTitle);
        name->setObjectName(QStringLiteral("memberName"));
        name->setElide(Qt::ElideRight);
        texts->addWidget(name);
        PlainLabel *role =
            styledLabel(memberIsOwner(m) ? orgstexts::owner() : orgstexts::member(), listpage::kRowSubtitle);
        role->setObjectName(QStringLiteral("memberRole"));
        texts->addWidget(role);
        h->addLayout(texts, 1);
        // Remove buttons appear only when the viewer owns the organisation, and never on an
        // owner's row.
        if (isOwner() && !memberIsOwner(m)) {
            auto *remove = new IconButton(icon(QStringLiteral("person_remove"), palette::danger),
                                          orgstexts::removeMember());
            remove->setObjectName(QStringLiteral("memberRemove"));
            remove->setIconColor(palette::danger);
            // The member JSON is captured by value, so the button stays valid after _builtMembers
            // is replaced.
            const nlohmann::json member = m;
            connect(remove, &QAbstractButton::clicked, this, [this, member] { confirmRemove(member); });
            h->addWidget(remove);
        }
        _members->addWidget(row);
        _memberRows << row;
    }
}

Overlay *OrgDetailScreen::confirmRemove(const nlohmann::json &member)
{
    // The organisation id and uid are captured by value before the dialog opens, so the confirm
    // callback can send the removal without the page.
    const qint64 orgId = org.id;
    const QString uid = memberUid(member);
    QPointer<OrgDetailScreen> self(this);
    return confirmDestructive(OverlayHost::of(this), orgstexts::removeMemberQuestion(memberName(member)),
                              orgstexts::removeMemberText(), orgstexts::removeMember(), [self, orgId, uid] {
                                  // The offline check runs only while the page still exists. If
                                  // the page is gone, the removal request is sent anyway.
                                  if (self && saidOffline(self))
                                      return;
                                  tivu().removeOrgMember(orgId, uid);
                              });
}

Overlay *OrgDetailScreen::confirmLeave()
{
    QPointer<OrgDetailScreen> self(this);
    return confirmDestructive(OverlayHost::of(this), orgstexts::leaveQuestion(),
                              orgstexts::leaveText(org.name), orgstexts::leaveAction(), [self] {
                                  // Leaving, unlike removal, reads the id from the page and
                                  // navigates back from it, so the callback stops when the page is
                                  // gone.
                                  if (!self || saidOffline(self))
                                      return;
                                  tivu().leaveOrg(self->org.id);
                                  // The page pops itself right after the request, without waiting
                                  // for the service's reply.
                                  self->back();
                              });
}

} // namespace tivu
