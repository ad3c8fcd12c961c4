#pragma once
// One node of the knowledge graph in the middle of a circle of its
// neighbours, as the server reports them. Tapping a neighbour makes it the
// centre; the back arrow walks back through the earlier centres.
#include "records/records.h"
#include "ui/frame/page.h"

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QTimer>

#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace tivu
{

QColor graphKindColor(const QString &kind);
QString graphKindIcon(const QString &kind);

// The square the graph is laid out in, its centre and the neighbours' circle.
inline constexpr double kGraphSide = 340;
inline constexpr double kGraphCentre = 170;
inline constexpr double kGraphRadius = 125;
// Room around the square so labels of the outer nodes are not cut off.
inline constexpr int kGraphMargin = 40;

// Where neighbour i of n sits in the square (y pointing down): the first one
// straight above the centre, the others clockwise at equal angles.
QPointF graphPoint(int i, int n);

// Which titles are drawn, given the boxes they take in drawing order (later
// ones on top): all of them, unless titles lie mostly under their next ones;
// then only the topmost that overlap no other drawn title. The others stay in
// their nodes' tool tips: thousands of neighbours would otherwise smear into
// one blot of text and take many frames to shape.
QList<bool> graphTitlesShown(const QList<QRectF> &boxes);

class GraphScreen : public Page
{
    Q_OBJECT
public:
    // refId: an integer id, or the text of a tag.
    GraphScreen(const QString &kind, const Json &refId, const QString &title, QWidget *parent = nullptr);
    ~GraphScreen() override;

    void recenter(const GraphNode &node);
    void goBack();
    void openCurrent(const GraphNode &node);

    // The node shown in the middle now.
    GraphNode centre() const;
    const QList<GraphNode> &backStack() const { return _backStack; }
    // The drawn neighbour circles' centres, in the square's coordinates.
    QList<QPointF> drawnCentres() const;
    // Where neighbour i's circle is drawn, in canvas() coordinates.
    QPoint neighbourPoint(int i) const;
    QWidget *canvas() const { return _canvas; }
    // Shows what the service holds now; runs on every workspace change.
    void rebuild();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void _ask(const GraphNode &node);
    // Takes the service's graph when it answers this page's open request.
    void _takeAnswer();

    GraphNode _first;
    QList<GraphNode> _asked;            // this page's requests not yet answered, oldest first
    std::optional<GraphResult> _result; // the answer shown
    QList<GraphNode> _backStack;
    QTimer _rebuildSoon;
    QLabel *_centreIcon;
    QLabel *_centreTitle;
    QLabel *_steps;
    QStackedWidget *_stack;
    QScrollArea *_scroll;
    QWidget *_canvas = nullptr;
    std::optional<GraphResult> _drawn;
};

} // namespace tivu
