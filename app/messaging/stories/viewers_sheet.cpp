/*
 * Shows a sheet of who has seen one story. showViewersSheet asks the service to load the viewers
 * for the story id, then opens a ViewersList in the overlay host of the given widget. The list
 * rebuilds whenever a service delta touches the status list. It uses the service's statusViewers
 * only when statusViewersId matches its own id, so an answer for another story shows as empty.
 * Each rebuild replaces the scroll area's inner widget and records the row count that sizes the
 * sheet.
 */
#include "messaging/stories/viewers_sheet.h"

#include "core/service/tivu_service.h"
#include "messaging/stories/stories_texts.h"
#include "ui/frame/overlay_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/style/icons.h"
#include "ui/style/kit_style.h"
#include "ui/style/scale.h"
#include "ui/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

class ViewersList : public QWidget
{
public:
    explicit ViewersList(qint64 id) : _id(id)
    {
        setObjectName(QStringLiteral("storyViewersSheet"));
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, kit::space::s);
        col->setSpacing(0);
        _heading = new PlainLabel(this);
        _heading->setObjectName(QStringLiteral("storyViewersHeading"));
        _heading->setPixelSize(kit::type::subtitle, QFont::Bold);
        auto *head = new QHBoxLayout;
        head->setContentsMargins(kit::space::l, kit::space::l, kit::space::l, kit::space::l);
        head->addWidget(_heading);
        col->addLayout(head);
        _scroll = new QScrollArea(this);
        _scroll->setWidgetResizable(true);
        _scroll->setFrameShape(QFrame::NoFrame);
        _scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: "
                                              "transparent; }"));
        col->addWidget(_scroll, 1);
        // The connection is made before the first rebuild, so an answer that arrives later still
        // fills the list.
        connect(&tivu(), &TivuService::delta, this, [this](const ServiceDelta &what) {
            if (what.touchesList(ServiceDelta::Statuses))
                rebuild();
        });
        rebuild();
    }

    QSize sizeHint() const override
    {
        // At least one row is counted, so the empty message has room. With 0 or 1 viewers the
        // height is 72 + 44 = 116 px; from 10 rows on it stops at 480.
        const int rows = qMax(1, _rows);
        return {400, qMin(72 + rows * 44, 480)};
    }

private:
    void rebuild()
    {
        TivuService &s = tivu();
        // Another story's answer never shows here.
        static const std::vector<Json> none;
        const std::vector<Json> &list = s.statusViewersId == _id ? s.statusViewers : none;
        _heading->setText(storiestexts::storyViewerCount(int(list.size())));
        auto *inner = new QWidget;
        auto *col = new QVBoxLayout(inner);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        if (list.empty()) {
            auto *empty = new PlainLabel(storiestexts::storyNoViewers(), inner);
            empty->setColor(kit::muted());
            auto *line = new QHBoxLayout;
            line->setContentsMargins(kit::space::l, kit::space::xxs, kit::space::l, kit::space::s);
            line->addWidget(empty);
            col->addLayout(line);
        }
        for (const Json &entry : list) {
            // An entry without a string "name" is shown as "?".
            const auto name = entry.find("name");
            const QString text = name != entry.end() && name->is_string()
                                     ? QString::fromStdString(name->get<std::string>())
                                     : QStringLiteral("?");
            auto *row = new QWidget(inner);
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(kit::space::l, kit::space::sm, kit::space::l, kit::space::sm);
            h->setSpacing(kit::space::l);
            h->addWidget(iconLabel(QStringLiteral("person"), 24, kit::muted(), row));
            auto *label = new PlainLabel(text, row);
            label->setObjectName(QStringLiteral("storyViewerName"));
            label->setElide(Qt::ElideRight);
            h->addWidget(label, 1);
            col->addWidget(row);
        }
        col->addStretch(1);
        // setWidget destroys the previous inner widget, so each rebuild swaps in a fresh list.
        _scroll->setWidget(inner);
        _rows = int(list.size());
        // Asks the layout to pick up the new sizeHint height for the new row count.
        updateGeometry();
    }

    qint64 _id;
    int _rows = 0;
    PlainLabel *_heading;
    QScrollArea *_scroll;
};

} // namespace

Overlay *showViewersSheet(QWidget *from, qint64 storyId)
{
    // The load is requested before the sheet opens; the list first shows the service's current
    // state and then fills in on the delta.
    tivu().loadStatusViewers(storyId);
    return showSheet(OverlayHost::of(from), new ViewersList(storyId));
}

} // namespace tivu
