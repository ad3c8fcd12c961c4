#include "workspace/agents/agents_screen.h"

#include "core/tivu_service.h"
#include "messaging/home_targets.h"
#include "ui/empty_state.h"
#include "ui/floating_button.h"
#include "ui/icon_button.h"
#include "ui/icons.h"
#include "ui/palette.h"
#include "ui/plain_label.h"
#include "ui/tap_frame.h"
#include "ui/theme.h"
#include "workspace/agents/agent_dialog.h"
#include "workspace/calendar_menu.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

// A round #24404F avatar holding an emoji.
class EmojiAvatar : public QWidget
{
public:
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

using AgentRow = TapFrame;

} // namespace

void openAgentChat(QWidget *from, const AiAgent &agent)
{
    openConversation(from, Chat(QStringLiteral("ai"), agent.id, agent.name));
}

AgentsScreen::AgentsScreen(QWidget *parent) : Page(QStringLiteral("AI Ajanlarım"), parent)
{
    setObjectName(QStringLiteral("agentsScreen"));
    auto *v = new QVBoxLayout(body());
    v->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _listArea = new QWidget;
    _listArea->setObjectName(QStringLiteral("agentList"));
    _listLayout = new QVBoxLayout(_listArea);
    _listLayout->setContentsMargins(0, 4, 0, 80);
    _listLayout->setSpacing(0);
    _listLayout->addStretch();
    scroll->setWidget(_listArea);
    v->addWidget(scroll, 1);
    _scroll = scroll;
    _empty = new EmptyState(icon(QStringLiteral("smart_toy")), QStringLiteral("Henüz kendi AI ajanın yok"),
                            QStringLiteral("Finans, satış, hukuk... kendi uzman asistanını oluştur"));
    _empty->setObjectName(QStringLiteral("agentsEmpty"));
    v->addWidget(_empty, 1);

    auto *add = new FloatingButton(icon(QStringLiteral("add"), Qt::white), body(), QStringLiteral("Ajan"));
    add->setLabel(QStringLiteral("Ajan"));
    add->setColor(palette::secondary);
    add->setObjectName(QStringLiteral("addAgent"));
    connect(add, &QAbstractButton::clicked, this, [this] { openAgentDialog(this, std::nullopt); });

    connect(&tivu(), &TivuService::delta, this, [this](const ServiceDelta &d) {
        if (d.touchesList(ServiceDelta::Workspace))
            rebuild();
    });
    tivu().loadAgents();
    rebuild();
}

AgentsScreen::~AgentsScreen() = default;

QWidget *AgentsScreen::rowOf(qint64 agentId) const
{
    for (QWidget *r : _rows)
        if (r->property("agentId").toLongLong() == agentId)
            return r;
    return nullptr;
}

void AgentsScreen::rebuild()
{
    const QList<AiAgent> &agents = tivu().agents;
    if (_built && _source.isSharedWith(agents))
        return;
    _built = true;
    _source = agents;
    qDeleteAll(_rows);
    _rows.clear();
    for (const AiAgent &a : agents) {
        auto *row = new AgentRow;
        row->setObjectName(QStringLiteral("agentRow"));
        row->setProperty("agentId", a.id);
        row->setCursor(Qt::PointingHandCursor);
        row->setFocusPolicy(Qt::TabFocus);
        row->setMinimumHeight(64);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(16, 8, 4, 8);
        h->setSpacing(16);
        h->addWidget(new EmojiAvatar(a.icon));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new PlainLabel(a.name);
        name->setObjectName(QStringLiteral("agentName"));
        name->setElide(Qt::ElideRight);
        name->setPixelSize(15);
        name->setColor(palette::onSurface);
        texts->addWidget(name);
        if (!a.persona.isEmpty()) {
            auto *persona = new PlainLabel(QString(a.persona).replace(QLatin1Char('\n'), QLatin1Char(' ')));
            persona->setObjectName(QStringLiteral("agentPersona"));
            persona->setElide(Qt::ElideRight);
            persona->setPixelSize(12);
            persona->setColor(theme::kMutedText);
            texts->addWidget(persona);
        }
        h->addLayout(texts, 1);
        auto *more = new IconButton(icon(QStringLiteral("more_vert"), theme::kMutedText));
        more->setObjectName(QStringLiteral("agentMenu"));
        more->setIconColor(theme::kMutedText);
        QPointer<IconButton> moreGuard(more);
        connect(more, &QAbstractButton::clicked, this, [this, a, moreGuard] {
            if (moreGuard)
                openMenu(a, moreGuard->mapToGlobal(QPoint(0, moreGuard->height())));
        });
        h->addWidget(more);
        row->onTap = [this, a] { openAgentChat(this, a); };
        _listLayout->insertWidget(_listLayout->count() - 1, row);
        _rows << row;
    }
    _scroll->setVisible(!agents.isEmpty());
    _empty->setVisible(agents.isEmpty());
}

RowMenu *AgentsScreen::openMenu(const AiAgent &agent, const QPoint &globalPos)
{
    auto *menu = new RowMenu(this);
    menu->setObjectName(QStringLiteral("agentRowMenu"));
    QPointer<AgentsScreen> self(this);
    menu->addEntry(QStringLiteral("Düzenle"), [self, agent] {
        if (self)
            openAgentDialog(self, agent);
    });
    menu->addDangerEntry(QStringLiteral("Sil"), [self, agent] {
        if (self)
            confirmDeleteAgent(self, agent);
    });
    menu->popup(globalPos);
    return menu;
}

} // namespace tivu
