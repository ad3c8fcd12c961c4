/*
 * Checks a server manifest for a newer build, downloads its installer into a private cache folder,
 * and has it verified before it is handed to the system's installer. One service, created on first
 * use, keeps the state these steps share: the page it reports to, the request in flight, and the
 * checking, downloading and verifying flags that make repeated taps wait or reopen the progress
 * dialog. Control runs from checkManual to onManifest, then to offerStored for an installer
 * already on disk or to startDownload, and each of these verifies the file on a pool thread before
 * openChecked hands it over. Installers that fail are discarded together with their stored code
 * and path.
 */
#include "settings/update_service.h"

#include "core/server_address.h"
#include "ui/style/scale.h"

#include "core/app_settings.h"
#include "core/default_host.h"
#include "core/setting_keys.h"
#include "e2e/temp_files.h"
#include "platform/installer/held_installer.h"
#include "platform/installer/installer_signature.h"
#include "platform/media.h"
#include "platform/net/http_client.h"
#include "platform/pref_store.h"
#include "records/wire.h"
#include "settings/settings_kit.h"
#include "settings/settings_texts.h"
#include "ui/frame/overlay_host.h"
#include "ui/frame/snack_host.h"
#include "ui/scaffolds/dialogs.h"
#include "ui/scaffolds/scaffolds_texts.h"
#include "ui/style/palette.h"
#include "ui/style/theme.h"
#include "ui/widgets/plain_label.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QProgressBar>
#include <QPromise>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace tivu
{

namespace
{
// Settings keys that remember which version code's installer was saved last and where, so a later
// check can reuse it.
const QString kCodeKey = QStringLiteral("update.code");
const QString kPathKey = QStringLiteral("update.path");
constexpr int kReadySnackMs = 12000;

// Plain http only where the server may go without TLS too.
bool isLoopback(const QUrl &url)
{
    const QString host = url.host();
    // QUrl::host() gives an IPv6 address without brackets, so it is wrapped again: "::1" is tested
    // as "[::1]".
    return isLoopbackHost(host.contains(QLatin1Char(':')) ? u'[' + host + u']' : host);
}

// The update host as an address: TLS, except for a local test server.
QUrl updateBase()
{
    const QString host = updateHost();
    QUrl u(QStringLiteral("https://") + host);
    if (isLoopback(u))
        u.setScheme(QStringLiteral("http"));
    return u;
}

// A missing key or a non-string value gives an empty string.
QString textMember(const nlohmann::json &obj, const char *key)
{
    const auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? toQString(it->get<std::string>()) : QString();
}

// A page counts only while it still exists and is shown.
bool shown(const QPointer<Page> &page)
{
    return page && page->isShown();
}

// Replaceable hooks held in function-local statics. verify copies the current readers when it
// starts, so a later change does not affect a check already running.
InstallerSignatureReader &signatureReader()
{
    static InstallerSignatureReader reader = readInstallerSignature;
    return reader;
}

InstallerVersionReader &versionReader()
{
    static InstallerVersionReader reader = readInstallerVersion;
    return reader;
}

qint64 &sizeLimit()
{
    static qint64 limit = kInstallerMaxBytes;
    return limit;
}
} // namespace

QString updateProgressText(double progress)
{
    if (!(progress > 0))
        return settingstexts::updateStarting();
    return QLatin1Char('%') + QString::number(qRound(qBound(0.0, progress, 1.0) * 100));
}

UpdateService::UpdateService(QObject *parent) : QObject(parent) {}

UpdateService &UpdateService::instance()
{
    // Created on the first call and parented to the application object, which deletes it on
    // shutdown.
    static UpdateService *service = new UpdateService(QCoreApplication::instance());
    return *service;
}

void UpdateService::setSignatureReader(InstallerSignatureReader reader)
{
    // An empty reader restores the default instead of leaving no reader at all.
    signatureReader() = reader ? std::move(reader) : InstallerSignatureReader(readInstallerSignature);
}

void UpdateService::setVersionReader(InstallerVersionReader reader)
{
    versionReader() = reader ? std::move(reader) : InstallerVersionReader(readInstallerVersion);
}

void UpdateService::setSizeLimit(qint64 bytes)
{
    // Zero or a negative value restores the built-in limit.
    sizeLimit() = bytes > 0 ? bytes : kInstallerMaxBytes;
}

QUrl UpdateService::manifestUrl(qint64 nowMs)
{
    QUrl u = updateBase();
    u.setPath(QStringLiteral("/apk/tivu-version.json"));
    // The time query gives each request a distinct address.
    u.setQuery(QStringLiteral("t=") + QString::number(nowMs));
    return u;
}

// A missing versionCode gives 0, which the caller compares like any other code. Non-numeric
// values, and numbers that do not fit a qint64, give nullopt. Floats are truncated toward zero, so
// 41.9 becomes 41.
std::optional<qint64> UpdateService::_code(const nlohmann::json &manifest)
{
    const auto it = manifest.find("versionCode");
    if (it == manifest.end())
        return 0;
    if (it->is_number_unsigned()) {
        const quint64 v = it->get<quint64>();
        if (v > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(v);
    }
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number_float()) {
        // Beyond 2^53 a double holds no exact integer; converting an
        // out-of-range one would be undefined.
        const double d = it->get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 9007199254740992.0)
            return std::nullopt;
        return qint64(std::trunc(d));
    }
    return std::nullopt;
}

