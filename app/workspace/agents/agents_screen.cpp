/*
 * Shows the service's agent list as rows and rebuilds them whenever the workspace lists change.
 * Each row has an emoji avatar, the name, the persona on one elided line, and a menu button;
 * tapping the row opens the agent's chat. The floating button opens an empty agent dialog. The row
 * menu reopens the dialog for editing or asks before deleting. Rows are rebuilt only when the
 * snapshot of tivu().agents reports a change.
 */
#include "workspace/agents/agents_screen.h"

#include "core/service/tivu_service.h"
#include "messaging/home/home_targets.h"
#include "ui/buttons/floating_button.h"
#include "ui/buttons/icon_button.h"
#include "ui/frame/window_layer.h"
#include "ui/scaffolds/empty_state.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "workspace/agents/agent_dialog.h"
#include "workspace/agents/agents_texts.h"
#include "workspace/calendar/calendar_menu.h"
#include "workspace/calendar/calendar_texts.h"

#include <QPainter>
#include <QPointer>

namespace tivu
{

namespace
{

// A round avatar holding an emoji.
class EmojiAvatar : public QWidget
{
public:
    // The default side of 40 px matches the icon buttons of the agent dialog.
    explicit EmojiAvatar(QString emoji, int side = 40) : _emoji(std::move(emoji))
    {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette::cardAlt);
        // The disc fills the whole widget, so the side set in the constructor is its diameter.
        p.drawEllipse(rect());
        QFont f = font();
        f.setPixelSize(20);
        p.setFont(f);
        p.setPen(palette::onSurface);
        p.drawText(rect(), Qt::AlignCenter, _emoji);
    }

private:
    QString _emoji;
};

} // namespace

void openAgentChat(QWidget *from, const AiAgent &agent)
{
    // The chat is identified by kind "ai" and the agent's id; the name goes along for the title.
    openConversation(from, Chat(QStringLiteral("ai"), agent.id, agent.name));
}

AgentsScreen::AgentsScreen(QWidget *parent) : ListPage(agentstexts::agentsTitle(), parent)
{
    setObjectName(QStringLiteral("agentsScreen"));
    _list = new RowColumn(QStringLiteral("agentList"));
    setList(_list);
    _empty = new EmptyState(icon(QStringLiteral("smart_toy")), agentstexts::noAgents(),
                            agentstexts::noAgentsHint());
    _empty->setObjectName(QStringLiteral("agentsEmpty"));
    setEmptyState(_empty);

    auto *add =
        new FloatingButton(icon(QStringLiteral("add"), palette::onFloating), body(), agentstexts::addAgent());
    add->setLabel(agentstexts::addAgent());
    add->setColor(palette::secondary);
    add->setObjectName(QStringLiteral("addAgent"));
    // std::nullopt makes the dialog a new-agent form.
    connect(add, &QAbstractButton::clicked, this, [this] { openAgentDialog(this, std::nullopt); });

    // For ServiceDelta::Workspace changes, passes a loader that calls loadAgents and a callback
    // that calls rebuild.
    followLists(
        ServiceDelta::Workspace, [] { tivu().loadAgents(); }, [this] { rebuild(); });
}

AgentsScreen::~AgentsScreen() = default;

QWidget *AgentsScreen::rowOf(qint64 agentId) const
{
    // Finds the row by the agentId property that rebuild stores through idProperty.
    return _list->rowWith("agentId", agentId);
}

void AgentsScreen::rebuild()
{
    const QList<AiAgent> &agents = tivu().agents;
    // An unchanged list keeps its existing row widgets instead of recreating them.
    if (!_source.changed(agents))
        return;
    _list->clear();
    for (const AiAgent &a : agents) {
        ListRowContent row;
        row.name = QStringLiteral("agentRow");
        row.idProperty = "agentId";
        row.id = a.id;
        row.leading = new EmojiAvatar(a.icon);
        row.title = a.name;
        row.titleName = QStringLiteral("agentName");
        // Newlines become spaces so that a multi-line persona reads as one elided subtitle line.
        row.subtitle = QString(a.persona).replace(QLatin1Char('\n'), QLatin1Char(' '));
        row.subtitleName = QStringLiteral("agentPersona");
        row.elideSubtitle = true;
        row.trailing = rowMenuButton(QStringLiteral("agentMenu"), this,
                                     [this, a](const QPoint &at) { openMenu(a, at); });
        row.trailingMargin = 4;
        row.onTap = [this, a] { openAgentChat(this, a); };
        _list->add(listRow(row));
    }
    showEmpty(agents.isEmpty());
}

RowMenu *AgentsScreen::openMenu(const AiAgent &agent, const QPoint &globalPos)
{
    auto *menu = new RowMenu(this);
    menu->setObjectName(QStringLiteral("agentRowMenu"));
    // RowMenu runs its choices queued, after the menu has closed, so the screen may be gone by
    // then. The guard turns that case into a no-op.
    QPointer<AgentsScreen> self(this);
    menu->addEntry(calendartexts::edit(), [self, agent] {
        if (self)
            openAgentDialog(self, agent);
    });
    menu->addDangerEntry(scaffoldstexts::deleteAction(), [self, agent] {
        if (self)
            confirmDeleteAgent(self, agent);
    });
    // The menu deletes itself when it closes; the returned pointer is only valid while it is open.
    popupInWindow(menu, globalPos);
    return menu;
}

} // namespace tivu
