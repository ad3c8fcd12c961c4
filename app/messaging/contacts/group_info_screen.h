#pragma once
// The information page of a group or broadcast channel: name, member count,
// members with their roles, the invite or follow link, a pointer to the
// walkie-talkie tab, removing members (owners and administrators) and leaving.
// Member lists and links that answer another group's request never show here.
#include <nlohmann/json.hpp>

#include <vector>

#include "records/records.h"
#include "ui/frame/page.h"

class QAbstractButton;
class QVBoxLayout;

namespace tivu
{

class ListTile;
class Overlay;
class PlainLabel;
struct ServiceDelta;

class GroupInfoScreen : public Page
{
    Q_OBJECT
public:
    GroupInfoScreen(const Chat &chat, bool isChannel, QWidget *parent = nullptr);

    const Chat chat;
    const bool isChannel;

    // The members the page shows: the last list, when it answered this group.
    std::vector<nlohmann::json> shownMembers() const;
    bool _canManage() const;

    Overlay *_removeMember(qint64 memberId, const QString &memberName);
    Overlay *_leave();
    void _inviteLink();

    // Waits of the member reload after a removal and of the link dialog; tests shorten them.
    void setReloadDelayMs(int ms) { _reloadDelayMs = ms; }
    void setLinkDelayMs(int ms) { _linkDelayMs = ms; }

    PlainLabel *countLabel() const { return _count; }
    ListTile *linkRow() const { return _linkRow; }
    ListTile *telsizRow() const { return _telsizRow; }
    ListTile *leaveRow() const { return _leaveRow; }
    QAbstractButton *reloadButton() const { return _reload; }
    PlainLabel *loadingLabel() const { return _loading; }
    // One row per shown member, in list order.
    QList<ListTile *> memberRows() const { return _memberRows; }
    // The remove button of a member row, or null where it has none.
    static QAbstractButton *removeButtonOf(ListTile *row);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void _refresh();

    int _reloadDelayMs = 500;
    int _linkDelayMs = 700;
    bool _firstShown = false;
    PlainLabel *_count = nullptr;
    ListTile *_linkRow = nullptr;
    ListTile *_telsizRow = nullptr;
    ListTile *_leaveRow = nullptr;
    QAbstractButton *_reload = nullptr;
    PlainLabel *_loading = nullptr;
    QVBoxLayout *_memberList = nullptr;
    QList<ListTile *> _memberRows;
};

} // namespace tivu
