#pragma once
// "Yıldızlı mesajlar": the messages starred in any chat, as the server lists
// them, each with a button that takes its star away.
#include "ui/scaffolds/list_page.h"

namespace tivu
{

class ResultListView;
struct Msg;

class StarredScreen : public ListPage
{
    Q_OBJECT
public:
    explicit StarredScreen(QWidget *parent = nullptr);

    ResultListView *list() const { return _list; }
    // Takes the star off the message of row.
    void unstar(int row);

    // What a row shows: the title and the time under it.
    static QString titleOf(const Msg &m);
    static QString timeOf(const Msg &m);

private:
    void rebuild();

    ResultListView *_list;
};

} // namespace tivu
