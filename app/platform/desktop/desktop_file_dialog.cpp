/*
 * Shows a non-modal file dialog and reports the picked files to a callback later, never from
 * inside pickFiles. A selection starts a thread-pool task that runs readPickedFiles; its result is
 * queued back onto the context object's thread and dropped if the context has gone. A shared flag
 * lets a cancel report an empty list only when no selection came first.
 */
#include "platform/desktop/desktop_file_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

namespace tivu
{

QList<PickedFile> readPickedFiles(const QStringList &paths, bool withBytes)
{
    QList<PickedFile> files;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.isFile())
            continue;
        PickedFile f;
        f.path = info.absoluteFilePath();
        f.name = info.fileName();
        f.size = info.size();
        // Over the bound the caller refuses the file by its size; reading it whole first
        // would only exhaust memory.
        if (withBytes && f.size <= FileDialog::kMaxReadBytes) {
            QFile file(path);
            // A file that cannot be opened is left out of the result instead of being reported
            // without bytes.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            f.bytes = file.readAll();
            // The size is replaced by what was actually read.
            f.size = f.bytes->size();
        }
        files.append(std::move(f));
    }
    return files;
}

void DesktopFileDialog::pickFiles(QWidget *parent, bool imagesOnly, bool withBytes, bool multiple,
                                  QObject *context, std::function<void(QList<PickedFile>)> done)
{
    auto *dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // The user's own files, not whatever folder the program was started from.
    dialog->setDirectory(QDir::homePath());
    if (imagesOnly)
        dialog->setNameFilter(QStringLiteral("*.png *.jpg *.jpeg *.gif *.webp *.bmp *.heic"));
    dialog->setWindowModality(Qt::NonModal);

    QPointer<QObject> guard(context);
    // The copies held by the worker task and by the queued call all share this one function
    // object.
    auto callback = std::make_shared<std::function<void(QList<PickedFile>)>>(std::move(done));
    auto deliver = [guard, callback](QList<PickedFile> files) {
        if (!guard)
            return;
        // This runs on the worker thread. The queued invoke moves delivery onto context's thread,
        // and guard is checked again there because context may be destroyed in between.
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, callback, files = std::move(files)]() mutable {
                if (guard && *callback)
                    (*callback)(std::move(files));
            },
            Qt::QueuedConnection);
    };
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [deliver, answered, withBytes](const QStringList &paths) {
                         *answered = true;
                         QThreadPool::globalInstance()->start(
                             [deliver, paths, withBytes] { deliver(readPickedFiles(paths, withBytes)); });
                     });
    // Closing the dialog in any other way is a cancel.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [deliver, answered](int result) {
        // For an accepted dialog, finished can follow filesSelected; the flag keeps it from also
        // delivering an empty list.
        if (result != QDialog::Accepted && !*answered) {
            *answered = true;
            deliver({});
        }
    });
    // A page that goes away takes its dialog with it.
    if (context)
        QObject::connect(context, &QObject::destroyed, dialog, &QFileDialog::close);
    dialog->open();
}

} // namespace tivu
