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
//
// Options (before "--"; what follows "--" is the program's own command line):
//   --host <h>        the built-in server host
//   --kill-at <n>     SIGKILL itself at the n-th write step
//   --sign-in <token> store a session for the account "7" after start
//   --queue <a,b,..>  queue these texts for direct:5 while offline
//   --show-outbox     print the restored outbox
//   --wait            keep running until standard input says "quit"
#include "auth/auth.h"
#include "core/tivu_service.h"
#include "entry.h"
#include "platform/app_links.h"
#include "platform/single_instance.h"
#include "platform/write_steps.h"
#include "support/test_default_host.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>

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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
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

    static int steps = 0;
    setWriteStepObserver([killAt](const QString &path, WriteStep step) {
        ++steps;
        say(QStringLiteral("write %1 %2").arg(QFileInfo(path).fileName(), QLatin1String(stepName(step))));
        if (steps == killAt)
            ::raise(SIGKILL);
    });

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

    if (opts.contains(QStringLiteral("--show-outbox"))) {
        for (const Cmd &e : tivu::tivu().outbox)
            say(QStringLiteral("outbox ") + QString::fromStdString(e.value("text", std::string())));
    }
    if (const QString token = value(QStringLiteral("--sign-in")); !token.isEmpty())
        _saveSession(token, QStringLiteral("yedi@example.com"), std::nullopt, QStringLiteral("7"));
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
            if (n <= 0 || QByteArray(buf, int(n)).contains("quit"))
                app.quit();
        });
        code = app.exec();
    }
    say(QStringLiteral("steps %1").arg(steps));
    return code;
}
