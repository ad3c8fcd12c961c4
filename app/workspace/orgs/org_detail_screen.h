#pragma once
// One organisation: its invitation link with a copy button, its members with
// their roles, a remove button on each member for the owner, and a leave
// button for everyone else. Removing and leaving ask first.
#include <QList>

#include <nlohmann/json.hpp>

#include <vector>

#include "records/records.h"
#include "ui/frame/page.h"

class QVBoxLayout;

namespace tivu
{

class IconButton;
class Overlay;
class PlainLabel;

class OrgDetailScreen : public Page
{
    Q_OBJECT
public:
    explicit OrgDetailScreen(const OrgInfo &org, QWidget *parent = nullptr);
    ~OrgDetailScreen() override;

    const OrgInfo org;

    void rebuild();
    // The link shown: this organisation's, once its reply has come.
    std::optional<QString> shownLink() const;
    void copyLink();
    Overlay *confirmRemove(const nlohmann::json &member);
    Overlay *confirmLeave();

    // For the tests.
    PlainLabel *linkLabel() const { return _link; }
    IconButton *copyButton() const { return _copy; }
    PlainLabel *membersHeader() const { return _membersHeader; }
    QList<QWidget *> memberRows() const { return _memberRows; }
    QWidget *leaveButton() const { return _leave; }

private:
    bool isOwner() const { return org.role == QLatin1String("owner"); }

    PlainLabel *_link = nullptr;
    IconButton *_copy = nullptr;
    PlainLabel *_membersHeader = nullptr;
    QVBoxLayout *_members = nullptr;
    QList<QWidget *> _memberRows;
    QWidget *_leave = nullptr;
    std::vector<nlohmann::json> _builtMembers;
    bool _builtAny = false;
    quint64 _linkAsked = 0; // the serial of this page's link request
};

} // namespace tivu
