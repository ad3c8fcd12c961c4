#include "workspace/graph/graph_screen.h"

#include "core/app_snack.h"
#include "core/service/tivu_service.h"
#include "messaging/chat/chat_screen.h"
#include "messaging/messaging_texts.h"
#include "ui/buttons/icon_button.h"
#include "ui/frame/frame_texts.h"
#include "ui/frame/navigator.h"
#include "ui/frame/routes.h"
#include "ui/scaffolds/empty_state.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/spinner.h"
#include "workspace/graph/graph_texts.h"
#include "workspace/page_navigator.h"
#include "workspace/workspace_style.h"

#include <QAbstractButton>
#include <QHash>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStaticText>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <vector>

namespace tivu
{

namespace
{

// A node id as a number; a text or a fraction matches no note, event or chat.
std::optional<qint64> numericId(const Json &id)
{
    if (id.is_number_integer())
        return id.get<qint64>();
    if (id.is_number_float()) {
        const double d = id.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15)
            return qint64(d);
    }
    return std::nullopt;
}

bool sameNode(const GraphNode &a, const GraphNode &b)
{
    return a.kind == b.kind && a.id == b.id && a.title == b.title && a.relation == b.relation;
}

// Whether a reply's centre is the node asked for (ids compared as numbers
// where both are numbers).
bool answers(const GraphNode &asked, const GraphNode &centre)
{
    if (asked.kind != centre.kind)
        return false;
    if (asked.id == centre.id)
        return true;
    const std::optional<qint64> a = numericId(asked.id);
    return a && a == numericId(centre.id);
}

bool sameGraph(const GraphResult &a, const GraphResult &b)
{
    if (!sameNode(a.center, b.center) || a.neighbors.size() != b.neighbors.size())
        return false;
    for (qsizetype i = 0; i < a.neighbors.size(); ++i)
        if (!sameNode(a.neighbors[i], b.neighbors[i]))
            return false;
    return true;
}

// At most two lines of width w, the second cut with an ellipsis.
QString twoLines(const QString &text, const QFont &font, int w)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    int rest = 0;
    for (int i = 0; i < 2; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(w);
        rest = line.textStart() + line.textLength();
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    if (lines.size() == 2 && rest < text.size())
        lines[1] = QFontMetrics(font).elidedText(lines[1] + text.mid(rest), Qt::ElideRight, w);
    for (QString &l : lines)
        l = l.trimmed();
    return lines.join(QLatin1Char('\n'));
}

// One node as drawn: a ringed circle with the kind's icon, its title under it
// and, when it has one, its relation. The texts are shaped once, when first drawn.
struct DrawnNode {
    GraphNode node;
    QPointF at; // the circle's middle, in the canvas
    bool big = false;
    bool shaped = false;
    bool titleShown = true;
    std::vector<QStaticText> title; // one or two lines
    std::optional<QStaticText> relation;
    int diameter() const { return big ? 88 : 68; }
    int boxWidth() const { return diameter() + 24; }
};

QStaticText staticLine(const QString &text, const QFont &font)
{
    QStaticText t(text);
    t.setTextFormat(Qt::PlainText);
    t.setPerformanceHint(QStaticText::ModerateCaching);
    t.prepare(QTransform(), font);
    return t;
}

// The circle of a node with its ring and icon, drawn once per kind and size.
QPixmap discPixmap(const QString &kind, bool big, qreal ratio)
{
    static QHash<QString, QPixmap> cache;
    const QString key = kind + (big ? QStringLiteral("|b|") : QStringLiteral("|s|")) + QString::number(ratio);
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;
    const int d = big ? 88 : 68;
    QPixmap pm(QSize(d, d) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = graphKindColor(kind);
        const qreal border = big ? 2.5 : 1.5;
        p.setPen(QPen(c, border));
        p.setBrush(palette::surface);
        p.drawEllipse(QRectF(border / 2, border / 2, d - border, d - border));
        const int iconPx = big ? 30 : 22;
        p.drawPixmap(QPointF((d - iconPx) / 2.0, (d - iconPx) / 2.0),
                     iconPixmap(graphKindIcon(kind), c, iconPx));
    }
    cache.insert(key, pm);
    return pm;
}

// The whole graph in one painted view: the lines from the centre, then the
// centre node, then the neighbours. Nothing is a widget of its own, so a
// centre with thousands of neighbours is laid out and drawn within a frame.
class GraphCanvas : public QWidget
{
public:
    std::function<void(const GraphNode &)> onTap;

