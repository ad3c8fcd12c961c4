/*
 * Builds the row lists of the chats, groups and status pages from a state snapshot and the stored
 * filter. Small factories each fill one kind of row. _chatTile makes every conversation row, and
 * its key is a page-specific prefix plus the chat key, so one chat can appear in several places
 * under different keys. Each name passes through _match, and a list the filter empties gets a
 * "nomatch" note. statusGroups groups stories by owner and orders the groups; both statusRows and
 * the status page use it.
 */
#include "messaging/chat_list/home_rows.h"

#include "assistant/qiro_texts.h"
#include "core/keys/chat_sealed.h"
#include "core/service/tivu_state.h"
#include "core/text_match.h"
#include "messaging/home/home_style.h"
#include "messaging/home/home_texts.h"
#include "messaging/messaging_texts.h"
#include "ui/style/palette.h"

#include <QHash>

#include <algorithm>

namespace tivu
{

namespace
{

using Kind = HomeRow::Kind;
using Act = HomeRow::Act;

HomeRow spacer(const QString &key, int h)
{
    HomeRow r;
    r.kind = Kind::Spacer;
    r.key = key;
    r.height = h;
    return r;
}

HomeRow section(const QString &key, const QString &text)
{
    HomeRow r;
    r.kind = Kind::Section;
    r.key = key;
    r.title = text;
    return r;
}

HomeRow note(const QString &key, const QString &text, int top, int bottom, bool centred)
{
    HomeRow r;
    r.kind = Kind::Note;
    r.key = key;
    r.title = text;
    r.padTop = top;
    r.padBottom = bottom;
    r.centred = centred;
    return r;
}

HomeRow action(const QString &key, const QString &text, const QString &icon, const QColor &color, Act act,
               const QString &ref)
{
    HomeRow r;
    r.kind = Kind::Action;
    r.act = act;
    r.key = key;
    r.title = text;
    r.icon = icon;
    r.color = color;
    r.ref = ref;
    return r;
}

} // namespace

QString normalizeFilter(const QString &typed)
{
    // Trims before folding, so the leading and trailing spaces of "  Ab " never reach foldTurkish.
    return foldTurkish(typed.trimmed());
}

bool _match(const QString &filter, const QString &name)
{
    return matchesFilter(name, filter);
}

HomeRow _chatTile(const TivuState &s, const Chat &chat, const QString &keyPrefix, const QColor &avColor,
                  const QString &icon)
{
    // Only chatKind "group" picks the group colour and subtitle; every other kind is treated as a
    // direct chat.
    const bool group = chat.chatKind == QLatin1String("group");
    const QString key = chat.key();
    HomeRow r;
    r.kind = Kind::Chat;
    r.act = Act::OpenChat;
    r.key = keyPrefix + key;
    r.title = chat.name;
    // An invalid colour, such as the default one, counts as no colour given.
    r.color = avColor.isValid() ? avColor : (group ? palette::groupAvatar : palette::primary);
    r.icon = icon;
    const auto lt = s.lastText.constFind(key);
    // The subtitle is the chat's last text when the state has one for this key. Otherwise it is
    // the group text, or else the direct text chosen by whether the chat is sealed.
    r.subtitle = lt != s.lastText.cend() ? *lt
                 : group                 ? hometexts::groupSubtitle()
                 : isChatSealed(s, chat) ? messagingtexts::directSubtitle()
                                         : messagingtexts::directSubtitleNotSealed();
    // A chat with no unread entry shows a badge of 0.
    r.badge = s.unread.value(key, 0);
    r.more = true;
    r.chat = chat;
    return r;
}

QList<HomeRow> chatsRows(const TivuState &s, const QString &filter,
                         const std::optional<QString> &assistantPreview)
{
    QList<HomeRow> rows;
    // The four extra slots are the top spacer, the assistant, the divider and the bottom spacer.
    rows.reserve(s.contacts.size() + 4);
    rows << spacer(QStringLiteral("top"), 6);
    // The assistant row is filtered by its title, just like a contact.
    if (_match(filter, qirotexts::title())) {
        HomeRow a;
        a.kind = Kind::Assistant;
        a.act = Act::OpenAssistant;
        a.key = QStringLiteral("assistant");
        a.title = qirotexts::title();
        a.subtitle = assistantPreview ? *assistantPreview : hometexts::assistantSubtitle();
        a.color = palette::primary;
        a.colorEnd = palette::secondary;
        a.icon = QStringLiteral("auto_awesome");
        rows << a;
    }
    HomeRow line;
    line.kind = Kind::Divider;
    line.key = QStringLiteral("line");
    rows << line;

    // Having no contacts at all gets its own note, different from a filter that matches nothing.
    if (s.contacts.isEmpty()) {
        rows << note(QStringLiteral("none"), hometexts::noContacts(), 30, 12, true);
    } else {
        // before marks where the contact rows start, so an unchanged size means nothing matched.
        // For example, filter "zz" with contacts Ana and Bora adds the nomatch note.
        const qsizetype before = rows.size();
        for (const Chat &c : s.contacts)
            if (_match(filter, c.name))
                rows << _chatTile(s, c, QString());
        if (rows.size() == before)
            rows << note(QStringLiteral("nomatch"), hometexts::noChatMatch(), 30, 12, true);
    }
    rows << spacer(QStringLiteral("bottom"), 6);
    return rows;
}

QList<HomeRow> groupsRows(const TivuState &s, const QString &filter, const QSet<QString> &expanded)
{
    QList<HomeRow> rows;
    rows.reserve(s.groups.size() + 4 * s.communities.size() + 4);

    bool anyCommunity = false;
    for (const Community &c : s.communities) {
        if (!_match(filter, c.name))
            continue;
        // The communities heading is added once, and only when at least one community passes the
        // filter.
        if (!anyCommunity) {
            rows << section(QStringLiteral("sec:communities"), hometexts::sectionCommunities());
            anyCommunity = true;
        }
        // Rows under a community are keyed "m:<id>/" plus the chat key, "add" or "del". They stay
        // apart from the groups list's "g/" keys even if one chat is in both.
        const QString base = QStringLiteral("m:") + c.id;
        HomeRow r;
        r.kind = Kind::Community;
        r.act = Act::ToggleCommunity;
        r.key = base;
        r.title = c.name;
        r.chip = c.orgName.value_or(QString());
        r.subtitle = hometexts::groupCount(int(c.groups.size()));
        r.color = home_style::communityAvatar;
        r.icon = QStringLiteral("hub");
        r.ref = c.id;
        r.expanded = expanded.contains(c.id);
        rows << r;
        if (!r.expanded)
            continue;
        // Every group of a shown community, also those the filter would hide.
        for (const Chat &g : c.groups)
            rows << _chatTile(s, g, base + QLatin1Char('/'), palette::groupAvatar, QStringLiteral("tag"));
        rows << action(base + QStringLiteral("/add"), hometexts::addGroupToCommunity(), QStringLiteral("add"),
                       palette::primary, Act::AddToCommunity, c.id);
        rows << action(base + QStringLiteral("/del"), hometexts::deleteCommunity(), QStringLiteral("delete"),
                       home_style::redAccent, Act::DeleteCommunity, c.id);
    }

    // The groups heading is always added. When there are no groups at all, the nomatch note below
    // fills that section.
    rows << section(QStringLiteral("sec:groups"), hometexts::sectionGroups());
    const qsizetype before = rows.size();
    for (const Chat &g : s.groups)
        if (_match(filter, g.name))
            rows << _chatTile(s, g, QStringLiteral("g/"), palette::groupAvatar, QStringLiteral("groups"));
    if (rows.size() == before)
        rows << note(QStringLiteral("nomatch"), hometexts::noGroupMatch(), 4, 12, false);
    rows << spacer(QStringLiteral("bottom"), 80);
    return rows;
}

QList<QList<StatusItem>> statusGroups(const QList<StatusItem> &items)
{
    QList<QList<StatusItem>> groups;
    QHash<QString, qsizetype> at;
    // at maps each owner uid to its group's index, so groups keep the order of each owner's first
    // story.
    for (const StatusItem &it : items) {
        const auto f = at.constFind(it.ownerUid);
        if (f == at.cend()) {
            at.insert(it.ownerUid, groups.size());
            groups.append({it});
        } else {
            groups[*f].append(it);
        }
    }
    // Sorts by the createdAt of each group's first item in input order, newest first; ties keep
    // first-seen order. For example, owners A (first at 10) and B (first at 20) become B, A.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const QList<StatusItem> &a, const QList<StatusItem> &b) {
                         return a.first().createdAt > b.first().createdAt;
                     });
    return groups;
}

