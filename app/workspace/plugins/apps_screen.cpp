/*
 * Shows the service's plugin apps as a three-column grid of rounded tiles and opens an app in the
 * system's URL handler when its tile is tapped. rebuild recreates the tiles when the plugin list
 * changes, and fitTiles sets each tile's height from the grid width on every resize of the grid
 * area. A tap asks the service for a launch address. While that request is pending, setOpening
 * shows a spinner and disables the tiles so only one launch runs at a time. The returned address
 * opens only if launchableUrl accepts it.
 */
#include "workspace/plugins/apps_screen.h"

#include "core/app_snack.h"
#include "core/service/tivu_service.h"
#include "platform/media.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/spinner.h"
#include "workspace/plugins/plugins_texts.h"
#include "workspace/workspace_style.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

// The column count is shared by tile placement in rebuild and the width arithmetic in fitTiles.
constexpr int kColumns = 3;

// A tile: the app's emoji, name and description on a rounded card.
class AppTile : public QAbstractButton
{
public:
    explicit AppTile(const PluginApp &app)
    {
        setObjectName(QStringLiteral("appTile"));
        // tileOf finds a tile again through this key property.
        setProperty("appKey", app.key);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(app.name);
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(kit::space::sm, kit::space::sm, kit::space::sm, kit::space::sm);
        v->setSpacing(0);
        v->addStretch();
        auto *icon = new PlainLabel(app.icon);
        icon->setObjectName(QStringLiteral("appIcon"));
        icon->setPixelSize(30);
        icon->setAlignment(Qt::AlignCenter);
        v->addWidget(icon);
        v->addSpacing(kit::space::s);
        PlainLabel *name = styledLabel(app.name, wsstyle::kTileName);
        name->setObjectName(QStringLiteral("appName"));
        name->setAlignment(Qt::AlignCenter);
        name->setElide(Qt::ElideRight);
        v->addWidget(name);
        if (!app.description.isEmpty()) {
            v->addSpacing(kit::space::hair);
            PlainLabel *desc = styledLabel(app.description, wsstyle::kTileDescription);
            desc->setObjectName(QStringLiteral("appDescription"));
            desc->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            desc->setMaxLines(2);
            v->addWidget(desc);
        }
        v->addStretch();
        // Child labels ignore the mouse so that presses reach the tile itself, which then handles
        // clicks, hover and pressed painting.
        for (QWidget *w : findChildren<QWidget *>())
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    QSize sizeHint() const override { return {110, 94}; }
    QSize minimumSizeHint() const override { return {90, 80}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The rect is inset by half a pixel so the outline, which is centred on the path, is not
        // cut off at the widget edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        QColor fill = palette::surface;
        // A pressed tile is lightened more than a hovered one. Hover is ignored while the tile is
        // disabled during a launch.
        if (isDown())
            fill = fill.lighter(125);
        else if (underMouse() && isEnabled())
            fill = fill.lighter(112);
        p.fillPath(path, fill);
        // Keyboard focus shows as a 2-pixel outline in the primary colour instead of the 1-pixel
        // divider line.
        p.setPen(QPen(hasFocus() ? palette::primary : palette::divider, hasFocus() ? 2 : 1));
        p.drawPath(path);
    }
};

} // namespace