    GraphCanvas(const GraphResult &result, QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("graphCanvas"));
        setFixedSize(int(kGraphSide) + 2 * kGraphMargin, int(kGraphSide) + 2 * kGraphMargin);
        _bigFont = font();
        _bigFont.setPixelSize(12);
        _bigFont.setWeight(QFont::DemiBold);
        // 10.5 px rounds up: pixel sizes are whole.
        _smallFont = font();
        _smallFont.setPixelSize(11);
        _relFont = font();
        _relFont.setPixelSize(9);
        const QPointF margin(kGraphMargin, kGraphMargin);
        const int n = int(result.neighbors.size());
        _nodes.resize(size_t(n) + 1);
        _nodes[0].node = result.center;
        _nodes[0].at = QPointF(kGraphCentre, kGraphCentre) + margin;
        _nodes[0].big = true;
        _lines.reserve(n);
        QList<QRectF> titleBoxes;
        titleBoxes.reserve(n);
        const qreal lineHeight = QFontMetricsF(_smallFont).height();
        for (int i = 0; i < n; ++i) {
            DrawnNode &d = _nodes[size_t(i) + 1];
            d.node = result.neighbors[i];
            d.at = graphPoint(i, n) + margin;
            // Only the part between the circles shows: both ends lie under
            // opaque circles drawn later, so they are not stroked at all.
            const QLineF full(_nodes[0].at, d.at);
            const qreal length = full.length();
            const qreal from = _nodes[0].diameter() / 2.0 - 2, to = d.diameter() / 2.0 - 2;
            if (length > from + to)
                _lines.push_back(QLineF(full.pointAt(from / length), full.pointAt(1 - to / length)));
            titleBoxes << QRectF(d.at.x() - d.boxWidth() / 2.0, d.at.y() + d.diameter() / 2.0 + 4,
                                 d.boxWidth(), lineHeight);
        }
        const QList<bool> shown = graphTitlesShown(titleBoxes);
        for (int i = 0; i < n; ++i)
            _nodes[size_t(i) + 1].titleShown = shown[i];
    }

    // The neighbours' circle middles, in the square's coordinates.
    QList<QPointF> neighbourCentres() const
    {
        QList<QPointF> out;
        out.reserve(qsizetype(_nodes.size()) - 1);
        for (size_t i = 1; i < _nodes.size(); ++i)
            out << _nodes[i].at - QPointF(kGraphMargin, kGraphMargin);
        return out;
    }
    // Where neighbour i's circle is drawn, in this widget.
    QPoint neighbourPoint(int i) const
    {
        return size_t(i) + 1 < _nodes.size() ? _nodes[size_t(i) + 1].at.toPoint() : QPoint();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette::divider, 1.5));
        p.drawLines(_lines.data(), int(_lines.size()));
        const qreal ratio = devicePixelRatioF();
        for (DrawnNode &d : _nodes)
            paintNode(p, d, ratio);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        if (const DrawnNode *d = nodeAt(e->position()); d && !d->big && onTap)
            onTap(d->node);
    }
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::ToolTip) {
            const auto *h = static_cast<QHelpEvent *>(e);
            if (const DrawnNode *d = nodeAt(h->pos()))
                QToolTip::showText(h->globalPos(), plainToolTip(d->node.title), this);
            else
                QToolTip::hideText();
            return true;
        }
        return QWidget::event(e);
    }

