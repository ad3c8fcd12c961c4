// Qt's own dialogs as the user meets them: in Turkish, and the file dialog
// starting in the user's home folder rather than wherever the program was
// started from.
#include "platform/desktop/desktop_file_dialog.h"
#include "platform/qt_turkish.h"
#include "support/test_main.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using namespace tivu;
using tivu::test::outDir;

class TestQtDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!installQtTurkish(*QCoreApplication::instance()))
            QSKIP("Qt's Turkish translations are not installed (scripts/setup installs them)");
    }

    void fileDialogOpensAtHomeInTurkish()
    {
        QTemporaryDir elsewhere;
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(elsewhere.path());
        QWidget page;
        page.show();
        DesktopFileDialog picker;
        bool called = false;
        picker.pickFiles(&page, false, false, false, &page, [&](QList<PickedFile>) { called = true; });
        auto *dialog = page.findChild<QFileDialog *>();
        QVERIFY(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 10000);
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(QDir::homePath()).canonicalPath());
        QVERIFY(QDir::homePath() != elsewhere.path());

        // Qt's widget dialog: its buttons and labels come from Qt's catalogue.
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QStringList labels;
        for (QAbstractButton *b : buttons->buttons())
            labels << b->text().remove(u'&');
        QVERIFY2(labels.contains(QStringLiteral("Aç")) && labels.contains(QStringLiteral("İptal")),
                 qPrintable(labels.join(u',')));
        page.grab().save(outDir() + QStringLiteral("/qt_file_dialog.png"));
        dialog->grab().save(outDir() + QStringLiteral("/qt_file_dialog_tr.png"));
        dialog->reject();
        QTRY_VERIFY_WITH_TIMEOUT(called, 10000);
        QDir::setCurrent(cwd);
    }

    // The context menu of every text field is Qt's own.
    void textFieldMenuInTurkish()
    {
        QLineEdit field;
        field.setText(QStringLiteral("metin"));
        std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        QStringList items;
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                items << a->text().section(u'\t', 0, 0).remove(u'&');
        QVERIFY2(items.contains(QStringLiteral("Kopyala")) && items.contains(QStringLiteral("Yapıştır")),
                 qPrintable(items.join(u',')));
    }
};

TIVU_TEST_MAIN(TestQtDialogs)
#include "tst_qt_dialogs.moc"
