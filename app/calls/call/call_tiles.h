#pragma once
// The group call's picture: one tile per participant (the picture scaled to
// cover, or an avatar, with the name) in a grid of square cells.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace tivu
{

class RtcVideoFrames;

// One participant's tile: the picture scaled to cover, or an avatar, with the
// name at the bottom left.
class GroupCallTile : public QWidget
{
    Q_OBJECT
public:
    explicit GroupCallTile(QWidget *parent = nullptr);
    void setContent(const QString &name, RtcVideoFrames *frames, bool showVideo, bool mirror);
    QString name() const { return _name; }
    bool showsVideo() const { return _showVideo; }
    bool mirrored() const { return _mirror; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString _name;
    QPointer<RtcVideoFrames> _frames;
    QMetaObject::Connection _frameConn;
    bool _showVideo = false;
    bool _mirror = false;
};

// Lays the tiles out in square cells: as wide as the columns allow, smaller
// when the rows would not fit the height.
class GroupCallGrid : public QWidget
{
public:
    using QWidget::QWidget;
    void setTiles(QList<GroupCallTile *> tiles);
    int columns() const;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void relayout();

    QList<GroupCallTile *> _tiles;
};

} // namespace tivu