QString UpdateService::installerName(qint64 code, const QString &url)
{
    // The extension follows the last path segment of url, with case ignored, and defaults to .apk.
    // For example, code 42 with ".../Setup.MSI" gives "tivu-update-42.msi".
    const QString last = QUrl(url).path().section(QLatin1Char('/'), -1).toLower();
    QString ext = QStringLiteral(".apk");
    for (const char *known : {".exe", ".msi", ".msix"}) {
        if (last.endsWith(QLatin1String(known)))
            ext = QString::fromLatin1(known);
    }
    return QStringLiteral("tivu-update-") + QString::number(code) + ext;
}

QString UpdateService::downloadFolder()
{
    // This platform has no external storage folder; the shared temporary folder
    // would let another user swap the file between its check and its start.
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/updates");
}

bool UpdateService::installerUrlAllowed(const QUrl &url)
{
    const QUrl base = updateBase();
    // Only a valid address that has a host and no user info goes on. It must then use https, or
    // http on a loopback host.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    const bool secure = scheme == u"https";
    const bool plainLocal = scheme == u"http" && isLoopback(url);
    if (!secure && !plainLocal)
        return false;
    const int defaultPort = secure ? 443 : 80;
    return url.host().compare(base.host(), Qt::CaseInsensitive) == 0 &&
           url.port(defaultPort) == base.port(base.scheme() == u"https" ? 443 : 80);
}

QUrl UpdateService::withTimeQuery(const QString &url, qint64 nowMs)
{
    // The time is added as a further query item when url already has a query: "a?x=1" becomes
    // "a?x=1&t=<ms>", and "a" becomes "a?t=<ms>".
    const QString sep = url.contains(QLatin1Char('?')) ? QStringLiteral("&t=") : QStringLiteral("?t=");
    return QUrl(url + sep + QString::number(nowMs));
}

bool UpdateService::storedInstallerUsable(const QString &path, qint64 code, const QString &url)
{
    if (path.isEmpty())
        return false;
    const QFileInfo f(path);
    // A stored path is reused only for a regular file, not a link, whose name is exactly the one
    // this code and url produce and which sits directly in the download folder.
    return f.exists() && f.isFile() && !f.isSymLink() && f.fileName() == installerName(code, url) &&
           QDir(f.absolutePath()) == QDir(downloadFolder());
}

void UpdateService::checkManual(Page *page)
{
    UpdateService &s = instance();
    s._page = page;
    // A tap during a download only reopens the progress dialog; a tap during a check or a
    // verification is ignored.
    if (s._downloading) {
        s.showDialog();
        return;
    }
    if (s._checking || s._verifying)
        return;
    // The file handed over last is let go: the system's handler has had it.
    s._opened.reset();
    s._checking = true;
    // Kept in _request so a cancel can reach it; the callback deletes it once the reply has
    // arrived.
    auto *request = new QObject(&s);
    s._request = request;
    HttpClient::instance().get(
        manifestUrl(QDateTime::currentMSecsSinceEpoch()), request,
        [&s, request](const HttpResult &r) {
            request->deleteLater();
            std::optional<nlohmann::json> manifest;
            // Any status other than 200 reaches onManifest as no manifest, which is then reported
            // as an unreachable server.
            if (r.status == 200)
                manifest = parseObject(r.body);
            s.onManifest(manifest);
        },
        kHttpShortTimeoutMs);
}

