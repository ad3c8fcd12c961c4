/*
 * Shows a group call's participants as rounded square tiles. GroupCallGrid takes a list of
 * GroupCallTile widgets, becomes their parent and shows them. It places them in a grid whose
 * column count comes from groupcall::gridColumns, and it lays them out again on every resize. Each
 * tile holds a name, an optional frame source and two flags. setContent rewires a frame-changed
 * connection so that a new frame repaints the tile only while it shows video. paintEvent draws
 * either the cover-scaled frame or an avatar, then the name on a dark box.
 */
#include "calls/call/call_tiles.h"

#include "calls/call/call_style.h"
#include "calls/call/group_call_mesh.h"
#include "platform/webrtc.h"
#include "ui/style/palette.h"
#include "ui/style/theme.h"
#include "ui/widgets/avatar.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tivu
{

void GroupCallGrid::setTiles(QList<GroupCallTile *> tiles)
{
    _tiles = std::move(tiles);
    for (GroupCallTile *t : std::as_const(_tiles)) {
        // The grid becomes each tile's parent, so Qt deletes the tiles along with the grid.
        t->setParent(this);
        t->setVisible(true);
    }
    relayout();
}

int GroupCallGrid::columns() const
{
    return groupcall::gridColumns(int(_tiles.size()));
}

void GroupCallGrid::resizeEvent(QResizeEvent *)
{
    relayout();
}

void GroupCallGrid::relayout()
{
    const int n = int(_tiles.size());
    if (n == 0)
        return;
    constexpr int margin = 6, gap = 6;
    const int cols = columns();
    // Ceiling division: 7 tiles in 3 columns give (7+2)/3 = 3 rows.
    const int rows = (n + cols - 1) / cols;
    const int byWidth = (width() - 2 * margin - gap * (cols - 1)) / cols;
    const int byHeight = (height() - 2 * margin - gap * (rows - 1)) / rows;
    // Cells are square, and the tighter of the two fits wins. At 400x300 with 2 columns and 2
    // rows, byWidth is (400-12-6)/2 = 191 and byHeight is (300-12-6)/2 = 141, so cells are 141.
    // The max keeps a cell at least 1 pixel when the widget is smaller than its margins.
    const int cell = std::max(1, std::min(byWidth, byHeight));
    // Centres the block horizontally; vertically it starts at the top margin.
    const int left = (width() - (cols * cell + gap * (cols - 1))) / 2;
    for (int i = 0; i < n; ++i)
        _tiles[i]->setGeometry(left + (i % cols) * (cell + gap), margin + (i / cols) * (cell + gap), cell,
                               cell);
}

GroupCallTile::GroupCallTile(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void GroupCallTile::setContent(const QString &name, RtcVideoFrames *frames, bool showVideo, bool mirror)
{
    _name = name;
    _showVideo = showVideo;
    _mirror = mirror;
    // The connection is swapped only for a different frame source, so repeated calls with the same
    // source do not stack connections.
    if (_frames != frames) {
        disconnect(_frameConn);
        _frames = frames;
        if (frames)
            _frameConn = connect(frames, &RtcVideoFrames::frameChanged, this, [this] {
                if (_showVideo)
                    update();
            });
    }
    update();
}

void GroupCallTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = rect();
    QPainterPath clip;
    clip.addRoundedRect(r, 12, 12);
    p.setClipPath(clip);
    p.fillPath(clip, callstyle::kTileFill);
    // _frames is a QPointer, so a frame source deleted elsewhere reads as null and leaves the tile
    // without a picture.
    const QImage frame = (_showVideo && _frames) ? _frames->frame() : QImage();
    if (_showVideo) {
        if (!frame.isNull()) {
            // Scaled to cover: the shorter side fills the tile, the rest is cut.
            const double scale = std::max(r.width() / frame.width(), r.height() / frame.height());
            const QSizeF size(frame.width() * scale, frame.height() * scale);
            QRectF target(QPointF(0, 0), size);
            target.moveCenter(r.center());
            // The mirror flips around the tile's vertical centre line; save and restore keep that
            // flip away from the name box drawn afterwards.
            p.save();
            if (_mirror) {
                p.translate(r.width(), 0);
                p.scale(-1, 1);
            }
            p.drawImage(target, frame);
            p.restore();
        }
    } else {
        // Without video, the avatar is a fixed 60-pixel circle at the centre of the tile.
        const QRectF circle(r.center() - QPointF(30, 30), QSizeF(60, 60));
        Avatar::paint(p, circle, Avatar::initialOf(_name), palette::primary);
    }
    // The name at the bottom left on a dark box.
    const QFont f = theme::font(11);
    const QFontMetrics fm(f);
    // Holds back 24 pixels of the width for the box's padding and margins; a tile narrower than
    // that elides the name to nothing.
    const QString shown = fm.elidedText(_name, Qt::ElideRight, std::max(0, int(r.width()) - 24));
    const QRectF box(6, r.height() - 6 - fm.height() - 4, fm.horizontalAdvance(shown) + 12, fm.height() + 4);
    QPainterPath boxPath;
    boxPath.addRoundedRect(box, 6, 6);
    p.fillPath(boxPath, callstyle::kNameBox);
    p.setFont(f);
    p.setPen(callstyle::kOnDark);
    p.drawText(box, Qt::AlignCenter, shown);
}

} // namespace tivu
