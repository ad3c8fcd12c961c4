#pragma once
// Test entry: every test runs offscreen with a fresh, throw-away home and
// application-data folder, so no test ever touches a real profile.
#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "support/test_json.h"
#include "support/test_registry.h"

#include <memory>

namespace tivu::test
{

// Isolates HOME and the XDG folders under a temporary directory; call before
// the Qt application object is made.
inline void isolateEnvironment(const QString &root)
{
    const QByteArray r = root.toUtf8();
    qputenv("HOME", r);
    qputenv("XDG_DATA_HOME", r + "/data");
    qputenv("XDG_CONFIG_HOME", r + "/config");
    qputenv("XDG_CACHE_HOME", r + "/cache");
    qputenv("XDG_RUNTIME_DIR", r + "/run");
    qputenv("TMPDIR", r + "/tmp");
    for (const char *sub : {"data", "config", "cache", "run", "tmp"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(root + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Folder where tests save pictures of screens to look at.
inline QString outDir()
{
    QString d = qEnvironmentVariable("TIVU_TEST_OUT");
    if (d.isEmpty())
        d = QDir::currentPath() + QStringLiteral("/screenshots");
    QDir().mkpath(d);
    return d;
}

// Ends the requests still out while the event loop runs: replies torn down
// inside the application object's destructor are never freed. The test main
// calls it once the tests have run.
void endNetwork();

} // namespace tivu::test

// Once for every test, as several share one translation unit.
Q_DECLARE_METATYPE(nlohmann::json)

#ifdef QT_TESTCASE_BUILDDIR
#define TIVU_TEST_BUILDDIR QT_TESTCASE_BUILDDIR
#else
#define TIVU_TEST_BUILDDIR nullptr
#endif

// Makes the test class, once the application object exists.
#define TIVU_TEST_FACTORY(TestClass) [] { return std::unique_ptr<QObject>(std::make_unique<TestClass>()); }

#ifdef TIVU_TEST_BUNDLE
// One of several classes in a program: it registers, and the program's main
// runs the one it is asked for (support/test_registry.h).
#define TIVU_TEST_MAIN(TestClass)                                                                            \
    namespace                                                                                                \
    {                                                                                                        \
    [[maybe_unused]] const bool tivuTestRegistered##TestClass =                                              \
        tivu::test::registerTest(__FILE__, TIVU_TEST_BUILDDIR, TIVU_TEST_FACTORY(TestClass));                \
    }
#else
#define TIVU_TEST_MAIN(TestClass)                                                                            \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        return tivu::test::runTest(argc, argv, __FILE__, TIVU_TEST_BUILDDIR, TIVU_TEST_FACTORY(TestClass));  \
    }
#endif