void UpdateService::onManifest(const std::optional<nlohmann::json> &manifest)
{
    _checking = false;
    const QPointer<Page> page = _page;
    if (!shown(page))
        return;
    if (!manifest) {
        showSettingsSnack(page, settingstexts::updateUnreachable());
        return;
    }
    const std::optional<qint64> code = _code(*manifest);
    // A version code that cannot be read ends the check without a message.
    if (!code)
        return;
    if (*code <= kVersionCode) {
        showSettingsSnack(page, settingstexts::updateUpToDate(kVersionName));
        return;
    }
    const QString url = textMember(*manifest, "url");
    const QString stored = settingkeys::readText(kPathKey);
    // An installer on disk is reused only when it was saved for this same code and still passes
    // the placement checks; otherwise a fresh download starts.
    if (settingkeys::readInt(kCodeKey) == *code && storedInstallerUsable(stored, *code, url)) {
        offerStored(*manifest, *code, stored);
        return;
    }
    startDownload(*manifest, *code);
}

void UpdateService::offerStored(const nlohmann::json &manifest, qint64 code, const QString &path)
{
    // Offered only once it has passed the checks it must pass to be opened.
    showSettingsSnack(_page, settingstexts::updateVerifying());
    verify(path, code, [this, manifest, code, path](const std::shared_ptr<HeldInstaller> &held) {
        const QPointer<Page> page = _page;
        const QString url = textMember(manifest, "url");
        // Let go while the bar waits: "KUR" checks the file again.
        if (held) {
            if (shown(page))
                showReadySnack(page, textMember(manifest, "versionName"), path, code, url);
            return;
        }
        // A stored file that fails verification is removed along with its keys, and is fetched
        // again while the page is shown.
        discard(path);
        if (shown(page))
            startDownload(manifest, code);
    });
}

void UpdateService::startDownload(const nlohmann::json &manifest, qint64 code)
{
    // The state is set and the dialog shown before the address is checked, so an early failure
    // also closes the dialog through finishDownload.
    _downloading = true;
    _downloadCode = code;
    _versionName = textMember(manifest, "versionName");
    setProgress(0);
    showDialog();

    const QString url = textMember(manifest, "url");
    const QUrl address = withTimeQuery(url, QDateTime::currentMSecsSinceEpoch());
    // The address is checked with the time query already added, exactly as it will be requested.
    if (url.isEmpty() || !installerUrlAllowed(address)) {
        // Finished on the next turn, like any failed request.
        QMetaObject::invokeMethod(
            this, [this] { finishDownload({}); }, Qt::QueuedConnection);
        return;
    }
    const std::optional<QString> folder = tempfiles::ensureOwnerOnlyFolder(downloadFolder());
    if (!folder) {
        QMetaObject::invokeMethod(
            this, [this] { finishDownload({}); }, Qt::QueuedConnection);
        return;
    }
    const QString target = QDir(*folder).filePath(installerName(code, url));
    // Written under another name and moved into place only when whole, so an
    // earlier good file survives a failed download.
    const QString part = target + QStringLiteral(".part");
    // A part file left over from an earlier attempt is removed before writing starts.
    QFile::remove(part);
    _partPath = part;

    auto *request = new QObject(this);
    _request = request;
    auto total = std::make_shared<qint64>(0);
    auto received = std::make_shared<qint64>(0);
    HttpDownloadOptions options;
    options.filePath = part;
    options.timeoutMs = kHttpNoTimeLimit;
    // There is no overall time limit, only a limit on how long the transfer may stall.
    options.idleTimeoutMs = updateStallMs();
    // Streamed to disk: an installer may be larger than any reply held in memory,
    // but never larger than an installer is or than the disk has room for.
    options.noSizeLimit = true;
    const qint64 free = QStorageInfo(*folder).bytesAvailable();
    const bool spaceBound = free >= 0 && free < sizeLimit();
    // The cap is the smaller of free space and the size limit. With 50 MB free under a 200 MB
    // limit, the cap is 50 MB and the disk is marked as the bound; when free space is unknown
    // (negative), the limit applies.
    options.maxBytes = spaceBound ? free : sizeLimit();
    HttpClient::instance().download(
        address, request,
        [this, total, received](qint64 got, qint64 of) {
            *received = got;
            *total = of;
            // While no length is known, progress stays at 0, which the dialog draws as a moving
            // bar.
            if (of > 0)
                setProgress(double(got) / double(of));
        },
        [this, request, part, target, code, total, received, spaceBound](const HttpResult &r) {
            request->deleteLater();
            _partPath.clear();
            // A body that only the connection's close ended may have been cut
            // anywhere: never taken for a whole installer.
            const bool whole = r.status == 200 && !r.endedByClose && (*total <= 0 || *received == *total);
            if (!whole) {
                QFile::remove(part);
                // Hitting the cap counts as a lack of room only when free space, not the size
                // limit, set the cap.
                const bool noRoom = r.failure == HttpFailure::TooLarge && spaceBound;
                finishDownload({}, noRoom ? settingstexts::updateNoSpace() : QString());
                return;
            }
            // QFile::rename does not replace an existing file, so the old installer is removed
            // first.
            QFile::remove(target);
            if (!QFile::rename(part, target)) {
                QFile::remove(part);
                finishDownload({});
                return;
            }
            // The code and path are stored only after the move succeeds, so they are never written
            // for a part file.
            settings().setInt(kCodeKey, code);
            settings().setStr(kPathKey, target);
            finishDownload(target);
        },
        options);
}

