#pragma once
// The manual update check: the version manifest on the update host, the
// installer's download behind a progress dialog, and opening the finished
// installer with the system's handler. One check or download at a time.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include "platform/installer/installer_signature.h"
#include "ui/frame/overlay_host.h"

#include <functional>
#include <memory>
#include <optional>

namespace tivu
{

class HeldInstaller;
class Page;

// The largest installer downloaded: a stated length or a body above it ends
// the download.
inline constexpr qint64 kInstallerMaxBytes = 1024LL * 1024 * 1024;

class UpdateService : public QObject
{
    Q_OBJECT
public:
    static UpdateService &instance();

    // The check the updates page starts. Messages and dialogs go to page, and
    // only while it is shown. A check while one runs joins it (its outcome goes
    // to the newest page); while a download runs, its dialog is shown again.
    static void checkManual(Page *page);

    // The manifest's address at the time given (ms since the epoch).
    static QUrl manifestUrl(qint64 nowMs);
    // "versionCode": 0 when absent, the integer part of a number; none when it
    // is present but not a number (or too large to be one), which ends the
    // check without a word.
    static std::optional<qint64> _code(const nlohmann::json &manifest);
    // "tivu-update-<code>" with the installer address's type (".exe", ".msi",
    // ".msix"), else ".apk".
    static QString installerName(qint64 code, const QString &url);
    // The application's private cache folder for installers (owner-only on
    // this platform); only a path, nothing is made.
    static QString downloadFolder();
    // Only from the update host, over TLS (plain HTTP only on 127.0.0.1).
    static bool installerUrlAllowed(const QUrl &url);
    // url with "?t=" (or "&t=" after a query) and the time.
    static QUrl withTimeQuery(const QString &url, qint64 nowMs);
    // A finished download may be offered again: an existing regular file of
    // the expected name in the download folder.
    static bool storedInstallerUsable(const QString &path, qint64 code, const QString &url);

    // What the system reads of an installer's signature and version; the
    // decision on them is always installerAccepted. Tests stand in for the
    // system here; an empty reader restores the system's.
    static void setSignatureReader(InstallerSignatureReader reader);
    static void setVersionReader(InstallerVersionReader reader);
    // The largest installer taken (kInstallerMaxBytes; 0 restores it).
    static void setSizeLimit(qint64 bytes);

    bool isChecking() const { return _checking; }
    bool isDownloading() const { return _downloading; }
    // An installer's signature is being checked (off the UI thread).
    bool isVerifying() const { return _verifying; }
    // "Vazgeç" of the download dialog: the download stops, its partial file is
    // removed, and it ends like any failed download.
    void cancelDownload();
    double progress() const { return _progress; }
    // The progress dialog on screen, if any.
    Overlay *dialog() const { return _dialog; }

Q_SIGNALS:
    void progressChanged(double progress);
    // A download ended: the installer's path, or empty on failure.
    void downloadEnded(const QString &path);

private:
    explicit UpdateService(QObject *parent = nullptr);
    void onManifest(const std::optional<nlohmann::json> &manifest);
    void startDownload(const nlohmann::json &manifest, qint64 code);
    void showDialog();
    void setProgress(double p);
    // failure: the text shown when there is no path ("İndirme hatası" when empty).
    void finishDownload(const QString &path, const QString &failure = {});
    // checked: false when the file was not checked (the page had gone); held:
    // the file as checked, null when it failed its checks.
    void endDownload(const QString &path, bool checked, const std::shared_ptr<HeldInstaller> &held,
                     const QString &failure = {});
    void offerStored(const nlohmann::json &manifest, qint64 code, const QString &path);
    void install(Page *page, const QString &path, qint64 code, const QString &url);
    void showReadySnack(Page *page, const QString &versionName, const QString &path, qint64 code,
                        const QString &url);
    // Opens the file once and checks it, as held, against the version code on a
    // worker thread; done gets it still held, or null when it failed, on this
    // thread, and never once this object has gone.
    void verify(const QString &path, qint64 code, std::function<void(std::shared_ptr<HeldInstaller>)> done);
    // Hands the checked file to the system, still held; kept held until the
    // next check.
    bool openChecked(const std::shared_ptr<HeldInstaller> &held);
    void setVerifying(bool on);
    // A file that failed its checks: deleted and forgotten, so the next check
    // downloads it again.
    static void discard(const QString &path);

    QPointer<Page> _page;
    QPointer<Overlay> _dialog;
    QPointer<QObject> _request; // owns the running request; deleting it cancels
    bool _checking = false;
    bool _downloading = false;
    bool _verifying = false;
    QString _partPath; // the running download's file
    qint64 _downloadCode = 0;
    std::shared_ptr<HeldInstaller> _opened; // the last file handed to the system
    double _progress = 0;
    QString _versionName;
};

// The download dialog's texts for a progress (0 to 1): "%42", or "başlıyor…".
QString updateProgressText(double progress);

} // namespace tivu
