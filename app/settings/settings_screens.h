#pragma once
// The settings pages, each opened as a full page.
#include "settings/settings_kit.h"

#include <QList>

class QLineEdit;
class QTextEdit;

namespace tivu
{

// The entry page: the profile card, the security banner and the sections, or,
// while something is typed in its search field, the matching pages.
class SettingsScreen : public SettingsPage
{
    Q_OBJECT
public:
    explicit SettingsScreen(QWidget *parent = nullptr);
    QLineEdit *searchField() const { return _search; }
    QString query() const { return _query; }
    void setQuery(const QString &text);

private:
    void rebuild();
    QLineEdit *_search;
    QString _query;
};

struct SettingsSearchEntry {
    QString keywords;
    QString icon;
    std::function<Page *()> page;
};
// The searchable pages, in the order results are listed.
const QList<SettingsSearchEntry> &settingsSearchEntries();
QString settingsTitleOf(const QString &keywords);
// Titles of the pages matching the query (already trimmed); empty for no match.
QStringList settingsSearch(const QString &query);

Page *makeSecurityScreen();
Page *makePrivacyScreen();
// The default disappearing time sheet.
void pickDisappearingTime(QWidget *from);

Page *makeChatsScreen();
Page *makeListsScreen();
Page *makeBroadcastScreen();
Page *makeAppearanceScreen();
Page *makeNotificationsScreen();
Page *makeTranslationScreen();
Page *makeStorageScreen();
Page *makeStorageUsageScreen();
Page *makeAccessibilityScreen();
Page *makeLanguageScreen();

// Deletes the private temporary folder and the attachment cache; false when a
// file stayed (the next start tries again).
bool clearCaches();

struct TranslationLanguage {
    QString code;
    QString name;
};
const QList<TranslationLanguage> &translationLanguages();

Page *makeHelpScreen();
Page *makeFaqScreen();
Page *makeTermsScreen();
Page *makeAboutScreen();
// The feedback dialog: thanks the user; the text is sent nowhere.
void showFeedback(QWidget *from, const QString &title, const QString &hint);

} // namespace tivu
