/*
 * Shows a sheet listing the notes linked to an item given by kind and id. openLinkedNotes asks the
 * service to load them, then finds an overlay host above the calling widget, builds a
 * LinkedNotesSheet and stores the returned Overlay handle back on it. The sheet builds its rows
 * from the service's linkedNotes at once and again after each workspace delta, with bursts merged
 * by a zero-interval timer. Tapping a row closes the sheet and pushes a note editor for that note
 * onto the navigator found above the calling widget.
 */
#include "workspace/linked_notes.h"

#include "core/tivu_service.h"
#include "ui/dialogs.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/overlay_host.h"
#include "ui/page.h"
#include "ui/palette.h"
#include "ui/plain_label.h"
#include "workspace/note_editor.h"
#include "workspace/notes_logic.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tivu
{

namespace
{

const QColor kTeal = palette::primary;

// Fires onTap only for a left-button release inside its own rectangle, so pressing and then
// dragging off the row cancels the tap; onTap may be empty.
class NoteRow : public QFrame
{
public:
    std::function<void()> onTap;
    using QFrame::QFrame;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap)
            onTap();
    }
};

// Walks from the widget up through its parents. A Page that has a navigator yields it, and
// otherwise a widget that is itself a Navigator is returned; a null start or no match gives null.
Navigator *navigatorOf(QWidget *from)
{
    for (QWidget *w = from; w; w = w->parentWidget()) {
        if (auto *p = qobject_cast<Page *>(w); p && p->navigator())
            return p->navigator();
        if (auto *n = qobject_cast<Navigator *>(w))
            return n;
    }
    return nullptr;
}

// The opener must set sheet after showing it so that row taps can close it; _from is guarded, so a
// destroyed source widget reads as null.
class LinkedNotesSheet : public QWidget
{
public:
    LinkedNotesSheet(QWidget *from, const QString &label) : _from(from)
    {
        setObjectName(QStringLiteral("linkedNotesSheet"));
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(16, 14, 16, 14);
        auto *head = new QHBoxLayout;
        head->addWidget(iconLabel(QStringLiteral("sticky_note_2"), 22, kTeal));
        auto *t = new PlainLabel;
        t->setObjectName(QStringLiteral("linkedHeader"));
        const QString text = QStringLiteral("İlgili notlar · ") + label;
        // The header is cut at 320 px with an ellipsis, and the full text goes to the tooltip.
        t->setText(t->fontMetrics().elidedText(text, Qt::ElideRight, 320));
        setPlainToolTip(t, text);
        t->setStyleSheet(QStringLiteral("font-weight:bold;color:#E8F0F2;"));
        head->addWidget(t, 1);
        v->addLayout(head);
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        _list = new QWidget;
        new QVBoxLayout(_list);
        scroll->setWidget(_list);
        v->addWidget(scroll, 1);
        setMinimumHeight(360);
        // A single-shot zero-interval timer turns several workspace deltas arriving in one
        // event-loop pass into a single rebuild.
        _rebuildSoon.setSingleShot(true);
        _rebuildSoon.setInterval(0);
        connect(&_rebuildSoon, &QTimer::timeout, this, [this] { rebuild(); });
        connect(&tivu(), &TivuService::delta, this, [this](const ServiceDelta &what) {
            if (what.touchesList(ServiceDelta::Workspace))
                _rebuildSoon.start();
        });
        // Rows are built right away from whatever linkedNotes holds now, and later workspace
        // deltas rebuild them.
        rebuild();
    }

    // Null until openLinkedNotes stores the overlay handle; while null, a tap pushes the editor
    // without closing anything.
    Overlay *sheet = nullptr;

private:
    void rebuild()
    {
        QLayout *l = _list->layout();
        // Every row widget and layout item, including the old trailing stretch, is deleted before
        // rebuilding.
        while (QLayoutItem *it = l->takeAt(0)) {
            delete it->widget();
            delete it;
        }
        const QList<Note> notes = tivu().linkedNotes;
        // An empty list gets one centred placeholder label instead of rows.
        if (notes.isEmpty()) {
            auto *e = new QLabel(QStringLiteral("Bağlı not yok"));
            e->setObjectName(QStringLiteral("linkedEmpty"));
            e->setAlignment(Qt::AlignCenter);
            e->setStyleSheet(QStringLiteral("color:#9DB2BC;"));
            l->addWidget(e);
        }
        for (const Note &n : notes) {
            auto *row = new NoteRow;
            row->setObjectName(QStringLiteral("linkedRow"));
            row->setCursor(Qt::PointingHandCursor);
            auto *h = new QHBoxLayout(row);
            h->addWidget(iconLabel(QStringLiteral("sticky_note_2"), 22, kTeal), 0, Qt::AlignTop);
            auto *texts = new QVBoxLayout;
            // An untitled note shows its shortened body as the title. A subtitle appears only when
            // both title and body exist, with newlines flattened to spaces and the text elided at
            // 300 px.
            auto *title = new PlainLabel(n.title.isEmpty() ? cutText(n.body) : n.title);
            title->setObjectName(QStringLiteral("rowTitle"));
            title->setStyleSheet(QStringLiteral("color:#E8F0F2;"));
            texts->addWidget(title);
            if (!n.title.isEmpty() && !n.body.isEmpty()) {
                auto *sub = new PlainLabel;
                sub->setObjectName(QStringLiteral("rowSubtitle"));
                const QString line = QString(n.body).replace(QLatin1Char('\n'), QLatin1Char(' '));
                sub->setText(sub->fontMetrics().elidedText(line, Qt::ElideRight, 300));
                sub->setStyleSheet(QStringLiteral("color:#9DB2BC;"));
                texts->addWidget(sub);
            }
            h->addLayout(texts, 1);
            // The note is captured by value, so the row opens the note as it stood at this
            // rebuild.
            row->onTap = [this, n] {
                // The source is copied into a local before close(), so nothing is read from the
                // sheet afterwards; a source that is gone means no push.
                QPointer<QWidget> from = _from;
                if (sheet)
                    sheet->close();
                if (Navigator *nav = from ? navigatorOf(from) : nullptr)
                    nav->push(new NoteEditorScreen(n));
            };
            l->addWidget(row);
        }
        // The stretch keeps rows packed at the top; the cast relies on the QVBoxLayout made in the
        // constructor.
        static_cast<QVBoxLayout *>(l)->addStretch();
    }

    QPointer<QWidget> _from;
    QWidget *_list;
    QTimer _rebuildSoon;
};

} // namespace

// Loading is requested even when no overlay host is found, and in that case nothing is shown.
void openLinkedNotes(QWidget *from, const QString &kind, qint64 refId, const QString &label,
                     const std::optional<QString> &chatKind)
{
    tivu().loadLinkedNotes(chatKind, kind, refId);
    OverlayHost *host = from ? OverlayHost::of(from) : nullptr;
    if (!host)
        return;
    // The constructor sets a 360 px floor that the next line can raise: a 900 px host gives 450,
    // while a 600 px host stays at 360.
    auto *content = new LinkedNotesSheet(from, label);
    // Opens at half the window's height.
    content->setMinimumHeight(std::max(360, host->height() / 2));
    // The handle is kept on the sheet so that row taps can close it.
    content->sheet = showSheet(host, content);
}

} // namespace tivu