void UpdateService::showDialog()
{
    // At most one dialog is shown, and only over a shown page.
    if (_dialog || !shown(_page))
        return;
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("updateProgress"));
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(kit::space::m);
    auto *bar = new QProgressBar(body);
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 6px; }"
                                      "QProgressBar::chunk { background: %2; border-radius: 6px; }")
                           .arg(palette::cardAlt.name(), palette::primary.name()));
    auto *text = new PlainLabel(body);
    text->setObjectName(QStringLiteral("updateProgressText"));
    text->setColor(theme::kMutedText);
    col->addWidget(bar);
    col->addWidget(text);
    auto redraw = [bar, text](double p) {
        if (p > 0) {
            bar->setRange(0, 1000);
            bar->setValue(int(qBound(0.0, p, 1.0) * 1000));
        } else {
            bar->setRange(0, 0); // moving without a value
        }
        text->setText(updateProgressText(p));
    };
    redraw(_progress);
    // body is the connection's context, so redraws stop once the dialog's contents are destroyed.
    connect(this, &UpdateService::progressChanged, body, redraw);
    _dialog = tivu::showDialog(OverlayHost::of(_page), settingstexts::updateDownloading(_versionName), body,
                               {DialogButton(scaffoldstexts::cancelAction(), DialogButton::Role::Text,
                                             [this] { cancelDownload(); })});
    // The dialog cannot be dismissed, so leaving it goes through the cancel button.
    if (_dialog)
        _dialog->setDismissible(false);
    // Reapplies the verifying state when the dialog is reopened during a check.
    setVerifying(_verifying);
}

void UpdateService::cancelDownload()
{
    // Cancelling is refused while the downloaded file is being verified.
    if (!_downloading || _verifying)
        return;
    // Deleting the request's context aborts it; its callback never comes.
    delete _request.data();
    const QString part = _partPath;
    _partPath.clear();
    if (!part.isEmpty()) {
        QFile::remove(part);
        // Again once the aborted transfer has surely closed it (Windows keeps
        // an open file).
        QTimer::singleShot(0, this, [part] { QFile::remove(part); });
    }
    // Ends with an empty path, which is reported as a failed download.
    finishDownload({});
}

void UpdateService::setVerifying(bool on)
{
    _verifying = on;
    if (!_dialog)
        return;
    // The download is over: nothing is left to leave.
    for (QAbstractButton *b : _dialog->findChildren<QAbstractButton *>())
        if (b->text() == scaffoldstexts::cancelAction())
            b->setEnabled(!on);
    if (on) {
        if (auto *text = _dialog->findChild<PlainLabel *>(QStringLiteral("updateProgressText")))
            text->setText(settingstexts::updateVerifying());
    }
}

void UpdateService::verify(const QString &path, qint64 code,
                           std::function<void(std::shared_ptr<HeldInstaller>)> done)
{
    using Held = std::shared_ptr<HeldInstaller>;
    setVerifying(true);
    auto promise = std::make_shared<QPromise<Held>>();
    auto *watcher = new QFutureWatcher<Held>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, done = std::move(done)] {
        // A future that produced no result counts as a failed check.
        const Held held = watcher->future().resultCount() > 0 ? watcher->result() : nullptr;
        watcher->deleteLater();
        setVerifying(false);
        done(held);
    });
    watcher->setFuture(promise->future());
    // Revocation lookups and hashing (or copying) a large file take seconds.
    QThreadPool::globalInstance()->start([promise, path, code, folder = downloadFolder(),
                                          signatures = signatureReader(), versions = versionReader()] {
        promise->start();
        // The file is opened from the download folder and passed to installerAccepted with the
        // expected code and the readers captured above. If it is not accepted, the result is null.
        Held held(HeldInstaller::open(path, folder));
        if (held && !installerAccepted(*held, code, signatures, versions))
            held.reset();
        promise->addResult(held);
        promise->finish();
    });
}