private:
    // The topmost node whose circle holds pos: neighbours are drawn over the centre.
    const DrawnNode *nodeAt(QPointF pos) const
    {
        for (auto it = _nodes.rbegin(); it != _nodes.rend(); ++it) {
            const QPointF d = pos - it->at;
            const qreal r = it->diameter() / 2.0;
            if (d.x() * d.x() + d.y() * d.y() <= r * r)
                return &*it;
        }
        return nullptr;
    }

    void shape(DrawnNode &d) const
    {
        d.shaped = true;
        const QFont &f = d.big ? _bigFont : _smallFont;
        QStaticText whole = staticLine(d.node.title, f);
        // Most titles fit on one line: only the others need a text layout.
        if (whole.size().width() <= d.boxWidth()) {
            d.title.push_back(std::move(whole));
        } else {
            for (const QString &line : twoLines(d.node.title, f, d.boxWidth()).split(QLatin1Char('\n')))
                d.title.push_back(staticLine(line, f));
        }
        if (d.node.relation)
            d.relation = staticLine(
                QFontMetrics(_relFont).elidedText(*d.node.relation, Qt::ElideRight, d.boxWidth()), _relFont);
    }

    void paintNode(QPainter &p, DrawnNode &d, qreal ratio) const
    {
        const int dia = d.diameter();
        p.drawPixmap(QPointF(d.at.x() - dia / 2.0, d.at.y() - dia / 2.0),
                     discPixmap(d.node.kind, d.big, ratio));
        if (!d.titleShown)
            return;
        if (!d.shaped)
            shape(d);
        const QFont &f = d.big ? _bigFont : _smallFont;
        p.setPen(palette::onSurface);
        p.setFont(f);
        qreal y = d.at.y() + dia / 2.0 + 4;
        for (const QStaticText &line : d.title) {
            p.drawStaticText(QPointF(d.at.x() - line.size().width() / 2, y), line);
            y += line.size().height();
        }
        if (d.relation) {
            p.setPen(theme::kMutedText);
            p.setFont(_relFont);
            p.drawStaticText(QPointF(d.at.x() - d.relation->size().width() / 2, y), *d.relation);
        }
    }

    std::vector<DrawnNode> _nodes;
    std::vector<QLineF> _lines;
    QFont _bigFont, _smallFont, _relFont;
};

