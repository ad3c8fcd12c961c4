/*
 * A full-screen story viewer pushed onto a navigator. A StoryCanvas child paints the current item
 * from the screen's state, while the screen holds the items, the current index and a cache of
 * picture loads keyed by file URL. A tap on the left third, or the Left key, steps back; any other
 * tap, or Right, steps forward, and stepping past the last item goes back. Each index change or
 * finished load runs showCurrent, which starts loading the current and next pictures, shows or
 * hides the spinner, repaints and places the buttons over the canvas. Own stories get a viewers
 * row and a delete button, while each newly shown story of someone else is reported as viewed.
 */
#include "messaging/stories/status_viewer_screen.h"

#include "core/clock.h"
#include "core/service/tivu_service.h"
#include "e2e/enc_media.h"
#include "messaging/messaging_texts.h"
#include "messaging/stories/add_status_sheet.h"
#include "messaging/stories/stories_texts.h"
#include "messaging/stories/story_style.h"
#include "messaging/stories/viewers_sheet.h"
#include "ui/buttons/icon_button.h"
#include "ui/frame/app_frame.h"
#include "ui/frame/navigator.h"
#include "ui/frame/overlay_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/icons.h"
#include "ui/style/kit_style.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/action_row.h"
#include "ui/widgets/avatar.h"
#include "ui/widgets/spinner.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

// The avatar and the close button are both centred on kHeaderTop + kAvatarRadius, 36 pixels from
// the top.
constexpr int kHeaderTop = 20;
constexpr int kSide = kit::space::m;
constexpr int kAvatarRadius = 16;
// The viewers row and the delete button sit this far above the bottom edge.
constexpr int kBottomGap = kit::space::xxl;

} // namespace

// Paints the shown story: background, picture or text, progress row and header.
class StoryCanvas : public QWidget
{
public:
    explicit StoryCanvas(StatusViewerScreen *screen) : QWidget(screen), _screen(screen)
    {
        setObjectName(QStringLiteral("storyCanvas"));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

    // Right edge of the owner's name, left of the close button.
    int nameRight = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const StatusItem &s = _screen->current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Picture stories sit on the fallback colour, and text stories on their own parsed colour.
        const bool image = s.kind == QLatin1String("image");
        p.fillRect(rect(), image ? kStoryFallback : parseStatusColor(s.color));

        // While loading, only the background is painted; the spinner child shows over it.
        switch (_screen->pictureState()) {
        case StatusViewerScreen::Picture::Ready: {
            const QImage img = _screen->currentImage();
            // The picture is scaled to fit with its aspect kept, then centred. For example, a
            // 1000x500 picture on a 400x800 canvas becomes 400x200 at y 300.
            QSizeF fit = QSizeF(img.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
            const QRectF target((width() - fit.width()) / 2, (height() - fit.height()) / 2, fit.width(),
                                fit.height());
            p.drawImage(target, img);
            break;
        }
        case StatusViewerScreen::Picture::Failed: {
            const QRectF mid(0, height() / 2.0 - 40, width(), 48);
            kit::drawIcon(p, mid, icon(QStringLiteral("broken_image")), storyInk(0.7), 48);
            p.setPen(storyInk(0.7));
            p.setFont(theme::font(14));
            p.drawText(QRectF(30, height() / 2.0 + 14, width() - 60, 24), Qt::AlignCenter,
                       messagingtexts::pictureFailed());
            break;
        }
        case StatusViewerScreen::Picture::Loading:
            break;
        case StatusViewerScreen::Picture::None: {
            p.setPen(kStoryInk);
            p.setFont(theme::font(26, QFont::DemiBold));
            p.drawText(QRectF(rect()).adjusted(30, 30, -30, -30), Qt::AlignCenter | Qt::TextWordWrap, s.text);
            break;
        }
        }

        paintProgress(p);
        paintHeader(p, s);
        if (hasFocus() && kit::showsFocus(this))
            kit::drawFocusRing(p, rect(), 0);
    }

    // The buttons are children of the canvas at fixed positions, so each resize places them again.
    void resizeEvent(QResizeEvent *) override { _screen->placeChildren(); }

    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Only a release inside the canvas steps, so a press dragged outside does nothing.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            _screen->tapAt(int(e->position().x()), width());
    }

private:
    // Draws one bar per item across the width minus 16, with 2 pixels cut from each side. Bars up
    // to and including the current index are solid. For example, width 416 with 4 items gives
    // 100-pixel slots and 96-pixel bars. n is at least 1, because the constructor never leaves the
    // list empty.
    void paintProgress(QPainter &p)
    {
        const int n = int(_screen->items().size());
        const double inner = width() - 16.0;
        const double seg = inner / n;
        p.setPen(Qt::NoPen);
        for (int i = 0; i < n; ++i) {
            const QRectF r(8 + i * seg + 2, 8, qMax(0.0, seg - 4), 3);
            p.setBrush(i <= _screen->index() ? kStoryInk : storyInk(0.24));
            p.drawRoundedRect(r, 1.5, 1.5);
        }
    }

