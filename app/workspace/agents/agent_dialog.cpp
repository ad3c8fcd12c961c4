/*
 * Builds the form that creates or edits an AI agent: a name line, a persona box three lines high
 * and a grid of emoji buttons taken from agentIcons. The chosen icon is kept in _icon. Clicking a
 * button goes through selectIcon, which restyles every button so that only the one whose text
 * equals _icon is filled teal. save reads the trimmed fields and sends updateAgent with the stored
 * agent's id, or createAgent when no agent was given. openAgentDialog wraps the form in a form
 * dialog on the nearest overlay host, and confirmDeleteAgent asks before sending deleteAgent.
 */
#include "workspace/agents/agent_dialog.h"

#include "core/service/tivu_service.h"
#include "ui/frame/overlay_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"
#include "workspace/agents/agents_texts.h"
#include "workspace/workspace_style.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tivu
{

// Built once on the first call and returned by reference, so the button grid, iconButton and the
// constructor's default all use the same order.
const QStringList &agentIcons()
{
    // Written as code points: the scales and the aeroplane carry U+FE0F, the
    // technologist is man, zero-width joiner, laptop.
    static const QStringList icons{
        QStringLiteral(u"\U0001F916"), QStringLiteral(u"\U0001F4B0"),
        QStringLiteral(u"\U0001F4C8"), QStringLiteral(u"\u2696\uFE0F"),
        QStringLiteral(u"\U0001F465"), QStringLiteral(u"\U0001F9ED"),
        QStringLiteral(u"\U0001F3E2"), QStringLiteral(u"\U0001F468\u200D\U0001F4BB"),
        QStringLiteral(u"\U0001F3A8"), QStringLiteral(u"\U0001F4DA"),
        QStringLiteral(u"\U0001FA7A"), QStringLiteral(u"\u2708\uFE0F"),
    };
    return icons;
}

// A new agent starts on the first offered icon. An edited agent keeps its own icon, even one that
// is not in the list.
AgentDialog::AgentDialog(const std::optional<AiAgent> &existing, QWidget *parent)
    : FormDialog(parent), _existing(existing), _icon(existing ? existing->icon : agentIcons().first())
{
    setObjectName(QStringLiteral("agentDialog"));
    QVBoxLayout *v = fields();
    v->setSpacing(0);
    _name = new QLineEdit(existing ? existing->name : QString());
    _name->setObjectName(QStringLiteral("agentName"));
    _name->setPlaceholderText(agentstexts::agentNameHint());
    v->addWidget(_name);
    v->addSpacing(kit::space::m);
    _persona = new QPlainTextEdit(existing ? existing->persona : QString());
    _persona->setObjectName(QStringLiteral("agentPersona"));
    _persona->setPlaceholderText(agentstexts::agentPromptHint());
    // Tab moves focus to the next field instead of typing a tab into the persona.
    _persona->setTabChangesFocus(true);
    // Three text lines of the current font plus a fixed 18 px for the box's frame, so the height
    // follows the font size.
    _persona->setFixedHeight(_persona->fontMetrics().lineSpacing() * 3 + 18);
    v->addWidget(_persona);
    v->addSpacing(kit::space::m);
    PlainLabel *label = styledLabel(agentstexts::agentIcon(), wsstyle::kIconLabel);
    v->addWidget(label);
    v->addSpacing(kit::space::xs);
    auto *grid = new QGridLayout;
    grid->setSpacing(kit::space::s);
    grid->setContentsMargins(0, 0, 0, 0);
    const QStringList &icons = agentIcons();
    for (int i = 0; i < icons.size(); ++i) {
        auto *b = new QPushButton(icons[i]);
        b->setObjectName(QStringLiteral("agentIcon"));
        b->setFixedSize(40, 40);
        b->setCursor(Qt::PointingHandCursor);
        QFont f = b->font();
        f.setPixelSize(20);
        b->setFont(f);
        // Copied per pass so that each button's lambda holds its own icon string.
        const QString icon = icons[i];
        connect(b, &QPushButton::clicked, this, [this, icon] { selectIcon(icon); });
        // Six columns. Icon 7 (index 6) lands at row 1, column 0, so twelve icons fill two rows.
        grid->addWidget(b, i / 6, i % 6);
        _iconButtons << b;
    }
    v->addLayout(grid);
    // Marks the starting icon before the dialog is first shown.
    restyleIcons();
}

QAbstractButton *AgentDialog::iconButton(const QString &icon) const
{
    const qsizetype i = agentIcons().indexOf(icon);
    // The buttons were added in agentIcons order, so the list index is the button index. value
    // returns nullptr for an index it does not hold.
    return i >= 0 ? _iconButtons.value(i) : nullptr;
}

void AgentDialog::selectIcon(const QString &icon)
{
    _icon = icon;
    restyleIcons();
}

void AgentDialog::restyleIcons()
{
    // An icon the server gave that is not offered stays chosen without a mark.
    for (QAbstractButton *b : std::as_const(_iconButtons)) {
        // Matched by the button's text, which is the icon string itself.
        const bool on = b->text() == _icon;
        b->setProperty("selected", on);
        // The chosen button is filled teal with no focus border. The others use the avatar colour
        // and get a teal ring when focused.
        b->setStyleSheet(
            on ? QStringLiteral("QPushButton{background:%1;border:none;border-radius:20px;padding:0;"
                                "font-size:20px;min-width:40px;min-height:40px;}")
                     .arg(kTeal.name())
               : QStringLiteral("QPushButton{background:%1;border:none;border-radius:20px;padding:0;"
                                "font-size:20px;min-width:40px;min-height:40px;}"
                                "QPushButton:focus{border:2px solid %2;}")
                     .arg(wscolour::kAvatar.name(), kTeal.name()));
    }
}

bool AgentDialog::save()
{
    // Trimmed, so spaces around the name are neither checked nor sent.
    const QString name = _name->text().trimmed();
    if (!readyToSend(name))
        return false;
    const QString persona = _persona->toPlainText().trimmed();
    // The agent the dialog was opened with decides between editing, with its id, and creating.
    if (_existing)
        tivu().updateAgent(_existing->id, name, _icon, persona);
    else
        tivu().createAgent(name, _icon, persona);
    return true;
}

Overlay *openAgentDialog(QWidget *from, const std::optional<AiAgent> &existing)
{
    OverlayHost *host = OverlayHost::of(from);
    // Without an overlay host nothing is shown and the caller gets nullptr.
    if (!host)
        return nullptr;
    auto *body = new AgentDialog(existing);
    FormDialogLook look;
    look.title = existing ? agentstexts::editAgent() : agentstexts::newAgent();
    look.cancelText = scaffoldstexts::cancelAction();
    // Only a new agent starts with the cursor in the name field; editing sets no focus widget.
    look.focus = existing ? nullptr : body->nameInput();
    look.askBeforeDiscarding = false;
    return showFormDialog(host, body, look);
}

Overlay *confirmDeleteAgent(QWidget *from, const AiAgent &agent)
{
    // The id is copied now, so the confirm callback does not depend on the agent reference still
    // being valid when it runs.
    const qint64 id = agent.id;
    return confirmDestructive(OverlayHost::of(from), agentstexts::deleteAgentQuestion(agent.name),
                              agentstexts::deleteAgentText(), scaffoldstexts::deleteAction(),
                              [id] { tivu().deleteAgent(id); });
}

} // namespace tivu