// One line of text cut with an ellipsis at whatever width it is given.
class ElidedLabel : public QLabel
{
public:
    ElidedLabel() { setTextFormat(Qt::PlainText); }
    QSize minimumSizeHint() const override { return {20, QLabel::minimumSizeHint().height()}; }
    QSize sizeHint() const override { return {20, QLabel::sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

} // namespace

QColor graphKindColor(const QString &kind)
{
    if (kind == QLatin1String("note") || kind == QLatin1String("group"))
        return wscolour::kNoteKind;
    if (kind == QLatin1String("task") || kind == QLatin1String("contact"))
        return kTeal;
    if (kind == QLatin1String("event") || kind == QLatin1String("tag"))
        return palette::secondary;
    return theme::kMutedText;
}

QString graphKindIcon(const QString &kind)
{
    if (kind == QLatin1String("note"))
        return QStringLiteral("sticky_note_2");
    if (kind == QLatin1String("task"))
        return QStringLiteral("check_circle");
    if (kind == QLatin1String("event"))
        return QStringLiteral("calendar_month");
    if (kind == QLatin1String("contact"))
        return QStringLiteral("person");
    if (kind == QLatin1String("group"))
        return QStringLiteral("groups");
    if (kind == QLatin1String("tag"))
        return QStringLiteral("label_outline");
    return QStringLiteral("circle");
}

QPointF graphPoint(int i, int n)
{
    const double a = i * 2 * std::numbers::pi / n - std::numbers::pi / 2;
    return {kGraphCentre + kGraphRadius * std::cos(a), kGraphCentre + kGraphRadius * std::sin(a)};
}

QList<bool> graphTitlesShown(const QList<QRectF> &boxes)
{
    const auto area = [](const QRectF &r) { return r.width() * r.height(); };
    const auto overlap = [&](const QRectF &a, const QRectF &b) { return area(a.intersected(b)); };
    // Neighbours next to each other in drawing order sit next to each other
    // on the circle: while no title lies mostly under the next one, each can
    // be read and all are drawn.
    bool crowded = false;
    for (qsizetype i = 0; i + 1 < boxes.size() && !crowded; ++i)
        crowded = overlap(boxes[i], boxes[i + 1]) > area(boxes[i]) / 2;
    if (!crowded)
        return QList<bool>(boxes.size(), true);
    // Crowded: the topmost titles that touch no other drawn title. Boxes that
    // do not overlap fit only so many times into the square, so the kept
    // list stays short however many boxes there are.
    QList<bool> shown(boxes.size(), false);
    QList<QRectF> kept;
    for (qsizetype i = boxes.size() - 1; i >= 0; --i) {
        const QRectF &b = boxes[i];
        if (std::none_of(kept.cbegin(), kept.cend(), [&](const QRectF &k) { return overlap(k, b) > 0; })) {
            shown[i] = true;
            kept << b;
        }
    }
    return shown;
}

GraphScreen::GraphScreen(const QString &kind, const Json &refId, const QString &title, QWidget *parent)
    : Page(messagingtexts::knowledgeGraph(), parent)
{
    _first.kind = kind;
    _first.id = refId;
    _first.title = title;

    // The back arrow walks the back stack before it leaves the page.
    setBackEnabled(false);
    auto *backBtn = new IconButton(icon(QStringLiteral("arrow_back")), frametexts::back());
    backBtn->setObjectName(QStringLiteral("graphBack"));
    connect(backBtn, &QAbstractButton::clicked, this, &GraphScreen::goBack);
    setLeadingWidget(backBtn);
    auto *open =
        addAction(icon(QStringLiteral("open_in_new")), graphtexts::open(), [this] { openCurrent(centre()); });
    open->setObjectName(QStringLiteral("graphOpen"));

    body()->setObjectName(QStringLiteral("graphBody"));
    body()->setAttribute(Qt::WA_StyledBackground, true);
    body()->setStyleSheet(QStringLiteral("#graphBody{background:%1;}").arg(wscolour::kPage.name()));
    auto *v = new QVBoxLayout(body());
    v->setContentsMargins(0, kit::space::sm, 0, kit::space::sm);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(kit::space::l, 0, kit::space::l, 0);
    _centreIcon = new QLabel;
    _centreIcon->setFixedSize(24, 24);
    head->addWidget(_centreIcon);
    _centreTitle = new ElidedLabel;
    _centreTitle->setObjectName(QStringLiteral("graphTitle"));
    applyTextStyle(_centreTitle, wsstyle::kGraphTitle);
    _centreTitle->setMinimumWidth(40);
    head->addWidget(_centreTitle, 1);
    v->addLayout(head);
    _steps = new QLabel;
    _steps->setObjectName(QStringLiteral("graphSteps"));
    applyTextStyle(_steps, wsstyle::kGraphSteps);
    _steps->setStyleSheet(QStringLiteral("padding-left:%1px;").arg(kit::space::l));
    v->addWidget(_steps);

    _stack = new QStackedWidget;
    auto *waiting = new QWidget;
    auto *wl = new QVBoxLayout(waiting);
    auto *spin = new Spinner(36);
    spin->setObjectName(QStringLiteral("graphSpinner"));
    spin->setColor(kTeal);
    wl->addWidget(spin, 0, Qt::AlignCenter);
    _stack->addWidget(waiting);
    auto *none = new QWidget;
    none->setObjectName(QStringLiteral("graphNone"));
    auto *nl = new QVBoxLayout(none);
    nl->addStretch();
    nl->addWidget(iconLabel(QStringLiteral("hub"), 72, palette::divider), 0, Qt::AlignHCenter);
    auto *noneText = new QLabel(graphtexts::noLinks());
    applyTextStyle(noneText, wsstyle::kMutedText);
    nl->addWidget(noneText, 0, Qt::AlignHCenter);
    nl->addStretch();
    _stack->addWidget(none);
    _scroll = new QScrollArea;
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setAlignment(Qt::AlignCenter);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    _scroll->viewport()->setAutoFillBackground(false);
    _stack->addWidget(_scroll);
    // While offline nothing is waited for: the page says why it is empty.
    _stack->addWidget(EmptyState::offline());
    v->addWidget(_stack, 1);

    _rebuildSoon.setSingleShot(true);
    _rebuildSoon.setInterval(0);
    connect(&_rebuildSoon, &QTimer::timeout, this, &GraphScreen::rebuild);
    connect(&tivu(), &TivuService::delta, this, [this](const ServiceDelta &what) {
        if (!what.touchesList(ServiceDelta::Workspace))
            return;
        _takeAnswer();
        _rebuildSoon.start();
    });
    // The service holds one graph for every page: each page keeps the answer
    // to its own request, so a page under another keeps its graph.
    _ask(_first);
    // Again for the node shown or the one still waited for.
    followConnection([this] { _ask(_asked.isEmpty() ? centre() : _asked.last()); }, [this] { rebuild(); });
    rebuild();
}

GraphScreen::~GraphScreen() = default;

void GraphScreen::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape || (e->key() == Qt::Key_Left && e->modifiers() == Qt::AltModifier)) {
        goBack();
        return;
    }
    Page::keyPressEvent(e);
}

GraphNode GraphScreen::centre() const
{
    return _result ? _result->center : _first;
}