bool UpdateService::openChecked(const std::shared_ptr<HeldInstaller> &held)
{
    if (!held || !UrlOpener::instance().openInstaller(held->path()))
        return false;
    held->handedOver();
    // Held until checkManual releases it.
    _opened = held;
    return true;
}

void UpdateService::discard(const QString &path)
{
    // The file is deleted only when it lies in the download folder, while the stored code and path
    // are cleared whenever a preference store exists.
    const QFileInfo f(path);
    if (QDir(f.absolutePath()) == QDir(downloadFolder()))
        QFile::remove(path);
    if (PrefStore *prefs = settings().prefs()) {
        prefs->remove(AppSettings::storedKey(kCodeKey));
        prefs->remove(AppSettings::storedKey(kPathKey));
    }
}

void UpdateService::setProgress(double p)
{
    // The value is clamped to 0..1 and announced even when it has not changed.
    _progress = qBound(0.0, p, 1.0);
    Q_EMIT progressChanged(_progress);
}

void UpdateService::finishDownload(const QString &path, const QString &failure)
{
    // A finished file is verified only while its page is shown; otherwise it goes straight to
    // endDownload unchecked.
    if (!path.isEmpty() && shown(_page)) {
        // The dialog stays, reading "Doğrulanıyor…", until the file has passed.
        verify(path, _downloadCode,
               [this, path](const std::shared_ptr<HeldInstaller> &held) { endDownload(path, true, held); });
        return;
    }
    endDownload(path, false, nullptr, failure);
}

void UpdateService::endDownload(const QString &path, bool checked, const std::shared_ptr<HeldInstaller> &held,
                                const QString &failure)
{
    _downloading = false;
    // Only our own dialog closes: whatever was opened above it stays.
    if (_dialog)
        _dialog->close();
    const QPointer<Page> page = _page;
    // Emitted for failures too, with an empty path.
    Q_EMIT downloadEnded(path);
    if (path.isEmpty()) {
        if (shown(page))
            showSettingsSnack(page, failure.isEmpty() ? settingstexts::updateDownloadFailed() : failure);
        return;
    }
    // Not checked (the page had gone) or the page went meanwhile: kept for the
    // next check, which checks it again before offering it.
    if (!checked || (held && !shown(page)))
        return;
    // A verified file is opened right away; one that failed verification or could not be opened is
    // discarded and reported.
    if (openChecked(held))
        return;
    discard(path);
    if (shown(page))
        showSettingsSnack(page, settingstexts::updateCannotOpen());
}

void UpdateService::install(Page *page, const QString &path, qint64 code, const QString &url)
{
    // Ignored while a download or a check is already running.
    if (_verifying || _downloading)
        return;
    const QPointer<Page> p(page);
    if (!storedInstallerUsable(path, code, url)) {
        discard(path);
        if (shown(p))
            showSettingsSnack(p, settingstexts::updateCannotOpen());
        return;
    }
    if (shown(p))
        showSettingsSnack(p, settingstexts::updateVerifying());
    // Checked again right before it is opened, and opened as it was checked.
    verify(path, code, [this, p, path](const std::shared_ptr<HeldInstaller> &held) {
        if (openChecked(held))
            return;
        discard(path);
        if (shown(p))
            showSettingsSnack(p, settingstexts::updateCannotOpen());
    });
}

void UpdateService::showReadySnack(Page *page, const QString &versionName, const QString &path, qint64 code,
                                   const QString &url)
{
    QPointer<Page> p(page);
    // The action goes back through install, which checks the file's placement and verifies it
    // again. The page is held weakly in case it closes before the tap.
    if (SnackHost *host = SnackHost::of(page))
        host->showWithAction(settingstexts::updateDownloaded(versionName), kReadySnackMs,
                             settingstexts::updateInstall(), page,
                             [this, p, path, code, url] { install(p, path, code, url); });
}

} // namespace tivu
