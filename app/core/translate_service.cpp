/*
 * Backs the translation hook: translate and detectLanguage return nothing, and the target language
 * is the saved setting or, when that is empty, the device locale reduced to a language code.
 */
#include "core/translate_service.h"

#include "core/setting_keys.h"

namespace tivu
{

TranslateService &TranslateService::I()
{
    static TranslateService *instance = new TranslateService;
    return *instance;
}

TranslateService &translateService()
{
    return TranslateService::I();
}

std::optional<QString> TranslateService::translate(const QString &, const QString &, const QString &) const
{
    return std::nullopt;
}

std::optional<QString> TranslateService::detectLanguage(const QString &) const
{
    return std::nullopt;
}

QString TranslateService::targetLang() const
{
    return targetLangFor(settingkeys::readText(QStringLiteral("translate.targetLang")), QLocale::system());
}

QString TranslateService::targetLangFor(const QString &setting, const QLocale &device)
{
    // An empty setting with a German device locale gives "de"; any non-empty setting is returned
    // unchanged, even one no locale uses.
    return setting.isEmpty() ? languageCode(device) : setting;
}

QString TranslateService::languageCode(const QLocale &locale)
{
    const QLocale::Language lang = locale.language();
    // The POSIX "C" locale names no language; it is English text.
    if (lang == QLocale::C || lang == QLocale::AnyLanguage)
        return QStringLiteral("en");
    QString code = QLocale::languageToCode(lang);
    // The codes iw, in and ji are mapped to he, id and yi; any other code passes through.
    if (code == QLatin1String("iw"))
        code = QStringLiteral("he");
    else if (code == QLatin1String("in"))
        code = QStringLiteral("id");
    else if (code == QLatin1String("ji"))
        code = QStringLiteral("yi");
    return code;
}

} // namespace tivu
