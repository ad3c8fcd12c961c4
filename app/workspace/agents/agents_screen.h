#pragma once
// The user's own AI agents: one row each (emoji, name, persona), a menu to edit
// or delete, and a tap that opens the agent's chat. Agents change only through
// commands.
#include <QList>

#include "records/records.h"
#include "ui/scaffolds/list_page.h"

namespace tivu
{

class EmptyState;
class RowMenu;

// Opens an agent's conversation (a chat of kind "ai") through the chat lists'
// opener, so its history is asked for.
void openAgentChat(QWidget *from, const AiAgent &agent);

class AgentsScreen : public ListPage
{
    Q_OBJECT
public:
    explicit AgentsScreen(QWidget *parent = nullptr);
    ~AgentsScreen() override;

    void rebuild();

    // For the tests.
    QWidget *rowOf(qint64 agentId) const;
    QList<QWidget *> rows() const { return _list->rows(); }
    EmptyState *emptyState() const { return _empty; }
    RowMenu *openMenu(const AiAgent &agent, const QPoint &globalPos);

private:
    RowColumn *_list = nullptr;
    EmptyState *_empty = nullptr;
    ListSnapshot<AiAgent> _source;
};

} // namespace tivu
