/*
 * Lists the image messages of one chat in a three-column icon grid. GalleryModel keeps the chat's
 * image messages that have a file URL, newest first, and asks PictureCache for each row's state
 * and preview. It emits dataChanged when the cache reports a changed URL. CellDelegate paints each
 * cell from that state, GridView sizes the cells to the width and shares its spinner driver, and
 * MediaGalleryScreen switches between an empty state and the grid on each service delta touching
 * this chat. Opening a cell pushes FullImage with cached bytes for plain files, or with decrypted
 * bytes for encrypted ones.
 */
#include "messaging/chat/media_gallery_screen.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/service/tivu_service.h"
#include "core/shown_file_name.h"
#include "e2e/enc_media.h"
#include "messaging/chat/chat_texts.h"
#include "messaging/chat/full_image.h"
#include "messaging/chat/picture_cache.h"
#include "messaging/chat/spin_driver.h"
#include "ui/frame/navigator.h"
#include "ui/scaffolds/empty_state.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/theme.h"
#include "ui/widgets/spinner.h"

namespace tivu
{

namespace
{

constexpr int kTileGap = 3;

class CellDelegate : public QStyledItemDelegate
{
public:
    CellDelegate(GalleryModel *model, QObject *parent) : QStyledItemDelegate(parent), _model(model) {}

    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override
    {
        // The gap is cut from the right and bottom of each cell. Together with the viewport's left
        // and top margins, this leaves 3 px around every tile.
        const QRect cell = opt.rect.adjusted(0, 0, -kTileGap, -kTileGap);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->fillRect(cell, palette::surface);
        switch (_model->state(index.row())) {
        case GalleryModel::State::Ready: {
            const QImage img = _model->thumb(index.row());
            // Expanding fill crops the picture to the square cell. A 400×200 preview in a 100 px
            // cell scales to 200×100, centred and clipped to the cell.
            const QSizeF s = QSizeF(img.size()).scaled(QSizeF(cell.size()), Qt::KeepAspectRatioByExpanding);
            const QRectF target(cell.center().x() - s.width() / 2 + 0.5,
                                cell.center().y() - s.height() / 2 + 0.5, s.width(), s.height());
            p->setClipRect(cell);
            p->setRenderHint(QPainter::SmoothPixmapTransform);
            p->drawImage(target, img);
            break;
        }
        case GalleryModel::State::Loading:
            // Loading cells draw the spinner at the driver's angle, or at 0 without a driver, and
            // then tell the driver a spinner was drawn.
            Spinner::paint(*p, QRect(cell.center().x() - 12, cell.center().y() - 12, 24, 24),
                           palette::primary, 2, spin ? spin->angle() : 0);
            if (spin)
                spin->drawn();
            break;
        case GalleryModel::State::Failed:
            p->drawPixmap(QRect(cell.center().x() - 16, cell.center().y() - 16, 32, 32),
                          iconPixmap(QStringLiteral("broken_image"), theme::kMutedText, 32));
            break;
        }
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &opt, const QModelIndex &) const override
    {
        Q_UNUSED(opt);
        return {side, side};
    }

    int side = 100;
    SpinDriver *spin = nullptr;

private:
    GalleryModel *_model;
};

class GridView : public QListView
{
public:
    // The spinner driver lives on the viewport; the screen hands the same driver to the delegate
    // after construction.
    GridView() : spin(new SpinDriver(viewport())) { setViewportMargins(kTileGap, kTileGap, 0, 0); }
    CellDelegate *cells = nullptr;
    SpinDriver *spin;

protected:
    void paintEvent(QPaintEvent *e) override
    {
        // The driver is told whether this paint pass covered the whole viewport.
        spin->beginPaint();
        QListView::paintEvent(e);
        spin->endPaint(e->rect().contains(viewport()->rect()));
    }
    void resizeEvent(QResizeEvent *e) override
    {
        // Three square columns filling the width, 3 px apart and around.
        const int w = e->size().width() - kTileGap - verticalScrollBar()->sizeHint().width();
        // A 400 px wide view with a 12 px scroll bar gives w = 385 and a side of 128, and a side
        // never drops below 40. The grid size changes only when the side does and only once the
        // delegate is attached.
        const int side = std::max(40, w / 3);
        if (cells && cells->side != side) {
            cells->side = side;
            setGridSize(QSize(side, side));
        }
        QListView::resizeEvent(e);
    }
};

} // namespace

GalleryModel::GalleryModel(const Chat &chat, QObject *parent) : QAbstractListModel(parent), _chat(chat)
{
    connect(&PictureCache::instance(), &PictureCache::changed, this, &GalleryModel::pictureChanged);
}

int GalleryModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(_items.size());
}

QVariant GalleryModel::data(const QModelIndex &index, int role) const
{
    const MsgPtr m = msgAt(index.row());
    if (!m || role != Qt::DisplayRole)
        return {};
    // The display text is the shown file name, or an empty string when the message has none.
    return m->fileName() ? shownFileName(*m->fileName()) : QString();
}

