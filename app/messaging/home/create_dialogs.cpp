/*
 * Shows the create dialogs for groups, channels and communities through the text input dialog, and
 * reports each creation to the service. Group and channel share _promptDialog and show a snack
 * afterwards. The community dialog adds an OrgChoice widget, and its callback reads the chosen
 * organisation id, or nullopt for personal.
 */
#include "messaging/home/create_dialogs.h"

#include "core/app_snack.h"
#include "core/service/tivu_service.h"
#include "messaging/home/home_pieces.h"
#include "messaging/home/home_style.h"
#include "messaging/home/home_texts.h"
#include "ui/frame/overlay_host.h"
#include "ui/scaffolds/confirm_sent.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/kit_style.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"

#include <QComboBox>
#include <QPointer>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

// The organisation choice of the community dialog: hidden while the user has
// no organisations, else "Kişisel" and one entry per organisation. It follows
// every change of the list and keeps the chosen organisation by id.
class OrgChoice : public QWidget
{
public:
    OrgChoice()
    {
        setObjectName(QStringLiteral("orgArea"));
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(kit::space::xs);
        auto *label = styledLabel(hometexts::orgOptional(), home_style::kDialogNote, this);
        col->addWidget(label);
        _combo = new QComboBox(this);
        _combo->setObjectName(QStringLiteral("orgChoice"));
        theme::setFontPx(_combo, kit::type::text);
        col->addWidget(_combo);
        // Only the first entry carries no data, so picking it gives nullopt; any other entry gives
        // that organisation's id.
        QObject::connect(_combo, &QComboBox::activated, this, [this](int i) {
            const QVariant id = _combo->itemData(i);
            _chosen = id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
        });
        // Rebuilds the entries whenever a service delta touches the workspace list, for example
        // once the organisations requested by _newCommunity arrive.
        QObject::connect(&tivu(), &TivuService::delta, this, [this](const ServiceDelta &what) {
            if (what.touchesList(ServiceDelta::Workspace))
                sync();
        });
        // Runs once before the widget has a parent, which is why sync checks for one.
        sync();
    }

    std::optional<qint64> chosen() const { return _chosen; }

private:
    void sync()
    {
        const QList<OrgInfo> &orgs = tivu().orgs;
        // Without a parent yet, showing would make a window of its own.
        if (parentWidget())
            setVisible(!orgs.isEmpty());
        else if (orgs.isEmpty())
            hide();
        // A chosen organisation that left the list falls back to "Kişisel".
        bool kept = false;
        // Signals are blocked so that clearing and refilling the combo emits nothing while it is
        // rebuilt.
        _combo->blockSignals(true);
        _combo->clear();
        _combo->addItem(hometexts::orgPersonal());
        for (const OrgInfo &o : orgs) {
            _combo->addItem(o.name, QVariant::fromValue(o.id));
            // An entry is selected only if its id equals the remembered choice.
            if (_chosen == o.id) {
                _combo->setCurrentIndex(_combo->count() - 1);
                kept = true;
            }
        }
        if (!kept) {
            _chosen.reset();
            _combo->setCurrentIndex(0);
        }
        _combo->blockSignals(false);
    }

    QComboBox *_combo;
    std::optional<qint64> _chosen;
};

} // namespace

// Shared by the group and channel dialogs; only the title, hint and create callback differ.
Overlay *_promptDialog(QWidget *context, const QString &title, const QString &hint,
                       std::function<void(const QString &name)> create)
{
    TextInputDialog form;
    form.title = title;
    form.hint = hint;
    form.okText = scaffoldstexts::createAction();
    return showTextInputDialog(OverlayHost::of(context), form, std::move(create));
}

Overlay *_newGroup(QWidget *context)
{
    // The snack is shown against the guarded context, which may be gone when the name is
    // confirmed.
    QPointer<QWidget> ctx(context);
    return _promptDialog(context, hometexts::newGroupTitle(), hometexts::newGroupHint(),
                         [ctx](const QString &name) {
                             tivu().newGroup(name);
                             confirmSent(ctx, hometexts::groupCreated(name), kSnackSoon);
                         });
}

Overlay *_newChannel(QWidget *context)
{
    QPointer<QWidget> ctx(context);
    return _promptDialog(context, hometexts::newChannelTitle(), hometexts::newChannelHint(),
                         [ctx](const QString &name) {
                             tivu().newChannel(name);
                             confirmSent(ctx, hometexts::channelCreated(name), kSnackSoon);
                         });
}

Overlay *_newCommunity(QWidget *context)
{
    // Requests the organisation list up front; the delta it produces later refills the choice
    // through sync.
    tivu().loadOrgs();
    // Created without a parent and handed to the dialog through form.extra.
    auto *orgs = new OrgChoice;
    // The guard protects against the widget being destroyed before confirmation; in that case the
    // community is created with nullopt.
    QPointer<OrgChoice> choice(orgs);
    TextInputDialog form;
    form.title = hometexts::newCommunityTitle();
    form.hint = hometexts::newCommunityHint();
    form.okText = scaffoldstexts::createAction();
    form.extra = orgs;
    return showTextInputDialog(OverlayHost::of(context), form, [choice](const QString &name) {
        tivu().newCommunity(name, choice ? choice->chosen() : std::nullopt);
    });
}

} // namespace tivu
