/*
 * Opens a bottom sheet listing the notes linked to a chat, task or event. openLinkedNotes asks the
 * service to load those notes and, when from sits under an OverlayHost, shows a LinkedNotesSheet
 * in it. The sheet fills its list from the service's linkedNotes right away and rebuilds it
 * whenever the service reports a delta that touches the workspace list. Its height is a share of
 * the host's height, changed by dragging the grip. Tapping a row closes the sheet and opens that
 * note in the editor on from.
 */
#include "workspace/notes/linked_notes.h"

#include "core/service/tivu_service.h"
#include "ui/frame/navigator.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/page.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/sheet_grip.h"
#include "ui/widgets/tap_frame.h"
#include "workspace/notes/note_editor.h"
#include "workspace/notes/notes_logic.h"
#include "workspace/notes/notes_texts.h"
#include "workspace/workspace_style.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tivu
{

namespace
{

// The bar at the top of the sheet: dragging it moves the sheet's top edge.
constexpr SheetGrip::Look kLinkedSheetGrip{18, 36, 6};

class LinkedNotesSheet : public QWidget
{
public:
    // Share of the window's height: the sheet opens at half, and its handle
    // drags it between a quarter and 90 %.
    static constexpr double kStart = 0.5, kMin = 0.25, kMax = 0.9;

    LinkedNotesSheet(QWidget *from, OverlayHost *host, const QString &label) : _from(from), _host(host)
    {
        setObjectName(QStringLiteral("linkedNotesSheet"));
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(kit::space::l, 0, kit::space::l, kit::space::ml);
        auto *handle = new SheetGrip(kLinkedSheetGrip);
        handle->setObjectName(QStringLiteral("sheetHandle"));
        // The fraction at press is the base for the whole drag, and each onDrag adds the offset to
        // it rather than adding up steps. For example, a host 800 px high, pressed at 0.5 and
        // dragged 200 px up, gives 0.5 + 200/800 = 0.75.
        handle->onPress = [this] { _pressFraction = _fraction; };
        handle->onDrag = [this](qreal up) {
            const int dy = int(std::lround(up));
            const int h = _host ? _host->height() : 0;
            // With no host, or a host of zero height, a drag is ignored, so there is never a
            // division by zero.
            if (h > 0)
                setFraction(_pressFraction + double(dy) / h);
        };
        v->addWidget(handle);
        auto *head = new QHBoxLayout;
        head->addWidget(iconLabel(QStringLiteral("sticky_note_2"), 22, palette::primary));
        auto *t = new PlainLabel;
        t->setObjectName(QStringLiteral("linkedHeader"));
        const QString text = notestexts::linkedNotesPrefix() + label;
        // The header is cut at 320 px with an ellipsis; the tooltip keeps the full text.
        t->setText(t->fontMetrics().elidedText(text, Qt::ElideRight, 320));
        setPlainToolTip(t, text);
        applyTextStyle(t, wsstyle::kHeading);
        head->addWidget(t, 1);
        v->addLayout(head);
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        _list = new QWidget;
        new QVBoxLayout(_list);
        scroll->setWidget(_list);
        v->addWidget(scroll, 1);
        // A zero-interval single-shot timer is restarted by each delta, so several deltas in one
        // event-loop pass give one rebuild.
        _rebuildSoon.setSingleShot(true);
        _rebuildSoon.setInterval(0);
        connect(&_rebuildSoon, &QTimer::timeout, this, [this] { rebuild(); });
        connect(&tivu(), &TivuService::delta, this, [this](const ServiceDelta &what) {
            if (what.touchesList(ServiceDelta::Workspace))
                _rebuildSoon.start();
        });
        // The first list shows whatever linkedNotes holds now; notes that arrive later through a
        // workspace delta reach the list by the timer.
        rebuild();
    }

    // Set by openLinkedNotes from showSheet's result; a row tap closes it only when it is set.
    Overlay *sheet = nullptr;

    // The sheet's height follows the window, not its rows, which scroll inside.
    QSize sizeHint() const override
    {
        // For example, a host 800 px high at 0.5 gives 400; without a host the height is 360.
        const int h = _host ? int(std::lround(_host->height() * _fraction)) : 360;
        return {360, h};
    }
    QSize minimumSizeHint() const override { return {200, 120}; }
    bool hasHeightForWidth() const override { return false; }

    void setFraction(double f)
    {
        // A drag past either end stops at the bound: 1.125 becomes 0.9.
        _fraction = std::clamp(f, kMin, kMax);
        // The overlay places its panel again on the content's layout request.
        layout()->invalidate();
    }

private:
    void rebuild()
    {
        QLayout *l = _list->layout();
        // Each row widget is deleted along with its layout item. The trailing stretch has no
        // widget, so only its item is freed.
        while (QLayoutItem *it = l->takeAt(0)) {
            delete it->widget();
            delete it;
        }
        // Read fresh on every rebuild, so the list follows the service's latest linkedNotes.
        const QList<Note> notes = tivu().linkedNotes;
        if (notes.isEmpty()) {
            auto *e = new QLabel(notestexts::noLinkedNotes());
            e->setObjectName(QStringLiteral("linkedEmpty"));
            e->setAlignment(Qt::AlignCenter);
            applyTextStyle(e, wsstyle::kMutedText);
            l->addWidget(e);
        }
        for (const Note &n : notes) {
            auto *row = new TapFrame;
            row->setObjectName(QStringLiteral("linkedRow"));
            row->setCursor(Qt::PointingHandCursor);
            auto *h = new QHBoxLayout(row);
            h->addWidget(iconLabel(QStringLiteral("sticky_note_2"), 22, palette::primary), 0, Qt::AlignTop);
            auto *texts = new QVBoxLayout;
            // A note without a title is shown by its cut body instead.
            auto *title = new PlainLabel(n.title.isEmpty() ? cutText(n.body) : n.title);
            title->setObjectName(QStringLiteral("rowTitle"));
            applyTextStyle(title, wsstyle::kText);
            texts->addWidget(title);
            // A subtitle appears only when there are both a title and a body. Line breaks become
            // spaces so it stays one line, cut at 300 px.
            if (!n.title.isEmpty() && !n.body.isEmpty()) {
                auto *sub = new PlainLabel;
                sub->setObjectName(QStringLiteral("rowSubtitle"));
                const QString line = QString(n.body).replace(QLatin1Char('\n'), QLatin1Char(' '));
                sub->setText(sub->fontMetrics().elidedText(line, Qt::ElideRight, 300));
                applyTextStyle(sub, wsstyle::kMutedText);
                texts->addWidget(sub);
            }
            h->addLayout(texts, 1);
            row->onTap = [this, n] {
                // _from is copied before close() so nothing of this sheet is read afterwards; the
                // QPointer is null if from's widget is gone.
                QPointer<QWidget> from = _from;
                if (sheet)
                    sheet->close();
                if (from)
                    openNoteEditor(from, n.id, n);
            };
            l->addWidget(row);
        }
        // The stretch pushes the rows, or the empty label, to the top of the scroll area.
        static_cast<QVBoxLayout *>(l)->addStretch();
    }

    QPointer<QWidget> _from;
    QPointer<OverlayHost> _host;
    double _fraction = kStart;
    double _pressFraction = kStart;
    QWidget *_list;
    QTimer _rebuildSoon;
};

} // namespace

void openLinkedNotes(QWidget *from, const QString &kind, qint64 refId, const QString &label,
                     const std::optional<QString> &chatKind)
{
    // The load is requested even when no host is found; the function then returns without a sheet.
    tivu().loadLinkedNotes(chatKind, kind, refId);
    OverlayHost *host = from ? OverlayHost::of(from) : nullptr;
    if (!host)
        return;
    auto *content = new LinkedNotesSheet(from, host, label);
    content->sheet = showSheet(host, content);
}

} // namespace tivu
