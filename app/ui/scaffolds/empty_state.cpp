/*
 * Builds the centred empty-list panel, plus helpers that swap it for an offline panel while the
 * service reports no connection. showEmptyOrOffline makes the offline panel lazily, beside the
 * given empty state in its parent's box layout, and records it in a dynamic property.
 * offlinePanelOf reads that property back, and each showEmptyOrOffline call then sets which of the
 * two is visible. emptyOrOffline applies the same connection check to a single line of text.
 */
#include "ui/scaffolds/empty_state.h"

#include "core/service/tivu_service.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/icons.h"
#include "ui/style/kit_style.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/text_style.h"
#include "ui/widgets/plain_label.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace tivu
{

EmptyState::EmptyState(const QIcon &icon, const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent), _title(new PlainLabel(title, this)), _subtitle(new PlainLabel(subtitle, this))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(kit::space::huge, kit::space::huge, kit::space::huge, kit::space::huge);
    col->setSpacing(0);
    col->addStretch(1);
    auto *pic = new QLabel(this);
    // The icon is tinted in the divider colour at 54 and rendered for the widget's device pixel
    // ratio.
    pic->setPixmap(kit::tinted(icon, palette::divider, 54, devicePixelRatioF()));
    pic->setAlignment(Qt::AlignCenter);
    // A null icon hides the picture, but the spacing after it stays.
    pic->setVisible(!icon.isNull());
    col->addWidget(pic);
    col->addSpacing(kit::space::ml);
    applyTextStyle(_title, TextStyle::heading());
    _title->setAlignment(Qt::AlignCenter);
    _title->setWordWrap(true);
    col->addWidget(_title);
    col->addSpacing(kit::space::xs);
    applyTextStyle(_subtitle, TextStyle::muted());
    _subtitle->setAlignment(Qt::AlignCenter);
    _subtitle->setWordWrap(true);
    _subtitle->setVisible(!subtitle.isEmpty());
    col->addWidget(_subtitle);
    col->addStretch(1);
}

void EmptyState::setTitle(const QString &title)
{
    _title->setText(title);
}

void EmptyState::setSubtitle(const QString &subtitle)
{
    _subtitle->setText(subtitle);
    // An empty subtitle is hidden, here as in the constructor.
    _subtitle->setVisible(!subtitle.isEmpty());
}

QString EmptyState::title() const
{
    return _title->text();
}

QString EmptyState::subtitle() const
{
    return _subtitle->text();
}

EmptyState *EmptyState::offline(QWidget *parent)
{
    auto *e = new EmptyState(icon(QStringLiteral("cloud_off")), scaffoldstexts::offlineEmptyTitle(),
                             scaffoldstexts::offlineEmptyText(), parent);
    e->setObjectName(QStringLiteral("offlineEmpty"));
    return e;
}

QString emptyOrOffline(const QString &ownText)
{
    return tivu().connected ? ownText : scaffoldstexts::offlineEmptyLine();
}

QWidget *offlinePanelOf(const QWidget *emptyState)
{
    // The property holds a QPointer, so a panel deleted elsewhere reads as nullptr instead of a
    // dangling pointer.
    return emptyState ? emptyState->property("offlinePanel").value<QPointer<QWidget>>().data() : nullptr;
}

void showEmptyOrOffline(QWidget *emptyState, bool empty)
{
    if (!emptyState)
        return;
    // Being offline matters only for an empty list; a list with content shows as usual.
    const bool offline = empty && !tivu().connected;
    QWidget *panel = offlinePanelOf(emptyState);
    // The panel is made once, only when first needed, and only if the parent's layout is a
    // QBoxLayout. Otherwise panel stays null and the empty state itself shows even offline.
    if (offline && !panel && emptyState->parentWidget()) {
        if (auto *box = qobject_cast<QBoxLayout *>(emptyState->parentWidget()->layout())) {
            const int at = box->indexOf(emptyState);
            panel = EmptyState::offline();
            // The panel goes right after the empty state with the same stretch. If indexOf gives
            // -1, at + 1 is 0, so the panel goes first with stretch 1.
            box->insertWidget(at + 1, panel, at >= 0 ? box->stretch(at) : 1);
            emptyState->setProperty("offlinePanel", QVariant::fromValue(QPointer<QWidget>(panel)));
        }
    }
    // Example: empty and offline with a panel hides the empty state and shows the panel. Back
    // online, offline is false, so the empty state shows and the panel hides.
    emptyState->setVisible(empty && !(offline && panel));
    if (panel)
        panel->setVisible(offline);
}

} // namespace tivu
