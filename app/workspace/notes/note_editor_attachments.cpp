// The note editor's attachments: the row of files and thumbnails, the
// picture viewer, and uploading a picked file (creating the note first).
#include "workspace/notes/note_editor.h"

#include "core/app_snack.h"
#include "core/core_texts.h"
#include "core/network_failure.h"
#include "core/service/tivu_service.h"
#include "core/shown_file_name.h"
#include "platform/media.h"
#include "platform/net/http_client.h"
#include "ui/frame/overlay_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/icons.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"
#include "ui/widgets/received_file.h"
#include "workspace/notes/note_editor_kit.h"
#include "workspace/notes/notes_logic.h"
#include "workspace/notes/notes_texts.h"
#include "workspace/notes/pending_note.h"
#include "workspace/workspace_style.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSet>
#include <QWheelEvent>

namespace tivu
{

namespace
{

// An attachment: a click opens it; a right click or a long press deletes it.
class AttachmentChip : public QFrame
{
public:
    // onTap runs for a left press released inside the chip before the hold fires. onLongPress runs
    // when the 600 ms hold fires, or straight away on a context-menu event. Either may be left
    // empty; both are checked before being called.
    std::function<void()> onTap, onLongPress;
    explicit AttachmentChip(QWidget *parent = nullptr) : QFrame(parent)
    {
        // The one-shot hold starts on each left press and is stopped on release, so only a press
        // held past 600 ms reaches the timeout.
        _hold.setSingleShot(true);
        _hold.setInterval(600);
        QObject::connect(&_hold, &QTimer::timeout, this, [this] {
            // Set before calling the handler, so the release that ends this press does not also
            // count as a tap.
            _held = true;
            if (onLongPress)
                onLongPress();
        });
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton) {
            // Cleared on every new left press, so an earlier long press does not block this tap.
            _held = false;
            _hold.start();
        }
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Stopped on any release, so a short click never reaches the long-press timeout.
        _hold.stop();
        // Releasing outside the chip's rectangle cancels the tap, so dragging off the chip opens
        // nothing.
        if (e->button() == Qt::LeftButton && !_held && rect().contains(e->position().toPoint()) && onTap)
            onTap();
    }
    void contextMenuEvent(QContextMenuEvent *) override
    {
        if (onLongPress)
            onLongPress();
    }

private:
    QTimer _hold;
    // True from the hold's timeout until the next left press.
    bool _held = false;
};

// A picture on black: the wheel zooms, dragging pans.
class ZoomView : public QGraphicsView
{
public:
    ZoomView()
    {
        // The view is the scene's parent, so the scene is freed with it. ScrollHandDrag gives the
        // panning, and AnchorUnderMouse keeps the point under the cursor still while zooming.
        setScene(new QGraphicsScene(this));
        setBackgroundBrush(Qt::black);
        setDragMode(QGraphicsView::ScrollHandDrag);
        setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
        setFrameShape(QFrame::NoFrame);
        setStyleSheet(QStringLiteral("background:black;"));
    }
    void setImage(const QImage &img)
    {
        // Clearing removes whatever was shown before, such as the placeholder icon that
        // openAttachment adds before the fetch.
        scene()->clear();
        // A null image is what a failed fetch or an undecodable body yields; a broken-image icon
        // is shown instead, without fitting.
        if (img.isNull()) {
            scene()->addPixmap(iconPixmap(QStringLiteral("broken_image"), theme::kMutedText, 64));
        } else {
            scene()->addPixmap(QPixmap::fromImage(img));
            // Fits the whole picture once. Later wheel steps scale relative to this fitted view.
            fitInView(scene()->itemsBoundingRect(), Qt::KeepAspectRatio);
        }
    }

protected:
    void wheelEvent(QWheelEvent *e) override
    {
        // Wheel up zooms in by 1.25; any other step zooms out by 0.8. Because 1.25 × 0.8 = 1, one
        // step in and one step out return to the same scale.
        const double f = e->angleDelta().y() > 0 ? 1.25 : 0.8;
        scale(f, f);
    }
};

// Scales the image so that its shorter side equals side, then cuts out the centre square. Example:
// a 200×100 image with side 56 is scaled to 112×56, then copied from x = (112−56)/2 = 28, y = 0,
// giving 56×56.
QPixmap cropped(const QImage &img, int side)
{
    const QImage s = img.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return QPixmap::fromImage(s.copy((s.width() - side) / 2, (s.height() - side) / 2, side, side));
}

} // namespace