void GalleryModel::reload()
{
    QList<MsgPtr> next;
    // History is walked from its end, so the newest message comes first. Only images with a file
    // URL are kept, so every row has a fileUrl, which thumb and openCell rely on.
    const auto it = tivu().history.constFind(_chat.key());
    if (it != tivu().history.cend())
        for (auto m = it->crbegin(); m != it->crend(); ++m)
            if (*m && (*m)->isImage() && (*m)->fileUrl())
                next.append(*m);
    // A delta that leaves the same pictures does not reset the model, so the grid keeps its place.
    if (next == _items)
        return;
    beginResetModel();
    _items = std::move(next);
    endResetModel();
}

GalleryModel::State GalleryModel::state(int row)
{
    const MsgPtr m = msgAt(row);
    if (!m)
        return State::Failed;
    // A row out of range, and any cache state other than Loading or Ready, paints as Failed.
    switch (PictureCache::instance().state(*m, _chat.chatKind, _chat.chatId)) {
    case PictureCache::State::Loading:
        return State::Loading;
    case PictureCache::State::Ready:
        return State::Ready;
    case PictureCache::State::Failed:
        break;
    }
    return State::Failed;
}

QImage GalleryModel::thumb(int row) const
{
    const MsgPtr m = msgAt(row);
    return m ? PictureCache::instance().preview(*m->fileUrl()) : QImage();
}

void GalleryModel::pictureChanged(const QString &fileUrl)
{
    // Several rows can share one URL, so each matching row gets its own dataChanged.
    for (int i = 0; i < _items.size(); ++i)
        if (_items[i]->fileUrl() == fileUrl)
            Q_EMIT dataChanged(index(i), index(i));
}

MediaGalleryScreen::MediaGalleryScreen(const Chat &chat, QWidget *parent)
    : Page(chattexts::galleryTitle(chat.name), parent), _chat(chat), _model(new GalleryModel(chat, this))
{
    _stack = new QStackedWidget;
    auto *empty = new EmptyState(icon(QStringLiteral("photo_library")), chattexts::noMedia());
    // Page 0 of the stack is the empty state and page 1 is the grid; isEmptyShown and refresh rely
    // on this order.
    _stack->addWidget(empty);

    auto *grid = new GridView;
    // The delegate is parented to the grid and wired both ways: the grid sets its side on resize,
    // and it reads the grid's spinner driver.
    auto *cells = new CellDelegate(_model, grid);
    grid->cells = cells;
    cells->spin = grid->spin;
    grid->setModel(_model);
    grid->setItemDelegate(cells);
    grid->setViewMode(QListView::IconMode);
    grid->setFlow(QListView::LeftToRight);
    grid->setWrapping(true);
    grid->setResizeMode(QListView::Adjust);
    grid->setMovement(QListView::Static);
    grid->setUniformItemSizes(true);
    grid->setSpacing(0);
    grid->setFrameShape(QFrame::NoFrame);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QPalette pal = grid->palette();
    pal.setColor(QPalette::Base, palette::pageBackground);
    grid->setPalette(pal);
    // Both a click and keyboard activation open the cell.
    connect(grid, &QListView::clicked, this, [this](const QModelIndex &i) { openCell(i.row()); });
    connect(grid, &QListView::activated, this, [this](const QModelIndex &i) { openCell(i.row()); });
    _grid = grid;
    _spin = grid->spin;
    _stack->addWidget(grid);

    auto *col = new QVBoxLayout(body());
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(_stack);

    connect(&tivu(), &TivuService::delta, this, [this](const ServiceDelta &what) {
        if (what.touches(_chat.key()))
            refresh();
    });
    // The first load runs here, so the right page shows before any delta arrives.
    refresh();
}

bool MediaGalleryScreen::isEmptyShown() const
{
    return _stack->currentIndex() == 0;
}

void MediaGalleryScreen::refresh()
{
    _model->reload();
    _stack->setCurrentIndex(_model->rowCount() == 0 ? 0 : 1);
}

void MediaGalleryScreen::openCell(int row)
{
    const MsgPtr m = _model->msgAt(row);
    if (!m)
        return;
    const QUrl address = tivu().fileFull(*m->fileUrl());
    const QString title = m->fileName() ? shownFileName(*m->fileName()) : chattexts::pictureFallbackTitle();
    QPointer<MediaGalleryScreen> self(this);
    // Plain pictures pass whatever bytes the cache holds. When it holds none, FullImage fetches
    // the address itself.
    if (!m->enc) {
        // A picture this run has already fetched opens from memory.
        if (Navigator *nav = navigator())
            nav->push(new FullImage(address, PictureCache::instance().bytes(*m->fileUrl()), title));
        return;
    }
    // Decryption reports back later. The guard drops the result if the screen was destroyed or has
    // left the navigation stack in the meantime.
    EncMedia::bytes(*m, _chat.chatKind, _chat.chatId, this,
                    [self, address, title](const std::optional<QByteArray> &bytes) {
                        if (!self || !self->isInStack())
                            return;
                        if (Navigator *nav = self->navigator())
                            // Undecryptable bytes show the failure text, never the sealed file.
                            nav->push(new FullImage(address, bytes.value_or(QByteArray()), title));
                    });
}

} // namespace tivu
