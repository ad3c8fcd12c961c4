#pragma once
// Shared set-up of the sign-in and lock tests: in-memory stores, a fake server
// that is also the built-in host, a cheap PIN hash and helpers to find, type
// into and photograph widgets.
#include "auth/auth.h"
#include "auth/lock/lock.h"
#include "core/app_settings.h"
#include "core/service/tivu_service.h"
#include "demo/demo_account.h"
#include "platform/pref_store.h"
#include "platform/secrets/secret_store.h"
#include "support/fake_server.h"
#include "support/home_placeholder.h"
#include "support/test_default_host.h"
#include "support/test_main.h"
#include "tivu_app.h"
#include "ui/buttons/busy_button.h"
#include "ui/frame/navigator.h"
#include "ui/frame/page.h"
#include "ui/frame/snack_host.h"
#include "ui/style/theme.h"
#include "ui/widgets/text_field.h"

#include <QLineEdit>
#include <QtTest>

#include <sodium.h>

#include <memory>

namespace tivu::test
{

// The service (a plain "tivu()" is ambiguous beside the namespace of the same name).
inline TivuService &svc()
{
    return tivu::tivu();
}

// Fresh stores for one test; the server-side state of the service is ended.
struct AuthEnv {
    MemoryPrefStore *prefs = nullptr;
    MemorySecretStore *secrets = nullptr;

    void reset()
    {
        _endServerSession();
        auto p = std::make_unique<MemoryPrefStore>();
        prefs = p.get();
        settings().load(std::move(p));
        auto s = std::make_unique<MemorySecretStore>();
        secrets = s.get();
        SecretStore::setInstance(std::move(s));
        Lock::setHashCost(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
        useHomePlaceholder();
        svc().setReconnectDelayMs(50);
    }
};

// Installs the theme once, as the application does.
inline void installThemeOnce()
{
    static bool done = false;
    if (!done) {
        done = true;
        installTheme(*qApp);
    }
}

// A shown application root of a given size.
inline std::unique_ptr<TivuApp> showApp(int w = 900, int h = 760)
{
    auto app = std::make_unique<TivuApp>();
    app->resize(w, h);
    app->show();
    [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(app.get());
    return app;
}

template <class T> T *topAs(Navigator *nav)
{
    return nav ? qobject_cast<T *>(nav->top()) : nullptr;
}

// Waits until the top page is a T and returns it.
template <class T> T *waitTop(Navigator *nav, int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!topAs<T>(nav) && t.elapsed() < timeoutMs)
        QTest::qWait(10);
    return topAs<T>(nav);
}

// Types text where the line edit's cursor is.
inline void keys(QLineEdit *e, const QString &text)
{
    // QTest types only ASCII key by key; other characters arrive as committed input.
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(e, c.toLatin1());
        else
            e->insert(QString(c));
    }
}

// Replaces what the field holds by typing.
inline void type(TextField *f, const QString &text)
{
    f->lineEdit()->setFocus();
    f->lineEdit()->selectAll();
    QTest::keyClick(f->lineEdit(), Qt::Key_Delete);
    keys(f->lineEdit(), text);
}

inline void click(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Saves a picture of w for people to look at.
inline void shoot(QWidget *w, const QString &name)
{
    QCoreApplication::processEvents();
    QWidget *win = w->window();
    win->repaint();
    win->grab().save(outDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace tivu::test
