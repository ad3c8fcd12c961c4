// A small program around the real application entry, for tests that start
// several processes on one profile. It runs offscreen on the profile of the
// environment it is given and reports what happens on its standard output,
// one line per event:
//   write <file> <step>   a step of a store write (see platform/write_steps.h)
//   started               the entry returned the application's root
//   queued <text>         sendText returned for an offline text
//   outbox <text>         an entry of the restored outbox
//   activated             a later start handed over to this one
//   link <url>            a link that reached this program after it started
//   dialog <text>         a message box (it is closed at once)
//   steps <n>             the writes of a run that ended normally
//   online                the first "state" of the connection was handled
//   flushed <n>           outbox entries sent on it and waiting for their echo
//   restored              protected storage answered again and what waited was read
//   lock <on|off>         the stored switch of the app lock
//   pin <right|wrong|unreadable>  what the lock says to the PIN of --show-lock
//   busy                  the program stops answering for a while (--wait: "busy <ms>")
//   held                  a preference write is held until standard input says "go"
//   app-gone              the application object has gone (--hold-last-write)
//
// Options (before "--"; what follows "--" is the program's own command line):
//   --host <h>        the built-in server host
//   --kill-at <n>     SIGKILL itself at the n-th write step
//   --sign-in <token> store a session for the account "7" after start
//   --queue <a,b,..>  queue these texts for direct:5 while offline
//   --show-outbox     print the restored outbox
//   --wait            keep running until standard input says "quit"; "busy <ms>"
//                     blocks the event loop that long
//   --lock-on <pin>   set the app lock's PIN (switching it on)
//   --lock-off        switch the app lock off
//   --show-lock <pin> print the lock's switch and its answer to pin
//   --until-state     run until the connection's first "state" was handled
//   --restore-key <f> protected storage's key file was moved to f: move it back,
//                     ask the store again and wait until what waited was read
//   --hold-last-write with --wait: after "quit", the next preference write is
//                     held until standard input says "go", while the
//                     application object goes
#include "auth/auth.h"
#include "auth/lock/lock.h"
#include "core/app_settings.h"
#include "core/service/tivu_service.h"
#include "entry.h"
#include "platform/app_links.h"
#include "platform/desktop/single_instance.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"
#include "platform/write_steps.h"
#include "support/test_default_host.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>

#include <sodium.h>

#include <unistd.h>

using namespace tivu;

namespace
{

void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

const char *stepName(WriteStep s)
{
    switch (s) {
    case WriteStep::Opened:
        return "opened";
    case WriteStep::Written:
        return "written";
    case WriteStep::Committed:
        return "committed";
    }
    return "?";
}

// Runs the event loop until done() holds or the limit has passed.
bool runUntil(const std::function<bool()> &done, int limitMs = 20000)
{
    return QTest::qWaitFor(done, limitMs);
}

// A line of standard input, read on the writer thread that waits for it.
bool readGo()
{
    char buf[256];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0)
            return false;
        if (QByteArray(buf, int(n)).contains("go"))
            return true;
    }
}

} // namespace

