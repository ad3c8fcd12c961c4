/*
 * Returns the fixed Turkish labels of the task list, its dialog, the three task states, the filter
 * chips and the date pickers. Each text is an inline function that builds its QString from a
 * literal with QStringLiteral, so no translation or locale step sits between the code and what is
 * shown. Changing a wording here changes it everywhere it is used.
 */
#pragma once
// Texts of the tasks pages, in one place.
#include <QString>

namespace tivu::taskstexts
{

// --- used by several workspace pages ---
inline QString tasksTitle()
{
    return QStringLiteral("Görevler");
}

// --- task dialog ---
inline QString whatToDo()
{
    return QStringLiteral("Ne yapılacak?");
}
// removeDue names the action of clearing a due date, while noDue below is the text shown when a
// task has none; they are separate on purpose and should stay two functions.
inline QString removeDue()
{
    return QStringLiteral("Son tarihi kaldır");
}
inline QString assignNobody()
{
    return QStringLiteral("Kimseye atama");
}
inline QString noDue()
{
    return QStringLiteral("Son tarih yok");
}
inline QString editTask()
{
    return QStringLiteral("Görevi düzenle");
}
inline QString newTask()
{
    return QStringLiteral("Yeni görev");
}

// --- task states ---
inline QString statusTodo()
{
    return QStringLiteral("Yapılacak");
}
inline QString statusDoing()
{
    return QStringLiteral("Yapılıyor");
}
inline QString statusDone()
{
    return QStringLiteral("Bitti");
}
inline QString filterAll()
{
    return QStringLiteral("Hepsi");
}

// --- tasks page ---
inline QString noTasks()
{
    return QStringLiteral("Görev yok");
}
inline QString noTasksHint()
{
    return QStringLiteral("Sağ alttan + ile görev ekle");
}
inline QString addTask()
{
    return QStringLiteral("Görev");
}

// --- picker titles ---
inline QString dueDatePicker()
{
    return QStringLiteral("Son tarih");
}
inline QString dueTimePicker()
{
    return QStringLiteral("Son tarih saati");
}

} // namespace tivu::taskstexts
