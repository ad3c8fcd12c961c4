#pragma once
// The full-page story viewer: one story at a time, moved by taps (and the
// arrow keys), with no timer. Own stories show who saw them and can be deleted.
#include <QHash>
#include <QImage>
#include <QList>

#include "records/records.h"
#include "ui/frame/page.h"

namespace tivu
{

class ActionRow;
class IconButton;
class Overlay;
class Spinner;
class StoryCanvas;

class StatusViewerScreen : public Page
{
    Q_OBJECT
public:
    // items is never empty; the list is kept as given for the page's life.
    StatusViewerScreen(QList<StatusItem> items, bool mine, QWidget *parent = nullptr);

    const QList<StatusItem> &items() const { return _items; }
    bool mine() const { return _mine; }
    int index() const { return _index; }
    const StatusItem &current() const { return _items[_index]; }

    enum class Picture { None, Loading, Ready, Failed };
    // The state of the current story's picture (None for a text story).
    Picture pictureState() const;
    QImage currentImage() const;

    void _next();
    void _prev();
    // A tap at x of the story area, whose width is width.
    void tapAt(int x, int width);
    Overlay *_showViewers();
    Overlay *_confirmDelete();

    // The story area (taps, keys).
    QWidget *canvas() const;
    IconButton *closeButton() const { return _close; }
    ActionRow *viewersButton() const { return _viewers; }
    IconButton *deleteButton() const { return _delete; }

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    struct Loaded {
        Picture state = Picture::Loading;
        QImage image;
    };
    void _markViewed();
    void showCurrent();
    void placeChildren();
    friend class StoryCanvas;
    void loadPicture(const StatusItem &item);
    static bool hasPicture(const StatusItem &item);

    QList<StatusItem> _items;
    bool _mine;
    int _index = 0;
    bool _firstShown = false;
    QHash<QString, Loaded> _pictures;
    StoryCanvas *_canvas = nullptr;
    IconButton *_close = nullptr;
    ActionRow *_viewers = nullptr;
    IconButton *_delete = nullptr;
    Spinner *_spinner = nullptr;
};

// Opens the viewer from a widget on a page: the page's navigator pushes it.
void openStatusViewer(QWidget *from, const QList<StatusItem> &items, bool mine);
// The own story row: the viewer of the own stories, or (without any, or on a
// press-and-hold) the add sheet.
void openOwnStories(QWidget *from, bool longPress);

} // namespace tivu