QList<HomeRow> statusRows(const TivuState &s, const QString &filter)
{
    QList<HomeRow> rows;
    rows << section(QStringLiteral("sec:status"), hometexts::sectionStatus());

    HomeRow own;
    own.kind = Kind::Status;
    own.act = Act::OwnStatus;
    own.key = QStringLiteral("own");
    own.title = hometexts::myStatus();
    own.avatarName = s.displayName.value_or(QString());
    own.hasStories = !s.myStatuses.isEmpty();
    own.ringSeen = true;
    own.icon = QStringLiteral("add_a_photo");
    own.subtitle =
        own.hasStories ? hometexts::myStatusCount(int(s.myStatuses.size())) : hometexts::myStatusAdd();
    rows << own;

    const QList<QList<StatusItem>> groups = statusGroups(s.contactStatuses);
    // The Recent heading appears only when some contact has stories.
    if (!groups.isEmpty()) {
        HomeRow h;
        h.kind = Kind::Heading;
        h.key = QStringLiteral("recent");
        h.title = hometexts::recentUpdates();
        h.padTop = 4;
        h.padBottom = 2;
        rows << h;
        for (const QList<StatusItem> &g : groups) {
            HomeRow r;
            r.kind = Kind::Status;
            r.act = Act::StoryGroup;
            r.key = QStringLiteral("story:") + g.first().ownerUid;
            r.ref = g.first().ownerUid;
            r.title = g.first().ownerName;
            r.hasStories = true;
            // The ring counts as seen only when every story of the owner was viewed; a single
            // unseen story keeps it unseen.
            r.ringSeen = std::all_of(g.cbegin(), g.cend(), [](const StatusItem &i) { return i.viewedByMe; });
            r.subtitle = hometexts::statusCount(int(g.size()));
            rows << r;
        }
    }

    rows << section(QStringLiteral("sec:channels"), hometexts::sectionChannels());
    // An empty channel list shows the none note whatever the filter is.
    if (s.channels.isEmpty()) {
        rows << note(QStringLiteral("none"), hometexts::noChannels(), 4, 12, false);
    } else {
        const qsizetype before = rows.size();
        for (const Chat &c : s.channels) {
            if (!_match(filter, c.name))
                continue;
            HomeRow r =
                _chatTile(s, c, QStringLiteral("ch/"), palette::secondary, QStringLiteral("campaign"));
            // Channels override the tile's subtitle with their last text or the channel text, and
            // never show an unread count.
            const auto lt = s.lastText.constFind(c.key());
            r.subtitle = lt != s.lastText.cend() ? *lt : hometexts::channelSubtitle();
            r.badge = 0;
            r.isChannel = true;
            rows << r;
        }
        if (rows.size() == before)
            rows << note(QStringLiteral("nomatch"), hometexts::noChannelMatch(), 4, 12, false);
    }
    rows << spacer(QStringLiteral("bottom"), 80);
    return rows;
}

} // namespace tivu