// Rebuilds the attachment chips from files(), but only when the list of ids has changed. Image
// files get a 56 px thumbnail fetched over HTTP; other files get an icon and their elided name. A
// tap opens the file; a long press deletes it.
void NoteEditorScreen::rebuildFiles()
{
    const QList<NoteFile> list = files();
    QList<qint64> ids;
    for (const NoteFile &f : list)
        ids << f.id;
    // Visibility is set on every call, even when the chips are kept.
    _filesRow->setVisible(!list.isEmpty());
    // Chips stay while the same files are listed, so thumbnails load once.
    if (ids == _shownFileIds)
        return;
    _shownFileIds = ids;
    // Deletes every old chip, together with its thumbnail label, before building the new ones.
    note_editor_kit::clearRow(_filesRow);
    for (const NoteFile &f : list) {
        auto *c = new AttachmentChip;
        c->setObjectName(QStringLiteral("attachment"));
        c->setProperty("fileId", f.id);
        c->setCursor(Qt::PointingHandCursor);
        setPlainToolTip(c, shownFileName(f.name));
        auto *h = new QHBoxLayout(c);
        h->setContentsMargins(0, 0, 0, 0);
        // The chip type is chosen by file-name extension only (see isImageFile), not by what the
        // server sends.
        if (isImageFile(f.name)) {
            c->setFixedSize(56, 56);
            auto *thumb = new QLabel;
            thumb->setObjectName(QStringLiteral("thumbnail"));
            thumb->setFixedSize(56, 56);
            thumb->setAlignment(Qt::AlignCenter);
            thumb->setStyleSheet(QStringLiteral("background:%1;border-radius:6px;")
                                     .arg(cssColour(wscolour::kAttachmentShade)));
            h->addWidget(thumb);
            const QUrl url = tivu().fileFull(f.url);
            auto broken = [thumb] {
                thumb->setPixmap(iconPixmap(QStringLiteral("broken_image"), theme::kMutedText, 28));
                thumb->setProperty("broken", true);
            };
            // An empty full URL shows the broken icon at once, with no request.
            if (url.isEmpty()) {
                broken();
            } else {
                HttpClient::instance().get(url, thumb, [thumb, broken](const HttpResult &r) {
                    // Only a 200 response is decoded. Any other status, or a body QImage cannot
                    // read, ends in the broken icon and the "broken" property.
                    const QImage img = r.status == 200 ? QImage::fromData(r.body) : QImage();
                    if (img.isNull())
                        broken();
                    else
                        thumb->setPixmap(cropped(img, 56));
                });
            }
        } else {
            c->setStyleSheet(QStringLiteral("QFrame#attachment{background:%1;border-radius:8px;}")
                                 .arg(cssColour(wscolour::kAttachmentShade)));
            h->setContentsMargins(kit::space::s, kit::space::xs, kit::space::sm, kit::space::xs);
            h->addWidget(iconLabel(QStringLiteral("insert_drive_file"), 18, palette::onSurface));
            auto *name = new PlainLabel;
            applyTextStyle(name, wsstyle::kText);
            name->setStyleSheet(QStringLiteral("background:transparent;"));
            // Middle elision within 110 px keeps both the start and the end of the name, so the
            // extension stays visible.
            name->setText(name->fontMetrics().elidedText(shownFileName(f.name), Qt::ElideMiddle, 110));
            h->addWidget(name);
        }
        // The file is captured by value, so the chip opens the entry as it was when listed.
        c->onTap = [this, f] { openAttachment(f); };
        const qint64 fileId = f.id;
        c->onLongPress = [this, fileId] {
            // Only a note that already has an id can delete a file; on an unsaved note a long
            // press does nothing.
            if (const auto id = noteId())
                tivu().deleteNoteFile(*id, fileId);
        };
        _filesRow->layout()->addWidget(c);
    }
}

// Non-image files go to downloadAndOpen. Images open in a ZoomView inside a dialog on the overlay
// host, with a placeholder icon shown until the fetch ends.
void NoteEditorScreen::openAttachment(const NoteFile &file)
{
    const QUrl url = tivu().fileFull(file.url);
    if (!isImageFile(file.name)) {
        // Fetched by the app and opened as a local copy: the address carries the
        // session token, which no browser or other program gets.
        downloadAndOpen(this, url, file.name);
        return;
    }
    OverlayHost *host = OverlayHost::of(this);
    // Without an overlay host, the image is not shown at all.
    if (!host)
        return;
    auto *view = new ZoomView;
    view->setObjectName(QStringLiteral("imageView"));
    // At least 280 px each way, otherwise the host size less 80 wide and less 200 high. Example: a
    // 1000×700 host gives 920×500, while a 300×400 host gives 280×280.
    view->setMinimumSize(std::max(280, host->width() - 80), std::max(280, host->height() - 200));
    view->scene()->addPixmap(iconPixmap(QStringLiteral("image"), theme::kMutedText, 48));
    if (url.isEmpty()) {
        view->setImage({});
    } else {
        HttpClient::instance().get(url, view, [view](const HttpResult &r) {
            // Any status other than 200 passes a null image, which setImage shows as broken.
            view->setImage(r.status == 200 ? QImage::fromData(r.body) : QImage());
        });
    }
    showDialog(host, {}, view, {DialogButton(scaffoldstexts::closeAction())});
}

