#pragma once
// The pictures of one conversation as a grid of three columns, newest first.
// Cells are painted only as they scroll into view; the pictures come from the
// cache the conversation shares, so each is fetched (and decrypted) once per
// run. A cell opens the picture full screen.
#include <QAbstractListModel>
#include <QImage>
#include <QListView>

#include "records/records.h"
#include "ui/frame/page.h"

class QStackedWidget;

namespace tivu
{

class SpinDriver;
struct ServiceDelta;

class GalleryModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class State : quint8 { Loading, Ready, Failed };

    explicit GalleryModel(const Chat &chat, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Re-reads the chat's pictures, newest first.
    void reload();
    MsgPtr msgAt(int row) const { return row >= 0 && row < _items.size() ? _items[row] : nullptr; }
    // The cell's picture, fetching it on first ask.
    State state(int row);
    QImage thumb(int row) const;

private:
    void pictureChanged(const QString &fileUrl);

    Chat _chat;
    QList<MsgPtr> _items;
};

class MediaGalleryScreen : public Page
{
    Q_OBJECT
public:
    explicit MediaGalleryScreen(const Chat &chat, QWidget *parent = nullptr);

    const Chat &chat() const { return _chat; }
    GalleryModel *model() const { return _model; }
    QListView *grid() const { return _grid; }
    // What turns the spinners of cells still loading.
    SpinDriver *cellSpinner() const { return _spin; }
    bool isEmptyShown() const;
    // Opens cell i full screen.
    void openCell(int row);

private:
    void refresh();

    Chat _chat;
    GalleryModel *_model;
    QListView *_grid;
    SpinDriver *_spin;
    QStackedWidget *_stack;
};

} // namespace tivu
