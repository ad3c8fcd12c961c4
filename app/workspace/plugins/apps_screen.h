#pragma once
// The plug-in apps the server offers, as a grid of tiles. A tap asks the
// server for the app's launch address and opens it in the browser; one launch
// runs at a time.
#include <QList>

#include "records/records.h"
#include "ui/scaffolds/list_page.h"

#include <optional>

class QGridLayout;
class QUrl;

namespace tivu
{

class PlainLabel;
class Spinner;

// The launch address as it may be opened: http or https with a host; none
// for anything else (other schemes could start programs on the system).
std::optional<QUrl> launchableUrl(const QString &address);

class AppsScreen : public ListPage
{
    Q_OBJECT
public:
    explicit AppsScreen(QWidget *parent = nullptr);
    ~AppsScreen() override;

    void _open(const PluginApp &app);
    bool opening() const { return _opening; }
    void rebuild();

    // For the tests.
    QList<QWidget *> tiles() const { return _tiles; }
    QWidget *tileOf(const QString &key) const;
    PlainLabel *emptyLabel() const { return _empty; }
    Spinner *spinner() const { return _spinner; }
    // Grid cell of a tile: row and column.
    QPoint cellOf(int index) const;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void setOpening(bool on);
    void fitTiles();

    bool _opening = false;
    QWidget *_gridArea = nullptr;
    QGridLayout *_grid = nullptr;
    PlainLabel *_empty = nullptr;
    Spinner *_spinner = nullptr;
    QWidget *_spinnerBox = nullptr;
    QList<QWidget *> _tiles;
    ListSnapshot<PluginApp> _source;
};

} // namespace tivu