void GraphScreen::_ask(const GraphNode &node)
{
    // A page asks a few times at most; a server that never answers must not grow this.
    if (_asked.size() >= 64)
        _asked.removeFirst();
    _asked << node;
    tivu().loadGraph(node.kind, node.id);
}

void GraphScreen::_takeAnswer()
{
    const std::optional<GraphResult> &held = tivu().graphResult;
    if (!held)
        return;
    for (qsizetype i = _asked.size() - 1; i >= 0; --i)
        if (answers(_asked[i], held->center)) {
            _result = held;
            // Answered in order: the requests before it are not waited for any more.
            _asked.remove(0, i + 1);
            return;
        }
}

void GraphScreen::rebuild()
{
    const std::optional<GraphResult> &result = _result;
    const GraphNode c = centre();
    _centreIcon->setPixmap(iconPixmap(graphKindIcon(c.kind), graphKindColor(c.kind), 22));
    // The label cuts the title at whatever width it has when it paints.
    _centreTitle->setText(c.title);
    setPlainToolTip(_centreTitle, c.title);
    _steps->setVisible(!_backStack.isEmpty());
    _steps->setText(QString::number(_backStack.size()) + graphtexts::stepsBackSuffix());
    if (!result) {
        _stack->setCurrentIndex(tivu().connected ? 0 : 3);
        return;
    }
    if (result->neighbors.isEmpty()) {
        _stack->setCurrentIndex(1);
        _drawn.reset();
        return;
    }
    // Other workspace lists change too; the nodes stay while the graph does.
    if (_drawn && sameGraph(*_drawn, *result)) {
        _stack->setCurrentIndex(2);
        return;
    }
    _drawn = result;
    auto *canvas = new GraphCanvas(*result);
    canvas->onTap = [this](const GraphNode &target) {
        // Later: the tap's own event is still being delivered to the canvas.
        QMetaObject::invokeMethod(
            this, [this, target] { recenter(target); }, Qt::QueuedConnection);
    };
    _scroll->setWidget(canvas); // deletes the previous canvas
    _canvas = canvas;
    _stack->setCurrentIndex(2);
}

QList<QPointF> GraphScreen::drawnCentres() const
{
    if (!_canvas || _stack->currentIndex() != 2)
        return {};
    return static_cast<GraphCanvas *>(_canvas)->neighbourCentres();
}

QPoint GraphScreen::neighbourPoint(int i) const
{
    if (!_canvas || _stack->currentIndex() != 2)
        return {};
    return static_cast<GraphCanvas *>(_canvas)->neighbourPoint(i);
}

void GraphScreen::recenter(const GraphNode &node)
{
    if (_result)
        _backStack << _result->center;
    _ask(node);
    rebuild();
}

void GraphScreen::goBack()
{
    if (_backStack.isEmpty()) {
        finish();
        return;
    }
    const GraphNode prev = _backStack.takeLast();
    _ask(prev);
    rebuild();
}

void GraphScreen::openCurrent(const GraphNode &node)
{
    Navigator *nav = pageNavigatorOf(this);
    const std::optional<qint64> id = numericId(node.id);
    const QString cannot = graphtexts::nodeCannotOpen();
    if (node.kind == QLatin1String("note")) {
        // The editor's opener says so itself when the note is known nowhere.
        if (id && routes().note)
            routes().note(this, *id, std::nullopt);
        else if (!id)
            showAppSnack(graphtexts::noteNotFound());
    } else if (node.kind == QLatin1String("task")) {
        if (routes().tasks)
            routes().tasks.open(this);
    } else if (node.kind == QLatin1String("event")) {
        std::optional<QDateTime> day;
        if (id)
            for (const CalEvent &e : tivu().events)
                if (e.id == *id) {
                    day = QDateTime::fromMSecsSinceEpoch(e.startAt);
                    break;
                }
        if (routes().calendarDay)
            routes().calendarDay(this, day);
    } else if (node.kind == QLatin1String("contact") || node.kind == QLatin1String("group")) {
        // A chat id that is not a whole number names no chat: never open chat 0.
        if (!id || *id <= 0) {
            showAppSnack(cannot);
            return;
        }
        const QString chatKind =
            node.kind == QLatin1String("contact") ? QStringLiteral("direct") : QStringLiteral("group");
        if (nav)
            nav->push(new ChatScreen(Chat(chatKind, *id, node.title)));
    } else {
        showAppSnack(cannot);
    }
}

} // namespace tivu
