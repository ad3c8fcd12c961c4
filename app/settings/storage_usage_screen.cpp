// The storage usage page: what this device holds, measured when the page opens.
#include "settings/storage_usage_screen.h"

#include "assistant/engine/qiro_recordings.h"
#include "calls/map/tile_source.h"
#include "core/app_settings.h"
#include "e2e/enc_media.h"
#include "platform/pref_store.h"
#include "settings/settings_screens.h"
#include "settings/settings_style.h"
#include "settings/settings_texts.h"
#include "ui/style/palette.h"
#include "ui/style/scale.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QThreadPool>
#include <QVBoxLayout>

namespace tivu
{

namespace
{
qint64 folderBytes(const QString &path)
{
    if (path.isEmpty())
        return 0;
    qint64 total = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

qint64 fileBytes(const QString &path)
{
    const QFileInfo f(path);
    return f.isFile() ? f.size() : 0;
}

struct Bar {
    QLabel *size;
    QProgressBar *bar;
};

Bar usageBar(QWidget *page, const QString &label, const QColor &color, const QString &name)
{
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(kit::space::l, kit::space::sm, kit::space::l, 0);
    col->setSpacing(kit::space::xs);
    auto *row = new QHBoxLayout;
    QLabel *l = styledLabel(label, settingsstyle::kUsageName);
    QLabel *size = styledLabel(QStringLiteral("…"), settingsstyle::kRowSubtitle);
    size->setObjectName(name);
    row->addWidget(l, 1);
    row->addWidget(size);
    auto *bar = new QProgressBar;
    bar->setRange(0, 1000);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 4px; }"
                                      "QProgressBar::chunk { background: %2; border-radius: 4px; }")
                           .arg(palette::cardAlt.name(), color.name()));
    col->addLayout(row);
    col->addWidget(bar);
    static_cast<SettingsPage *>(page)->add(w);
    return {size, bar};
}
} // namespace

StorageUsage measureStorageUsage()
{
    StorageUsage u;
    QString prefsPath = JsonFilePrefStore::defaultPath();
    if (auto *file = dynamic_cast<JsonFilePrefStore *>(settings().prefs()))
        prefsPath = file->path();
    u.prefsPath = prefsPath;
    u.attachmentsPath = EncMedia::tempFolder();
    u.recordingsPath = qiroRecordingDir();
    u.tilesPath = TileSource::defaultCacheDir();
    return u;
}

void StorageUsage::measure()
{
    prefs = fileBytes(prefsPath);
    attachments = folderBytes(attachmentsPath);
    recordings = folderBytes(recordingsPath);
    tiles = folderBytes(tilesPath);
}

QString storageSizeText(qint64 bytes)
{
    return QLocale(QLocale::Turkish).formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

Page *makeStorageUsageScreen()
{
    auto *p = new SettingsPage(settingstexts::storageUsage());
    p->setObjectName(QStringLiteral("StorageUsageScreen"));
    const QList<Bar> bars = {
        usageBar(p, settingstexts::usageChats(), palette::primary, QStringLiteral("usagePrefs")),
        usageBar(p, settingstexts::usageMedia(), palette::secondary, QStringLiteral("usageAttachments")),
        usageBar(p, settingstexts::usageRecordings(), palette::groupAvatar,
                 QStringLiteral("usageRecordings")),
        usageBar(p, settingstexts::usageCache(), settingsstyle::kMuted, QStringLiteral("usageTiles")),
    };
    p->add(makeNote(settingstexts::usageNote()));

    // Folders are walked off the UI thread; the page shows the figures when they come.
    StorageUsage usage = measureStorageUsage();
    QPointer<QWidget> page(p);
    QCoreApplication *app = QCoreApplication::instance();
    QThreadPool::globalInstance()->start([usage, page, bars, app]() mutable {
        usage.measure();
        QMetaObject::invokeMethod(
            app,
            [usage, page, bars] {
                if (!page)
                    return;
                const qint64 parts[] = {usage.prefs, usage.attachments, usage.recordings, usage.tiles};
                const qint64 total = usage.prefs + usage.attachments + usage.recordings + usage.tiles;
                for (int i = 0; i < 4; ++i) {
                    bars[i].size->setText(storageSizeText(parts[i]));
                    bars[i].bar->setValue(total > 0 ? int(parts[i] * 1000 / total) : 0);
                }
                page->setProperty("usageMeasured", true);
            },
            Qt::QueuedConnection);
    });
    return p;
}

} // namespace tivu