int main(int argc, char **argv)
{
    auto application = std::make_unique<QApplication>(argc, argv);
    QApplication &app = *application;
    app.setApplicationName(QStringLiteral("tivu"));

    QStringList opts = app.arguments().mid(1);
    QStringList own;
    if (const qsizetype dash = opts.indexOf(QStringLiteral("--")); dash >= 0) {
        own = opts.mid(dash + 1);
        opts = opts.mid(0, dash);
    }
    app.setProperty("tivuEntrypointArguments", own);
    auto value = [&](const QString &name) {
        const qsizetype i = opts.indexOf(name);
        return i >= 0 && i + 1 < opts.size() ? opts.at(i + 1) : QString();
    };
    if (!value(QStringLiteral("--host")).isEmpty())
        test::setDefaultHost(value(QStringLiteral("--host")));
    const int killAt = value(QStringLiteral("--kill-at")).toInt();

    // Steps come from the UI thread (the sealed store) and from the preference
    // store's writer thread: counted, reported and killed one at a time.
    static std::mutex stepMutex;
    static int steps = 0;
    static std::atomic<bool> holdNext{false};
    setWriteStepObserver([killAt](const QString &path, WriteStep step) {
        if (step == WriteStep::Opened && holdNext.exchange(false)) {
            say(QStringLiteral("held"));
            readGo();
        }
        std::lock_guard<std::mutex> lock(stepMutex);
        ++steps;
        say(QStringLiteral("write %1 %2").arg(QFileInfo(path).fileName(), QLatin1String(stepName(step))));
        if (steps == killAt)
            ::raise(SIGKILL);
    });
    auto stepCount = [] {
        std::lock_guard<std::mutex> lock(stepMutex);
        return steps;
    };

    // A message box runs its own loop: report it and close it.
    QTimer dialogs;
    QObject::connect(&dialogs, &QTimer::timeout, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                say(QStringLiteral("dialog ") + box->text());
                box->done(0);
            }
        }
    });
    dialogs.start(20);

    QWidget *root = tivu_app_main();
    if (!root)
        return 3;
    say(QStringLiteral("started"));
    root->show();
    if (SingleInstance *instance = SingleInstance::current())
        QObject::connect(instance, &SingleInstance::activated, [] { say(QStringLiteral("activated")); });
    QObject::connect(AppLinks::instance(), &AppLinks::linkReceived,
                     [](const QUrl &link) { say(QStringLiteral("link ") + link.toString()); });

    if (opts.contains(QStringLiteral("--until-state"))) {
        if (!runUntil([] { return tivu::tivu().hadState; }))
            return 4;
        say(QStringLiteral("online"));
        int flushed = 0;
        for (const Cmd &e : tivu::tivu().outbox)
            flushed += e.value("sent", 0) > 0;
        say(QStringLiteral("flushed %1").arg(flushed));
    }
    if (const QString aside = value(QStringLiteral("--restore-key")); !aside.isEmpty()) {
        const QString key = QFileInfo(aside).absolutePath() + QStringLiteral("/secrets.sealed.key");
        if (!QFile::rename(aside, key))
            return 5;
        SecretStore::instance().retry();
        if (!runUntil([] { return settings().getStr(TivuService::outboxSetAsideKey()).isEmpty(); }))
            return 6;
        say(QStringLiteral("restored"));
    }
    if (opts.contains(QStringLiteral("--show-outbox"))) {
        for (const Cmd &e : tivu::tivu().outbox)
            say(QStringLiteral("outbox ") + QString::fromStdString(e.value("text", std::string())));
    }
    if (const QString token = value(QStringLiteral("--sign-in")); !token.isEmpty())
        _saveSession(token, QStringLiteral("yedi@example.com"), std::nullopt, QStringLiteral("7"));
    if (const QString pin = value(QStringLiteral("--lock-on")); !pin.isEmpty()) {
        Lock::setHashCost(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
        std::optional<bool> done;
        Lock::setPin(pin, nullptr, [&done](bool ok) { done = ok; });
        if (!runUntil([&done] { return done.has_value(); }) || !*done)
            return 7;
    }
    if (opts.contains(QStringLiteral("--lock-off")) && !Lock::disable())
        return 8;
    if (const QString pin = value(QStringLiteral("--show-lock")); !pin.isEmpty()) {
        say(QStringLiteral("lock ") + (Lock::enabled() ? QStringLiteral("on") : QStringLiteral("off")));
        std::optional<Lock::Verdict> verdict;
        Lock::verify(pin, nullptr, [&verdict](Lock::Verdict v) { verdict = v; });
        if (!runUntil([&verdict] { return verdict.has_value(); }))
            return 9;
        say(QStringLiteral("pin ") + (*verdict == Lock::Verdict::Right   ? QStringLiteral("right")
                                      : *verdict == Lock::Verdict::Wrong ? QStringLiteral("wrong")
                                                                         : QStringLiteral("unreadable")));
    }
    if (const QString queue = value(QStringLiteral("--queue")); !queue.isEmpty()) {
        for (const QString &text : queue.split(QLatin1Char(','))) {
            tivu::tivu().sendText(Chat(QStringLiteral("direct"), 5, QString()), text);
            say(QStringLiteral("queued ") + text);
        }
    }

    int code = 0;
    if (opts.contains(QStringLiteral("--wait"))) {
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, [&] {
            char buf[256];
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            const QByteArray line(buf, int(qMax<ssize_t>(n, 0)));
            if (line.startsWith("busy ")) {
                say(QStringLiteral("busy"));
                // Playing a first instance that does not answer: its event
                // loop is blocked on purpose for as long as the test asks.
                QThread::msleep(line.mid(5).trimmed().toULong());
                return;
            }
            if (n <= 0 || line.contains("quit"))
                app.quit();
        });
        code = app.exec();
        if (opts.contains(QStringLiteral("--hold-last-write"))) {
            input.setEnabled(false);
            // A write still under way when the application object goes; the
            // profile must stay taken until it is on disk.
            holdNext = true;
            settings().setStr(QStringLiteral("son"), QStringLiteral("yazıldı"));
            root = nullptr;
            application.reset();
            say(QStringLiteral("app-gone"));
            return code;
        }
    }
    // Every write of the run has had its steps before they are counted.
    if (PrefStore *prefs = settings().prefs())
        prefs->flush();
    say(QStringLiteral("steps %1").arg(stepCount()));
    return code;
}