std::optional<QUrl> launchableUrl(const QString &address)
{
    // StrictMode rejects malformed addresses, and an address without a host, such as a bare path,
    // is refused.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    // The scheme is compared in lower case, so "HTTPS" passes while any scheme other than http or
    // https is refused.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

AppsScreen::AppsScreen(QWidget *parent) : ListPage(pluginstexts::appsTitle(), parent)
{
    setObjectName(QStringLiteral("appsScreen"));
    // The spinner sits in the header's action area and stays hidden until setOpening turns it on.
    _spinnerBox = new QWidget;
    auto *sb = new QHBoxLayout(_spinnerBox);
    sb->setContentsMargins(kit::space::ml, kit::space::ml, kit::space::ml, kit::space::ml);
    _spinner = new Spinner(18);
    _spinner->setStroke(2);
    sb->addWidget(_spinner);
    addActionWidget(_spinnerBox);
    _spinnerBox->hide();

    auto *scroll = new QScrollArea;
    makeListScroll(scroll);
    _gridArea = new QWidget;
    _gridArea->setObjectName(QStringLiteral("appGrid"));
    auto *gv = new QVBoxLayout(_gridArea);
    gv->setContentsMargins(kit::space::ml, kit::space::ml, kit::space::ml, kit::space::ml);
    _grid = new QGridLayout;
    _grid->setHorizontalSpacing(kit::space::m);
    _grid->setVerticalSpacing(kit::space::m);
    for (int c = 0; c < kColumns; ++c)
        _grid->setColumnStretch(c, 1);
    gv->addLayout(_grid);
    gv->addStretch();
    scroll->setWidget(_gridArea);
    // The page watches its own grid area's resize events so it can recompute tile heights.
    _gridArea->installEventFilter(this);
    setList(scroll);
    // The empty state uses the loading note, so the same panel shows before the first plugin list
    // arrives and when the list is empty.
    _empty = emptyNote(pluginstexts::loadingApps());
    _empty->setObjectName(QStringLiteral("appsEmpty"));
    setEmptyState(_empty);

    // Like the pages that ask over the connection, nothing is asked while it is
    // down: a request sent then may still arrive once it is back, next to the
    // one the page sends on its return.
    followLists(
        ServiceDelta::Workspace,
        [] {
            if (tivu().connected)
                tivu().loadPlugins();
        },
        [this] { rebuild(); });
}

AppsScreen::~AppsScreen() = default;

QWidget *AppsScreen::tileOf(const QString &key) const
{
    for (QWidget *t : _tiles)
        if (t->property("appKey").toString() == key)
            return t;
    return nullptr;
}

QPoint AppsScreen::cellOf(int index) const
{
    // The result holds the row in x and the column in y. It is (-1, -1) when the index is out of
    // range, because value then gives null and indexOf finds nothing.
    int row = -1, column = -1, rs = 0, cs = 0;
    const int at = _grid->indexOf(_tiles.value(index));
    if (at >= 0)
        _grid->getItemPosition(at, &row, &column, &rs, &cs);
    return {row, column};
}

void AppsScreen::rebuild()
{
    const QList<PluginApp> &apps = tivu().plugins;
    if (!_source.changed(apps))
        return;
    // Deleting the tiles also removes them from the grid layout.
    qDeleteAll(_tiles);
    _tiles.clear();
    for (int i = 0; i < apps.size(); ++i) {
        auto *tile = new AppTile(apps[i]);
        // New tiles start disabled if a launch is still pending, matching what setOpening did to
        // the old ones.
        tile->setEnabled(!_opening);
        const PluginApp app = apps[i];
        connect(tile, &QAbstractButton::clicked, this, [this, app] { _open(app); });
        // Tile i goes to row i / 3 and column i % 3. For example, index 4 lands at row 1, column
        // 1.
        _grid->addWidget(tile, i / kColumns, i % kColumns);
        _tiles << tile;
    }
    // New tiles get their fixed height now, since no resize of the grid area has to follow a
    // rebuild.
    fitTiles();
    showEmpty(apps.isEmpty());
}

bool AppsScreen::eventFilter(QObject *o, QEvent *e)
{
    if (o == _gridArea && e->type() == QEvent::Resize)
        fitTiles();
    return ListPage::eventFilter(o, e);
}

void AppsScreen::fitTiles()
{
    // Each tile is 0.85 times as high as it is wide.
    const QMargins m = _gridArea->layout()->contentsMargins();
    // For example, with margins totalling 32 and a spacing of 12, a width of 392 gives w = (392 -
    // 32 - 24) / 3 = 112 and a height of 95. Narrow grids are held at 60 pixels.
    const int w =
        (_gridArea->width() - m.left() - m.right() - (kColumns - 1) * _grid->horizontalSpacing()) / kColumns;
    for (QWidget *t : std::as_const(_tiles))
        t->setFixedHeight(std::max(60, int(w * 0.85)));
}

void AppsScreen::setOpening(bool on)
{
    _opening = on;
    _spinnerBox->setVisible(on);
    for (QWidget *t : std::as_const(_tiles))
        t->setEnabled(!on);
}

void AppsScreen::_open(const PluginApp &app)
{
    // A second launch is refused while one is pending.
    if (_opening)
        return;
    setOpening(true);
    QPointer<AppsScreen> self(this);
    const QString name = app.name;
    // Bound to the service: an address that comes after the page has gone is
    // still opened.
    tivu().pluginLaunchUrl(app.key, nullptr, [self, name](std::optional<QString> address) {
        // The opening state is cleared first, so the tiles are enabled again whether or not an
        // address came back.
        if (self)
            self->setOpening(false);
        if (address) {
            // An address that launchableUrl rejects is dropped with no message shown.
            if (const std::optional<QUrl> url = launchableUrl(*address))
                UrlOpener::instance().openUrl(*url);
            return;
        }
        // A missing address produces a failure snack only while the page still exists and is
        // shown.
        if (self && self->isShown())
            showAppSnack(name + pluginstexts::openFailedSuffix());
    });
}

} // namespace tivu