    void paintHeader(QPainter &p, const StatusItem &s)
    {
        const QRectF avatar(kSide, kHeaderTop, 2 * kAvatarRadius, 2 * kAvatarRadius);
        p.setPen(Qt::NoPen);
        p.setBrush(storyInk(0.24));
        p.drawEllipse(avatar);
        p.setPen(kStoryInk);
        p.setFont(theme::font(14, QFont::Bold));
        p.drawText(avatar, Qt::AlignCenter, Avatar::initialOf(s.ownerName));

        const QString age = _timeAgo(s.createdAt, clock().now());
        const QFont ageFont = theme::font(12);
        const int ageW = QFontMetrics(ageFont).horizontalAdvance(age);
        const double nameLeft = avatar.right() + 8;
        const double ageRight = nameRight - 4;
        // The name gets what remains between the avatar and the age text, which is right-aligned
        // just left of the close button; the width is clamped at 0 so a narrow canvas draws no
        // name.
        const double nameW = qMax(0.0, ageRight - ageW - 8 - nameLeft);
        const QFont nameFont = theme::font(15, QFont::DemiBold);
        p.setFont(nameFont);
        p.setPen(kStoryInk);
        const QString name = QFontMetrics(nameFont).elidedText(s.ownerName, Qt::ElideRight, int(nameW));
        p.drawText(QRectF(nameLeft, avatar.top(), nameW, avatar.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   name);
        p.setFont(ageFont);
        p.setPen(storyInk(0.7));
        p.drawText(QRectF(ageRight - ageW, avatar.top(), ageW, avatar.height()),
                   Qt::AlignVCenter | Qt::AlignRight, age);
    }

    StatusViewerScreen *_screen;
};

StatusViewerScreen::StatusViewerScreen(QList<StatusItem> items, bool mine, QWidget *parent)
    : Page(parent), _items(std::move(items)), _mine(mine)
{
    setObjectName(QStringLiteral("statusViewer"));
    if (_items.isEmpty())
        _items << StatusItem{}; // never opened so; an empty story instead of a crash
    setAppBarVisible(false);
    auto *body = new QWidget;
    auto *lay = new QVBoxLayout(body);
    lay->setContentsMargins(0, 0, 0, 0);
    _canvas = new StoryCanvas(this);
    lay->addWidget(_canvas);
    setBody(body);
    setInitialFocus(_canvas);

    // The close button is a child of the canvas, so it floats over the story.
    _close = new IconButton(icon(QStringLiteral("close"), kStoryInk), scaffoldstexts::closeAction(), _canvas);
    _close->setObjectName(QStringLiteral("storyClose"));
    _close->setIconColor(kStoryInk);
    connect(_close, &QAbstractButton::clicked, this, &Page::back);

    // Only own stories get these two; placeChildren checks _viewers before placing both.
    if (_mine) {
        _viewers = new ActionRow(icon(QStringLiteral("visibility"), kStoryInk), storiestexts::storyViewers(),
                                 kStoryInk, kStoryInk, _canvas);
        _viewers->setObjectName(QStringLiteral("storyViewers"));
        connect(_viewers, &QAbstractButton::clicked, this, [this] { _showViewers(); });
        _delete = new IconButton(icon(QStringLiteral("delete"), kStoryInk), scaffoldstexts::deleteAction(),
                                 _canvas);
        _delete->setObjectName(QStringLiteral("storyDelete"));
        _delete->setIconColor(kStoryInk);
        connect(_delete, &QAbstractButton::clicked, this, [this] { _confirmDelete(); });
    }

    _spinner = new Spinner(32, _canvas);
    _spinner->setColor(kStoryInk);
    _spinner->hide();

    showCurrent();
}

QWidget *StatusViewerScreen::canvas() const
{
    return _canvas;
}

// A picture story needs the image kind and a non-empty file URL.
bool StatusViewerScreen::hasPicture(const StatusItem &item)
{
    return item.kind == QLatin1String("image") && item.fileUrl && !item.fileUrl->isEmpty();
}

// Returns None for items with no picture, and Loading while no cache entry exists for the URL.
StatusViewerScreen::Picture StatusViewerScreen::pictureState() const
{
    const StatusItem &s = current();
    if (!hasPicture(s))
        return Picture::None;
    const auto it = _pictures.constFind(*s.fileUrl);
    return it == _pictures.cend() ? Picture::Loading : it->state;
}

QImage StatusViewerScreen::currentImage() const
{
    const StatusItem &s = current();
    return hasPicture(s) ? _pictures.value(*s.fileUrl).image : QImage();
}

void StatusViewerScreen::loadPicture(const StatusItem &item)
{
    // The entry is inserted before the request, so each URL is requested at most once per screen,
    // and a failed one is not tried again.
    if (!hasPicture(item) || _pictures.contains(*item.fileUrl))
        return;
    const QString url = *item.fileUrl;
    _pictures.insert(url, Loaded{});
    // Story photos travel unsealed; the shared loader fetches them with the
    // conversation's limits and cache.
    MsgOptions o;
    o.fileUrl = url;
    const Msg msg(QStringLiteral("rcv"), QString(), std::nullopt, std::move(o));
    // The reply updates the entry by URL, not by index, so a reply for a story no longer shown
    // only fills the cache; showCurrent then draws whichever story is current.
    EncMedia::bytes(msg, QStringLiteral("status"), 0, this, [this, url](const std::optional<QByteArray> &b) {
        Loaded &l = _pictures[url];
        QImage img;
        if (b && img.loadFromData(*b)) {
            l.image = img;
            l.state = Picture::Ready;
        } else {
            l.state = Picture::Failed;
        }
        showCurrent();
    });
}

void StatusViewerScreen::showCurrent()
{
    loadPicture(current());
    // The next photo starts loading too, so a step forward rarely waits.
    if (_index + 1 < _items.size())
        loadPicture(_items[_index + 1]);
    // The spinner shows only while the current story's picture is loading.
    const bool loading = pictureState() == Picture::Loading;
    _spinner->setVisible(loading);
    _canvas->update();
    placeChildren();
}

void StatusViewerScreen::placeChildren()
{
    // The canvas's resize handler also calls this, so it returns until _close and _spinner exist.
    if (!_close || !_spinner)
        return;
    const QSize s = _canvas->size();
    const QSize cb = _close->sizeHint();
    // The close button sits 8 pixels into the side margin, centred on the avatar's middle line;
    // its x becomes the name's right limit.
    _close->setGeometry(s.width() - kSide + 8 - cb.width(), kHeaderTop + kAvatarRadius - cb.height() / 2,
                        cb.width(), cb.height());
    _canvas->nameRight = _close->x();
    _spinner->setGeometry((s.width() - 32) / 2, (s.height() - 32) / 2, 32, 32);
    if (_viewers) {
        // Room for the label at the kit's font as well as the button's own.
        const QSize vh = _viewers->sizeHint() + QSize(32, 0);
        _viewers->setGeometry(kSide - 8, s.height() - kBottomGap - vh.height(), vh.width(), vh.height());
        const QSize dh = _delete->sizeHint();
        _delete->setGeometry(s.width() - kSide + 8 - dh.width(), s.height() - kBottomGap - dh.height(),
                             dh.width(), dh.height());
    }
}

void StatusViewerScreen::showEvent(QShowEvent *e)
{
    Page::showEvent(e);
    // Each show runs showCurrent again, so the spinner and the button positions match the current
    // state.
    showCurrent();
    if (!_firstShown) {
        _firstShown = true;
        // After the first frame: the first story counts as seen once it was drawn.
        QTimer::singleShot(0, this, [this] { _markViewed(); });
    }
}

void StatusViewerScreen::keyPressEvent(QKeyEvent *e)
{
    // The arrow keys step like taps on either side. The page has no bar (so no
    // back button), yet Escape still closes it like the close button.
    const bool plain = e->modifiers() == Qt::NoModifier;
    if (plain && e->key() == Qt::Key_Left)
        _prev();
    else if (plain && e->key() == Qt::Key_Right)
        _next();
    else if (plain && e->key() == Qt::Key_Escape)
        back();
    else
        Page::keyPressEvent(e);
}

void StatusViewerScreen::tapAt(int x, int width)
{
    // The left third steps back: at width 300, any tap below x 100 goes to the previous story.
    if (x * 3 < width)
        _prev();
    else
        _next();
}

void StatusViewerScreen::_prev()
{
    // At the first story a step back does nothing.
    if (_index <= 0)
        return;
    --_index;
    showCurrent();
}

void StatusViewerScreen::_next()
{
    // At the last story a step forward closes the viewer; any other forward step also marks the
    // new story as viewed.
    if (_index >= _items.size() - 1) {
        back();
        return;
    }
    ++_index;
    showCurrent();
    _markViewed();
}

void StatusViewerScreen::_markViewed()
{
    // Only stories of others are reported as viewed.
    if (!_mine)
        tivu().viewStatus(current().id);
}

Overlay *StatusViewerScreen::_showViewers()
{
    return showViewersSheet(this, current().id);
}

Overlay *StatusViewerScreen::_confirmDelete()
{
    // The id is taken now, so the delete applies to the story shown when asked. deleteStatus runs
    // even if the page has gone, while back() needs the page.
    const qint64 id = current().id;
    QPointer<StatusViewerScreen> self(this);
    return confirmDestructive(OverlayHost::of(this), storiestexts::storyDeleteTitle(),
                              storiestexts::storyDeleteText(), scaffoldstexts::deleteAction(), [self, id] {
                                  tivu().deleteStatus(id);
                                  if (self)
                                      self->back();
                              });
}

namespace
{

Navigator *viewerNavigator(QWidget *from)
{
    // Walks up from the widget to the first Page that has a navigator, then falls back to the
    // frame's navigator, or null.
    for (QWidget *w = from; w; w = w->parentWidget())
        if (auto *page = qobject_cast<Page *>(w); page && page->navigator())
            return page->navigator();
    AppFrame *frame = AppFrame::of(from);
    return frame ? frame->navigator() : nullptr;
}

} // namespace

void openStatusViewer(QWidget *from, const QList<StatusItem> &items, bool mine)
{
    // An empty list opens nothing, and so does a missing navigator.
    if (items.isEmpty())
        return;
    if (Navigator *nav = viewerNavigator(from))
        nav->push(new StatusViewerScreen(items, mine));
}

void openOwnStories(QWidget *from, bool longPress)
{
    const QList<StatusItem> &mine = tivu().myStatuses;
    // A long press, or having no stories of one's own, opens the add sheet instead of the viewer.
    if (longPress || mine.isEmpty())
        showAddStatusSheet(from);
    else
        openStatusViewer(from, mine, true);
}

} // namespace tivu
