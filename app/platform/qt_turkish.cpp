/*
 * Installs Qt's own Turkish catalogue, trying Qt's translations folder first and then a
 * translations folder beside the program.
 */
#include "platform/qt_turkish.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

namespace tivu
{

bool installQtTurkish(QCoreApplication &app)
{
    auto *qt = new QTranslator(&app);
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    const QStringList dirs = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                              QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    for (const QString &dir : dirs) {
        if (qt->load(turkish, QStringLiteral("qt"), QStringLiteral("_"), dir))
            return QCoreApplication::installTranslator(qt);
    }
    // No folder had the catalogue: the translator is freed now instead of staying a child of app
    // until it quits.
    delete qt;
    return false;
}

} // namespace tivu
