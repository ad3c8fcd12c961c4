#pragma once
// Every settings key of the application in one table: its type, the value a
// read gives while it is not stored, the page and row that show it, and who
// else reads it.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tivu::settingkeys
{

enum class Type { Bool, Int, Text, Double };

struct Key {
    QString key; // without the "set." prefix
    Type type;
    QVariant defaultValue;
    QString shownOn;    // "page: row", or empty when no row shows it
    QString readBy;     // readers outside the row
    QStringList values; // labels of an integer key, indexed by the stored value
};

const QList<Key> &all();
// The entry of a key; null for an unknown key.
const Key *find(const QString &key);

// Typed reads through the settings store with the table's default.
bool readBool(const QString &key);
qint64 readInt(const QString &key);
QString readText(const QString &key);
// The label of an integer key's stored value (an out-of-range value gives the default's).
QString valueLabel(const QString &key);

} // namespace tivu::settingkeys
