#pragma once
// The user's own AI agents: one row each (emoji, name, persona), a menu to edit
// or delete, and a tap that opens the agent's chat. Agents change only through
// commands.
#include <QList>

#include "core/records.h"
#include "ui/page.h"

class QVBoxLayout;

namespace tivu
{

class EmptyState;
class RowMenu;

// Opens an agent's conversation (a chat of kind "ai") through the chat lists'
// opener, so its history is asked for.
void openAgentChat(QWidget *from, const AiAgent &agent);

class AgentsScreen : public Page
{
    Q_OBJECT
public:
    explicit AgentsScreen(QWidget *parent = nullptr);
    ~AgentsScreen() override;

    void rebuild();

    // For the tests.
    QWidget *rowOf(qint64 agentId) const;
    QList<QWidget *> rows() const { return _rows; }
    EmptyState *emptyState() const { return _empty; }
    RowMenu *openMenu(const AiAgent &agent, const QPoint &globalPos);

private:
    QWidget *_scroll = nullptr;
    QWidget *_listArea = nullptr;
    QVBoxLayout *_listLayout = nullptr;
    EmptyState *_empty = nullptr;
    QList<QWidget *> _rows;
    QList<AiAgent> _source;
    bool _built = false;
};

} // namespace tivu
