#pragma once
// "Engellenenler": the people the user blocked, as the server lists them, each
// with "Engeli kaldır". A row stays until the server sends a new list.
#include <optional>

#include <nlohmann/json.hpp>

#include <QString>

#include "ui/scaffolds/list_page.h"

namespace tivu
{

class PlainLabel;
class ResultListView;

class BlockedListScreen : public ListPage
{
    Q_OBJECT
public:
    explicit BlockedListScreen(QWidget *parent = nullptr);

    ResultListView *list() const { return _list; }
    // Lifts the block of the entry of row.
    void unblock(int row);

    // An entry's title: its "name", else its "uid", as text; else "?".
    static QString titleOf(const nlohmann::json &entry);
    // The "uid" as the command sends it (a number as its decimal text); none
    // when the entry has no usable one.
    static std::optional<QString> uidOf(const nlohmann::json &entry);

private:
    void rebuild();

    ResultListView *_list;
};

} // namespace tivu