void NoteEditorScreen::pickAndUploadFile()
{
    // While an upload is running, further picks are refused; upload() sets the flag before
    // anything else.
    if (_uploading)
        return;
    // The picker may answer after the editor is gone; the QPointer turns that answer into a no-op.
    QPointer<NoteEditorScreen> self(this);
    FileDialog::instance().pickFiles(window(), false, true, false, this, [self](QList<PickedFile> picked) {
        if (!self || picked.isEmpty())
            return;
        // The dialog reads no bytes of a file over its limit: say why nothing happens.
        if (picked.first().size > FileDialog::kMaxReadBytes) {
            showAppSnack(coretexts::fileTooBig());
            return;
        }
        // A file with no bytes read, or with zero bytes, is dropped silently.
        if (!picked.first().bytes || picked.first().bytes->isEmpty())
            return;
        // Only the first picked file is uploaded.
        self->upload(picked.first());
    });
}

// Marks the editor as uploading, makes sure the note exists, and then posts the bytes to the
// note's upload URL. The name and bytes are copied, so the PickedFile need not outlive this call.
void NoteEditorScreen::upload(const PickedFile &file)
{
    setUploading(true);
    QPointer<NoteEditorScreen> self(this);
    const QString name = file.name;
    const QByteArray bytes = *file.bytes;
    ensureSavedNote([self, name, bytes](std::optional<qint64> id) {
        // If the note could not be created, the uploading flag is cleared, and the message is
        // shown only while the editor is on screen.
        if (!id) {
            if (self) {
                self->setUploading(false);
                if (self->isShown())
                    showAppSnack(notestexts::saveFailed());
            }
            return;
        }
        // Bound to the client, not the editor: a closed editor lets the upload finish.
        HttpClient::instance().upload(
            tivu().noteUploadUrl(*id, name), bytes, "application/octet-stream", nullptr, {},
            [self](const HttpResult &r) {
                // The result still arrives after the editor closes; it is then ignored.
                if (!self)
                    return;
                self->setUploading(false);
                QString failure;
                // Status 0 means no HTTP response came back, so the network failure text is used.
                // Any non-2xx status reads, for example, "HTTP 413". A 2xx status shows nothing.
                if (r.status == 0)
                    failure = networkFailureText(r);
                else if (r.status < 200 || r.status > 299)
                    failure = QStringLiteral("HTTP ") + QString::number(r.status);
                if (!failure.isEmpty() && self->isShown())
                    showAppSnack(notestexts::uploadFailedPrefix() + failure);
            },
            _uploadStallMs);
    });
}

// An existing id is passed to then() straight away. Otherwise the note is created with the
// editor's current fields, and then() later receives the new id, or nullopt if PendingNote reports
// no note.
void NoteEditorScreen::ensureSavedNote(std::function<void(std::optional<qint64>)> then)
{
    if (const auto id = noteId()) {
        then(*id);
        return;
    }
    // The ids present before addNote are handed to PendingNote with the create request.
    QSet<qint64> before;
    for (const Note &n : tivu().notes)
        before.insert(n.id);
    const QString title = _titleC->text().trimmed();
    const QString bodyText = _bodyC->toPlainText().trimmed();
    // The untitled text is sent only when both the title and the body are empty. An empty title
    // with a body is sent as empty.
    const QString sentTitle = title.isEmpty() && bodyText.isEmpty() ? notestexts::untitledNote() : title;
    tivu().addNote(sentTitle, bodyText, _tags, _color, _noteLink);
    QPointer<NoteEditorScreen> self(this);
    _pending = new PendingNote(
        before,
        [self, then = std::move(then)](std::optional<Note> note) {
            // The editor is updated only if it still exists and a note arrived. It then shows as
            // saved, and its files row is rebuilt.
            if (self && note) {
                self->_created = note;
                self->_saved = true;
                self->updateActions();
                self->rebuildFiles();
            }
            // then() is called in every case, so upload() can clear its flag even when the editor
            // is gone.
            then(note ? std::optional(note->id) : std::nullopt);
        },
        _createWaitMs);
    // Records the trimmed title and body that were actually sent.
    _pending->sent = std::pair(sentTitle, bodyText);
}

} // namespace tivu
