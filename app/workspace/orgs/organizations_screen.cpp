/*
 * Lists the user's organisations as tappable rows showing their role, and offers creating one or
 * joining one by invitation through text input dialogs. The constructor builds the list, an empty
 * panel with its own join button, and a floating add button. followLists then asks the service to
 * load the organisations and calls rebuild on Workspace changes. rebuild reads the service's orgs
 * and redraws only when the snapshot reports a change. Tapping a row pushes an OrgDetailScreen
 * that carries that row's OrgInfo.
 */
#include "workspace/orgs/organizations_screen.h"

#include "core/service/tivu_service.h"
#include "ui/buttons/floating_button.h"
#include "ui/frame/navigator.h"
#include "ui/frame/overlay_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/empty_state.h"
#include "ui/scaffolds/offline_bar.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/outlined_button.h"
#include "workspace/orgs/org_detail_screen.h"
#include "workspace/orgs/orgs_texts.h"
#include "workspace/workspace_style.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace tivu
{

OrganizationsScreen::OrganizationsScreen(QWidget *parent) : ListPage(orgstexts::orgsTitle(), parent)
{
    setObjectName(QStringLiteral("organizationsScreen"));
    // Joining is offered from both the header action and the empty panel's button, and both open
    // the same dialog.
    addAction(icon(QStringLiteral("group_add")), orgstexts::joinByInvite(), [this] { _joinDialog(); });
    _list = new RowColumn(QStringLiteral("orgList"));
    setList(_list);

    _emptyPanel = new QWidget;
    _emptyPanel->setObjectName(QStringLiteral("orgsEmpty"));
    auto *ev = new QVBoxLayout(_emptyPanel);
    ev->addStretch();
    ev->addWidget(
        new EmptyState(icon(QStringLiteral("business")), orgstexts::noOrgs(), orgstexts::noOrgsHint()));
    ev->addSpacing(kit::space::ml);
    auto *join = outlinedPill(icon(QStringLiteral("group_add"), palette::primary), orgstexts::joinByInvite(),
                              kTeal, kRing);
    join->setObjectName(QStringLiteral("orgsEmptyJoin"));
    connect(join, &QPushButton::clicked, this, [this] { _joinDialog(); });
    ev->addWidget(join, 0, Qt::AlignHCenter);
    ev->addStretch();
    setEmptyState(_emptyPanel);

    // The floating button is parented to the page body directly rather than placed in a layout.
    auto *add =
        new FloatingButton(icon(QStringLiteral("add"), palette::onFloating), body(), orgstexts::addOrg());
    add->setLabel(orgstexts::addOrg());
    add->setColor(palette::secondary);
    add->setObjectName(QStringLiteral("addOrg"));
    connect(add, &QAbstractButton::clicked, this, [this] { _createDialog(); });

    followLists(
        ServiceDelta::Workspace, [] { tivu().loadOrgs(); }, [this] { rebuild(); });
}

OrganizationsScreen::~OrganizationsScreen() = default;

void OrganizationsScreen::rebuild()
{
    const QList<OrgInfo> &orgs = tivu().orgs;
    // The snapshot comparison skips clearing and recreating rows when the organisation list is
    // unchanged.
    if (!_source.changed(orgs))
        return;
    _list->clear();
    for (const OrgInfo &o : orgs) {
        ListRowContent row;
        row.name = QStringLiteral("orgRow");
        row.idProperty = "orgId";
        row.id = o.id;
        row.leading = iconAvatar(QStringLiteral("business"));
        row.title = o.name;
        row.titleName = QStringLiteral("orgName");
        // Any role other than exactly "owner" is labelled as member.
        row.subtitle = o.role == QLatin1String("owner") ? orgstexts::owner() : orgstexts::member();
        row.subtitleName = QStringLiteral("orgRole");
        row.trailing = iconLabel(QStringLiteral("chevron_right"), 22, theme::kMutedText);
        // The row captures the OrgInfo by value, so the detail page gets the data as it was when
        // the list was built. With no navigator the tap does nothing.
        row.onTap = [this, o] {
            if (navigator())
                navigator()->push(new OrgDetailScreen(o));
        };
        _list->add(listRow(row));
    }
    // The empty panel shows exactly when the service holds no organisations.
    showEmpty(orgs.isEmpty());
}

Overlay *OrganizationsScreen::_createDialog()
{
    TextInputDialog d;
    d.title = orgstexts::newOrg();
    d.hint = orgstexts::orgNameHint();
    d.okText = scaffoldstexts::createAction();
    // closeOnOk is off, so the dialog stays open when the offline check stops the request. The
    // dialog closes only after the request is sent.
    d.closeOnOk = false;
    return showTextInputDialog(OverlayHost::of(this), d, [](const QString &text, Overlay *dialog) {
        if (saidOffline(dialog))
            return;
        // The typed name goes to the service as entered. Nothing here trims it or rejects an empty
        // name.
        tivu().createOrg(text);
        dialog->close();
    });
}

Overlay *OrganizationsScreen::_joinDialog()
{
    TextInputDialog d;
    d.title = orgstexts::joinByInvite();
    d.hint = orgstexts::inviteHint();
    d.okText = orgstexts::join();
    d.closeOnOk = false;
    // A whole link or a bare code, as pasted: the server takes either.
    return showTextInputDialog(OverlayHost::of(this), d, [](const QString &text, Overlay *dialog) {
        if (saidOffline(dialog))
            return;
        tivu().joinOrg(text);
        dialog->close();
    });
}

} // namespace tivu
